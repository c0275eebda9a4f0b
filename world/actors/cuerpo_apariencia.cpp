// Cuerpo's looks: the see-through silhouette, the hit flash, closed fists and the mouth point.
#include <cmath>
#include <functional>

#include "engine/3d/bone_attachment_3d.h"
#include "engine/3d/shader.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/3d/visual_instance_3d.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/scene/tween.h"
#include "world/actors/cuerpo.h"
#include "world/actors/flotante.h"

namespace tolvane {

namespace {

// Both distances are rebuilt the same way, so the test compares like with like whatever the
// projection's depth curve.
constexpr const char* SH_SILUETA = R"(
uniform vec4 color;

float distancia_camara(vec2 uv, float z) {
    vec4 p = INV_PROJECTION_MATRIX * vec4(vec3(uv, z) * 2.0 - 1.0, 1.0);
    return length(p.xyz / p.w);
}

void fragment() {
    float escena = distancia_camara(SCREEN_UV, texture(DEPTH_TEXTURE, SCREEN_UV).r);
    float propia = distancia_camara(SCREEN_UV, FRAGCOORD.z);
    // Only what a wall hides well in front: never the body's own shield, weapon or arm.
    if (escena > propia - 2.5) discard;
    float r = pow(1.0 - clamp(dot(normalize(WORLD_NORMAL), VIEW), 0.0, 1.0), 1.5);
    ALBEDO = color.rgb;
    ALPHA = color.a * (0.3 + 0.7 * r);
}
)";

// The glow is weakest where the surface faces the camera, at 0.35 of fuerza, and rises to the full
// value at the outline. With fuerza 0 the alpha is 0.
constexpr const char* SH_DESTELLO = R"(
uniform vec4 color;
uniform float fuerza;

void fragment() {
    float f = pow(1.0 - clamp(dot(normalize(WORLD_NORMAL), VIEW), 0.0, 1.0), 1.5);
    ALBEDO = color.rgb;
    ALPHA = fuerza * (0.35 + 0.65 * f);
}
)";

constexpr double DESTELLO_FUERZA = 0.9;
constexpr double DESTELLO_DURA = 0.16;

bool finito(const engine::Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

const engine::ShaderRef& shader_silueta() {
    // Built on the first call and then shared. Each silhouette creates its own material on this
    // one shader and sets its own color.
    static const engine::ShaderRef sh = [] {
        auto s = engine::Shader::create("silueta", SH_SILUETA);
        s->set_default("color", engine::Color(0.35f, 0.75f, 1.0f, 0.6f));
        s->set_srgb("color");
        return s;
    }();
    return sh;
}

const engine::ShaderMaterial& destello_base() {
    // This material is a pattern that is never worn itself: destello() copies it for each flash,
    // so fading one flash does not change another.
    static const std::shared_ptr<engine::ShaderMaterial> base = [] {
        auto s = engine::Shader::create("destello", SH_DESTELLO);
        s->set_default("color", engine::Color(1.0f, 0.95f, 0.85f, 1.0f));
        s->set_default("fuerza", 0.0);
        s->set_srgb("color");
        // Flashes differ only in these: the meshes of one model still draw together.
        s->set_instance_parameter("color");
        s->set_instance_parameter("fuerza");
        auto m = engine::ShaderMaterial::create(s);
        m->unshaded = true;
        m->blend_mode = engine::Material::BLEND_ADD;
        m->transparent = true;
        m->depth_write = false;
        m->cast_shadow = false;
        return m;
    }();
    return *base;
}

// Every drawn mesh below `n`; `con_equipo` false leaves out what hangs on a bone or floats.
void cada_malla(engine::Node* n, bool con_equipo,
                const std::function<void(engine::GeometryInstance3D*)>& f) {
    // Visits the whole subtree depth first, without `n` itself.
    for (engine::Node* h : n->get_children()) {
        // Skipping here also skips the recursion below, so every mesh under an attached or
        // floating node is left out, not just the node.
        if (!con_equipo && (h->is<engine::BoneAttachment3D>() || dynamic_cast<Flotante*>(h)))
            continue;
        if (auto* g = h->as<engine::GeometryInstance3D>()) f(g);
        cada_malla(h, con_equipo, f);
    }
}

engine::Quaternion rotacion_pura(const engine::Transform3D& t) {
    // Normalising the three axes removes the scale, which quat_cast would otherwise mix into the
    // rotation. No axis may have length zero.
    return glm::normalize(
        glm::quat_cast(glm::mat3(glm::normalize(glm::vec3(t[0])), glm::normalize(glm::vec3(t[1])),
                                 glm::normalize(glm::vec3(t[2])))));
}

}  // namespace

void Cuerpo::silueta(const engine::Color& color) {
    if (!finito(color)) {
        engine::log_warning("[Cuerpo] Color de silueta no finito; no se aplica.");
        return;
    }
    auto m = engine::ShaderMaterial::create(shader_silueta());
    m->unshaded = true;
    m->transparent = true;
    m->depth_write = false;
    // The shader makes its own depth comparison. With the normal test on, the parts behind a wall,
    // the very ones to show, would be rejected before they are drawn.
    m->depth_test = false;
    // The material is transparent, so back faces would show through the front ones and blend
    // twice.
    m->cull_mode = engine::Material::CULL_BACK;
    m->cast_shadow = false;
    m->set_shader_parameter("color", color);
    // Kept in the member, not just on the meshes, so that _aplicar_silueta can put it on again.
    // Without a model the colour is simply remembered.
    _silueta = std::move(m);
    _aplicar_silueta();
}

void Cuerpo::_aplicar_silueta() {
    if (!_silueta || !_modelo) return;
    cada_malla(_modelo, false, [this](engine::GeometryInstance3D* g) {
        // A mesh that flashes now takes the silhouette back when the flash ends.
        if (_destello_vivo && g->get_material_overlay() == _destello_vivo) {
            for (auto& [malla, antes] : _antes_destello)
                if (malla.get() == g) antes = _silueta;
            return;
        }
        g->set_material_overlay(_silueta);
    });
}

void Cuerpo::destello(const engine::Color& color) {
    if (!_modelo || _muerto) return;
    if (!finito(color)) {
        engine::log_warning("[Cuerpo] Color de destello no finito; no se aplica.");
        return;
    }
    // Every mesh of this body wears the same copy. Its pointer also identifies the flash:
    // comparing it with _destello_vivo tells whether this flash is still the latest.
    auto copia = std::make_shared<engine::ShaderMaterial>(destello_base());
    copia->set_shader_parameter("color", color);
    copia->set_shader_parameter("fuerza", DESTELLO_FUERZA);

    // A flash that starts over a running one takes over what that one remembered, so the end
    // gives back what the mesh wore before any flash, never another flash's copy.
    decltype(_antes_destello) antes;
    cada_malla(_modelo, true, [&](engine::GeometryInstance3D* g) {
        engine::MaterialRef previo = g->get_material_overlay();
        // If flash B starts while A runs, the mesh wears A's copy. The lookup replaces that with
        // what A had remembered, say the silhouette, and B gives the silhouette back at its end.
        if (_destello_vivo && previo == _destello_vivo)
            for (const auto& [malla, recordado] : _antes_destello)
                if (malla.get() == g) previo = recordado;
        antes.emplace_back(g, std::move(previo));
        g->set_material_overlay(copia);
    });
    // The new list replaces the old one only after the walk, because the lookup above still reads
    // the old one.
    _antes_destello = std::move(antes);
    _destello_vivo = copia;

    auto tw = create_tween();
    tw->tween_method<double>(
        engine::Callback<void(double)>(
            this, [copia](double f) { copia->set_shader_parameter("fuerza", f); }),
        DESTELLO_FUERZA, 0.0, DESTELLO_DURA);
    tw->tween_callback({this, [this, copia] {
                            // The tween of an overtaken flash still reaches its end. It must leave
                            // the meshes and the list alone, since both now belong to the newer
                            // flash.
                            if (_destello_vivo != copia) return;
                            // A mesh may have been freed in the meantime, and one whose overlay
                            // was changed by someone else keeps that overlay.
                            for (const auto& [malla, previo] : _antes_destello)
                                if (auto* g = malla.get(); g && g->get_material_overlay() == copia)
                                    g->set_material_overlay(previo);
                            _antes_destello.clear();
                            _destello_vivo = nullptr;
                        }});
}

void Cuerpo::cerrar_puno(std::string_view lado, double cuanto, double inclinacion) {
    if (lado != "R" && lado != "L") {
        engine::log_warning("[Cuerpo] Lado de mano desconocido: " + engine::escape_controls(lado) +
                            "; se ignora.");
        return;
    }
    if (!std::isfinite(cuanto) || !std::isfinite(inclinacion)) {
        engine::log_warning("[Cuerpo] Puño con valores no finitos; se ignora.");
        return;
    }
    engine::Skeleton3D* sk = _esqueleto.get();
    if (!_modelo || !sk) return;
    const std::string l(lado);
    const int mano = sk->find_bone(lado == "R" ? "mixamorig_RightHand" : "mixamorig_LeftHand");
    // A negative index means the bone is missing. Without the hand or the first finger bone there
    // is no fist to close, whereas the other finger bones are optional and skipped one by one
    // below.
    if (mano < 0 || sk->find_bone("dedos1." + l) < 0) return;

    // The axes come from the rest pose, not from the current animation, so the same arguments give
    // the same fist at any moment.
    const engine::Quaternion h = rotacion_pura(sk->get_bone_global_rest(mano));
    const engine::Vector3 hx = h * engine::Vector3(1, 0, 0);
    // Fingers curl about the hand's z axis, first tilted by inclinacion degrees about its x axis.
    // The thumb turns about the hand's y axis.
    const engine::Vector3 eje_dedos =
        glm::angleAxis(float(glm::radians(inclinacion)), hx) * (h * engine::Vector3(0, 0, 1));
    const engine::Vector3 eje_pulgar = h * engine::Vector3(0, 1, 0);
    // The left hand mirrors the right, so its angles change sign.
    const double s = lado == "R" ? 1.0 : -1.0;

    struct Doblez {
        std::string hueso;
        double grados;
        engine::Vector3 eje;
    };
    const Doblez dobleces[] = {
        {"dedos1." + l, DOBLEZ_DEDOS[0] * s, eje_dedos},
        {"dedos2." + l, DOBLEZ_DEDOS[1] * s, eje_dedos},
        {"pulgar." + l, -DOBLEZ_PULGAR * s, eje_pulgar},
    };
    for (const Doblez& d : dobleces) {
        const int b = sk->find_bone(d.hueso);
        if (b < 0) continue;
        // The turn acts inside the bone's rest orientation: its axis in the bone's own frame.
        const engine::Quaternion rest = rotacion_pura(sk->get_bone_global_rest(b));
        // Axes are in skeleton space up to here. The inverse rest rotation brings each into the
        // bone's own frame, where the turn is applied.
        const engine::Vector3 eje = glm::normalize(glm::inverse(rest) * d.eje);
        const engine::Quaternion giro = glm::angleAxis(float(glm::radians(d.grados * cuanto)), eje);
        // The override is built from the rest rotation each time, so repeated calls do not add up:
        // cuanto 0.5 gives half the bend, and a later 0 returns the bone to rest.
        sk->set_bone_pose_rotation_override(b, sk->get_bone_rest_pose(b).rotation * giro);
    }
}

engine::Vector3 Cuerpo::boca() const {
    // The offset goes from bone to skeleton to world through the current pose, so the point
    // follows the animated head. The index is checked against the bone count before it is used.
    if (_boca_hueso >= 0)
        if (engine::Skeleton3D* sk = _boca_esqueleto.get();
            sk && _boca_hueso < sk->get_bone_count())
            return engine::Vector3(
                sk->get_global_transform() *
                (sk->get_bone_global_pose(_boca_hueso) * glm::vec4(_boca_offset, 1.0f)));
    // With no usable mouth bone, the point is estimated at 1.2 units above the body's origin and
    // 0.4 in front of it.
    return get_global_position() + engine::Vector3(0.0f, 1.2f, 0.0f) +
           glm::normalize(get_global_forward()) * 0.4f;
}

}  // namespace tolvane

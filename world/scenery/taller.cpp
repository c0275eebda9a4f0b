/*
 * Turns one prop record into fire emitters, two lights and a glowing sword, all added under the
 * caller's node. _montar() leads: marco() validates the record, Marco::punto() places the ember
 * and anvil points, and only then do the helpers in the unnamed namespace add nodes. Taller keeps
 * no state of its own, so mounting the same record twice adds a second set. Afterwards the forge
 * light is driven by a looping tween and the blade's pulse by the shader's TIME.
 */
#include "world/scenery/taller.h"

#include <cmath>
#include <functional>
#include <memory>
#include <utility>

#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/tween.h"
#include "world/scenery/efectos.h"

namespace tolvane {

using engine::Color;
using engine::Dictionary;
using engine::Node3D;
using engine::Vector2;
using engine::Vector3;

// Blade from 0.16 to the tip at 0.9 along z, its edge line on x = 0 (tools/assets).
const char* const Taller::SH_ACERO = R"(
varying vec3 local;
void vertex() {
    local = VERTEX;
}
float grano(vec3 p) {
    vec3 c = floor(p * 160.0);
    return fract(sin(dot(c, vec3(12.9898, 78.233, 37.719))) * 43758.5453);
}
void fragment() {
    float hoja = smoothstep(0.16, 0.34, local.z) * (1.0 - smoothstep(0.86, 0.9, local.z));
    if (hoja <= 0.0) discard;
    float linea = 1.0 - smoothstep(0.0, 0.045, abs(local.x));
    float fuerza = hoja * (0.5 + 0.5 * linea);
    // One beat about every 3.7 s, rippling along the blade.
    float pulso = 1.0 + 0.18 * sin(TIME * 1.7 - local.z * 9.0);
    float g = 0.85 + 0.15 * grano(local);
    vec3 c = mix(vec3(0.55, 0.06, 0.01), vec3(1.0, 0.36, 0.04), fuerza);
    c = mix(c, vec3(1.0, 0.78, 0.35), 0.6 * linea * hoja);
    ALBEDO = 0.25 * c;
    EMISSION = 1.1 * c * pulso * g * hoja;
    ALPHA = 0.88 * hoja;
}
)";

namespace {

bool finito(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The elements of `v` when it is an array of at least `n` finite numbers.
std::optional<std::array<float, 3>> numeros(const engine::Variant& v, size_t n) {
    // Callers ask for 2 or 3 elements, since the result holds three; with n = 2 the last one stays
    // 0. Extra elements in the array are ignored.
    const engine::Array* a = v.as_array();
    if (!a || a->size() < n) return std::nullopt;
    std::array<float, 3> r{};
    for (size_t i = 0; i < n; ++i) {
        if (!(*a)[i].is_number()) return std::nullopt;
        const double x = engine::record::real((*a)[i], NAN);
        // The magnitude limit also keeps the later narrowing to float meaningful: near 1e6
        // neighbouring floats are still only 0.0625 apart.
        if (!std::isfinite(x) || std::abs(x) > 1e6) return std::nullopt;
        r[i] = float(x);
    }
    return r;
}

// An absent or nil key gives 0 silently, because the field is optional. A key that is present but
// holds a non-number, a non-finite value or a magnitude of 1e6 or more also gives 0, with a
// warning.
float opcional(const Dictionary& prop, const char* clave) {
    const engine::Variant v = prop.get(clave, engine::Variant());
    if (v.is_nil()) return 0.0f;
    const double x = v.is_number() ? engine::record::real(v, NAN) : NAN;
    if (std::isfinite(x) && std::abs(x) < 1e6) return float(x);
    engine::log_warning(std::string("[Taller] «") + clave + "» no es un número; se usa 0.");
    return 0.0f;
}

// Packs one emitter's settings into the dictionary that fuego() hands to Efectos::_continuas. The
// direction is fixed straight up, so `abre` and `grav` are what distinguish the spread and drift
// of one emitter from another.
Dictionary receta(int n, float vida, Vector2 vel, float abre, Vector3 grav, Vector2 tam,
                  float radio, Color color, Color color_fin, bool aditivo) {
    Dictionary o;
    o.set("n", n);
    o.set("vida", double(vida));
    o.set("vel", vel);
    o.set("abre", double(abre));
    o.set("grav", grav);
    o.set("tam", tam);
    o.set("radio", double(radio));
    o.set("color", color);
    o.set("color_fin", color_fin);
    o.set("aditivo", aditivo);
    o.set("dir", Vector3(0.0f, 1.0f, 0.0f));
    return o;
}

engine::OmniLight3D* luz(Node3D* padre, const char* nombre, Vector3 en, Color color, float energia,
                         float alcance) {
    auto* l = padre->add_child<engine::OmniLight3D>(nombre);
    l->color = color;
    l->energy = energia;
    l->range = alcance;
    l->shadow_enabled = false;
    l->set_position(en);
    return l;
}

// `f` is the ember point in padre's space and `r` the ember radius already scaled by the smithy's
// side, for example 0.09 * 8 = 0.72. Particle sizes and speeds are not scaled by it.
void fuego(Node3D* padre, Vector3 f, float r) {
    const bool movil = Efectos::movil();
    // The name is set after creation, and the null test lets an emitter that was not created be
    // skipped.
    auto fija = [](engine::CPUParticles3D* e, const char* nombre) {
        if (e) e->set_name(nombre);
    };
    fija(Efectos::_continuas(
             padre, f + Vector3(0.0f, 0.05f, 0.0f),
             receta(movil ? 14 : 26, 0.6f, {0.3f, 0.8f}, 10.0f, {0.0f, 0.8f, 0.0f}, {0.22f, 0.42f},
                    r, Color(1.0f, 0.42f, 0.08f, 0.5f), Color(0.6f, 0.06f, 0.01f), true)),
         "Llamas");
    fija(Efectos::_continuas(
             padre, f,
             receta(movil ? 6 : 12, 1.4f, {0.6f, 1.6f}, 25.0f, {0.0f, 0.4f, 0.0f}, {0.04f, 0.07f},
                    r, Color(1.0f, 0.7f, 0.3f, 0.9f), Color(1.0f, 0.25f, 0.05f), true)),
         "Chispas");
    if (movil) return;
    // Smoke is blended normally, not additively like the two emitters above: adding its grey to
    // the picture would brighten what lies behind instead of veiling it.
    fija(Efectos::_continuas(
             padre, f + Vector3(0.0f, 0.5f, 0.0f),
             receta(10, 3.2f, {0.4f, 0.9f}, 15.0f, {0.15f, 0.3f, 0.0f}, {0.6f, 1.3f}, 0.6f * r,
                    Color(0.22f, 0.2f, 0.19f, 0.35f), Color(0.35f, 0.33f, 0.32f), false)),
         "Humo");
}

// The overlay is transparent and writes no depth, so it tints the steel beneath without hiding
// what is drawn later. SH_ACERO discards the fragments outside the blade, which leaves the hilt
// with its own look.
std::shared_ptr<engine::ShaderMaterial> acero() {
    auto m = engine::ShaderMaterial::create(Efectos::_shader(Taller::SH_ACERO));
    m->name = "acero_caliente";
    m->transparent = true;
    m->depth_write = false;
    m->cull_mode = engine::Material::CULL_DISABLED;
    m->cast_shadow = false;
    return m;
}

void espada(Node3D* padre, const Taller::Marco& m, Vector3 a, const std::string& ruta) {
    if (!engine::ResourceLoader::exists(ruta)) {
        engine::log_warning("[Taller] Falta el modelo " + ruta + "; la espada se deja fuera.");
        return;
    }
    engine::SceneTemplate::register_formats();
    const auto plantilla = engine::ResourceLoader::load<engine::SceneTemplate>(ruta);
    // The loader has already said why a file it found would not load.
    if (!plantilla || plantilla->empty()) return;
    std::unique_ptr<Node3D> nodo = plantilla->instance();
    nodo->set_name("Espada");
    // Both turns are about the vertical axis, so they simply add up. With the smithy at 0 degrees
    // the sword's +z axis ends at (0.99, 0, -0.14), which is almost +x.
    const engine::Quaternion g =
        m.rotacion() * glm::angleAxis(glm::radians(Taller::ESPADA_GIRO), Vector3(0.0f, 1.0f, 0.0f));
    nodo->set_rotation(g);
    nodo->set_scale(Vector3(Taller::ESPADA_LARGO));
    // Places the model point z = 0.38, not the sword's origin, 0.025 above the anvil point. That
    // point lies 0.38 * 0.82 = 0.3116 along the turned blade axis, so the node is moved back by
    // that much. Changing the scale or the turn keeps the same spot of the blade on the anvil.
    nodo->set_position(a + Vector3(0.0f, 0.025f, 0.0f) -
                       g * Vector3(0.0f, 0.0f, 0.38f * Taller::ESPADA_LARGO));
    // One glow for the whole sword, over every surface that has a material of its own.
    const auto brillo = acero();
    // A std::function because the walk calls itself for each child. It captures itself by
    // reference, so it must not outlive this call.
    std::function<void(engine::Node*)> cubrir = [&](engine::Node* n) {
        if (auto* mi = n->as<engine::MeshInstance3D>(); mi && mi->get_mesh()) {
            for (int i = 0; i < mi->get_mesh()->get_surface_count(); ++i)
                if (mi->get_active_material(i)) {
                    mi->set_material_overlay(brillo);
                    // The overlay belongs to the whole mesh instance, so one surface with a
                    // material is enough to set it.
                    break;
                }
        }
        for (engine::Node* h : n->get_children()) cubrir(h);
    };
    cubrir(nodo.get());
    // Ownership passes to the parent here, so the glow has to be applied before this line, while
    // `nodo` still holds the sword.
    padre->add_child(std::move(nodo));
}

}  // namespace

// Scales first, then turns, then moves. With origin (10, 0, 20), no turn and side 8, BRASAS
// becomes (-2.32, 1.48, 0.2) and lands at (7.68, 1.48, 20.2).
Vector3 Taller::Marco::punto(Vector3 v) const {
    return origen + rotacion() * (lado * v);
}

engine::Quaternion Taller::Marco::rotacion() const {
    return glm::angleAxis(glm::radians(giro), Vector3(0.0f, 1.0f, 0.0f));
}

std::optional<Taller::Marco> Taller::marco(const Dictionary& prop) {
    const auto p = numeros(prop.get("p", engine::Variant()), 2);
    const auto s = numeros(prop.get("s", engine::Variant()), 3);
    // All three sizes must be valid numbers, though only the first is used: one uniform scale
    // serves the three axes.
    if (!p || !s || (*s)[0] <= 0.0f) {
        engine::log_warning(
            "[Taller] El taller no tiene «p» [x, z] o «s» [sx, sy, sz] válidos; "
            "se deja sin adornos.");
        return std::nullopt;
    }
    Marco m;
    // The second element of `p` is z, not y; the height comes from its own optional key.
    m.origen = Vector3((*p)[0], opcional(prop, "y"), (*p)[1]);
    m.giro = opcional(prop, "r");
    m.lado = (*s)[0];
    return m;
}

std::array<float, 7> Taller::duraciones(engine::Rng& azar) {
    std::array<float, 7> d{};
    // Seven draws between 0.08 and 0.22 s make a full flicker cycle last between 0.56 and 1.54 s.
    // Each call advances the generator it is given by seven draws.
    for (float& x : d) x = float(azar.randf_range(PARPADEO_MIN, PARPADEO_MAX));
    return d;
}

void Taller::_parpadear(engine::OmniLight3D* l, const std::array<float, 7>& dura) {
    if (!l) return;
    auto tw = l->create_tween();
    tw->set_loops(0);
    // The steps are queued one after another, so each starts from the energy the previous one
    // reached, and a new loop goes from the last target, 1.55, back toward the first, 1.8.
    for (size_t i = 0; i < PARPADEO.size(); ++i)
        tw->tween_property<float>(
            l, [l] { return l->energy; }, [l](const float& e) { l->energy = e; }, PARPADEO[i],
            dura[i]);
}

void Taller::montar(Node3D* padre, const Dictionary& prop) {
    _montar(padre, prop, ESPADA);
}

void Taller::_montar(Node3D* padre, const Dictionary& prop, const std::string& ruta) {
    if (!padre) {
        engine::log_warning("[Taller] Taller sin nodo padre; no se añade nada.");
        return;
    }
    // Everything that can reject the record is checked before the first node is added, so a
    // refused smithy leaves the parent untouched.
    const std::optional<Marco> m = marco(prop);
    if (!m) return;
    const Vector3 f = m->punto(BRASAS);
    const Vector3 a = m->punto(YUNQUE);
    if (!finito(f) || !finito(a)) return;

    fuego(padre, f, BRASAS_RADIO * m->lado);
    // The durations are drawn once and every loop repeats them.
    _parpadear(
        luz(padre, "LuzForja", f + Vector3(0.0f, 2.6f, 0.0f), Color(1.0f, 0.5f, 0.18f), 1.6f, 7.0f),
        duraciones(Efectos::_azar()));
    espada(padre, *m, a, ruta);
    // Added whether or not the sword could be loaded, so a missing model still leaves the anvil
    // lit.
    luz(padre, "LuzYunque", a + Vector3(0.0f, 0.25f, 0.0f), Color(1.0f, 0.42f, 0.12f), 0.9f, 1.8f);
}

}  // namespace tolvane

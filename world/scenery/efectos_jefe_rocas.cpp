// EfectosJefe's debris, spikes and flash lights, and the materials of rocks and spikes.

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <numbers>
#include <string_view>
#include <tuple>
#include <utility>

#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/scene/tween.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"

namespace tolvane {

using engine::Color;
using engine::Vector3;

namespace {

// Throws rocks, raises cones out of the ground and lights fading lamps, all as nodes under a
// parent the caller supplies. Each thrown rock, spike and light carries its own tween whose last
// step frees it, so a call needs no follow-up. Meshes and materials come from caches that live as
// long as the process, which leaves scale, rotation and position to make the pieces differ. Bad
// arguments are logged and nothing appears, except that a rock built alone falls back to a default
// size and an unknown material kind turns white.
constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
constexpr float GRAVEDAD = 22.0f;
// Cones are cached at this base radius for a height of 1 and scaled to each spike; it is the
// middle of the spikes' proportions, so the scaled normals stay close to the true ones.
constexpr float RADIO_CONO = 0.23f;

// One row of the material table. The rows are filled by position, so the order of these fields is
// part of the table's format.
struct Receta {
    std::string_view tipo;
    Color albedo;
    float rugosidad = 1.0f;
    float metalico = 0.0f;
    float especular = 0.5f;
    Color emision{0.0f, 0.0f, 0.0f};
    float energia = 0.0f;  // 0: no emission
    float borde = 0.0f;    // rim light
};

// A row may stop early and leave the rest at their defaults, as raiz does after its albedo. The
// magma row has to spell out 1.0, 0.0 and 0.5, which are the defaults, just to reach its emission
// fields.
const auto RECETAS = std::to_array<Receta>({
    {"roca", {0.33f, 0.29f, 0.25f}},
    {"raiz", {0.22f, 0.15f, 0.09f}},
    {"hueso", {0.86f, 0.8f, 0.66f}, 0.7f},
    {"magma", {0.12f, 0.08f, 0.06f}, 1.0f, 0.0f, 0.5f, EfectosJefe::MAGMA, 1.4f},
    {"hielo", {0.65f, 0.88f, 1.0f, 0.72f}, 0.08f, 0.3f, 1.0f, {0.35f, 0.65f, 1.0f}, 0.7f, 1.0f},
    {"sombra", {0.05f, 0.02f, 0.08f}, 1.0f, 0.0f, 0.5f, EfectosJefe::SOMBRA, 0.9f, 1.0f},
    {"vacio", {0.03f, 0.06f, 0.05f}, 1.0f, 0.0f, 0.5f, EfectosJefe::VACIO, 0.9f},
});

float azar(float desde, float hasta) {
    return float(EfectosJefe::_azar().randf_range(desde, hasta));
}

bool finito(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Shapes shared by every rock or spike of the same resolution; scale carries the size.
engine::MeshRef malla(bool cono, int lados, int anillos) {
    // The key holds what changes the geometry and nothing else. Nodes share the result, so a mesh
    // from here must not be edited for one of them; size goes in the node's scale and colour in
    // its material override.
    static std::map<std::tuple<bool, int, int>, engine::MeshRef> cache;
    auto& m = cache[{cono, lados, anillos}];
    if (!m)
        m = engine::PrimitiveMeshes::mesh(
            cono ? engine::PrimitiveMeshes::cylinder(0.0f, RADIO_CONO, 1.0f, lados)
                 : engine::PrimitiveMeshes::sphere(0.5f, lados, anillos));
    return m;
}

}  // namespace

// Looks in the cache first, then in the table, and stores whatever it finds under the requested
// name. The returned material is shared by every node of that kind, so changing it on one of them
// changes them all.
engine::MaterialRef EfectosJefe::_material(const std::string& tipo) {
    static std::unordered_map<std::string, engine::MaterialRef> cache;
    if (auto hit = cache.find(tipo); hit != cache.end()) return hit->second;
    auto it = std::find_if(RECETAS.begin(), RECETAS.end(),
                           [&](const Receta& r) { return r.tipo == tipo; });
    if (it == RECETAS.end()) {
        // Every unknown kind shares one white material; each name is told once.
        engine::log_warning("[EfectosJefe] Tipo de material desconocido «" +
                            engine::escape_controls(tipo) + "»; se usa blanco.");
        static const engine::MaterialRef blanco = [] {
            auto m = engine::StandardMaterial3D::create();
            m->name = "efectos_jefe_blanco";
            m->cast_shadow = false;
            return m;
        }();
        // Storing the white material under the unknown name is what keeps the warning to one per
        // name: the next call finds it at the top and returns.
        return cache[tipo] = blanco;
    }
    const Receta& r = *it;
    auto mat = engine::StandardMaterial3D::create();
    mat->name = "efectos_jefe_" + tipo;
    mat->albedo_color = r.albedo;
    mat->roughness = r.rugosidad;
    mat->metallic = r.metalico;
    mat->specular = r.especular;
    mat->rim = r.borde;
    if (r.energia > 0.0f) {
        mat->emission_enabled = true;
        mat->emission = r.emision;
        mat->emission_energy = r.energia;
    }
    // Blending is turned on only for an albedo whose alpha is under 1, such as hielo's 0.72.
    if (r.albedo.a < 1.0f) mat->set_transparency(engine::StandardMaterial3D::TRANSPARENCY_ALPHA);
    mat->cast_shadow = false;
    return cache[tipo] = std::move(mat);
}

// Returns a rock that is not in the tree yet; the caller owns it until it hands it to a parent.
std::unique_ptr<engine::MeshInstance3D> EfectosJefe::_roca(float tam, const std::string& tipo) {
    if (!std::isfinite(tam) || tam <= 0.0f) {
        engine::log_warning("[EfectosJefe] Roca de tamaño no válido; se hace de 0,35 m.");
        tam = 0.35f;
    }
    auto roca = std::make_unique<engine::MeshInstance3D>();
    roca->set_name("Roca");
    roca->set_mesh(malla(false, 5, 3));
    roca->set_material_override(_material(tipo));
    roca->set_cast_shadows(false);
    const float sx = azar(0.7f, 1.3f), sy = azar(0.5f, 1.0f), sz = azar(0.7f, 1.3f);
    // The sphere has a diameter of 1, so the scale is the size in metres. With tam 0.35 a rock is
    // 0.245 to 0.455 wide and 0.175 to 0.35 high, usually flatter than it is wide.
    roca->set_scale(Vector3(sx, sy, sz) * tam);
    return roca;
}

void EfectosJefe::escombros(engine::Node3D* padre, Vector3 centro, int n, float fuerza, float tam,
                            const std::string& tipo) {
    if (!padre || !finito(centro) || !std::isfinite(fuerza) || fuerza < 0.0f ||
        !std::isfinite(tam) || tam <= 0.0f || n < 0) {
        engine::log_warning("[EfectosJefe] Escombros con datos no válidos; no se lanzan.");
        return;
    }
    if (n == 0) return;
    // Mobile gets half the rocks but at least three: 10 becomes 5, and 4 becomes 3. A count of
    // zero has already returned above, so this minimum cannot bring it back.
    if (Efectos::movil()) n = std::max(3, n / 2);
    for (int i = 0; i < n; ++i) {
        auto* roca = static_cast<engine::MeshInstance3D*>(
            padre->add_child(_roca(tam * azar(0.5f, 1.4f), tipo)));
        const float a = azar(0.0f, TAU);
        const Vector3 dir(std::cos(a), 0.0f, std::sin(a));
        const Vector3 vh = dir * azar(0.3f, 1.0f) * fuerza;
        const float vy = azar(0.7f, 1.4f) * fuerza * 1.2f;
        const Vector3 p0 = centro + Vector3(dir.x, 0.2f, dir.z) * azar(0.0f, 0.6f);
        const Vector3 giro(azar(-9.0f, 9.0f), azar(-9.0f, 9.0f), azar(-9.0f, 9.0f));
        // Time for the parabola to come back to its launch height. With fuerza 5 and a middling
        // draw, vy is 6, so T is 12 / 22 = 0.55 s and the peak is 36 / 44 = 0.82 m up.
        const float T = 2.0f * vy / GRAVEDAD;
        const Vector3 L = _al_suelo(p0 + vh * T);
        // Set after the rock has joined its parent, because a global position is worked out
        // against the parent's transform.
        roca->set_global_position(p0);

        auto tw = roca->create_tween();
        // The flight: a parabola back to the launch height, spinning all the way.
        auto vuelo = [roca, p0, vh, vy, giro](float t) {
            roca->set_global_position(
                p0 + Vector3(vh.x * t, vy * t - 0.5f * GRAVEDAD * t * t, vh.z * t));
            roca->set_rotation_euler(giro * t);
        };
        // The value runs from 0 to T in T seconds, so the lambda receives elapsed seconds and the
        // formula can use GRAVEDAD unscaled.
        tw->tween_method<float>(engine::Callback<void(float)>(roca, vuelo), 0.0f, T, T);
        // A hop along the way it went, then it settles on the ground.
        const Vector3 salto = _al_suelo(L + dir * 0.4f) + Vector3(0.0f, 0.25f, 0.0f);
        const Vector3 reposo = _al_suelo(L + dir * 0.6f);
        auto mover = [roca](const Vector3& p) { roca->set_global_position(p); };
        // The hop starts from the rock's own position, read through the getter, and not from L:
        // the flight ends at the launch height, while L has been put on the ground, and starting
        // at L would show as a jump.
        tw->tween_property<Vector3>(
            roca, [roca] { return roca->get_global_position(); }, mover, salto, 0.12);
        tw->tween_property<Vector3>(roca, mover, salto, reposo, 0.12);
        tw->tween_interval(azar(1.0f, 2.5f));
        // Sinking by 1.5 tam hides even the biggest rock: it is at most 1.4 * 1.3 = 1.82 tam
        // across, so it reaches about 0.91 tam above its centre.
        tw->tween_property<Vector3>(roca, mover, reposo, reposo - Vector3(0.0f, 1.5f * tam, 0.0f),
                                    0.6);
        tw->tween_callback({roca, [roca] { roca->queue_free(); }});
    }
}

void EfectosJefe::pinchos(engine::Node3D* padre, const std::vector<Vector3>& puntos, float alto,
                          const std::string& tipo, float aguanta) {
    // Checked for the whole list before any node is made, so one bad point cancels the row instead
    // of leaving half of it. An empty list passes and simply raises nothing.
    const bool puntos_ok =
        std::all_of(puntos.begin(), puntos.end(), [](const Vector3& p) { return finito(p); });
    if (!padre || !puntos_ok || !std::isfinite(alto) || alto <= 0.0f || !std::isfinite(aguanta) ||
        aguanta < 0.0f) {
        engine::log_warning("[EfectosJefe] Pinchos con datos no válidos; no salen.");
        return;
    }
    const int lados = tipo == "hielo" ? 6 : 5;
    for (size_t i = 0; i < puntos.size(); ++i) {
        const Vector3 p = _al_suelo(puntos[i]);
        const float radio = alto * azar(0.18f, 0.28f), h = alto * azar(0.75f, 1.25f);
        auto* pincho = padre->add_child<engine::MeshInstance3D>();
        pincho->set_name("Pincho");
        pincho->set_mesh(malla(true, lados, 1));
        pincho->set_material_override(_material(tipo));
        pincho->set_cast_shadows(false);
        // Turns the cached cone into this spike's size. With alto 2 and a radius draw of 0.23,
        // radio is 0.46 and the sideways scale is 0.46 / 0.23 = 2.
        pincho->set_scale(Vector3(radio / RADIO_CONO, h, radio / RADIO_CONO));
        pincho->set_rotation_euler(
            Vector3(azar(-0.35f, 0.35f), azar(0.0f, TAU), azar(-0.35f, 0.35f)));
        // Low: the tip just under the ground. High: the tip 0.88 h up, the base 0.12 h down.
        const Vector3 bajo = p - Vector3(0.0f, 0.6f * h, 0.0f);
        const Vector3 alto_p = p + Vector3(0.0f, 0.38f * h, 0.0f);
        // Placed underground at once, since the spike already exists while it waits for its turn
        // below.
        pincho->set_global_position(bajo);

        auto mover = [pincho](const Vector3& q) { pincho->set_global_position(q); };
        auto tw = pincho->create_tween();
        // Each spike starts 0.03 s after the one before it, so the order of the points is the
        // order in which the row erupts; the tenth waits 0.27 s.
        tw->tween_interval(0.03 * double(i));
        // The back transition with ease out shoots a little past the high position and returns,
        // which gives the spike its punch.
        tw->tween_property<Vector3>(pincho, mover, bajo, alto_p, 0.09)
            .set_trans(engine::TRANS_BACK)
            .set_ease(engine::EASE_OUT);
        tw->tween_interval(aguanta + azar(0.0f, 0.3f));
        tw->tween_property<Vector3>(pincho, mover, alto_p, bajo, 0.45);
        tw->tween_callback({pincho, [pincho] { pincho->queue_free(); }});
    }
}

// The parent owns the light, and it is freed once it has faded over dura seconds, so the returned
// pointer must not be kept longer than that. Null means the data was refused.
engine::OmniLight3D* EfectosJefe::luz(engine::Node3D* padre, Vector3 pos, Color color,
                                      float energia, float radio, float dura) {
    if (!padre || !finito(pos) || !std::isfinite(energia) || !std::isfinite(radio) ||
        radio <= 0.0f || !std::isfinite(dura) || dura < 0.0f) {
        engine::log_warning("[EfectosJefe] Luz con datos no válidos; no se enciende.");
        return nullptr;
    }
    auto* l = padre->add_child<engine::OmniLight3D>();
    l->set_name("Luz");
    l->color = color;
    l->energy = energia;
    l->range = radio;
    l->shadow_enabled = false;
    l->set_global_position(pos);
    auto tw = l->create_tween();
    tw->tween_property<float>(
        l, [l](const float& e) { l->energy = e; }, energia, 0.0f, dura);
    tw->tween_callback({l, [l] { l->queue_free(); }});
    return l;
}

}  // namespace tolvane

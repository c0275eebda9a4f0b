/*
 * Moves, turns and lights a floating piece frame by frame. preparar hangs the piece, a light and a
 * mote emitter under the node and lays one halo material over the piece's meshes. reaccionar only
 * looks a skill up and stores its action, length and strength; _process plays that action on top
 * of the idle bob and clears it when its time is up. The strength ties the glow together: a
 * reaction raises it, _process brings it back to 1, and both halo and light follow it.
 */
#include "world/actors/flotante.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "world/scenery/efectos.h"

namespace tolvane {

using engine::Color;
using engine::Vector3;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
constexpr float TAU = 2.0f * PI;

// accion must be one of the names _process compares against, or the piece would flare without
// moving. duracion is in seconds; fuerza is the strength at the start, where 1 is rest.
struct Reaccion {
    std::string_view habilidad;
    std::string_view accion;
    float duracion;
    float fuerza;
};
// The skills of the arcanist and the cleric that the piece answers.
constexpr auto REACCION = std::to_array<Reaccion>({
    {"nova_escarcha", "orbitar", 0.6f, 2.2f},
    {"meteoro", "elevar", 0.9f, 3.2f},
    {"rayo", "lanzar", 0.45f, 2.4f},
    {"escudo_arcano", "orbitar", 1.2f, 1.8f},
    {"tormenta", "elevar", 1.3f, 3.5f},
    {"luz_sagrada", "elevar", 0.8f, 2.6f},
    {"juicio", "lanzar", 0.45f, 2.4f},
    {"bendicion", "orbitar", 1.0f, 2.0f},
    {"consagracion", "orbitar", 0.7f, 2.4f},
    {"plegaria", "elevar", 1.4f, 3.8f},
});

// A rim that glows where the surface turns away from the viewer, beating slowly; drawn over the
// piece's own surfaces.
constexpr const char* HALO = R"GLSL(#define ADITIVO
#define UNA_CARA
uniform vec4 color;
uniform float fundido;  // = 1
uniform float fuerza;  // = 1
void fragment() {
    float coseno = clamp(dot(normalize(WORLD_NORMAL), VIEW), 0.0, 1.0);
    float borde = pow(1.0 - coseno, 2.2);
    float latido = 0.75 + 0.25 * sin(2.6 * TIME);
    ALPHA = clamp(borde * latido * fuerza * 0.55, 0.0, 1.0) * fundido;
    ALBEDO = color.rgb * 1.2;
}
)GLSL";

std::shared_ptr<engine::ShaderMaterial> material_halo(Color color) {
    // The strength flares per piece; carried per instance, every halo still draws together.
    static const bool una_vez = [] {
        // Runs before the first halo material is requested, and only once, because it sits in the
        // initialiser of a function static.
        Efectos::_shader(HALO)->set_instance_parameter("fuerza");
        return true;
    }();
    (void)una_vez;
    return Efectos::_material(HALO, color);
}

// Covers the whole subtree, since a fitted piece may hold its meshes several levels down. It also
// stops those meshes from casting shadows.
void halo_en(engine::Node* n, const engine::MaterialRef& halo) {
    if (auto* mi = n->as<engine::MeshInstance3D>()) {
        mi->set_material_overlay(halo);
        mi->set_cast_shadows(false);
    }
    for (engine::Node* h : n->get_children()) halo_en(h, halo);
}

engine::MeshRef malla_mota() {
    static const engine::MeshRef m = engine::PrimitiveMeshes::mesh(
        engine::PrimitiveMeshes::quad({0.05f, 0.05f}), nullptr, "mota_flotante");
    return m;
}

bool finito(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
// A field the holder set to a non-finite number reads as its default rather than spreading NaN
// into the node's place.
float o(float v, float def) {
    return std::isfinite(v) ? v : def;
}

}  // namespace

Flotante::Flotante(std::string name) : engine::Node3D(std::move(name)) {
    _fase = Efectos::_azar().randf_range(0.0, 2.0 * std::numbers::pi);
}

void Flotante::preparar(std::unique_ptr<engine::Node3D> pieza, const Color& c) {
    if (finito(c))
        color = c;
    else
        engine::log_warning("[Flotante] Color no válido; se usa el de omisión.");
    // A second preparation replaces the first one's nodes.
    for (engine::Node* viejo :
         {static_cast<engine::Node*>(_pieza), static_cast<engine::Node*>(_luz),
          static_cast<engine::Node*>(_motas)})
        if (viejo) remove_child(viejo);
    // Cleared here because the new piece may be null, and _process would otherwise turn a node
    // that has been removed. The light and motes are always assigned again below.
    _pieza = nullptr;

    _halo = material_halo(color);
    // The current strength is carried over, so preparing again in the middle of a flare does not
    // reset the glow.
    _halo->set_shader_parameter("fuerza", double(_fuerza));
    if (pieza) {
        // The halo goes on before the move into the tree, which leaves pieza null.
        halo_en(pieza.get(), _halo);
        _pieza = static_cast<engine::Node3D*>(add_child(std::move(pieza)));
    } else {
        engine::log_warning("[Flotante] Sin pieza; solo brillan la luz y las motas.");
    }

    _luz = add_child<engine::OmniLight3D>("Luz");
    _luz->color = color;
    _luz->energy = 0.6f;
    _luz->range = 2.2f;
    _luz->shadow_enabled = false;

    auto e = std::make_unique<engine::CPUParticles3D>("Motas");
    engine::Rng& azar = Efectos::_azar();
    // Two draws fill the low and high halves of the seed, so emitters made together do not shed
    // the same motes.
    e->set_seed(azar.randi() | (uint64_t(azar.randi()) << 32));
    e->amount = Efectos::movil() ? 6 : 14;
    e->lifetime = 1.4f;
    e->local_coords = false;
    e->emission_shape = engine::CPUParticles3D::EMISSION_SPHERE;
    e->emission_sphere_radius = 0.14f;
    e->direction = {0.0f, 1.0f, 0.0f};
    e->spread = 40.0f;
    e->initial_velocity_min = 0.05f;
    e->initial_velocity_max = 0.2f;
    // Gravity points up: motes drift upwards and gain speed over their life instead of falling.
    e->gravity = {0.0f, 0.15f, 0.0f};
    e->scale_amount_min = 0.6f;
    e->scale_amount_max = 1.0f;
    // Particle colours reach the shader as they are: the ramp holds the sRGB colour linear.
    const Color lineal = color.to_linear();
    e->color_ramp = {{0.0f, lineal.with_alpha(0.9f)}, {1.0f, lineal.with_alpha(0.0f)}};
    // Motes stay where they were born while the bearer runs on: a box that covers the trail.
    e->visibility_aabb = engine::AABB{Vector3(-12.0f, -4.0f, -12.0f), Vector3(24.0f, 16.0f, 24.0f)};
    e->set_mesh(malla_mota());
    e->set_material_override(Efectos::_material_particula(true));
    e->set_cast_shadows(false);
    _motas = static_cast<engine::CPUParticles3D*>(add_child(std::move(e)));
}

void Flotante::reaccionar(std::string_view habilidad) {
    const auto it = std::find_if(REACCION.begin(), REACCION.end(),
                                 [&](const Reaccion& r) { return r.habilidad == habilidad; });
    // An unanswered skill leaves any running reaction untouched.
    if (it == REACCION.end()) return;
    _accion = it->accion;
    _duracion = it->duracion;
    _fuerza = it->fuerza;
    _transcurrido = 0.0f;
}

void Flotante::_process(double delta) {
    if (!std::isfinite(delta) || delta < 0.0) {
        if (!_avisado) engine::log_warning("[Flotante] Paso de tiempo no válido; se ignora.");
        _avisado = true;
        return;
    }
    const float dt = float(delta);
    // The node's own scale does not affect its position, so the offsets below are multiplied by it
    // to suit the size of the rig.
    const float k = o(get_scale().x, 1.0f);
    const float alto = o(altura, 0.0f);
    const float bx = o(base.x, 0.0f), bz = o(base.z, 0.0f);
    _fase += delta;
    const float fase = float(_fase);

    Vector3 p{bx, alto + std::sin(1.6f * fase) * 0.04f * k, bz};
    float giro_extra = 0.0f;
    if (!_accion.empty()) {
        _transcurrido += dt;
        const float u = _duracion > 0.0f ? std::clamp(_transcurrido / _duracion, 0.0f, 1.0f) : 1.0f;
        // Goes 0, 1, 0 over the action, so moves driven by it start and end at the resting place
        // without a jump.
        const float fuera = std::sin(PI * u);
        if (_accion == "lanzar") {
            // In toward the body's centre line, a little up, and forward (skeleton +z).
            p += Vector3(-0.6f * bx, 0.1f * k, 1.3f * k) * fuera;
        } else if (_accion == "orbitar") {
            // One full turn about the parent's vertical axis at the resting distance. With x = 0.4
            // and z = 0, a quarter of the way gives x = 0 and z = -0.4.
            const float a = u * TAU;
            const float ca = std::cos(a), sa = std::sin(a);
            p = {p.x * ca + p.z * sa, p.y, -p.x * sa + p.z * ca};
        } else if (_accion == "elevar") {
            const Vector3 arriba{0.0f, alto + 0.75f * k, 0.15f * k};
            // The factor 1.6 makes the blend reach 1 early: the piece stays overhead from about
            // 21% to 79% of the action.
            p += (arriba - p) * std::min(1.6f * fuera, 1.0f);
            giro_extra = 9.0f * fuera;
        }
        if (u >= 1.0f) {
            _accion.clear();
            _transcurrido = 0.0f;
        } else {
            // A floor under the decay below, so the glow peaks with the move: halfway through it
            // is at least 3.
            _fuerza = std::max(_fuerza, 1.0f + 2.0f * fuera);
        }
    }
    set_position(p);

    // Wrapping to half a turn either way keeps the float precise however long the piece spins.
    _rumbo = std::remainder(_rumbo + (o(giro, 0.5f) + giro_extra) * dt, TAU);
    if (_pieza) {
        const float rock = o(inclinacion, 0.0f) * PI / 180.0f + 0.06f * std::sin(1.1f * fase);
        _pieza->set_rotation_euler({rock, _rumbo, 0.0f});
    }

    // Moves towards 1 at 3 per second from either side without crossing it; without the floor
    // above, 2.2 would settle in 0.4 s.
    _fuerza =
        _fuerza > 1.0f ? std::max(1.0f, _fuerza - 3.0f * dt) : std::min(1.0f, _fuerza + 3.0f * dt);
    if (_halo) _halo->set_shader_parameter("fuerza", double(_fuerza));
    // At rest the energy swings between 0.55 and 0.85; a strength of 3 adds 1 to that.
    if (_luz) _luz->energy = 0.7f + 0.5f * (_fuerza - 1.0f) + 0.15f * std::sin(2.6f * fase);
}

}  // namespace tolvane

/*
 * Builds a zone's weather from its map and keeps the falling particles around a moving point. One
 * entry reads the map's keys and calls a builder for each kind; the builders add emitters, a timer
 * with its flash light, or an ice mesh under the parent node, which then owns them. The falling
 * kinds share one emitter builder fed by constant tables. Once the weather is built, a lookup
 * collects the emitters by name and stored height, and the follow step uses that list to move
 * them. Lightning runs by itself from its timer, taking its random numbers from the generator of
 * the effects code.
 */
#include "world/scenery/clima.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <string>

#include "engine/3d/camera_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/core/noise.h"
#include "engine/core/polygon.h"
#include "engine/core/record.h"
#include "engine/io/image.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/timer.h"
#include "engine/scene/tween.h"
#include "world/scenery/efectos.h"

namespace tolvane {

using engine::Color;
using engine::CPUParticles3D;
using engine::Node3D;
using engine::Vector2;
using engine::Vector3;

// Filled by position, in the field order of the struct. The height is left out, so it takes the
// default of 12 m. At 0.9 m/s² a fall of 12 m takes about 5.2 s, ignoring the starting speed, so a
// life of 9 s is long enough to get there.
const Clima::Caida Clima::HOJAS{"hojas",
                                220,
                                90,
                                9.0f,
                                0.6f,
                                1.6f,
                                {0.5f, -0.9f, 0.2f},
                                160.0f,
                                {0.16f, 0.11f},
                                1.2f,
                                {{0.0f, {0.75f, 0.16f, 0.06f}},
                                 {0.33f, {0.95f, 0.45f, 0.08f}},
                                 {0.66f, {1.0f, 0.75f, 0.2f}},
                                 {1.0f, {0.55f, 0.3f, 0.12f}}}};
// A spin of 0 makes the emitter builder skip the rotation settings altogether.
const Clima::Caida Clima::NIEVE{"nieve",
                                700,
                                260,
                                10.0f,
                                0.3f,
                                0.8f,
                                {0.25f, -1.1f, 0.1f},
                                0.0f,
                                {0.07f, 0.07f},
                                0.6f,
                                {{0.0f, {0.92f, 0.95f, 1.0f}}, {1.0f, {1.0f, 1.0f, 1.0f}}}};
// Grey flakes, but the last eighth of the gradient glows orange.
const Clima::Caida Clima::CENIZA{"ceniza",
                                 520,
                                 200,
                                 10.0f,
                                 0.2f,
                                 0.7f,
                                 {0.35f, -0.7f, 0.15f},
                                 90.0f,
                                 {0.08f, 0.07f},
                                 1.0f,
                                 {{0.0f, {0.22f, 0.2f, 0.2f}},
                                  {0.88f, {0.45f, 0.42f, 0.4f}},
                                  {0.92f, {1.0f, 0.45f, 0.1f}},
                                  {1.0f, {1.0f, 0.7f, 0.25f}}}};
// They rise: a positive vertical acceleration.
const Clima::Caida Clima::PAVESAS{"pavesas_vacio",
                                  300,
                                  120,
                                  8.0f,
                                  0.2f,
                                  0.6f,
                                  {0.2f, 0.35f, 0.1f},
                                  0.0f,
                                  {0.06f, 0.06f},
                                  1.4f,
                                  {{0.0f, {0.75f, 0.35f, 1.0f}}, {1.0f, {1.0f, 0.45f, 0.75f}}},
                                  ALTO_PAVESAS};

namespace {

bool finito(Vector3 p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

// Returns true when the caller has to stop, so a builder can test it and leave before touching the
// parent. `que` only names the builder in the warning.
bool sin_padre(const Node3D* padre, const char* que) {
    if (padre) return false;
    engine::log_warning(std::string("[Clima] ") + que + " sin nodo padre; no se añade nada.");
    return true;
}

// The flash: up, down, up again and out, 0.72 s in all.
void destello(engine::DirectionalLight3D* luz) {
    auto tw = luz->create_tween();
    auto poner = [luz](const float& e) { luz->energy = e; };
    // The first step starts from the light's current energy, while the later ones start where the
    // step before them ended, so the brightness has no jumps.
    tw->tween_property<float>(luz, poner, luz->energy, 1.4f, 0.05);
    tw->tween_property<float>(luz, poner, 1.4f, 0.2f, 0.12);
    tw->tween_property<float>(luz, poner, 0.2f, 1.0f, 0.05);
    // Ends at 0, the same dark state the light is created in. The shortest wait between strikes is
    // 5 s, so a flash is over well before the next one.
    tw->tween_property<float>(luz, poner, 1.0f, 0.0f, 0.5);
}

// One strike, run on each timeout: choose the next wait, find a centre, pick a point around it,
// draw the bolt and flash the sky.
void rayo(Node3D* padre, engine::Timer* reloj, engine::DirectionalLight3D* luz) {
    engine::Rng& azar = Efectos::_azar();
    // Restarted, not just given a new wait: a repeating timer has already begun its next
    // period with the old one.
    reloj->start(azar.randf_range(5.0, 12.0));
    // The origin stays as the centre when the parent is outside a tree or no camera is current.
    Vector3 centro(0.0f);
    if (engine::SceneTree* arbol = padre->get_tree())
        if (auto* cam = engine::Camera3D::find_current(arbol->root()))
            if (cam->is_current()) centro = cam->get_global_position();
    // A camera position with a NaN or an infinity would otherwise carry over into both ends of the
    // bolt.
    if (!finito(centro)) centro = Vector3(0.0f);
    const double a = azar.randf_range(0.0, 2.0 * std::numbers::pi);
    // Separate radii for x and z still keep the distance between 40 and 70 m. With an angle of 45
    // degrees and radii 40 and 70 the offset is (28.3, 49.5), about 57 m away.
    const double r1 = azar.randf_range(40.0, 70.0), r2 = azar.randf_range(40.0, 70.0);
    // The zone's base plane, not the ground there: the bolt may end under a hill.
    const Vector3 punto(centro.x + float(std::cos(a) * r1), 0.0f,
                        centro.z + float(std::sin(a) * r2));
    Efectos::relampago(padre, punto + Vector3(0.0f, 60.0f, 0.0f), punto, Color(0.75f, 0.45f, 1.0f),
                       4);
    destello(luz);
}

// A seamless value noise tile: each texel blends the field at the four shifts of one period.
engine::TextureRef textura_hielo() {
    constexpr int LADO = 512;
    engine::Noise ruido(11);
    ruido.set_frequency(0.02);
    ruido.set_octaves(4);
    engine::Image img = engine::Image::create(LADO, LADO, engine::Image::FORMAT_RGBA8);
    const Color frio(0.28f, 0.45f, 0.6f), claro(0.55f, 0.72f, 0.84f);
    for (int y = 0; y < LADO; ++y)
        for (int x = 0; x < LADO; ++x) {
            // Blend weights that grow from 0 at the first column or row to 511/512 at the last.
            const double u = double(x) / LADO, v = double(y) / LADO;
            // Why the edges meet: column 0 has u = 0 and takes the noise at x = 0, while column
            // 511 takes nearly all its weight from x - 512 = -1, the direct neighbour of 0. The
            // same holds for rows through v.
            const double n =
                ruido.get(x, y) * (1 - u) * (1 - v) + ruido.get(x - LADO, y) * u * (1 - v) +
                ruido.get(x, y - LADO) * (1 - u) * v + ruido.get(x - LADO, y - LADO) * u * v;
            // Maps noise of -1, 0 and 1 to 0, 0.5 and 1 between the cold and the light colour; the
            // clamp catches values outside that range.
            const float t = float(std::clamp(n * 0.5 + 0.5, 0.0, 1.0));
            img.set_pixel(x, y, frio.lerp(claro, t));
        }
    auto tex = engine::Texture::create(std::move(img));
    // Needed because the ice sheet's texture coordinates run past 1 on any sheet wider than one
    // tile.
    tex->repeat = true;
    tex->mipmaps = true;
    return tex;
}

// Reads one weather switch of the map: true or false, anything else is false with a warning.
bool interruptor(const engine::Dictionary& mapa, const char* clave) {
    const engine::Variant v = mapa.get(clave, engine::Variant());
    // A missing key is the normal way to leave a weather off, so it gives no warning.
    if (v.is_nil()) return false;
    if (v.is_bool()) return v.to_bool();
    engine::log_warning(std::string("[Clima] La clave ") + clave +
                        " no es un booleano; se usa false.");
    return false;
}

}  // namespace

CPUParticles3D* Clima::_caida(Node3D* padre, const Caida& o) {
    if (sin_padre(padre, "Caida")) return nullptr;
    // The emitter is fully set up while this function still owns it. Only the last line hands it
    // to the parent, and the pointer returned there doesn't own it.
    auto e = std::make_unique<CPUParticles3D>(CAIDA);
    e->amount = Efectos::movil() ? o.n_movil : o.n;
    e->lifetime = o.vida;
    e->preprocess = o.vida;
    // Particles live in world space, so those already in the air stay where they are when the
    // emitter is moved to follow a point. In local space the whole cloud would slide along with
    // it.
    e->local_coords = false;
    e->emission_shape = CPUParticles3D::EMISSION_BOX;
    e->emission_box_extents = Vector3(MEDIO_LADO, 1.0f, MEDIO_LADO);
    // A mostly sideways start shared by all kinds; the acceleration of each kind decides whether
    // it then sinks or rises.
    e->direction = Vector3(1.0f, -0.3f, 0.4f);
    e->spread = 25.0f;
    e->initial_velocity_min = o.vel_min;
    e->initial_velocity_max = o.vel_max;
    e->gravity = o.grav;
    e->turbulence_strength = o.turbulencia;
    e->turbulence_noise_scale = 4.0f;
    e->turbulence_influence_min = 0.05f;
    e->turbulence_influence_max = 0.15f;
    // Each particle gets a random starting angle and may turn either way: 160 gives spins from
    // -160 to 160 degrees per second.
    if (o.giro > 0.0f) {
        e->angle_min = -180.0f;
        e->angle_max = 180.0f;
        e->angular_velocity_min = -o.giro;
        e->angular_velocity_max = o.giro;
    }
    e->scale_amount_min = 0.6f;
    e->scale_amount_max = 1.2f;
    // The tables hold sRGB colours, so each stop is converted to linear before it reaches the
    // ramp.
    for (const auto& [t, c] : o.colores) e->color_initial_ramp.emplace_back(t, c.to_linear());
    // Fades in over the first tenth of the life and out over the last 15 %, so nothing pops in or
    // out. For a leaf of 9 s that is 0.9 s in and 1.35 s out.
    e->alpha_curve = {{0.0f, 0.0f}, {0.1f, 1.0f}, {0.85f, 1.0f}, {1.0f, 0.0f}};
    auto mat = CPUParticles3D::lit_material();
    mat->roughness = 0.9f;
    e->set_mesh(engine::PrimitiveMeshes::mesh(engine::PrimitiveMeshes::quad(o.tam), nullptr,
                                              std::string(o.tipo)));
    e->set_material_override(mat);
    // Drifting particles leave the box they are born in, so these bounds go 8 m past it on each
    // side, and 20 m below and 10 m above the emitter.
    e->visibility_aabb =
        engine::AABB(Vector3(-30.0f, -20.0f, -30.0f), Vector3(60.0f, 30.0f, 60.0f));
    // Both the lookup and the follow step depend on this value: an emitter without it isn't
    // collected.
    e->set_meta(ALTURA, double(o.altura));
    e->set_position(Vector3(0.0f, o.altura, 0.0f));
    e->emitting = true;
    return static_cast<CPUParticles3D*>(padre->add_child(std::move(e)));
}

CPUParticles3D* Clima::hojas(Node3D* padre) {
    return _caida(padre, HOJAS);
}
CPUParticles3D* Clima::nieve(Node3D* padre) {
    return _caida(padre, NIEVE);
}
CPUParticles3D* Clima::ceniza(Node3D* padre) {
    return _caida(padre, CENIZA);
}

CPUParticles3D* Clima::pavesas_vacio(Node3D* padre) {
    CPUParticles3D* e = _caida(padre, PAVESAS);
    if (!e) return nullptr;
    // The glow is added to the material the shared builder has just set. If that is not a standard
    // material the embers are still returned, only without emission.
    if (auto* m = dynamic_cast<engine::StandardMaterial3D*>(e->get_material_override().get())) {
        m->emission_enabled = true;
        m->emission = Color(0.7f, 0.3f, 1.0f);
        m->emission_energy = 2.0f;
    }
    return e;
}

void Clima::relampagos(Node3D* padre) {
    if (sin_padre(padre, "Relampagos")) return;
    // The light is created before the timer because the timer's callback needs a reference to it.
    auto* luz = padre->add_child<engine::DirectionalLight3D>(FOGONAZO);
    luz->color = Color(0.7f, 0.45f, 1.0f);
    luz->energy = 0.0f;
    luz->shadow_enabled = false;
    luz->set_rotation_degrees({-60.0f, 30.0f, 0.0f});
    auto* reloj = padre->add_child<engine::Timer>(RELAMPAGOS);
    reloj->set_wait_time(PRIMER_RAYO);
    reloj->set_one_shot(false);
    // Bound to the timer, which goes with the parent; the light is its sibling.
    engine::Weak<engine::DirectionalLight3D> destello_vivo(luz);
    // The weak reference covers a light removed before its timer: the timeout then does nothing,
    // and the timer goes on repeating with its last wait.
    reloj->timeout.connect({reloj, [padre, reloj, destello_vivo] {
                                if (auto* l = destello_vivo.get()) rayo(padre, reloj, l);
                            }});
    reloj->start();
}

// All the input is checked before any node is added, so bad data leaves the parent as it was.
void Clima::hielo(Node3D* padre, const engine::Dictionary& d) {
    if (sin_padre(padre, "Hielo")) return;
    const engine::Variant borde = d.get("borde", engine::Variant());
    // Only a value of the wrong type is warned about here; a missing outline passes on and ends
    // without a message at the empty triangle test.
    if (!borde.is_nil() && !borde.is_array()) {
        engine::log_warning("[Clima] La clave hielo.borde no es una lista; no hay hielo.");
        return;
    }
    std::vector<Vector2> contorno;
    for (const engine::Variant& p : engine::record::list(borde)) {
        const engine::Array* xz = p.as_array();
        // NAN marks every kind of bad point, so one test below catches them all. The size check
        // comes first, which keeps the indexing within a real two-element list: [3] and [1, 2, 3]
        // both become NAN.
        const double x = xz && xz->size() == 2 ? engine::record::real((*xz)[0], NAN) : NAN;
        const double z = xz && xz->size() == 2 ? engine::record::real((*xz)[1], NAN) : NAN;
        if (!std::isfinite(x) || !std::isfinite(z)) {
            engine::log_warning("[Clima] Un punto de hielo.borde no es [x, z]; no hay hielo.");
            return;
        }
        contorno.emplace_back(float(x), float(z));
    }
    const engine::Variant vy = d.get("y", engine::Variant());
    // A missing height and an unusable one both arrive as NAN and both end as 0, but only the
    // second is warned about.
    double y = engine::record::real(vy, NAN);
    if (!vy.is_nil() && !std::isfinite(y))
        engine::log_warning("[Clima] La clave hielo.y no es un número; se usa 0.");
    if (!std::isfinite(y)) y = 0.0;
    const std::vector<int> tri = engine::triangulate_polygon(contorno);
    if (tri.empty()) return;

    // The small lift keeps the sheet clear of a surface lying exactly at that height: y = 2 puts
    // the ice at 2.04.
    const float alto = float(y) + 0.04f;
    engine::MeshArrays m;
    // The outline's second coordinate is the world's z. Vertices keep the outline's order because
    // the triangle indices refer to it.
    for (Vector2 p : contorno) {
        m.positions.emplace_back(p.x, alto, p.y);
        m.normals.emplace_back(0.0f, 1.0f, 0.0f);
        // A flat sheet's triplanar projection is its top one: one repeat every 16.7 m.
        m.uvs.emplace_back(p.x * 0.06f, p.y * 0.06f);
    }
    for (int i : tri) m.indices.push_back(uint32_t(i));
    auto mat = engine::StandardMaterial3D::create();
    mat->name = "hielo";
    // Built once: a 512-texel tile of four-octave noise is not cheap.
    static const engine::TextureRef textura = textura_hielo();
    // Each sheet has a material of its own, but they all share this one texture.
    mat->albedo_texture = textura;
    mat->roughness = 0.08f;
    mat->metallic = 0.15f;
    mat->specular = 0.9f;
    auto* nodo = padre->add_child<engine::MeshInstance3D>(HIELO);
    nodo->set_mesh(engine::PrimitiveMeshes::mesh(std::move(m), mat, "hielo"));
    nodo->set_cast_shadows(false);
}

// Several kinds can be on at once: ash together with lightning gives two falling emitters, as
// lightning brings the void embers with it. A null parent is left to the builders, which warn and
// add nothing.
void Clima::montar(Node3D* padre, const engine::Dictionary& mapa) {
    if (interruptor(mapa, "hojas_caen")) hojas(padre);
    if (interruptor(mapa, "nieve_cae")) nieve(padre);
    if (const engine::Variant h = mapa.get("hielo", engine::Variant()); !h.is_nil()) {
        if (h.is_dictionary())
            hielo(padre, h.to_dictionary());
        else
            engine::log_warning("[Clima] La clave hielo no es un mapa; no hay hielo.");
    }
    if (interruptor(mapa, "ceniza_cae")) ceniza(padre);
    if (interruptor(mapa, "relampagos")) {
        pavesas_vacio(padre);
        relampagos(padre);
    }
}

std::vector<engine::Weak<CPUParticles3D>> Clima::caidas(engine::Node* padre) {
    std::vector<engine::Weak<CPUParticles3D>> fuera;
    if (!padre) return fuera;
    const std::string_view raiz = CAIDA;
    for (engine::Node* h : padre->get_children()) {
        const std::string& n = h->get_name();
        // Comparing just the prefix is fine for shorter names too: they simply don't match.
        if (n.compare(0, raiz.size(), raiz) != 0 || !h->has_meta(ALTURA)) continue;
        // What follows the prefix must be digits or nothing, so "Caida" and "Caida12" pass while
        // "Caida_x" is skipped.
        if (n.find_first_not_of("0123456789", raiz.size()) != std::string::npos) continue;
        if (auto* e = h->as<CPUParticles3D>()) fuera.emplace_back(e);
    }
    return fuera;
}

void Clima::seguir(const std::vector<engine::Weak<CPUParticles3D>>& caidas, Vector3 foco) {
    if (!finito(foco)) {
        engine::log_warning("[Clima] Punto a seguir no finito; la lluvia no se mueve.");
        return;
    }
    // Emitters freed since the lookup give null here and are passed over, so the list may outlive
    // them.
    for (const auto& w : caidas)
        if (CPUParticles3D* e = w.get()) {
            // The height is added to the followed point in world space. With the point at y = 3,
            // leaves are centred at 15 and void embers, whose height is -2, at 1.
            const float alto = float(e->get_meta(ALTURA, double(ALTO_CAIDA)).to_float());
            e->set_global_position(foco + Vector3(0.0f, alto, 0.0f));
        }
}

}  // namespace tolvane

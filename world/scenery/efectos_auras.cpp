// Efectos' area bursts, the life events of actors, the blessings and auras and the zone exit
// portal, with the shaders of the light column, the bubble and the aura ring.

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/i18n.h"
#include "engine/3d/label_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/tween.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_glsl.h"

namespace tolvane {

using efectos_glsl::PEGAR_AL_SUELO;
using efectos_glsl::RUIDO;
using efectos_glsl::unir;
using engine::Array;
using engine::Color;
using engine::Dictionary;
using engine::Vector3;

namespace {

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;
constexpr Vector3 ARRIBA{0.0f, 1.0f, 0.0f};
constexpr Color VERDE{0.45f, 1.0f, 0.55f};
constexpr Color ORO{1.0f, 0.85f, 0.3f};

// The light column glows most where it faces the camera: `frente` is 1 head-on and falls to 0 at
// the silhouette, so the cylinder shows no hard edge. `alto` fades it in over the lowest quarter
// and out from 0.35 of the height to the top. Subtracting TIME makes the noise climb: the first
// layer keeps its value where h grows by 3.5 / 6, about 0.58 heights a second, and the second by
// 0.75. RUIDO must come before the body, which calls `ruido`.
constexpr auto PILAR = unir("#define ADITIVO\n", RUIDO, R"GLSL(
uniform vec4 color;
uniform float fundido;  // = 1
// A cylinder's UV.y is 0 at its top.
void fragment() {
    float frente = pow(abs(dot(normalize(WORLD_NORMAL), VIEW)), 1.4);
    float h = 1.0 - UV.y;
    float alto = smoothstep(0.0, 0.25, h) * (1.0 - smoothstep(0.35, 1.0, h));
    float n1 = ruido(vec2(UV.x * 18.0, h * 6.0 - TIME * 3.5));
    float n2 = ruido(vec2(UV.x * 40.0, h * 2.0 - TIME * 1.5));
    float fuerza = mix(0.2, 0.8, 0.7 * n1 + 0.3 * n2);
    ALPHA = clamp(frente * alto * fuerza, 0.0, 1.0) * fundido * color.a * 0.7;
    ALBEDO = mix(color.rgb, vec3(1.0, 1.0, 0.9), 0.35 * frente) * 1.3;
}
)GLSL");

// Bright at the rim and nearly clear in the middle: with a cosine of 1 the rim term is 0 and only
// the 0.04 floor remains, while a cosine of 0.5 gives 0.5 ^ 2.5, about 0.18. The effect's tween
// drives `fundido` from 1 to 0 to fade the whole surface, colour alpha included.
constexpr auto BURBUJA = unir("#define ADITIVO\n#define UNA_CARA\n", RUIDO, R"GLSL(
uniform vec4 color;
uniform float fundido;  // = 1
void fragment() {
    float coseno = clamp(dot(normalize(WORLD_NORMAL), VIEW), 0.0, 1.0);
    float borde = pow(1.0 - coseno, 2.5);
    float brillo = mix(0.7, 1.2, ruido(vec2(UV.x * 40.0 + TIME * 0.6, UV.y * 20.0)));
    ALPHA = clamp(borde * brillo + 0.04, 0.0, 1.0) * fundido * color.a;
    ALBEDO = color.rgb * 1.4;
}
)GLSL");

// UV becomes a square from -1 to 1, so r is 1 at the ring's nominal radius. The outer hoop is
// fullest between 0.90 and 0.93 and pulses between 0.6 and 1.0. The inner band repeats twelve
// times around the circle, lit for 45% of each repeat, and turns at 0.6 radians a second, about
// 10.5 s a lap. The faint floor goes from 0.18 at the centre to 0 at 0.85. All three terms are 0
// from r = 1 outwards, so the corners of the square stay invisible.
constexpr auto ANILLO = unir("#define ADITIVO\n", PEGAR_AL_SUELO, R"GLSL(
uniform vec4 color;
uniform float fundido;  // = 1
void fragment() {
    vec2 p = UV * 2.0 - 1.0;
    float r = length(p);
    float aro = smoothstep(0.80, 0.90, r) * (1.0 - smoothstep(0.93, 1.0, r)) *
                (0.8 + 0.2 * sin(3.0 * TIME));
    float banda = smoothstep(0.62, 0.68, r) * (1.0 - smoothstep(0.74, 0.8, r));
    float giro = fract((atan(p.y, p.x) + 0.6 * TIME) / 6.2831853 * 12.0);
    float runas = 0.7 * banda * step(giro, 0.45);
    float fondo = 0.18 * max(1.0 - r / 0.85, 0.0);
    ALPHA = clamp(aro + runas + fondo, 0.0, 1.0) * fundido * color.a;
    ALBEDO = color.rgb * 1.5;
}
)GLSL");

// One NaN or infinite component is enough to reject the whole vector; comparisons alone would let
// a NaN slip past a test written the other way round.
bool finito(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}
bool finito(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}
// A height that can shape an effect: a finite number, not below zero.
bool medida(float x) {
    // Zero passes, unlike in `positiva`: `muerte` only multiplies the height into offsets and a
    // spawn radius, so an actor of height 0 gets its puffs right at the given point.
    return std::isfinite(x) && x >= 0.0f;
}
// A radius that can: finite and above zero.
bool positiva(float x) {
    return std::isfinite(x) && x > 0.0f;
}

// False, with a warning naming the effect, when any argument is unusable.
bool valido(const char* efecto, bool bien) {
    // `bien` comes back unchanged, so a caller can test, warn and return in a single condition.
    // The null parent is checked before this and is refused without a warning.
    if (!bien)
        engine::log_warning(engine::vformat(
            "[Efectos] %s con un punto, una medida o un color no válido; no se crea.", efecto));
    return bien;
}

// The low and high ends, in that order, for the settings that vary from particle to particle, such
// as `vel` and `tam`.
Array rango(float a, float b) {
    return Array{a, b};
}

// Meshes every call of an effect shares; node scale carries the size where it varies.
engine::MeshRef malla(const char* nombre, engine::MeshArrays (*hacer)()) {
    // The name alone is the key: `hacer` runs when the name has no mesh yet and is ignored
    // afterwards. Two shapes therefore need two names, as with "burbuja" (radius 1.3) and
    // "burbuja_aura" (radius 1.25); with one name, whichever effect ran first would set the size
    // for both. Because `hacer` is a plain function pointer, the lambdas passed in can't capture a
    // radius, which is why sizes that vary are applied as node scale.
    static std::unordered_map<std::string, engine::MeshRef> cache;
    auto& m = cache[nombre];
    if (!m) m = engine::PrimitiveMeshes::mesh(hacer(), nullptr, nombre);
    return m;
}
engine::MeshRef malla_pilar() {  // the column of radio 1
    // The column is 9 units tall. `pilar_luz` relies on that height for its resting place and on
    // these widths standing for a radius of 1, so a change here has to be carried over there.
    return malla("pilar",
                 [] { return engine::PrimitiveMeshes::cylinder(0.4f, 0.3f, 9.0f, 32, false); });
}
engine::MeshRef malla_aro_aura() {
    return malla("aro_aura", [] { return engine::PrimitiveMeshes::torus(0.75f, 0.85f); });
}
engine::MeshRef malla_anillo() {  // half-width 1: scaled to the radius
    return malla("anillo", [] { return engine::PrimitiveMeshes::plane({2.0f, 2.0f}, 12, 12); });
}

// The parent owns the new node and the returned pointer is only borrowed. The material goes on as
// an override of this instance, so pieces sharing one cached mesh can differ in colour and fade
// apart. Shadows are off by default, and a piece that should cast them turns them on afterwards,
// as the portal's ring does.
engine::MeshInstance3D* pieza(engine::Node* padre, const char* nombre, engine::MeshRef m,
                              engine::MaterialRef mat) {
    auto* mi = padre->add_child<engine::MeshInstance3D>(nombre);
    mi->set_mesh(std::move(m));
    mi->set_material_override(std::move(mat));
    mi->set_cast_shadows(false);
    return mi;
}

// Runs `paso` after `segundos` if `padre` still exists then.
void despues(engine::Node3D* padre, float segundos, std::function<void(engine::Node3D*)> paso) {
    // A parent outside any tree falls back on the global one. With neither, the step is dropped
    // silently, so nothing that must happen should depend on it.
    engine::SceneTree* arbol = padre->get_tree() ? padre->get_tree() : engine::SceneTree::get();
    if (!arbol) return;
    auto timer = arbol->create_timer(segundos);
    // Owned by no node: the weak handle makes the step nothing once the parent is gone.
    timer->timeout.connect(nullptr,
                           [p = engine::Weak<engine::Node3D>(padre), paso = std::move(paso)] {
                               if (engine::Node3D* n = p.get()) paso(n);
                           });
}

// Walks the subtree from `n` itself downwards, adding to whatever `fuera` already holds. The
// pointers are raw and don't keep the emitters alive, so they have to be gathered at the moment of
// use, not stored for later.
void emisores(engine::Node* n, std::vector<engine::CPUParticles3D*>& fuera) {
    if (auto* e = n->as<engine::CPUParticles3D>()) fuera.push_back(e);
    for (engine::Node* h : n->get_children()) emisores(h, fuera);
}

// The same walk for shader materials; a node with no override, or with another kind of material,
// fails the cast and is skipped. These handles share ownership, so unlike the list from `emisores`
// this one can be kept inside a tween.
void materiales(engine::Node* n, std::vector<std::shared_ptr<engine::ShaderMaterial>>& fuera) {
    if (auto* g = n->as<engine::GeometryInstance3D>())
        if (auto sm = std::dynamic_pointer_cast<engine::ShaderMaterial>(g->get_material_override()))
            fuera.push_back(std::move(sm));
    for (engine::Node* h : n->get_children()) materiales(h, fuera);
}

}  // namespace

// These pointers look into the constants above, which have static storage, so they stay valid for
// the whole run and nothing has to free them.
const char* const Efectos::SH_PILAR = PILAR.data();
const char* const Efectos::SH_BURBUJA = BURBUJA.data();
const char* const Efectos::SH_ANILLO = ANILLO.data();

// --- bursts --------------------------------------------------------------------------------------

void Efectos::explosion(engine::Node3D* padre, Vector3 centro, float radio) {
    if (!padre) return;
    if (!valido("La explosión", finito(centro) && positiva(radio))) return;
    if (auto orbe = _orbe(0.35f * radio, Color(1.0f, 0.6f, 0.25f))) {
        // Taken before the move below, which leaves `orbe` empty; `_apagar` needs the material as
        // well as the node to put the flash out.
        engine::MaterialRef mat = orbe->get_material_override();
        auto* destello = static_cast<engine::MeshInstance3D*>(padre->add_child(std::move(orbe)));
        destello->set_global_position(centro + ARRIBA * 0.6f);
        _apagar(destello, mat, 0.25f, 2.2f);
    }
    // Two waves at different paces: the brown one is given 1.1 times the radius and the orange one
    // 0.8, so a `radio` of 4 yields 4.4 and 3.2.
    onda_humo(padre, centro, 1.1f * radio, Color(0.28f, 0.2f, 0.15f, 0.6f), 0.9f);
    onda_humo(padre, centro, 0.8f * radio, Color(1.0f, 0.45f, 0.12f, 0.35f), 0.45f, true);
    // Of the particle settings, only the `radio` entries follow the size of the blast (1.2 here
    // for a blast of 4). Counts, speeds and sizes are fixed, so a very large explosion looks
    // sparser, not denser. Gravity points up here, so the fire lifts.
    _particulas(padre, centro + ARRIBA * 0.4f,
                Dictionary{{"n", 40},
                           {"vida", 0.7},
                           {"vel", rango(2.0f, 6.0f)},
                           {"abre", 70},
                           {"grav", Vector3(0.0f, 2.0f, 0.0f)},
                           {"tam", rango(0.35f, 0.8f)},
                           {"radio", 0.3f * radio},
                           {"frenado", 3.0},
                           {"color", Color(1.0f, 0.8f, 0.35f)},
                           {"color_fin", Color(0.9f, 0.2f, 0.05f)}});
    // The sparks are the one burst of the three that is pulled down: with 12 units of downward
    // gravity over 0.8 s they drop about 3.8 units below a straight path, ignoring any other
    // slowing.
    _particulas(padre, centro + ARRIBA * 0.5f,
                Dictionary{{"n", 24},
                           {"vida", 0.8},
                           {"vel", rango(5.0f, 10.0f)},
                           {"grav", Vector3(0.0f, -12.0f, 0.0f)},
                           {"tam", rango(0.05f, 0.12f)},
                           {"color", Color(1.0f, 0.9f, 0.5f)},
                           {"color_fin", FUEGO},
                           {"escala", true}});
    // Smoke this dark has to be blended rather than added, since adding a dark colour barely
    // changes the picture.
    _particulas(padre, centro + ARRIBA * 0.8f,
                Dictionary{{"n", 16},
                           {"vida", 1.6},
                           {"vel", rango(0.5f, 1.5f)},
                           {"abre", 40},
                           {"grav", Vector3(0.0f, 1.0f, 0.0f)},
                           {"tam", rango(0.8f, 1.6f)},
                           {"radio", 0.4f * radio},
                           {"frenado", 1.0},
                           {"color", Color(0.18f, 0.16f, 0.15f, 0.5f)},
                           {"aditivo", false}});
}

// A ball falls along a slant and sets off `explosion` on landing. The path from (3, 11, 4) above
// the centre to 0.4 over it is about 11.7 units, covered in 0.32 s, or some 37 units a second.
// Both ends are world positions, fixed at the call, so the strike doesn't follow a target that
// moves.
void Efectos::meteoro(engine::Node3D* padre, Vector3 centro, float radio) {
    if (!padre) return;
    if (!valido("El meteoro", finito(centro) && positiva(radio))) return;
    constexpr float CAIDA = 0.32f;
    const Vector3 a = centro + Vector3(3.0f, 11.0f, 4.0f);
    const Vector3 b = centro + ARRIBA * 0.4f;
    auto orbe = _orbe(0.5f, Color(1.0f, 0.55f, 0.2f));
    auto* bola = static_cast<engine::MeshInstance3D*>(padre->add_child(std::move(orbe)));
    bola->set_global_position(a);
    // Particles keep world coordinates, so the moving emitter draws the fall behind the ball.
    engine::CPUParticles3D* estela =
        _particulas(padre, a,
                    Dictionary{{"n", 60},
                               {"vida", 0.4},
                               {"continuo", true},
                               {"explosivo", 0.0},
                               {"vel", rango(0.0f, 0.6f)},
                               {"grav", Vector3(0.0f, 2.0f, 0.0f)},
                               {"tam", rango(0.4f, 0.8f)},
                               {"color", Color(1.0f, 0.75f, 0.3f)},
                               {"color_fin", Color(0.6f, 0.1f, 0.02f)}});
    // The trail is a separate child of `padre` and may go before the ball does, so the tween looks
    // it up through a weak handle at each step.
    engine::Weak<engine::CPUParticles3D> w_estela = estela;
    auto tw = bola->create_tween();
    // Ball and trail move side by side on the same clock. The later `chain` makes the callback
    // wait for both; without it the explosion would start together with the fall.
    tw->set_parallel(true);
    tw->tween_property<Vector3>(
        bola, [bola](const Vector3& p) { bola->set_global_position(p); }, a, b, CAIDA);
    tw->tween_property<Vector3>(
        bola,
        [w_estela](const Vector3& p) {
            if (auto* e = w_estela.get()) e->set_global_position(p);
        },
        a, b, CAIDA);
    tw->chain();
    // The trail stops emitting but stays for 0.6 s, longer than the 0.4 s its particles live, so
    // the last ones burn out instead of vanishing. `padre` can be held as a plain pointer because
    // the ball is its child: if the parent goes, the ball and its tween go too and this never
    // runs. The ball is queued for deletion, not deleted on the spot, because its own tween is
    // what is running.
    tw->tween_callback({bola, [bola, padre, w_estela, centro, radio] {
                            if (auto* e = w_estela.get()) {
                                e->emitting = false;
                                _borrar_en(padre, e, 0.6f);
                            }
                            bola->queue_free();
                            explosion(padre, centro, radio);
                        }});
}

// The wave and the mist grow with `radio`, while the shards don't: at 7 to 12 units a second for
// 0.5 s they would cover 3.5 to 6 units even without their braking, whatever the size of the nova.
void Efectos::nova_hielo(engine::Node3D* padre, Vector3 centro, float radio) {
    if (!padre) return;
    if (!valido("La nova de hielo", finito(centro) && positiva(radio))) return;
    onda_humo(padre, centro, radio, Color(0.7f, 0.86f, 1.0f, 0.32f), 0.9f);
    _particulas(padre, centro + ARRIBA * 0.5f,
                Dictionary{{"n", 26},
                           {"vida", 0.5},
                           {"vel", rango(7.0f, 12.0f)},
                           {"dir", Vector3(1.0f, 0.1f, 0.0f)},
                           {"abre", 180},
                           {"grav", Vector3(0.0f, -3.0f, 0.0f)},
                           {"tam", rango(0.05f, 0.1f)},
                           {"radio", 1.0},
                           {"frenado", 4.0},
                           {"color", Color(0.5f, 0.85f, 1.0f, 0.8f)},
                           {"color_fin", HIELO},
                           {"escala", true}});
    // Pale, slow mist that lingers for 1 s, twice as long as the shards. It is blended, not added,
    // so the overlapping puffs don't build up to white.
    _particulas(padre, centro,
                Dictionary{{"n", 12},
                           {"vida", 1.0},
                           {"vel", rango(0.3f, 1.0f)},
                           {"abre", 60},
                           {"grav", Vector3(0.0f, 0.4f, 0.0f)},
                           {"tam", rango(0.4f, 0.8f)},
                           {"radio", 0.6f * radio},
                           {"color", Color(0.6f, 0.85f, 1.0f, 0.18f)},
                           {"aditivo", false}});
}

// --- life events ---------------------------------------------------------------------------------

void Efectos::muerte(engine::Node3D* padre, Vector3 donde, float alto) {
    if (!padre) return;
    if (!valido("La muerte", finito(donde) && medida(alto))) return;
    // Everything is placed as a share of the actor's height: for `alto` 1.8 the smoke starts 0.72
    // above the feet, the embers 0.9, and both spawn within a radius of 0.54. Both then drift
    // upwards, since gravity is positive.
    _particulas(padre, donde + ARRIBA * (0.4f * alto),
                Dictionary{{"n", 22},
                           {"vida", 1.1},
                           {"vel", rango(0.6f, 2.0f)},
                           {"grav", Vector3(0.0f, 0.6f, 0.0f)},
                           {"tam", rango(0.5f, 1.1f)},
                           {"radio", 0.3f * alto},
                           {"frenado", 1.5},
                           {"color", Color(0.25f, 0.22f, 0.2f, 0.55f)},
                           {"color_fin", Color(0.15f, 0.13f, 0.12f)},
                           {"aditivo", false}});
    _particulas(padre, donde + ARRIBA * (0.5f * alto),
                Dictionary{{"n", 12},
                           {"vida", 0.9},
                           {"vel", rango(1.0f, 3.0f)},
                           {"grav", Vector3(0.0f, 1.5f, 0.0f)},
                           {"tam", rango(0.06f, 0.14f)},
                           {"radio", 0.3f * alto},
                           {"color", FUEGO},
                           {"escala", true}});
}

void Efectos::curar(engine::Node3D* padre, Vector3 donde) {
    if (!padre) return;
    if (!valido("La curación", finito(donde))) return;
    onda(padre, donde, 1.4f, VERDE, 0.5f, 0.25f, 0.12f, 0.0f);
    // The upward gravity of 1.5 alone adds 0.75 units of rise over the 1 s of life, so even the
    // slowest motes climb off the ring.
    _particulas(padre, donde + ARRIBA * 0.3f,
                Dictionary{{"n", 20},
                           {"vida", 1.0},
                           {"vel", rango(0.5f, 1.5f)},
                           {"abre", 25},
                           {"grav", Vector3(0.0f, 1.5f, 0.0f)},
                           {"tam", rango(0.08f, 0.18f)},
                           {"radio", 0.6},
                           {"color", VERDE},
                           {"escala", true}});
}

void Efectos::subir_nivel(engine::Node3D* padre, Vector3 donde) {
    if (!padre) return;
    if (!valido("La subida de nivel", finito(donde))) return;
    // Three rings of radius 1.6, 2.6 and 3.6 start at 0, 0.15 and 0.30 s. The first is made
    // directly, so it appears even when there is no tree to time the others. The delayed ones use
    // the parent handed to them by `despues`, never the captured `padre`, which could be gone by
    // then; `donde` is copied, so they open around the point given at the call.
    for (int i = 0; i < 3; ++i) {
        const float radio = 1.6f + float(i);
        if (i == 0)
            onda(padre, donde, radio, ORO, 0.5f, 0.15f, 0.1f, 0.0f);
        else
            despues(padre, 0.15f * float(i), [donde, radio](engine::Node3D* p) {
                onda(p, donde, radio, ORO, 0.5f, 0.15f, 0.1f, 0.0f);
            });
    }
    _particulas(padre, donde,
                Dictionary{{"n", 40},
                           {"vida", 1.3},
                           {"vel", rango(1.0f, 3.5f)},
                           {"abre", 20},
                           {"grav", Vector3(0.0f, 0.5f, 0.0f)},
                           {"tam", rango(0.08f, 0.2f)},
                           {"radio", 0.7},
                           {"color", ORO}});
}

// --- blessings and buffs -------------------------------------------------------------------------

void Efectos::aura_combate(engine::Node3D* padre, Vector3 donde, Color color) {
    if (!padre) return;
    if (!valido("El aura de combate", finito(donde) && finito(color))) return;
    onda(padre, donde, 3.0f, color, 0.45f, 0.1f, 0.1f, 0.5f);
    // The particles take their own alpha of 0.7, whatever alpha the caller's colour has; the wave
    // above receives the colour untouched.
    _particulas(padre, donde + ARRIBA * 0.2f,
                Dictionary{{"n", 18},
                           {"vida", 0.9},
                           {"vel", rango(1.5f, 3.5f)},
                           {"abre", 15},
                           {"grav", Vector3(0.0f, 1.0f, 0.0f)},
                           {"tam", rango(0.07f, 0.16f)},
                           {"radio", 0.7},
                           {"color", color.with_alpha(0.7f)},
                           {"escala", true}});
}

// Three hoops rise from 0.1 to 2.2 above the point while they narrow to half their width and fade
// out. Starting 0.12 s apart and lasting 0.7 s each, they end at 0.70, 0.82 and 0.94 s.
void Efectos::aura(engine::Node3D* padre, Vector3 donde, Color color) {
    if (!padre) return;
    if (!valido("El aura", finito(donde) && finito(color))) return;
    constexpr Vector3 PLANO{1.0f, 0.2f, 1.0f};
    for (int i = 0; i < 3; ++i) {
        // One material per hoop, because each fades on its own delay; with a shared one the three
        // tweens would overwrite each other's alpha.
        auto mat = _mat(color.with_alpha(0.7f), false);
        auto* aro = pieza(padre, "Aro", malla_aro_aura(), mat);
        const Vector3 desde = donde + ARRIBA * 0.1f;
        aro->set_global_position(desde);
        aro->set_scale(PLANO);
        // The delay has to be repeated on all three tracks below. A track without it would start
        // at once and, for instance, shrink the hoop before it rises.
        const double espera = 0.12 * i;
        auto tw = aro->create_tween();
        tw->set_parallel(true);
        tw->tween_property<Vector3>(
              aro, [aro](const Vector3& p) { aro->set_global_position(p); }, desde,
              donde + ARRIBA * 2.2f, 0.7)
            .set_delay(espera);
        tw->tween_property<Vector3>(
              aro, [aro](const Vector3& s) { aro->set_scale(s); }, PLANO, Vector3(0.5f, 0.2f, 0.5f),
              0.7)
            .set_delay(espera);
        tw->tween_property<float>(
              aro, [mat](const float& a) { mat->albedo_color.a = a; }, 0.7f, 0.0f, 0.7)
            .set_delay(espera);
        // Closes the parallel group, so the hoop is freed after its slowest track and not at the
        // start.
        tw->chain();
        tw->tween_callback({aro, [aro] { aro->queue_free(); }});
    }
    _particulas(padre, donde + ARRIBA * 0.2f,
                Dictionary{{"n", 24},
                           {"vida", 1.0},
                           {"vel", rango(1.0f, 2.5f)},
                           {"abre", 20},
                           {"grav", Vector3(0.0f, 0.8f, 0.0f)},
                           {"tam", rango(0.08f, 0.18f)},
                           {"radio", 0.7},
                           {"color", color},
                           {"escala", true}});
}

void Efectos::pilar_luz(engine::Node3D* padre, Vector3 centro, float radio, Color color) {
    if (!padre) return;
    if (!valido("El pilar de luz", finito(centro) && positiva(radio) && finito(color))) return;
    auto mat = _material(SH_PILAR, color.with_alpha(0.9f));
    auto* pilar = pieza(padre, "Pilar", malla_pilar(), mat);
    // The shared mesh is the column of radio 1; x and z carry the radius.
    const Vector3 ancho{radio, 1.0f, radio};
    // Scale and position are set here as well as in the tween, so the column already has its size
    // and place before the tween takes its first step.
    pilar->set_scale(ancho);
    pilar->set_global_position(centro + ARRIBA * 10.5f);
    auto tw = pilar->create_tween();
    tw->set_parallel(true);
    // The column drops 6 units in 0.18 s. The final 4.5 is half the height of the shared mesh,
    // which leaves its foot at `centro` when the mesh is centred on its origin.
    tw->tween_property<Vector3>(
        pilar, [pilar](const Vector3& p) { pilar->set_global_position(p); },
        centro + ARRIBA * 10.5f, centro + ARRIBA * 4.5f, 0.18);
    // The fade starts at 0.15 s, just before the drop ends, and finishes at 0.75 s. That is later
    // than the 0.7 s narrowing, so it is the fade that decides when the column is freed.
    tw->tween_property<float>(
          pilar, [mat](const float& f) { mat->set_shader_parameter("fundido", f); }, 1.0f, 0.0f,
          0.6)
        .set_delay(0.15);
    tw->tween_property<Vector3>(
        pilar, [pilar](const Vector3& s) { pilar->set_scale(s); }, ancho,
        Vector3(0.4f * radio, 1.0f, 0.4f * radio), 0.7);
    tw->chain();
    tw->tween_callback({pilar, [pilar] { pilar->queue_free(); }});
    sello_sagrado(padre, centro, radio, color);
    _particulas(padre, centro + ARRIBA * 0.2f,
                Dictionary{{"n", 30},
                           {"vida", 1.0},
                           {"vel", rango(1.0f, 3.0f)},
                           {"abre", 15},
                           {"grav", Vector3(0.0f, 1.0f, 0.0f)},
                           {"tam", rango(0.08f, 0.2f)},
                           {"radio", 0.6f * radio},
                           {"color", color}});
}

void Efectos::sello_sagrado(engine::Node3D* padre, Vector3 centro, float radio, Color color) {
    if (!padre) return;
    if (!valido("El sello sagrado", finito(centro) && positiva(radio) && finito(color))) return;
    onda(padre, centro, radio, color, 0.7f, 0.3f, 0.07f, 1.4f);
}

// The steps run one after another, as this tween isn't parallel: 0.2 s of growth, 0.8 s of
// holding, 0.5 s of fading, and the sphere is freed at 1.5 s. The radius goes from 0.78 to 1.3,
// and the back easing makes it swell slightly past that before it settles.
void Efectos::burbuja(engine::Node3D* padre, Vector3 donde, Color color) {
    if (!padre) return;
    if (!valido("La burbuja", finito(donde) && finito(color))) return;
    auto mat = _material(SH_BURBUJA, color.with_alpha(0.85f));
    auto* esfera =
        pieza(padre, "Burbuja",
              malla("burbuja", [] { return engine::PrimitiveMeshes::sphere(1.3f); }), mat);
    esfera->set_global_position(donde + ARRIBA * 1.0f);
    esfera->set_scale(Vector3(0.6f));
    auto tw = esfera->create_tween();
    tw->tween_property<Vector3>(
          esfera, [esfera](const Vector3& s) { esfera->set_scale(s); }, Vector3(0.6f),
          Vector3(1.0f), 0.2)
        .set_trans(engine::TRANS_BACK)
        .set_ease(engine::EASE_OUT);
    tw->tween_interval(0.8);
    tw->tween_property<float>(
        esfera, [mat](const float& f) { mat->set_shader_parameter("fundido", f); }, 1.0f, 0.0f,
        0.5);
    tw->tween_callback({esfera, [esfera] { esfera->queue_free(); }});
    _particulas(padre, donde + ARRIBA * 1.0f,
                Dictionary{{"n", 20},
                           {"vida", 0.8},
                           {"vel", rango(0.5f, 1.2f)},
                           {"grav", Vector3(0.0f)},
                           {"tam", rango(0.08f, 0.16f)},
                           {"radio", 1.2},
                           {"color", color},
                           {"escala", true}});
}

// --- lasting auras -------------------------------------------------------------------------------

std::shared_ptr<engine::ShaderMaterial> Efectos::_anillo(engine::Node3D* padre, float radio,
                                                         Color color) {
    // Builds the ground ring for `aura_activa` and hands back its material, or null when the input
    // is refused. Callers may ignore the result: `aura_activa` does, and finds the material again
    // by walking the finished aura.
    if (!padre) return nullptr;
    if (!valido("El anillo de aura", positiva(radio) && finito(color))) return nullptr;
    auto mat = _material(SH_ANILLO, color.with_alpha(0.8f));
    auto* anillo = pieza(padre, "Anillo", malla_anillo(), mat);
    anillo->set_scale(Vector3(radio, 1.0f, radio));
    // A local position, unlike the world positions of the one-shot effects, so the ring travels
    // with its parent.
    anillo->set_position(Vector3(0.0f, 0.06f, 0.0f));
    // Draped on the ground, it may lie well off the flat square the culling box holds.
    anillo->set_extra_cull_margin(4.0f);
    return mat;
}

engine::Node3D* Efectos::aura_activa(engine::Node3D* nodo, const std::string& clave,
                                     const std::string& tipo, Color color, float dura) {
    // `clave` identifies the aura on this node: a second call with the same key replaces the
    // running one and restarts its time, while auras with other keys stay beside it. The node
    // returned belongs to `nodo` and frees itself when its time is up, so a caller shouldn't hold
    // the raw pointer beyond that. Null means the node was missing or already being deleted, or
    // that the colour or duration wasn't finite.
    if (!nodo || nodo->is_queued_for_deletion()) return nullptr;
    if (!valido("El aura activa", finito(color) && std::isfinite(dura))) return nullptr;
    auto nueva = std::make_unique<engine::Node3D>("Aura_" + clave);
    // The name as the node keeps it (some characters are replaced), to find the one it replaces.
    const std::string nombre = nueva->get_name();
    for (engine::Node* hijo : nodo->get_children())
        // Freed now, not at the end of the frame, so the new aura takes the exact name; its
        // tweens die with it.
        if (hijo->get_name() == nombre) nodo->remove_child(hijo).reset();
    auto* aura = static_cast<engine::Node3D*>(nodo->add_child(std::move(nueva)));

    if (tipo == "burbuja") {
        auto mat = _material(SH_BURBUJA, color.with_alpha(0.6f));
        auto* esfera = pieza(
            aura, "Burbuja",
            malla("burbuja_aura", [] { return engine::PrimitiveMeshes::sphere(1.25f); }), mat);
        esfera->set_position(Vector3(0.0f, 1.0f, 0.0f));
        // The breathing has its own tween because it loops without end; placed in the aura's
        // timeline below, it would keep that from ever reaching the step that frees the aura. It
        // dies with the sphere.
        auto tw = esfera->create_tween();
        tw->set_loops(0);
        auto escala = [esfera](const Vector3& s) { esfera->set_scale(s); };
        auto actual = [esfera] { return esfera->get_scale(); };
        // Each half starts from the scale the sphere has at that moment. The first goes from 1 to
        // 1.04, the later ones from 0.97 to 1.04; a fixed start of 1 would make the sphere jump at
        // every new lap of 1.6 s.
        tw->tween_property<Vector3>(esfera, actual, escala, Vector3(1.04f), 0.8)
            .set_trans(engine::TRANS_SINE)
            .set_ease(engine::EASE_IN_OUT);
        tw->tween_property<Vector3>(esfera, actual, escala, Vector3(0.97f), 0.8)
            .set_trans(engine::TRANS_SINE)
            .set_ease(engine::EASE_IN_OUT);
        _anillo(aura, 1.1f, color);
    } else if (tipo == "llamas") {
        _anillo(aura, 0.9f, color);
        // The end colour is halfway between the aura's and a pale yellow: an orange of (1, 0.4, 0)
        // ends as (1, 0.65, 0.25), so the flames turn lighter as they rise whatever colour is
        // asked for.
        _continuas(aura, Vector3(0.0f, 0.2f, 0.0f),
                   Dictionary{{"n", 16},
                              {"vida", 0.9},
                              {"vel", rango(0.8f, 1.8f)},
                              {"abre", 12},
                              {"grav", Vector3(0.0f, 0.8f, 0.0f)},
                              {"tam", rango(0.06f, 0.13f)},
                              {"radio", 0.45},
                              {"color", color.with_alpha(0.75f)},
                              {"color_fin", color.lerp(Color(1.0f, 0.9f, 0.5f), 0.5f)}});
    } else if (tipo == "ojo") {
        // Without gravity and at 0.3 units a second at most, a mote moves no more than 0.36 in its
        // 1.2 s, so the cloud hovers around the point 1.75 above the node.
        _continuas(aura, Vector3(0.0f, 1.75f, 0.0f),
                   Dictionary{{"n", 10},
                              {"vida", 1.2},
                              {"vel", rango(0.1f, 0.3f)},
                              {"abre", 180},
                              {"grav", Vector3(0.0f)},
                              {"tam", rango(0.05f, 0.1f)},
                              {"radio", 0.4},
                              {"color", color.with_alpha(0.85f)}});
        _anillo(aura, 0.8f, color);
    } else if (tipo == "sagrado") {
        _anillo(aura, 1.2f, color);
        _continuas(aura, Vector3(0.0f, 0.1f, 0.0f),
                   Dictionary{{"n", 14},
                              {"vida", 1.4},
                              {"vel", rango(0.4f, 1.0f)},
                              {"abre", 8},
                              {"grav", Vector3(0.0f, 0.3f, 0.0f)},
                              {"tam", rango(0.05f, 0.11f)},
                              {"radio", 0.9},
                              {"color", color.with_alpha(0.7f)}});
    }
    // Any other kind keeps the empty node, on the same timeline.

    std::vector<std::shared_ptr<engine::ShaderMaterial>> mats;
    // Must come after the branches above, since it collects what they built. For an unknown kind
    // the list is empty and the fade simply passes the time.
    materiales(aura, mats);
    auto tw = aura->create_tween();
    // With `dura` 5 the aura holds for 4.4 s, fades until 5.0 and is freed at 6.0. A duration
    // under 0.7, even a negative one, is held at a 0.1 s wait, so the aura still fades by 0.7 s
    // and is freed at 1.7.
    tw->tween_interval(std::max(0.1f, dura - 0.6f));
    // Emission stops before the fade, leaving 0.6 + 1.0 = 1.6 s until the aura is freed. The
    // longest-lived particles above last 1.4 s, so the last ones finish by themselves; a longer
    // `vida` needs a longer final wait.
    tw->tween_callback({aura, [aura] {
                            std::vector<engine::CPUParticles3D*> es;
                            emisores(aura, es);
                            for (auto* e : es) e->emitting = false;
                        }});
    tw->tween_property<float>(
        aura,
        [mats](const float& f) {
            for (const auto& m : mats) m->set_shader_parameter("fundido", f);
        },
        1.0f, 0.0f, 0.6);
    tw->tween_interval(1.0);
    tw->tween_callback({aura, [aura] { aura->queue_free(); }});
    return aura;
}

// --- the exit portal -----------------------------------------------------------------------------

engine::Node3D* Efectos::portal(engine::Node3D* padre, Vector3 donde, const std::string& nombre,
                                bool cerrado) {
    // Unlike the bursts, a portal has no end of its own: it stays until its parent, which owns it,
    // goes or someone removes the returned root. `cerrado` is read only while building, so opening
    // a closed portal means making a new one.
    if (!padre) return nullptr;
    if (!valido("El portal", finito(donde))) return nullptr;
    const std::string visto = t(nombre);
    auto* raiz = padre->add_child<engine::Node3D>("Portal");
    raiz->set_global_position(donde);
    // With an outer radius of 1.8 the upright ring reaches from 0.1 to 3.7 above `donde`, and the
    // label at 4.3 clears its top. The disc's radius of 1.5 equals the ring's inner one, so it
    // fills the opening.
    const Vector3 centro{0.0f, 1.9f, 0.0f};
    // Stood upright: a quarter turn about the side axis.
    const Vector3 de_pie{0.5f * std::numbers::pi_v<float>, 0.0f, 0.0f};

    auto lit = engine::StandardMaterial3D::create();
    lit->name = "portal";
    lit->albedo_color = cerrado ? Color(0.35f, 0.33f, 0.32f) : Color(0.4f, 0.7f, 1.0f);
    lit->emission_enabled = true;
    lit->emission = cerrado ? Color(0.25f, 0.2f, 0.18f) : Color(0.35f, 0.65f, 1.0f);
    lit->emission_energy = cerrado ? 0.4f : 2.5f;
    auto* aro =
        pieza(raiz, "Aro",
              malla("aro_portal", [] { return engine::PrimitiveMeshes::torus(1.5f, 1.8f); }), lit);
    aro->set_cast_shadows(true);  // the one lit, opaque piece
    aro->set_position(centro);
    aro->set_rotation_euler(de_pie);

    auto* disco = pieza(
        raiz, "Disco",
        malla("disco_portal", [] { return engine::PrimitiveMeshes::cylinder(1.5f, 1.5f, 0.02f); }),
        // The closed disc is dark, and adding a dark colour shows nothing: it is blended over
        // the scene instead, so a closed portal reads as shut.
        cerrado ? _mat(Color(0.1f, 0.09f, 0.09f, 0.6f), false)
                : _mat(Color(0.35f, 0.6f, 1.0f, 0.35f), true));
    disco->set_position(centro);
    disco->set_rotation_euler(de_pie);

    auto* luz = raiz->add_child<engine::OmniLight3D>("Luz");
    luz->color = Color(0.45f, 0.7f, 1.0f);
    luz->range = 7.0f;
    // The closed portal keeps its light node at zero energy, so both states have the same
    // children.
    luz->energy = cerrado ? 0.0f : 2.0f;
    luz->set_position(centro);

    auto* rotulo = raiz->add_child<engine::Label3D>("Rotulo");
    rotulo->text = cerrado ? engine::vformat("%s (%s)", visto, t("cerrado")) : "→ " + visto;
    rotulo->billboard = true;
    rotulo->fixed_size = true;
    rotulo->pixel_size = 0.0012f;
    rotulo->font_size = 26;
    rotulo->outline_size = 8;
    rotulo->modulate = Color(0.7f, 0.85f, 1.0f);
    rotulo->set_position(Vector3(0.0f, 4.3f, 0.0f));
    rotulo->set_cast_shadows(false);

    // The whole root turns, one lap every 6 s, and a full turn ends facing the way it began, so
    // the loop shows no jump. The light and the label sit on the axis and keep their place, and
    // the label is a billboard, so it stays readable. Anything else attached to the root will spin
    // with it, and a rotation set on it from outside is overwritten.
    auto tw = raiz->create_tween();
    tw->set_loops(0);
    tw->tween_property<float>(
        raiz, [raiz](const float& a) { raiz->set_rotation_euler(Vector3(0.0f, a, 0.0f)); }, 0.0f,
        TAU, 6.0);
    return raiz;
}

}  // namespace tolvane

// The strike primitives of Efectos: the slash and trail ribbons, the ground ring wave, the smoke
// ring, beams and the thin projectile, from which the strikes, bursts and auras are built.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "engine/3d/primitive_meshes.h"
#include "engine/core/log.h"
#include "engine/core/noise.h"
#include "engine/io/image.h"
#include "engine/scene/tween.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_glsl.h"
#include "world/scenery/efectos_jefe.h"

namespace tolvane {

using engine::Color;
using engine::MeshInstance3D;
using engine::Node3D;
using engine::Vector3;
using engine::Weak;

namespace {

constexpr float PI = std::numbers::pi_v<float>;
// From the ground toward the overhead game camera: flat ribbons and beams turn their face to it.
constexpr Vector3 VISTA{0.0f, 0.82f, 0.57f};
constexpr int SEGMENTOS_TAJO = 24;
constexpr int LINEAS_ONDA_MIN = 4, LINEAS_ONDA_MAX = 32;
constexpr float MARGEN_ONDA = 6.0f;
constexpr int BOCANADAS_MIN = 12, BOCANADAS_MAX = 40, BOCANADAS_MIN_MOVIL = 8;
constexpr int LADO_BOCANADA = 64;

bool finito(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

float azar(float a, float b) {
    return float(Efectos::_azar().randf_range(a, b));
}

// A flat ring segment in the x-z plane around -z: u from the left end (+grados / 2, the attacker's
// left) to the right, v from the inner edge to the outer one.
engine::MeshArrays cinta_arco(float radio, float grados) {
    engine::MeshArrays a;
    const float ancho = grados * PI / 180.0f, dentro = 0.35f * radio;
    for (int i = 0; i <= SEGMENTOS_TAJO; ++i) {
        const float u = float(i) / SEGMENTOS_TAJO;
        const float ang = ancho * (0.5f - u);
        const Vector3 dir{-std::sin(ang), 0.0f, -std::cos(ang)};
        for (int lado = 0; lado < 2; ++lado) {
            a.positions.push_back(dir * (lado ? radio : dentro));
            a.normals.push_back({0.0f, 1.0f, 0.0f});
            a.uvs.push_back({u, float(lado)});
        }
    }
    for (uint32_t i = 0; i < SEGMENTOS_TAJO; ++i) {
        const uint32_t b = 2 * i;
        a.indices.insert(a.indices.end(), {b, b + 1, b + 3, b, b + 3, b + 2});
    }
    return a;
}

// A flat `ancho` x `largo` rectangle in the x-z plane, u across. Along it v runs from the -z end
// (0) to the +z end (1), so a ribbon's head is its node's +z; `v_al_reves` runs it the other way
// for the beam, whose noise streams toward v = 0 and so toward the far (+z) end.
engine::MeshArrays cinta_recta(float ancho, float largo, bool v_al_reves = false) {
    engine::MeshArrays a;
    for (int j = 0; j < 2; ++j)
        for (int i = 0; i < 2; ++i) {
            a.positions.push_back({(float(i) - 0.5f) * ancho, 0.0f, (float(j) - 0.5f) * largo});
            a.normals.push_back({0.0f, 1.0f, 0.0f});
            a.uvs.push_back({float(i), v_al_reves ? 1.0f - float(j) : float(j)});
        }
    a.indices = {0, 2, 3, 0, 3, 1};
    return a;
}

// The soft, lumpy smoke disc, built once for the process.
const engine::TextureRef& textura_bocanada() {
    static const engine::TextureRef bocanada = [] {
        engine::Noise ruido(99);
        ruido.set_frequency(0.09);
        ruido.set_octaves(3);
        ruido.set_lacunarity(2.0);
        ruido.set_gain(0.5);
        engine::Image img =
            engine::Image::create(LADO_BOCANADA, LADO_BOCANADA, engine::Image::FORMAT_RGBA8);
        const float centro = LADO_BOCANADA * 0.5f;
        for (int y = 0; y < LADO_BOCANADA; ++y)
            for (int x = 0; x < LADO_BOCANADA; ++x) {
                const float r = std::hypot(x - centro, y - centro) / centro;
                const float n = std::clamp(0.5f + 0.5f * float(ruido.get(x, y)), 0.0f, 1.0f);
                const float a = std::clamp(1.5f * (1.0f - r), 0.0f, 1.0f);
                img.set_pixel(x, y,
                              Color(1, 1, 1, std::clamp(a * a * (0.45f + 0.75f * n), 0.0f, 1.0f)));
            }
        auto t = engine::Texture::create(std::move(img));
        t->filter_linear = true;
        t->mipmaps = true;
        return t;
    }();
    return bocanada;
}

// Placement that leaves the node's parent out of it: effect points are world points.
void colocar(Node3D* n, const glm::mat3& base, Vector3 p) {
    engine::Transform3D t(1.0f);
    t[0] = glm::vec4(base[0], 0.0f);
    t[1] = glm::vec4(base[1], 0.0f);
    t[2] = glm::vec4(base[2], 0.0f);
    t[3] = glm::vec4(p, 1.0f);
    n->set_global_transform(t);
}

}  // namespace

// --- shaders
// ---------------------------------------------------------------------------------------

namespace {

using efectos_glsl::RUIDO;
using efectos_glsl::unir;

constexpr auto TAJO = unir(RUIDO, R"GLSL(
uniform vec4 color;
uniform float cabeza;  // = 0
uniform float cola;  // = 0.6
uniform float fundido;  // = 1
// UV.x runs along the arc in the sweep's direction, UV.y from the inner edge out.
void fragment() {
    float tras = cabeza - UV.x;
    float estela = tras < 0.0 ? 0.0 : 1.0 - smoothstep(0.0, max(cola, 0.0001), tras);
    float n = ruido(vec2(UV.x * 12.0 - TIME * 5.0, UV.y * 5.0));
    float cuerpo = smoothstep(0.0, 0.4, UV.y) * (1.0 - smoothstep(0.86, 1.0, UV.y));
    float banda = smoothstep(0.62, 0.9, UV.y) * (1.0 - smoothstep(0.9, 1.0, UV.y));
    float fuerza = cuerpo * mix(0.3, 0.8, n) + 1.4 * banda;
    ALPHA = clamp(estela * fuerza * fundido, 0.0, 1.0) * color.a;
    // The edge goes white under bloom.
    ALBEDO = mix(color.rgb * 1.4, vec3(2.0), 0.55 * banda);
}
)GLSL");

constexpr auto ESTELA = unir("#define ADITIVO\n", RUIDO, R"GLSL(
uniform vec4 color;
uniform float fundido;  // = 1
// UV.x across the ribbon, UV.y from the tail (0) to the head (1).
void fragment() {
    float perfil = clamp(1.0 - abs(UV.x * 2.0 - 1.0), 0.0, 1.0);
    float largo = pow(clamp(UV.y, 0.0, 1.0), 1.6);
    float nucleo = 1.1 * pow(perfil, 6.0) * largo;
    float n = ruido(vec2(UV.x * 4.0, UV.y * 10.0 - TIME * 14.0));
    float funda = pow(perfil, 1.8) * mix(0.25, 0.65, n) * largo;
    ALPHA = clamp(nucleo + funda, 0.0, 1.0) * fundido * color.a;
    ALBEDO = mix(color.rgb * 1.2, vec3(1.0), clamp(nucleo, 0.0, 1.0));
}
)GLSL");

}  // namespace

const char* const Efectos::SH_TAJO = TAJO.data();
const char* const Efectos::SH_ESTELA = ESTELA.data();

// --- slashes -------------------------------------------------------------------------------------

MeshInstance3D* Efectos::tajo(Node3D* padre, Vector3 origen, float yaw, float radio, float grados,
                              Color color, float altura, float inclinar, float dura) {
    if (!padre) return nullptr;
    if (!finito(origen) || !std::isfinite(yaw) || !std::isfinite(radio) || !std::isfinite(grados) ||
        !std::isfinite(altura) || !std::isfinite(inclinar) || !std::isfinite(dura)) {
        engine::log_warning("[Efectos] Tajo con un valor no finito; no se dibuja.");
        return nullptr;
    }
    if (radio <= 0.0f) return nullptr;
    // A tenth of a degree still shows as a sliver; beyond a full turn the ring would overlap.
    grados = std::clamp(grados, 0.1f, 360.0f);
    dura = std::max(dura, 0.0f);

    auto* mi = padre->add_child<MeshInstance3D>("Tajo");
    mi->set_mesh(engine::PrimitiveMeshes::mesh(cinta_arco(radio, grados), nullptr, "tajo"));
    auto mat = _material(SH_TAJO, color);
    mi->set_material_override(mat);
    mi->set_cast_shadows(false);
    // Turned first, then tilted about its own side axis: a positive tilt raises the forward edge.
    const glm::mat3 giro = glm::mat3_cast(glm::angleAxis(yaw, Vector3(0, 1, 0)) *
                                          glm::angleAxis(inclinar, Vector3(1, 0, 0)));
    colocar(mi, giro, origen + Vector3(0.0f, altura, 0.0f));

    auto tw = mi->create_tween();
    tw->tween_property<float>(
        mi, [mat](const float& c) { mat->set_shader_parameter("cabeza", c); }, 0.0f, 1.6f, dura);
    tw->tween_callback({mi, [mi] { mi->queue_free(); }});
    return mi;
}

void Efectos::arco(Node3D* padre, Vector3 origen, float yaw, float radio, float grados,
                   Color color) {
    tajo(padre, origen, yaw, radio, grados, color);
}

// --- ground waves --------------------------------------------------------------------------------

MeshInstance3D* Efectos::onda(Node3D* padre, Vector3 centro, float radio, Color color, float dura,
                              float relleno, float grosor, float rayos) {
    if (!padre) return nullptr;
    // Twice the radius is the square's side, which must not overflow either.
    if (!finito(centro) || !std::isfinite(2.0f * radio) || !std::isfinite(dura) ||
        !std::isfinite(relleno) || !std::isfinite(grosor) || !std::isfinite(rayos)) {
        engine::log_warning("[Efectos] Onda con un valor no finito; no se dibuja.");
        return nullptr;
    }
    if (radio <= 0.0f) return nullptr;
    dura = std::max(dura, 0.0f);
    // Clamped as a real first: a huge radius would overflow the integer.
    const int lineas =
        int(std::clamp(std::floor(3.0f * radio), float(LINEAS_ONDA_MIN), float(LINEAS_ONDA_MAX)));

    auto* mi = padre->add_child<MeshInstance3D>("Onda");
    mi->set_mesh(engine::PrimitiveMeshes::mesh(
        engine::PrimitiveMeshes::plane({2.0f * radio, 2.0f * radio}, lineas, lineas), nullptr,
        "onda"));
    auto mat = _material(SH_ONDA, color);
    mat->set_shader_parameter("relleno", relleno);
    mat->set_shader_parameter("grosor", grosor);
    mat->set_shader_parameter("rayos", rayos);
    mat->set_shader_parameter("t", 0.05);
    mi->set_material_override(mat);
    mi->set_cast_shadows(false);
    // Draped in the vertex stage, the ring leaves its flat bound on slopes and hills.
    mi->set_extra_cull_margin(MARGEN_ONDA);
    mi->set_global_position(centro + Vector3(0.0f, 0.08f, 0.0f));

    auto tw = mi->create_tween();
    tw->set_parallel(true);
    tw->tween_property<float>(
          mi, [mat](const float& t) { mat->set_shader_parameter("t", t); }, 0.05f, 1.0f, dura)
        .set_trans(engine::TRANS_CUBIC)
        .set_ease(engine::EASE_OUT);
    tw->tween_property<float>(
          mi, [mat](const float& f) { mat->set_shader_parameter("fundido", f); }, 1.0f, 0.0f,
          0.6 * dura)
        .set_delay(0.5 * dura);
    tw->chain();
    tw->tween_callback({mi, [mi] { mi->queue_free(); }});
    return mi;
}

void Efectos::circulo(Node3D* padre, Vector3 centro, float radio, Color color) {
    onda(padre, centro, radio, color);
}

void Efectos::onda_humo(Node3D* padre, Vector3 centro, float radio, Color color, float dura,
                        bool aditivo) {
    if (!padre) return;
    // 4 x the radius bounds every point a puff reaches, so none of them can overflow.
    if (!finito(centro) || !std::isfinite(4.0f * radio) || !std::isfinite(dura)) {
        engine::log_warning("[Efectos] Onda de humo con un valor no finito; no se dibuja.");
        return;
    }
    if (radio <= 0.0f) return;
    dura = std::max(dura, 0.0f);
    int k = int(std::clamp(std::floor(6.5f * radio), float(BOCANADAS_MIN), float(BOCANADAS_MAX)));
    if (movil()) k = std::max(BOCANADAS_MIN_MOVIL, k / 2);

    // One square for every puff of every ring, so neighbours can share a draw.
    static const engine::MeshRef cuadro = engine::PrimitiveMeshes::mesh(
        engine::PrimitiveMeshes::quad({1.0f, 1.0f}), nullptr, "bocanada");
    for (int i = 0; i < k; ++i) {
        const float ang = 2.0f * PI * float(i) / float(k) + azar(-0.15f, 0.15f);
        const Vector3 dir{std::cos(ang), 0.0f, std::sin(ang)};
        const Vector3 desde = centro + dir * (radio * azar(0.05f, 0.25f)) + Vector3(0, 0.3f, 0);
        const float s0 = radio * azar(0.26f, 0.36f);
        Vector3 hasta = EfectosJefe::_al_suelo(centro + dir * (radio * azar(0.85f, 1.1f)));
        hasta.y += azar(0.4f, 0.9f);
        const float d = dura * azar(0.85f, 1.15f);
        const float s1 = s0 * azar(2.0f, 2.8f);

        // A material per puff, as each fades on its own; the renderer still batches the puffs,
        // carrying each one's albedo colour (its fade included) per instance.
        auto mat = _mat(color, aditivo);
        mat->albedo_texture = textura_bocanada();
        mat->billboard = engine::StandardMaterial3D::BILLBOARD_ENABLED;
        mat->billboard_keep_scale = true;
        auto* b = padre->add_child<MeshInstance3D>("Bocanada");
        b->set_mesh(cuadro);
        b->set_material_override(mat);
        b->set_cast_shadows(false);
        b->set_global_position(desde);
        b->set_scale(Vector3(s0));

        auto tw = b->create_tween();
        tw->set_parallel(true);
        tw->tween_property<Vector3>(
              b, [b](const Vector3& p) { b->set_global_position(p); }, desde, hasta, d)
            .set_trans(engine::TRANS_CUBIC)
            .set_ease(engine::EASE_OUT);
        tw->tween_property<Vector3>(
            b, [b](const Vector3& s) { b->set_scale(s); }, Vector3(s0), Vector3(s1), d);
        tw->tween_property<float>(
            b, [mat](const float& a) { mat->albedo_color.a = a; }, color.a, 0.0f, d);
        tw->chain();
        tw->tween_callback({b, [b] { b->queue_free(); }});
    }
}

// --- ribbons and beams ---------------------------------------------------------------------------

glm::mat3 Efectos::_base_haz(Vector3 dir) {
    const float largo = finito(dir) ? glm::length(dir) : 0.0f;
    const Vector3 z = std::isfinite(largo) && largo > 0.001f ? dir / largo : Vector3(0, 0, -1);
    Vector3 x = glm::cross(VISTA, z);
    // Along the view direction there is no side to turn to: any fixed one serves.
    x = glm::length(x) < 0.05f ? Vector3(1, 0, 0) : glm::normalize(x);
    const Vector3 y = glm::normalize(glm::cross(z, x));
    // The fixed side axis need not be square to z; squared again, the basis stays a rotation.
    return glm::mat3(glm::cross(y, z), y, z);
}

MeshInstance3D* Efectos::_estela(Node3D* padre, float ancho, Color color) {
    if (!padre) return nullptr;
    if (!std::isfinite(ancho)) {
        engine::log_warning("[Efectos] Estela de anchura no finita; no se crea.");
        return nullptr;
    }
    if (ancho <= 0.0f) return nullptr;
    auto* mi = padre->add_child<MeshInstance3D>("Estela");
    mi->set_mesh(engine::PrimitiveMeshes::mesh(cinta_recta(ancho, 1.0f), nullptr, "estela"));
    mi->set_material_override(_material(SH_ESTELA, color));
    mi->set_cast_shadows(false);
    return mi;
}

void Efectos::_tender(Node3D* mi, Vector3 cabeza, Vector3 cola) {
    if (!mi) return;
    if (!finito(cabeza) || !finito(cola) || !std::isfinite(glm::length(cabeza - cola))) {
        engine::log_warning("[Efectos] Estela tendida a un punto no finito; se queda como está.");
        return;
    }
    const Vector3 d = cabeza - cola;
    glm::mat3 base = _base_haz(d);
    base[2] *= std::max(glm::length(d), 0.05f);
    colocar(mi, base, (cabeza + cola) * 0.5f);
}

MeshInstance3D* Efectos::_haz(Node3D* padre, Vector3 a, Vector3 b, float ancho, Color color,
                              float dura, float vel) {
    if (!padre) return nullptr;
    if (!finito(a) || !finito(b) || !std::isfinite(glm::length(b - a)) || !std::isfinite(ancho) ||
        !std::isfinite(dura) || !std::isfinite(vel)) {
        engine::log_warning("[Efectos] Haz con un valor no finito; no se dibuja.");
        return nullptr;
    }
    if (ancho <= 0.0f) return nullptr;
    const float largo = std::max(glm::length(b - a), 0.1f);
    auto* mi = padre->add_child<MeshInstance3D>("Haz");
    mi->set_mesh(engine::PrimitiveMeshes::mesh(cinta_recta(ancho, largo, true), nullptr, "haz"));
    auto mat = _material(SH_HAZ, color);
    mat->set_shader_parameter("vel", vel);
    mi->set_material_override(mat);
    mi->set_cast_shadows(false);
    colocar(mi, _base_haz(b - a), (a + b) * 0.5f);
    _apagar(mi, mat, dura);
    return mi;
}

void Efectos::_proyectil_fino(Node3D* padre, Vector3 a, Vector3 b, Color color, float vel,
                              float largo, float ancho, std::function<void()> al_llegar,
                              bool sobre_el_suelo) {
    if (!padre) return;
    const float dist = glm::length(b - a);
    if (!finito(a) || !finito(b) || !std::isfinite(dist) || !std::isfinite(vel) ||
        !std::isfinite(largo) || !std::isfinite(ancho)) {
        engine::log_warning("[Efectos] Proyectil fino con un valor no finito; no se lanza.");
        return;
    }
    // A speed not above zero takes the longest flight.
    const float vuelo = std::clamp(vel > 0.0f ? dist / vel : 0.4f, 0.05f, 0.4f);
    const Vector3 dir = dist > 0.0f ? (b - a) / dist : Vector3(0.0f);

    auto orbe = _orbe(0.09f, Color(1.0f, 1.0f, 0.92f).lerp(color, 0.35f));
    if (!orbe) return;
    auto* punta = static_cast<MeshInstance3D*>(padre->add_child(std::move(orbe)));
    punta->set_global_position(a);
    MeshInstance3D* cinta = _estela(padre, ancho, color);
    if (cinta) _tender(cinta, a, a - dir * 0.05f);
    const Weak<MeshInstance3D> w_cinta = cinta;

    auto tw = punta->create_tween();
    tw->tween_property<float>(
        punta,
        [=](const float& u) {
            Vector3 cabeza = a + (b - a) * u;
            if (sobre_el_suelo) cabeza = sobre_suelo(cabeza);
            punta->set_global_position(cabeza);
            if (MeshInstance3D* c = w_cinta.get())
                _tender(c, cabeza, cabeza - dir * std::min(largo, glm::length(cabeza - a) + 0.05f));
        },
        0.0f, 1.0f, vuelo);
    // Bound to the tip, which lives under `padre`: a parent gone meanwhile skips the arrival.
    tw->tween_callback({punta, [punta, w_cinta, al_llegar = std::move(al_llegar)] {
                            if (MeshInstance3D* c = w_cinta.get())
                                _apagar(c, c->get_material_override(), 0.1f);
                            if (al_llegar) al_llegar();
                            punta->queue_free();
                        }});
}

}  // namespace tolvane

#include "world/scenery/abismo.h"

#include <cmath>
#include <memory>
#include <optional>
#include <vector>

#include "engine/3d/camera_3d.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/core/text_format.h"
#include "engine/scene/scene_tree.h"
#include "engine/scene/timer.h"
#include "engine/scene/tween.h"
#include "world/scenery/efectos.h"

namespace tolvane {

using engine::Color;
using engine::Dictionary;
using engine::Variant;
using engine::Vector3;

namespace {

// A family of emitters: emitter k stands at angle a0 + paso k, distance tam (d0 + d1 frac(f k))
// (a second fraction fz for z when it is not 0), `alto` above the level. Its recipe follows.
struct Familia {
    const char* nombre;
    int tipo;
    int emisores, emisores_tactil;
    float a0, paso;
    float d0, d1, f, fz;
    float alto;
    bool centro_del_registro;
    // Recipe.
    int n, n_tactil;
    float vida;
    float vel[2];
    Vector3 dir;
    float abre;
    Vector3 grav;
    float tam[2];
    float radio;
    bool aditivo;
    Color color, fin;
    // Culling box half extents below and above the emitter; zero: the recipe's own box.
    Vector3 caja_min, caja_max;
};

constexpr Vector3 ARRIBA{0.0f, 1.0f, 0.0f};
constexpr Vector3 LLANO{1.0f, 0.05f, 0.35f};
constexpr Vector3 SIN_CAJA{0.0f};

// Codes: magma 0, sima 3, arena 4, nucleo 5, veta 6, cosmos 7, glaciar 8. Kept as rows by hand:
// one row per family reads like the table it is.
// clang-format off
const auto FAMILIAS = std::to_array<Familia>({
    {"Brasas", 0, 9, 4, 0.0f, 2.4f, 0.09f, 0.21f, 0.37f, 0.61f, 0.5f, false, 30, 16, 5.0f,
     {1.5f, 3.5f}, ARRIBA, 20.0f, {0.2f, 0.6f, 0.0f}, {0.05f, 0.12f}, 18.0f, true,
     {1.0f, 0.65f, 0.25f}, {0.9f, 0.15f, 0.02f}, SIN_CAJA, SIN_CAJA},
    {"Humo", 0, 7, 3, 0.7f, 2.1f, 0.12f, 0.3f, 0.53f, 0.0f, 1.0f, false, 14, 8, 9.0f,
     {1.2f, 2.2f}, ARRIBA, 12.0f, {0.25f, 0.3f, 0.1f}, {5.0f, 9.0f}, 4.0f, false,
     {0.16f, 0.1f, 0.08f, 0.32f}, {0.1f, 0.08f, 0.08f}, {-25.0f, -5.0f, -25.0f},
     {25.0f, 40.0f, 25.0f}},
    {"Chispas", 5, 9, 4, 0.4f, 2.3f, 0.03f, 0.25f, 0.47f, 0.0f, 1.0f, false, 22, 12, 6.0f,
     {2.0f, 5.0f}, ARRIBA, 10.0f, {0.0f, 0.5f, 0.0f}, {0.06f, 0.14f}, 14.0f, true,
     {0.85f, 0.7f, 1.0f}, {0.45f, 0.2f, 1.0f}, SIN_CAJA, SIN_CAJA},
    {"Motas", 6, 9, 4, 0.4f, 2.3f, 0.05f, 0.3f, 0.47f, 0.0f, 1.0f, true, 20, 10, 7.0f,
     {1.0f, 2.6f}, ARRIBA, 12.0f, {0.0f, 0.4f, 0.0f}, {0.05f, 0.12f}, 16.0f, true,
     {0.6f, 1.0f, 1.0f}, {0.3f, 0.6f, 1.0f}, SIN_CAJA, SIN_CAJA},
    {"Bruma", 8, 7, 3, 0.4f, 2.3f, 0.08f, 0.3f, 0.47f, 0.0f, 0.8f, false, 16, 8, 6.0f,
     {3.0f, 5.5f}, LLANO, 12.0f, {0.0f, 0.05f, 0.0f}, {1.5f, 3.5f}, 14.0f, false,
     {0.9f, 0.95f, 1.0f, 0.25f}, {0.9f, 0.95f, 1.0f}, {-30.0f, -5.0f, -30.0f},
     {30.0f, 10.0f, 30.0f}},
    {"Motas", 7, 10, 4, 0.4f, 2.3f, 0.05f, 0.32f, 0.47f, 0.0f, 2.0f, true, 22, 10, 9.0f,
     {1.5f, 3.5f}, ARRIBA, 14.0f, {0.0f, 0.6f, 0.0f}, {0.05f, 0.13f}, 18.0f, true,
     {0.85f, 0.72f, 1.0f}, {0.45f, 0.2f, 1.0f}, SIN_CAJA, SIN_CAJA},
    {"Polvo", 4, 7, 3, 0.4f, 2.3f, 0.08f, 0.3f, 0.47f, 0.0f, 0.6f, false, 16, 8, 6.0f,
     {2.5f, 4.5f}, LLANO, 12.0f, {0.0f, 0.05f, 0.0f}, {1.5f, 3.5f}, 12.0f, false,
     {0.9f, 0.7f, 0.45f, 0.22f}, {0.85f, 0.65f, 0.4f}, {-30.0f, -5.0f, -30.0f},
     {30.0f, 10.0f, 30.0f}},
    {"Bancos", 3, 9, 4, 0.4f, 2.3f, 0.08f, 0.32f, 0.47f, 0.0f, 2.0f, false, 10, 6, 12.0f,
     {0.3f, 0.8f}, {1.0f, 0.1f, 0.3f}, 40.0f, {0.0f, 0.0f, 0.0f}, {9.0f, 16.0f}, 10.0f, false,
     {0.12f, 0.15f, 0.2f, 0.35f}, {0.08f, 0.1f, 0.14f}, {-30.0f, -8.0f, -30.0f},
     {30.0f, 12.0f, 30.0f}},
    // One beside each bank: the banks' distances, turned by one radian more.
    {"Cristales", 3, 9, 4, 1.4f, 2.3f, 0.08f, 0.32f, 0.47f, 0.0f, 1.0f, false, 16, 8, 7.0f,
     {0.6f, 1.6f}, ARRIBA, 15.0f, {0.0f, 0.3f, 0.0f}, {0.05f, 0.11f}, 16.0f, true,
     {0.5f, 0.9f, 1.0f}, {0.2f, 0.5f, 0.9f}, SIN_CAJA, SIN_CAJA},
});

// The bubbles' recipe row: a burst per restart, never freed by the recipe.
constexpr Familia BURBUJA{"Burbuja", 0, 6, 3, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.2f, false,
                          18, 18, 1.3f, {3.0f, 7.0f}, ARRIBA, 28.0f, {0.0f, -12.0f, 0.0f},
                          {0.12f, 0.3f}, 0.6f, true, {1.0f, 0.75f, 0.3f}, {0.9f, 0.15f, 0.02f},
                          SIN_CAJA, SIN_CAJA};
// clang-format on
constexpr float EXPLOSIVO_BURBUJA = 0.92f;
constexpr double PASO_BURBUJAS = 0.22, PASO_BURBUJAS_TACTIL = 0.45;
// Bubbles only where the camera looks down at least this much (about 3 degrees).
constexpr float MIRA_MIN = -0.05f;

enum class Reparto { CUADRADO, CRUZ, TRES };
struct Luces {
    int tipo;
    Reparto reparto;
    Color centro, otras;
    float energia_centro, energia;
    float alcance_centro, alcance;  // x tam
    float r;                        // x tam, the cross's arms
    float alto;
    bool centro_del_registro;
};
// clang-format off
const auto LUCES = std::to_array<Luces>({
    {0, Reparto::CUADRADO, {1.0f, 0.45f, 0.12f}, {1.0f, 0.45f, 0.12f}, 2.5f, 2.5f, 0.45f, 0.45f,
     0.0f, 3.0f, false},
    {5, Reparto::CRUZ, {0.6f, 0.35f, 1.0f}, {0.6f, 0.35f, 1.0f}, 3.0f, 1.6f, 0.35f, 0.3f, 0.3f,
     8.0f, false},
    {6, Reparto::CRUZ, {0.7f, 0.45f, 1.0f}, {0.3f, 0.85f, 1.0f}, 1.8f, 1.8f, 0.32f, 0.32f, 0.28f,
     6.0f, true},
    {8, Reparto::TRES, {0.45f, 0.7f, 1.0f}, {0.45f, 0.7f, 1.0f}, 0.8f, 0.8f, 0.35f, 0.35f, 0.0f,
     4.0f, false},
    {7, Reparto::CRUZ, {0.85f, 0.5f, 1.0f}, {0.62f, 0.32f, 1.0f}, 2.4f, 1.3f, 0.4f, 0.3f, 0.3f,
     14.0f, true},
    {3, Reparto::CUADRADO, {0.3f, 0.7f, 1.0f}, {0.3f, 0.7f, 1.0f}, 1.2f, 1.2f, 0.35f, 0.35f, 0.0f,
     4.0f, false},
});
// clang-format on

float frac(float x) {
    return x - std::floor(x);
}

bool finito(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

engine::Array arreglo(std::initializer_list<double> v) {
    engine::Array a;
    for (double x : v) a.push_back(x);
    return a;
}

Dictionary receta(const Familia& f, bool movil) {
    Dictionary o;
    o.set("n", int64_t(movil ? f.n_tactil : f.n));
    o.set("vida", double(f.vida));
    o.set("vel", arreglo({f.vel[0], f.vel[1]}));
    o.set("dir", f.dir);
    o.set("abre", double(f.abre));
    o.set("grav", f.grav);
    o.set("tam", arreglo({f.tam[0], f.tam[1]}));
    o.set("radio", double(f.radio));
    o.set("aditivo", f.aditivo);
    o.set("color", f.color);
    o.set("color_fin", f.fin);
    o.set("escala", true);
    o.set("continuo", true);
    o.set("explosivo", 0.0);
    return o;
}

engine::CPUParticles3D* emisor(engine::Node3D* raiz, const Familia& f, Vector3 pos, bool movil) {
    engine::CPUParticles3D* e = Efectos::_particulas(raiz, pos, receta(f, movil));
    if (!e) return nullptr;
    e->set_name(f.nombre);
    if (f.caja_max.x > 0.0f) e->visibility_aabb = engine::AABB{f.caja_min, f.caja_max - f.caja_min};
    return e;
}

// The record as montar reads it; each bad value warns once, naming its key and its default.
struct Registro {
    float nivel = Abismo::NIVEL;
    int codigo = 0;
    std::optional<engine::Vector2> centro;
};

Registro leer(const Dictionary& cfg) {
    Registro r;
    if (const Variant v = cfg.get("nivel", Variant()); !v.is_nil()) {
        const double n = engine::record::real(v, NAN);
        if (std::isfinite(n) && std::abs(n) < 1e6)
            r.nivel = float(n);
        else
            engine::log_warning("[Abismo] «nivel» no es un número válido; se usa -12.");
    }
    if (const Variant v = cfg.get("tipo", Variant()); !v.is_nil()) {
        const int c = v.is_string() ? Abismo::codigo(v.to_string()) : -1;
        if (c >= 0)
            r.codigo = c;
        else
            engine::log_warning("[Abismo] «tipo» " +
                                engine::escape_controls(v.is_string() ? v.to_string() : "?") +
                                " no es de los nueve; se usa «magma».");
    }
    if (const Variant v = cfg.get("centro", Variant()); !v.is_nil()) {
        const engine::Array* a = v.as_array();
        const double x = a && a->size() == 2 ? engine::record::real((*a)[0], NAN) : NAN;
        const double z = a && a->size() == 2 ? engine::record::real((*a)[1], NAN) : NAN;
        if (std::isfinite(x) && std::isfinite(z))
            r.centro = engine::Vector2(float(x), float(z));
        else
            engine::log_warning("[Abismo] «centro» no es [x, z]; se usa (0, 0).");
    }
    return r;
}

engine::OmniLight3D* luz(engine::Node3D* raiz, Vector3 pos, Color color, float energia,
                         float alcance) {
    auto* l = raiz->add_child<engine::OmniLight3D>("Luz");
    l->color = color;
    l->energy = energia;
    l->range = alcance;
    l->shadow_enabled = false;
    l->set_global_position(pos);
    return l;
}

void luces(engine::Node3D* raiz, const Luces& t, Vector3 centro, float nivel, float tam) {
    const float y = nivel + t.alto;
    auto en = [&](float dx, float dz) { return Vector3(centro.x + dx, y, centro.z + dz); };
    switch (t.reparto) {
        case Reparto::CUADRADO:
            for (float sx : {-1.0f, 1.0f})
                for (float sz : {-1.0f, 1.0f})
                    luz(raiz, en(sx * 0.225f * tam, sz * 0.225f * tam), t.otras, t.energia,
                        t.alcance * tam);
            break;
        case Reparto::CRUZ:
            luz(raiz, en(0.0f, 0.0f), t.centro, t.energia_centro, t.alcance_centro * tam);
            for (int i = 1; i <= 4; ++i) {
                const float a = glm::radians(90.0f * float(i));
                luz(raiz, en(std::cos(a) * t.r * tam, std::sin(a) * t.r * tam), t.otras, t.energia,
                    t.alcance * tam);
            }
            break;
        case Reparto::TRES:
            for (auto [dx, dz] : {std::pair{-0.3f, -0.15f}, {0.0f, 0.15f}, {0.3f, -0.15f}})
                luz(raiz, en(dx * tam, dz * tam), t.otras, t.energia, t.alcance * tam);
            break;
    }
}

}  // namespace

int Abismo::codigo(std::string_view tipo) {
    for (size_t i = 0; i < TIPOS.size(); ++i)
        if (TIPOS[i] == tipo) return int(i);
    return -1;
}

engine::ShaderRef Abismo::_shader(int codigo) {
    auto sh =
        engine::Shader::create("abismo", "#define ABISMO " + std::to_string(codigo) + "\n" + SH);
    sh->set_default("tipo", int64_t(0));
    sh->set_default("t", 0.0);
    sh->set_default("ligero", false);
    sh->set_default("centro_nucleo", engine::Vector2(0.0f));
    // The touch build's one copy of the flow is a program of its own, not a branch per pixel.
    sh->set_specialized("ligero");
    return sh;
}

engine::Node3D* Abismo::montar(engine::Node3D* padre, const Dictionary& cfg, Vector3 centro,
                               float tam) {
    if (!padre) {
        engine::log_warning("[Abismo] Sin nodo padre; no se monta.");
        return nullptr;
    }
    if (!finito(centro)) {
        engine::log_warning("[Abismo] Centro no finito; no se monta.");
        return nullptr;
    }
    // Beyond a million metres the plane's corners and light ranges stop being numbers.
    if (!std::isfinite(tam) || tam <= 0.0f || tam > 1e6f) {
        engine::log_warning("[Abismo] Tamaño no positivo o desmedido; no se monta.");
        return nullptr;
    }
    const Registro r = leer(cfg);
    const bool movil = Efectos::movil();
    auto* raiz = padre->add_child<engine::Node3D>("Abismo");

    // The plane, drawn from both sides, on a program compiled for this abyss alone.
    auto mat = engine::ShaderMaterial::create(_shader(r.codigo));
    mat->cull_mode = engine::Material::CULL_DISABLED;
    mat->cast_shadow = false;
    mat->fog = r.codigo < VETA;
    // Only magma, sand and ice are lit by the scene; the rest shine by themselves.
    mat->unshaded = r.codigo != 0 && r.codigo != 4 && r.codigo != 8;
    mat->set_shader_parameter("tipo", int64_t(r.codigo));
    mat->set_shader_parameter("ligero", movil);
    if (r.centro) mat->set_shader_parameter("centro_nucleo", *r.centro);
    auto* plano = raiz->add_child<engine::MeshInstance3D>("Plano");
    plano->set_mesh(engine::PrimitiveMeshes::mesh(
        engine::PrimitiveMeshes::plane(engine::Vector2(3.0f * tam)), nullptr, "abismo"));
    plano->set_material_override(mat);
    plano->set_cast_shadows(false);
    plano->set_global_position({centro.x, r.nivel, centro.z});
    auto tw = plano->create_tween();
    tw->set_loops(0);
    tw->tween_property<float>(
        plano, [mat](const float& v) { mat->set_shader_parameter("t", double(v)); }, 0.0f, VUELTA_T,
        VUELTA_T);

    const Vector3 registro = r.centro ? Vector3(r.centro->x, 0.0f, r.centro->y) : Vector3(0.0f);
    for (const Familia& f : FAMILIAS) {
        if (f.tipo != r.codigo) continue;
        const Vector3 c = f.centro_del_registro ? registro : centro;
        for (int k = 0, n = movil ? f.emisores_tactil : f.emisores; k < n; ++k) {
            const float a = f.a0 + f.paso * float(k);
            const float dx = tam * (f.d0 + f.d1 * frac(f.f * float(k)));
            const float dz = f.fz > 0.0f ? tam * (f.d0 + f.d1 * frac(f.fz * float(k))) : dx;
            emisor(raiz, f, {c.x + std::cos(a) * dx, r.nivel + f.alto, c.z + std::sin(a) * dz},
                   movil);
        }
    }
    for (const Luces& t : LUCES)
        if (t.tipo == r.codigo)
            luces(raiz, t, t.centro_del_registro ? registro : centro, r.nivel, tam);
    if (r.codigo == 0) _burbujas(raiz, r.nivel, movil);
    return raiz;
}

void Abismo::_burbujas(engine::Node3D* raiz, float nivel, bool movil) {
    // Shared by the timer's connection, so each tick moves on to the next emitter.
    struct Pozo {
        std::vector<engine::Weak<engine::CPUParticles3D>> emisores;
        size_t siguiente = 0;
    };
    auto pozo = std::make_shared<Pozo>();
    for (int i = 0, n = movil ? BURBUJA.emisores_tactil : BURBUJA.emisores; i < n; ++i) {
        // Built continuous so the recipe never frees it, then made an idle one-shot burst.
        engine::CPUParticles3D* e = emisor(raiz, BURBUJA, {0.0f, nivel, 0.0f}, movil);
        if (!e) continue;
        e->one_shot = true;
        e->explosiveness = EXPLOSIVO_BURBUJA;
        e->emitting = false;
        pozo->emisores.emplace_back(e);
    }
    auto* reloj = raiz->add_child<engine::Timer>("Burbujeo");
    reloj->set_wait_time(movil ? PASO_BURBUJAS_TACTIL : PASO_BURBUJAS);
    auto tic = [reloj, nivel, pozo] {
        if (pozo->emisores.empty() || !reloj->get_tree()) return;
        engine::Camera3D* cam = engine::Camera3D::find_current(reloj->get_tree()->root());
        if (!cam) return;
        const Vector3 dir = cam->get_global_forward();
        if (!finito(dir) || dir.y > MIRA_MIN) return;
        const Vector3 ojo = cam->get_global_position();
        const Vector3 c = ojo + dir * ((nivel - ojo.y) / dir.y);
        engine::CPUParticles3D* e = pozo->emisores[pozo->siguiente].get();
        pozo->siguiente = (pozo->siguiente + 1) % pozo->emisores.size();
        if (!e || !finito(c)) return;
        engine::Rng& azar = Efectos::_azar();
        const float dx = float(azar.randf_range(-45.0, 45.0));
        const float dz = float(azar.randf_range(-35.0, 35.0));
        e->set_global_position(c + Vector3(dx, 0.2f, dz));
        e->restart();
    };
    reloj->timeout.connect({reloj, tic});
    reloj->start();
}

engine::Node3D* Abismo::de_mapa(engine::Node3D* padre, const Dictionary& mapa, float tam) {
    const Variant v = mapa.get("abismo", Variant());
    if (v.is_nil()) return nullptr;
    if (v.type() != Variant::DICTIONARY)
        engine::log_warning(
            "[Abismo] «abismo» del mapa no es un objeto; se usan sus valores por "
            "omisión.");
    return montar(padre, engine::record::map(v), Vector3(0.0f), tam);
}

void Abismo::poner_tipo(Dictionary& mapa, const std::string& tipo) {
    Dictionary a = engine::record::map(mapa.get("abismo", Variant())).duplicate();
    a.set("tipo", tipo);
    mapa.set("abismo", a);
}

}  // namespace tolvane

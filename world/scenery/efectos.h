#pragma once
// Efectos: the base effect library (never instanced). The effect colours, the shader pieces every
// effect shader includes, the shared shader programs, the material caches, and the operations
// that build, fade and free the short-lived node trees every visual effect is made of.
//
// An effect is added under a parent node given by the caller, animates itself with tweens and
// one-shot timers and frees itself; nothing is pooled or capped. Delayed steps hold weak handles,
// so a parent freed meanwhile turns them into no-ops. Points are world positions in metres.

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/material.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/3d/shader.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/core/variant.h"
#include "engine/gfx/texture.h"

namespace tolvane {

class Efectos {
public:
    static constexpr const char* ALT_TEX = "alt_tex";
    static constexpr const char* ALT_INFO = "alt_info";
    static constexpr const char* ALT_N = "alt_n";

    // --- colours ---------------------------------------------------------------------------------
    struct ColorClase {
        std::string_view clase;
        engine::Color color;
    };
    // The effect colour of each player class and of monsters ("mob").
    static constexpr auto COLOR_CLASE_FX = std::to_array<ColorClase>({
        {"guardian", {1.0f, 0.42f, 0.12f}},
        {"tirador", {0.3f, 0.95f, 0.3f}},
        {"arcanista", {0.5f, 0.35f, 1.0f}},
        {"clerigo", {1.0f, 0.78f, 0.25f}},
        {"mob", {1.0f, 0.3f, 0.25f}},
    });
    // The class's colour; an unknown class gets the monsters' one.
    static engine::Color color_clase(std::string_view clase);
    static constexpr engine::Color FUEGO{1.0f, 0.5f, 0.15f};
    static constexpr engine::Color HIELO{0.3f, 0.75f, 1.0f};
    static constexpr engine::Color RAYO_C{0.55f, 0.6f, 1.0f};

    // --- shader pieces and shared programs -------------------------------------------------------
    // GLSL text (engine/render/shaders_3d.h). Effect shaders name their tint `color` (sRGB,
    // default opaque white) and their fade `fundido` (default 1); all are unshaded, transparent,
    // write no depth and cast no shadow. A float uniform's default follows its declaration as a
    // note, "uniform float grosor;  // = 0.1", which _shader reads (GLSL ES has no initialisers).
    // _RUIDO defines the sine hash and `float ruido(vec2)`, value noise in [0, 1].
    static const char* const _RUIDO;
    // Declares alt_tex, alt_info and alt_n and a vertex() that lays each vertex on the ground
    // (+0.07 m) while alt_info.w > 0.5.
    static const char* const _PEGAR_AL_SUELO;
    // Ground ring wave: `color`, `t`, `grosor`, `relleno`, `rayos`, `fundido`.
    static const char* const SH_ONDA;
    // Beam: `color`, `fundido`, `vel`.
    static const char* const SH_HAZ;
    // Glow orb, a camera-facing square that keeps its node's scale: `color`, `fundido`,
    // `nucleo`.
    static const char* const SH_BRILLO;
    // Slash ribbon: `color`, `cabeza`, `cola`, `fundido`.
    static const char* const SH_TAJO;
    // Trail ribbon: `color`, `fundido`.
    static const char* const SH_ESTELA;
    // Light column: `color`, `fundido`.
    static const char* const SH_PILAR;
    // Bubble rim: `color`, `fundido`.
    static const char* const SH_BURBUJA;
    // An aura's draped ground ring: `color`, `fundido`.
    static const char* const SH_ANILLO;

    // Registers alt_tex (2 x 2 zero heights), alt_info (0, 0, 0, 0) and alt_n (2, 2) once per
    // process; later calls do nothing. Any shader that reads them is built after this call.
    static void asegurar_globales();
    static bool globales() { return _globales; }

    // --- materials -------------------------------------------------------------------------------
    // A new material on every call, bound to the one compiled shader of this source text, with
    // `color` set and the effect render state (unshaded, transparent, no depth write, no shadow).
    // Blend, culling and facing are the shader's own, told by marker lines in its text:
    // "#define ADITIVO" blends additively (else mix), "#define UNA_CARA" culls back faces (else
    // both are drawn), "#define CARA_A_CAMARA" turns the mesh to the camera keeping its scale.
    // `color` and `fundido` travel per instance, so pieces of one look draw in one call.
    static std::shared_ptr<engine::ShaderMaterial> _material(const std::string& codigo,
                                                             engine::Color color);
    // The shader of this source text, compiled once for the process.
    static engine::ShaderRef _shader(const std::string& codigo);
    // A new, uncached untextured material: albedo `color`, unshaded, transparent, both faces.
    static std::shared_ptr<engine::StandardMaterial3D> _mat(engine::Color color,
                                                            bool aditivo = true);

    // --- switches and helpers --------------------------------------------------------------------
    // Touch mode: a mobile build or --tactil, read at each call (the test of GameConfig).
    static bool movil();
    // `p` raised to at least the ground height + `alto`; `p` while there is no zone terrain.
    static engine::Vector3 sobre_suelo(engine::Vector3 p, float alto = 0.8f);

    // --- lifetime --------------------------------------------------------------------------------
    // Fades `mat` (a shader material's `fundido` 1 -> 0, any other's albedo alpha to 0) and, when
    // `crecer` is not 1, scales `nodo` to `crecer` times its scale, linearly over `dura`; then
    // frees `nodo`. The tween belongs to `nodo`. A non-finite `dura` or `crecer` frees `nodo` at
    // once, with a warning.
    static void _apagar(engine::Node3D* nodo, const engine::MaterialRef& mat, float dura,
                        float crecer = 1.0f);
    // A scene-tree timer: after `segundos`, frees `nodo` if it and `padre` still exist. Nothing
    // for a null node or parent; a non-finite wait is none (with a warning).
    static void _borrar_en(engine::Node* padre, engine::Node* nodo, float segundos);

    // --- particles -------------------------------------------------------------------------------
    // The 64 x 64 white dot with a radial alpha, built once.
    static engine::TextureRef _textura_punto();
    // One of the four cached particle materials.
    static engine::MaterialRef _material_particula(bool aditivo, bool escala = false);
    // An emitter built from the recipe `o` (keys n, vida, continuo, explosivo, dir, abre, vel,
    // grav, tam, frenado, radio, color, color_fin, aditivo, escala; others ignored; vel and tam
    // are [min, max] arrays or Vector2s, vectors Vector3s or arrays of three), added under
    // `padre` at world position `pos` and started. A single burst frees itself vida + 0.4 s later.
    // Its colours are sRGB like every effect colour; the emitter's ramp holds them linear.
    // Null (with a warning) when `padre` is null or `pos` is not finite; a value of the wrong kind
    // or not finite takes its key's default (with one warning).
    static engine::CPUParticles3D* _particulas(engine::Node3D* padre, engine::Vector3 pos,
                                               const engine::Dictionary& o);
    // A continuous emitter riding on `padre` at `local`: it leaves a trail as the parent moves.
    static engine::CPUParticles3D* _continuas(engine::Node3D* padre, engine::Vector3 local,
                                              const engine::Dictionary& o);
    // The particle count a recipe's `n` gives: max(2, n), or max(2, n / 2) in touch mode.
    static int cuenta_particulas(int n);

    // --- primitives used across the effect libraries ---------------------------------------------
    // A square 2.6 x `radio` on a side with an SH_BRILLO material of `color`, not in any scene.
    // Null (with a warning) for a radius that is not a positive number.
    static std::unique_ptr<engine::MeshInstance3D> _orbe(float radio, engine::Color color);

    // The library's one random generator (jitters, bolt shapes, rain points, puff sizes); tests
    // seed it to fix every draw.
    static engine::Rng& _azar();
    // The trail mote of the projectiles (EfectosClase::_mota is this one): a glow orb of radius
    // `tam` at `p` moved by up to +-0.08 m on each axis, faded and freed over 0.18 to 0.32 s while
    // it shrinks to 0.3 of its size.
    static void _mota(engine::Node3D* padre, engine::Vector3 p, engine::Color color, float tam);

    // Slash ribbon `radio` / `grados` at `origen` + `altura` up, turned to `yaw`, tilted by
    // `inclinar`; its head sweeps over `dura`, then it is freed.
    static engine::MeshInstance3D* tajo(engine::Node3D* padre, engine::Vector3 origen, float yaw,
                                        float radio, float grados, engine::Color color,
                                        float altura = 1.0f, float inclinar = 0.0f,
                                        float dura = 0.2f);
    static void arco(engine::Node3D* padre, engine::Vector3 origen, float yaw, float radio,
                     float grados, engine::Color color);
    // A ground ring wave draped on the ground; freed at 1.1 x `dura`.
    static engine::MeshInstance3D* onda(engine::Node3D* padre, engine::Vector3 centro, float radio,
                                        engine::Color color, float dura = 0.45f,
                                        float relleno = 0.3f, float grosor = 0.14f,
                                        float rayos = 0.0f);
    static void circulo(engine::Node3D* padre, engine::Vector3 centro, float radio,
                        engine::Color color);
    // A ring of smoke puffs blown outward.
    static void onda_humo(engine::Node3D* padre, engine::Vector3 centro, float radio,
                          engine::Color color, float dura = 0.8f, bool aditivo = false);
    // A flat 1 m ribbon `ancho` wide with an SH_ESTELA material, added under `padre`.
    static engine::MeshInstance3D* _estela(engine::Node3D* padre, float ancho, engine::Color color);
    // Stretches a ribbon or beam node from `cola` to `cabeza`.
    static void _tender(engine::Node3D* mi, engine::Vector3 cabeza, engine::Vector3 cola);
    // The orientation (columns x, y, z) of a flat quad along `dir`, turned toward the fixed view
    // direction as far as it can.
    static glm::mat3 _base_haz(engine::Vector3 dir);
    // A beam quad from `a` to `b`, faded by _apagar over `dura`.
    static engine::MeshInstance3D* _haz(engine::Node3D* padre, engine::Vector3 a, engine::Vector3 b,
                                        float ancho, engine::Color color, float dura,
                                        float vel = 8.0f);
    // A thin projectile from `a` to `b`; `al_llegar` runs on arrival (if `padre` still exists).
    static void _proyectil_fino(engine::Node3D* padre, engine::Vector3 a, engine::Vector3 b,
                                engine::Color color, float vel, float largo, float ancho,
                                std::function<void()> al_llegar, bool sobre_el_suelo = true);

    // --- strikes ---------------------------------------------------------------------------------
    static void proyectil(engine::Node3D* padre, engine::Vector3 desde, engine::Vector3 hasta,
                          engine::Color color, float radio = 0.22f);
    static void flecha(engine::Node3D* padre, engine::Vector3 desde, engine::Vector3 hasta,
                       engine::Color color);
    static void rayo(engine::Node3D* padre, engine::Vector3 desde, engine::Vector3 hasta,
                     engine::Color color);
    static void relampago(engine::Node3D* padre, engine::Vector3 desde, engine::Vector3 hasta,
                          engine::Color color, int veces = 3);
    static void impacto(engine::Node3D* padre, engine::Vector3 donde, engine::Color color,
                        bool fuerte = false);
    static void chispa(engine::Node3D* padre, engine::Vector3 donde, engine::Color color);
    static void zarpazo(engine::Node3D* padre, engine::Vector3 origen, float yaw, float alcance,
                        bool jefe = false);
    static void torbellino(engine::Node3D* padre, engine::Vector3 origen, float radio,
                           engine::Color color);
    static void golpe_escudo(engine::Node3D* padre, engine::Vector3 origen, float yaw,
                             float alcance, float grados, engine::Color color);
    static void golpe_suelo(engine::Node3D* padre, engine::Vector3 centro, float radio,
                            engine::Color color);
    static void lluvia_flechas(engine::Node3D* padre, engine::Vector3 centro, float radio,
                               engine::Color color);

    // --- bursts, life events, buffs, auras, the portal -------------------------------------------
    static void explosion(engine::Node3D* padre, engine::Vector3 centro, float radio);
    static void meteoro(engine::Node3D* padre, engine::Vector3 centro, float radio);
    static void nova_hielo(engine::Node3D* padre, engine::Vector3 centro, float radio);
    static void muerte(engine::Node3D* padre, engine::Vector3 donde, float alto);
    static void curar(engine::Node3D* padre, engine::Vector3 donde);
    static void subir_nivel(engine::Node3D* padre, engine::Vector3 donde);
    static void aura_combate(engine::Node3D* padre, engine::Vector3 donde, engine::Color color);
    static void aura(engine::Node3D* padre, engine::Vector3 donde, engine::Color color);
    static void pilar_luz(engine::Node3D* padre, engine::Vector3 centro, float radio,
                          engine::Color color);
    static void sello_sagrado(engine::Node3D* padre, engine::Vector3 centro, float radio,
                              engine::Color color);
    static void burbuja(engine::Node3D* padre, engine::Vector3 donde, engine::Color color);
    // A lasting aura "Aura_<clave>" under the actor's node (one per key: a new one replaces the
    // old at once); `tipo` "burbuja", "llamas", "ojo" or "sagrado".
    static engine::Node3D* aura_activa(engine::Node3D* nodo, const std::string& clave,
                                       const std::string& tipo, engine::Color color, float dura);
    // The draped ground ring of an aura under `padre`; its material, for the caller to fade.
    static std::shared_ptr<engine::ShaderMaterial> _anillo(engine::Node3D* padre, float radio,
                                                           engine::Color color);
    // The zone exit portal, turning until its owner frees it.
    static engine::Node3D* portal(engine::Node3D* padre, engine::Vector3 donde,
                                  const std::string& nombre, bool cerrado = false);

private:
    inline static bool _globales = false;
    // Source text -> compiled shader; never emptied.
    static std::unordered_map<std::string, engine::ShaderRef>& _shaders();
};

}  // namespace tolvane

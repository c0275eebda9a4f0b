#pragma once
// Efectos: the base effect library (never instanced). The effect colours, the shader pieces every
// effect shader includes, the shared shader programs, the material caches, and the operations
// that build, fade and free the short-lived node trees every visual effect is made of.
//
// An effect is added under a parent node given by the caller, animates itself with tweens and
// one-shot timers and frees itself; nothing is pooled or capped. Delayed steps hold weak handles,
// so a parent freed meanwhile turns them into no-ops. Points are world positions in metres.

#include <array>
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

    // Registers alt_tex (2 x 2 zero heights), alt_info (0, 0, 0, 0) and alt_n (2, 2) once per
    // process; later calls do nothing. Any shader that reads them is built after this call.
    static void asegurar_globales();
    static bool globales() { return _globales; }

    // --- materials -------------------------------------------------------------------------------
    // A new material on every call, bound to the one compiled shader of this source text, with
    // `color` set and the effect render state (unshaded, transparent, no depth write, no shadow).
    // Blend and culling are the shader's own, told by marker lines in its text: "#define ADITIVO"
    // blends additively (else mix), "#define UNA_CARA" culls back faces (else both are drawn).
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

private:
    inline static bool _globales = false;
    // Source text -> compiled shader; never emptied.
    static std::unordered_map<std::string, engine::ShaderRef>& _shaders();
};

}  // namespace tolvane

#pragma once
// EfectosJefe: the shared ground-effect toolkit (never instanced). The current zone's terrain and
// the snapping of points onto it, procedural crack, fissure and stain textures, the ground mark
// (a decal that paints the ground layer alone) and the marks built on it, thrown rock debris,
// spikes that burst out of the ground and fading flash lights. Every node frees itself.
//
// Textures are built texel by texel on first request and cached for the process, so the world
// scene's warm-up builds them ahead of play.

#include <array>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/3d/decal.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/material.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/math.h"
#include "engine/core/rng.h"
#include "engine/gfx/texture.h"
#include "engine/io/image.h"
#include "world/scenery/malla_suelo.h"
#include "world/scenery/terreno.h"

namespace tolvane {

class EfectosJefe {
public:
    // Cull mask of the ground render layer alone: marks paint the ground mesh and nothing else.
    static constexpr uint32_t CAPA = 1u << (MallaSuelo::CAPA_SUELO - 1);
    static constexpr engine::Color MAGMA{1.0f, 0.42f, 0.08f};
    static constexpr engine::Color VACIO{0.2f, 1.0f, 0.65f};
    static constexpr engine::Color SOMBRA{0.62f, 0.2f, 1.0f};
    static constexpr engine::Color HIELO{0.55f, 0.85f, 1.0f};
    // A mark's `dura` that lasts as long as its parent (the map's burn scars).
    static constexpr float PERMANENTE = 1e9f;

    // Set by the world scene on every zone build, after the terrain has published its heights;
    // null before the first zone and never cleared afterwards.
    static std::shared_ptr<Terreno> suelo;

    // (p.x, ground height, p.z); `p` while there is no terrain.
    static engine::Vector3 _al_suelo(engine::Vector3 p);
    // The toolkit's one random generator; tests seed it for a repeatable layout.
    static engine::Rng& _azar();

    // --- procedural textures (cached) ------------------------------------------------------------
    using Par = std::pair<engine::TextureRef, engine::TextureRef>;  // albedo, light map
    // Cracks branching from a dark centre, 256 x 256; variant 0..2 (others are taken modulo 3).
    static Par _grietas(int variante);
    // A crack wandering down the middle of a 96 x 384 texture.
    static Par _fisura();
    // A noisy 192 x 192 disc: "quemado", "escarcha", "vortice"; any other kind is transparent.
    // Its light map is cached as `tipo` + "_luz" (see _textura).
    static engine::TextureRef _mancha(const std::string& tipo);
    // A cached texture by key ("grietas_1", "fisura", "quemado_luz" …); null when not built.
    static engine::TextureRef _textura(const std::string& clave);
    // Stamps a soft disc of `radio` texels around texel `p` into an RGBA8 image (clipped).
    static void _sello(engine::Image& img, engine::Vector2 p, float radio, engine::Color color);

    // --- marks -----------------------------------------------------------------------------------
    // A ground decal `tam` (width, length) at `pos` turned by `yaw`, tinted `color`, glowing with
    // `brillo` at `energia` when given; fades out over its last 1.2 s of `dura` and frees itself.
    // Callers may change the returned decal while it lives. Null for non-finite input.
    static engine::Decal* _marca(engine::Node3D* padre, engine::Vector3 pos, engine::Vector2 tam,
                                 float yaw, const engine::TextureRef& albedo,
                                 const engine::TextureRef& brillo, engine::Color color,
                                 float energia, float dura);
    static void grietas(engine::Node3D* padre, engine::Vector3 centro, float radio,
                        engine::Color brillo = {0.0f, 0.0f, 0.0f, 0.0f}, float dura = 6.0f);
    static void fisura(engine::Node3D* padre, engine::Vector3 desde, engine::Vector3 hasta,
                       float ancho, engine::Color brillo = {0.0f, 0.0f, 0.0f, 0.0f},
                       float dura = 6.0f);
    static engine::Decal* mancha(engine::Node3D* padre, engine::Vector3 centro, float radio,
                                 const std::string& tipo,
                                 engine::Color color = {1.0f, 1.0f, 1.0f, 1.0f}, float dura = 5.0f);

    // --- debris, spikes, lights ------------------------------------------------------------------
    // The cached rock or spike material of a kind ("roca", "raiz", "hueso", "magma", "hielo",
    // "sombra", "vacio"; any other is plain white).
    static engine::MaterialRef _material(const std::string& tipo);
    // One low-poly rock of about `tam` metres, not in any scene; a size that is not a positive
    // number gives a warning and a rock of the default 0.35 m.
    static std::unique_ptr<engine::MeshInstance3D> _roca(float tam,
                                                         const std::string& tipo = "roca");
    // `n` rocks thrown out of `centro` (max(3, n / 2) in touch mode); each lands, rests, sinks
    // and frees itself.
    static void escombros(engine::Node3D* padre, engine::Vector3 centro, int n, float fuerza,
                          float tam = 0.35f, const std::string& tipo = "roca");
    // One spike bursting out of the ground at each point, 0.03 s apart.
    static void pinchos(engine::Node3D* padre, const std::vector<engine::Vector3>& puntos,
                        float alto, const std::string& tipo, float aguanta = 0.9f);
    // An omni light whose energy falls to 0 over `dura`; then it is freed.
    static engine::OmniLight3D* luz(engine::Node3D* padre, engine::Vector3 pos, engine::Color color,
                                    float energia, float radio, float dura);
};

}  // namespace tolvane

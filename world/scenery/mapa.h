#pragma once
// Mapa: the zone map file "mapas/<zone>.json": the zone's scenery that the server does not send
// (props, lights, weather, water, grass, abyss, ambience, town crowd, minimap), decoded as is.

#include <string>
#include <string_view>
#include <vector>

#include "engine/3d/mesh.h"
#include "engine/3d/node_3d.h"
#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace tolvane {

class Mapa {
public:
    static constexpr const char* CARPETA = "res://mapas/";

    // The decoded top-level object, read afresh at every call; an empty map when the file is
    // missing, does not parse or is not an object. Every reader takes each key with its default.
    static engine::Dictionary cargar(const std::string& zona);
    // The same decoding from text already in memory.
    static engine::Dictionary decodificar(std::string_view texto);
    static std::string ruta_de(const std::string& zona);

    // --- props -----------------------------------------------------------------------------------
    static constexpr const char* CARPETA_PROPS = "res://props/";
    static constexpr const char* CARPETA_TEX = "res://texturas/";
    // Side of a prop chunk: one instanced mesh per model part per chunk, so draw calls grow with
    // models x chunks and whole chunks are culled at once.
    static constexpr float TROZO = 32.0f;

    // Builds the map's props, burns, smoke, fires, weather, sheets and lights under `padre`;
    // a map with none of the keys builds nothing. Everything is a child of `padre`.
    static void montar(engine::Node3D* padre, const engine::Dictionary& mapa);

    // The smithy's live dressing, called for every `taller_herrero` record (thinned or not).
    // The smithy registers itself here, so the props do not depend on it; null: no dressing.
    using Taller = void (*)(engine::Node3D* padre, const engine::Dictionary& prop);
    inline static Taller taller = nullptr;

    // One mesh-bearing node of a model: its mesh and its transform into normalised model space
    // (a 1 m box, footprint centred on the origin, base at y = 0).
    struct Parte {
        engine::MeshRef malla;
        engine::Transform3D transformacion{1.0f};
        engine::MaterialRef material;  // override for every instance, or null
    };
    // The parts of "props/<m>.glb" with veil materials and the model's finish; empty (warned)
    // when the model cannot be loaded. A degenerate box keeps the parts at their own size.
    static std::vector<Parte> _plantilla(const std::string& m);
    // The finish of the model's row (stone detail, stronger relief, crystal glow) on the veil
    // materials of `malla`; nothing for a model without a row.
    static void _acabar(const std::string& m, engine::Mesh& malla);
    // The cover amount and colour on every veil material of the parts.
    static void _nevar(const std::vector<Parte>& partes, float cantidad, engine::Color color);
    // "#rrggbb" and friends, or [r, g, b]; anything else is white with a warning naming it.
    static engine::Color _color(const engine::Variant& v);
};

}  // namespace tolvane

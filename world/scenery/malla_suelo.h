#pragma once
// MallaSuelo: the visible ground of a zone built from its Terreno: the heightfield mesh (with
// holes and cells below the abyss left out), or a flat paved rectangle, with the ground
// material and optionally a skirt of hills around the playable rectangle.

#include <memory>
#include <vector>

#include "engine/3d/mesh.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/core/variant.h"

namespace tolvane {

class Terreno;

class MallaSuelo {
public:
    // The ground render layer, shared with the ground decals (telegraphs, ground marks): those
    // are masked to it alone, so they paint this mesh and nothing else.
    static constexpr int CAPA_SUELO = 2;
    static constexpr float ANCHO_FALDA = 70.0f;
    static constexpr float PASO_FALDA = 3.5f;
    // Side, in cells, of the square blocks in which the heightfield's triangles are listed.
    static constexpr int BLOQUE_CELDAS = 8;
    // A `sin_suelo` entry with a number beyond this many metres (or not finite, or a negative
    // width) is skipped with a warning: no zone is anywhere near that size.
    static constexpr double LIMITE_HUECO = 1e6;

    // A new ground node, not in any scene. `losas`: paved; `oscuro`: dark paving; `mapa`: the
    // decoded zone map (heightfield ground only). Sets mar_desde of the terrain when the map has
    // `mar`; nothing else of the terrain changes.
    static std::unique_ptr<engine::MeshInstance3D> malla(Terreno& terreno, bool losas = false,
                                                         bool oscuro = false,
                                                         const engine::Dictionary& mapa = {});

    // Whether cell (i, k) rises more than 0.6 cells from its lowest to its highest corner.
    static bool _empinada(const Terreno& terreno, int i, int k);
    // The heightfield mesh's arrays for the map's holes and culling level.
    static engine::MeshArrays _malla_alturas(const Terreno& terreno,
                                             const engine::Dictionary& mapa);
    static engine::MeshArrays _malla_falda(const Terreno& terreno);
    // Skirt grid lines along one axis: coarse steps of `paso` out to `ancho` on both sides, the
    // grid's own vertex lines in between.
    static std::vector<double> _ejes(double origen, double largo, double ancho, double paso,
                                     double celda);
};

}  // namespace tolvane

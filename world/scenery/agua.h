#pragma once
// Agua: a zone's water as a static library: the sea or lake laid under the ground node, flat
// sheets of water or lava on a polygon, the rising tide on the latest sea, and the ice sheet.
// One shader draws every water and lava surface; each surface has its own material.

#include <memory>
#include <string>
#include <vector>

#include "engine/3d/mesh.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/core/variant.h"

namespace tolvane {

class Terreno;

class Agua {
public:
    // Rim around the terrain grid; the sea's extra reach toward +x (half of it toward each z).
    static constexpr float BORDE = 70.0f;
    static constexpr float MAR = 320.0f;
    // Grid step of the sea, so the vertex waves have vertices to move.
    static constexpr float PASO = 3.0f;
    static constexpr float PASO_MOVIL = 6.0f;
    static constexpr int POZAS = 8;

    // Lays the sea or lake of the map under `padre` (the ground node, at the origin), records
    // its material as the latest and returns the node "Agua". `movil`: the touch-mode grid.
    static engine::MeshInstance3D* montar(engine::Node3D& padre, const Terreno& t,
                                          const engine::Dictionary& mapa);
    static engine::MeshInstance3D* montar(engine::Node3D& padre, const Terreno& t,
                                          const engine::Dictionary& mapa, bool movil);
    // One flat sheet (`borde` outline, height `y`) under `padre`, lava when the map's
    // `agua_tono` is "lava"; nullptr, laying nothing, when the outline gives no triangles.
    static engine::MeshInstance3D* lamina(engine::Node3D& padre, const engine::Variant& d,
                                          const engine::Dictionary& mapa);
    // The rising tide on the latest sea: `alerta` 0 -> 1 over 0.8 dura, held 0.2 dura + 0.6 s,
    // back to 0 over 1.5 s. Nothing before the first montar.
    static void alerta(double dura);
    // What the zone map loader lays of this library: the `lava_lamina` sheet (for the
    // development view, before the map loader exists). The ice sheet is the weather's.
    static void laminas(engine::Node3D& padre, const engine::Dictionary& mapa);

    // The one water shader, with its parameters' defaults; built on first use.
    static const engine::ShaderRef& shader();
    static const char* const CODIGO;
    // The latest sea's material (kept across zones: a tide must not touch a freed one).
    static const std::shared_ptr<engine::ShaderMaterial>& ultimo();
    // Forgets the latest sea, as at program start (tests).
    static void _olvidar();
    // A new material on the shared shader with every parameter at its default.
    static std::shared_ptr<engine::ShaderMaterial> _material();
    // Sets the `agua_tono` preset's parameters; false (nothing set) for any other name.
    static bool _tono(engine::ShaderMaterial& m, const std::string& tono);
    // A number of the record, or `def` with a warning naming `que` when it is there but is not
    // a finite number.
    static double _numero(const engine::Dictionary& d, const char* clave, double def,
                          const char* que);
    // The [x, z] points of a record's `borde`; empty, with a warning naming `que`, when it is
    // not a list or a point is not two finite numbers.
    static std::vector<engine::Vector2> _borde(const engine::Dictionary& d, const char* que);
    // A flat sheet over the outline's triangles at height `alto`, facing up, UVs the world's x
    // and z; empty without triangles.
    static engine::MeshArrays _hoja(const std::vector<engine::Vector2>& puntos, float alto);
};

}  // namespace tolvane

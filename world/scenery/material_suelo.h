#pragma once
// MaterialSuelo: the ground's material: one shader that paints the zone's ground and skirt from
// world position, slope and two vertex weights (red: blocked cliff, green: outside the grid),
// procedural or from tiling photographic layers chosen per terrain key.

#include <array>
#include <memory>
#include <string>

#include "engine/3d/shader_material.h"
#include "engine/core/variant.h"

namespace tolvane {

class Terreno;

class MaterialSuelo {
public:
    static constexpr const char* CARPETA_TEX = "res://texturas/";
    // Layer order; also the layer index in the shader's texture arrays.
    static constexpr auto CAPAS =
        std::to_array<const char*>({"suelo", "var", "tierra", "roca", "losa"});

    struct Fila {
        const char* clave;
        std::array<const char*, CAPAS.size()> capas;  // nullptr: the row has no such layer
        std::array<engine::Color, CAPAS.size()> tintes;
        bool recolorear;
        bool manchas_giradas;
    };
    // The row of a terrain key; nullptr when the key has none.
    static const Fila* fila(const std::string& clave);

    // A new ground material: paved mode when es_plano, the terrain's row of layers, and the
    // five procedural colours at their defaults.
    static std::shared_ptr<engine::ShaderMaterial> _material(const Terreno& terreno, bool es_plano);
    // Loads the terrain's row of layers into m (nothing without a row).
    static void _texturas(const Terreno& terreno, engine::ShaderMaterial& m);
    // The zone map's palette, shore and path.
    static void _aplicar_mapa(const Terreno& terreno, engine::ShaderMaterial& m,
                              const engine::Dictionary& mapa);
    // The map's magma abyss, high rock and veins (heightfield ground, after _aplicar_mapa).
    static void parametros_mapa(engine::ShaderMaterial& m, const engine::Dictionary& mapa);

    // The one ground shader, with the parameters' defaults; built on first use.
    static const engine::ShaderRef& shader();
    static const char* const CODIGO;

    // Touch mode, as the configuration reports it (a mobile build or --tactil).
    static bool modo_ligero();
};

}  // namespace tolvane

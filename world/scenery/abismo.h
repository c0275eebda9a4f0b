#pragma once
// Abismo: the abyss of a zone (never instanced): a very large plane some metres below the ground,
// painted by an animated procedural shader in one of nine looks, with slow particles and coloured
// lights above it; the magma look adds lava bubbles bursting where the camera looks.

#include <array>
#include <string>
#include <string_view>

#include "engine/3d/node_3d.h"
#include "engine/3d/shader.h"
#include "engine/core/variant.h"

namespace tolvane {

class Abismo {
public:
    static constexpr float NIVEL = -12.0f;
    static constexpr float VUELTA_T = 600.0f;  // `t` runs 0..600 s, then again
    // Type keys in the order of their shader codes.
    static constexpr auto TIPOS = std::to_array<std::string_view>(
        {"magma", "nubes", "vacio", "sima", "arena", "nucleo", "veta", "cosmos", "glaciar"});
    static constexpr int VETA = 6;  // codes from here on are drawn without the scene's fog

    // The shader code of a type key; -1 for any other text.
    static int codigo(std::string_view tipo);

    // Builds the abyss described by `cfg` (keys nivel, tipo, centro; each with its default and a
    // warning naming a bad value) under one new node added to `padre`, the plane centred on the
    // x and z of `centro`, 3 x `tam` on a side. Null (with a warning) for a null parent, a centre
    // that is not finite or a `tam` that is not a positive number (up to a million metres).
    static engine::Node3D* montar(engine::Node3D* padre, const engine::Dictionary& cfg,
                                  engine::Vector3 centro, float tam);

    // What the world scene does with a zone map: the abyss of its `abismo` at the world origin,
    // `tam` the terrain's width; null when the map has none.
    static engine::Node3D* de_mapa(engine::Node3D* padre, const engine::Dictionary& mapa,
                                   float tam);
    // Sets the map's abyss look to `tipo` (making the record when the map has none), keeping its
    // level and centre: the view programs' --abismo.
    static void poner_tipo(engine::Dictionary& mapa, const std::string& tipo);

    // The abyss program: every look, picked by the uniform `tipo`. montar compiles it afresh for
    // each abyss with only that abyss's look (a "#define ABISMO <code>" line before it).
    static const char* const SH;
    // A new shader of SH for one code, its defaults set.
    static engine::ShaderRef _shader(int codigo);

private:
    static void _burbujas(engine::Node3D* raiz, float nivel, bool movil);
};

}  // namespace tolvane

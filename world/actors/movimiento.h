#pragma once
// Movimiento: the one rule by which a character moves over a zone's walk grid, shared bit for
// bit with the game server (tools/devserver/lib/movimiento.js): the step, the heading of a
// displacement and the landing point of a jump.

#include <array>
#include <optional>
#include <utility>

#include <glm/vec2.hpp>

#include "engine/core/math.h"

namespace tolvane {

class Terreno;

class Movimiento {
public:
    using Punto = glm::dvec2;  // ground position (x, z), metres

    static constexpr double DT_MAX = 0.1;
    // (cosine, sine) of the slide angles 35 and 70 degrees, tried in this order.
    static constexpr auto GIROS = std::to_array<std::pair<double, double>>({
        {0.8191520442889918, 0.573576436351046},
        {0.3420201433256687, 0.9396926207859084},
    });
    static constexpr double SALTO_MIN = 1.0;
    static constexpr double SALTO_PASO = 0.25;
    static constexpr double SALTO_MARGEN = 6.0;

    // The move input limited to length 1, held in 32-bit floats; (0, 0) when not finite.
    static engine::Vector2 normalizar(double ix, double iz);
    // The position after one step of dt seconds: the full step, then x alone, z alone, then
    // slides at +35, -35, +70 and -70 degrees; the first walkable candidate wins, else stay.
    static Punto aplicar(double x, double z, double ix, double iz, double dt, double velocidad,
                         const Terreno& suelo);
    // The heading (0 faces -z) that faces along (dx, dz); `actual` for a negligible move.
    static double rumbo(double dx, double dz, double actual);
    // Where a jump from (ox, oz) aimed at (px, pz) with range `alcance` lands, pulled back
    // toward the start until the ground is walkable and connected to the start; nullopt when
    // no such point lies at SALTO_MIN or more.
    static std::optional<Punto> destino_salto(const Terreno& suelo, double ox, double oz, double px,
                                              double pz, double alcance);
};

}  // namespace tolvane

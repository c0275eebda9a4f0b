/*
 * Checks the movement arithmetic on small terrains drawn as text, where '#' is blocked and '.' is
 * open and a cell is 1 m wide. Input goes through normalizar, aplicar turns it into a step and
 * tries other directions at a wall, rumbo gives the heading of a displacement and destino_salto
 * finds where a jump ends. These calls take all they need as arguments, so the tests are tables of
 * inputs and expected points. Walls and jumps are compared with a tolerance; results that must be
 * passed through unchanged are compared exactly.
 */
#include "world/actors/movimiento.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/terreno.h"

using tolvane::Movimiento;
using tolvane::Terreno;
using Punto = tolvane::Movimiento::Punto;

namespace {

constexpr double PI = 3.141592653589793;
const double NAN_ = std::numeric_limits<double>::quiet_NaN();
const double INF = std::numeric_limits<double>::infinity();

class MovimientoTest : public testing::Test {
protected:
    void SetUp() override { engine::Clock::use_manual(); }
    engine::LogCapture _log;
};

// 12 x 12 open cells of 1 m.
std::shared_ptr<Terreno> abierto() {
    return prueba::dibujado(std::vector<std::string>(12, std::string(12, '.')));
}

// (3, 4) has length 5 and is scaled to (0.6, 0.8), while (0.3, 0.4) is shorter than 1 and keeps
// its length. One component that is not finite zeroes both, so a bad axis cannot leave movement on
// the other.
TEST_F(MovimientoTest, InputIsLimitedToLengthOneInSinglePrecision) {
    struct Caso {
        double ix, iz;
        float x, z;
    };
    const Caso casos[] = {
        {3, 4, 0.6f, 0.8f}, {0.3, 0.4, 0.3f, 0.4f}, {-1, 0, -1.0f, 0.0f},
        {NAN_, 1, 0, 0},    {1, INF, 0, 0},         {-INF, -INF, 0, 0},
    };
    for (const Caso& c : casos) {
        engine::Vector2 v = Movimiento::normalizar(c.ix, c.iz);
        EXPECT_EQ(v, engine::Vector2(c.x, c.z)) << c.ix << ", " << c.iz;
    }
}

TEST_F(MovimientoTest, OpenGroundStepsFollowTheInputAndTheClampedStep) {
    auto t = abierto();
    const Punto inicio{6.5, 6.5};
    struct Caso {
        const char* nombre;
        double ix, iz, dt;
        Punto desplazamiento;  // metres, at 6 m/s
    };
    // At 6 m/s a dt of 0.1 is 0.6 m at full stick, split into 0.36 and 0.48 along (0.6, 0.8). A dt
    // of 0.5 is cut to 0.1; a negative one or NaN gives no step at all, so the character is never
    // moved backwards by time.
    const Caso casos[] = {
        {"zero input", 0, 0, 1.0 / 60, {0, 0}},
        {"full speed along (0.6, 0.8)", 3, 4, 0.1, {0.36, 0.48}},
        {"half stick, half speed", 0.3, 0.4, 0.1, {0.18, 0.24}},
        {"not a number", NAN_, 1, 0.1, {0, 0}},
        {"infinite", INF, 0, 0.1, {0, 0}},
        {"dt above the limit", 0, -1, 0.5, {0, -0.6}},
        {"negative dt", 1, 0, -0.1, {0, 0}},
        {"dt not a number", 1, 0, NAN_, {0, 0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Punto p = Movimiento::aplicar(inicio.x, inicio.y, c.ix, c.iz, c.dt, 6.0, *t);
        EXPECT_NEAR(p.x - inicio.x, c.desplazamiento.x, 1e-6);
        EXPECT_NEAR(p.y - inicio.y, c.desplazamiento.y, 1e-6);
    }
    // Exact equality: the limited dt is 0.1 itself, not a value near it.
    EXPECT_EQ(Movimiento::aplicar(6.5, 6.5, 1, 1, 0.5, 6.0, *t),
              Movimiento::aplicar(6.5, 6.5, 1, 1, 0.1, 6.0, *t));
}

// Walls drawn around a start in cell (5, 5): the drawing is cells 2..8 on both axes of a 12 x 12
// grid. Each case names the try that wins: an axis step (which share of the step is kept) or a
// slide (its angle); neither: the character stays.
TEST_F(MovimientoTest, WallsGiveTheAxisStepsThenTheSlidesInTheirOrder) {
    struct Caso {
        const char* nombre;
        std::vector<std::string> dibujo;
        Punto inicio;
        double velocidad;
        double ix, iz;
        // Cases without a slide use eje, the share of the step kept on each axis; {0, 0} means
        // staying in place.
        double giro;  // degrees; NaN: not a slide
        Punto eje;
    };
    const double NO = NAN_;
    const std::string libre = ".......";
    // In the 30 m/s cases the step is 3 m. The full step from (5.5, 5.5) ends in cell 8, both 35
    // degree slides in cell 7 and +70 at about (5.85, 6.46), all drawn blocked; -70 ends at (5.85,
    // 4.54), which is open until the last case blocks it too.
    const Caso casos[] = {
        {"diagonal into a wall that blocks z: x alone",
         {libre, libre, libre, libre, "#######", libre, libre},
         {5.5, 5.9},
         6,
         1,
         1,
         NO,
         {1, 0}},
        {"diagonal into a wall that blocks x: z alone",
         std::vector<std::string>(7, "....#.."),
         {5.9, 5.5},
         6,
         1,
         1,
         NO,
         {0, 1}},
        {"straight into a wall: +35",
         {libre, libre, libre, "....#..", libre, libre, libre},
         {5.9, 5.9},
         6,
         1,
         0,
         35,
         {}},
        {"+35 blocked: -35",
         {libre, libre, libre, "....#..", libre, libre, libre},
         {5.9, 5.1},
         6,
         1,
         0,
         -35,
         {}},
        {"both 35 blocked: +70",
         {libre, libre, "....#..", "....#..", "....#..", libre, libre},
         {5.9, 5.5},
         6,
         1,
         0,
         70,
         {}},
        {"+70 blocked: -70",
         {libre, libre, ".....#.", "......#", "...#.#.", libre, libre},
         {5.5, 5.5},
         30,
         1,
         0,
         -70,
         {}},
        {"boxed in on every candidate: stays",
         {libre, libre, "...#.#.", "......#", "...#.#.", libre, libre},
         {5.5, 5.5},
         30,
         1,
         0,
         NO,
         {0, 0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<std::string> filas(12, std::string(12, '.'));
        // Row k of the drawing becomes z cell k + 2 and its character i x cell i + 2, so the start
        // cell (5, 5) is the middle of the drawing.
        for (size_t k = 0; k < 7; ++k) filas[k + 2].replace(2, 7, c.dibujo[k]);
        auto t = prueba::dibujado(filas);
        const double dt = 0.1, paso = c.velocidad * dt;
        const engine::Vector2 d = Movimiento::normalizar(c.ix, c.iz);
        Punto esperado = c.inicio + Punto(d.x * c.eje.x, d.y * c.eje.y) * paso;
        // NaN is unequal to itself, so the marker has to be tested with isnan.
        if (!std::isnan(c.giro)) {
            const double a = c.giro * PI / 180, co = std::cos(a), s = std::sin(a);
            // A slide turns the step by the angle and shortens it by the angle's cosine: 0.6 m at
            // 35 degrees becomes about 0.49 m.
            esperado = c.inicio + Punto(d.x * co - d.y * s, d.x * s + d.y * co) * paso * co;
        }
        Punto p = Movimiento::aplicar(c.inicio.x, c.inicio.y, c.ix, c.iz, dt, c.velocidad, *t);
        EXPECT_NEAR(p.x, esperado.x, 1e-9);
        EXPECT_NEAR(p.y, esperado.y, 1e-9);
    }
}

TEST_F(MovimientoTest, ZeroInputOnABlockedCellStays) {
    auto t = prueba::dibujado({"...", ".#.", "..."});
    EXPECT_EQ(Movimiento::aplicar(1.5, 1.5, 0, 0, 0.1, 6, *t), Punto(1.5, 1.5));
    // The step of 0.0006 m ends inside the same blocked cell, whichever way it is turned, so no
    // candidate is accepted.
    EXPECT_EQ(Movimiento::aplicar(1.5, 1.5, 0.001, 0, 0.1, 6, *t), Punto(1.5, 1.5));
}

TEST_F(MovimientoTest, HeadingFacesAlongTheDisplacement) {
    struct Caso {
        double dx, dz, rumbo;
    };
    // Heading 0 faces -z. The fourth move but one, 0.00009 on both axes, is about 0.00013 m long
    // and still keeps the current 0.25, while 0.0002 on one axis sets a new heading.
    const Caso casos[] = {
        {0, -1, 0},           {1, 0, -PI / 2},           {-1, 0, PI / 2},
        {0, 1, PI},           {0.00009, -0.00009, 0.25},  // too small: the current heading
        {0.0002, 0, -PI / 2},
    };
    for (const Caso& c : casos) {
        const double h = Movimiento::rumbo(c.dx, c.dz, 0.25);
        // Straight back may come out as pi or -pi, so the size is compared here and the sign is
        // settled by the dot product below.
        EXPECT_NEAR(std::abs(h), std::abs(c.rumbo), 1e-12) << c.dx << ", " << c.dz;
        if (h != 0.25) {  // facing direction (-sin h, -cos h) points along the move
            EXPECT_GT(-std::sin(h) * c.dx - std::cos(h) * c.dz, 0.0);
        }
    }
}

// 40 x 10 cells with a gap three cells wide at x 20..23 across the whole grid.
std::shared_ptr<Terreno> con_foso() {
    std::string fila = std::string(20, '.') + "###" + std::string(17, '.');
    return prueba::dibujado(std::vector<std::string>(10, fila));
}

TEST_F(MovimientoTest, JumpLandsOnConnectedGroundPulledBackFromTheAim) {
    auto foso = con_foso();
    auto llano = Terreno::cargar("", {20.0f, 20.0f});
    struct Caso {
        const char* nombre;
        // A reference: the terrains above have to outlive the table.
        const Terreno& suelo;
        Punto desde, apunta;
        double alcance;
        std::optional<Punto> llega;
    };
    // From 17.5 the 8 m range reaches 25.5, open ground beyond the gap but not connected to the
    // start, so the landing is pulled back to 19.75, just short of the gap at 20. From 19.5 the
    // shortest jump of 1 m already ends in the gap. On the flat zone 9.75 is likewise a quarter of
    // a metre short of 10, and the range of 1e12 must not make the search run on.
    const Caso casos[] = {
        {"aim closer than the shortest jump", *foso, {10.5, 5.5}, {11.4, 5.5}, 8, std::nullopt},
        {"aim beyond the range: the range", *foso, {10.5, 5.5}, {30.5, 5.5}, 8, Punto{18.5, 5.5}},
        {"across the gap: back to the near side",
         *foso,
         {17.5, 5.5},
         {27.5, 5.5},
         8,
         Punto{19.75, 5.5}},
        {"at the gap's edge: nothing connected 1 m out",
         *foso,
         {19.5, 5.5},
         {29.5, 5.5},
         8,
         std::nullopt},
        {"aim not a number", *foso, {10.5, 5.5}, {NAN_, 5.5}, 8, std::nullopt},
        {"start on blocked ground", *foso, {21.5, 5.5}, {12.5, 5.5}, 8, std::nullopt},
        {"flat: farthest point inside the zone", *llano, {0, 0}, {50, 0}, 30, Punto{9.75, 0}},
        {"flat: huge range ends", *llano, {0, 0}, {1e9, 0}, 1e12, Punto{9.75, 0}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        auto r = Movimiento::destino_salto(c.suelo, c.desde.x, c.desde.y, c.apunta.x, c.apunta.y,
                                           c.alcance);
        // Stops on a mismatch, since the comparison below reads the expected landing whenever
        // there is a result.
        ASSERT_EQ(r.has_value(), c.llega.has_value());
        if (r) {
            EXPECT_NEAR(r->x, c.llega->x, 1e-9);
            EXPECT_NEAR(r->y, c.llega->y, 1e-9);
        }
    }
}

}  // namespace

#include "world/actors/ruta.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/terreno.h"

using engine::Vector2;
using tolvane::Ruta;
using tolvane::Terreno;
using Camino = std::vector<Vector2>;

namespace {

class RutaTest : public testing::Test {
protected:
    void SetUp() override { engine::Clock::use_manual(); }
    engine::LogCapture _log;
};

// Every leg, from the start through each waypoint, walkable when sampled every 5 cm.
bool tramos_libres(const Terreno& t, Vector2 desde, const Camino& c) {
    Vector2 a = desde;
    for (Vector2 b : c) {
        const int n = std::max(1, int(glm::length(b - a) / 0.05f));
        for (int s = 1; s <= n; ++s) {
            Vector2 p = a + (b - a) * (float(s) / float(n));
            if (!t.caminable(p.x, p.y)) return false;
        }
        a = b;
    }
    return true;
}

TEST_F(RutaTest, FlatGroundAnswersEveryDestinationWithItself) {
    auto r = Ruta::para(Terreno::cargar("", {20.0f, 20.0f}));
    EXPECT_FALSE(r->tiene_rejilla());
    for (Vector2 hasta : {Vector2(3, 4), Vector2(500, -900)})
        EXPECT_EQ(r->camino({0, 0}, hasta), Camino{hasta});
}

// A wall from z = 1 to 6 at x = 4 between the start and the goal.
const std::vector<std::string> MURO = {
    "..........", "....#.....", "....#.....", "....#.....",
    "....#.....", "....#.....", "..........",
};

TEST_F(RutaTest, RoutesAroundBlockedCellsInFewStraightLegs) {
    auto t = prueba::dibujado(MURO);
    auto r = Ruta::para(t);
    ASSERT_TRUE(r->tiene_rejilla());
    EXPECT_EQ(r->tam(), engine::Vector2i(10, 7));

    EXPECT_EQ(r->camino({1.5f, 3.5f}, {3.2f, 5.9f}), Camino{Vector2(3.2f, 5.9f)});  // in sight

    const Vector2 desde{1.5f, 3.5f}, hasta{8.5f, 3.5f};
    Camino c = r->camino(desde, hasta);
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.back(), hasta);
    EXPECT_NE(c.front(), desde);
    EXPECT_TRUE(tramos_libres(*t, desde, c));
    EXPECT_LE(c.size(), 3u);  // round one end of the wall, not cell by cell
}

TEST_F(RutaTest, BlockedOrOutsideEndsAreMovedToAFreeCell) {
    // A 3 x 3 block at cells (6..8, 2..4) and one blocked cell at (3, 3).
    auto t = prueba::dibujado({
        "...........",
        "...........",
        "......###..",
        "...#..###..",
        "......###..",
        "...........",
    });
    auto r = Ruta::para(t);
    // Goal inside the block: the first free cell on the line back toward the start's cell.
    // From (1, 1) toward (7, 3): (6, 3) is blocked, (5, 2) is free.
    EXPECT_EQ(r->camino({1.5f, 1.5f}, {7.5f, 3.5f}), Camino{Vector2(5.5f, 2.5f)});
    // Goal beyond the grid: clamped to the border cell (10, 1), then backed off one cell.
    Camino fuera = r->camino({8.2f, 1.5f}, {50.0f, 1.5f});
    EXPECT_EQ(fuera, Camino{Vector2(9.5f, 1.5f)});
    // Start on a blocked cell: the route leaves from the nearest free cell (ring order puts
    // (2, 2) first), and the start still leads the legs.
    Camino c = r->camino({3.5f, 3.5f}, {4.5f, 0.5f});
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.front(), Vector2(2.5f, 2.5f));
    EXPECT_EQ(c.back(), Vector2(4.5f, 0.5f));
}

TEST_F(RutaTest, NoRouteBetweenSeparateAreasNorThroughADiagonalCorner) {
    struct Caso {
        const char* nombre;
        std::vector<std::string> dibujo;
        Vector2 desde, hasta;
    };
    const Caso casos[] = {
        {"a wall across the grid", {"...#...", "...#...", "...#..."}, {0.5f, 1.5f}, {6.5f, 1.5f}},
        {"two areas touching at a corner",
         {"..#....", "..#....", "##.....", "#......"},
         {0.5f, 0.5f},
         {5.5f, 3.5f}},
        {"start sealed in",
         {".......", ".###...", ".#.#...", ".###..."},
         {2.5f, 2.5f},
         {6.5f, 0.5f}},
    };
    for (const Caso& c : casos) {
        auto r = Ruta::para(prueba::dibujado(c.dibujo));
        EXPECT_TRUE(r->camino(c.desde, c.hasta).empty()) << c.nombre;
    }
    auto r = Ruta::para(prueba::dibujado(MURO));
    EXPECT_TRUE(r->camino({std::nanf(""), 1.0f}, {8.5f, 3.5f}).empty());
}

TEST_F(RutaTest, TheGridKeepsTheMaskOfWhenItWasMade) {
    // A wall with a gate at cell (4, 3).
    auto t = prueba::dibujado({
        "....#.....",
        "....#.....",
        "....#.....",
        "..........",
        "....#.....",
        "....#.....",
    });
    auto r = Ruta::para(t);
    t->marcar_segmento(glm::dvec2(4.5, 3.5), glm::dvec2(4.5, 3.5), 0.8, 0);  // the gate shuts
    EXPECT_FALSE(t->caminable(4.5, 3.5));
    // The route still runs through the gate (the grid's copy), though walking will stop there.
    Camino c = r->camino({1.5f, 1.5f}, {8.5f, 1.5f});
    ASSERT_FALSE(c.empty());
    EXPECT_EQ(c.back(), Vector2(8.5f, 1.5f));
    EXPECT_FALSE(tramos_libres(*t, {1.5f, 1.5f}, c));
}

}  // namespace

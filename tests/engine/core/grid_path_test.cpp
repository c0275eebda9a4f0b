#include "engine/core/grid_path.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <queue>

#include "engine/core/rng.h"

using engine::GridPath;
using engine::Vector2i;

namespace {

// Reference: plain Dijkstra with the same moves, for the optimal cost (infinity: no path).
double dijkstra(const GridPath& g, Vector2i from, Vector2i to) {
    const int w = g.width(), h = g.height();
    std::vector<double> dist(size_t(w * h), INFINITY);
    using Item = std::pair<double, int>;
    std::priority_queue<Item, std::vector<Item>, std::greater<>> open;
    if (g.is_blocked(from) || g.is_blocked(to)) return INFINITY;
    dist[size_t(from.y * w + from.x)] = 0;
    open.push({0, from.y * w + from.x});
    while (!open.empty()) {
        auto [d, c] = open.top();
        open.pop();
        if (d > dist[size_t(c)]) continue;
        const int x = c % w, y = c / w;
        if (Vector2i(x, y) == to) return d;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) {
                if (!dx && !dy) continue;
                Vector2i n{x + dx, y + dy};
                if (g.is_blocked(n)) continue;
                if (dx && dy && (g.is_blocked({x + dx, y}) || g.is_blocked({x, y + dy}))) continue;
                double nd = d + (dx && dy ? std::sqrt(2.0) : 1.0);
                if (nd < dist[size_t(n.y * w + n.x)]) {
                    dist[size_t(n.y * w + n.x)] = nd;
                    open.push({nd, n.y * w + n.x});
                }
            }
    }
    return INFINITY;
}

// A path of king moves over free cells, never cutting a corner; its length.
double comprobar(const GridPath& g, const std::vector<Vector2i>& path) {
    double largo = 0;
    for (size_t n = 0; n < path.size(); ++n) {
        EXPECT_FALSE(g.is_blocked(path[n]));
        if (n == 0) continue;
        Vector2i d = path[n] - path[n - 1];
        EXPECT_TRUE(std::abs(d.x) <= 1 && std::abs(d.y) <= 1 && (d.x || d.y));
        if (d.x && d.y) {
            EXPECT_FALSE(g.is_blocked({path[n - 1].x + d.x, path[n - 1].y}));
            EXPECT_FALSE(g.is_blocked({path[n - 1].x, path[n - 1].y + d.y}));
        }
        largo += (d.x && d.y) ? std::sqrt(2.0) : 1.0;
    }
    return largo;
}

// One finder reused across grids and queries: its kept buffers must not leak between searches.
TEST(GridPathTest, FindsOptimalPathsLikeDijkstraAndAgreesOnUnreachable) {
    GridPath g;
    int sin_camino = 0, con_camino = 0;
    for (uint64_t semilla : {1u, 2u, 3u, 4u}) {
        engine::Rng rng(semilla);
        const int w = 20 + int(semilla) * 7, h = 15 + int(semilla) * 3;
        const double densidad = 0.15 + 0.08 * double(semilla);
        g.resize(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) g.set_blocked({x, y}, rng.randf() < densidad);
        for (int q = 0; q < 30; ++q) {
            Vector2i a{int(rng.randi_range(0, w - 1)), int(rng.randi_range(0, h - 1))};
            Vector2i b{int(rng.randi_range(0, w - 1)), int(rng.randi_range(0, h - 1))};
            g.set_blocked(a, false);
            g.set_blocked(b, false);
            const double esperado = dijkstra(g, a, b);
            auto path = g.find_path(a, b);
            SCOPED_TRACE(testing::Message()
                         << semilla << ": " << a.x << "," << a.y << " -> " << b.x << "," << b.y);
            if (std::isinf(esperado)) {
                EXPECT_TRUE(path.empty());
                ++sin_camino;
                continue;
            }
            ++con_camino;
            ASSERT_FALSE(path.empty());
            EXPECT_EQ(path.front(), a);
            EXPECT_EQ(path.back(), b);
            EXPECT_NEAR(comprobar(g, path), esperado, 1e-3);
            EXPECT_NEAR(g.last_cost(), esperado, 1e-3);
        }
    }
    EXPECT_GT(sin_camino, 0);  // the densities give both kinds of query
    EXPECT_GT(con_camino, 0);
}

// Long searches: a winding corridor whose route is far longer than the straight line (its f
// climbs through every band of the open list and past the last), and a large random grid.
TEST(GridPathTest, LongWindingAndLargeRandomGridsStayOptimal) {
    struct Caso {
        const char* nombre;
        int w, h;
        std::function<bool(int, int)> bloqueada;
        std::vector<std::pair<Vector2i, Vector2i>> consultas;
    };
    // Walls on every odd row, open at the right end on rows 1, 5, 9... and at the left on the
    // others: the way from the top to the bottom runs the whole width on every other row.
    auto serpiente = [](int x, int y) {
        if (y % 2 == 0) return false;
        return (y / 2) % 2 == 0 ? x != 79 : x != 0;
    };
    engine::Rng rng(9);
    std::vector<uint8_t> azar(200 * 200);
    for (auto& b : azar) b = rng.randf() < 0.3;
    std::vector<std::pair<Vector2i, Vector2i>> al_azar;
    for (int q = 0; q < 12; ++q)
        al_azar.push_back({{int(rng.randi_range(0, 199)), int(rng.randi_range(0, 199))},
                           {int(rng.randi_range(0, 199)), int(rng.randi_range(0, 199))}});
    const Caso casos[] = {
        {"winding",
         80,
         60,
         serpiente,
         {{{0, 0}, {0, 58}}, {{40, 0}, {79, 59}}, {{5, 58}, {70, 2}}}},
        {"random 30 %", 200, 200, [&](int x, int y) { return azar[size_t(y * 200 + x)] != 0; },
         al_azar},
    };
    GridPath g;
    for (const Caso& c : casos) {
        g.resize(c.w, c.h);
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) g.set_blocked({x, y}, c.bloqueada(x, y));
        for (const auto& [a, b] : c.consultas) {
            g.set_blocked(a, false);
            g.set_blocked(b, false);
            SCOPED_TRACE(testing::Message()
                         << c.nombre << ": " << a.x << "," << a.y << " -> " << b.x << "," << b.y);
            const double esperado = dijkstra(g, a, b);
            auto path = g.find_path(a, b);
            if (std::isinf(esperado)) {
                EXPECT_TRUE(path.empty());
                continue;
            }
            ASSERT_FALSE(path.empty());
            EXPECT_EQ(path.front(), a);
            EXPECT_EQ(path.back(), b);
            EXPECT_NEAR(comprobar(g, path), esperado, 1e-3 * esperado);
            EXPECT_NEAR(g.last_cost(), esperado, 1e-3 * esperado);
        }
    }
}

TEST(GridPathTest, EndsAndCorners) {
    GridPath g(4, 4);
    EXPECT_EQ(g.find_path({1, 1}, {1, 1}), (std::vector<Vector2i>{{1, 1}}));
    EXPECT_EQ(g.find_path({0, 0}, {3, 3}).size(), 4u);  // straight diagonal
    // Two blocked cells that touch at a corner: the diagonal between the free ones is shut.
    g.set_blocked({1, 0}, true);
    g.set_blocked({0, 1}, true);
    EXPECT_TRUE(g.find_path({0, 0}, {1, 1}).empty());
    g.set_blocked({1, 0}, false);
    EXPECT_EQ(g.find_path({0, 0}, {1, 1}), (std::vector<Vector2i>{{0, 0}, {1, 0}, {1, 1}}));
    // Blocked or outside ends.
    EXPECT_TRUE(g.find_path({0, 1}, {3, 3}).empty());
    EXPECT_TRUE(g.find_path({3, 3}, {0, 1}).empty());
    EXPECT_TRUE(g.find_path({-1, 0}, {3, 3}).empty());
    EXPECT_TRUE(g.find_path({0, 0}, {4, 0}).empty());
    EXPECT_TRUE(g.is_blocked({9, 9}));

    // Another free-cell test over the same size: only the top row.
    std::vector<Vector2i> out;
    EXPECT_TRUE(g.find_path_with(
        {0, 0}, {3, 0}, [](int, int y) { return y == 0; }, out));
    EXPECT_EQ(out.size(), 4u);

    GridPath vacia(0, 5);
    EXPECT_TRUE(vacia.find_path({0, 0}, {0, 0}).empty());
}

}  // namespace

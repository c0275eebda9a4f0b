// The ground's hot paths: height and walk queries, the movement step, and routes on a 512 x 512
// grid with 30 % of its cells blocked at random, where the A* finder is timed against a textbook
// Dijkstra over every pair of the same query set in the same run (the counter "dijkstra/astar" is
// how many times slower the plain search is).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/core/grid_path.h"
#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "world/actors/movimiento.h"
#include "world/actors/ruta.h"
#include "world/scenery/terreno.h"

namespace {

using engine::Vector2i;
using tolvane::Terreno;

constexpr int LADO = 512;  // cells per side
constexpr double BLOQUEADAS = 0.30;

void poner(engine::Bytes& b, const void* v) {
    const uint8_t* p = static_cast<const uint8_t*>(v);
    b.insert(b.end(), p, p + 4);
}

// A 512 x 512-cell terrain of rolling heights, 30 % of its cells blocked at random, the start
// corner left open.
std::shared_ptr<Terreno> terreno() {
    static std::shared_ptr<Terreno> t = [] {
        engine::Rng rng(7);
        const int32_t nx = LADO + 1, nz = LADO + 1;
        const float celda = 1.0f, ox = -256.0f, oz = -256.0f;
        engine::Bytes b = {'Q', 'Z', 'T', '1'};
        poner(b, &nx);
        poner(b, &nz);
        poner(b, &celda);
        poner(b, &ox);
        poner(b, &oz);
        for (int k = 0; k < nz; ++k)
            for (int i = 0; i < nx; ++i) {
                float h = float(3.0 * std::sin(i * 0.05) * std::cos(k * 0.04) + rng.randf());
                poner(b, &h);
            }
        for (int n = 0; n < LADO * LADO; ++n) b.push_back(rng.randf() < BLOQUEADAS ? 0 : 1);
        return Terreno::desde_bytes(b, "banco", {0.0f, 0.0f}, "banco.qzt");
    }();
    return t;
}

// Points spread over the grid and a little beyond it.
std::vector<glm::dvec2> puntos(size_t n) {
    engine::Rng rng(11);
    std::vector<glm::dvec2> out(n);
    for (auto& p : out) p = {rng.randf_range(-260, 260), rng.randf_range(-260, 260)};
    return out;
}

void BM_Altura(benchmark::State& state) {
    auto t = terreno();
    const auto ps = puntos(4096);
    size_t i = 0;
    for (auto _ : state) {
        const glm::dvec2& p = ps[i++ & 4095];
        benchmark::DoNotOptimize(t->altura(p.x, p.y));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Altura);

void BM_Caminable(benchmark::State& state) {
    auto t = terreno();
    const auto ps = puntos(4096);
    size_t i = 0;
    for (auto _ : state) {
        const glm::dvec2& p = ps[i++ & 4095];
        benchmark::DoNotOptimize(t->caminable(p.x, p.y));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Caminable);

// One fixed tick of a walker that turns every second, so walls and slides come up often.
void BM_PasoDeMovimiento(benchmark::State& state) {
    auto t = terreno();
    engine::Rng rng(3);
    glm::dvec2 p{-255.5, -255.5};
    double ix = 1.0, iz = 0.4;
    int64_t tick = 0;
    for (auto _ : state) {
        if (++tick % 60 == 0) {
            ix = rng.randf_range(-1, 1);
            iz = rng.randf_range(-1, 1);
        }
        p = tolvane::Movimiento::aplicar(p.x, p.y, ix, iz, 1.0 / 60.0, 6.0, *t);
        benchmark::DoNotOptimize(p);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PasoDeMovimiento);

// Query pairs between random cells of the largest connected area (edge steps, which is what
// moves without corner cutting connect): unreachable goals would time a flood of the whole area.
std::vector<std::pair<Vector2i, Vector2i>> consultas(const engine::GridPath& g, size_t n) {
    std::vector<int32_t> zona(size_t(LADO) * LADO, -1);
    std::vector<int32_t> pila;
    int32_t mayor = -1;
    size_t tam_mayor = 0;
    for (int32_t c = 0, etiqueta = 0; c < LADO * LADO; ++c) {
        if (zona[size_t(c)] >= 0 || g.is_blocked({c % LADO, c / LADO})) continue;
        size_t tam = 0;
        zona[size_t(c)] = etiqueta;
        pila.assign(1, c);
        while (!pila.empty()) {
            const int32_t p = pila.back();
            pila.pop_back();
            ++tam;
            const int x = p % LADO, y = p / LADO;
            for (Vector2i v :
                 {Vector2i(x + 1, y), Vector2i(x - 1, y), Vector2i(x, y + 1), Vector2i(x, y - 1)}) {
                if (g.is_blocked(v) || zona[size_t(v.y * LADO + v.x)] >= 0) continue;
                zona[size_t(v.y * LADO + v.x)] = etiqueta;
                pila.push_back(v.y * LADO + v.x);
            }
        }
        if (tam > tam_mayor) {
            tam_mayor = tam;
            mayor = etiqueta;
        }
        ++etiqueta;
    }
    engine::Rng rng(5);
    auto celda = [&] {
        for (;;) {
            Vector2i c{int(rng.randi_range(0, LADO - 1)), int(rng.randi_range(0, LADO - 1))};
            if (zona[size_t(c.y * LADO + c.x)] == mayor) return c;
        }
    };
    std::vector<std::pair<Vector2i, Vector2i>> out(n);
    for (auto& q : out) q = {celda(), celda()};
    return out;
}

engine::GridPath rejilla() {
    auto t = terreno();
    engine::GridPath g(LADO, LADO);
    for (int k = 0; k < LADO; ++k)
        for (int i = 0; i < LADO; ++i)
            if (t->mascara()[size_t(k) * LADO + size_t(i)] != 1) g.set_blocked({i, k}, true);
    return g;
}

// The reference: textbook Dijkstra (binary heap, lazy deletion) with the same moves and costs,
// stopping when the goal is settled. Like the A* finder it reads a flat byte grid, keeps its
// buffers between queries behind a search stamp and records parents, so only the search differs.
class Dijkstra {
public:
    explicit Dijkstra(const engine::GridPath& g)
        : _libre(size_t(LADO) * LADO),
          _dist(_libre.size()),
          _parent(_libre.size()),
          _sello(_libre.size(), 0) {
        for (int32_t c = 0; c < LADO * LADO; ++c)
            _libre[size_t(c)] = !g.is_blocked({c % LADO, c / LADO});
    }

    // The cost of the cheapest route, or infinity.
    float camino(Vector2i from, Vector2i to) {
        ++_marca;
        _open.clear();
        auto push = [this](float d, int32_t c) {
            _open.push_back({d, c});
            std::push_heap(_open.begin(), _open.end(), std::greater<>{});
        };
        const int32_t start = from.y * LADO + from.x, goal = to.y * LADO + to.x;
        visitar(start, 0.0f, -1);
        push(0.0f, start);
        float coste = INFINITY;
        while (!_open.empty()) {
            std::pop_heap(_open.begin(), _open.end(), std::greater<>{});
            const auto [d, c] = _open.back();
            _open.pop_back();
            if (d > _dist[size_t(c)]) continue;
            if (c == goal) {
                coste = d;
                break;
            }
            const int x = c % LADO, y = c / LADO;
            const bool w = x > 0 && _libre[size_t(c - 1)];
            const bool e = x + 1 < LADO && _libre[size_t(c + 1)];
            const bool n = y > 0 && _libre[size_t(c - LADO)];
            const bool s = y + 1 < LADO && _libre[size_t(c + LADO)];
            auto relajar = [&](int32_t v, float paso) {
                const float nd = d + paso;
                if (_sello[size_t(v)] == _marca && nd >= _dist[size_t(v)]) return;
                visitar(v, nd, c);
                push(nd, v);
            };
            const float diag = engine::GridPath::DIAGONAL;
            if (w) relajar(c - 1, 1.0f);
            if (e) relajar(c + 1, 1.0f);
            if (n) relajar(c - LADO, 1.0f);
            if (s) relajar(c + LADO, 1.0f);
            if (w && n && _libre[size_t(c - LADO - 1)]) relajar(c - LADO - 1, diag);
            if (e && n && _libre[size_t(c - LADO + 1)]) relajar(c - LADO + 1, diag);
            if (w && s && _libre[size_t(c + LADO - 1)]) relajar(c + LADO - 1, diag);
            if (e && s && _libre[size_t(c + LADO + 1)]) relajar(c + LADO + 1, diag);
        }
        return coste;
    }

private:
    void visitar(int32_t c, float d, int32_t padre) {
        _sello[size_t(c)] = _marca;
        _dist[size_t(c)] = d;
        _parent[size_t(c)] = padre;
    }

    std::vector<uint8_t> _libre;
    std::vector<float> _dist;
    std::vector<int32_t> _parent;
    std::vector<uint32_t> _sello;
    uint32_t _marca = 0;
    std::vector<std::pair<float, int32_t>> _open;
};

// Every iteration routes every pair of the set with each search, each timed on its own; the
// counters are milliseconds per route and "dijkstra/astar", how many times slower the plain
// search is. Both must find the same costs, or the run stops.
void BM_RutasAEstrellaFrenteADijkstra(benchmark::State& state) {
    engine::GridPath g = rejilla();
    Dijkstra dijkstra(g);
    const auto qs = consultas(g, 128);
    std::vector<float> costes(qs.size());
    std::vector<Vector2i> camino;
    using Reloj = std::chrono::steady_clock;
    Reloj::duration t_astar{}, t_dijkstra{};
    int64_t expandidas = 0;
    for (auto _ : state) {
        const auto t0 = Reloj::now();
        for (size_t i = 0; i < qs.size(); ++i) {
            g.find_path(qs[i].first, qs[i].second, camino);
            costes[i] = g.last_cost();
            expandidas += g.last_expanded();
        }
        const auto t1 = Reloj::now();
        for (size_t i = 0; i < qs.size(); ++i) {
            const float d = dijkstra.camino(qs[i].first, qs[i].second);
            if (std::abs(d - costes[i]) > 1e-3f) {
                state.SkipWithError("A* and Dijkstra disagree on a route's cost");
                return;
            }
        }
        const auto t2 = Reloj::now();
        t_astar += t1 - t0;
        t_dijkstra += t2 - t1;
    }
    const double rutas = double(state.iterations()) * double(qs.size());
    const double sa = std::chrono::duration<double>(t_astar).count();
    const double sd = std::chrono::duration<double>(t_dijkstra).count();
    state.counters["astar_ms"] = 1e3 * sa / rutas;
    state.counters["dijkstra_ms"] = 1e3 * sd / rutas;
    state.counters["dijkstra/astar"] = sd / sa;
    state.counters["astar_cells"] = double(expandidas) / rutas;
}
BENCHMARK(BM_RutasAEstrellaFrenteADijkstra)->Unit(benchmark::kMillisecond);

// A click-to-move route as the player asks for it: line test, grid search, string pulling.
void BM_RutaCamino(benchmark::State& state) {
    auto t = terreno();
    auto ruta = tolvane::Ruta::para(t);
    const auto qs = consultas(rejilla(), 256);
    size_t i = 0;
    for (auto _ : state) {
        const auto& [a, b] = qs[i++ % qs.size()];
        auto c = ruta->camino({a.x - 255.5f, a.y - 255.5f}, {b.x - 255.5f, b.y - 255.5f});
        benchmark::DoNotOptimize(c.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_RutaCamino)->Unit(benchmark::kMillisecond);

}  // namespace

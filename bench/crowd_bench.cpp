// The town crowd's cost on the CPU, headless: the hub's 40 people walking with avoidance, the
// crowd's step alone and the whole frame with their bodies' animation, in touch mode's 25 and in
// a 160-person layout (the hub five times over, a little apart, and more vendors), which shows how
// avoidance, comparing everyone with everyone, grows. Target: the 40-person step well under 1 ms.
// Then, in a window (llvmpipe under Xvfb), the frame of a 512 x 512 turntable preview with a
// dressed character, with 4x multisampling and without it.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/ventana.h"
#include "core/game_config.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/sub_viewport.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/vecindario.h"
#include "world/actors/vitrina.h"
#include "world/scenery/terreno.h"

using engine::Array;
using engine::Dictionary;
using tolvane::Vecindario;

namespace {

const std::filesystem::path ASSETS = TOLVANE_ASSETS_DIR;
constexpr double CUADRO = 1.0 / 60.0;
constexpr int COPIAS = 5;
constexpr int PERSONAS_GRANDE = 160;

// The hub's layout `COPIAS` times, each copy 1.3 m further east, padded with vendors.
Dictionary red_grande() {
    const Dictionary& hub = Vecindario::red_hub();
    Dictionary nodos, paradas, sitios;
    Array aristas, patrullas, vendedores, corrillos;
    auto mover = [](const engine::Variant& p, double dx) {
        const Array a = p.to_array();
        return Array{a[0].to_float() + dx, a[1].to_float()};
    };
    int personas = 0;
    for (int k = 0; k < COPIAS; ++k) {
        const double dx = 1.3 * k;
        const std::string s = "_" + std::to_string(k);
        for (const auto& [n, p] : hub.get("nodos", Dictionary()).to_dictionary())
            nodos[n.to_string() + s] = mover(p, dx);
        for (const auto& a : hub.get("aristas", Array()).to_array())
            aristas.push_back(
                Array{a.to_array()[0].to_string() + s, a.to_array()[1].to_string() + s});
        for (const auto& [n, d] : hub.get("paradas", Dictionary()).to_dictionary())
            paradas[n.to_string() + s] = d;
        for (const auto& [n, l] : hub.get("sitios", Dictionary()).to_dictionary()) {
            Array m;
            for (const auto& p : l.to_array()) m.push_back(mover(p, dx));
            sitios[n.to_string() + s] = m;
        }
        for (const auto& p : hub.get("patrullas", Array()).to_array()) {
            Array ruta;
            for (const auto& n : p.to_dictionary().get("ruta", Array()).to_array())
                ruta.push_back(n.to_string() + s);
            patrullas.push_back(
                Dictionary{{"ruta", ruta}, {"bucle", p.to_dictionary().get("bucle", false)}});
            ++personas;
        }
        for (const auto& v : hub.get("vendedores", Array()).to_array()) {
            vendedores.push_back(Array{mover(v.to_array()[0], dx), v.to_array()[1]});
            ++personas;
        }
        for (const auto& g : hub.get("corrillos", Array()).to_array()) {
            Array m;
            for (const auto& p : g.to_array()) m.push_back(mover(p, dx));
            corrillos.push_back(m);
            personas += int(m.size());
        }
    }
    personas += Vecindario::PASEANTES;
    for (int i = 0; personas < PERSONAS_GRANDE; ++i, ++personas)
        vendedores.push_back(Array{Array{-20.0 + 2.0 * i, 30.0}, Array{0.0, 1.0}});
    return Dictionary{{"nodos", nodos},        {"aristas", aristas},     {"paradas", paradas},
                      {"sitios", sitios},      {"patrullas", patrullas}, {"vendedores", vendedores},
                      {"corrillos", corrillos}};
}

enum Modo { ESCRITORIO, TACTIL, GRANDE };

struct Pueblo {
    engine::LogCapture quiet;
    std::unique_ptr<engine::SceneTree> tree;
    Vecindario* v = nullptr;
    engine::Node3D* yo = nullptr;
    double t = 0.0;

    explicit Pueblo(Modo modo) {
        engine::Clock::use_manual();
        engine::Paths::set_res_root(ASSETS);
        engine::SceneTemplate::register_formats();  // as the program does at start
        std::vector<std::string> args = {"--headless", "--"};
        if (modo == TACTIL) args.push_back("--tactil");
        engine::OS::set_args_for_test(args);
        tree = std::make_unique<engine::SceneTree>();
        tree->root()->add_child(std::make_unique<tolvane::GameConfig>());
        auto* escena = tree->root()->add_child<engine::Node3D>("Escena");
        yo = escena->add_child<engine::Node3D>("Yo");
        v = escena->add_child<Vecindario>();
        v->azar().set_seed(5);
        v->montar(tolvane::Terreno::cargar("", {400.0f, 400.0f}), yo,
                  modo == GRANDE ? red_grande() : Dictionary{});
        // Ten seconds of town life first, so walkers are out on the walkways.
        for (int f = 0; f < 600; ++f) cuadro(true);
    }
    ~Pueblo() {
        tree.reset();
        engine::OS::set_args_for_test({});
    }
    void cuadro(bool animado) {
        // The stand-in player walks a loop through the square.
        t += CUADRO;
        yo->set_position(engine::Vector3(float(8.0 * std::cos(t * 0.2)), 0.0f,
                                         float(32.0 + 10.0 * std::sin(t * 0.2))));
        engine::Clock::advance(CUADRO);
        if (animado)
            tree->frame(CUADRO);
        else
            v->_process(CUADRO);
    }
};

// One frame of the crowd: arg 0 the layout (0 the hub, 1 the hub in touch mode, 2 the 160-person
// layout), arg 1 whether the bodies animate too (the tree's whole frame) or the crowd steps alone.
void BM_Vecindario(benchmark::State& state) {
    Pueblo p(Modo(state.range(0)));
    const bool animado = state.range(1) != 0;
    for (auto _ : state) p.cuadro(animado);
    const auto [solapados, parados] = p.v->diagnostico();
    state.counters["personas"] = double(p.v->personas().size());
    state.counters["solapados"] = double(solapados);
    state.counters["parados"] = double(parados);
}
BENCHMARK(BM_Vecindario)
    ->ArgNames({"red", "animado"})
    ->Args({ESCRITORIO, 0})
    ->Args({ESCRITORIO, 1})
    ->Args({TACTIL, 0})
    ->Args({TACTIL, 1})
    ->Args({GRANDE, 0})
    ->Args({GRANDE, 1})
    ->Unit(benchmark::kMicrosecond);

// The frame of a 512 x 512 vitrina turning a dressed guardian, until the GPU is done, with the
// samples per pixel of arg 0 (0 or 4). Nothing else is drawn.
void BM_Vitrina(benchmark::State& state) {
    engine::Renderer* r = bench::renderer("crowd bench");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    engine::LogCapture quiet;
    engine::Clock::use_manual();
    engine::SceneTree tree;
    auto* v = tree.root()->add_child<tolvane::Vitrina>();
    v->set_size({512.0f, 512.0f});
    v->vista()->set_msaa(int(state.range(0)));
    Array espada{std::string("espada"), int64_t(3)};
    v->mostrar("guardian", Dictionary{{"arma", espada}});
    // Uploads and shader builds stay out of the timing.
    for (int i = 0; i < 3; ++i) {
        tree.frame(CUADRO);
        bench::segundos_de(*r, tree);
    }
    double total = 0.0;
    for (auto _ : state) {
        engine::Clock::advance(CUADRO);
        tree.frame(CUADRO);
        const double s = bench::segundos_de(*r, tree);
        total += s;
        state.SetIterationTime(s);
    }
    state.counters["ms_cuadro"] = 1e3 * total / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_Vitrina)
    ->ArgName("msaa")
    ->Arg(0)
    ->Arg(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace

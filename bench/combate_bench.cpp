// What a fight costs the world scene on the CPU: 200 damage events in one frame against 200
// creatures on a headless tree (numbers, impacts, flashes, sounds and shakes), the handlers alone
// and with the frame's tree step over what they built. The scene is not entered: its
// player, HUD stand-in and entities are placed by hand, as the entry would leave them.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/llano.h"
#include "engine/3d/scene_template.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/variant.h"
#include "engine/io/paths.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/entidad.h"
#include "world/actors/jugador_local.h"
#include "world/scene/hud_provisional.h"
#include "world/scene/world.h"
#include "world/scenery/terreno.h"

using engine::Array;
using engine::Dictionary;

namespace {

const std::filesystem::path ASSETS = TOLVANE_ASSETS_DIR;
constexpr int N = 200;
constexpr double CUADRO = 1.0 / 60.0;
constexpr int64_t PROPIO = 100000;

struct Pelea {
    engine::LogCapture quiet;
    engine::SceneTree tree;
    tolvane::World* w = nullptr;
    Dictionary golpes[N];

    Pelea() {
        engine::Clock::use_manual();
        engine::Paths::set_res_root(ASSETS);
        engine::SceneTemplate::register_formats();
        // Without a zone record the entry gives up at once; what it would build is set here.
        w = tree.root()->add_child<tolvane::World>();
        tree.frame(CUADRO);
        w->suelo = bench::llano();
        w->_raiz = w->add_child<engine::Node3D>("Entidades");
        w->yo = w->add_child<tolvane::JugadorLocal>();
        w->yo->eid = PROPIO;
        w->entidades.propio = PROPIO;
        w->_hud = w->add_child<tolvane::HudProvisional>();
        w->_hud->hp_max = 500;
        for (int i = 0; i < N; ++i) {
            w->entidades.aparecer(
                w->_raiz,
                Dictionary{{"id", i + 1},
                           {"kind", "mob"},
                           {"model", "lobo"},
                           {"hp", 1000},
                           {"hp_max", 1000},
                           {"pos", Array{10.0 + (i % 20) * 5.0, 0.0, 10.0 + (i / 20) * 10.0}}},
                w->suelo);
            // Mostly the player's own hits, some critical, a few immune, one in ten on the player.
            golpes[i] = Dictionary{{"id", i % 10 == 9 ? PROPIO : int64_t(i + 1)},
                                   {"hp", 900},
                                   {"amount", 40 + i % 17},
                                   {"crit", i % 4 == 0},
                                   {"immune", i % 23 == 0},
                                   {"by", i % 3 == 0 ? int64_t(7) : PROPIO},
                                   {"fx", Dictionary{{"sangrado", 2.5}}}};
        }
        for (int f = 0; f < 30; ++f) tree.frame(CUADRO);
    }
    void golpear() {
        for (const Dictionary& d : golpes) w->_on_damage(d);
    }
    void cuadro() {
        engine::Clock::advance(CUADRO);
        tree.frame(CUADRO);
    }
};

// One burst of 200 hits in a frame: the handlers, then the tree's step over all they built. The
// effects are let run out (untimed) before the next burst, so every burst finds the same tree.
void BM_DanoRafaga(benchmark::State& state) {
    Pelea p;
    const bool con_cuadro = state.range(0) != 0;
    int nodos = 0;
    for (auto _ : state) {
        p.golpear();
        if (con_cuadro) p.cuadro();
        state.PauseTiming();
        nodos = std::max(nodos, p.tree.get_node_count());
        for (int f = 0; f < 90; ++f) p.cuadro();
        state.ResumeTiming();
    }
    state.counters["nodes_peak"] = double(nodos);
    state.counters["nodes_after"] = double(p.tree.get_node_count());
}
BENCHMARK(BM_DanoRafaga)
    ->ArgName("frame")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);

}  // namespace

// The remote entities' cost on the CPU: 200 entities (players, creatures, NPCs, nodes, chests and
// loot, with their plates) walking circles on a headless tree. Per frame: drawing them at the
// render time alone, the whole frame (drawing and the tree's step, which animates their bodies),
// a 30 Hz snapshot of 200 rows decoded from its wire bytes and applied, and the whole frame with
// that snapshot every second frame at 60 frames a second. Target: the last under 1.5 ms.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/llano.h"
#include "core/msg_pack.h"
#include "engine/3d/scene_template.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/variant.h"
#include "engine/io/paths.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/entidad.h"
#include "world/scenery/terreno.h"

using engine::Array;
using engine::Bytes;
using engine::Dictionary;
using tolvane::Entidad;
using tolvane::TablaEntidades;

namespace {

const std::filesystem::path ASSETS = TOLVANE_ASSETS_DIR;
constexpr int N = 200;
constexpr double CUADRO = 1.0 / 60.0;
constexpr double PERIODO_MS = 1000.0 / 30.0;

// A busy field: half players, a quarter creatures, the rest NPCs, nodes, chests and loot.
Dictionary aparicion(int i) {
    static constexpr const char* CLASES[] = {"guardian", "tirador", "arcanista", "clerigo"};
    static constexpr const char* CRIATURAS[] = {"lobo", "esqueleto", "goblin", "dron"};
    Dictionary d{
        {"id", i + 1},         {"name", "Entidad " + std::to_string(i)},
        {"level", 1 + i % 40}, {"hp", 100},
        {"hp_max", 100},       {"pos", Array{10.0 + (i % 20) * 5.0, 0.0, 10.0 + (i / 20) * 10.0}}};
    if (i % 2 == 0) {
        d["kind"] = "player";
        d["class"] = CLASES[(i / 2) % 4];
        d["guild"] = "LOB";
    } else if (i % 4 == 1) {
        d["kind"] = "mob";
        d["model"] = CRIATURAS[(i / 4) % 4];
    } else {
        static constexpr const char* OTROS[] = {"npc", "node", "chest", "loot"};
        d["kind"] = OTROS[(i / 4) % 4];
        d["role"] = "comerciante";
        d["type"] = "hierro";
    }
    return d;
}

// The snapshot the server would send at server time t: everyone moving on a small circle.
Bytes instantanea(tolvane::MsgPack& codec, double t) {
    Array e;
    for (int i = 0; i < N; ++i) {
        const double a = t * 0.001 + i;
        const double x = 10.0 + (i % 20) * 5.0 + 2.0 * std::cos(a);
        const double z = 10.0 + (i / 20) * 10.0 + 2.0 * std::sin(a);
        e.push_back(int64_t(i + 1));
        e.push_back(int64_t(std::lround(x * 100.0)));
        e.push_back(int64_t(std::lround(z * 100.0)));
        e.push_back(int64_t(std::lround(std::fmod(a * 57.29578 + 90.0, 360.0))));
        e.push_back(int64_t(Entidad::F_MOVIENDO));
        e.push_back(int64_t(100 - i % 30));
    }
    return codec.pack(Dictionary{{"event", "snapshot"}, {"data", Dictionary{{"t", t}, {"e", e}}}});
}

struct Campo {
    engine::LogCapture quiet;
    engine::SceneTree tree;
    tolvane::MsgPack codec;
    TablaEntidades tabla;
    std::shared_ptr<tolvane::Terreno> suelo = bench::llano();
    double local_ms = 0.0;  // the local clock, stepped by frames
    double servidor_ms = 100000.0;
    double siguiente_ms = 0.0;  // the next snapshot's local time

    Campo() {
        engine::Clock::use_manual();
        engine::Paths::set_res_root(ASSETS);
        engine::SceneTemplate::register_formats();  // as the program does at start
        auto* escena = tree.root()->add_child<engine::Node3D>("Escena");
        for (int i = 0; i < N; ++i) tabla.aparecer(escena, aparicion(i), suelo);
        // A second of play so that buffers, clips and the clock estimate are warm.
        for (int f = 0; f < 60; ++f) cuadro(true);
    }
    void recibir() {
        const Bytes b = instantanea(codec, servidor_ms + local_ms);
        const Dictionary m = codec.unpack(b).to_dictionary();
        tabla.instantanea(m.get("data", Dictionary()).to_dictionary(), local_ms);
    }
    void cuadro(bool con_instantaneas, bool con_arbol = true) {
        local_ms += CUADRO * 1000.0;
        engine::Clock::advance(CUADRO);
        if (con_instantaneas && local_ms >= siguiente_ms) {
            recibir();
            siguiente_ms += PERIODO_MS;
        }
        tabla.dibujar(local_ms, CUADRO);
        if (con_arbol) tree.frame(CUADRO);
    }
};

// Drawing 200 entities at the render time (the samples are refilled off the clock).
void BM_EntidadesDibujar(benchmark::State& state) {
    Campo c;
    for (auto _ : state) {
        c.cuadro(false, false);
        if (c.local_ms >= c.siguiente_ms) {
            state.PauseTiming();
            c.recibir();
            c.siguiente_ms += PERIODO_MS;
            state.ResumeTiming();
        }
    }
    state.counters["entities"] = double(c.tabla.size());
}
BENCHMARK(BM_EntidadesDibujar)->Unit(benchmark::kMicrosecond);

// One snapshot of 200 rows: decoded from its bytes and applied.
void BM_Instantanea200(benchmark::State& state) {
    Campo c;
    const Bytes b = instantanea(c.codec, 1e7);
    double t = 1e7;
    for (auto _ : state) {
        Dictionary d = c.codec.unpack(b).to_dictionary().get("data", Dictionary()).to_dictionary();
        // A newer time each round, so the samples are taken, not ignored as repeats.
        t += PERIODO_MS;
        d["t"] = t;
        c.tabla.instantanea(d, c.local_ms);
    }
    state.counters["bytes"] = double(b.size());
}
BENCHMARK(BM_Instantanea200)->Unit(benchmark::kMicrosecond);

// A whole frame: 0 without snapshots (the samples run out and the entities hold), 1 with a 30 Hz
// snapshot arriving every second frame, decoded and applied inside the frame.
void BM_EntidadesCuadro(benchmark::State& state) {
    Campo c;
    const bool con = state.range(0) != 0;
    for (auto _ : state) c.cuadro(con);
    state.counters["entities"] = double(c.tabla.size());
    state.counters["nodes"] = double(c.tree.get_node_count());
    state.counters["warnings"] = double(c.quiet.warnings().size());
}
BENCHMARK(BM_EntidadesCuadro)
    ->ArgName("instantaneas")
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace

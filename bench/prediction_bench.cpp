// The local player's prediction: a move_ack replay of a full pending list against walls, and one
// fixed tick whose walking intent asks for a new route on a 512 x 512 grid.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/variant.h"
#include "world/actors/jugador_local.h"
#include "world/actors/ruta.h"
#include "world/scenery/terreno.h"

namespace {

using engine::Array;
using engine::Dictionary;
using tolvane::JugadorLocal;
using tolvane::Terreno;

void poner(engine::Bytes& b, const void* v) {
    const uint8_t* p = static_cast<const uint8_t*>(v);
    b.insert(b.end(), p, p + 4);
}

// A flat lado x lado grid of 1 m cells with walls every `cada` columns, each with a door
// `puerta` cells wide every 64 rows, so walkers slide along walls and routes go round them.
std::shared_ptr<Terreno> muros(int lado, int cada, int puerta) {
    const int32_t nx = lado + 1, nz = lado + 1;
    const float celda = 1.0f, o = 0.0f, h = 0.0f;
    engine::Bytes b = {'Q', 'Z', 'T', '1'};
    poner(b, &nx);
    poner(b, &nz);
    poner(b, &celda);
    poner(b, &o);
    poner(b, &o);
    for (int n = 0; n < nx * nz; ++n) poner(b, &h);
    for (int k = 0; k < lado; ++k)
        for (int i = 0; i < lado; ++i) {
            const bool muro = i % cada == cada / 2 && k % 64 >= puerta;
            b.push_back(muro ? 0 : 1);
        }
    return Terreno::desde_bytes(b, "banco", {0.0f, 0.0f}, "banco.qzt");
}

Dictionary zona(double x, double z) {
    return Dictionary{{"eid", 1},
                      {"pos", Array{x, 0.0, z}},
                      {"tuning", Dictionary{{"speed", 6.0}}},
                      {"char", Dictionary{{"name", "Banco"}, {"class", "guardian"}}}};
}

// 240 pending inputs pressing diagonally into a wall; every iteration acknowledges the input
// before the oldest, so the whole list is replayed with slides.
void BM_RejugarAck240(benchmark::State& state) {
    auto suelo = muros(64, 8, 4);
    JugadorLocal j;
    j.preparar(zona(2.5, 10.5), suelo);
    j.mando_tactil = {0.9f, 0.45f};
    for (size_t i = 0; i < JugadorLocal::MAX_PENDIENTES + 10; ++i) j.paso(1.0 / 60.0);
    const int64_t seq = j.secuencia() - int64_t(JugadorLocal::MAX_PENDIENTES);
    const Dictionary ack{{"seq", seq}, {"pos", Array{2.5, 0.0, 10.5}}};
    for (auto _ : state) {
        j.al_move_ack(ack);
        benchmark::DoNotOptimize(j.sx);
    }
    state.counters["pendientes"] = double(j.pendientes());
    state.SetItemsProcessed(state.iterations() * int64_t(j.pendientes()));
}
BENCHMARK(BM_RejugarAck240)->Unit(benchmark::kMicrosecond);

// One tick of walking to a click across the walls, the target jumping by more than 4 m every
// tick so that each tick plans a new route: a click range(0) metres ahead, across one wall (24)
// or across the whole grid (470).
void BM_TickConRuta512(benchmark::State& state) {
    static auto suelo = muros(512, 16, 3);
    JugadorLocal j;
    j.preparar(zona(20.5, 230.5), suelo);
    j.ruta = tolvane::Ruta::para(suelo);
    const double x = 20.5 + double(state.range(0));
    int64_t n = 0;
    for (auto _ : state) {
        j.ir_a((n++ & 1) ? JugadorLocal::Punto{x, 220.5} : JugadorLocal::Punto{x, 240.5});
        j.paso(1.0 / 60.0);
        benchmark::DoNotOptimize(j.sx);
    }
    state.counters["puntos"] = double(j.camino().size());
}
BENCHMARK(BM_TickConRuta512)->Arg(24)->Arg(470)->Unit(benchmark::kMillisecond);

}  // namespace

// The effects' cost: the particle step on the CPU (headless), the CPU time of building one
// explosion, and whole frames of the field zone through the game camera at 1280 x 720 on the
// machine's GL (Mesa llvmpipe under Xvfb in CI), bare and under a fight's load of bursts, marks
// and lights, or under a heavy scene of whole effects as they play. Frames need a display;
// without one those benchmarks report an error and the rest still runs.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/ventana.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/log.h"
#include "engine/core/variant.h"
#include "engine/io/paths.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/dev/demos_efectos.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;
using tolvane::Efectos;
using tolvane::EfectosJefe;

namespace {

// One emitter of `n` live particles set up as the effect recipes set theirs (world space, a
// colour ramp and a size curve); its first step gives birth to all of them.
void BM_ParticleStep(benchmark::State& state) {
    CPUParticles3D e;
    e.amount = int(state.range(0));
    e.lifetime = 1e4f;  // nobody dies while the step is timed
    e.explosiveness = 1.0f;
    e.direction = {0.0f, 1.0f, 0.0f};
    e.spread = 180.0f;
    e.initial_velocity_min = 2.0f;
    e.initial_velocity_max = 5.0f;
    e.gravity = {0.0f, -6.0f, 0.0f};
    e.damping_min = e.damping_max = 0.5f;
    e.emission_sphere_radius = 0.5f;
    e.scale_curve = {{0.0f, 1.0f}, {0.25f, 0.84f}, {0.5f, 0.6f}, {0.75f, 0.36f}, {1.0f, 0.2f}};
    e.color_ramp = {{0.0f, Color(1.0f, 0.8f, 0.4f)}, {1.0f, Color(1.0f, 0.5f, 0.15f, 0.0f)}};
    e.set_seed(7);
    e.step(1.0f / 60.0f);
    for (auto _ : state) {
        e.step(1.0f / 60.0f);
        benchmark::DoNotOptimize(e.particles().data());
    }
    state.counters["alive"] = double(e.get_alive_count());
    state.counters["particles_per_s"] = benchmark::Counter(
        double(e.get_alive_count()), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_ParticleStep)->Arg(5000)->Unit(benchmark::kMicrosecond);

// A burst that holds still while frames are timed: all `n` born at once, slow and long-lived.
Dictionary rafaga(int n, bool aditivo) {
    return {{"n", n},
            {"vida", 60.0},
            {"explosivo", 1.0},
            {"vel", Array{0.3, 1.2}},
            {"grav", Vector3(0.0f)},
            {"tam", Array{0.3, 0.6}},
            {"radio", 0.4},
            {"color", aditivo ? Efectos::FUEGO : Color(0.35f, 0.33f, 0.3f, 0.8f)},
            {"aditivo", aditivo},
            {"escala", true}};
}

// `n` points on a grid of 6 columns, 2.5 m apart, centred on `c`: what the game camera sees.
Vector3 en_rejilla(Vector3 c, int i, int n) {
    const int filas = (n + 5) / 6;
    const float x = (float(i % 6) - 2.5f) * 2.5f;
    const float z = (float(i / 6) - float(filas - 1) * 0.5f) * 2.5f;
    return EfectosJefe::_al_suelo(c + Vector3(x, 0.0f, z));
}

void emisores(bench::Campo& campo, int cuantos, int n) {
    for (int i = 0; i < cuantos; ++i)
        Efectos::_particulas(campo.carga,
                             en_rejilla(campo.centro, i, cuantos) + Vector3(0.0f, 1.0f, 0.0f),
                             rafaga(n, i % 2 == 0));
}

// The bare ground and the same ground under 30 bursts of 16 particles, 20 marks and 10 lights,
// frame after frame in the same run (the load is hidden for the bare frames).
void BM_FieldFrameUnderEffects(benchmark::State& state) {
    Renderer* r = bench::renderer("effects bench");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    LogCapture quiet;
    bench::Campo campo;
    // Which loads: 1 bursts, 2 marks, 4 lights (7 all), so the cost of each shows apart.
    const int64_t cargas = state.range(0);
    if (cargas & 1) emisores(campo, 30, 16);
    for (int i = 0; i < ((cargas & 2) ? 20 : 0); ++i) {
        const Vector3 p = en_rejilla(campo.centro, i, 20) + Vector3(0.7f, 0.0f, 0.4f);
        if (i % 2 == 0)
            EfectosJefe::grietas(campo.carga, p, 1.6f, {0, 0, 0, 0}, 600.0f);
        else
            EfectosJefe::mancha(campo.carga, p, 1.4f, i % 4 == 1 ? "quemado" : "escarcha",
                                {1, 1, 1, 1}, 600.0f);
    }
    for (int i = 0; i < ((cargas & 4) ? 10 : 0); ++i)
        EfectosJefe::luz(campo.carga, en_rejilla(campo.centro, i * 3, 30) + Vector3(0, 1.5f, 0),
                         Efectos::FUEGO, 3.0f, 6.0f, 600.0f);
    campo.asentar();
    // Uploads and shader builds stay out of the timing.
    for (bool visible : {false, true}) {
        campo.carga->set_visible(visible);
        bench::segundos_de(*r, campo.tree);
    }
    double suelo = 0.0, efectos = 0.0;
    Render3D::Stats s_suelo, s_efectos;
    for (auto _ : state) {
        campo.carga->hide();
        suelo += bench::segundos_de(*r, campo.tree);
        s_suelo = Render3D::last_frame_stats();
        campo.carga->show();
        efectos += bench::segundos_de(*r, campo.tree);
        s_efectos = Render3D::last_frame_stats();
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = suelo / n * 1e3;
    state.counters["effects_ms"] = efectos / n * 1e3;
    state.counters["ratio"] = suelo > 0.0 ? efectos / suelo : 0.0;
    state.counters["bare_calls"] = double(s_suelo.draw_calls);
    state.counters["effects_calls"] = double(s_efectos.draw_calls);
    state.counters["particles"] = (cargas & 1) ? double(30 * Efectos::cuenta_particulas(16)) : 0.0;
}
// Each iteration is one bare frame and one loaded frame; the counters split them. The argument
// picks the loads (7: all of them; 1, 2, 4: bursts, marks or lights alone).
BENCHMARK(BM_FieldFrameUnderEffects)
    ->Arg(7)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Draw calls for `emitters` bursts of `particles` each over the bare ground's: one instanced call
// per emitter, whatever its particle count.
void BM_EmitterDrawCalls(benchmark::State& state) {
    Renderer* r = bench::renderer("effects bench");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    LogCapture quiet;
    bench::Campo campo;
    campo.carga->hide();
    bench::segundos_de(*r, campo.tree);
    const int suelo = Render3D::last_frame_stats().draw_calls;
    campo.carga->show();
    emisores(campo, int(state.range(0)), int(state.range(1)));
    campo.asentar();
    bench::segundos_de(*r, campo.tree);
    for (auto _ : state) bench::segundos_de(*r, campo.tree);
    const Render3D::Stats s = Render3D::last_frame_stats();
    state.counters["emitters"] = double(state.range(0));
    state.counters["particles"] =
        double(state.range(0) * Efectos::cuenta_particulas(int(state.range(1))));
    state.counters["calls_over_bare"] = double(s.draw_calls - suelo);
    state.counters["instances"] = double(s.instances);
}
// 1 x 16, 1 x 480 (the particles of 30 bursts in one emitter) and 30 x 16.
BENCHMARK(BM_EmitterDrawCalls)
    ->Args({1, 16})
    ->Args({1, 480})
    ->Args({30, 16})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// --- the heavy scene --------------------------------------------------------------------------
// A fight's worst moment on the field: whole effects started in one frame and played as they
// run, frame by frame on a fixed 1/60 s step, against bare ground frames of the same run.

enum Carga { EXPLOSIONES, HUMO, MEZCLA };

// Starts the load under `campo.carga`; the auras ride stand-in actors (bare nodes) of their own.
void empezar_carga(bench::Campo& campo, Carga carga) {
    const Vector3 c = campo.centro;
    switch (carga) {
        case EXPLOSIONES:
            for (int i = 0; i < 30; ++i)
                Efectos::explosion(campo.carga, en_rejilla(c, i, 30), 3.0f);
            break;
        case HUMO:
            for (int i = 0; i < 30; ++i)
                Efectos::onda_humo(campo.carga, en_rejilla(c, i, 30), 10.0f,
                                   Color(0.55f, 0.47f, 0.37f, 0.55f));
            break;
        case MEZCLA:
            for (int i = 0; i < 10; ++i) {
                const Vector3 p = en_rejilla(c, i, 10);
                Efectos::proyectil(campo.carga, p - Vector3(6.0f, 0.0f, 0.0f),
                                   p + Vector3(6.0f, 0.0f, 0.0f),
                                   Efectos::color_clase("arcanista"));
                Efectos::relampago(campo.carga, p + Vector3(-6.0f, 1.2f, 1.0f),
                                   p + Vector3(6.0f, 1.0f, 1.0f), Efectos::RAYO_C);
                auto* actor = campo.carga->add_child<Node3D>("Actor");
                actor->set_position(p);
                static constexpr const char* TIPOS[] = {"burbuja", "llamas", "ojo", "sagrado"};
                Efectos::aura_activa(actor, "banco", TIPOS[i % 4], Efectos::color_clase("clerigo"),
                                     10.0f);
            }
            break;
    }
}

// Each iteration: a bare ground frame, then the load started in one frame and 30 frames of it
// (half a second, the busiest part of every effect), then the load played out and freed unseen.
void BM_HeavyScene(benchmark::State& state) {
    Renderer* r = bench::renderer("effects bench");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    LogCapture quiet;
    bench::Campo campo;
    const Carga carga = Carga(state.range(0));
    auto vaciar = [&] {
        for (Node* n : campo.carga->get_children()) n->queue_free();
        for (int i = 0; i < 40; ++i) campo.tree.frame(0.1);
    };
    // Shader builds and uploads stay out of the timing.
    empezar_carga(campo, carga);
    for (int i = 0; i < 3; ++i) {
        campo.tree.frame(1.0 / 60.0);
        bench::segundos_de(*r, campo.tree);
    }
    vaciar();
    const int nodos_suelo = campo.tree.get_node_count();
    double suelo = 0.0, cargado = 0.0, pico = 0.0;
    int frames = 0, llamadas = 0, llamadas_suelo = 0, nodos = 0;
    for (auto _ : state) {
        campo.tree.frame(1.0 / 60.0);
        suelo += bench::segundos_de(*r, campo.tree);
        llamadas_suelo = Render3D::last_frame_stats().draw_calls;
        empezar_carga(campo, carga);
        for (int i = 0; i < 30; ++i) {
            const auto t0 = std::chrono::steady_clock::now();
            campo.tree.frame(1.0 / 60.0);
            const double paso =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            const double s = paso + bench::segundos_de(*r, campo.tree);
            cargado += s;
            pico = std::max(pico, s);
            ++frames;
            llamadas = std::max(llamadas, Render3D::last_frame_stats().draw_calls);
            nodos = std::max(nodos, campo.tree.get_node_count() - nodos_suelo);
        }
        state.PauseTiming();
        vaciar();
        state.ResumeTiming();
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = suelo / n * 1e3;
    state.counters["loaded_ms"] = frames ? cargado / frames * 1e3 : 0.0;
    state.counters["peak_ms"] = pico * 1e3;
    state.counters["ratio"] = suelo > 0.0 && frames ? (cargado / frames) / (suelo / n) : 0.0;
    state.counters["bare_calls"] = double(llamadas_suelo);
    state.counters["peak_calls"] = double(llamadas);
    state.counters["peak_live_nodes"] = double(nodos);
}
// 0: 30 explosions of radius 3; 1: 30 smoke rings of radius 10; 2: 10 projectiles, 10 bolts over
// 12 m and 10 lasting auras. The loaded figures time the tree's step and the frame together.
BENCHMARK(BM_HeavyScene)
    ->ArgName("carga")
    ->Arg(EXPLOSIONES)
    ->Arg(HUMO)
    ->Arg(MEZCLA)
    ->Iterations(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The CPU cost of the call that builds one explosion (nodes, materials, tweens, emitters), with
// its shaders already built; every 50 explosions are freed untimed.
void BM_ExplosionBuild(benchmark::State& state) {
    LogCapture quiet;
    bench::Campo campo;
    // One built and freed first: its shaders, textures and meshes are made once per process.
    const int antes = campo.tree.get_node_count();
    Efectos::explosion(campo.carga, campo.centro, 3.0f);
    const int cada = campo.tree.get_node_count() - antes;
    for (Node* n : campo.carga->get_children()) n->queue_free();
    campo.tree.frame(0.0);
    int vivas = 0;
    for (auto _ : state) {
        Efectos::explosion(campo.carga, campo.centro, 3.0f);
        if (++vivas == 50) {
            state.PauseTiming();
            for (Node* n : campo.carga->get_children()) n->queue_free();
            campo.tree.frame(0.0);
            vivas = 0;
            state.ResumeTiming();
        }
    }
    state.counters["nodes_each"] = double(cada);
}
BENCHMARK(BM_ExplosionBuild)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

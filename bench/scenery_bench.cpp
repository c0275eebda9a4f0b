// The scenery's cost on the machine's GL (Mesa llvmpipe under Xvfb in CI): whole frames of the
// development field zone at 1280 x 720 from the game's camera, with its water and without it,
// in one run so the figures compare. Frames need a display; without one they report an error.
// The weather's CPU side (a step of each falling kind, its pre-simulation) needs none.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "bench/ventana.h"
#include "engine/3d/render_list.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/abismo.h"
#include "world/scenery/clima.h"
#include "world/scenery/hierba.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;

namespace {

void fotogramas(benchmark::State& state, SceneTree& tree) {
    Renderer* r = bench::renderer("scenery bench");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    r->render_frame(tree);  // uploads and shader builds stay out of the timing
    glFinish();
    for (auto _ : state) {
        r->render_frame(tree);
        glFinish();
    }
    // What the frame draws, as the renderer's list holds it (each listed surface is a call or
    // part of an instanced one).
    RenderList list;
    list.build(tree.root(), {1280.0f, 720.0f});
    state.counters["surfaces"] = double(list.opaque.size() + list.transparent.size());
    state.counters["transparent"] = double(list.transparent.size());
}

// The game's camera over the field zone's larger lake shore, where water fills much of the view.
tolvane::VistaSuelo* campos(SceneTree& tree) {
    auto* vista = static_cast<tolvane::VistaSuelo*>(
        tree.root()->add_child(std::make_unique<tolvane::VistaSuelo>("campos")));
    vista->camara_de_juego(30.0f, -28.0f);
    return vista;
}

// Arg 0: the ground bare (its water node hidden); arg 1: with its water.
void BM_CamposConAgua(benchmark::State& state) {
    if (!bench::renderer("scenery bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    SceneTree tree;
    LogCapture quiet;
    auto* vista = campos(tree);
    if (auto* agua = vista->suelo()->get_node_or_null("Agua"))
        if (auto* n = agua->as<Node3D>()) n->set_visible(state.range(0) == 1);
    fotogramas(state, tree);
}
// CPU time of frames counts every thread of the process: llvmpipe rasterises on its own
// threads, so that column is the drawing's whole cost.
BENCHMARK(BM_CamposConAgua)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The platforms zone "grieta" over each abyss look (arg: the look's code), from the game's
// camera over its middle: the plane fills most of the view, so its shader is most of the cost.
void BM_GrietaAbismo(benchmark::State& state) {
    if (!bench::renderer("scenery bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    const int codigo = int(state.range(0));
    state.SetLabel(std::string(tolvane::Abismo::TIPOS[size_t(codigo)]));
    SceneTree tree;
    LogCapture quiet;
    tolvane::VistaSuelo::abismo_tipo = std::string(tolvane::Abismo::TIPOS[size_t(codigo)]);
    auto* vista = static_cast<tolvane::VistaSuelo*>(
        tree.root()->add_child(std::make_unique<tolvane::VistaSuelo>("grieta")));
    tolvane::VistaSuelo::abismo_tipo.clear();
    vista->camara_de_juego(0.0f, 10.0f);
    tree.frame(0.5);  // the particles are born, `t` moves on
    fotogramas(state, tree);
    if (Renderer* r = bench::renderer("scenery bench"))
        state.counters["draw_calls"] = double(r->draw_calls());
}
BENCHMARK(BM_GrietaAbismo)
    ->DenseRange(0, int(tolvane::Abismo::TIPOS.size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The field zone under the 700 snowflakes of a snowy zone, kept over the view's focus.
void BM_CamposConNieve(benchmark::State& state) {
    if (!bench::renderer("scenery bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    SceneTree tree;
    LogCapture quiet;
    auto* vista = campos(tree);
    tolvane::Clima::nieve(vista);
    tolvane::Clima::seguir(tolvane::Clima::caidas(vista), vista->foco());
    tree.frame(1.0 / 60.0);  // the pre-simulation stays out of the timing
    fotogramas(state, tree);
}
BENCHMARK(BM_CamposConNieve)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The field zone's grass around the game's camera focus (arg 0: hidden, arg 1: drawn): some
// thirty instanced chunks of tufts; the chunk planting stays out of the timing.
void BM_CamposConHierba(benchmark::State& state) {
    if (!bench::renderer("scenery bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    SceneTree tree;
    LogCapture quiet;
    auto* vista = campos(tree);
    tree.frame(1.0 / 60.0);  // plants the chunks in range
    if (!vista->hierba()) {
        state.SkipWithError("the field zone's map has no palette");
        return;
    }
    vista->hierba()->set_visible(state.range(0) == 1);
    size_t matas = 0;
    for (const auto& [c, n] : vista->hierba()->trozos())
        if (n) matas += size_t(n->get_multimesh()->get_instance_count());
    state.counters["chunks"] = double(vista->hierba()->trozos().size());
    state.counters["tufts"] = double(matas);
    fotogramas(state, tree);
}
BENCHMARK(BM_CamposConHierba)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The falling kinds in the order of the map keys: leaves, snow, ash, void embers.
const tolvane::Clima::Caida* const CAIDAS[] = {&tolvane::Clima::HOJAS, &tolvane::Clima::NIEVE,
                                               &tolvane::Clima::CENIZA, &tolvane::Clima::PAVESAS};

// One frame's simulation of a full falling emitter (target: under 0.5 ms).
void BM_PasoClima(benchmark::State& state) {
    const tolvane::Clima::Caida& o = *CAIDAS[state.range(0)];
    Node3D padre("Zona");
    CPUParticles3D* e = tolvane::Clima::_caida(&padre, o);
    e->step(1.0f / 60.0f);  // pre-simulated: the box is full from here on
    for (auto _ : state) e->step(1.0f / 60.0f);
    state.SetLabel(std::string(o.tipo));
    state.counters["particles"] = double(e->get_alive_count());
}
BENCHMARK(BM_PasoClima)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The pre-simulation that fills the box before its first frame: a lifetime in 1/30 s steps.
void BM_PresimulacionClima(benchmark::State& state) {
    const tolvane::Clima::Caida& o = *CAIDAS[state.range(0)];
    Node3D padre("Zona");
    CPUParticles3D* e = tolvane::Clima::_caida(&padre, o);
    for (auto _ : state) {
        e->restart();
        e->step(1.0f / 60.0f);
    }
    state.SetLabel(std::string(o.tipo));
}
BENCHMARK(BM_PresimulacionClima)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace

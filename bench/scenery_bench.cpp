// The scenery's cost on the machine's GL (Mesa llvmpipe under Xvfb in CI): whole frames of the
// development field zone at 1280 x 720 from the game's camera, with its water and without it,
// in one run so the figures compare. Frames need a display; without one they report an error.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <string>

#include "engine/3d/render_list.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/abismo.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;

namespace {

// One window for every benchmark of the run.
struct Ventana {
    std::unique_ptr<SdlDisplay> display;
    Ventana() {
        Paths::set_res_root(TOLVANE_ASSETS_DIR);
        Render3D::install();
        SdlDisplay::Options o;
        o.title = "scenery bench";
        o.size = {1280, 720};
        o.resizable = false;
        o.vsync = false;
        LogCapture quiet;  // missing texture photographs, driver notes
        display = SdlDisplay::create(o);
    }
    static Ventana& get() {
        static Ventana v;
        return v;
    }
};

void fotogramas(benchmark::State& state, SceneTree& tree) {
    Renderer* r = Ventana::get().display ? Ventana::get().display->renderer() : nullptr;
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
    if (!Ventana::get().display) {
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
    if (!Ventana::get().display) {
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
    if (Renderer* r = Ventana::get().display->renderer())
        state.counters["draw_calls"] = double(r->draw_calls());
}
BENCHMARK(BM_GrietaAbismo)
    ->DenseRange(0, int(tolvane::Abismo::TIPOS.size()) - 1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

// The front end's start and its backdrop. From the first service made to the login form drawn
// over a built forest backdrop: headless (scene build and interface frame on the CPU) and in a
// 1280x720 window (the first frame drawn and finished on the GPU). Then one frame of the backdrop
// alone at 1280x720 on the machine's GL (Mesa llvmpipe under Xvfb), to hold against the
// 16.7 ms of a 60 Hz frame. Without a display the window figures report an error and the
// headless one still runs. Figures only: nothing here fails.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "bench/ventana.h"
#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/3d/light_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/platform/display.h"
#include "engine/platform/os.h"
#include "engine/platform/windowed_gui.h"
#include "engine/render/render_3d.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "screens/fondo.h"
#include "screens/login.h"
#include "world/scenery/hierba.h"
#include "world/scenery/mapa.h"
#include "world/scenery/taller.h"
#include "world/scenery/velo.h"

namespace {

constexpr double PASO = 1.0 / 60.0;
constexpr engine::Vector2i TAMANO{1280, 720};

// What start-up does before the first screen, once per program: files, options, hooks.
void preparar_programa() {
    static const bench::CarpetaUsuario usuario("tolvane_frontend_bench");
    static const bool hecho = [] {
        engine::Clock::use_manual();
        engine::Paths::set_user_root(usuario.ruta);
        engine::Paths::set_res_root(bench::assets());
        // Nothing listens there: the form just says where it connects.
        engine::OS::set_args_for_test({"--", "--servidor=ws://127.0.0.1:9", "--idioma=es"});
        tolvane::Velo::declarar_globales();
        tolvane::Mapa::taller = &tolvane::Taller::montar;
        tolvane::Login::registrar();
        // The services ask a display for sizes; the window, when there is one, only draws.
        engine::Display::set(std::make_unique<engine::HeadlessDisplay>(TAMANO));
        return true;
    }();
    (void)hecho;
}

// The services the login screen uses, in the program's order, and the login screen itself.
struct Arranque {
    engine::SceneTree tree;
    std::unique_ptr<engine::WindowedGui> gui;
    tolvane::Fondo* fondo = nullptr;

    Arranque() {
        gui = std::make_unique<engine::WindowedGui>(tree, nullptr);
        gui->set_window_size(TAMANO);
        engine::Node* raiz = tree.root();
        raiz->add_child(std::make_unique<tolvane::GameConfig>());
        raiz->add_child(std::make_unique<tolvane::I18n>());
        raiz->add_child(std::make_unique<tolvane::Protocol>());
        raiz->add_child(std::make_unique<tolvane::MsgPack>());
        raiz->add_child(std::make_unique<tolvane::GameClient>());
        raiz->add_child(std::make_unique<tolvane::Session>());
        raiz->add_child(std::make_unique<tolvane::Estilo>());
        fondo = static_cast<tolvane::Fondo*>(raiz->add_child(std::make_unique<tolvane::Fondo>()));
        tree.change_scene(tolvane::Login::ESCENA);
    }
    // Frames until the login screen is current and the backdrop is built; how many it took.
    int hasta_el_formulario() {
        int frames = 0;
        while ((!tree.current_scene() || !fondo->camara()) && frames < 30) {
            engine::Clock::advance(PASO);
            tree.frame(PASO);
            ++frames;
        }
        return frames;
    }
};

double segundos_desde(std::chrono::steady_clock::time_point t0) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// Start to the form over the backdrop, headless: services, scene change, backdrop build, and
// the interface's first frame.
void BM_InicioHastaLoginSinVentana(benchmark::State& state) {
    preparar_programa();
    engine::LogCapture quiet;
    int frames = 0;
    double primera = -1.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto a = std::make_unique<Arranque>();
        frames = a->hasta_el_formulario();
        benchmark::DoNotOptimize(a->gui->frame().vertices.data());
        state.PauseTiming();
        // The first start reads the models; the later ones find them held.
        if (primera < 0.0) primera = segundos_desde(t0);
        a.reset();  // freed outside the timing
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["primera_ms"] = primera * 1000.0;
}

// The same in a window: until the first frame of form and backdrop is on the GPU and finished.
void BM_InicioHastaLoginEnVentana(benchmark::State& state) {
    preparar_programa();
    engine::Renderer* r = bench::renderer("frontend_bench");
    if (!r) {
        state.SkipWithError("no display");
        return;
    }
    engine::LogCapture quiet;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        auto a = std::make_unique<Arranque>();
        a->hasta_el_formulario();
        r->render_frame(a->tree);
        glFinish();
        state.SetIterationTime(segundos_desde(t0));
        a.reset();
    }
}

// One backdrop frame at 1280x720, the drift and the leaves stepped, until the GPU has finished.
void BM_FondoFotograma(benchmark::State& state) {
    preparar_programa();
    engine::Renderer* r = bench::renderer("frontend_bench");
    if (!r) {
        state.SkipWithError("no display");
        return;
    }
    engine::LogCapture quiet;
    Arranque a;
    a.hasta_el_formulario();
    if (state.range(0) == 1) a.fondo->personaje("guardian");
    // For comparison only: the same frame without the sun's shadow.
    if (state.range(0) == 2 && a.fondo->sol()) a.fondo->sol()->shadow_enabled = false;
    // And without the grass.
    if (state.range(0) == 3 && a.fondo->hierba()) a.fondo->hierba()->set_visible(false);
    for (int i = 0; i < 90; ++i) {  // the grass planted, the camera moved in
        engine::Clock::advance(PASO);
        a.tree.frame(PASO);
    }
    double total = 0.0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        engine::Clock::advance(PASO);
        a.tree.frame(PASO);
        r->render_frame(a.tree);
        glFinish();
        const double s = segundos_desde(t0);
        total += s;
        state.SetIterationTime(s);
    }
    state.counters["ms"] = state.iterations() ? total * 1000.0 / double(state.iterations()) : 0.0;
    const engine::Render3D::Stats st = engine::Render3D::last_frame_stats();
    state.counters["draw_calls"] = double(st.draw_calls);
    state.counters["shadow_calls"] = double(st.shadow_draw_calls);
    state.counters["triangles"] = double(st.triangles);
    state.counters["instances"] = double(st.instances);
    state.counters["objetivo_ms"] = 1000.0 / 60.0;
}

}  // namespace

BENCHMARK(BM_InicioHastaLoginSinVentana)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_InicioHastaLoginEnVentana)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);
BENCHMARK(BM_FondoFotograma)
    // 0 login, 1 with a figure; for comparison, 2 without the sun's shadow, 3 without grass
    ->ArgName("caso")
    ->Arg(0)
    ->Arg(1)
    ->Arg(2)
    ->Arg(3)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);

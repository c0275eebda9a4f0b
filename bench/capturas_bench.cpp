// The development pictures: a 1280x720 frame of the field zone copied to memory as it is drawn,
// its PNG file written afterwards, and the jump demonstration's pace (one copy every 70 ms, 19
// in all): how many copies came before the next one was due.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "bench/ventana.h"
#include "engine/io/image.h"

namespace {

using Reloj = std::chrono::steady_clock;

void BM_CopiaDelCuadro(benchmark::State& state) {
    engine::Renderer* r = bench::renderer("capturas");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    bench::Campo campo;
    campo.asentar();
    for (auto _ : state) {
        engine::Completion<engine::Image> copia = r->copy_next_frame();
        r->render_frame(campo.tree);
        glFinish();
        benchmark::DoNotOptimize(copia.value());
    }
}
BENCHMARK(BM_CopiaDelCuadro)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_EscrituraPng(benchmark::State& state) {
    engine::Renderer* r = bench::renderer("capturas");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    bench::Campo campo;
    campo.asentar();
    engine::Completion<engine::Image> copia = r->copy_next_frame();
    r->render_frame(campo.tree);
    const engine::Image foto = *copia.value();
    const std::filesystem::path carpeta =
        std::filesystem::temp_directory_path() / "tolvane_capturas_bench";
    engine::Paths::set_user_root(carpeta);
    for (auto _ : state) benchmark::DoNotOptimize(foto.save_png("user://captura.png"));
    std::error_code ec;
    state.counters["bytes"] = double(std::filesystem::file_size(carpeta / "captura.png", ec));
    std::filesystem::remove_all(carpeta, ec);
}
BENCHMARK(BM_EscrituraPng)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames as fast as they come; copy k is asked once k x 70 ms have passed and is on time when it
// is in memory before copy k + 1 is due.
void BM_RitmoDelSalto(benchmark::State& state) {
    engine::Renderer* r = bench::renderer("capturas");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    constexpr int FOTOS = 19;
    constexpr double CADA = 0.070;
    bench::Campo campo;
    campo.asentar();
    int a_tiempo = 0;
    for (auto _ : state) {
        a_tiempo = 0;
        const auto t0 = Reloj::now();
        auto pasado = [&] { return std::chrono::duration<double>(Reloj::now() - t0).count(); };
        for (int k = 0; k < FOTOS; ++k) {
            while (pasado() < k * CADA) {
                campo.tree.frame(1.0 / 60.0);
                r->render_frame(campo.tree);
                glFinish();
            }
            engine::Completion<engine::Image> copia = r->copy_next_frame();
            campo.tree.frame(1.0 / 60.0);
            r->render_frame(campo.tree);
            glFinish();
            if (copia.is_resolved() && pasado() < (k + 1) * CADA) ++a_tiempo;
        }
    }
    state.counters["on_time"] = double(a_tiempo);
    state.counters["of"] = double(FOTOS);
}
BENCHMARK(BM_RitmoDelSalto)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

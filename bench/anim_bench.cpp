// Skinned bodies: the CPU of a crowd animating with cross-fades (the players' step through the
// tree and the skin matrices the renderer reads), whole frames of animated bodies on the field
// zone at 1280 x 720 on the machine's GL (Mesa llvmpipe under Xvfb in CI) against the bare zone,
// and the load of a player model, cold and through the model cache. Frames need a display;
// without one that benchmark reports it and the rest still runs.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "bench/ventana.h"
#include "engine/3d/animation_player.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/paths.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/cuerpo_modelos.h"
#include "world/scenery/dev/demos_efectos.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;

namespace {

// The source tree's assets, wherever the program runs from.
constexpr double FRAME = 1.0 / 60.0;
constexpr const char* MODELO = "res://personajes/guerrero_h.glb";
constexpr const char* BIBLIOTECA = "res://animaciones/humanoide.res";
// Locomotion, idles and a few weapon sets: bodies in a town square or a fight.
constexpr const char* CLIPS[] = {"reposo",       "andar",         "correr",        "andar_2",
                                 "espada_andar", "espada_correr", "espada_reposo", "magia_andar",
                                 "magia_correr", "magia_reposo",  "arco_reposo",   "reposo_espada"};

struct Recursos {
    SceneTemplateRef modelo;
    AnimationLibraryRef biblioteca;
    Recursos() {
        Paths::set_res_root(bench::assets());
        modelo = SceneTemplate::load(MODELO);
        biblioteca = SceneTemplate::load(BIBLIOTECA)->get_animations();
        // The loop mode is the shared clip's: set once, every body sees it.
        for (const char* c : CLIPS)
            if (auto a = biblioteca->get_animation(c)) a->set_loop_mode(Animation::LOOP_LINEAR);
    }
    static const Recursos& get() {
        static Recursos r;
        return r;
    }
};

// One body: an instance of the model, its skeleton and a player bound to the shared library.
// Each body starts on its own clip and phase and changes clip on its own beat, about once a
// second, with the game's 0.2 s fade.
struct Cuerpo {
    Node3D* raiz = nullptr;
    Skeleton3D* esqueleto = nullptr;
    AnimationPlayer* jugador = nullptr;
    int clip = 0;
    double hasta_cambio = 1.0;
};

Cuerpo cuerpo(Node* padre, int i) {
    const Recursos& r = Recursos::get();
    Cuerpo c;
    c.raiz = static_cast<Node3D*>(padre->add_child(r.modelo->instance()));
    c.esqueleto = static_cast<Skeleton3D*>(c.raiz->find_child("Skeleton3D"));
    c.jugador = c.raiz->add_child<AnimationPlayer>();
    if (c.esqueleto) {
        const int caderas = c.esqueleto->find_bone("mixamorig_Hips");
        if (caderas >= 0)
            c.esqueleto->set_motion_scale(c.esqueleto->get_bone_global_rest(caderas)[3].y);
    }
    c.jugador->set_skeleton(c.esqueleto);
    c.jugador->set_library(r.biblioteca);
    c.clip = i % int(std::size(CLIPS));
    c.jugador->play(CLIPS[c.clip]);
    c.jugador->seek(0.37 * i);
    c.hasta_cambio = 0.5 + 0.013 * double(i % 40);
    return c;
}

// The game's side of a frame: a body whose beat is up fades to its next clip.
void cambiar_clips(std::vector<Cuerpo>& cuerpos, double delta) {
    for (size_t i = 0; i < cuerpos.size(); ++i) {
        Cuerpo& c = cuerpos[i];
        c.hasta_cambio -= delta;
        if (c.hasta_cambio > 0.0) continue;
        c.clip = (c.clip + 1 + int(i % 3)) % int(std::size(CLIPS));
        c.jugador->play(CLIPS[c.clip], 0.2);
        c.hasta_cambio += 1.0;
    }
}

// What the renderer reads of every body.
void leer_pieles(const std::vector<Cuerpo>& cuerpos) {
    for (const Cuerpo& c : cuerpos)
        if (c.esqueleto) benchmark::DoNotOptimize(c.esqueleto->get_skin_matrices().data());
}

// One iteration is one 1/60 s frame of `n` bodies: clip changes, the tree's step (the players
// run in it) and every skeleton's skin matrices.
void BM_AnimatedBodies(benchmark::State& state) {
    LogCapture quiet;
    const int n = int(state.range(0));
    SceneTree tree;
    std::vector<Cuerpo> cuerpos;
    for (int i = 0; i < n; ++i) cuerpos.push_back(cuerpo(tree.root(), i));
    if (!cuerpos.front().esqueleto) {
        state.SkipWithError("the model has no skeleton");
        return;
    }
    // Two untimed seconds: every body past its first fade, and the share of bodies in a fade.
    int en_fundido = 0;
    for (int i = 0; i < 120; ++i) {
        cambiar_clips(cuerpos, FRAME);
        tree.frame(FRAME);
        leer_pieles(cuerpos);
        for (const Cuerpo& c : cuerpos) en_fundido += c.jugador->get_blend_weight() < 1.0 ? 1 : 0;
    }
    for (auto _ : state) {
        cambiar_clips(cuerpos, FRAME);
        tree.frame(FRAME);
        leer_pieles(cuerpos);
    }
    state.counters["bodies"] = double(n);
    int clips = 0;
    for (const char* c : CLIPS) clips += Recursos::get().biblioteca->has_animation(c) ? 1 : 0;
    state.counters["clips"] = double(clips);
    state.counters["fading"] = double(en_fundido) / (120.0 * n);
    state.counters["bones"] = double(cuerpos.front().esqueleto->get_bone_count());
    // Seconds per body per frame.
    state.counters["per_body"] = benchmark::Counter(
        double(n), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AnimatedBodies)->Arg(100)->Arg(1)->Unit(benchmark::kMicrosecond);

// An empty tree's frame, the floor under the figures above.
void BM_EmptyTreeFrame(benchmark::State& state) {
    SceneTree tree;
    for (auto _ : state) tree.frame(FRAME);
}
BENCHMARK(BM_EmptyTreeFrame)->Unit(benchmark::kMicrosecond);

// --- bodies on the field ----------------------------------------------------------------------

// `n` bodies on a grid of 8 columns, 1.5 m apart, around the field zone's flat spot under the game
// camera, fitted to 1.8 m and turned toward it; each iteration is one bare frame (the bodies
// hidden) and one frame with them, after the tree's step that animates them.
void BM_BodiesOnField(benchmark::State& state) {
    Renderer* r = bench::renderer("anim bench");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    if (Recursos::get().modelo->empty()) {
        state.SkipWithError("the model did not load");
        return;
    }
    LogCapture quiet;
    SceneTree tree;
    auto* vista = static_cast<tolvane::VistaSuelo*>(
        tree.root()->add_child(std::make_unique<tolvane::VistaSuelo>("campos")));
    const Vector3 centro = tolvane::demos::preparar(*vista).llano;
    auto* carga = vista->add_child<Node3D>("Cuerpos");
    const int n = int(state.range(0));
    const AABB caja = Recursos::get().modelo->get_aabb();
    const float escala = caja.size.y > 0.0f ? 1.8f / caja.size.y : 1.0f;
    std::vector<Cuerpo> cuerpos;
    const int filas = (n + 7) / 8;
    for (int i = 0; i < n; ++i) {
        Cuerpo c = cuerpo(carga, i);
        const float x = (float(i % 8) - 3.5f) * 1.5f;
        const float z = (float(i / 8) - float(filas - 1) * 0.5f) * 1.5f;
        c.raiz->set_position(tolvane::EfectosJefe::_al_suelo(centro + Vector3(x, 0.0f, z)));
        c.raiz->set_scale(Vector3(escala));
        c.raiz->set_rotation_degrees({0.0f, 180.0f, 0.0f});
        cuerpos.push_back(c);
    }
    // Uploads and shader builds stay out of the timing.
    for (bool visible : {false, true}) {
        carga->set_visible(visible);
        tree.frame(FRAME);
        bench::segundos_de(*r, tree);
    }
    double suelo = 0.0, cuerpos_s = 0.0, paso = 0.0;
    Render3D::Stats s_suelo, s_cuerpos;
    for (auto _ : state) {
        carga->hide();
        suelo += bench::segundos_de(*r, tree);
        s_suelo = Render3D::last_frame_stats();
        carga->show();
        const auto t0 = std::chrono::steady_clock::now();
        cambiar_clips(cuerpos, FRAME);
        tree.frame(FRAME);
        paso += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        cuerpos_s += bench::segundos_de(*r, tree);
        s_cuerpos = Render3D::last_frame_stats();
    }
    const double it = double(state.iterations());
    state.counters["bare_ms"] = suelo / it * 1e3;
    state.counters["bodies_ms"] = cuerpos_s / it * 1e3;
    state.counters["step_ms"] = paso / it * 1e3;
    state.counters["ratio"] = suelo > 0.0 ? cuerpos_s / suelo : 0.0;
    state.counters["bare_calls"] = double(s_suelo.draw_calls);
    state.counters["bodies_calls"] = double(s_cuerpos.draw_calls);
    state.counters["bodies_tris"] = double(s_cuerpos.triangles - s_suelo.triangles);
}
BENCHMARK(BM_BodiesOnField)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// --- loading a model --------------------------------------------------------------------------

// The import of the file's bytes (read once, outside the timing) every iteration.
void BM_TemplateLoadCold(benchmark::State& state) {
    Recursos::get();
    const Bytes datos = FileAccess::read_bytes(MODELO);
    if (datos.empty()) {
        state.SkipWithError("the model file cannot be read");
        return;
    }
    for (auto _ : state) {
        auto t = SceneTemplate::load_from_memory(datos, MODELO);
        benchmark::DoNotOptimize(t.get());
    }
    state.counters["bytes"] = double(datos.size());
}
BENCHMARK(BM_TemplateLoadCold)->Unit(benchmark::kMicrosecond);

// A body's later loads: the model cache answers with the template of the first.
void BM_TemplateLoadCached(benchmark::State& state) {
    Recursos::get();
    tolvane::CuerpoModelos::fijar_cargador(
        [](const std::string& ruta) { return SceneTemplate::load(ruta); });
    const bool ok = tolvane::CuerpoModelos::escena(MODELO) != nullptr;
    for (auto _ : state) {
        auto t = tolvane::CuerpoModelos::escena(MODELO);
        benchmark::DoNotOptimize(t.get());
    }
    if (!ok) state.SkipWithError("the model did not load");
}
BENCHMARK(BM_TemplateLoadCached)->Unit(benchmark::kNanosecond);

// What each new body costs once its template is loaded: the instance, its player and first clip.
void BM_BodyInstance(benchmark::State& state) {
    LogCapture quiet;
    Node raiz("raiz");
    int i = 0;
    for (auto _ : state) {
        Cuerpo c = cuerpo(&raiz, i++);
        state.PauseTiming();
        raiz.remove_child(c.raiz).reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_BodyInstance)->Unit(benchmark::kMicrosecond);

}  // namespace

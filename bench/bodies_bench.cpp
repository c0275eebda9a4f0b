// The bodies' cost: the CPU of a frame of 60 dressed bodies whose owners keep asking for states
// (walking speeds every frame, an attack or a gesture every second or so), the render list of
// those bodies with and without their see-through silhouettes, and whole frames of 40 dressed
// bodies on the field zone at 1280 x 720 on the machine's GL (Mesa llvmpipe under Xvfb in CI)
// with silhouettes against the same bodies without. Frames need a display; without one those
// benchmarks report an error and the rest still runs.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/ventana.h"
#include "engine/3d/animation_player.h"
#include "engine/3d/camera_3d.h"
#include "engine/3d/render_list.h"
#include "engine/3d/visual_instance_3d.h"
#include "engine/core/log.h"
#include "engine/core/variant.h"
#include "engine/io/paths.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/cuerpo.h"
#include "world/scenery/dev/demos_efectos.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;
using tolvane::Cuerpo;

namespace {

const Color SILUETA(0.35f, 0.75f, 1.0f, 0.6f);

// Models come through the resource loader, as in the game.
void cargar_modelos() {
    Paths::set_res_root(bench::assets());
}

// The mix of a busy town square: players of every class in both builds, dressed, and the
// generated creatures (shared library, own library, plain and static).
void preparar(Cuerpo& c, int i) {
    static constexpr const char* CLASES[] = {"guardian", "tirador", "arcanista", "clerigo"};
    static constexpr const char* ARMAS[] = {"espada", "arco", "baston", "cetro"};
    static constexpr const char* CRIATURAS[] = {"lobo", "esqueleto", "goblin", "dron"};
    if (i % 3 == 2) {
        c.preparar_monstruo(CRIATURAS[(i / 3) % 4]);
        return;
    }
    const int k = i % 4;
    c.preparar_jugador(CLASES[k], (i / 4) % 2);
    c.vestir(Dictionary{{"arma", Array{ARMAS[k], i % 5}}, {"pecho", Array{"tela", 1}}});
}

// What the owners ask each frame: walking speeds that change, and now and then an attack (a
// skill clip every other time) or a gesture, staggered so that every frame has a few.
void pedir(Cuerpo& c, int i, int frame) {
    const double v = 2.5 + 2.0 * std::sin(0.05 * frame + i);
    c.estado(v > 0.3 ? "andar" : "reposo", v);
    const int fase = (frame + i * 7) % 60;
    if (fase == 0) c.atacar(i % 2 ? "torbellino" : "");
    if (fase == 30 && i % 4 == 1) c.gesto("saludar");
}

std::vector<Cuerpo*> poblar(Node3D* padre, int n, const std::function<Vector3(int)>& donde) {
    std::vector<Cuerpo*> cuerpos;
    for (int i = 0; i < n; ++i) {
        auto* c = padre->add_child<Cuerpo>("Cuerpo" + std::to_string(i));
        preparar(*c, i);
        c->set_position(donde(i));
        cuerpos.push_back(c);
    }
    return cuerpos;
}

Vector3 en_fila(int i) {
    return Vector3(float(i % 10) * 2.0f, 0.0f, -float(i / 10) * 2.0f);
}

// Every body mesh below the bodies, with the overlay it has now (its silhouette or none).
struct Capas {
    std::vector<std::pair<GeometryInstance3D*, MaterialRef>> mallas;
    explicit Capas(const std::vector<Cuerpo*>& cuerpos) {
        std::function<void(Node*)> ver = [&](Node* n) {
            for (Node* h : n->get_children()) {
                if (auto* g = h->as<GeometryInstance3D>())
                    mallas.emplace_back(g, g->get_material_overlay());
                ver(h);
            }
        };
        for (Cuerpo* c : cuerpos)
            if (c->modelo()) ver(c->modelo());
    }
    void mostrar(bool si) {
        for (auto& [g, m] : mallas) g->set_material_overlay(si ? m : nullptr);
    }
};

// 60 bodies on a headless tree: the tree's step with the owners' requests, per frame.
void BM_BodiesFrameCpu(benchmark::State& state) {
    LogCapture quiet;
    cargar_modelos();
    SceneTree tree;
    auto* escena = tree.root()->add_child<Node3D>("Escena");
    const auto cuerpos = poblar(escena, 60, en_fila);
    for (int f = 0; f < 10; ++f) tree.frame(1.0 / 60.0);
    int frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < cuerpos.size(); ++i) pedir(*cuerpos[i], int(i), frame);
        tree.frame(1.0 / 60.0);
        ++frame;
    }
    int tocando = 0;
    for (Cuerpo* c : cuerpos) tocando += c->reproductor() && c->reproductor()->is_playing();
    state.counters["bodies"] = double(cuerpos.size());
    state.counters["playing"] = double(tocando);
    state.counters["nodes"] = double(tree.get_node_count());
}
BENCHMARK(BM_BodiesFrameCpu)->Unit(benchmark::kMillisecond);

// The render list of the same 60 bodies before a camera: 0 bare, 1 with silhouettes on.
void BM_BodiesRenderList(benchmark::State& state) {
    LogCapture quiet;
    cargar_modelos();
    SceneTree tree;
    auto* escena = tree.root()->add_child<Node3D>("Escena");
    auto* camara = escena->add_child<Camera3D>("Camara");
    camara->set_position(Vector3(9.0f, 8.0f, 10.0f));
    camara->look_at(Vector3(9.0f, 0.0f, -5.0f));
    camara->make_current();
    const auto cuerpos = poblar(escena, 60, en_fila);
    if (state.range(0))
        for (Cuerpo* c : cuerpos) c->silueta(SILUETA);
    tree.frame(1.0 / 60.0);
    RenderList lista;
    for (auto _ : state) {
        lista.build(tree.root(), Vector2(1280.0f, 720.0f));
        benchmark::DoNotOptimize(lista.opaque.data());
    }
    state.counters["opaque"] = double(lista.opaque.size());
    state.counters["transparent"] = double(lista.transparent.size());
}
BENCHMARK(BM_BodiesRenderList)->ArgName("silueta")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// `n` points on a grid of 8 columns, 1.6 m apart, centred on `c`: what the game camera sees.
Vector3 en_rejilla(Vector3 c, int i, int n) {
    const int filas = (n + 7) / 8;
    const float x = (float(i % 8) - 3.5f) * 1.6f;
    const float z = (float(i / 8) - float(filas - 1) * 0.5f) * 1.6f;
    return tolvane::EfectosJefe::_al_suelo(c + Vector3(x, 0.0f, z));
}

// 40 dressed bodies walking and attacking on the field; each iteration steps the tree once and
// draws the same frame twice, without the silhouettes and with them.
void BM_FieldFrameWithBodies(benchmark::State& state) {
    Renderer* r = bench::renderer("bodies bench");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    LogCapture quiet;
    cargar_modelos();
    bench::Campo campo;
    const int n = 40;
    const auto cuerpos =
        poblar(campo.carga, n, [&](int i) { return en_rejilla(campo.centro, i, n); });
    for (Cuerpo* c : cuerpos) c->silueta(SILUETA);
    Capas capas(cuerpos);
    // Uploads and shader builds stay out of the timing.
    for (bool si : {false, true}) {
        capas.mostrar(si);
        campo.tree.frame(1.0 / 60.0);
        bench::segundos_de(*r, campo.tree);
    }
    double sin = 0.0, con = 0.0, paso = 0.0;
    Render3D::Stats s_sin, s_con;
    int frame = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < cuerpos.size(); ++i) pedir(*cuerpos[i], int(i), frame++);
        const auto t0 = std::chrono::steady_clock::now();
        campo.tree.frame(1.0 / 60.0);
        paso += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        capas.mostrar(false);
        sin += bench::segundos_de(*r, campo.tree);
        s_sin = Render3D::last_frame_stats();
        capas.mostrar(true);
        con += bench::segundos_de(*r, campo.tree);
        s_con = Render3D::last_frame_stats();
    }
    const double it = double(state.iterations());
    state.counters["step_ms"] = paso / it * 1e3;
    state.counters["bare_ms"] = sin / it * 1e3;
    state.counters["silhouette_ms"] = con / it * 1e3;
    state.counters["ratio"] = sin > 0.0 ? con / sin : 0.0;
    state.counters["bare_calls"] = double(s_sin.draw_calls);
    state.counters["silhouette_calls"] = double(s_con.draw_calls);
    state.counters["overlay_meshes"] = double(capas.mallas.size());
}
BENCHMARK(BM_FieldFrameWithBodies)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

}  // namespace

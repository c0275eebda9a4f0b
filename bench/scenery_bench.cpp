// The scenery's cost on the machine's GL (Mesa llvmpipe under Xvfb in CI): whole frames of the
// development field zone at 1280 x 720 from the game's camera, with its water and without it,
// in one run so the figures compare. Frames need a display; without one they report an error.
// The weather's CPU side (a step of each falling kind, its pre-simulation) needs none.
// The hub town's props and grass against its bare ground, and with every prop four times over:
// draw calls follow models x chunks in view, not instances.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <memory>
#include <set>
#include <string>

#include "bench/ventana.h"
#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/render_list.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/abismo.h"
#include "world/scenery/ambiente.h"
#include "world/scenery/clima.h"
#include "world/scenery/hierba.h"
#include "world/scenery/malla_suelo.h"
#include "world/scenery/mapa.h"
#include "world/scenery/taller.h"
#include "world/scenery/terreno.h"
#include "world/scenery/velo.h"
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

// The hub town as the world scene builds it: its map's props (each record `veces` times; 0: the
// bare ground, no props nor grass) and grass following a stand-in player at the town's middle,
// seen through the game camera.
struct Ciudad {
    SceneTree tree;
    Node3D* zona = nullptr;
    Camera3D* camara = nullptr;
    size_t registros = 0;

    explicit Ciudad(int veces) {
        Dictionary mapa = tolvane::Mapa::cargar("ciudad");
        auto terreno = tolvane::Terreno::cargar("ciudad", {60.0f, 60.0f});
        terreno->publicar_alturas();
        zona = tree.root()->add_child<Node3D>("Zona");
        auto entorno = Environment::create();
        auto* sol = zona->add_child<DirectionalLight3D>("Sol");
        tolvane::VistaSuelo::entorno_por_defecto(*entorno, *sol, false);
        tolvane::Ambiente::aplicar(mapa.get("ambiente", "").to_string(), *entorno, *sol);
        zona->add_child<WorldEnvironment>("Entorno")->set_environment(entorno);
        zona->add_child(tolvane::MallaSuelo::malla(*terreno, false, false, mapa));
        const float cx = terreno->ox() + terreno->size().x * 0.5f;
        const float cz = terreno->oz() + terreno->size().y * 0.5f;
        const Vector3 foco(cx, float(terreno->altura(cx, cz)), cz);
        if (veces > 0) {
            Array props;
            if (const Variant* v = mapa.find("props"))
                if (const Array* a = v->as_array())
                    for (int i = 0; i < veces; ++i)
                        for (const Variant& p : *a) props.push_back(p);
            registros = props.size();
            mapa["props"] = props;
            if (!tolvane::Mapa::taller) tolvane::Mapa::taller = &tolvane::Taller::montar;
            tolvane::Mapa::montar(zona, mapa);
            auto* jugador = zona->add_child<Node3D>("Jugador");
            jugador->set_position(foco);
            zona->add_child<tolvane::Hierba>()->preparar(terreno, mapa, jugador);
        }
        // The world scene's camera: 18 m from the player, pitched down 52 degrees, facing -z.
        const float pitch = glm::radians(52.0f);
        camara = zona->add_child<Camera3D>("Camara");
        camara->fov = 38.0f;
        camara->far = 400.0f;
        camara->set_position(foco +
                             Vector3(0.0f, 18.0f * std::sin(pitch), 18.0f * std::cos(pitch)));
        camara->look_at(foco);
        camara->make_current();
        tolvane::Velo::actualizar(camara, foco);
        tree.frame(1.0 / 60.0);  // plants the grass chunks in range
    }

    // The prop nodes (one per model part per chunk) the camera's list draws, and their
    // instances.
    std::pair<size_t, int64_t> props_en_vista() {
        RenderList list;
        list.build(tree.root(), {1280.0f, 720.0f});
        std::set<const GeometryInstance3D*> nodos;
        for (const auto* items : {&list.opaque, &list.transparent})
            for (const RenderList::Item& it : *items)
                if (it.owner && dynamic_cast<const MultiMeshInstance3D*>(it.owner) &&
                    it.owner->get_name().find('|') != std::string::npos)
                    nodos.insert(it.owner);
        int64_t instancias = 0;
        for (const GeometryInstance3D* n : nodos)
            instancias +=
                static_cast<const MultiMeshInstance3D*>(n)->get_multimesh()->get_instance_count();
        return {nodos.size(), instancias};
    }
};

// Arg: times each prop record is built (0: the bare ground). The frame's figures are the
// renderer's own: draw calls (the shadow map's among them, counted again apart), instances
// and triangles of the view's passes, and the lamps' lights that some surface had to leave out;
// then the prop nodes and prop instances in the camera's view. The shadow's calls follow the
// prop nodes inside the sun's volume, which reaches well beyond the view toward the sun. Four
// times the props still costs frame time: llvmpipe's vertex and pixel work grows with the
// instances (each copy stands on the others, and every instance of a chunk in the sun's
// volume goes into the shadow map), while the calls stay the same.
void BM_CiudadProps(benchmark::State& state) {
    Renderer* r = bench::renderer("scenery bench");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    LogCapture quiet;
    Ciudad ciudad(int(state.range(0)));
    r->render_frame(ciudad.tree);  // uploads and shader builds stay out of the timing
    glFinish();
    for (auto _ : state) {
        r->render_frame(ciudad.tree);
        glFinish();
    }
    const Render3D::Stats s = Render3D::last_frame_stats();
    state.counters["draw_calls"] = double(s.draw_calls);
    state.counters["shadow_calls"] = double(s.shadow_draw_calls);
    state.counters["instances"] = double(s.instances);
    state.counters["triangles"] = double(s.triangles);
    state.counters["lights_left_out"] = double(s.lights_left_out);
    const auto [nodos, instancias] = ciudad.props_en_vista();
    state.counters["prop_nodes"] = double(nodos);
    state.counters["prop_instances"] = double(instancias);
    state.counters["records"] = double(ciudad.registros);
}
BENCHMARK(BM_CiudadProps)
    ->Arg(0)
    ->Arg(1)
    ->Arg(4)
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

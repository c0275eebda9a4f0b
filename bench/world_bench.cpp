// The world scene's frame work on the CPU, on a flat field with 200 remote entities and no HUD:
// the whole frame work (entities at the render time, camera, safe circle, veil), the camera's
// pixels of every entity as picking needs them, 600 rays through window pixels half over the
// ground and half over the sky, and a hold-to-walk frame (the order and the player's step) with
// a pointer that moves 0.1 m a frame (re-ordered every third frame) and 0.3 m a frame (every
// frame), so the route plans' share shows. Figures only.

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "bench/llano.h"
#include "engine/3d/camera_3d.h"
#include "engine/3d/scene_template.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/variant.h"
#include "engine/io/paths.h"
#include "engine/scene/scene_tree.h"
#include "world/actors/jugador_local.h"
#include "world/scene/world.h"
#include "world/scenery/terreno.h"

using engine::Array;
using engine::Dictionary;
using tolvane::World;

namespace {

const std::filesystem::path ASSETS = TOLVANE_ASSETS_DIR;
constexpr int N = 200;
constexpr double CUADRO = 1.0 / 60.0;
const engine::Vector2 VENTANA{1280.0f, 720.0f};

Dictionary aparicion(int i) {
    static constexpr const char* KINDS[] = {"player", "mob", "npc", "loot"};
    return Dictionary{{"id", i + 100},
                      {"kind", KINDS[i % 4]},
                      {"name", "Entidad " + std::to_string(i)},
                      {"class", "guardian"},
                      {"model", "lobo"},
                      {"hp", 100},
                      {"hp_max", 100},
                      {"pos", Array{10.0 + (i % 20) * 5.0, 0.0, 10.0 + (i / 20) * 10.0}}};
}

// The scene's parts by hand: the world off the tree (no zone entry), its root, player and camera
// in it.
struct Campo {
    engine::LogCapture quiet;
    engine::SceneTree tree;
    std::unique_ptr<World> w = std::make_unique<World>();
    tolvane::JugadorLocal* yo = nullptr;

    Campo() {
        engine::Clock::use_manual();
        engine::Paths::set_res_root(ASSETS);
        engine::SceneTemplate::register_formats();
        auto* escena = tree.root()->add_child<engine::Node3D>("Escena");
        w->_raiz = escena;
        w->suelo = bench::llano();
        yo = escena->add_child<tolvane::JugadorLocal>("Yo");
        yo->suelo = w->suelo;
        yo->set_position({60.0f, 0.0f, 60.0f});
        w->yo = yo;
        w->camara = escena->add_child<engine::Camera3D>("Camara");
        w->camara->fov = float(World::CAM_FOV);
        w->camara->far = float(World::CAM_LEJOS);
        w->camara->set_rotation_degrees({float(World::CAM_PITCH), 0.0f, 0.0f});
        w->_colocar_camara(1.0);
        w->_refugio = Array{60.0, 60.0, 8.0};
        for (int i = 0; i < N; ++i) w->_on_spawn(aparicion(i));
        for (int f = 0; f < 60; ++f) cuadro();
    }
    void cuadro() {
        engine::Clock::advance(CUADRO);
        w->_trabajo_cuadro(CUADRO);
    }
};

void BM_MundoCuadro(benchmark::State& state) {
    Campo c;
    for (auto _ : state) c.cuadro();
    state.counters["entidades"] = double(c.w->entidades.size());
}
BENCHMARK(BM_MundoCuadro)->Unit(benchmark::kMicrosecond);

// Every entity's window pixel, as hover picking projects them.
void BM_PixelesDeEntidades(benchmark::State& state) {
    Campo c;
    const auto lista = c.w->_lista_entidades();
    for (auto _ : state) {
        int delante = 0;
        for (const tolvane::Entidad* e : lista)
            if (c.w->camara->to_pixels(e->get_global_position(), VENTANA)) ++delante;
        benchmark::DoNotOptimize(delante);
    }
}
BENCHMARK(BM_PixelesDeEntidades)->Unit(benchmark::kMicrosecond);

// 600 pointer samples: the ray through the pixel and where it meets the ground plane; the top
// rows look over the horizon into the sky.
void BM_RayosSueloYCielo(benchmark::State& state) {
    Campo c;
    for (auto _ : state) {
        int suelo = 0;
        for (int i = 0; i < 600; ++i) {
            const engine::Vector2 px{float((i * 37) % 1280), i < 300 ? 700.0f - i : float(i - 300)};
            const auto r = c.w->camara->ray_through(px, VENTANA);
            if (r && r->direction.y < 0.0f) ++suelo;
        }
        benchmark::DoNotOptimize(suelo);
    }
}
BENCHMARK(BM_RayosSueloYCielo)->Unit(benchmark::kMicrosecond);

// Hold-to-walk: the order for a pointer drifting by `paso` cm a frame, then the player's step.
void BM_SeguirCursor(benchmark::State& state) {
    Campo c;
    const double paso = double(state.range(0)) / 100.0;
    World::Punto punto{60.0, 40.0};
    c.w->_siguiendo = true;
    for (auto _ : state) {
        punto.x += paso;
        if (punto.x > 100.0) punto.x = 20.0;
        c.w->_seguir_cursor(punto, true);
        c.yo->paso(CUADRO);
    }
}
BENCHMARK(BM_SeguirCursor)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

}  // namespace

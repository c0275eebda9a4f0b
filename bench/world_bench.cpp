// The world scene's frame work on the CPU, on a flat field with 200 remote entities and no HUD:
// the whole frame work (entities at the render time, camera, safe circle, veil), the camera's
// pixels of every entity as picking needs them, 600 rays through window pixels half over the
// ground and half over the sky, and a hold-to-walk frame (the order and the player's step) with
// a pointer that moves 0.1 m a frame (re-ordered every third frame) and 0.3 m a frame (every
// frame), so the route plans' share shows.
//
// Then zone entry as the game runs it, against the development server (Node): from the field's
// or the town's enter_zone to the first frame of the built scene (held messages, loading screen,
// preload, the entry's steps and its warm-up's start), headless and in a 1280x720 window on the
// machine's GL (Mesa llvmpipe under Xvfb), where every frame is drawn and finished. The first entry
// of a program reads the zone's files; the later ones find them held. Last, one frame of the town
// under the game camera, headless and in the window. Targets: entry under 500 ms headless, frame
// CPU under 2 ms. Figures only: nothing here fails.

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

#ifdef TOLVANE_BENCH_ENTRADA
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>
#include <vector>

#include "app/servicios.h"
#include "bench/ventana.h"
#include "core/game_client.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/core/record.h"
#include "engine/platform/display.h"
#include "engine/platform/os.h"
#include "engine/platform/windowed_gui.h"
#include "engine/scene/scene_registry.h"
#include "screens/carga.h"
#include "world/scene/hud_provisional.h"
#include "world/scene/presentacion.h"
#include "world/scenery/mapa.h"
#include "world/scenery/taller.h"
#include "world/scenery/velo.h"
#endif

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

// ---- Zone entry ----
#ifdef TOLVANE_BENCH_ENTRADA

constexpr engine::Vector2i TAMANO{1280, 720};

// What start-up does before the first scene, once per program.
void preparar_programa() {
    static const bench::CarpetaUsuario usuario("tolvane_world_bench");
    static const bool hecho = [] {
        engine::Clock::use_manual();
        engine::Paths::set_user_root(usuario.ruta);
        engine::Paths::set_res_root(ASSETS);
        engine::SceneTemplate::register_formats();
        tolvane::Velo::declarar_globales();
        tolvane::Mapa::taller = &tolvane::Taller::montar;
        // The services ask a display for sizes; the window, when there is one, only draws.
        engine::Display::set(std::make_unique<engine::HeadlessDisplay>(TAMANO));
        return true;
    }();
    (void)hecho;
}

// The development server as a child process on a free port, its characters entering `zona`
// and leaving at once (no countdown); port 0 when it did not start.
class Servidor {
public:
    explicit Servidor(const std::string& zona) {
        const std::filesystem::path raiz = std::filesystem::path(ASSETS).parent_path();
        _datos = std::filesystem::temp_directory_path() /
                 ("tolvane_world_bench_" + zona + "_" + std::to_string(::getpid()));
        std::filesystem::create_directories(_datos);
        const std::string script = (raiz / "tools/devserver/server.js").string();
        const std::string datos = _datos.string();
        std::vector<std::string> argv = {NODE_EXECUTABLE,   script, "--port", "0",
                                         "--data",          datos,  "--zone", zona,
                                         "--leave-seconds", "0"};
        if (!std::filesystem::exists(NODE_EXECUTABLE)) return;
        // Its lines go to a file: a pipe nobody reads would stop it once full.
        const std::string registro = (_datos / "servidor.log").string();
        posix_spawn_file_actions_t acciones;
        posix_spawn_file_actions_init(&acciones);
        posix_spawn_file_actions_addopen(&acciones, 1, registro.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char*> args;
        for (std::string& a : argv) args.push_back(a.data());
        args.push_back(nullptr);
        if (::posix_spawn(&_pid, args[0], &acciones, nullptr, args.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&acciones);
        const std::regex escucha(R"(listening on ws://127\.0\.0\.1:(\d+))");
        for (int i = 0; _pid > 0 && _puerto == 0 && i < 300; ++i) {
            std::ifstream in(registro);
            for (std::string linea; std::getline(in, linea);) {
                std::smatch m;
                if (std::regex_search(linea, m, escucha)) _puerto = std::stoi(m[1]);
            }
            if (_puerto == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    ~Servidor() {
        if (_pid > 0) {
            ::kill(_pid, SIGTERM);
            ::waitpid(_pid, nullptr, 0);
        }
        std::error_code e;
        std::filesystem::remove_all(_datos, e);
    }
    int puerto() const { return _puerto; }

private:
    std::filesystem::path _datos;
    pid_t _pid = -1;
    int _puerto = 0;
};

// The program's services, signed in to the development server with one guardian; frames are
// drawn on `r` when given. Each entry goes as the character screen takes it: messages held,
// the loading screen over a preload, then the world scene.
struct Partida {
    engine::LogCapture quiet;
    Servidor servidor;
    engine::SceneTree tree;
    std::unique_ptr<engine::WindowedGui> gui;
    engine::Renderer* r = nullptr;
    engine::Node* testigo = nullptr;
    int escenas = 0;  // world scenes built so far (each makes its HUD)
    int64_t personaje = 0;
    bool listo = false;
    std::optional<std::chrono::steady_clock::time_point> llegada;  // of the last enter_zone

    Partida(const std::string& zona, engine::Renderer* renderer) : servidor(zona), r(renderer) {
        preparar_programa();
        if (servidor.puerto() == 0) return;
        engine::OS::set_args_for_test(
            {"--headless", "--", "--servidor=ws://127.0.0.1:" + std::to_string(servidor.puerto()),
             "--idioma=es"});
        gui = std::make_unique<engine::WindowedGui>(tree, nullptr);
        gui->set_window_size(TAMANO);
        tolvane::crear_servicios(tree);
        World::registrar();
        World::fabrica_hud = [this] {
            ++escenas;
            return std::make_unique<tolvane::HudProvisional>();
        };
        World::fabrica_presentacion = [](World& w) {
            return std::make_unique<tolvane::Presentacion>(w);
        };
        engine::SceneRegistry::register_scene(
            World::PERSONAJES, [] { return std::make_unique<engine::Node>("Personajes"); });
        tree.change_scene(World::PERSONAJES);
        using P = tolvane::Protocol;
        tolvane::GameClient* client = tolvane::GameClient::get();
        tolvane::Session* session = tolvane::Session::get();
        testigo = tree.root()->add_child<engine::Node>("Testigo");
        client->on(P::ENTER_ZONE, testigo, [this](const Dictionary& d) { _entrada(d); });
        client->connect_to_server();
        if (!hasta([&] { return client->client_id() >= 0; })) return;
        client->send(P::REGISTER, Dictionary{{"username", "banco"},
                                             {"password", "una-clave-larga"},
                                             {"email", "banco@example.test"},
                                             {"terms", true}});
        if (!hasta([&] { return session->autenticada(); })) return;
        client->send(P::CHAR_CREATE,
                     Dictionary{{"name", "Banco"}, {"class", "guardian"}, {"look", Dictionary{}}});
        if (!hasta([&] { return session->personajes().size() == 1; })) return;
        personaje = engine::record::integer(engine::record::map(session->personajes()[0]), "id", 0);
        listo = true;
    }
    ~Partida() {
        tree.change_scene(World::PERSONAJES);
        for (int i = 0; i < 3; ++i) cuadro();
        World::fabrica_hud = nullptr;
        World::fabrica_presentacion = nullptr;
        engine::SceneRegistry::unregister_scene(World::PERSONAJES);
    }
    void cuadro() {
        engine::Clock::advance(CUADRO);
        tree.frame(CUADRO);
        if (r) {
            r->render_frame(tree);
            glFinish();
        }
    }
    // Frames, paced to real time (the server's world ticks in real time), until `hecho`.
    bool hasta(const std::function<bool()>& hecho, int max = 1200) {
        for (int i = 0; i < max; ++i) {
            if (hecho()) return true;
            cuadro();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return hecho();
    }
    World* mundo() { return dynamic_cast<World*>(tree.current_scene()); }

    struct Medida {
        double segundos = -1.0;
        int cuadros = 0;
    };
    // Enters the character's zone: from the enter_zone's arrival to the first frame of the
    // built scene, frames back to back.
    Medida entrar() {
        Medida m;
        if (!listo) return m;
        const int antes = escenas;
        llegada.reset();
        tolvane::GameClient::get()->send(tolvane::Protocol::CHAR_ENTER,
                                         Dictionary{{"id", personaje}});
        if (!hasta([&] { return llegada.has_value(); })) return m;
        while (!(escenas > antes && mundo() && mundo()->construida()) && m.cuadros < 6000) {
            cuadro();
            ++m.cuadros;
        }
        m.segundos =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - *llegada).count();
        return m;
    }
    // Then the warm-up ends and the creatures come; back to the characters.
    Medida entrar_y_salir() {
        const Medida m = entrar();
        if (m.segundos < 0.0) return m;
        for (int i = 0; i < 30; ++i) cuadro();
        tolvane::GameClient::get()->send(tolvane::Protocol::CHAR_LEAVE, Dictionary{});
        hasta([&] { return !mundo(); });
        return m;
    }

private:
    // As the character screen does on enter_zone.
    void _entrada(const Dictionary& d) {
        llegada = std::chrono::steady_clock::now();
        tolvane::GameClient::get()->retener();
        tolvane::Carga* carga = tolvane::Carga::get();
        if (!carga) {
            tree.change_scene(World::ESCENA);
            return;
        }
        const std::string zona = engine::record::text(d, "zone");
        using Luego = engine::Callback<void()>;
        carga->mostrar(engine::record::text(d, "name"), "Entrando…")
            .then(Luego(testigo, [this, carga, zona] {
                carga->precargar(zona).then(
                    Luego(testigo, [this] { tree.change_scene(World::ESCENA); }));
            }));
    }
};

// Entries of one zone in a row; range 0 the field, 1 the town; with a window when `ventana`.
void entradas(benchmark::State& state, bool ventana) {
    engine::Renderer* r = nullptr;
    if (ventana) {
        preparar_programa();
        r = bench::renderer("world_bench");
        if (!r) {
            state.SkipWithError("no display");
            return;
        }
    }
    const std::string zona = state.range(0) == 1 ? "ciudad" : "bosque";
    Partida p(zona, r);
    if (!p.listo) {
        state.SkipWithError(
            "the development server did not start or sign in (Node, tools/setup.sh)");
        return;
    }
    double primera = -1.0;
    Partida::Medida m;
    for (auto _ : state) {
        m = p.entrar_y_salir();
        if (m.segundos < 0.0) {
            state.SkipWithError("the zone was not entered");
            return;
        }
        state.SetIterationTime(m.segundos);
        if (primera < 0.0) primera = m.segundos;
    }
    state.SetLabel(zona);
    state.counters["primera_ms"] = primera * 1000.0;
    state.counters["cuadros"] = m.cuadros;
    // What a 60 Hz display takes at least for those frames.
    state.counters["reloj_ms"] = m.cuadros * CUADRO * 1000.0;
    state.counters["objetivo_ms"] = 500.0;
}

void BM_EntradaZonaSinVentana(benchmark::State& state) {
    entradas(state, false);
}
BENCHMARK(BM_EntradaZonaSinVentana)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(4);

void BM_EntradaZonaEnVentana(benchmark::State& state) {
    entradas(state, true);
}
BENCHMARK(BM_EntradaZonaEnVentana)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(3);

// One frame of the town under the game camera once the warm-up is over and the loading screen
// gone: headless, the tree's frame alone; in the window, also the draw calls' submission and the
// wait until the GPU has finished (the benchmark's time there).
void BM_CiudadCuadro(benchmark::State& state) {
    engine::Renderer* r = nullptr;
    if (state.range(0) == 1) {
        preparar_programa();
        r = bench::renderer("world_bench");
        if (!r) {
            state.SkipWithError("no display");
            return;
        }
    }
    Partida p("ciudad", r);
    if (!p.listo) {
        state.SkipWithError(
            "the development server did not start or sign in (Node, tools/setup.sh)");
        return;
    }
    if (p.entrar().segundos < 0.0) {
        state.SkipWithError("the town was not entered");
        return;
    }
    // The warm-up over, the loading screen gone, the town's people in view.
    p.hasta([] { return false; }, 120);
    using reloj = std::chrono::steady_clock;
    auto ms = [](reloj::time_point a, reloj::time_point b) {
        return std::chrono::duration<double, std::milli>(b - a).count();
    };
    double arbol = 0.0, envio = 0.0, gpu = 0.0;
    for (auto _ : state) {
        const auto t0 = reloj::now();
        engine::Clock::advance(CUADRO);
        p.tree.frame(CUADRO);
        const auto t1 = reloj::now();
        if (r) r->render_frame(p.tree);
        const auto t2 = reloj::now();
        if (r) glFinish();
        const auto t3 = reloj::now();
        arbol += ms(t0, t1);
        envio += ms(t1, t2);
        gpu += ms(t2, t3);
        state.SetIterationTime(ms(t0, t3) / 1000.0);
    }
    const double n = state.iterations() ? double(state.iterations()) : 1.0;
    state.SetLabel(r ? "ventana" : "sin ventana");
    state.counters["arbol_ms"] = arbol / n;
    state.counters["objetivo_arbol_ms"] = 2.0;
    if (!r) return;
    state.counters["envio_ms"] = envio / n;
    state.counters["espera_gpu_ms"] = gpu / n;
    const engine::Render3D::Stats st = engine::Render3D::last_frame_stats();
    state.counters["draw_calls"] = double(st.draw_calls);
    state.counters["triangles"] = double(st.triangles);
}
BENCHMARK(BM_CiudadCuadro)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
#endif

}  // namespace

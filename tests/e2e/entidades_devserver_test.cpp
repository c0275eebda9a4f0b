// Remote entities against the development server on the open field, with its snapshot stream
// broken on purpose (late, repeated and swapped snapshots and a short stall): a TablaEntidades
// fed by the real services makes the entities from entity_spawn, takes every snapshot and draws
// them each frame at the render clock, as the world scene does. Every creature's drawn path must
// stay within what its speed allows, and when the player walks out of view nothing may be left.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/servicios.h"
#include "core/game_client.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/record.h"
#include "engine/input/input.h"
#include "engine/input/input_event.h"
#include "tests/core/core_fixture.h"
#include "tests/e2e/e2e_support.h"
#include "world/actors/entidad.h"
#include "world/actors/jugador_local.h"
#include "world/scenery/terreno.h"

using engine::Array;
using engine::Dictionary;
using engine::Key;
using tolvane::Entidad;
using tolvane::GameClient;
using tolvane::JugadorLocal;
using tolvane::Protocol;
using tolvane::Session;
using tolvane::TablaEntidades;
namespace rec = engine::record;

namespace {

constexpr double TICK = 1.0 / 60.0;

// How fast the server walks each kind of creature and its players, m/s.
const std::map<std::string, double> RAPIDEZ = {
    {"esqueleto", 1.6}, {"goblin", 2.2}, {"lobo", 3.0}, {"dron", 2.4}, {"pilar_forja", 0.0},
};
constexpr double RAPIDEZ_JUGADOR = 4.0;
// Snapshot positions are whole centimetres, and the server ticks a little unevenly against the
// local clock: the slack a drawn step gets on top of speed times the server time it covers.
constexpr double HOLGURA = 0.02;
constexpr double MARGEN = 1.05;

class EntidadesDevServerTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        const std::string missing = test_support::devserver_missing();
        if (!missing.empty()) GTEST_SKIP() << missing;
    }
    void TearDown() override {
        engine::Input::release_all();
        CoreFixture::TearDown();
    }

    void entrar(const std::vector<std::string>& switches) {
        std::vector<std::string> todos = {"--zone", "bosque"};
        todos.insert(todos.end(), switches.begin(), switches.end());
        server = std::make_unique<test_support::DevServer>(todos);
        ASSERT_NE(server->port(), 0);
        options({"--servidor=" + server->url()});
        tree = std::make_unique<engine::SceneTree>();
        tolvane::crear_servicios(*tree);
        client = GameClient::get();
        Session* session = Session::get();
        testigo = tree->root()->add_child<engine::Node>();
        padre = tree->root()->add_child<engine::Node>();
        client->on(Protocol::INVENTORY, testigo,
                   [this](const Dictionary& d) { barra = rec::map(d, "bar"); });
        client->on(Protocol::ENTITY_SPAWN, testigo, [this](const Dictionary& d) {
            if (Entidad* e = tabla.aparecer(padre, d, suelo)) {
                hechas.emplace_back(e);
                const auto it = RAPIDEZ.find(rec::text(d, "model"));
                if (e->kind == "mob") {
                    EXPECT_NE(it, RAPIDEZ.end()) << rec::text(d, "model");
                    if (it != RAPIDEZ.end()) rapidez[e->eid] = it->second;
                } else if (e->kind == "player") {
                    rapidez[e->eid] = RAPIDEZ_JUGADOR;
                }
                rastro.erase(e->eid);
            }
        });
        client->on(Protocol::ENTITY_DESPAWN, testigo, [this](const Dictionary& d) {
            tabla.quitar(rec::integer(d, "id", -1));
            ++despariciones;
        });
        client->on(Protocol::SNAPSHOT, testigo, [this](const Dictionary& d) {
            tabla.instantanea(d, engine::Clock::seconds() * 1000.0);
            ++instantaneas;
        });
        client->on(Protocol::DEATH, testigo, [this](const Dictionary& d) {
            if (Entidad* e = tabla.buscar(rec::integer(d, "id", -1))) e->morir();
        });
        // The respawn puts the creature back at its place: one teleport, not a walk.
        client->on(Protocol::RESPAWN, testigo, [this](const Dictionary& d) {
            if (Entidad* e = tabla.buscar(rec::integer(d, "id", -1))) {
                e->revivir(rec::integer(d, "hp", 1), rec::integer(d, "hp_max", 1));
                revive[e->eid] = e->muestras().empty() ? -1.0 : e->muestras().back().t;
            }
        });
        // Another character's jump flies the arc over the samples, as the world scene starts it.
        client->on(Protocol::CAST_FX, testigo, [this](const Dictionary& d) {
            if (rec::text(d, "shape") != "salto") return;
            Entidad* e = tabla.buscar(rec::integer(d, "by", -1));
            const Array p = rec::list(d, "point");
            if (!e || p.size() < 2 || !suelo) return;
            const double x = p[0].to_float(), z = p[1].to_float();
            e->saltar(engine::Vector3(float(x), float(suelo->altura(x, z)), float(z)), 0.0,
                      std::max(rec::real(d, "dur", 0.4), 0.02),
                      JugadorLocal::alto_salto(rec::text(d, "style")));
            rastro.erase(e->eid);
            ++saltos;
        });
        client->connect_to_server();
        ASSERT_TRUE(cuadros_hasta([&] { return client->client_id() >= 0; }));

        client->send(Protocol::REGISTER, Dictionary{{"username", "e2e_entidades"},
                                                    {"password", "una-clave-larga"},
                                                    {"email", "entidades@example.test"},
                                                    {"terms", true}});
        ASSERT_TRUE(cuadros_hasta([&] { return session->autenticada(); }));
        client->send(Protocol::CHAR_CREATE,
                     Dictionary{{"name", "Irene"}, {"class", "tirador"}, {"look", Dictionary{}}});
        ASSERT_TRUE(cuadros_hasta([&] { return session->personajes().size() == 1; }));
        const int64_t id = rec::integer(rec::map(session->personajes()[0]), "id", 0);
        // The terrain is known from the zone record, which comes before any spawn.
        client->on(Protocol::ENTER_ZONE, testigo, [this](const Dictionary& zona) {
            const Array tam = rec::list(zona, "size");
            suelo = tolvane::Terreno::cargar(
                rec::text(zona, "terrain"),
                engine::Vector2(float(tam[0].to_float()), float(tam[1].to_float())));
            tabla.propio = rec::integer(zona, "eid", -1);
        });
        client->send(Protocol::CHAR_ENTER, Dictionary{{"id", id}});
        ASSERT_TRUE(cuadros_hasta([&] { return !session->zona().empty() && !barra.empty(); }));
        ASSERT_TRUE(suelo);
        j = tree->root()->add_child<JugadorLocal>();
        ASSERT_TRUE(j->preparar(session->zona(), suelo));
        j->barra = barra;
    }

    // One frame of one tick paced to real time, the entities drawn after the messages of the
    // frame. Each drawn step of a creature or player is checked against its speed over the
    // server time it covers: the render time held between the oldest and newest sample.
    void cuadro() {
        engine::Clock::advance(TICK);
        tree->frame(TICK);
        const double local = engine::Clock::seconds() * 1000.0;
        const double t = tabla.reloj(local);
        std::map<int64_t, double> tau;
        for (const auto& [id, v] : rapidez) {
            Entidad* e = tabla.buscar(id);
            if (!e || e->muestras().empty()) continue;
            tau[id] = std::clamp(t, e->muestras().front().t, e->muestras().back().t);
        }
        tabla.dibujar(local, TICK);
        for (const auto& [id, v] : rapidez) {
            Entidad* e = tabla.buscar(id);
            if (!e || !tau.count(id)) continue;
            const engine::Vector3 p = e->get_position();
            const auto it = rastro.find(id);
            // A leap flies its own arc and hands over to the samples once one lies within a
            // metre of its end: the frame it lands and the next are its own.
            if (e->saltando()) {
                aterriza[id] = 2;
                rastro.erase(id);
                continue;
            }
            if (aterriza[id] > 0) {
                --aterriza[id];
                rastro.erase(id);
                rastro[id] = {p.x, p.z, tau[id]};
                continue;
            }
            // The respawn teleport is drawn between the last sample before its event and the
            // first after it.
            if (const auto r = revive.find(id); r != revive.end()) {
                const auto& m = e->muestras();
                const auto sig = std::find_if(
                    m.begin(), m.end(), [&](const Entidad::Muestra& x) { return x.t > r->second; });
                if (sig == m.end() || tau[id] < sig->t) {
                    rastro.erase(id);
                    continue;
                }
                revive.erase(r);
            }
            if (it != rastro.end()) {
                const double paso = std::hypot(p.x - it->second.x, p.z - it->second.z);
                const double cubre = std::max(0.0, tau[id] - it->second.tau) / 1000.0;
                const double permite = v * cubre * MARGEN + HOLGURA;
                ++pasos;
                if (paso > permite)
                    saltos_malos.push_back(e->nombre + " " + std::to_string(paso) + " m in " +
                                           std::to_string(cubre) + " s");
                // Frames that covered much more server time than they lasted: a hold that caught
                // up after the stall.
                if (cubre > 3.0 * TICK) ++alcances;
            }
            rastro[id] = {p.x, p.z, tau[id]};
        }
        std::this_thread::sleep_until(_comienzo + std::chrono::microseconds(16667) * ++_cuadros);
    }
    bool cuadros_hasta(const std::function<bool()>& hecho, int max = 3000) {
        for (int i = 0; i < max; ++i) {
            if (hecho()) return true;
            cuadro();
        }
        return hecho();
    }
    static void tecla(Key k, bool pulsada) {
        auto e = std::make_shared<engine::InputEventKey>();
        e->physical_key = k;
        e->key_label = k;
        e->pressed = pulsada;
        engine::Input::inject(e);
    }

    struct Huella {
        double x, z, tau;
    };

    engine::LogCapture logs;
    std::unique_ptr<test_support::DevServer> server;
    GameClient* client = nullptr;
    engine::Node* testigo = nullptr;
    engine::Node* padre = nullptr;
    JugadorLocal* j = nullptr;
    std::shared_ptr<tolvane::Terreno> suelo;
    Dictionary barra;
    TablaEntidades tabla;
    std::vector<engine::Weak<Entidad>> hechas;
    std::map<int64_t, double> rapidez;
    std::map<int64_t, Huella> rastro;
    // Frames of a leap's hand-over left, and the newest sample when each respawn came.
    std::map<int64_t, int> aterriza;
    std::map<int64_t, double> revive;
    std::vector<std::string> saltos_malos;
    int pasos = 0, alcances = 0, instantaneas = 0, despariciones = 0, saltos = 0;

private:
    const std::chrono::steady_clock::time_point _comienzo = std::chrono::steady_clock::now();
    int64_t _cuadros = 0;
};

TEST_F(EntidadesDevServerTest, JitteredSnapshotsDrawContinuousPathsAndDespawnsLeaveNothing) {
    entrar({"--snapshot-faults", "late@7=120,dup@5,swap@11,stall@4=0.4"});
    ASSERT_NE(j, nullptr);
    ASSERT_TRUE(cuadros_hasta([&] { return tabla.size() > 0 && instantaneas > 0; }));

    // Ten seconds standing at the spawn among the field's creatures, chests, loot and waystone.
    for (int i = 0; i < 600; ++i) cuadro();
    std::map<std::string, int> por_tipo;
    for (const auto& w : hechas)
        if (const Entidad* e = w.get()) ++por_tipo[e->kind];
    for (const char* k : {"mob", "npc", "chest", "loot", "node", "player"})
        EXPECT_GT(por_tipo[k], 0) << k;
    EXPECT_GT(instantaneas, 200);
    EXPECT_GT(pasos, 3000);
    EXPECT_EQ(saltos_malos, std::vector<std::string>{});
    // The server's players jumped once in those ten seconds; the arcs were drawn over the samples.
    EXPECT_GT(saltos, 0);
    // The stall was caught up in a few frames; the others each covered about their own length.
    EXPECT_GT(alcances, 0);
    EXPECT_LT(alcances, pasos / 20);
    // Walking creatures moved on screen: the path is not still.
    int movidas = 0;
    for (const auto& [id, v] : rapidez) {
        const Entidad* e = tabla.buscar(id);
        if (e && v > 0.0 && e->muestras().size() > 1) ++movidas;
    }
    EXPECT_GT(movidas, 3);

    // Walk west, out of view of everything: each despawn frees its node.
    tecla(Key::A, true);
    const bool vacia = cuadros_hasta([&] { return tabla.size() == 0; }, 60 * 30);
    tecla(Key::A, false);
    ASSERT_TRUE(vacia) << tabla.size() << " entities left at x " << j->sx;
    cuadro();
    EXPECT_GT(despariciones, 0);
    EXPECT_EQ(padre->get_child_count(), 0);
    for (const auto& w : hechas) EXPECT_EQ(w.get(), nullptr);
    EXPECT_EQ(saltos_malos, std::vector<std::string>{});
    // Every record and row the server sent was one the entities read without complaint.
    for (const std::string& w : logs.warnings())
        EXPECT_EQ(w.find("[Entidad]"), std::string::npos) << w;
}

}  // namespace

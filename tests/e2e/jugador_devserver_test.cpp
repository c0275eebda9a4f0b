// The local player against the development server on the open field: the client's services sign
// in, create a character and enter "bosque"; a JugadorLocal built from the zone record walks a
// scripted path of keys, and every move_ack must be the position the player's own step gives for
// that input, with the server's speed changes, roots and pushes and a jump's landing.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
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
#include "world/actors/jugador_local.h"
#include "world/actors/movimiento.h"
#include "world/scenery/terreno.h"

using engine::Array;
using engine::Dictionary;
using engine::Key;
using tolvane::GameClient;
using tolvane::JugadorLocal;
using tolvane::Movimiento;
using tolvane::Protocol;
using tolvane::Session;
namespace rec = engine::record;

namespace {

using Punto = JugadorLocal::Punto;
constexpr double TICK = 1.0 / 60.0;

// Keys held for a stretch of seconds.
struct Tramo {
    double segundos;
    std::vector<Key> teclas;
};

// Five seconds on the field from the spawn at the origin: along +x, a diagonal, then north into
// the rocks east of the spawn (the step slides along them) and away north-west.
const std::vector<Tramo> GUION = {
    {1.5, {Key::D}},
    {1.0, {Key::D, Key::S}},
    {1.0, {Key::W}},
    {1.5, {Key::A, Key::W}},
};

// A pace the server sets, for the inputs numbered after `seq`.
struct Ritmo {
    int64_t seq;
    double mult;
};

// What the server does to the player's point after input `seq`, besides stepping it.
struct Suceso {
    int64_t seq;
    std::function<Punto(Punto)> mover;
};

class JugadorDevServerTest : public CoreFixture {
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

    // Starts the server with `switches`, signs in, makes a guardian and enters the field; the
    // player stands on the zone's terrain with the bar the server sent. No other entities: the
    // acks and effects counted here are the player's alone.
    void entrar(const std::vector<std::string>& switches) {
        std::vector<std::string> todos = {"--zone", "bosque", "--no-entities"};
        todos.insert(todos.end(), switches.begin(), switches.end());
        server = std::make_unique<test_support::DevServer>(todos);
        ASSERT_NE(server->port(), 0);
        options({"--servidor=" + server->url()});
        tree = std::make_unique<engine::SceneTree>();
        tolvane::crear_servicios(*tree);
        client = GameClient::get();
        Session* session = Session::get();
        testigo = tree->root()->add_child<engine::Node>();
        client->on(Protocol::INVENTORY, testigo,
                   [this](const Dictionary& d) { barra = rec::map(d, "bar"); });
        client->on(Protocol::MOVE_ACK, testigo, [this](const Dictionary& d) {
            const Array pos = rec::list(d, "pos");
            acks[rec::integer(d, "seq", -1)] = {pos[0].to_float(), pos[2].to_float()};
        });
        // Before the player's own handlers: a node that leaves the tree while another owner's
        // handler of the same event follows its own would trip GameClient::off_all.
        client->on(Protocol::TELEPORT, testigo, [this](const Dictionary& d) {
            if (j) en_vuelo.push_back(j->secuencia() - rec::integer(d, "seq", 0));
        });
        client->observe(
            GameClient::Observer(testigo, [this](const std::string& e, const Dictionary& d) {
                eventos.push_back(e);
                if (e == Protocol::CAST_FX) efectos.push_back(d);
            }));
        client->connect_to_server();
        ASSERT_TRUE(cuadros_hasta([&] { return client->client_id() >= 0; }));

        client->send(Protocol::REGISTER, Dictionary{{"username", "e2e_jugador"},
                                                    {"password", "una-clave-larga"},
                                                    {"email", "jugador@example.test"},
                                                    {"terms", true}});
        ASSERT_TRUE(cuadros_hasta([&] { return session->autenticada(); }));
        client->send(Protocol::CHAR_CREATE,
                     Dictionary{{"name", "Rocío"}, {"class", "guardian"}, {"look", Dictionary{}}});
        ASSERT_TRUE(cuadros_hasta([&] { return session->personajes().size() == 1; }));
        const int64_t id = rec::integer(rec::map(session->personajes()[0]), "id", 0);
        client->send(Protocol::CHAR_ENTER, Dictionary{{"id", id}});
        ASSERT_TRUE(cuadros_hasta([&] { return !session->zona().empty() && !barra.empty(); }));

        const Dictionary& zona = session->zona();
        EXPECT_EQ(rec::text(zona, "zone"), "bosque");
        const Array tam = rec::list(zona, "size");
        suelo = tolvane::Terreno::cargar(
            rec::text(zona, "terrain"),
            engine::Vector2(float(tam[0].to_float()), float(tam[1].to_float())));
        ASSERT_FALSE(suelo->plano());
        j = tree->root()->add_child<JugadorLocal>();
        ASSERT_TRUE(j->preparar(zona, suelo));
        j->barra = barra;
        inicio = {j->sx, j->sz};
        j->corregido.connect(testigo, [this](double e) {
            ++correcciones;
            mayor = std::max(mayor, e);
        });
        j->cambio_ritmo.connect(testigo, [this](double m, int64_t cargas, double raiz) {
            ritmos.emplace_back(m, cargas, raiz);
        });
    }

    // One game frame of one tick, paced to real time: the server ticks in real time and takes
    // only so many inputs a tick. Each input the player sent is noted with what it predicted.
    void cuadro() {
        engine::Clock::advance(TICK);
        tree->frame(TICK);
        std::this_thread::sleep_until(_comienzo + std::chrono::microseconds(16667) * ++_cuadros);
        if (!j) return;
        const engine::Vector2 v = engine::Input::get_vector("mover_izquierda", "mover_derecha",
                                                            "mover_arriba", "mover_abajo");
        const engine::Vector2 mv = Movimiento::normalizar(v.x, v.y);
        for (int64_t s = visto + 1; s <= j->secuencia(); ++s) entradas[s] = mv;
        visto = j->secuencia();
        predicho[visto] = {j->sx, j->sz};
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
    void andar(const std::vector<Tramo>& guion) {
        for (const Tramo& t : guion) {
            for (Key k : t.teclas) tecla(k, true);
            for (int i = 0; i < int(std::lround(t.segundos * 60)); ++i) cuadro();
            for (Key k : t.teclas) tecla(k, false);
        }
    }
    // Until the server has answered every input sent so far.
    void esperar_acks() {
        const int64_t fin = j->secuencia();
        ASSERT_TRUE(cuadros_hasta([&] { return !acks.empty() && acks.rbegin()->first >= fin; }));
    }

    // Where the server must stand after each input, by the player's own step from the spawn:
    // each pace applies to the inputs after its stamp; a push or a teleport moves the point after
    // its input, and a jump puts it on the landing after the input it was cast behind.
    std::map<int64_t, Punto> modelo(const std::vector<Ritmo>& ritmos_esperados,
                                    const std::vector<Suceso>& sucesos = {},
                                    std::optional<std::pair<int64_t, Punto>> salto = {}) const {
        std::map<int64_t, Punto> out;
        Punto p = inicio;
        double m = 1.0;
        size_t r = 0;
        for (const auto& [n, mv] : entradas) {
            while (r < ritmos_esperados.size() && ritmos_esperados[r].seq < n)
                m = ritmos_esperados[r++].mult;
            p = Movimiento::aplicar(p.x, p.y, mv.x, mv.y, TICK, j->velocidad * m, *suelo);
            for (const Suceso& s : sucesos)
                if (s.seq == n) p = s.mover(p);
            // The jump's own input may be acknowledged before the cast or after it.
            if (salto && salto->first == n) {
                p = salto->second;
                continue;
            }
            out[n] = p;
        }
        return out;
    }
    // Acknowledgements that differ from the model, as "seq: (x, z) instead of (x, z)".
    std::vector<std::string> desacuerdos(const std::map<int64_t, Punto>& esperado) const {
        auto texto = [](Punto p) {
            return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
        };
        std::vector<std::string> out;
        for (const auto& [seq, pos] : acks) {
            auto it = esperado.find(seq);
            if (it != esperado.end() && it->second != pos)
                out.push_back(std::to_string(seq) + ": " + texto(pos) + " instead of " +
                              texto(it->second));
        }
        return out;
    }

    engine::LogCapture logs;
    std::unique_ptr<test_support::DevServer> server;
    GameClient* client = nullptr;
    engine::Node* testigo = nullptr;
    JugadorLocal* j = nullptr;
    std::shared_ptr<tolvane::Terreno> suelo;
    Dictionary barra;
    Punto inicio{0.0, 0.0};
    std::map<int64_t, Punto> acks;
    std::map<int64_t, engine::Vector2> entradas;
    std::map<int64_t, Punto> predicho;
    std::vector<std::string> eventos;
    std::vector<Dictionary> efectos;
    // Inputs sent after the one each teleport follows, when it came.
    std::vector<int64_t> en_vuelo;
    int correcciones = 0;
    double mayor = 0.0;
    std::vector<std::tuple<double, int64_t, double>> ritmos;
    int64_t visto = 0;  // the last input noted

private:
    const std::chrono::steady_clock::time_point _comienzo = std::chrono::steady_clock::now();
    int64_t _cuadros = 0;
};

TEST_F(JugadorDevServerTest, AScriptedWalkIsAcknowledgedWhereItWasPredicted) {
    entrar({});
    ASSERT_NE(j, nullptr);
    andar(GUION);
    EXPECT_EQ(j->secuencia(), 300);
    esperar_acks();
    // The walk reached the rocks: some inputs slid or stopped instead of taking a full step.
    const auto esperado = modelo({});
    int cortos = 0;
    for (auto it = std::next(esperado.begin()); it != esperado.end(); ++it) {
        const double paso = glm::length(it->second - std::prev(it)->second);
        if (paso > 0.0 && paso < 0.099) ++cortos;
    }
    EXPECT_GT(cortos, 0);

    EXPECT_EQ(desacuerdos(esperado), std::vector<std::string>{});
    for (const auto& [seq, pos] : acks) EXPECT_EQ(predicho.at(seq), pos) << seq;
    EXPECT_EQ(correcciones, 0) << "largest " << mayor << " m";
    EXPECT_GT(acks.size(), 30u);
    EXPECT_EQ(Punto(j->sx, j->sz), esperado.rbegin()->second);
    EXPECT_FALSE(logs.contains("[JugadorLocal]"));
}

TEST_F(JugadorDevServerTest, TheServersPaceRootAndPushReplayAsTheyFall) {
    struct Caso {
        const char* inject;
        std::vector<Ritmo> ritmos;
        std::vector<Suceso> sucesos;
        int min, max;  // corrections the injection causes
        double mayor;  // the largest of them, metres
    };
    const Punto spawn = {0.0, 0.0};
    // Stamps are input numbers: S seconds of inputs is input S x 60. A root of 0.5 s stops 30
    // inputs and gives back the pace that was set before it. A push shows in the next
    // acknowledgement as one correction of its length.
    const Caso casos[] = {
        {"speed@1=0.5,root@2=0.5", {{60, 0.5}, {120, 0.0}, {150, 0.5}}, {}, 0, 0, 0.0},
        {"root@1=0.25,speed@3=1.5", {{60, 0.0}, {75, 1.0}, {180, 1.5}}, {}, 0, 0, 0.0},
        {"correct@2=0.25", {}, {{120, [](Punto p) { return p + Punto(0.25, 0.0); }}}, 1, 1, 0.25},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.inject);
        entrar({"--inject", c.inject});
        ASSERT_NE(j, nullptr);
        ASSERT_EQ(inicio, spawn);
        andar(GUION);
        esperar_acks();
        const auto esperado = modelo(c.ritmos, c.sucesos);
        EXPECT_EQ(desacuerdos(esperado), std::vector<std::string>{});
        EXPECT_EQ(Punto(j->sx, j->sz), esperado.rbegin()->second);
        EXPECT_GE(correcciones, c.min);
        EXPECT_LE(correcciones, c.max) << "largest " << mayor << " m";
        EXPECT_LE(mayor, c.mayor + 0.001);
        if (c.min > 0) {
            EXPECT_NEAR(mayor, c.mayor, 0.001);
        }

        ASSERT_EQ(ritmos.size(), c.ritmos.size());
        for (size_t i = 0; i < ritmos.size(); ++i) {
            const auto [m, cargas, raiz] = ritmos[i];
            EXPECT_EQ(m, c.ritmos[i].mult) << i;
            EXPECT_EQ(cargas, m > 0.0 && m < 1.0 ? 1 : 0) << i;
            EXPECT_EQ(raiz > 0.0, m == 0.0) << i;
        }
        // While rooted the server holds the player where the root found it.
        for (size_t i = 0; i + 1 < c.ritmos.size(); ++i) {
            if (c.ritmos[i].mult != 0.0) continue;
            for (int64_t n = c.ritmos[i].seq + 1; n <= c.ritmos[i + 1].seq; ++n)
                EXPECT_EQ(esperado.at(n), esperado.at(c.ritmos[i].seq)) << n;
        }

        // The next case starts over on a server of its own.
        j->queue_free();
        j = nullptr;
        tree.reset();
        server.reset();
        acks.clear();
        entradas.clear();
        predicho.clear();
        ritmos.clear();
        visto = 0;
        correcciones = 0;
        mayor = 0.0;
    }
}

// A plain teleport drops the inputs sent since the input it follows; the server applies them
// from the spawn all the same, so the corrections that follow add up to those inputs' steps.
TEST_F(JugadorDevServerTest, APlainTeleportCostsOnlyTheInputsInFlight) {
    entrar({"--inject", "teleport@2"});
    ASSERT_NE(j, nullptr);
    double suma = 0.0;
    j->corregido.connect(testigo, [&](double e) { suma += e; });
    andar(GUION);
    esperar_acks();

    // Input 120 is on the diagonal, which goes on from the spawn over open ground.
    const auto esperado = modelo({}, {{120, [&](Punto) { return inicio; }}});
    EXPECT_EQ(desacuerdos(esperado), std::vector<std::string>{});
    EXPECT_EQ(Punto(j->sx, j->sz), esperado.rbegin()->second);
    ASSERT_EQ(en_vuelo.size(), 1u);
    EXPECT_LE(correcciones, en_vuelo[0]);
    EXPECT_NEAR(suma, 0.1 * double(en_vuelo[0]), 1e-6);
}

TEST_F(JugadorDevServerTest, AJumpLandsWhereTheClientPutItAndTheWalkGoesOnFromThere) {
    // A slower pace after the landing: the replay it causes starts from an acknowledgement
    // past the jump.
    entrar({"--inject", "speed@2.5=0.5"});
    ASSERT_NE(j, nullptr);
    ASSERT_EQ(j->habilidad("3"), "embate");
    std::vector<std::tuple<Punto, Punto>> saltos;
    j->saltado.connect(testigo, [&](std::string, std::string, Punto desde, Punto hasta) {
        saltos.emplace_back(desde, hasta);
    });
    std::vector<std::string> fallos;
    j->salto_fallido.connect(testigo, [&](std::string m) { fallos.push_back(m); });

    andar({{1.0, {Key::D}}});
    const Punto desde{j->sx, j->sz};
    j->lanzar("3", desde + Punto(0.0, 6.0));
    const int64_t seq_salto = j->secuencia_salto();
    EXPECT_EQ(seq_salto, j->secuencia());
    // Keys wait out the movement lock, so every input is what the keys say.
    andar({{1.0, {}}, {2.0, {Key::D}}});
    esperar_acks();

    ASSERT_EQ(saltos.size(), 1u);
    const Punto hasta = std::get<1>(saltos[0]);
    EXPECT_EQ(std::get<0>(saltos[0]), desde);
    EXPECT_EQ(hasta, desde + Punto(0.0, 6.0));
    EXPECT_EQ(fallos, std::vector<std::string>{});
    // The server took the client's landing: no teleport, and its effect lands on that point.
    EXPECT_EQ(std::count(eventos.begin(), eventos.end(), Protocol::TELEPORT), 0);
    EXPECT_EQ(std::count(eventos.begin(), eventos.end(), Protocol::CAST_FAIL), 0);
    ASSERT_EQ(efectos.size(), 1u);
    const Array punto = rec::list(efectos[0], "point");
    EXPECT_EQ(Punto(punto[0].to_float(), punto[1].to_float()), hasta);

    const auto esperado = modelo({{150, 0.5}}, {}, std::pair<int64_t, Punto>{seq_salto, hasta});
    EXPECT_EQ(desacuerdos(esperado), std::vector<std::string>{});
    EXPECT_EQ(correcciones, 0) << "largest " << mayor << " m";
    EXPECT_EQ(Punto(j->sx, j->sz), esperado.rbegin()->second);
}

}  // namespace

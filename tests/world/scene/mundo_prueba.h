#pragma once
// The world scene against an in-process server: the services it uses (connection, session,
// loading screen), recording seams, and a journal of what each scene's HUD and presentation got,
// kept after the scene is gone. The tree runs on the manual clock, one 1/60 s frame at a time.

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/game_client.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/scene/scene_registry.h"
#include "screens/carga.h"
#include "tests/core/core_fixture.h"
#include "tests/support/hud_grabador.h"
#include "tests/support/ws_test_peer.h"
#include "world/scene/world.h"

namespace prueba {

using engine::Array;
using engine::Dictionary;
using engine::Variant;
using tolvane::Protocol;
using tolvane::World;

// No files: a preload has nothing to wait for.
class SinArchivos : public tolvane::Carga::Fuente {
public:
    std::vector<std::string> modelos_de_zona(const std::string&) override { return {}; }
    std::vector<std::string> listar(const std::string&) override { return {}; }
    bool existe(const std::string&) override { return false; }
    bool en_cache(const std::string&) override { return false; }
};

inline Dictionary habilidades() {
    return Dictionary{
        {"tajo", Dictionary{{"forma", "golpe"}, {"alcance", 2.5}, {"cd", 1.0}}},
        {"descarga", Dictionary{{"forma", "area_punto"}, {"alcance", 10.0}, {"cd", 2.0}}},
        {"cometa", Dictionary{{"forma", "area_punto"}, {"alcance", 12.0}, {"cd", 5.0}}},
        {"brinco",
         Dictionary{{"forma", "salto"}, {"alcance", 8.0}, {"dura", 0.5}, {"estilo", "impacto"}}},
    };
}

// A zone record the local player can be built from; `extra` keys replace or add.
inline Dictionary zona(const std::string& id = "prueba", Dictionary extra = {}) {
    Dictionary z{
        {"zone", id},
        {"name", "Claro de prueba"},
        {"size", Array{40.0, 40.0}},
        {"eid", 7},
        {"pos", Array{2.0, 0.0, 2.0}},
        {"tuning", Dictionary{{"speed", 6.0}}},
        {"basic", "tajo"},
        {"skills", habilidades()},
        {"char", Dictionary{{"name", "Rocío"}, {"level", 12}, {"class", "arcanista"}}},
    };
    for (const auto& [k, v] : extra) z[k] = v;
    return z;
}

inline Dictionary aparicion(int64_t id, const std::string& kind, Dictionary extra = {}) {
    Dictionary d{{"id", id}, {"kind", kind}, {"pos", Array{4.0, 0.0, 4.0}}};
    for (const auto& [k, v] : extra) d[k] = v;
    return d;
}

class MundoPrueba : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(peer.is_listening());
        std::vector<std::string> args = {"--servidor=" + peer.url(), "--idioma=es"};
        args.insert(args.end(), mas.begin(), mas.end());
        options(args);
        start_i18n();
        tree->root()->add_child(std::make_unique<Protocol>());
        tree->root()->add_child(std::make_unique<tolvane::MsgPack>());
        client = tree->root()->add_child<tolvane::GameClient>();
        session = tree->root()->add_child<tolvane::Session>();
        carga = tree->root()->add_child<tolvane::Carga>();
        carga->fijar_fuente(std::make_unique<SinArchivos>());
        World::registrar();
        engine::SceneRegistry::register_scene(
            World::PERSONAJES, [] { return std::make_unique<engine::Node>("Personajes"); });
        World::fabrica_hud = [this] {
            auto h = std::make_unique<test_support::HudGrabador>();
            hud = h.get();
            h->diario = &diario;
            h->prefijo = std::to_string(++escenas) + ":";
            return h;
        };
        World::fabrica_presentacion = [this](World& w) {
            auto p = std::make_unique<test_support::PresentacionGrabadora>(w);
            p->enredo = enredo;
            pres = p.get();
            return p;
        };
        client->connect_to_server();
        ASSERT_TRUE(peer.pump_until([&] { return peer.connection_count() > 0; },
                                    [&] { tree->frame(0.0); }));
        serve(Protocol::WELCOME, Dictionary{{"protocol", Protocol::VERSION}, {"id", 1}});
    }
    void TearDown() override {
        tree.reset();
        World::fabrica_hud = nullptr;
        World::fabrica_presentacion = nullptr;
        engine::SceneRegistry::unregister_scene(World::ESCENA);
        engine::SceneRegistry::unregister_scene(World::PERSONAJES);
        CoreFixture::TearDown();
    }

    // As the character screen does: the zone record, messages held, then the world scene.
    World* entrar(const Dictionary& z = zona()) {
        serve(Protocol::ENTER_ZONE, z);
        client->retener();
        EXPECT_TRUE(tree->change_scene(World::ESCENA));
        hasta([&] { return mundo() && mundo()->construida(); });
        return mundo();
    }
    World* mundo() { return dynamic_cast<World*>(tree->current_scene()); }

    void cuadro() {
        peer.poll();
        engine::Clock::advance(1.0 / 60.0);
        tree->frame(1.0 / 60.0);
    }
    void settle(int n = 20) {
        for (int i = 0; i < n; ++i) {
            cuadro();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    template <typename F>
    void hasta(F hecho) {
        for (int i = 0; i < 300 && !hecho(); ++i) {
            cuadro();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(hecho());
    }
    // Messages queued on the server's side, sent in one go by flush().
    void enviar(const std::string& event, const Dictionary& data = {}) {
        peer.send(peer.connection_count(),
                  tolvane::MsgPack::get()->pack(Dictionary{{"event", event}, {"data", data}}));
    }
    void flush() {
        ASSERT_TRUE(peer.pump_until([&] { return peer.all_sent(); }));
    }
    void serve(const std::string& event, const Dictionary& data = {}) {
        enviar(event, data);
        flush();
        settle();
    }
    // What the client sent, in order.
    std::vector<Dictionary> recibidos(const std::string& event) {
        std::vector<Dictionary> out;
        for (const auto& m : peer.messages()) {
            Dictionary d = tolvane::MsgPack::get()->unpack(m.data).to_dictionary();
            if (d.get("event", "").to_string() == event)
                out.push_back(d.get("data", Dictionary()).to_dictionary());
        }
        return out;
    }
    std::vector<test_support::Llamada> avisos() { return test_support::de(hud->llamadas, "aviso"); }

    // Options of a test, set before SetUp.
    std::vector<std::string> mas;
    bool enredo = false;
    engine::LogCapture logs;
    test_support::WsTestPeer peer;
    tolvane::GameClient* client = nullptr;
    tolvane::Session* session = nullptr;
    tolvane::Carga* carga = nullptr;
    test_support::HudGrabador* hud = nullptr;  // of the newest scene
    test_support::PresentacionGrabadora* pres = nullptr;
    int escenas = 0;                            // HUDs made so far: one per built scene
    std::vector<test_support::Llamada> diario;  // "<scene>:<op>" of every HUD call
};

}  // namespace prueba

#pragma once
// A local player on a small scripted terrain, with a GameClient connected to an in-process
// server that records what the player sends. The tree runs on the manual clock: `cuadro` moves
// the clock and runs one frame (and the fixed ticks it holds), `ticks` runs whole ticks.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/game_client.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "tests/core/core_fixture.h"
#include "tests/support/ws_test_peer.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/actors/jugador_local.h"

namespace prueba {

using engine::Array;
using engine::Dictionary;
using engine::Variant;
using tolvane::JugadorLocal;

// 40 x 40 open cells of 1 m.
inline std::shared_ptr<tolvane::Terreno> abierto() {
    return dibujado(std::vector<std::string>(40, std::string(40, '.')));
}

// Skills of every shape the casts tell apart.
inline Dictionary habilidades() {
    return Dictionary{
        {"tajo", Dictionary{{"forma", "golpe"}, {"alcance", 2.5}, {"cd", 1.0}}},
        {"descarga", Dictionary{{"forma", "area_punto"}, {"alcance", 10.0}, {"cd", 2.0}}},
        {"muralla", Dictionary{{"forma", "zona"}, {"donde", "propia"}, {"alcance", 10.0}}},
        {"grito", Dictionary{{"forma", "buff"}}},
        {"carga", Dictionary{{"forma", "golpe"}, {"mueve", true}, {"alcance", 2.5}, {"cd", 3.0}}},
        {"brinco",
         Dictionary{{"forma", "salto"}, {"alcance", 8.0}, {"dura", 0.5}, {"estilo", "impacto"}}},
    };
}

inline Dictionary zona(double x = 20.0, double z = 20.0) {
    return Dictionary{
        {"eid", 7},
        {"epoch", 3},
        {"pos", Array{x, 0.0, z}},
        {"tuning", Dictionary{{"speed", 6.0}}},
        {"basic", "tajo"},
        {"skills", habilidades()},
        {"char", Dictionary{{"name", "Rocío"}, {"level", 12}, {"class", "guardian"}}},
    };
}

class JugadorPrueba : public CoreFixture {
protected:
    static constexpr double TICK = 1.0 / 60.0;

    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(peer->is_listening());
        options({"--servidor=" + peer->url()});
        start_i18n();
        tree->root()->add_child(std::make_unique<tolvane::Protocol>());
        tree->root()->add_child(std::make_unique<tolvane::MsgPack>());
        client = tree->root()->add_child<tolvane::GameClient>();
        client->connect_to_server();
        ASSERT_TRUE(
            peer->pump_until([&] { return client->is_online() && peer->connection_count(); },
                             [&] { tree->frame(0.0); }));
    }
    void TearDown() override {
        engine::Input::release_all();
        CoreFixture::TearDown();
    }

    // A player prepared from `z` on `suelo`, its bar "lmb" = tajo and the other skills by name.
    JugadorLocal* jugador(Dictionary z = zona(),
                          std::shared_ptr<tolvane::Terreno> suelo = abierto()) {
        auto* j = tree->root()->add_child<JugadorLocal>();
        EXPECT_TRUE(j->preparar(z, std::move(suelo)));
        j->barra =
            Dictionary{{"lmb", "tajo"}, {"1", "descarga"}, {"2", "muralla"},         {"3", "grito"},
                       {"4", "carga"},  {"5", "brinco"},   {"q", "item:pocion_vida"}};
        return j;
    }

    void cuadro(double dt) {
        engine::Clock::advance(dt);
        tree->frame(dt);
    }
    void ticks(int n) {
        for (int i = 0; i < n; ++i) cuadro(TICK);
    }

    // Every message of `evento` the server has received so far, in order. A marker sent last
    // makes sure everything sent before it has arrived.
    std::vector<Dictionary> enviados(const std::string& evento) {
        const std::string marca = "marca" + std::to_string(++_marcas);
        client->send(marca);
        tolvane::MsgPack& codec = *tolvane::MsgPack::get();
        auto llegada = [&] {
            const auto& m = peer->messages();
            return !m.empty() &&
                   codec.unpack(m.back().data).to_dictionary().get("event", "").to_string() ==
                       marca;
        };
        EXPECT_TRUE(peer->pump_until(llegada, [&] { tree->frame(0.0); }));
        std::vector<Dictionary> out;
        for (const auto& m : peer->messages()) {
            Dictionary d = codec.unpack(m.data).to_dictionary();
            if (d.get("event", "").to_string() == evento)
                out.push_back(d.get("data", 0).to_dictionary());
        }
        return out;
    }
    void olvidar() {
        enviados("");
        peer->clear_messages();
    }

    engine::LogCapture logs;
    std::unique_ptr<test_support::WsTestPeer> peer = std::make_unique<test_support::WsTestPeer>();
    tolvane::GameClient* client = nullptr;
    int _marcas = 0;
};

}  // namespace prueba

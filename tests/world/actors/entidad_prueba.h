#pragma once
// Remote entities on a small flat terrain, with the services they read: a Session that has
// entered a zone whose catalog names the rarities and one item (sent the real way, through a
// GameClient connected to an in-process server), the development models and the manual clock.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "core/game_client.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "tests/core/core_fixture.h"
#include "tests/support/ws_test_peer.h"
#include "tests/world/actors/cuerpo_prueba.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/actors/entidad.h"

namespace prueba {

using engine::Array;
using engine::Dictionary;
using engine::Variant;
using tolvane::Entidad;

inline Dictionary catalogo_entidades() {
    return Dictionary{
        {"rarities",
         Array{
             Array{"comun", "Común", "#d9d9d9"},
             Array{"poco_comun", "Poco común", "#5fd35f"},
             Array{"raro", "Raro", "#4f8cff"},
             Array{"epico", "Épico", "#b05cff"},
             Array{"legendario", "Legendario", "#ff9a2e"},
         }},
        {"bases", Dictionary{{"espada_hierro",
                              Dictionary{{"nombre", "Espada de hierro"}, {"tipo", "arma"}}}}},
    };
}

// A spawn record of `kind` at (x, z) with the given extra keys.
inline Dictionary aparicion(int64_t id, const std::string& kind, Dictionary extra = {},
                            double x = 10.0, double z = 10.0) {
    Dictionary d{{"id", id}, {"kind", kind}, {"pos", Array{x, 0.0, z}}};
    for (const auto& [k, v] : extra) d[k] = v;
    return d;
}

class EntidadPrueba : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(peer->is_listening());
        // Spanish whatever the machine's language: the source texts are the expected ones.
        options({"--servidor=" + peer->url(), "--idioma=es"});
        start_i18n();
        cargar_modelos_de_desarrollo();
        tree->root()->add_child(std::make_unique<tolvane::Protocol>());
        tree->root()->add_child(std::make_unique<tolvane::MsgPack>());
        client = tree->root()->add_child<tolvane::GameClient>();
        session = tree->root()->add_child<tolvane::Session>();
        client->connect_to_server();
        ASSERT_TRUE(
            peer->pump_until([&] { return client->is_online() && peer->connection_count(); },
                             [&] { tree->frame(0.0); }));
        const Dictionary antes = session->zona();
        const Dictionary m{{"event", tolvane::Protocol::ENTER_ZONE},
                           {"data", Dictionary{{"catalog", catalogo_entidades()}}}};
        peer->send(peer->connection_count(), tolvane::MsgPack::get()->pack(m));
        ASSERT_TRUE(peer->pump_until([&] { return !session->zona().same_ref(antes); },
                                     [&] { tree->frame(0.0); }));
        escena = tree->root()->add_child<engine::Node3D>("Escena");
    }

    Entidad* entidad(const Dictionary& spawn) {
        auto* e = escena->add_child<Entidad>();
        EXPECT_TRUE(e->preparar(spawn, suelo));
        return e;
    }

    void cuadro(double dt) {
        engine::Clock::advance(dt);
        tree->frame(dt);
    }

    engine::LogCapture logs;
    std::shared_ptr<tolvane::Terreno> suelo =
        dibujado(std::vector<std::string>(40, std::string(40, '.')));
    std::unique_ptr<test_support::WsTestPeer> peer = std::make_unique<test_support::WsTestPeer>();
    tolvane::GameClient* client = nullptr;
    tolvane::Session* session = nullptr;
    engine::Node3D* escena = nullptr;
};

}  // namespace prueba

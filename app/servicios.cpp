#include "app/servicios.h"

#include <memory>

#include "core/actualizacion.h"
#include "core/arranque.h"
#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "core/sonido.h"
#include "core/teclado.h"
#include "engine/core/log.h"
#include "engine/scene/scene_registry.h"
#include "screens/login.h"

namespace tolvane {

void crear_servicios(engine::SceneTree& tree) {
    engine::Node* root = tree.root();
    root->add_child(std::make_unique<GameConfig>());
    root->add_child(std::make_unique<I18n>());
    root->add_child(std::make_unique<Protocol>());
    root->add_child(std::make_unique<MsgPack>());
    root->add_child(std::make_unique<GameClient>());
    root->add_child(std::make_unique<Session>());
    root->add_child(std::make_unique<Estilo>());
    root->add_child(std::make_unique<Sonido>());
    root->add_child(std::make_unique<Teclado>());
    // Carga and Fondo follow here as they are built, in this order.
    engine::log("[App] Servicios: GameConfig, I18n, Protocol, MsgPack, GameClient, Session, Estilo, "
                "Sonido, Teclado.");

    // A code pack mounted in place (phones) starts these again, in this order.
    using A = Actualizacion;
    A::registrar_servicio("GameConfig", [] { return std::make_unique<GameConfig>(); });
    A::registrar_servicio("Protocol", [] { return std::make_unique<Protocol>(); });
    A::registrar_servicio("MsgPack", [] { return std::make_unique<MsgPack>(); });
    A::registrar_servicio("GameClient", [] { return std::make_unique<GameClient>(); });
    A::registrar_servicio("Session", [] { return std::make_unique<Session>(); });
}

void abrir_primera_escena(engine::SceneTree& tree) {
    Arranque::registrar();
    Login::registrar();
    // Development and tests: --conectar opens the connection at once and shows no screen, so the
    // connection can be tried on its own.
    if (!GameConfig::get()->arg("conectar").empty()) {
        GameClient::get()->connect_to_server();
        return;
    }
    const char* arranque = "scenes/ui/Arranque";
    if (engine::SceneRegistry::has(arranque)) tree.change_scene(arranque);
}

}  // namespace tolvane

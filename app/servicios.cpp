#include "app/servicios.h"

#include <memory>

#include "core/game_config.h"
#include "core/i18n.h"
#include "core/protocol.h"
#include "engine/core/log.h"
#include "engine/scene/scene_registry.h"

namespace tolvane {

void crear_servicios(engine::SceneTree& tree) {
    engine::Node* root = tree.root();
    root->add_child(std::make_unique<GameConfig>());
    root->add_child(std::make_unique<I18n>());
    root->add_child(std::make_unique<Protocol>());
    // MsgPack, GameClient, Session, Estilo, Sonido, Teclado, Carga and Fondo follow here as they
    // are built, in this order.
    engine::log("[App] Servicios: GameConfig, I18n, Protocol.");
}

void abrir_primera_escena(engine::SceneTree& tree) {
    const char* arranque = "scenes/ui/Arranque";
    if (engine::SceneRegistry::has(arranque)) tree.change_scene(arranque);
}

}  // namespace tolvane

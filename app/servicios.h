#pragma once
// The long-lived services, created under the tree's root in their order of dependence.

#include <string>
#include <vector>

#include "engine/scene/scene_tree.h"

namespace tolvane {

// GameConfig first (actions, settings, scale); I18n reads it; GameClient needs Protocol and
// MsgPack; Session registers its handlers right after GameClient, before any screen does.
// Each is logged and, when it is one that a code pack mounted in place restarts, handed to the
// updater to build again.
void crear_servicios(engine::SceneTree& tree);
// Those the updater builds again, in their order of start: the order it restarts them in
// (Actualizacion::SERVICIOS_NUCLEO) must be this one.
std::vector<std::string> servicios_que_reinician();
// The boot screen when it is registered; otherwise nothing runs but the services.
void abrir_primera_escena(engine::SceneTree& tree);

}  // namespace tolvane

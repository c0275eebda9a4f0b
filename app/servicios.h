#pragma once
// The long-lived services, created under the tree's root in their order of dependence.

#include "engine/scene/scene_tree.h"

namespace tolvane {

// GameConfig first (actions, settings, scale); I18n reads it; GameClient needs Protocol and
// MsgPack; Session registers its handlers right after GameClient, before any screen does.
void crear_servicios(engine::SceneTree& tree);
// The boot screen when it is registered; otherwise nothing runs but the services.
void abrir_primera_escena(engine::SceneTree& tree);

}  // namespace tolvane

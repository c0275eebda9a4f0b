#pragma once
// VeloMuestra: for the development views, a stand-in player (a post at the view's focus) and
// three veiled pillars around the way from the camera to it, so the veil and its finishes show
// before the world scene exists.

#include "engine/3d/node_3d.h"
#include "engine/core/math.h"

namespace tolvane {

class VeloMuestra {
public:
    static constexpr const char* NOMBRE = "MuestraVelo";

    // Adds the stand-in and the pillars under `padre`, as one node named NOMBRE.
    static engine::Node3D* montar(engine::Node3D* padre);
    // Puts the post at `foco` (its feet) and the pillars with their footprints: a snowy stone one
    // on the sight line, a crystal one 3.25 m off it (half cut), a stone one behind the post.
    // Nothing for a null node or points that are not finite.
    static void colocar(engine::Node3D* muestra, engine::Vector3 camara, engine::Vector3 foco);
};

}  // namespace tolvane

#pragma once
// EfectosJefe: the shared ground-effect toolkit. For now only its class-wide ground: the current
// zone's terrain, through which effects put things on the ground.

#include <memory>

#include "world/scenery/terreno.h"

namespace tolvane {

class EfectosJefe {
public:
    // Set by the world scene on every zone build, after the terrain has published its heights;
    // null before the first zone and never cleared afterwards.
    static std::shared_ptr<Terreno> suelo;
};

}  // namespace tolvane

// World: handlers whose concern is not built yet. Each keeps its final name so the routing table
// is whole; its concern's file takes it over.
#include "world/scene/world.h"

namespace tolvane {

using engine::Dictionary;

void World::_on_cambio_ritmo(double, int64_t, double) {}

}  // namespace tolvane

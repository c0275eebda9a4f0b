// World: handlers whose concern is not built yet. Each keeps its final name so the routing table
// is whole; its concern's file takes it over.
#include "world/scene/world.h"

namespace tolvane {

using engine::Dictionary;

void World::_on_damage(const Dictionary&) {}
void World::_on_heal(const Dictionary&) {}
void World::_on_death(const Dictionary&) {}
void World::_on_respawn(const Dictionary&) {}
void World::_on_xp(const Dictionary&) {}
void World::_on_level_up(const Dictionary&) {}
void World::_on_loot(const Dictionary&) {}
void World::_on_item_usado(std::string) {}
void World::_on_cambio_ritmo(double, int64_t, double) {}
void World::_on_boton_menu(std::string) {}
void World::_on_tactil_boton(std::string, bool) {}
void World::_on_toque(engine::Vector2) {}
void World::_on_zoom(double) {}
void World::_cerrar_ventanas_lejos() {}

}  // namespace tolvane

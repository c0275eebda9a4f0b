// World: handlers whose concern is not built yet. Each keeps its final name so the routing table
// is whole; its concern's file takes it over.
#include "world/scene/world.h"

namespace tolvane {

using engine::Dictionary;

void World::_on_chat(const Dictionary&) {}
void World::_on_damage(const Dictionary&) {}
void World::_on_heal(const Dictionary&) {}
void World::_on_death(const Dictionary&) {}
void World::_on_respawn(const Dictionary&) {}
void World::_on_xp(const Dictionary&) {}
void World::_on_level_up(const Dictionary&) {}
void World::_on_loot(const Dictionary&) {}
void World::_on_inventory(const Dictionary&) {}
void World::_on_appearance(const Dictionary&) {}
void World::_on_item_fail(const Dictionary&) {}
void World::_on_npc_dialog(const Dictionary&) {}
void World::_on_quests(const Dictionary&) {}
void World::_on_party(const Dictionary&) {}
void World::_on_party_invite(const Dictionary&) {}
void World::_on_trade_request(const Dictionary&) {}
void World::_on_trade_state(const Dictionary&) {}
void World::_on_trade_closed(const Dictionary&) {}
void World::_on_guild(const Dictionary&) {}
void World::_on_guild_invite(const Dictionary&) {}
void World::_on_social_fail(const Dictionary&) {}
void World::_on_notice(const Dictionary&) {}
void World::_on_pvp(const Dictionary&) {}
void World::_on_gather(const Dictionary&) {}
void World::_on_smith_result(const Dictionary&) {}
void World::_on_party_dungeon(const Dictionary&) {}
void World::_on_friend_request(const Dictionary&) {}
void World::_on_friend_status(const Dictionary&) {}
void World::_on_achievement(const Dictionary&) {}
void World::_on_piedras(bool) {}
void World::_on_item_usado(std::string) {}
void World::_on_cambio_ritmo(double, int64_t, double) {}
void World::_on_boton_menu(std::string) {}
void World::_on_tactil_boton(std::string, bool) {}
void World::_on_toque(engine::Vector2) {}
void World::_on_zoom(double) {}
Entidad* World::_entidad_bajo() {
    return nullptr;
}
std::optional<World::Punto> World::_suelo_bajo() {
    return std::nullopt;
}
Entidad* World::_enemigo_cercano(double) {
    return nullptr;
}

}  // namespace tolvane

// World: the routing table of server events and the handlers that only pass a record on.
#include <array>
#include <span>

#include "core/game_client.h"
#include "core/protocol.h"
#include "core/session.h"
#include "world/scene/hud.h"
#include "world/scene/presentacion.h"
#include "world/scene/world.h"

namespace tolvane {

using engine::Dictionary;
using P = Protocol;

// The table is static, so the span returned stays valid after the call. A row with a null handler
// is not an error: _registrar_rutas binds it to the HUD.
std::span<const World::Entrada> World::rutas() {
    // Registration order is dispatch order among the world's handlers.
    static constexpr auto tabla = std::to_array<Entrada>({
        {P::ENTITY_SPAWN, &World::_on_spawn},
        {P::ENTITY_DESPAWN, &World::_on_despawn},
        {P::SNAPSHOT, &World::_on_snapshot},
        {P::CHAT, &World::_on_chat},
        {P::ENTER_ZONE, &World::_on_enter_zone},
        {P::CHAR_LIST, &World::_on_char_list},
        {P::STATS, nullptr},  // the HUD's own operation
        {P::CAST_FX, &World::_on_cast_fx},
        {P::DAMAGE, &World::_on_damage},
        {P::HEAL, &World::_on_heal},
        {P::DEATH, &World::_on_death},
        {P::RESPAWN, &World::_on_respawn},
        {P::XP, &World::_on_xp},
        {P::LEVEL_UP, &World::_on_level_up},
        {P::LOOT, &World::_on_loot},
        {P::CAST_FAIL, &World::_on_cast_fail},
        {P::INVENTORY, &World::_on_inventory},
        {P::APPEARANCE, &World::_on_appearance},
        {P::ITEM_FAIL, &World::_on_item_fail},
        {P::NPC_DIALOG, &World::_on_npc_dialog},
        {P::QUESTS, &World::_on_quests},
        {P::LEAVE_STATE, &World::_on_leave_state},
        {P::PARTY, &World::_on_party},
        {P::PARTY_INVITE, &World::_on_party_invite},
        {P::TRADE_REQUEST, &World::_on_trade_request},
        {P::TRADE_STATE, &World::_on_trade_state},
        {P::TRADE_CLOSED, &World::_on_trade_closed},
        {P::GUILD, &World::_on_guild},
        {P::GUILD_INVITE, &World::_on_guild_invite},
        {P::SOCIAL_FAIL, &World::_on_social_fail},
        {P::NOTICE, &World::_on_notice},
        {P::PVP, &World::_on_pvp},
        {P::BOSS_CAST, &World::_on_boss_cast},
        {P::BANK, &World::_on_bank},
        {P::GATHER, &World::_on_gather},
        {P::SMITH_RESULT, &World::_on_smith_result},
        {P::GATE, &World::_on_gate},
        {P::TRAP, &World::_on_trap},
        {P::COLLAPSE, &World::_on_collapse},
        {P::ROOTED, &World::_on_rooted},
        {P::FLOWER, &World::_on_flower},
        {P::BRIDGE, &World::_on_bridge},
        {P::HACK, &World::_on_hack},
        {P::LAMPS, &World::_on_lamps},
        {P::DARK, &World::_on_dark},
        {P::PORTAL_OPEN, &World::_on_portal_open},
        {P::WORLD_EVENT, &World::_on_world_event},
        {P::DUNGEON_PROMPT, &World::_on_dungeon_prompt},
        {P::CHEST, &World::_on_chest},
        {P::PORTAL_PROMPT, &World::_on_portal_prompt},
        {P::PARTY_DUNGEON, &World::_on_party_dungeon},
        {P::STATUS, &World::_on_status},
        {P::SHIELD, &World::_on_shield},
        {P::ZONE_END, &World::_on_zone_end},
        {P::TUTORIAL, &World::_on_tutorial},
        {P::FRIENDS, &World::_on_friends},
        {P::FRIEND_REQUEST, &World::_on_friend_request},
        {P::FRIEND_STATUS, &World::_on_friend_status},
        {P::ACHIEVEMENTS, &World::_on_achievements},
        {P::ACHIEVEMENT, &World::_on_achievement},
    });
    // Adding or removing a row means changing EVENTOS_RUTEADOS too, or the build stops here. Rows
    // with a null handler count as well.
    static_assert(tabla.size() == EVENTOS_RUTEADOS);
    return tabla;
}

// The HUD must exist before this runs. With _hud null, the row without a handler is passed over
// and nothing later in this method binds it.
void World::_registrar_rutas() {
    GameClient* client = GameClient::get();
    if (client) {
        // The rows are registered from top to bottom, so moving a row in the table changes the
        // order described there.
        for (const Entrada& r : rutas()) {
            // A null handler always leads to Hud::stats, whatever the event of the row. A second
            // null row would therefore send its event to the same operation.
            if (r.manejador)
                client->on(r.evento, this, r.manejador);
            else if (_hud)
                // Bound to the HUD: once it is gone its handler is dropped at the next stats.
                client->on(r.evento, _hud, &Hud::stats);
        }
    }
    // These two come from the session and not from the client, so they are connected even when
    // there is no client.
    if (Session* session = Session::get()) {
        session->piedras_cambiadas.connect(this, &World::_on_piedras);
        session->lfg_cambiado.connect(this, &World::_on_lfg_cambiado);
    }
}

// This and the three handlers after it hand the record to the HUD untouched. A record that comes
// while there is no HUD is dropped, not kept for later.
void World::_on_bank(const Dictionary& d) {
    if (_hud) _hud->banco_actualizar(d);
}
void World::_on_tutorial(const Dictionary& d) {
    if (_hud) _hud->tutorial_mostrar(d);
}
void World::_on_friends(const Dictionary& d) {
    if (_hud) _hud->amigos_actualizar(d);
}
void World::_on_achievements(const Dictionary& d) {
    if (_hud) _hud->logros_actualizar(d);
}

// The HUD holds the last group record and the character that goes with it, so the redraw needs no
// new message. While that record is empty nothing is drawn.
void World::_on_lfg_cambiado() {
    // The frames show the group finder's state too, so they are drawn again from the same record.
    if (_hud && !_hud->_ultimo_grupo.empty())
        _hud->grupo(_hud->_ultimo_grupo, _hud->_mi_char_grupo);
}

// The dungeon and presentation events go to the presentation as they come.
#define A_PRESENTACION(evento)                       \
    void World::_on_##evento(const Dictionary& d) {  \
        if (_presentacion) _presentacion->evento(d); \
    }
// The one argument names both the handler and the Presentacion method, so the two must match: gate
// defines World::_on_gate, which calls _presentacion->gate(d). A new line here also needs its
// declaration in World and its row in rutas(), since nothing is registered from this list. A
// record that comes while there is no presentation is dropped.
A_PRESENTACION(boss_cast)
A_PRESENTACION(gate)
A_PRESENTACION(trap)
A_PRESENTACION(collapse)
A_PRESENTACION(rooted)
A_PRESENTACION(flower)
A_PRESENTACION(bridge)
A_PRESENTACION(hack)
A_PRESENTACION(lamps)
A_PRESENTACION(dark)
A_PRESENTACION(portal_open)
A_PRESENTACION(world_event)
A_PRESENTACION(dungeon_prompt)
A_PRESENTACION(chest)
A_PRESENTACION(portal_prompt)
A_PRESENTACION(status)
A_PRESENTACION(shield)
A_PRESENTACION(zone_end)
#undef A_PRESENTACION

}  // namespace tolvane

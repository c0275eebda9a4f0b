// The routing table: every event in its order, each reaching its handler or the HUD or
// presentation seam it belongs to; the session's signals; stale HUD handlers.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/gui/label.h"
#include "tests/world/scene/mundo_prueba.h"

namespace prueba {
namespace {

using test_support::de;
using P = Protocol;

// The expected routing is written out by hand and compared with World::rutas() row by row, and
// then real records are sent to see where they end. A record carries its row index as "n", so a
// recorded HUD or presentation call can be traced back to the event that caused it. The remaining
// tests cover what a table can't show: handlers of a departed scene, redraws asked for by a
// session signal, and the base presentation's fallback. This file's tests start from MundoPrueba
// and call entrar() themselves, which lets them look at the client before the world exists.
struct Destino {
    const char* evento;
    World::Manejador manejador;  // null: the HUD's stats
    // Only operations that receive the record itself belong here, in call order. An event may
    // still cause other HUD calls, such as a text notice, and have "" here, because those carry no
    // "n" and are filtered out.
    const char* hud;             // the HUD operations it ends in, by spaces ("" none)
    bool presentacion;           // it ends in the presentation's operation of its name
};

// Order matters twice: row i is compared with row i of World::rutas(), and i is the number sent
// with the event. A new route therefore needs its row at the same position here. The table is
// built once, on first use, and shared by reference.
const std::vector<Destino>& destinos() {
    static const std::vector<Destino> t = {
        {P::ENTITY_SPAWN, &World::_on_spawn, "", false},
        {P::ENTITY_DESPAWN, &World::_on_despawn, "", false},
        {P::SNAPSHOT, &World::_on_snapshot, "", false},
        {P::CHAT, &World::_on_chat, "chat_mensaje", false},
        {P::ENTER_ZONE, &World::_on_enter_zone, "", false},
        {P::CHAR_LIST, &World::_on_char_list, "", false},
        {P::STATS, nullptr, "stats", false},
        {P::CAST_FX, &World::_on_cast_fx, "", false},
        {P::DAMAGE, &World::_on_damage, "", false},
        {P::HEAL, &World::_on_heal, "", false},
        {P::DEATH, &World::_on_death, "", false},
        {P::RESPAWN, &World::_on_respawn, "", false},
        {P::XP, &World::_on_xp, "", false},
        {P::LEVEL_UP, &World::_on_level_up, "", false},
        {P::LOOT, &World::_on_loot, "", false},
        {P::CAST_FAIL, &World::_on_cast_fail, "", false},
        {P::INVENTORY, &World::_on_inventory, "herrero_actualizar ficha", false},
        {P::APPEARANCE, &World::_on_appearance, "", false},
        {P::ITEM_FAIL, &World::_on_item_fail, "", false},
        {P::NPC_DIALOG, &World::_on_npc_dialog, "", false},
        {P::QUESTS, &World::_on_quests, "misiones", false},
        {P::LEAVE_STATE, &World::_on_leave_state, "", false},
        {P::PARTY, &World::_on_party, "grupo", false},
        {P::PARTY_INVITE, &World::_on_party_invite, "", false},
        {P::TRADE_REQUEST, &World::_on_trade_request, "", false},
        {P::TRADE_STATE, &World::_on_trade_state, "comercio_abrir", false},
        {P::TRADE_CLOSED, &World::_on_trade_closed, "", false},
        {P::GUILD, &World::_on_guild, "gremio_actualizar", false},
        {P::GUILD_INVITE, &World::_on_guild_invite, "", false},
        {P::SOCIAL_FAIL, &World::_on_social_fail, "", false},
        {P::NOTICE, &World::_on_notice, "", false},
        {P::PVP, &World::_on_pvp, "", false},
        {P::BOSS_CAST, &World::_on_boss_cast, "", true},
        {P::BANK, &World::_on_bank, "banco_actualizar", false},
        {P::GATHER, &World::_on_gather, "", false},
        {P::SMITH_RESULT, &World::_on_smith_result, "", false},
        {P::GATE, &World::_on_gate, "", true},
        {P::TRAP, &World::_on_trap, "", true},
        {P::COLLAPSE, &World::_on_collapse, "", true},
        {P::ROOTED, &World::_on_rooted, "", true},
        {P::FLOWER, &World::_on_flower, "", true},
        {P::BRIDGE, &World::_on_bridge, "", true},
        {P::HACK, &World::_on_hack, "", true},
        {P::LAMPS, &World::_on_lamps, "", true},
        {P::DARK, &World::_on_dark, "", true},
        {P::PORTAL_OPEN, &World::_on_portal_open, "", true},
        {P::WORLD_EVENT, &World::_on_world_event, "", true},
        {P::DUNGEON_PROMPT, &World::_on_dungeon_prompt, "", true},
        {P::CHEST, &World::_on_chest, "", true},
        {P::PORTAL_PROMPT, &World::_on_portal_prompt, "", true},
        {P::PARTY_DUNGEON, &World::_on_party_dungeon, "", false},
        {P::STATUS, &World::_on_status, "", true},
        {P::SHIELD, &World::_on_shield, "", true},
        {P::ZONE_END, &World::_on_zone_end, "", true},
        {P::TUTORIAL, &World::_on_tutorial, "tutorial_mostrar", false},
        {P::FRIENDS, &World::_on_friends, "amigos_actualizar", false},
        {P::FRIEND_REQUEST, &World::_on_friend_request, "", false},
        {P::FRIEND_STATUS, &World::_on_friend_status, "", false},
        {P::ACHIEVEMENTS, &World::_on_achievements, "logros_actualizar", false},
        {P::ACHIEVEMENT, &World::_on_achievement, "", false},
    };
    return t;
}

TEST_F(MundoPrueba, EveryEventInOrderReachesItsHandlerOrSeam) {
    const auto& esperado = destinos();
    const auto tabla = World::rutas();
    // Fatal on purpose: the loop below indexes tabla with positions taken from esperado, so a
    // shorter table would be read past its end.
    ASSERT_EQ(tabla.size(), esperado.size());
    // Other parts may already listen to some events, so the counts are taken before the world is
    // entered. Entering must then add exactly one handler per event; a route missing or registered
    // twice shows up as a wrong difference.
    std::vector<size_t> antes;
    for (const Destino& e : esperado) antes.push_back(client->handler_count(e.evento));
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    hud->llamadas.clear();
    std::vector<std::string> hud_esperado, pres_esperado;
    for (size_t i = 0; i < esperado.size(); ++i) {
        const Destino& e = esperado[i];
        SCOPED_TRACE(e.evento);
        EXPECT_STREQ(tabla[i].evento, e.evento);
        EXPECT_TRUE(tabla[i].manejador == e.manejador);
        EXPECT_EQ(client->handler_count(e.evento), antes[i] + 1);
        // Every record but the two that leave the scene goes out, numbered, with an unknown
        // event among them: bad records give defaults or a warning, never a crash.
        if (e.evento == std::string(P::ENTER_ZONE) || e.evento == std::string(P::CHAR_LIST))
            continue;
        // The number is the row index, not a running count, so the two skipped events leave gaps:
        // CHAT is 3, STATS is 6, and 4 and 5 never appear.
        enviar(e.evento, Dictionary{{"n", int64_t(i)}});
        // If an unknown event did reach a recorder with its record, it would appear as an entry
        // ending in "#-1" and break the comparison below.
        enviar("evento_desconocido", Dictionary{{"n", -1}});
        // Splitting on spaces turns one row into several expected calls. INVENTORY, row 16, gives
        // "herrero_actualizar#16" followed by "ficha#16"; an empty string gives none.
        std::istringstream ops(e.hud);
        for (std::string op; ops >> op;) hud_esperado.push_back(op + "#" + std::to_string(i));
        if (e.presentacion)
            pres_esperado.push_back(std::string(e.evento) + "#" + std::to_string(i));
    }
    // All records are sent before the single flush, so the recordings also show whether events are
    // handled in the order they were sent.
    flush();
    settle(40);
    // Keeps only calls whose argument is a dictionary with "n", written as operation, "#" and
    // number. The type check comes first because other calls carry texts or numbers, which can't
    // be converted to a dictionary here.
    auto numerados = [](const std::vector<test_support::Llamada>& ls) {
        std::vector<std::string> out;
        for (const auto& l : ls)
            if (l.arg.is_dictionary() && l.arg.to_dictionary().has("n"))
                out.push_back(l.op + "#" +
                              std::to_string(l.arg.to_dictionary().get("n", 0).to_int()));
        return out;
    };
    // Comparing whole lists catches a missing, repeated, extra or misplaced call, not just a wrong
    // destination.
    EXPECT_EQ(numerados(hud->llamadas), hud_esperado);
    EXPECT_EQ(numerados(pres->llamadas), pres_esperado);
    // None of the incomplete records may have caused a scene change; the world entered at the
    // start must still be the current one.
    EXPECT_EQ(tree->current_scene(), w);
}

// Entries in diario carry the number of the HUD that received the call, so "1:" and "2:" tell the
// old scene from the new one. The hud pointer is avoided here, since the journal covers both HUDs
// across the change.
TEST_F(MundoPrueba, AStatsAfterAZoneChangeReachesOnlyTheNewHud) {
    ASSERT_NE(entrar(), nullptr);
    enviar(P::ENTER_ZONE, zona("segunda", {{"name", "Segunda"}}));
    flush();
    // The loading screen covers the change with the new zone's name.
    hasta([&] {
        return carga->visible_ya() && carga->titulo()->get_text() == "Segunda" &&
               carga->sub()->get_text() == "Viajando…";
    });
    // The new world must be fully built before STATS is served; otherwise its handler might not be
    // listening yet and the test would depend on timing.
    hasta([&] { return escenas == 2 && mundo() && mundo()->construida(); });
    serve(P::STATS, Dictionary{{"hp_max", 90}});
    // Exactly one handler means that the old scene took its own away and the new one added its
    // own. A leftover would call into a HUD that is gone.
    EXPECT_EQ(client->handler_count(P::STATS), 1u);
    const auto stats = de(diario, "2:stats");
    ASSERT_EQ(stats.size(), 1u);
    EXPECT_EQ(stats[0].arg.to_dictionary().get("hp_max", 0).to_int(), 90);
    EXPECT_TRUE(de(diario, "1:stats").empty());
}

// The signal comes twice: first with no party stored, when nothing may be drawn, and then with
// one, when a single redraw is expected.
TEST_F(MundoPrueba, TheGroupFinderRedrawsThePartyFramesOnlyOnceAPartyWasShown) {
    ASSERT_NE(entrar(), nullptr);
    session->lfg_cambiado.emit();
    EXPECT_TRUE(de(hud->llamadas, "grupo").empty());
    const Dictionary grupo{{"members", Array{1, 2}}};
    // The fields are set directly, without a PARTY event, so the one "grupo" call counted below
    // can only come from the signal.
    hud->_ultimo_grupo = grupo;
    hud->_mi_char_grupo = 41;
    session->lfg_cambiado.emit();
    const auto g = de(hud->llamadas, "grupo");
    ASSERT_EQ(g.size(), 1u);
    // The redraw must pass on the stored dictionary itself, not a copy or a rebuilt one, and must
    // leave the stored character id at 41.
    EXPECT_TRUE(g[0].arg.to_dictionary().same_ref(grupo));
    EXPECT_EQ(hud->_mi_char_grupo, 41);
}

}  // namespace
}  // namespace prueba

namespace prueba {
namespace {

// The message is limited per event name, not per record: two gate calls with different contents
// log one line, and trap still gets its own. The base object is built directly on the world
// because pres records calls instead of showing this fallback.
TEST_F(MundoPrueba, TheBasePresentationSaysOncePerEventThatItDrewNothing) {
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    tolvane::Presentacion base(*w);
    logs.clear();
    base.gate(Dictionary());
    base.gate(Dictionary{{"id", 2}});
    base.trap(Dictionary());
    EXPECT_EQ(logs.count("[Presentacion] Nada dibuja \"gate\" todavía; se ignora."), 1u);
    EXPECT_EQ(logs.count("[Presentacion] Nada dibuja \"trap\" todavía; se ignora."), 1u);
    // Its shakes still reach the camera: the strongest request wins.
    base.temblar(0.3);
    // The shake is held in the world as a maximum: 0.3 is raised to 0.55, and the later 0.2
    // neither lowers it nor adds to it.
    base.temblar(0.55);
    base.temblar(0.2);
    EXPECT_DOUBLE_EQ(w->_temblor, 0.55);
}

}  // namespace
}  // namespace prueba

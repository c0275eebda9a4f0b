/*
 * Checks the event names of the protocol header against rules and against a list written by hand.
 * The first test looks at the form of the names in Protocol::ALL and at the version number. The
 * second pairs each listed constant with its text and then compares that list with ALL in both
 * directions. A new event therefore needs its constant, its place in ALL and a row in the list
 * here, or the second test fails.
 */
#include "core/protocol.h"

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <set>
#include <string>

using tolvane::Protocol;

// Walks ALL once and checks each name by itself, so it needs no list of what the names should be.
// It cannot notice a well-formed name that is simply the wrong one; the next test does that.
TEST(Protocol, EveryEventNameIsLowerCaseAndUnique) {
    EXPECT_EQ(Protocol::VERSION, 27);
    std::set<std::string> seen;
    for (const char* name : Protocol::ALL) {
        std::string s = name;
        // insert reports false in second when the text is already in the set. Because the set
        // holds strings, two constants with equal text clash even if they are different pointers.
        EXPECT_TRUE(seen.insert(s).second) << "twice: " << s;
        // Only lower-case letters and underscores pass, so a digit, a space or a hyphen fails. The
        // cast is needed because islower is undefined for negative values, which a plain char can
        // hold.
        for (char c : s) EXPECT_TRUE(std::islower(static_cast<unsigned char>(c)) || c == '_') << s;
    }
    // Compares the characters, not the addresses of the literals.
    EXPECT_STREQ(Protocol::CAST_FX, "cast_fx");
    EXPECT_STREQ(Protocol::ENTER_ZONE, "enter_zone");
    EXPECT_STREQ(Protocol::HEARTBEAT, "heartbeat");
}

// The names the server agrees on for protocol 27, written out here: a constant edited by mistake,
// or one left out of ALL, shows as a wrong or missing event rather than as a count that still fits.
TEST(Protocol, EveryEventHasItsWireName) {
    // One side is read from the header and the other is typed here, so a change to either alone
    // shows up as a difference.
    struct Evento {
        const char* constante;
        const char* nombre;
    };
    // The order of the rows does not matter, as the checks below go by name. A row whose event is
    // missing from ALL fails the count, and a name in ALL without a row fails the last loop.
    const Evento esperados[] = {
        {Protocol::REGISTER, "register"},
        {Protocol::LOGIN, "login"},
        {Protocol::LOGIN_TOKEN, "login_token"},
        {Protocol::LOGOUT, "logout"},
        {Protocol::CHAR_CREATE, "char_create"},
        {Protocol::CHAR_DELETE, "char_delete"},
        {Protocol::CHAR_ENTER, "char_enter"},
        {Protocol::CHAR_LEAVE, "char_leave"},
        {Protocol::HEARTBEAT, "heartbeat"},
        {Protocol::INPUT, "input"},
        {Protocol::CAST, "cast"},
        {Protocol::PICKUP, "pickup"},
        {Protocol::POTION, "potion"},
        {Protocol::ITEM_MOVE, "item_move"},
        {Protocol::ITEM_SORT, "item_sort"},
        {Protocol::EQUIP, "equip"},
        {Protocol::UNEQUIP, "unequip"},
        {Protocol::SELL, "sell"},
        {Protocol::ITEM_DESTROY, "item_destroy"},
        {Protocol::SKILL_ASSIGN, "skill_assign"},
        {Protocol::SKILL_RANK, "skill_rank"},
        {Protocol::NPC_TALK, "npc_talk"},
        {Protocol::QUEST_ACCEPT, "quest_accept"},
        {Protocol::QUEST_TURNIN, "quest_turnin"},
        {Protocol::BUY, "buy"},
        {Protocol::BUY_SLOTS, "buy_slots"},
        {Protocol::PVP_SET, "pvp_set"},
        {Protocol::SKILL_RESET, "skill_reset"},
        {Protocol::TUTORIAL_SKIP, "tutorial_skip"},
        {Protocol::GUIDE_SEEN, "guide_seen"},
        {Protocol::FRIENDS_GET, "friends_get"},
        {Protocol::FRIEND_ADD, "friend_add"},
        {Protocol::FRIEND_RESPOND, "friend_respond"},
        {Protocol::FRIEND_REMOVE, "friend_remove"},
        {Protocol::IGNORE_ADD, "ignore_add"},
        {Protocol::IGNORE_REMOVE, "ignore_remove"},
        {Protocol::ACHIEVEMENTS_GET, "achievements_get"},
        {Protocol::TITLE_SET, "title_set"},
        {Protocol::PARTY_RESPOND, "party_respond"},
        {Protocol::PARTY_LEAVE, "party_leave"},
        {Protocol::PARTY_DUNGEON_JOIN, "party_dungeon_join"},
        {Protocol::TRADE_RESPOND, "trade_respond"},
        {Protocol::TRADE_OFFER, "trade_offer"},
        {Protocol::TRADE_READY, "trade_ready"},
        {Protocol::TRADE_CONFIRM, "trade_confirm"},
        {Protocol::TRADE_CANCEL, "trade_cancel"},
        {Protocol::GUILD_CREATE, "guild_create"},
        {Protocol::GUILD_RESPOND, "guild_respond"},
        {Protocol::GUILD_LEAVE, "guild_leave"},
        {Protocol::GUILD_KICK, "guild_kick"},
        {Protocol::GUILD_INFO, "guild_info"},
        {Protocol::GUILD_MOTD, "guild_motd"},
        {Protocol::GUILD_RANK, "guild_rank"},
        {Protocol::BANK_DEPOSIT, "bank_deposit"},
        {Protocol::BANK_WITHDRAW, "bank_withdraw"},
        {Protocol::SMITH_UPGRADE, "smith_upgrade"},
        {Protocol::SMITH_SALVAGE, "smith_salvage"},
        {Protocol::SMITH_REFINE, "smith_refine"},
        {Protocol::SMITH_PASSIVE, "smith_passive"},
        {Protocol::CHEST_OPEN, "chest_open"},
        {Protocol::DUNGEON_ENTER, "dungeon_enter"},
        {Protocol::PORTAL_ENTER, "portal_enter"},
        {Protocol::REVIVE, "revive"},
        {Protocol::TRAVEL, "travel"},
        {Protocol::LFG_JOIN, "lfg_join"},
        {Protocol::LFG_LEAVE, "lfg_leave"},
        {Protocol::LFG_ACCEPT, "lfg_accept"},
        {Protocol::LFG_REFILL, "lfg_refill"},
        {Protocol::WELCOME, "welcome"},
        {Protocol::REJECTED, "rejected"},
        {Protocol::AUTH_OK, "auth_ok"},
        {Protocol::AUTH_ERROR, "auth_error"},
        {Protocol::CHAR_ERROR, "char_error"},
        {Protocol::ENTER_ZONE, "enter_zone"},
        {Protocol::LEAVE_STATE, "leave_state"},
        {Protocol::MOVE_ACK, "move_ack"},
        {Protocol::TELEPORT, "teleport"},
        {Protocol::SPEED, "speed"},
        {Protocol::SNAPSHOT, "snapshot"},
        {Protocol::ENTITY_SPAWN, "entity_spawn"},
        {Protocol::ENTITY_DESPAWN, "entity_despawn"},
        {Protocol::CAST_FX, "cast_fx"},
        {Protocol::BOSS_CAST, "boss_cast"},
        {Protocol::DAMAGE, "damage"},
        {Protocol::HEAL, "heal"},
        {Protocol::DEATH, "death"},
        {Protocol::RESPAWN, "respawn"},
        {Protocol::XP, "xp"},
        {Protocol::LEVEL_UP, "level_up"},
        {Protocol::LOOT, "loot"},
        {Protocol::CAST_FAIL, "cast_fail"},
        {Protocol::STATS, "stats"},
        {Protocol::INVENTORY, "inventory"},
        {Protocol::APPEARANCE, "appearance"},
        {Protocol::ITEM_FAIL, "item_fail"},
        {Protocol::NPC_DIALOG, "npc_dialog"},
        {Protocol::QUESTS, "quests"},
        {Protocol::SMITH_RESULT, "smith_result"},
        {Protocol::BANK, "bank"},
        {Protocol::FRIEND_REQUEST, "friend_request"},
        {Protocol::FRIEND_STATUS, "friend_status"},
        {Protocol::PARTY, "party"},
        {Protocol::PARTY_DUNGEON, "party_dungeon"},
        {Protocol::TRADE_STATE, "trade_state"},
        {Protocol::TRADE_CLOSED, "trade_closed"},
        {Protocol::GUILD, "guild"},
        {Protocol::SOCIAL_FAIL, "social_fail"},
        {Protocol::PVP, "pvp"},
        {Protocol::FRIENDS, "friends"},
        {Protocol::ACHIEVEMENT, "achievement"},
        {Protocol::NOTICE, "notice"},
        {Protocol::ACHIEVEMENTS, "achievements"},
        {Protocol::TUTORIAL, "tutorial"},
        {Protocol::GATE, "gate"},
        {Protocol::TRAP, "trap"},
        {Protocol::PORTAL_OPEN, "portal_open"},
        {Protocol::DUNGEON_PROMPT, "dungeon_prompt"},
        {Protocol::CHEST, "chest"},
        {Protocol::STATUS, "status"},
        {Protocol::SHIELD, "shield"},
        {Protocol::ZONE_END, "zone_end"},
        {Protocol::WORLD_EVENT, "world_event"},
        {Protocol::COLLAPSE, "collapse"},
        {Protocol::ROOTED, "rooted"},
        {Protocol::FLOWER, "flower"},
        {Protocol::BRIDGE, "bridge"},
        {Protocol::HACK, "hack"},
        {Protocol::LAMPS, "lamps"},
        {Protocol::DARK, "dark"},
        {Protocol::PORTAL_PROMPT, "portal_prompt"},
        {Protocol::WAYSTONES, "waystones"},
        {Protocol::LFG, "lfg"},
        {Protocol::CHAR_LIST, "char_list"},
        {Protocol::CHAT, "chat"},
        {Protocol::PARTY_INVITE, "party_invite"},
        {Protocol::TRADE_REQUEST, "trade_request"},
        {Protocol::GUILD_INVITE, "guild_invite"},
        {Protocol::GATHER, "gather"},
        {Protocol::PARTY_KICK, "party_kick"},
        {Protocol::ERROR, "error"},
    };
    // Counts how often each text occurs in ALL. The keys are strings, so names are matched by
    // content, and a new key starts at zero before it is incremented.
    std::map<std::string, int> en_all;
    for (const char* name : Protocol::ALL) ++en_all[name];
    std::set<std::string> nombres;
    for (const Evento& e : esperados) {
        // The only check that catches two constants with their texts swapped. If LOOT held "chest"
        // and CHEST held "loot", ALL would still contain the same names once each, and the counts
        // and the last loop would pass.
        EXPECT_STREQ(e.constante, e.nombre);
        // A name absent from ALL gives 0 here and one listed twice gives 2, so both fail. Looking
        // up an absent name also inserts it with a zero, but it goes into nombres on the next
        // line, so the last loop does not report it a second time.
        EXPECT_EQ(en_all[e.nombre], 1) << e.nombre << " in ALL";
        nombres.insert(e.nombre);
    }
    // The opposite direction: whatever ALL holds must have a row above. If a constant's text
    // changed from "heal" to "heals", the comparison would fail first, then the count of "heal"
    // would be 0, and this loop would name "heals" as unknown.
    for (const auto& [nombre, veces] : en_all) EXPECT_TRUE(nombres.count(nombre)) << nombre;
}

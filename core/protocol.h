/*
 * Gives each wire event a compile-time text constant and gathers them all in one array, beside the
 * protocol's version number. The constants are grouped by the direction in which the event
 * travels, and each text is its constant's name in lower case. Nothing here sends, receives or
 * dispatches: the table is read-only data with no call order to respect. A new event takes two
 * edits, a constant in the group of its direction and an entry in the array.
 */
#pragma once
// The protocol table: the version and the name of every event of the wire protocol. Senders and
// handlers name events through these constants, never by a literal.

#include <array>

#include "core/service.h"
#include "engine/scene/node.h"

namespace tolvane {

// Apart from the constructor, everything is static and constexpr, so a name such as
// Protocol::LOGIN can be used without an instance. Such members are implicitly inline, so any
// number of sources may include the header without a separate definition. The names are plain
// character pointers: using == between two of them compares addresses, so a received name must be
// compared by content, for example through std::string_view.
class Protocol : public engine::Node, public Service<Protocol> {
public:
    // Kept by hand: nothing derives it from the names below, so adding, renaming or removing an
    // event leaves it unchanged.
    static constexpr int VERSION = 27;

    // Client to server.
    static constexpr const char* REGISTER = "register";
    // Received names must be matched whole, never by their start: login also begins login_token,
    // just as buy begins buy_slots and cast begins cast_fx.
    static constexpr const char* LOGIN = "login";
    static constexpr const char* LOGIN_TOKEN = "login_token";
    static constexpr const char* LOGOUT = "logout";
    static constexpr const char* CHAR_CREATE = "char_create";
    static constexpr const char* CHAR_DELETE = "char_delete";
    static constexpr const char* CHAR_ENTER = "char_enter";
    static constexpr const char* CHAR_LEAVE = "char_leave";
    static constexpr const char* HEARTBEAT = "heartbeat";
    static constexpr const char* INPUT = "input";
    static constexpr const char* CAST = "cast";
    static constexpr const char* PICKUP = "pickup";
    static constexpr const char* POTION = "potion";
    static constexpr const char* ITEM_MOVE = "item_move";
    static constexpr const char* ITEM_SORT = "item_sort";
    static constexpr const char* EQUIP = "equip";
    static constexpr const char* UNEQUIP = "unequip";
    static constexpr const char* SELL = "sell";
    static constexpr const char* ITEM_DESTROY = "item_destroy";
    static constexpr const char* SKILL_ASSIGN = "skill_assign";
    static constexpr const char* SKILL_RANK = "skill_rank";
    static constexpr const char* NPC_TALK = "npc_talk";
    static constexpr const char* QUEST_ACCEPT = "quest_accept";
    static constexpr const char* QUEST_TURNIN = "quest_turnin";
    static constexpr const char* BUY = "buy";
    static constexpr const char* BUY_SLOTS = "buy_slots";
    static constexpr const char* PVP_SET = "pvp_set";
    static constexpr const char* SKILL_RESET = "skill_reset";
    static constexpr const char* TUTORIAL_SKIP = "tutorial_skip";
    static constexpr const char* GUIDE_SEEN = "guide_seen";
    // Plural here, while the events that follow for a single friend use the singular friend_
    // start. The server group has the bare plural friends as well, so the two differ only by the
    // _get ending.
    static constexpr const char* FRIENDS_GET = "friends_get";
    static constexpr const char* FRIEND_ADD = "friend_add";
    static constexpr const char* FRIEND_RESPOND = "friend_respond";
    static constexpr const char* FRIEND_REMOVE = "friend_remove";
    static constexpr const char* IGNORE_ADD = "ignore_add";
    static constexpr const char* IGNORE_REMOVE = "ignore_remove";
    static constexpr const char* ACHIEVEMENTS_GET = "achievements_get";
    static constexpr const char* TITLE_SET = "title_set";
    static constexpr const char* PARTY_RESPOND = "party_respond";
    static constexpr const char* PARTY_LEAVE = "party_leave";
    static constexpr const char* PARTY_DUNGEON_JOIN = "party_dungeon_join";
    // A family can be spread over several groups. For trades, the events from trade_respond to
    // trade_cancel come from the client, trade_state and trade_closed come from the server, and
    // trade_request is listed under both directions. To follow a whole exchange, search for the
    // common start rather than reading one group.
    static constexpr const char* TRADE_RESPOND = "trade_respond";
    static constexpr const char* TRADE_OFFER = "trade_offer";
    static constexpr const char* TRADE_READY = "trade_ready";
    static constexpr const char* TRADE_CONFIRM = "trade_confirm";
    static constexpr const char* TRADE_CANCEL = "trade_cancel";
    static constexpr const char* GUILD_CREATE = "guild_create";
    static constexpr const char* GUILD_RESPOND = "guild_respond";
    static constexpr const char* GUILD_LEAVE = "guild_leave";
    static constexpr const char* GUILD_KICK = "guild_kick";
    static constexpr const char* GUILD_INFO = "guild_info";
    static constexpr const char* GUILD_MOTD = "guild_motd";
    static constexpr const char* GUILD_RANK = "guild_rank";
    static constexpr const char* BANK_DEPOSIT = "bank_deposit";
    static constexpr const char* BANK_WITHDRAW = "bank_withdraw";
    static constexpr const char* SMITH_UPGRADE = "smith_upgrade";
    static constexpr const char* SMITH_SALVAGE = "smith_salvage";
    static constexpr const char* SMITH_REFINE = "smith_refine";
    static constexpr const char* SMITH_PASSIVE = "smith_passive";
    static constexpr const char* CHEST_OPEN = "chest_open";
    static constexpr const char* DUNGEON_ENTER = "dungeon_enter";
    static constexpr const char* PORTAL_ENTER = "portal_enter";
    static constexpr const char* REVIVE = "revive";
    static constexpr const char* TRAVEL = "travel";
    static constexpr const char* LFG_JOIN = "lfg_join";
    static constexpr const char* LFG_LEAVE = "lfg_leave";
    static constexpr const char* LFG_ACCEPT = "lfg_accept";
    static constexpr const char* LFG_REFILL = "lfg_refill";

    // Server to client.
    static constexpr const char* WELCOME = "welcome";
    static constexpr const char* REJECTED = "rejected";
    static constexpr const char* AUTH_OK = "auth_ok";
    // Failures have no event in common: auth_error, char_error, cast_fail, item_fail and
    // social_fail are separate names, with two different endings. The plain error name belongs to
    // the unused group further down, so a handler registered for it would receive none of these.
    static constexpr const char* AUTH_ERROR = "auth_error";
    static constexpr const char* CHAR_ERROR = "char_error";
    static constexpr const char* ENTER_ZONE = "enter_zone";
    static constexpr const char* LEAVE_STATE = "leave_state";
    static constexpr const char* MOVE_ACK = "move_ack";
    static constexpr const char* TELEPORT = "teleport";
    static constexpr const char* SPEED = "speed";
    static constexpr const char* SNAPSHOT = "snapshot";
    static constexpr const char* ENTITY_SPAWN = "entity_spawn";
    static constexpr const char* ENTITY_DESPAWN = "entity_despawn";
    static constexpr const char* CAST_FX = "cast_fx";
    static constexpr const char* BOSS_CAST = "boss_cast";
    static constexpr const char* DAMAGE = "damage";
    static constexpr const char* HEAL = "heal";
    static constexpr const char* DEATH = "death";
    static constexpr const char* RESPAWN = "respawn";
    static constexpr const char* XP = "xp";
    static constexpr const char* LEVEL_UP = "level_up";
    static constexpr const char* LOOT = "loot";
    static constexpr const char* CAST_FAIL = "cast_fail";
    static constexpr const char* STATS = "stats";
    static constexpr const char* INVENTORY = "inventory";
    static constexpr const char* APPEARANCE = "appearance";
    static constexpr const char* ITEM_FAIL = "item_fail";
    static constexpr const char* NPC_DIALOG = "npc_dialog";
    static constexpr const char* QUESTS = "quests";
    static constexpr const char* SMITH_RESULT = "smith_result";
    static constexpr const char* BANK = "bank";
    static constexpr const char* FRIEND_REQUEST = "friend_request";
    static constexpr const char* FRIEND_STATUS = "friend_status";
    // The bare name of a family is a server event here, as with guild, bank, pvp and lfg, but a
    // longer name may travel the other way: party_leave comes from the client, party_dungeon from
    // the server, and party_invite goes both ways.
    static constexpr const char* PARTY = "party";
    static constexpr const char* PARTY_DUNGEON = "party_dungeon";
    static constexpr const char* TRADE_STATE = "trade_state";
    static constexpr const char* TRADE_CLOSED = "trade_closed";
    static constexpr const char* GUILD = "guild";
    static constexpr const char* SOCIAL_FAIL = "social_fail";
    static constexpr const char* PVP = "pvp";
    static constexpr const char* FRIENDS = "friends";
    // One letter away from achievements, which is declared just below and is a different event.
    // Both constants have the same type, so the compiler accepts either in place of the other.
    static constexpr const char* ACHIEVEMENT = "achievement";
    static constexpr const char* NOTICE = "notice";
    static constexpr const char* ACHIEVEMENTS = "achievements";
    static constexpr const char* TUTORIAL = "tutorial";
    static constexpr const char* GATE = "gate";
    static constexpr const char* TRAP = "trap";
    static constexpr const char* PORTAL_OPEN = "portal_open";
    static constexpr const char* DUNGEON_PROMPT = "dungeon_prompt";
    static constexpr const char* CHEST = "chest";
    static constexpr const char* STATUS = "status";
    static constexpr const char* SHIELD = "shield";
    static constexpr const char* ZONE_END = "zone_end";
    static constexpr const char* WORLD_EVENT = "world_event";
    static constexpr const char* COLLAPSE = "collapse";
    static constexpr const char* ROOTED = "rooted";
    static constexpr const char* FLOWER = "flower";
    static constexpr const char* BRIDGE = "bridge";
    static constexpr const char* HACK = "hack";
    static constexpr const char* LAMPS = "lamps";
    static constexpr const char* DARK = "dark";
    static constexpr const char* PORTAL_PROMPT = "portal_prompt";
    static constexpr const char* WAYSTONES = "waystones";
    static constexpr const char* LFG = "lfg";

    // Both directions.
    static constexpr const char* CHAR_LIST = "char_list";
    // For the names in this group the text alone does not tell the direction; that follows from
    // which side receives the event. Each one is declared once and has a single entry in the
    // array, so a count of the array is a count of names and not of messages per direction.
    static constexpr const char* CHAT = "chat";
    static constexpr const char* PARTY_INVITE = "party_invite";
    static constexpr const char* TRADE_REQUEST = "trade_request";
    static constexpr const char* GUILD_INVITE = "guild_invite";
    static constexpr const char* GATHER = "gather";

    // Declared but not used: never sent, never handled.
    static constexpr const char* PARTY_KICK = "party_kick";
    // This name and party_kick are in the array too, so being listed there does not show that an
    // event is in use. Neither stands for a similar name: guild_kick and the specific error events
    // are separate.
    static constexpr const char* ERROR = "error";

    // Every event name above, once each and in the order of declaration, for code that needs to go
    // through the whole protocol. It has to stay below the constants, because an initializer
    // inside a class can use only members already declared. The array takes its size from the
    // list, so a constant left out of it still compiles and is simply absent from any loop over
    // the array. The version is not part of it. The entries are the same pointers as the
    // constants, not copies of the texts.
    static constexpr auto ALL = std::to_array<const char*>({
        REGISTER,
        LOGIN,
        LOGIN_TOKEN,
        LOGOUT,
        CHAR_CREATE,
        CHAR_DELETE,
        CHAR_ENTER,
        CHAR_LEAVE,
        HEARTBEAT,
        INPUT,
        CAST,
        PICKUP,
        POTION,
        ITEM_MOVE,
        ITEM_SORT,
        EQUIP,
        UNEQUIP,
        SELL,
        ITEM_DESTROY,
        SKILL_ASSIGN,
        SKILL_RANK,
        NPC_TALK,
        QUEST_ACCEPT,
        QUEST_TURNIN,
        BUY,
        BUY_SLOTS,
        PVP_SET,
        SKILL_RESET,
        TUTORIAL_SKIP,
        GUIDE_SEEN,
        FRIENDS_GET,
        FRIEND_ADD,
        FRIEND_RESPOND,
        FRIEND_REMOVE,
        IGNORE_ADD,
        IGNORE_REMOVE,
        ACHIEVEMENTS_GET,
        TITLE_SET,
        PARTY_RESPOND,
        PARTY_LEAVE,
        PARTY_DUNGEON_JOIN,
        TRADE_RESPOND,
        TRADE_OFFER,
        TRADE_READY,
        TRADE_CONFIRM,
        TRADE_CANCEL,
        GUILD_CREATE,
        GUILD_RESPOND,
        GUILD_LEAVE,
        GUILD_KICK,
        GUILD_INFO,
        GUILD_MOTD,
        GUILD_RANK,
        BANK_DEPOSIT,
        BANK_WITHDRAW,
        SMITH_UPGRADE,
        SMITH_SALVAGE,
        SMITH_REFINE,
        SMITH_PASSIVE,
        CHEST_OPEN,
        DUNGEON_ENTER,
        PORTAL_ENTER,
        REVIVE,
        TRAVEL,
        LFG_JOIN,
        LFG_LEAVE,
        LFG_ACCEPT,
        LFG_REFILL,
        WELCOME,
        REJECTED,
        AUTH_OK,
        AUTH_ERROR,
        CHAR_ERROR,
        ENTER_ZONE,
        LEAVE_STATE,
        MOVE_ACK,
        TELEPORT,
        SPEED,
        SNAPSHOT,
        ENTITY_SPAWN,
        ENTITY_DESPAWN,
        CAST_FX,
        BOSS_CAST,
        DAMAGE,
        HEAL,
        DEATH,
        RESPAWN,
        XP,
        LEVEL_UP,
        LOOT,
        CAST_FAIL,
        STATS,
        INVENTORY,
        APPEARANCE,
        ITEM_FAIL,
        NPC_DIALOG,
        QUESTS,
        SMITH_RESULT,
        BANK,
        FRIEND_REQUEST,
        FRIEND_STATUS,
        PARTY,
        PARTY_DUNGEON,
        TRADE_STATE,
        TRADE_CLOSED,
        GUILD,
        SOCIAL_FAIL,
        PVP,
        FRIENDS,
        ACHIEVEMENT,
        NOTICE,
        ACHIEVEMENTS,
        TUTORIAL,
        GATE,
        TRAP,
        PORTAL_OPEN,
        DUNGEON_PROMPT,
        CHEST,
        STATUS,
        SHIELD,
        ZONE_END,
        WORLD_EVENT,
        COLLAPSE,
        ROOTED,
        FLOWER,
        BRIDGE,
        HACK,
        LAMPS,
        DARK,
        PORTAL_PROMPT,
        WAYSTONES,
        LFG,
        CHAR_LIST,
        CHAT,
        PARTY_INVITE,
        TRADE_REQUEST,
        GUILD_INVITE,
        GATHER,
        PARTY_KICK,
        ERROR,
    });

    // Only names the node; the constants are complete at compile time and need no setup from an
    // instance.
    Protocol() { set_name("Protocol"); }
};

}  // namespace tolvane

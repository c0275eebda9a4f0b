// Social events: who is hostile after pvp and party records, the questions other players ask and
// what each answer sends, trade and refusal notices, the achievement lines, outside text shown
// literally in every markup line, and the player menu acting on the name it opened with.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/estilo.h"
#include "core/i18n.h"
#include "engine/3d/label_3d.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/popup_menu.h"
#include "engine/gui/rich_text_label.h"
#include "tests/world/scene/mundo_prueba.h"
#include "world/actors/entidad.h"

namespace prueba {
namespace {

using test_support::de;
using tolvane::Entidad;
using tolvane::Hud;
using P = tolvane::Protocol;

// A name with markup in it, as a player may choose.
const std::string RARO = "[color=red]Zor[b]ro[/i]";

// Returns what a reader would see of a markup line. Text that was not escaped loses its tags here,
// so comparing the result with the original words shows whether escaping worked.
std::string llano(const std::string& markup) {
    engine::RichTextLabel r;
    r.set_text(markup);
    return r.get_parsed_text();
}

class SocialTest : public MundoPrueba {
protected:
    // The style node joins the tree before the zone is entered. The character record gives the own
    // character id 31, which is not the own entity id: the PvP and party records below use 7 for
    // that.
    void SetUp() override {
        MundoPrueba::SetUp();
        tree->root()->add_child(std::make_unique<tolvane::Estilo>());
        Dictionary z = zona("campo", {{"kind", "abierta"}});
        z["char"] =
            Dictionary{{"id", 31}, {"name", "Rocío"}, {"level", 12}, {"class", "arcanista"}};
        w = entrar(z);
        ASSERT_NE(w, nullptr);
        hud->llamadas.clear();
    }
    // Spawns another player and looks it up again. Tests that despawn the player must look it up
    // anew, as the pointer does not outlive the entity.
    Entidad* jugador(int64_t id, const std::string& nombre, bool pvp) {
        w->_on_spawn(
            aparicion(id, "player", {{"name", nombre}, {"pvp", pvp}, {"class", "guardian"}}));
        return w->entidades.buscar(id);
    }
    // The chat lines as sent, markup included; llano() gives their visible text.
    std::vector<std::string> lineas() {
        std::vector<std::string> out;
        for (const auto& l : de(hud->llamadas, "linea")) out.push_back(l.arg.to_string());
        return out;
    }
    // The server sees what the client sent once the frames ran.
    std::vector<Dictionary> enviados(const std::string& evento) {
        // Messages need some frames to reach the server side, so counting without this wait could
        // miss the newest ones.
        settle(5);
        return recibidos(evento);
    }
    // The own PvP flag as the stored zone record keeps it.
    bool rec_pvp() const {
        return tolvane::verdad(session->zona().get("char", Dictionary()).to_dictionary(), "pvp");
    }
    World* w = nullptr;
};

// Another player is hostile only while both PvP flags are on and the two do not share a party.
// Each record must update players already in view, not just those who spawn later.
TEST_F(SocialTest, HostilityFollowsPvpFlagsAndTheParty) {
    Entidad* aliado = jugador(20, "Brisa", true);
    Entidad* rival = jugador(21, "Cardo", true);
    ASSERT_TRUE(aliado && rival);
    const struct {
        const char* evento;
        Dictionary d;
        bool aliado_hostil, rival_hostil;
    } pasos[] = {
        {P::PVP, {{"id", 7}, {"on", true}}, true, true},
        {P::PARTY,
         {{"members", Array{Dictionary{{"eid", 7}}, Dictionary{{"eid", 20}}}}},
         false,
         true},
        {P::PVP, {{"id", 21}, {"on", false}}, false, false},
        {P::PVP, {{"id", 21}, {"on", true}}, false, true},
        // Nobody in view by that id: only the pass runs.
        {P::PVP, {{"id", 999}, {"on", false}}, false, true},
        // Members without "eid" count as entity 0; a party that is no list is no party.
        {P::PARTY, {{"members", Array{Dictionary{}, 5}}}, true, true},
        {P::PARTY, {{"members", "nadie"}}, true, true},
        {P::PVP, {{"id", 7}, {"on", false}}, false, false},
    };
    int paso = 0;
    for (const auto& p : pasos) {
        SCOPED_TRACE(std::string(p.evento) + " #" + std::to_string(paso++));
        serve(p.evento, p.d);
        EXPECT_EQ(aliado->hostil(), p.aliado_hostil);
        EXPECT_EQ(rival->hostil(), p.rival_hostil);
    }
    EXPECT_FALSE(w->mi_pvp);
    // The last party record had text in place of a member list, so no ids may remain from the
    // earlier ones.
    EXPECT_EQ(w->_grupo_eids, Array());
    // The own flag is kept in the stored zone record, for the next zone's entry.
    EXPECT_EQ(rec_pvp(), false);
    serve(P::PVP, Dictionary{{"id", 7}, {"on", true}});
    EXPECT_EQ(rec_pvp(), true);
    // The frames get each record with the own character id.
    const auto grupos = de(hud->llamadas, "grupo");
    // The table has three party records, and even the two malformed ones must reach the HUD.
    ASSERT_EQ(grupos.size(), 3u);
    EXPECT_EQ(hud->_mi_char_grupo, 31);
}

TEST_F(SocialTest, AchievementLinesNoticeAndRefresh) {
    // The same two records are served with the achievements window hidden and then shown; lines
    // and notices must not differ, only the request for a fresh list.
    for (const bool abierto : {false, true}) {
        SCOPED_TRACE(abierto ? "window shown" : "window hidden");
        hud->abiertas = {};
        if (abierto) hud->abiertas.insert(Hud::Ventana::LOGROS);
        hud->llamadas.clear();
        // Received messages pile up over the test, so only the growth since this point is
        // compared.
        const size_t antes = recibidos(P::ACHIEVEMENTS_GET).size();
        serve(P::ACHIEVEMENT,
              Dictionary{{"name", "Cazador"}, {"text", "Diez lobos"}, {"title", "Rastreador"}});
        serve(P::ACHIEVEMENT, Dictionary{{"name", "Viajero"}});
        // Two records make three lines: the title gets its own, and only when the record has one.
        // With no "text" the line still ends in the space that would come before it.
        EXPECT_EQ(lineas(),
                  (std::vector<std::string>{
                      "[color=#f2cc59]¡Logro conseguido: [b]Cazador[/b]![/color] Diez lobos",
                      "[color=#bf99ff]Desbloqueas el título «Rastreador». Póntelo en "
                      "Logros (L).[/color]",
                      "[color=#f2cc59]¡Logro conseguido: [b]Viajero[/b]![/color] ",
                  }));
        const auto a = avisos();
        // The unlocked title is told in the chat alone, so there is one notice for each record.
        ASSERT_EQ(a.size(), 2u);
        EXPECT_EQ(a[0].arg.to_string(), "¡Logro: Cazador!");
        EXPECT_EQ(hud->ultimo_color, World::COLOR_LOGRO);
        // With the window open each record asks for the list again, hence 2; with it hidden
        // nothing is asked.
        EXPECT_EQ(enviados(P::ACHIEVEMENTS_GET).size() - antes, abierto ? 2u : 0u);
    }
}

TEST_F(SocialTest, OutsideTextInEveryMarkupLineIsShownLiterally) {
    // The title also carries a closing colour tag, which would end the line's own colour early if
    // it got through. A friend record without "online" reads as disconnected.
    const struct {
        const char* evento;
        Dictionary d;
        std::vector<std::string> vistas;  // the lines as the chat log shows them
    } casos[] = {
        {P::ACHIEVEMENT,
         {{"name", RARO}, {"text", "[i]" + RARO}, {"title", RARO + "[/color]"}},
         {"¡Logro conseguido: " + RARO + "! [i]" + RARO,
          "Desbloqueas el título «" + RARO + "[/color]». Póntelo en Logros (L)."}},
        {P::FRIEND_STATUS, {{"name", RARO}, {"online", true}}, {RARO + " se ha conectado."}},
        {P::FRIEND_STATUS, {{"name", RARO}}, {RARO + " se ha desconectado."}},
        {P::SOCIAL_FAIL,
         {{"action", "whisper"}, {"name", RARO}, {"reason", "offline"}},
         {RARO + " no está conectado."}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.evento);
        hud->llamadas.clear();
        serve(c.evento, c.d);
        std::vector<std::string> vistas;
        // Only the visible text is compared, so colours and the form of the escaping may change
        // without breaking this test.
        for (const std::string& l : lineas()) vistas.push_back(llano(l));
        EXPECT_EQ(vistas, c.vistas);
    }
    // A whisper refusal is that one line and no notice.
    EXPECT_TRUE(avisos().empty());
    // Chat records go on as they came: the chat window escapes what it shows.
    const Dictionary chat{{"from", RARO}, {"text", "[b]hola"}, {"channel", "zona"}};
    // Escaping here as well would escape the text twice, so the record must arrive equal to the
    // one served.
    serve(P::CHAT, chat);
    const auto mensajes = de(hud->llamadas, "chat_mensaje");
    ASSERT_EQ(mensajes.size(), 1u);
    EXPECT_EQ(mensajes[0].arg.to_dictionary(), chat);
}

TEST_F(SocialTest, QuestionsFromOtherPlayersSendTheAnswer) {
    // Only the friend answer repeats the name; the others send just the choice. A record without
    // "from" still asks, with "?" as the name.
    const struct {
        const char* evento;
        Dictionary d;
        std::string texto;
        const char* respuesta;
        Dictionary si, no;
    } casos[] = {
        {P::FRIEND_REQUEST,
         {{"from", "Brisa"}},
         "Brisa quiere ser tu amigo.",
         P::FRIEND_RESPOND,
         {{"name", "Brisa"}, {"accept", true}},
         {{"name", "Brisa"}, {"accept", false}}},
        {P::PARTY_INVITE,
         {{"from", "Brisa"}},
         "Brisa te invita a su grupo.",
         P::PARTY_RESPOND,
         {{"accept", true}},
         {{"accept", false}}},
        {P::PARTY_INVITE,
         {},
         "? te invita a su grupo.",
         P::PARTY_RESPOND,
         {{"accept", true}},
         {{"accept", false}}},
        {P::TRADE_REQUEST,
         {{"from", RARO}},
         RARO + " quiere comerciar contigo.",
         P::TRADE_RESPOND,
         {{"accept", true}},
         {{"accept", false}}},
        {P::GUILD_INVITE,
         {{"from", "Brisa"}, {"tag", "LUNA"}, {"name", "Lunares"}},
         "Brisa te invita al gremio [LUNA] Lunares.",
         P::GUILD_RESPOND,
         {{"accept", true}},
         {{"accept", false}}},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        hud->llamadas.clear();
        serve(c.evento, c.d);
        const auto preguntas = de(hud->llamadas, "preguntar");
        ASSERT_EQ(preguntas.size(), 1u);
        EXPECT_EQ(preguntas[0].arg.to_string(), c.texto);  // plain text, nothing escaped
        // Two rows are answered with the same party message, so the second of them starts with 2
        // already received and must end with 4.
        const size_t antes = recibidos(c.respuesta).size();
        // Both callbacks of the last question are run, first yes and then no, so the two answers
        // arrive in that order after the earlier ones.
        hud->ultima_si();
        hud->ultima_no();
        const auto r = enviados(c.respuesta);
        ASSERT_EQ(r.size(), antes + 2);
        EXPECT_EQ(r[antes], c.si);
        EXPECT_EQ(r[antes + 1], c.no);
    }
}

// Only a finished trade is shown in gold; a trade that ended for another reason and a social
// refusal are red. A reason without a text of its own is shown as it came, even when the record
// names no action.
TEST_F(SocialTest, TradeEndsAndRefusalsShowTheirNotice) {
    const struct {
        const char* evento;
        Dictionary d;
        std::string texto;
        engine::Color color;
    } casos[] = {
        {P::TRADE_CLOSED, {{"reason", "done"}}, "Comercio hecho", Hud::ORO},
        {P::TRADE_CLOSED,
         {{"reason", "range"}},
         "Os habéis alejado: comercio cancelado",
         World::ROJO},
        {P::TRADE_CLOSED, {{"reason", "raro_99"}}, "raro_99", World::ROJO},
        {P::SOCIAL_FAIL,
         {{"action", "party_invite"}, {"reason", "busy"}},
         "Está ocupado comerciando",
         World::ROJO},
        {P::SOCIAL_FAIL, {{"reason", "no_existe"}}, "no_existe", World::ROJO},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.texto);
        hud->llamadas.clear();
        serve(c.evento, c.d);
        const auto a = avisos();
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].arg.to_string(), c.texto);
        EXPECT_EQ(hud->ultimo_color, c.color);
        EXPECT_TRUE(lineas().empty());
        // The comparison goes through std::string because two char pointers would be compared by
        // address. A closed trade hides its window once, and a refusal leaves it alone.
        EXPECT_EQ(de(hud->llamadas, "ocultar:comercio").size(),
                  c.evento == std::string(P::TRADE_CLOSED) ? 1u : 0u);
    }
}

TEST_F(SocialTest, TradeStateOpensTheWindowWithTheCarriedItems) {
    const Array objetos{Dictionary{{"id", "espada_corta"}}};
    // The trade record does not list what the player carries, so the window must get those items
    // from the stored sheet.
    w->_ficha = Dictionary{{"items", objetos}};
    const Dictionary estado{{"mine", Array()}, {"ready", false}};
    serve(P::TRADE_STATE, estado);
    ASSERT_EQ(de(hud->llamadas, "comercio_abrir").size(), 1u);
    EXPECT_EQ(de(hud->llamadas, "comercio_abrir")[0].arg.to_dictionary(), estado);
    EXPECT_EQ(hud->comercio_objetos, objetos);
    // The inventory was hidden, so a single toggle opens it beside the trade.
    EXPECT_EQ(de(hud->llamadas, "alternar:inventario").size(), 1u);
    EXPECT_TRUE(hud->ventana_visible(Hud::Ventana::INVENTARIO));
}

TEST_F(SocialTest, GuildRecordNamesTheOwnLabel) {
    // The label must show this level and not the 12 of the character record, which tells the two
    // sources apart.
    hud->nivel = 14;
    serve(P::GUILD, Dictionary{{"tag", "LUNA"}, {"name", "Lunares"}});
    EXPECT_EQ(de(hud->llamadas, "gremio_actualizar").size(), 1u);
    ASSERT_NE(w->yo->etiqueta(), nullptr);
    EXPECT_NE(w->yo->etiqueta()->text.find("[LUNA] Rocío  [14]"), std::string::npos);
    // A record without a tag must rewrite the label, or the old tag would stay in front of the
    // name.
    serve(P::GUILD, Dictionary{{"name", "Lunares"}});
    EXPECT_EQ(w->yo->etiqueta()->text.find("[LUNA]"), std::string::npos);
}

TEST_F(SocialTest, PartyDungeonAsksInAModalAndJoinsOnTheMainButton) {
    serve(P::PARTY_DUNGEON, Dictionary{{"name", "Cripta"}, {"mode", "veterana"}});
    engine::Node* capa = nullptr;
    // The modal hangs from the root and not from the HUD. rfind with position 0 tests for a
    // prefix, so a name with something added after "Pregunta" is found too.
    for (engine::Node* n : tree->root()->get_children())
        if (n->get_name().rfind("Pregunta", 0) == 0) capa = n;
    ASSERT_NE(capa, nullptr);
    auto* botones = capa->find_child("Botones");
    ASSERT_NE(botones, nullptr);
    ASSERT_EQ(botones->get_child_count(), 2);
    // The first button is the one that accepts. The cast is unchecked, so the row must hold
    // buttons directly, without wrappers around them.
    auto* ir = static_cast<engine::Button*>(botones->get_child(0));
    EXPECT_EQ(ir->get_text(), "Ir con ellos");
    ir->press();
    EXPECT_EQ(enviados(P::PARTY_DUNGEON_JOIN).size(), 1u);
}

TEST_F(SocialTest, PlayerMenuActsOnTheNameItOpenedWith) {
    const struct {
        int id;
        const char* evento;  // nullptr: a whisper in the chat window
    } casos[] = {
        {0, P::PARTY_INVITE}, {1, P::TRADE_REQUEST}, {2, P::GUILD_INVITE},
        {3, nullptr},         {4, P::FRIEND_ADD},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.id);
        // Every round removes the player, so each one spawns it again before opening a new menu.
        jugador(20, "Brisa", false);
        w->_menu_jugador(w->entidades.buscar(20), {300.0f, 200.0f});
        engine::PopupMenu* menu = w->menu_jugador();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->get_parent(), hud);
        ASSERT_EQ(menu->get_item_count(), 5);
        for (int i = 0; i < 5; ++i) {
            // Item ids equal the positions in the text table, and the choice is handled by id.
            // Reordering the table would therefore change what each entry does.
            EXPECT_EQ(menu->get_item_id(i), i);
            EXPECT_EQ(menu->get_item_text(i), World::MENU_JUGADOR[size_t(i)]);
        }
        // The player leaves view before the choice.
        serve(P::ENTITY_DESPAWN, Dictionary{{"id", 20}});
        ASSERT_EQ(w->entidades.buscar(20), nullptr);
        const size_t antes = c.evento ? recibidos(c.evento).size() : 0;
        hud->llamadas.clear();
        // The menu is activated by position, so the id is translated first.
        menu->activate_item(menu->get_item_index(c.id));
        if (c.evento) {
            const auto r = enviados(c.evento);
            ASSERT_EQ(r.size(), antes + 1);
            EXPECT_EQ(r.back(), (Dictionary{{"name", "Brisa"}}));
        } else {
            // The whisper opens in the chat window and sends nothing, so a short wait is enough
            // and only the HUD call is checked.
            settle(2);
            const auto s = de(hud->llamadas, "chat_susurrar");
            ASSERT_EQ(s.size(), 1u);
            EXPECT_EQ(s[0].arg.to_string(), "Brisa");
        }
        EXPECT_EQ(w->menu_jugador(), nullptr) << "freed after a choice";
    }
    // Closed without a choice: freed too; no entity or a point off the numbers: no menu.
    jugador(22, "Cardo", false);
    w->_menu_jugador(w->entidades.buscar(22), {10.0f, 10.0f});
    ASSERT_NE(w->menu_jugador(), nullptr);
    // Hiding without a choice must also clear the menu, though only after some frames.
    w->menu_jugador()->hide();
    settle(2);
    EXPECT_EQ(w->menu_jugador(), nullptr);
    // No menu is left at this point, so if either call opened one the check below would see it.
    // NaN stands for a position that cannot be placed on the screen.
    w->_menu_jugador(nullptr, {10.0f, 10.0f});
    w->_menu_jugador(w->entidades.buscar(22), {NAN, 10.0f});
    EXPECT_EQ(w->menu_jugador(), nullptr);
    EXPECT_TRUE(logs.contains("[World]"));
}

TEST_F(SocialTest, EveryTableTextAndMenuEntryHasAnEnglishLine) {
    // The texts come from the world's own tables, so an entry added there is covered without
    // touching this test.
    std::vector<std::string> textos(World::MENU_JUGADOR.begin(), World::MENU_JUGADOR.end());
    for (const auto& [motivo, texto] : World::FIN_COMERCIO) textos.push_back(texto);
    for (const auto& [motivo, texto] : World::FALLOS_SOCIALES) textos.push_back(texto);
    tolvane::I18n::get()->cambiar("en");
    // A text that comes back unchanged counts as untranslated, so an English line identical to the
    // Spanish one would fail too.
    for (const std::string& es : textos) EXPECT_NE(tolvane::t(es), es);
    // The menu is built after the change of language, which shows that its entries are translated
    // on opening and not just stored in the tables.
    jugador(20, "Brisa", false);
    w->_menu_jugador(w->entidades.buscar(20), {300.0f, 200.0f});
    ASSERT_NE(w->menu_jugador(), nullptr);
    EXPECT_EQ(w->menu_jugador()->get_item_text(0), "Invite to party");
    // The language is shared by the whole process, and the other tests expect Spanish texts.
    tolvane::I18n::get()->cambiar("es");
}

}  // namespace
}  // namespace prueba

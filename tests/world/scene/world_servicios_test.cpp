// Items, NPC services, quests and notices: which HUD operation each record reaches, the refusal
// table, gathering strokes on the manual clock, the smith's late look-up, waystones and the
// development options that answer for the player.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gui/rich_text_label.h"
#include "tests/world/scene/mundo_prueba.h"
#include "world/actors/cuerpo.h"
#include "world/actors/entidad.h"
#include "world/scenery/piedra_paso.h"

namespace prueba {
namespace {

using test_support::de;
using tolvane::Entidad;

// Item bases the tests' records refer to by key. The class lists and slots decide the option test
// further down: the player is an "arcanista", so "espada" is closed to it and "baston" fits, while
// "botas" has no class list and competes only for the "pies" slot.
Dictionary catalogo() {
    return Dictionary{
        {"bases",
         Dictionary{
             {"espada", Dictionary{{"nombre", "Espada"},
                                   {"ranura", "arma"},
                                   {"visual", "espada"},
                                   {"clases", Array{"guerrero"}}}},
             {"baston", Dictionary{{"nombre", "Bastón"},
                                   {"ranura", "arma"},
                                   {"visual", "baston"},
                                   {"clases", Array{"arcanista"}}}},
             {"botas", Dictionary{{"nombre", "Botas"}, {"ranura", "pies"}, {"visual", ""}}},
         }},
    };
}

class ServiciosTest : public MundoPrueba {
protected:
    // Enters a zone that carries the catalog. A failed ASSERT here makes gtest skip the test body,
    // so tests may use w without checking it. The calls recorded during entry are cleared last,
    // which lets each test compare exact call lists from its first step.
    void SetUp() override {
        MundoPrueba::SetUp();
        w = entrar(zona("prueba", {{"catalog", catalogo()}}));
        ASSERT_NE(w, nullptr);
        hud->llamadas.clear();
    }
    // Feeds a spawn record through the real handler and looks the entity up again, so the result
    // is null if the world did not take it. The pointer belongs to the world and must not be used
    // after a despawn.
    Entidad* aparecer(int64_t id, const std::string& kind, Dictionary extra = {}) {
        w->_on_spawn(aparicion(id, kind, extra));
        return w->entidades.buscar(id);
    }
    // Steps the manual clock by about s seconds.
    void pasar(double s) {
        // Adding 0.5 before the cut to int rounds to the nearest frame at 60 per second: 0.38 s is
        // 22.8, so 23 frames, and 0.09 s is 5.4, so 5 frames.
        for (int i = 0, n = int(s * 60.0 + 0.5); i < n; ++i) cuadro();
    }
    // Labels of all recorded calls in order, so comparing with a whole list also proves that
    // nothing else was called.
    std::vector<std::string> ops() {
        std::vector<std::string> out;
        for (const auto& l : hud->llamadas) out.push_back(test_support::rotulo(l));
        return out;
    }
    // Keeps only the calls of one operation and turns their argument into text. Comparing with a
    // one-element list therefore checks the count as well as the words.
    std::vector<std::string> textos(const std::string& op) {
        std::vector<std::string> out;
        for (const auto& l : de(hud->llamadas, op)) out.push_back(l.arg.to_string());
        return out;
    }
    World* w = nullptr;
};

TEST_F(ServiciosTest, EveryRefusalShowsOneRedNoticeByItsRule) {
    // The "lfg" row for "full" expects exactly this text, so board refusals are worded by the
    // HUD's own table and not by one in the world.
    hud->fallos_tablon["full"] = "El grupo está lleno";
    struct Caso {
        const char *accion, *motivo, *texto;
    };
    // The action matters as much as the reason: "cooldown" reads differently for "revive" and
    // "use", and "level" differs for "skill_reset", "dungeon" and "buy". A reason that an action
    // does not know gives that action's general text, as in "portal" with "gold", while "equip"
    // with an unknown reason shows the reason itself.
    const Caso casos[] = {
        {"revive", "cooldown", "Aún no puedes revivir aquí (una vez cada hora)"},
        {"use", "cooldown", "Aún no puedes hacerlo: espera un poco"},
        {"revive", "gold", "No tienes oro suficiente"},
        {"skill", "gold", "No tienes oro suficiente"},
        {"skill", "no_points", "No tienes puntos de habilidad libres"},
        {"skill_reset", "level", "Aún no tienes nivel para esa habilidad"},
        {"smith", "no_points", "No tienes puntos de herrería libres"},
        {"dungeon", "level", "La dificultad Veterana es solo para nivel máximo"},
        {"buy", "level", "Te falta nivel"},
        {"party_dungeon", "here", "Ya estás con tu grupo"},
        {"party_dungeon", "gold", "No se pudo"},
        {"lfg", "full", "El grupo está lleno"},
        {"lfg", "gold", "No se pudo"},
        {"portal", "closed", "El paso está cerrado"},
        {"portal", "gold", "No se puede cruzar"},
        {"travel", "here", "Ya estás en esa piedra de paso"},
        {"travel", "closed", "No se puede viajar"},
        {"equip", "raro_nuevo", "raro_nuevo"},
        {"", "", ""},
    };
    for (const Caso& c : casos) {
        hud->llamadas.clear();
        w->_on_item_fail(Dictionary{{"action", c.accion}, {"reason", c.motivo}});
        EXPECT_EQ(textos("aviso"), std::vector<std::string>{c.texto})
            << c.accion << "/" << c.motivo;
        EXPECT_EQ(hud->ultimo_color, World::ROJO);
        // Only a refused revive is also reported to the death window; every other action must
        // leave it alone.
        EXPECT_EQ(de(hud->llamadas, "muerte_rechazado").size(),
                  std::string(c.accion) == "revive" ? 1u : 0u);
    }
    // Wrong kinds read as absent.
    hud->llamadas.clear();
    // A number as action and a list as reason must end like the table's last row, with one empty
    // notice.
    w->_on_item_fail(Dictionary{{"action", 3}, {"reason", Array{}}});
    EXPECT_EQ(textos("aviso"), std::vector<std::string>{""});
}

TEST_F(ServiciosTest, NoticesGoToTheirPlacesWithOutsideTextEscaped) {
    // The tags are unbalanced on purpose: a colour and a bold that are never closed, and the end
    // of an italic that was never opened. Any of them read as markup would vanish from the parsed
    // text.
    const std::string raro = "[color=red]rojo[/i] y [b]";
    struct Caso {
        const char* nivel;
        size_t avisos;
        bool voz;
    };
    // Each level writes one chat line. "quest" and "aviso" add a notice, "sera" adds the voice and
    // a "SERA: " prefix, and an empty or unknown level adds nothing.
    const Caso casos[] = {{"quest", 1, false},
                          {"aviso", 1, false},
                          {"", 0, false},
                          {"otro", 0, false},
                          {"sera", 0, true}};
    for (const Caso& c : casos) {
        hud->llamadas.clear();
        w->_on_notice(Dictionary{{"level", c.nivel}, {"text", raro}});
        EXPECT_EQ(de(hud->llamadas, "aviso").size(), c.avisos) << c.nivel;
        if (c.avisos) {
            EXPECT_EQ(textos("aviso")[0], raro);  // plain text: as it came
        }
        ASSERT_EQ(de(hud->llamadas, "linea").size(), 1u) << c.nivel;
        // The line is markup, so it is parsed as a label would parse it and the visible text is
        // compared. The test thus does not depend on how the escaping is written.
        engine::RichTextLabel linea(textos("linea")[0]);
        const std::string shown = linea.get_parsed_text();
        EXPECT_EQ(shown, std::string(c.voz ? "SERA: " : "") + raro) << c.nivel;
        EXPECT_EQ(de(hud->llamadas, "tutorial_voz").size(), c.voz ? 1u : 0u);
        if (c.voz) {
            EXPECT_EQ(engine::RichTextLabel(textos("tutorial_voz")[0]).get_parsed_text(), raro);
        }
    }
    // A template is filled from its arguments.
    hud->llamadas.clear();
    // The template wins over "text", which must not appear, and a numeric argument is written as
    // plain digits.
    w->_on_notice(Dictionary{{"level", "quest"},
                             {"tpl", "{who} encontró {n}"},
                             {"args", Dictionary{{"who", "Ana"}, {"n", 3}}},
                             {"text", "ignorado"}});
    EXPECT_EQ(textos("aviso"), std::vector<std::string>{"Ana encontró 3"});
}

TEST_F(ServiciosTest, GatheringStrokesLandAtTheirTimesAndStopWithTheNode) {
    // The node has to be in view before the gather record, because the bar takes its title from
    // the node's name.
    Entidad* veta = aparecer(40, "node", {{"type", "mineral"}, {"name", "Veta de hierro"}});
    ASSERT_NE(veta, nullptr);
    const int64_t yo_id = w->yo->eid;
    w->_on_gather(Dictionary{{"id", yo_id}, {"node", 40}, {"state", "start"}, {"t", 2.5}});
    ASSERT_EQ(de(hud->llamadas, "recolectando").size(), 1u);
    const Array bar = de(hud->llamadas, "recolectando")[0].arg.to_array();
    EXPECT_DOUBLE_EQ(bar[0].to_float(), 2.5);
    EXPECT_EQ(bar[1].to_string(), "Veta de hierro");
    // Strokes at 0.42, 1.17 and 1.92 s.
    const struct {
        double hasta;
        int64_t golpes;
    } pasos[] = {{0.38, 0}, {0.47, 1}, {1.13, 1}, {1.22, 2}, {1.88, 2}, {1.97, 3}};
    double t = 0.0;
    for (const auto& p : pasos) {
        pasar(p.hasta - t);
        t = p.hasta;
        // golpes_pico is a running count of strokes over the whole test and is never reset, while
        // _golpes_pico holds the live timers by the gatherer's entity id. The rounded frames still
        // fall between strokes: up to 0.47 s there are 23 + 5 = 28 frames, about 0.467 s, which is
        // past 0.42.
        EXPECT_EQ(w->golpes_pico, p.golpes) << p.hasta;
    }
    // A second start replaces the timer: the count starts over from its own 0.42 s.
    engine::Node* primero = w->_golpes_pico[yo_id].get();
    w->_on_gather(Dictionary{{"id", yo_id}, {"node", 40}, {"state", "start"}});
    // 18 frames are too few for the new timer's first stroke; the 12 that follow make 30, or 0.5
    // s, and bring the fourth.
    pasar(0.3);
    EXPECT_EQ(w->golpes_pico, 3);
    EXPECT_EQ(w->_golpes_pico.size(), 1u);
    EXPECT_NE(w->_golpes_pico[yo_id].get(), primero);
    pasar(0.2);
    EXPECT_EQ(w->golpes_pico, 4);
    // The node goes: no more strokes, the timer with it.
    w->_on_despawn(Dictionary{{"id", 40}});
    // Long enough for a surviving timer to strike again: it was 0.5 s in, and its second stroke
    // was due at 1.17 s.
    pasar(2.0);
    EXPECT_EQ(w->golpes_pico, 4);
    EXPECT_TRUE(w->_golpes_pico.empty());
    // An end without a timer only ends the bar.
    hud->llamadas.clear();
    w->_on_gather(Dictionary{{"id", yo_id}, {"state", "done"}});
    EXPECT_EQ(ops(), std::vector<std::string>{"fin_recolecta"});
    // Another player's strokes land too, without the bar; their end takes the timer away.
    aparecer(41, "node", {{"type", "mineral"}});
    aparecer(61, "player", {{"name", "Ana"}});
    hud->llamadas.clear();
    // The bar belongs to the own player alone, so the HUD must stay silent from this start to the
    // cancel, although the stroke raises the same shared count.
    w->_on_gather(Dictionary{{"id", 61}, {"node", 41}, {"state", "start"}});
    pasar(0.5);
    EXPECT_EQ(w->golpes_pico, 5);
    w->_on_gather(Dictionary{{"id", 61}, {"state", "cancel"}});
    EXPECT_TRUE(w->_golpes_pico.empty());
    EXPECT_TRUE(hud->llamadas.empty());
    // Someone unknown: nothing.
    hud->llamadas.clear();
    w->_on_gather(Dictionary{{"id", 999}, {"node", 40}, {"state", "start"}});
    EXPECT_TRUE(hud->llamadas.empty());
    EXPECT_TRUE(w->_golpes_pico.empty());
}

TEST_F(ServiciosTest, NpcDialogsOpenTheWindowOfTheirFirstKey) {
    struct Caso {
        Dictionary registro;
        std::vector<std::string> ops;
    };
    // The first row holds both "board" and "bank", and only the board opens. An empty "shop" list
    // still counts as a shop and brings up the inventory, and a record with none of the window
    // keys, even an empty one, falls back to the plain dialog.
    const std::vector<Caso> casos = {
        {Dictionary{{"board", Dictionary{{"rows", Array{}}}}, {"bank", Dictionary{}}, {"id", 9}},
         {"ocultar:dialogo", "tablon_abrir"}},
        {Dictionary{{"forge", Dictionary{{"npc", 12}}}},
         {"ocultar:dialogo", "herrero_abrir", "alternar:inventario"}},
        {Dictionary{{"bank", Dictionary{{"rows", 2}}}}, {"ocultar:dialogo", "banco_abrir"}},
        {Dictionary{{"id", 5}, {"text", "Hola"}}, {"dialogo_mostrar"}},
        {Dictionary{{"id", 5}, {"shop", Array{}}}, {"dialogo_mostrar", "alternar:inventario"}},
        {Dictionary{}, {"dialogo_mostrar"}},
    };
    for (size_t i = 0; i < casos.size(); ++i) {
        hud->llamadas.clear();
        // An open inventory stays as it is.
        hud->abiertas = {};
        // The inventory is opened by a toggle, so toggling it when already shown would close it.
        // The bank row starts with it open and must therefore list no toggle.
        if (i == 2) hud->abiertas.insert(tolvane::Hud::Ventana::INVENTARIO);
        w->_on_npc_dialog(casos[i].registro);
        EXPECT_EQ(ops(), casos[i].ops) << i;
    }
    // The calls are cleared on every round, so this is the dialog of the last, empty record. Class
    // and level can then only come from the player's side.
    const Array tablon = de(hud->llamadas, "dialogo_mostrar")[0].arg.to_array();
    EXPECT_EQ(tablon[2].to_string(), "arcanista");
    EXPECT_EQ(tablon[3].to_int(), hud->nivel);
    // This fixture sets no options, so opening the windows must not answer anything for the
    // player.
    EXPECT_TRUE(recibidos("quest_accept").empty());
    EXPECT_TRUE(recibidos("smith_refine").empty());
}

TEST_F(ServiciosTest, QuestMarksFollowTheLastRecordAndSkipBadKeys) {
    Entidad* a = aparecer(31, "npc");
    Entidad* b = aparecer(32, "npc");
    ASSERT_TRUE(a && b);
    // Entity ids arrive as text or as numbers, and both forms must find their entity. The key "x"
    // is dropped with a log line and does not spoil the other two.
    w->_on_quests(Dictionary{{"marks", Dictionary{{"31", "!"}, {32, "?"}, {"x", "!"}}}});
    ASSERT_EQ(de(hud->llamadas, "misiones").size(), 1u);
    EXPECT_EQ(w->_marcas.size(), 2u);
    ASSERT_TRUE(a->marca() && b->marca());
    EXPECT_EQ(a->marca()->text, "!");
    EXPECT_EQ(b->marca()->text, "?");
    EXPECT_TRUE(logs.contains("[World] quests: marca con clave no numérica"));
    // Each record replaces the whole set: 31 is no longer listed, so it loses its mark. Either no
    // label or an empty one is accepted.
    w->_on_quests(Dictionary{{"marks", Dictionary{{"32", "!"}}}});
    EXPECT_TRUE(!a->marca() || a->marca()->text.empty());
    EXPECT_EQ(b->marca()->text, "!");
    // Marks that are not a dictionary count as none, which clears those of the earlier record.
    w->_on_quests(Dictionary{{"marks", "nada"}});
    EXPECT_TRUE(w->_marcas.empty());
}

TEST_F(ServiciosTest, TheSmithUpgradeLooksForTheItemAFrameLater) {
    const Dictionary hacha{{"id", 5}, {"base", "espada"}, {"rarity", 2}};
    // The upgraded item is worn and the bag holds only another one, so a search through "items"
    // alone would not find id 5.
    w->_on_inventory(Dictionary{{"items", Array{Dictionary{{"id", 4}, {"base", "botas"}}}},
                                {"equip", Dictionary{{"arma", hacha}}}});
    hud->llamadas.clear();
    w->_on_smith_result(Dictionary{{"action", "upgrade"}, {"id", 5}});
    // No frame has run yet, so neither the notice nor the result may have been shown.
    EXPECT_TRUE(hud->llamadas.empty());
    cuadro();
    cuadro();
    ASSERT_EQ(de(hud->llamadas, "aviso").size(), 1u);
    // The item carries no name of its own; "Espada" is found through its base in the catalog.
    EXPECT_NE(textos("aviso")[0].find("Espada"), std::string::npos);
    const auto resultado = de(hud->llamadas, "herrero_mostrar_resultado");
    ASSERT_EQ(resultado.size(), 1u);
    EXPECT_EQ(resultado[0].arg.to_array()[1].to_dictionary().get("id", 0).to_int(), 5);
    // Nowhere to be found: no notice, the result still shown.
    hud->llamadas.clear();
    w->_on_smith_result(Dictionary{{"action", "upgrade"}, {"id", 77}});
    settle(3);
    EXPECT_EQ(ops(), std::vector<std::string>{"herrero_mostrar_resultado"});
    // A level and another action show at once.
    hud->llamadas.clear();
    // No frames are stepped here. The order is checked too: the smith data goes to the window
    // before the notice and the result. The level in the notice is the record's new total, 4, not
    // the 1 in "level_up".
    w->_on_smith_result(
        Dictionary{{"action", "salvage"}, {"level_up", 1}, {"smith", Dictionary{{"level", 4}}}});
    EXPECT_EQ(ops(), (std::vector<std::string>{"herrero_actualizar_herreria", "aviso",
                                               "herrero_mostrar_resultado"}));
    EXPECT_EQ(textos("aviso")[0], "¡Herrería nivel 4!");
}

TEST_F(ServiciosTest, AWaystoneRecordOpensTheMapThatAnEmptyAtCloses) {
    w->_on_npc_dialog(Dictionary{{"waystone", Dictionary{{"at", "plaza"}, {"list", Array{}}}}});
    EXPECT_EQ(ops(), std::vector<std::string>{"mapa_abrir_viaje"});
    EXPECT_TRUE(hud->ventana_visible(tolvane::Hud::Ventana::MAPA) && hud->mapa_de_piedra);
    // While the map is open from a stone, a change in the session refreshes it; an empty "at"
    // means the player left the stone, and the map is toggled shut.
    session->poner_piedras(Dictionary{{"at", "plaza"}});
    EXPECT_EQ(ops().back(), "mapa_refrescar_viaje");
    session->poner_piedras(Dictionary{{"at", ""}});
    EXPECT_EQ(ops().back(), "alternar:mapa_mundo");
    EXPECT_FALSE(hud->ventana_visible(tolvane::Hud::Ventana::MAPA) || hud->mapa_de_piedra);
    // A stone the session now knows lights up.
    Entidad* piedra = aparecer(50, "npc", {{"role", "piedra"}, {"key", "piedra_plaza"}});
    ASSERT_TRUE(piedra && piedra->cuerpo);
    auto* luz = dynamic_cast<tolvane::PiedraPaso*>(piedra->cuerpo->piedra);
    ASSERT_NE(luz, nullptr);
    EXPECT_FALSE(luz->encendida());
    // The stone is already standing, so it must light from the session's change without being
    // spawned again.
    session->poner_piedras(
        Dictionary{{"at", "plaza"}, {"list", Array{Dictionary{{"id", "plaza"}, {"known", true}}}}});
    EXPECT_TRUE(luz->encendida());
}

TEST_F(ServiciosTest, AppearanceDressesOthersAndKeepsHitPointsPositive) {
    Entidad* otro = aparecer(60, "player", {{"name", "Ana"}, {"class", "guerrero"}});
    ASSERT_NE(otro, nullptr);
    // A maximum below 1 is raised to 1, so no record can leave an entity with zero or negative hit
    // points as its maximum.
    w->_on_appearance(Dictionary{{"id", 60}, {"hp_max", -5}, {"guild", "LOS"}});
    EXPECT_EQ(otro->hp_max, 1);
    w->_on_appearance(Dictionary{{"id", 60}, {"hp_max", 250}});
    EXPECT_EQ(otro->hp_max, 250);
    w->_on_appearance(Dictionary{{"id", 404}, {"hp_max", 9}});  // nobody: nothing
    // Fields are read one by one: a bag that is no list gives an empty inventory, while the bar in
    // the same record is still taken.
    w->_on_inventory(Dictionary{{"items", "no es lista"}, {"bar", Dictionary{{"1", "tajo"}}}});
    EXPECT_TRUE(w->yo->inventario.empty());
    EXPECT_EQ(w->yo->barra.get("1", "").to_string(), "tajo");
    EXPECT_EQ(de(hud->llamadas, "ficha").size(), 1u);
}

class OpcionesServiciosTest : public ServiciosTest {
protected:
    void SetUp() override {
        // The options must be in place before the base SetUp, because that is where the zone is
        // entered.
        mas = {"--equipar", "--aceptar-mision", "--herrero-arma", "--herrero-refinar"};
        ServiciosTest::SetUp();
    }
};

TEST_F(OpcionesServiciosTest, OptionsAnswerForThePlayerInsideTheHandlers) {
    // The sword is not for this class and the boots' slot is taken: the staff goes on.
    w->_on_inventory(Dictionary{
        {"items",
         Array{Dictionary{{"id", 1}, {"base", "espada"}}, Dictionary{{"id", 2}, {"base", "botas"}},
               Dictionary{{"id", 3}, {"base", "baston"}},
               Dictionary{{"id", 4}, {"base", "baston"}}}},
        {"equip", Dictionary{{"pies", Dictionary{{"id", 9}, {"base", "botas"}}}}}});
    settle(3);
    auto equip = recibidos("equip");
    ASSERT_EQ(equip.size(), 1u);
    EXPECT_EQ(equip[0].get("id", 0).to_int(), 3);

    w->_on_npc_dialog(Dictionary{{"id", 14}, {"offer", Array{Dictionary{{"id", "lobos"}}}}});
    // An offer with nothing in it must send no answer, which is why exactly one acceptance is
    // expected below.
    w->_on_npc_dialog(Dictionary{{"id", 15}, {"offer", Array{}}});
    settle(3);
    auto aceptar = recibidos("quest_accept");
    ASSERT_EQ(aceptar.size(), 1u);
    EXPECT_EQ(aceptar[0].get("npc", 0).to_int(), 14);
    EXPECT_EQ(aceptar[0].get("id", "").to_string(), "lobos");

    // The forge picks the weapon from the stored sheet, so the sheet is set by hand before the
    // dialog arrives.
    w->_ficha = Dictionary{{"equip", Dictionary{{"arma", Dictionary{{"id", 3}}}}}};
    hud->llamadas.clear();
    w->_on_npc_dialog(Dictionary{{"forge", Dictionary{{"npc", 12}}}});
    ASSERT_EQ(de(hud->llamadas, "herrero_elegir").size(), 1u);
    // Choosing the weapon is immediate, but the refine request waits: nothing is sent after 0.5 s,
    // and it has arrived by 1.2 s in all.
    pasar(0.5);
    EXPECT_TRUE(recibidos("smith_refine").empty());
    pasar(0.7);
    auto refinar = recibidos("smith_refine");
    ASSERT_EQ(refinar.size(), 1u);
    EXPECT_EQ(refinar[0].get("npc", 0).to_int(), 12);
    // The fallback of -1 makes an absent field fail; with 0 it would pass as the expected value.
    EXPECT_EQ(refinar[0].get("tier", -1).to_int(), 0);
    EXPECT_EQ(refinar[0].get("rolls", -1).to_int(), 0);
}

class DiagServiciosTest : public ServiciosTest {
protected:
    void SetUp() override {
        mas = {"--diag"};
        ServiciosTest::SetUp();
    }
};

TEST_F(DiagServiciosTest, InventoryRecordsAreLoggedWithTheirSlots) {
    w->_on_inventory(Dictionary{
        {"bar", Dictionary{{"1", "tajo"}}},
        {"equip", Dictionary{{"arma", Dictionary{{"id", 1}}}, {"pies", Dictionary{{"id", 2}}}}}});
    EXPECT_TRUE(logs.contains("[World] inventory: barra="));
    EXPECT_TRUE(logs.contains("equipo=arma,pies"));
    // The log option only watches: it must not equip anything as the answering options do.
    EXPECT_TRUE(recibidos("equip").empty());
}

}  // namespace
}  // namespace prueba

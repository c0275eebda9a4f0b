/*
 * Checks the item model: names, prices, card texts, icon paths and the use of an item, all derived
 * from the item record and from the catalog in the zone record. The fixture connects a real client
 * to a local peer and sends the zone through it, so Session holds the record before Objetos is
 * asked. A test that needs another catalog or class calls entrar again and waits for the new
 * record. The count of worn set pieces is shared state outside the zone, so it is emptied before
 * each test. Expected cards are written out in full, markup and line breaks included.
 */
#include "world/actors/objetos.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "core/game_client.h"
#include "core/i18n.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/core/log.h"
#include "engine/gui/rich_text_label.h"
#include "tests/core/core_fixture.h"
#include "tests/support/ws_test_peer.h"

using engine::Array;
using engine::Dictionary;
using engine::Variant;
using test_support::WsTestPeer;
using tolvane::GameClient;
using tolvane::MsgPack;
using tolvane::Objetos;
using tolvane::Protocol;
using tolvane::Session;

namespace {

using D = Dictionary;

// A small catalog in the server's shape, with a base for every case below.
Dictionary catalogo() {
    // Built anew on each call, so a test can change its copy freely. Some entries are incomplete
    // on purpose of the cases: sin_nombre has no name, espada_ceremonial no class list and
    // llave_cofre no visual. The sell entry holds a base, an amount per level and one multiplier
    // per rarity.
    return D{
        {"bases",
         D{
             {"espada_hierro", D{{"nombre", "Espada de hierro"},
                                 {"ranura", "arma"},
                                 {"visual", "espada"},
                                 {"clases", Array{"guardian"}}}},
             {"espada_ceremonial",
              D{{"nombre", "Espada ceremonial"}, {"ranura", "arma"}, {"visual", "espada"}}},
             {"cetro_novicio", D{{"nombre", "Cetro de novicio"},
                                 {"ranura", "arma"},
                                 {"visual", "cetro"},
                                 {"clases", Array{"clerigo", "arcanista"}}}},
             {"yelmo_cuero",
              D{{"nombre", "Yelmo de cuero"}, {"ranura", "cabeza"}, {"visual", "yelmo"}}},
             {"peto_cuero",
              D{{"nombre", "Peto de cuero"}, {"ranura", "pecho"}, {"visual", "peto"}}},
             {"botas_cuero",
              D{{"nombre", "Botas de cuero"}, {"ranura", "pies"}, {"visual", "botas"}}},
             {"anillo_cobre",
              D{{"nombre", "Anillo de cobre"}, {"ranura", "anillo"}, {"visual", "anillo"}}},
             {"pocion_vida", D{{"nombre", "Poción de vida"},
                               {"ranura", "consumible"},
                               {"visual", "pocion"},
                               {"apilable", true}}},
             {"llave_cofre",
              D{{"nombre", "Llave de cofre"}, {"ranura", "consumible"}, {"apilable", true}}},
             {"sin_nombre", D{{"ranura", "cinturon"}}},
         }},
        {"sets", D{{"vigia", D{{"nombre", "Vigía"},
                               {"de", "del"},
                               {"bonos",
                                D{
                                    {"2", D{{"stat", "vida"}, {"n", 1.5}}},
                                    {"3", D{{"effect", "escudo"}}},
                                    {"4", D{{"hit", "sangrado"}, {"dura", 4.0}, {"cd", 10.0}}},
                                }}}}}},
        {"set_pieces", D{{"yelmo_cuero", D{{"pieza", "Yelmo"}}}}},
        {"rarities",
         Array{
             Array{"comun", "Común", "#d9d9d9"},
             Array{"poco_comun", "Poco común", "#5fd35f"},
             Array{"raro", "Raro", "#4f8cff"},
             Array{"epico", "Épico", "#b05cff"},
             Array{"legendario", "Legendario", "#ff9a2e"},
         }},
        {"attrs", D{{"danio", "Daño"},
                    {"armadura", "Armadura"},
                    {"vida", "Vida"},
                    {"critico", "Crítico"},
                    {"robo_vida", "Robo de vida"}}},
        {"percent", Array{"critico", "robo_vida"}},
        {"flat", Array{"robo_vida"}},
        {"special", Array{"robo_vida"}},
        {"grow", 0.18},
        {"attr_base", D{{"vida", 20.0}, {"robo_vida", 20.0}}},
        {"sell", Array{2, 1.5, Array{1.0, 1.5, 2.5, 4.0, 6.0}}},
    };
}

// The catalog is a Variant and not a map, so that a test can also send a value of the wrong type.
Dictionary zona(const Variant& cat, const std::string& clase = "guardian") {
    return D{
        {"catalog", cat},
        {"effects", D{{"sangrado", D{{"nombre", "Sangrado"}, {"texto", "daño cada segundo"}}},
                      {"escudo", D{{"nombre", "Escudo"}, {"texto", "absorbe daño"}}}}},
        {"char", D{{"class", clase}}},
    };
}

// The item model reads the zone record Session keeps, so the fixture sends it the real way.
class ObjetosTest : public CoreFixture {
protected:
    // The peer has to be listening before its address goes into the options that the client reads.
    // The wait covers both ends: the client is online and the peer has counted the connection,
    // whose number entrar needs for sending.
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(peer->is_listening());
        options({"--servidor=" + peer->url()});
        start_config();
        tree->root()->add_child(std::make_unique<Protocol>());
        tree->root()->add_child(std::make_unique<MsgPack>());
        client = static_cast<GameClient*>(tree->root()->add_child(std::make_unique<GameClient>()));
        session = static_cast<Session*>(tree->root()->add_child(std::make_unique<Session>()));
        client->connect_to_server();
        ASSERT_TRUE(
            peer->pump_until([&] { return client->is_online() && peer->connection_count(); },
                             [&] { tree->frame(0.0); }));
        entrar(zona(catalogo()));
        // A static map that survives from test to test: the 3 pieces set by the card test would
        // otherwise light up bonuses in a later one.
        Objetos::sets_puestos().clear();
    }

    // Sends a zone and returns once Session holds it. The assertion here ends the helper alone,
    // not the test that called it.
    void entrar(const Dictionary& z) {
        // Holding the old record keeps it alive, so the comparison by identity below cannot
        // mistake a new map for it, even when the contents are equal.
        const Dictionary antes = session->zona();
        Dictionary mensaje{{"event", Protocol::ENTER_ZONE}, {"data", z}};
        peer->send(peer->connection_count(), MsgPack::get()->pack(mensaje));
        // Each record decoded is a map of its own.
        ASSERT_TRUE(peer->pump_until([&] { return !session->zona().same_ref(antes); },
                                     [&] { tree->frame(0.0); }));
    }

    // Event names in the order the peer received them; a message without one gives an empty
    // string.
    std::vector<std::string> enviados() {
        std::vector<std::string> out;
        for (const auto& m : peer->messages())
            out.push_back(
                MsgPack::get()->unpack(m.data).to_dictionary().get("event", "").to_string());
        return out;
    }

    std::unique_ptr<WsTestPeer> peer = std::make_unique<WsTestPeer>();
    GameClient* client = nullptr;
    Session* session = nullptr;
};

TEST_F(ObjetosTest, NamesRarityColoursAndTypeLines) {
    struct Caso {
        Dictionary obj;
        std::string nombre, tipo, color;
    };
    // A set name is put together from the piece, the set's "de" and its name: "Yelmo" + "del" +
    // "Vigía". An unknown set falls back to the base's name and an unknown base to its key. A
    // rarity may arrive as a real, 4.0, and reads like the integer.
    const std::vector<Caso> casos = {
        {D{{"base", "espada_hierro"}, {"rareza", 2}}, "Espada de hierro", "Raro · Arma", "4f8cff"},
        {D{{"base", "espada_hierro"}, {"rareza", 4.0}}, "Espada de hierro", "Legendario · Arma",
         "ff9a2e"},
        // Past the catalog's rarities: the glow colour of the top grade and no rarity name.
        {D{{"base", "espada_hierro"}, {"rareza", 6}}, "Espada de hierro", " · Arma", "ff992e"},
        // A negative grade from the wire reads as the first, never before the table.
        {D{{"base", "espada_hierro"}, {"rareza", -3}}, "Espada de hierro", "Común · Arma",
         "d9d9d9"},
        {D{{"base", "yelmo_cuero"}, {"set", "vigia"}, {"rareza", 1}}, "Yelmo del Vigía",
         "Poco común · Cabeza", "5fd35f"},
        {D{{"base", "yelmo_cuero"}, {"set", "perdido"}}, "Yelmo de cuero", "Común · Cabeza",
         "d9d9d9"},
        {D{{"base", "sin_nombre"}}, "sin_nombre", "Común · Cinturón", "d9d9d9"},
        {D{{"base", "desconocida"}}, "desconocida", "Común · ", "d9d9d9"},
        {D{}, "?", "Común · ", "d9d9d9"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(Variant(c.obj).to_string());
        EXPECT_EQ(Objetos::nombre(c.obj), c.nombre);
        EXPECT_EQ(Objetos::tipo(c.obj), c.tipo);
        // The prefix is 18 characters long: 11 of markup up to the '#', six hex digits and the
        // closing bracket. Comparing it alone checks the colour apart from the name.
        EXPECT_EQ(Objetos::ficha(c.obj, D{}, "", 0).substr(0, 18), "[b][color=#" + c.color + "]");
    }
    // The glow colour 0.6 is written as 99 in hex while the catalog's top grade has 9a, so the two
    // sources of orange can be told apart.
    EXPECT_EQ(Objetos::color(D{{"rareza", 6}}), (engine::Color{1.0f, 0.6f, 0.18f}));
    EXPECT_EQ(Objetos::nombre_rareza(D{{"rareza", 3}}), "Épico");
    EXPECT_EQ(Variant(Objetos::visual(D{{"base", "espada_hierro"}, {"rareza", 3}})),
              Variant(Array{"espada", 3}));
    EXPECT_EQ(Objetos::texto_set(D{{"base", "yelmo_cuero"}, {"set", "perdido"}}), "");
}

TEST_F(ObjetosTest, StatLinesAndSetBonuses) {
    struct Atributo {
        std::string clave;
        double valor;
        std::string texto;
    };
    // Values are rounded to one decimal and a trailing zero is dropped: 7.96 gives 8, 10.04 gives
    // 10, 7.5 stays. The plus sign is put in front of negative values too, hence "+-3". A key that
    // the catalog lacks is shown as it is.
    for (const Atributo& c : std::vector<Atributo>{
             {"danio", 7.96, "+8 Daño"},
             {"critico", 7.5, "+7.5% Crítico"},
             {"vida", 10.04, "+10 Vida"},
             {"danio", 2.5, "+2.5 Daño"},
             {"danio", -3.0, "+-3 Daño"},
             {"desconocido", 3.0, "+3 desconocido"},
         })
        EXPECT_EQ(Objetos::texto_atributo(c.clave, c.valor), c.texto) << c.clave << c.valor;

    struct Bono {
        Dictionary b;
        int64_t nivel;
        std::string texto;
    };
    // A stat bonus is n times the attribute's base, grown by 0.18 for each level above the first:
    // 1.5 * 20 * (1 + 0.18 * 10) = 84 at level 11. robo_vida is listed as flat and stays at 30,
    // with a percent sign because it is also in that list. Level 0 counts as level 1, otherwise it
    // would shrink the 30.
    for (const Bono& c : std::vector<Bono>{
             {D{{"stat", "vida"}, {"n", 1.5}}, 11, "+84 Vida"},
             {D{{"stat", "robo_vida"}, {"n", 1.5}}, 11, "+30% Robo de vida"},
             {D{{"stat", "vida"}, {"n", 1.5}}, 0, "+30 Vida"},
             {D{{"effect", "escudo"}}, 1, "Escudo (absorbe daño)"},
             {D{{"effect", "sin_entrada"}}, 1, "sin_entrada"},
             {D{{"hit", "sangrado"}, {"dura", 4.0}, {"cd", 10.0}}, 1,
              "Tus golpes ponen Sangrado (daño cada segundo) 4 s (cada 10 s)"},
         })
        EXPECT_EQ(Objetos::texto_bono_set(c.b, c.nivel), c.texto) << Variant(c.b).to_string();
}

TEST_F(ObjetosTest, PricesLevelsAndRingSlots) {
    struct Caso {
        Dictionary obj;
        int64_t precio, requerido;
    };
    // The price is (2 + 1.5 * level) * multiplier, rounded down before it is multiplied by the
    // count: level 10 at rarity 2 gives 42.5, so 42, and three of them 126, not 127. A missing
    // level counts as 1. The level required is two below the item's, but at least 1: 10 asks for 8
    // and 3 for 1.
    for (const Caso& c : std::vector<Caso>{
             {D{{"base", "espada_hierro"}, {"nivel", 10}, {"rareza", 2}}, 42, 8},
             {D{{"base", "espada_hierro"}, {"nivel", 10}, {"rareza", 2}, {"n", 3}}, 126, 8},
             // Past the multipliers: the last one.
             {D{{"base", "espada_hierro"}, {"nivel", 10}, {"rareza", 9}}, 102, 8},
             {D{{"base", "espada_hierro"}, {"nivel", 10}, {"rareza", -1}}, 17, 8},
             {D{{"nivel", 3}}, 6, 1},
             {D{{"nivel", 4}}, 8, 2},
             {D{}, 3, 1},
         })
        EXPECT_EQ(std::make_pair(Objetos::precio_venta(c.obj), Objetos::nivel_requerido(c.obj)),
                  std::make_pair(c.precio, c.requerido))
            << Variant(c.obj).to_string();

    const Dictionary anillo{{"base", "anillo_cobre"}};
    const Dictionary puesto{{"id", 1}};
    // A ring goes to the first free of its two slots. With both taken it replaces the one in
    // anillo1; other pieces go to their own slot whether it is taken or not.
    EXPECT_EQ(Objetos::destino(anillo, D{}), "anillo1");
    EXPECT_EQ(Objetos::destino(anillo, D{{"anillo1", puesto}}), "anillo2");
    EXPECT_EQ(Objetos::destino(anillo, D{{"anillo1", puesto}, {"anillo2", puesto}}), "anillo1");
    EXPECT_EQ(Objetos::destino(D{{"base", "peto_cuero"}}, D{{"pecho", puesto}}), "pecho");

    Dictionary dos = catalogo();
    // The list of multipliers is left out. The price is then 0, and the card drops its sale line
    // instead of offering the item for nothing.
    dos["sell"] = Array{2, 1.5};
    entrar(zona(dos));
    const Dictionary espada{{"base", "espada_hierro"}, {"nivel", 10}, {"rareza", 2}};
    EXPECT_EQ(Objetos::precio_venta(espada), 0);
    EXPECT_EQ(Objetos::cuerpo_ficha(espada, D{}, "", 0).find("Venta"), std::string::npos);
}

TEST_F(ObjetosTest, CardsAsRichText) {
    // Read by the set block further down, where 3 worn pieces light the bonuses for 2 and 3 and
    // leave the one for 4 grey.
    Objetos::sets_puestos()["vigia"] = 3;
    struct Caso {
        const char* que;
        Dictionary obj, puesto;
        std::string clase;
        int64_t nivel;
        std::string texto;
    };
    // Differences against the worn piece are rounded to whole numbers: 10 against 9.6 is 0.4 and
    // shows nothing, 2.5 against 2.0 shows +1, 5 against 8.2 shows -3. A stat found on the worn
    // piece alone gets a line of its own, as it would be lost. The first stat is printed larger
    // and takes no colour from the comparison. Level 1 is below the required 2, so that line is
    // red, while the matching class stays grey.
    const std::vector<Caso> casos = {
        {"comparison, requirements and the whole card",
         D{{"base", "espada_hierro"},
           {"rareza", 2},
           {"nivel", 4},
           {"stats", D{{"danio", 10.0}, {"critico", 2.5}, {"armadura", 5.0}, {"robo_vida", 3}}}},
         D{{"stats", D{{"danio", 9.6}, {"critico", 2.0}, {"armadura", 8.2}, {"vida", 12}}}},
         "guardian", 1,
         "[b][color=#4f8cff]Espada de hierro[/color][/b]\n"
         "[color=#9aa]Raro · Arma[/color]\n"
         "[color=#c9c2b0]Objeto de nivel 4[/color]\n"
         "[font_size=16][color=#ffffff]+10 Daño[/color][/font_size]\n"
         "[color=#8fb8ff]+2.5% Crítico[/color]  [color=#6f6](+1)[/color]\n"
         "[color=#8fb8ff]+5 Armadura[/color]  [color=#f66](-3)[/color]\n"
         "[color=#ffc861]+3% Robo de vida[/color]  [color=#6f6](+3)[/color]\n"
         "[color=#f66]+12 Vida (lo pierdes)[/color]\n"
         "\n"
         "[color=#f66]Requiere nivel 2[/color]\n"
         "[color=#9aa]Clase: Guerrero[/color]\n"
         "[color=#e8c060]Venta: 20 oro[/color]"},
        {"level 3 needs no level",
         D{{"base", "espada_ceremonial"}, {"nivel", 3}, {"stats", D{{"danio", 5}}}}, D{}, "", 0,
         "[b][color=#d9d9d9]Espada ceremonial[/color][/b]\n"
         "[color=#9aa]Común · Arma[/color]\n"
         "[color=#c9c2b0]Objeto de nivel 3[/color]\n"
         "[font_size=16][color=#ffffff]+5 Daño[/color][/font_size]\n"
         "[color=#e8c060]Venta: 6 oro[/color]"},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(Objetos::ficha(c.obj, c.puesto, c.clase, c.nivel), c.texto) << c.que;

    // The card without its first two lines, name and type. A player level of 0 means that it is
    // not known: the requirement is then stated in grey, and turns red once a given level is too
    // low. Stackable items show a count instead of an item level, 1 when the record has none.
    const std::vector<Caso> cuerpos = {
        {"level not given: grey", D{{"base", "espada_ceremonial"}, {"nivel", 4}}, D{}, "", 0,
         "[color=#c9c2b0]Objeto de nivel 4[/color]\n\n[color=#9aa]Requiere nivel 2[/color]\n"
         "[color=#e8c060]Venta: 8 oro[/color]"},
        {"level too low: red", D{{"base", "espada_ceremonial"}, {"nivel", 4}}, D{}, "", 1,
         "[color=#c9c2b0]Objeto de nivel 4[/color]\n\n[color=#f66]Requiere nivel 2[/color]\n"
         "[color=#e8c060]Venta: 8 oro[/color]"},
        {"another class", D{{"base", "cetro_novicio"}}, D{}, "guardian", 5,
         "[color=#c9c2b0]Objeto de nivel 1[/color]\n\n[color=#f66]Clase: Clérigo, "
         "Arcanista[/color]\n"
         "[color=#e8c060]Venta: 3 oro[/color]"},
        {"set block",
         D{{"base", "yelmo_cuero"}, {"set", "vigia"}, {"nivel", 11}, {"stats", D{{"armadura", 4}}}},
         D{}, "", 0,
         "[color=#c9c2b0]Objeto de nivel 11[/color]\n"
         "[font_size=16][color=#ffffff]+4 Armadura[/color][/font_size]\n"
         "\n"
         "[color=#5fd35f]Set: Vigía (3/5)[/color]\n"
         "[color=#5fd35f](2) +84 Vida[/color]\n"
         "[color=#5fd35f](3) Escudo (absorbe daño)[/color]\n"
         "[color=#7d776c](4) Tus golpes ponen Sangrado (daño cada segundo) 4 s (cada 10 "
         "s)[/color]\n"
         "\n"
         "[color=#9aa]Requiere nivel 9[/color]\n"
         "[color=#e8c060]Venta: 18 oro[/color]"},
        {"potion stack", D{{"base", "pocion_vida"}, {"n", 3}}, D{}, "", 0,
         "[color=#c9c2b0]Consumible · tienes 3[/color]\n"
         "[font_size=16][color=#ffffff]Restaura el 45 % de la vida[/color][/font_size]\n"
         "[color=#9aa]Recarga 12 s[/color]\n"
         "[color=#e8c060]Venta: 9 oro[/color]"},
        {"material", D{{"base", "llave_cofre"}}, D{}, "", 0,
         "[color=#c9c2b0]Consumible · tienes 1[/color]\n"
         "[color=#ffffff]Abre un cofre (se gasta al abrirlo). La vende la comerciante.[/color]\n"
         "[color=#e8c060]Venta: 3 oro[/color]"},
    };
    // The second table calls cuerpo_ficha, the first ficha, which puts the heading on top of the
    // same body.
    for (const Caso& c : cuerpos)
        EXPECT_EQ(Objetos::cuerpo_ficha(c.obj, c.puesto, c.clase, c.nivel), c.texto) << c.que;
}

TEST_F(ObjetosTest, CardTemplatesAreTranslatedWhole) {
    tree->root()->add_child(std::make_unique<tolvane::I18n>());
    // The language is changed before the calls, since the card's text is put together when it is
    // asked for.
    tolvane::I18n::get()->cambiar("en");
    // The sale line shows why whole templates are translated: "Venta: 9 oro" becomes "Sells for 9
    // gold", with the number in another place.
    EXPECT_EQ(Objetos::cuerpo_ficha(D{{"base", "pocion_vida"}, {"n", 3}}, D{}, "", 0),
              "[color=#c9c2b0]Consumable · you have 3[/color]\n"
              "[font_size=16][color=#ffffff]Restores 45 % directly to your health[/color]"
              "[/font_size]\n"
              "[color=#9aa]Cooldown 12 s[/color]\n"
              "[color=#e8c060]Sells for 9 gold[/color]");
    // The effect's description is translated as well, while its name, Sangrado, stays as the zone
    // sent it.
    EXPECT_EQ(Objetos::texto_bono_set(D{{"hit", "sangrado"}, {"dura", 4.0}, {"cd", 10.0}}, 1),
              "Your hits inflict Sangrado (damage every second) 4 s (every 10 s)");
}

// Names and attribute labels arrive from the server and are set into marked-up text, so their
// opening brackets have to become [lb]; otherwise a name could close the card's tags or add its
// own. The closing bracket needs no change, as it means nothing without an opening one.
TEST_F(ObjetosTest, WireTextOnACardIsNeverMarkup) {
    Dictionary cat = catalogo();
    cat["attrs"] = D{{"danio", "[color=#f00]Daño[/color]"}};
    // to_dictionary gives access to the nested map itself and not to a copy, so the new name ends
    // up in cat.
    cat["bases"].to_dictionary()["espada_hierro"].to_dictionary()["nombre"] = "[b]Hoja[/b]";
    entrar(zona(cat));
    // nombre returns the text as it arrived; the escaping belongs to the card. Code that puts this
    // name into rich text has to escape it too.
    EXPECT_EQ(Objetos::nombre(D{{"base", "espada_hierro"}}), "[b]Hoja[/b]");
    EXPECT_EQ(Objetos::ficha(D{{"base", "espada_hierro"}, {"stats", D{{"danio", 2}}}}, D{}, "", 0),
              "[b][color=#d9d9d9][lb]b]Hoja[lb]/b][/color][/b]\n"
              "[color=#9aa]Común · Arma[/color]\n"
              "[color=#c9c2b0]Objeto de nivel 1[/color]\n"
              "[font_size=16][color=#ffffff]+2 [lb]color=#f00]Daño[lb]/color][/color][/font_size]\n"
              "\n"
              "[color=#9aa]Clase: Guerrero[/color]\n"
              "[color=#e8c060]Venta: 3 oro[/color]");

    // What a rich-text label makes of it: the wire's brackets as text, the card's as style.
    engine::RichTextLabel label;
    label.set_text(Objetos::ficha(D{{"base", "espada_hierro"}, {"stats", D{{"danio", 2}}}}, D{},
                                  "guardian", 1));
    const auto& runs = label.get_runs();
    // Finds the first run that contains the text. Each result is checked against the end before it
    // is read.
    auto run = [&](std::u32string_view texto) {
        return std::find_if(runs.begin(), runs.end(),
                            [&](const auto& r) { return r.text.find(texto) != r.text.npos; });
    };
    const auto nombre = run(U"[b]Hoja[/b]");
    ASSERT_NE(nombre, runs.end());
    EXPECT_TRUE(nombre->bold);
    EXPECT_EQ(nombre->color, engine::Color::html("#d9d9d9"));
    const auto stat = run(U"+2 [color=#f00]Da");
    ASSERT_NE(stat, runs.end());
    EXPECT_EQ(stat->font_size, 16);
    EXPECT_EQ(stat->color, engine::Color::html("#ffffff"));
}

TEST_F(ObjetosTest, IconsFollowTheLookupOrder) {
    const std::string carpeta = Objetos::CARPETA_ICONOS;
    struct Caso {
        Dictionary obj;
        std::string clase, archivo;
    };
    // Each case leaves out the files that earlier places in the order would need. espada_hierro
    // has a drawing for grade 4 and stops there; the same base at grade 2 falls through to its
    // visual and finds espada_rara; espada_ceremonial at grade 4 finds no graded drawing and takes
    // espada_basica. A key with path characters is refused as a base, and as a class it merely
    // skips the drawings per class, so peto is still found.
    const std::vector<Caso> casos = {
        // The base with its rarity word, then the base alone.
        {D{{"base", "espada_hierro"}, {"rareza", 4}}, "guardian", "espada_hierro_legendario"},
        {D{{"base", "pocion_vida"}, {"rareza", 2}}, "guardian", "pocion_vida"},
        {D{{"base", "anillo_cobre"}}, "guardian", "anillo_cobre"},
        // A base missing from the catalog still finds a file named after it.
        {D{{"base", "llave_cofre"}, {"rareza", 1}}, "", "llave_cofre"},
        // Drawn per class: three guardian chests spread over the grades, one for the marksman.
        {D{{"base", "peto_cuero"}, {"rareza", 0}}, "guardian", "clases/pecho_guardian_1"},
        {D{{"base", "peto_cuero"}, {"rareza", 2}}, "guardian", "clases/pecho_guardian_2"},
        {D{{"base", "peto_cuero"}, {"rareza", 4}}, "guardian", "clases/pecho_guardian_3"},
        {D{{"base", "peto_cuero"}, {"rareza", 4}}, "tirador", "clases/pecho_tirador_1"},
        // Then the visual: with its grade, "basica", alone.
        {D{{"base", "peto_cuero"}}, "arcanista", "peto"},
        {D{{"base", "peto_cuero"}}, "", "peto"},
        {D{{"base", "yelmo_cuero"}, {"rareza", 3}}, "guardian", "yelmo_basica"},
        {D{{"base", "espada_hierro"}, {"rareza", 2}}, "guardian", "espada_rara"},
        {D{{"base", "espada_hierro"}, {"rareza", 0}}, "guardian", "espada_basica"},
        {D{{"base", "espada_ceremonial"}, {"rareza", 4}}, "guardian", "espada_basica"},
        {D{{"base", "cetro_novicio"}, {"rareza", 3}}, "clerigo", "cetro"},
        // Nothing fits, or the key is not a plain name.
        {D{{"base", "botas_cuero"}}, "guardian", ""},
        {D{{"base", "sin_nombre"}}, "guardian", ""},
        {D{{"base", "../clases/guardian"}}, "guardian", ""},
        {D{{"base", "peto_cuero"}}, "../guardian", "peto"},
    };
    // An empty archivo stands for no icon, and then the whole path has to be empty, not just the
    // folder with an extension.
    for (const Caso& c : casos)
        EXPECT_EQ(Objetos::ruta_icono(c.obj, c.clase),
                  c.archivo.empty() ? "" : carpeta + c.archivo + ".png")
            << Variant(c.obj).to_string() << " " << c.clase;

    // The class grade table: which of n files each grade shows.
    const int esperado[5][5] = {
        {1, 1, 1, 1, 1}, {1, 1, 1, 2, 2}, {1, 1, 2, 2, 3}, {1, 1, 2, 3, 4}, {1, 2, 3, 4, 5}};
    for (int n = 1; n <= 5; ++n)
        for (int g = 0; g <= 4; ++g)
            EXPECT_EQ(Objetos::numero_icono_clase(n, g), esperado[n - 1][g]) << n << " " << g;
}

TEST_F(ObjetosTest, IconsAreCachedPerClass) {
    const Dictionary peto{{"base", "peto_cuero"}, {"rareza", 4}};
    // An item without a base and one whose files are all missing both give null, which callers
    // have to expect.
    EXPECT_EQ(Objetos::icono(D{}), nullptr);
    EXPECT_EQ(Objetos::icono(D{{"base", "botas_cuero"}}), nullptr);
    // icono takes no class: it uses the one in the current zone's character, here guardian.
    const engine::TextureRef guerrero = Objetos::icono(peto);
    ASSERT_NE(guerrero, nullptr);
    EXPECT_EQ(guerrero->get_width(), 64);
    // Compared by identity: the second call hands back the same texture and not another one loaded
    // from the same file.
    EXPECT_EQ(Objetos::icono(peto), guerrero);

    // The same item has another drawing for the new class. With a cache keyed by the item alone,
    // the guardian's texture would come back here.
    entrar(zona(catalogo(), "tirador"));
    const engine::TextureRef tirador = Objetos::icono(peto);
    ASSERT_NE(tirador, nullptr);
    EXPECT_NE(tirador, guerrero);
    entrar(zona(catalogo(), "guardian"));
    // Entering a zone does not empty the cache: the first class gets its earlier texture again.
    EXPECT_EQ(Objetos::icono(peto), guerrero);
}

TEST_F(ObjetosTest, OnlyThePotionIsUsed) {
    // Drops what the peer has received so far, so that the list checked at the end holds the
    // messages of this test.
    peer->clear_messages();
    // The refused item goes first: had it sent anything, its message would stand before the
    // potion's and the exact comparison below would fail.
    EXPECT_FALSE(Objetos::usar(D{{"base", "llave_cofre"}}));
    EXPECT_TRUE(Objetos::usable(D{{"base", "pocion_vida"}}));
    EXPECT_TRUE(Objetos::usar(D{{"base", "pocion_vida"}, {"n", 2}}));
    ASSERT_TRUE(
        peer->pump_until([&] { return !peer->messages().empty(); }, [&] { tree->frame(0.0); }));
    EXPECT_EQ(enviados(), std::vector<std::string>{Protocol::POTION});
}

TEST_F(ObjetosTest, AMalformedCatalogGivesDefaultsAndAWarning) {
    engine::LogCapture logs;
    // Each entry is wrong in its own way: text in place of a map, a rarity that is no list, one
    // with a colour that is not hex and one that is too short, a number for the attributes, a
    // bonus of no known kind and an empty list of multipliers.
    Dictionary cat{
        {"bases", "no es un mapa"},
        {"rarities", Array{"comun", Array{"poco_comun", "Poco común", "verde"}, Array{"raro"}}},
        {"attrs", 5},
        {"sets", D{{"vigia", D{{"nombre", "Vigía"}, {"bonos", D{{"2", D{{"nada", 1}}}}}}}}},
        {"sell", Array{2, 1.5, Array{}}},
    };
    entrar(zona(cat));
    struct Caso {
        Dictionary obj;
        std::string nombre, color;
    };
    // The colours come from the built-in grades here. Grade 1 shows it: 5ed45e, where the full
    // catalog has 5fd35f.
    for (const Caso& c : std::vector<Caso>{
             {D{{"base", "espada_hierro"}}, "espada_hierro", "d9d9d9"},
             {D{{"base", "espada_hierro"}, {"rareza", 1}}, "espada_hierro", "5ed45e"},
             {D{{"base", "espada_hierro"}, {"rareza", 2}}, "espada_hierro", "4f8cff"},
         }) {
        EXPECT_EQ(Objetos::nombre(c.obj), c.nombre);
        EXPECT_EQ(Objetos::ficha(c.obj, D{}, "", 0).substr(0, 18), "[b][color=#" + c.color + "]");
    }
    // With no multiplier to fall back on the price is 0, as with a list that is absent.
    EXPECT_EQ(Objetos::precio_venta(D{{"nivel", 5}}), 0);
    EXPECT_EQ(Objetos::texto_atributo("danio", 3), "+3 danio");
    // Broken parts cost their own lines and no more: text in place of the stats gives no stat
    // lines, and the unknown bonus keeps its number with an empty text. The set counts 0 pieces,
    // as the shared map was emptied for this test.
    EXPECT_EQ(
        Objetos::cuerpo_ficha(D{{"base", "x"}, {"set", "vigia"}, {"stats", "roto"}}, D{}, "", 0),
        "[color=#c9c2b0]Objeto de nivel 1[/color]\n\n"
        "[color=#5fd35f]Set: Vigía (0/5)[/color]\n"
        "[color=#7d776c](2) [/color]");
    EXPECT_FALSE(logs.warnings().empty());

    // A catalog that is not a map at all is an empty one.
    entrar(zona("roto"));
    EXPECT_TRUE(Objetos::catalogo().empty());
    // The colour of grade 3 survives without a catalog, but the names of the rarity and the slot
    // do not, which leaves the bare separator on the type line.
    EXPECT_EQ(Objetos::ficha(D{{"base", "espada_hierro"}, {"rareza", 3}}, D{}, "", 0),
              "[b][color=#b05cff]espada_hierro[/color][/b]\n[color=#9aa] · [/color]\n"
              "[color=#c9c2b0]Objeto de nivel 1[/color]");
}

}  // namespace

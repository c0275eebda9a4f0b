// Combat and progression: what a hit, a heal, a death, a revival, a level and loot show, sound
// and shake, and what they leave alone.

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "tests/world/scene/mundo_prueba.h"
#include "world/actors/entidad.h"
#include "world/scene/hud.h"

namespace prueba {
namespace {

using test_support::de;
using tolvane::Entidad;
using Color = engine::Color;

// (name, dB, pitch)
using Sonido = std::tuple<std::string, double, double>;

// A rarity is found by its position in the list, so "rareza" 1 means "raro", with the name "Raro"
// and the colour #4f8cff. The arrow is stackable and the sword is not, which decides how the loot
// notice is worded.
Dictionary catalogo() {
    return Dictionary{
        {"bases", Dictionary{{"flecha", Dictionary{{"nombre", "Flecha"}, {"apilable", true}}},
                             {"espada_hierro", Dictionary{{"nombre", "Espada de hierro"}}}}},
        {"rarities", Array{Array{"comun", "Común", "#d9d9d9"}, Array{"raro", "Raro", "#4f8cff"}}},
    };
}

// Enters a zone with its own catalogue and skills, then calls the world's handlers directly. No
// frame runs between a handler and its checks, so shake, clock and child counts can be compared
// exactly.
class CombateTest : public MundoPrueba {
protected:
    void SetUp() override {
        MundoPrueba::SetUp();
        // The hook is static and receives every sound with its volume and pitch. It captures this
        // fixture, so it has to be cleared before the fixture goes.
        World::oido = [this](const std::string& n, double db, double tono) {
            sonidos.emplace_back(n, db, tono);
        };
        Dictionary z = zona("prueba", Dictionary{{"catalog", catalogo()}});
        Dictionary hab = habilidades();
        // "nova" has a display name, while "rafaga", used further down, is in no table. The level
        // notices need both cases.
        hab.set("nova", Dictionary{{"nombre", "Nova helada"}});
        z.set("skills", hab);
        w = entrar(z);
        ASSERT_NE(w, nullptr);
        // With a maximum of 100, the amount of a hit is also its percentage, which keeps the shake
        // limit easy to read.
        hud->hp_max = 100;
        hud->llamadas.clear();
        pres->llamadas.clear();
    }
    // Clears the hook before the tree is torn down, so no sound from the closing scene reaches the
    // list and no later world calls into a fixture that no longer exists.
    void TearDown() override {
        World::oido = nullptr;
        MundoPrueba::TearDown();
    }
    // Spawns through the handler itself, so the entity can be looked up at once without a trip
    // through the server. The result is null if none was made.
    Entidad* aparecer(int64_t id, const std::string& kind, Dictionary extra = {}) {
        w->_on_spawn(aparicion(id, kind, extra));
        return w->entidades.buscar(id);
    }
    std::vector<std::string> nombres() const {
        std::vector<std::string> out;
        for (const auto& s : sonidos) out.push_back(std::get<0>(s));
        return out;
    }
    std::vector<std::string> textos(const std::string& op) {
        std::vector<std::string> out;
        for (const auto& l : de(hud->llamadas, op)) out.push_back(l.arg.to_string());
        return out;
    }
    // The "eid" that zona() gives the local player.
    int64_t propio() const { return 7; }
    World* w = nullptr;
    std::vector<Sonido> sonidos;
};

// World::golpe takes all it needs as arguments, so the table is checked without a scene.
TEST(Golpe, OneTableOfWhatAHitShows) {
    const Color blanco{1.0f, 1.0f, 1.0f}, rojo{1.0f, 0.3f, 0.25f}, amarillo{1.0f, 0.85f, 0.2f},
        gris{0.7f, 0.7f, 0.75f};
    const Color imp_propio{1.0f, 0.35f, 0.25f}, imp_critico{1.0f, 0.85f, 0.3f},
        imp_otro{1.0f, 0.75f, 0.5f};
    // The first five fields are the input, the rest is the expected result. por_mi says whether
    // the local player dealt the hit, and cantidad is compared with a maximum of 100 when the
    // target is the own body.
    struct Caso {
        bool propio, critico, inmune, por_mi;
        int64_t cantidad;
        std::string texto;
        Color color;
        Color impacto;
        const char* sonido;
        double db, tono, temblor;
    };
    // Immunity only changes the text and its colour. An immune critical is still drawn large, with
    // the critical's impact colour, pitch and 0.12 shake, and an immune hit of 50 on the own body
    // still shakes by 0.25.
    const std::vector<Caso> casos = {
        // Remote targets: by me louder, a critical lower in pitch and shaking only when mine.
        {false, false, false, false, 30, "30", blanco, imp_otro, "impacto", -8.0, 1.0, 0.0},
        {false, false, false, true, 30, "30", blanco, imp_otro, "impacto", -3.0, 1.0, 0.0},
        {false, true, false, false, 30, "30!", amarillo, imp_critico, "impacto", -8.0, 0.85, 0.0},
        {false, true, false, true, 30, "30!", amarillo, imp_critico, "impacto", -3.0, 0.85, 0.12},
        {false, false, true, true, 30, "INMUNE", gris, imp_otro, "impacto", -3.0, 1.0, 0.0},
        {false, true, true, true, 30, "INMUNE", gris, imp_critico, "impacto", -3.0, 0.85, 0.12},
        // The own body: 13 of 100 shakes, 12 does not; a critical by nobody of ours never does.
        {true, false, false, false, 13, "13", rojo, imp_propio, "herido", 0.0, 1.0, 0.25},
        {true, false, false, false, 12, "12", rojo, imp_propio, "herido", 0.0, 1.0, 0.0},
        {true, true, false, false, 12, "12!", rojo, imp_propio, "herido", 0.0, 1.0, 0.0},
        {true, false, true, false, 50, "INMUNE", gris, imp_propio, "herido", 0.0, 1.0, 0.25},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(::testing::Message()
                     << c.propio << c.critico << c.inmune << c.por_mi << " " << c.cantidad);
        const World::Golpe g =
            World::golpe(c.propio, c.critico, c.inmune, c.por_mi, c.cantidad, 100);
        EXPECT_EQ(g.texto, c.texto);
        EXPECT_EQ(g.color, c.color);
        EXPECT_EQ(g.grande, c.critico);
        EXPECT_EQ(g.impacto, c.impacto);
        EXPECT_EQ(g.fuerte, c.critico);
        // Only the own body flashes, and in red even when the number is the grey "INMUNE".
        EXPECT_EQ(g.destello.has_value(), c.propio);
        if (c.propio) {
            EXPECT_EQ(*g.destello, rojo);
        }
        EXPECT_EQ(std::string(g.sonido), c.sonido);
        EXPECT_DOUBLE_EQ(g.db, c.db);
        EXPECT_DOUBLE_EQ(g.tono, c.tono);
        EXPECT_DOUBLE_EQ(g.temblor, c.temblor);
    }
    // A maximum below 1 counts as 1.
    EXPECT_DOUBLE_EQ(World::golpe(true, false, false, false, 1, 0).temblor, 0.25);
}

TEST_F(CombateTest, ARemoteHitWritesHitPointsTimersAndStatusAndShowsTheNumberAboveIt) {
    Entidad* e = aparecer(40, "mob", Dictionary{{"hp", 90}, {"hp_max", 90}});
    ASSERT_NE(e, nullptr);
    // An old timer that the message does not mention; it must be gone afterwards, which shows that
    // the map is replaced and not merged.
    e->efectos.set("viejo", 1);
    // The clock is manual and no frame runs before the check, so the expiry can be compared to the
    // millisecond: 1.5 s becomes t0 + 1500.
    const int64_t t0 = int64_t(engine::Clock::ticks_msec());
    const Dictionary st{{"congelado", 2.0}};
    w->_on_damage(Dictionary{{"id", 40},
                             {"hp", 61},
                             {"amount", 29},
                             {"crit", true},
                             {"by", propio()},
                             {"fx", Dictionary{{"veneno", 1.5}, {"mal", "x"}}},
                             {"st", st}});
    EXPECT_EQ(e->hp, 61);
    // The map is replaced; a timer that is no number is left out.
    EXPECT_EQ(Variant(e->efectos), Variant(Dictionary{{"veneno", t0 + 1500}}));
    auto estados = de(pres->llamadas, "estados");
    ASSERT_EQ(estados.size(), 1u);
    // The presentation gets the status map as it came, together with the height of the entity.
    EXPECT_EQ(estados[0].arg, Variant(Dictionary{{"alto", e->alto}, {"st", st}}));
    ASSERT_EQ(hud->numeros.size(), 1u);
    EXPECT_EQ(hud->numeros[0].texto, "29!");
    EXPECT_TRUE(hud->numeros[0].grande);
    // The number starts at the top of the entity: its position plus its own height.
    EXPECT_FLOAT_EQ(hud->numeros[0].donde.y, e->get_global_position().y + float(e->alto));
    EXPECT_EQ(sonidos, (std::vector<Sonido>{{"impacto", -3.0, 0.85}}));
    EXPECT_DOUBLE_EQ(w->_temblor, 0.12);
}

TEST_F(CombateTest, OwnHitsShakeBeyondTwelveOfAHundredAndLeaveTheOwnHitPointsToStats) {
    hud->hp_max = 100;
    // The hit of 12 comes first because the shake stays on the world: after the 13 it could no
    // longer be seen that 12 adds none.
    w->_on_damage(Dictionary{{"id", propio()}, {"hp", 88}, {"amount", 12}});
    EXPECT_DOUBLE_EQ(w->_temblor, 0.0);
    w->_on_damage(Dictionary{{"id", propio()}, {"hp", 75}, {"amount", 13}});
    EXPECT_DOUBLE_EQ(w->_temblor, 0.25);
    ASSERT_EQ(hud->numeros.size(), 2u);
    EXPECT_EQ(hud->numeros[1].texto, "13");
    EXPECT_EQ(hud->numeros[1].color, (Color{1.0f, 0.3f, 0.25f}));
    // Numbers over the own body start at a fixed 2 units above its position.
    EXPECT_FLOAT_EQ(hud->numeros[1].donde.y, w->yo->get_global_position().y + 2.0f);
    EXPECT_EQ(nombres(), (std::vector<std::string>{"herido", "herido"}));
    // Both messages carried "hp", yet neither touched the HUD's stats.
    EXPECT_TRUE(de(hud->llamadas, "stats").empty());
}

TEST_F(CombateTest, BadHitsDoNothingOrTakeTheirDefaults) {
    Entidad* e = aparecer(40, "mob", Dictionary{{"hp", 90}, {"hp_max", 90}});
    // An unknown id, no id, and the id as text. The last is not converted, although entity 40
    // exists, so its hit points must stay at 90.
    for (const Dictionary& d : {
             Dictionary{{"id", 999}, {"hp", 1}, {"amount", 5}},
             Dictionary{{"hp", 1}, {"amount", 5}},
             Dictionary{{"id", "40"}, {"hp", 1}, {"amount", 5}},
         })
        w->_on_damage(d);
    EXPECT_EQ(e->hp, 90);
    EXPECT_TRUE(hud->numeros.empty());
    EXPECT_TRUE(sonidos.empty());
    // No amount reads 0; timers that are not a map leave the map as it was.
    e->efectos.set("queda", 5);
    // The amount is not a number and the timers are an array; the hit points are valid and still
    // count.
    w->_on_damage(Dictionary{{"id", 40}, {"hp", 80}, {"amount", NAN}, {"fx", Array{1, 2}}});
    w->_on_damage(Dictionary{{"id", 40}, {"hp", 70}});
    ASSERT_EQ(hud->numeros.size(), 2u);
    // The hit points fell by 10 but the number says 0, since it shows the message's amount and not
    // the difference.
    EXPECT_EQ(hud->numeros[0].texto, "0");
    EXPECT_EQ(hud->numeros[1].texto, "0");
    EXPECT_EQ(e->hp, 70);
    EXPECT_EQ(Variant(e->efectos), Variant(Dictionary{{"queda", 5}}));
}

TEST_F(CombateTest, AHealSoonAfterTheOwnPotionLeavesTheSoundToThePotion) {
    Entidad* e = aparecer(41, "player", Dictionary{{"hp", 10}, {"hp_max", 80}});
    ASSERT_NE(e, nullptr);
    // The signal is emitted by hand in place of using an item. It starts the time in which heals
    // make no sound of their own.
    w->yo->item_usado.emit("pocion_vida");
    EXPECT_EQ(de(hud->llamadas, "pocion_usada").size(), 1u);
    EXPECT_EQ(nombres(), (std::vector<std::string>{"pocion"}));
    sonidos.clear();
    // Only the clock moves here; no frame runs. At 0.5 s after the potion the heal is silent, and
    // at 0.7 s it is heard, so the limit lies between the two. The heal is on another player,
    // which shows that time decides and not the target.
    engine::Clock::advance(0.5);
    w->_on_heal(Dictionary{{"id", 41}, {"hp", 30}, {"amount", 20}});
    EXPECT_TRUE(sonidos.empty());
    EXPECT_EQ(e->hp, 30);
    engine::Clock::advance(0.2);
    w->_on_heal(Dictionary{{"id", 41}, {"hp", 50}, {"amount", 20}});
    EXPECT_EQ(sonidos, (std::vector<Sonido>{{"curar", -4.0, 1.0}}));
    // Both heals show their number; the potion only silences the sound.
    EXPECT_EQ(textos("numero"), (std::vector<std::string>{"+20", "+20"}));
    EXPECT_EQ(hud->numeros[0].color, (Color{0.4f, 1.0f, 0.5f}));
    // Nothing healed: no sound, number or effect, but the hit points still follow.
    sonidos.clear();
    // Without "amount" the heal counts as 0.
    w->_on_heal(Dictionary{{"id", 41}, {"hp", 55}});
    EXPECT_TRUE(sonidos.empty());
    EXPECT_EQ(hud->numeros.size(), 2u);
    EXPECT_EQ(e->hp, 55);
}

TEST_F(CombateTest, ASecondOwnDeathOnlyShowsTheChoiceAgain) {
    hud->oro = 340;
    const Dictionary revive{{"price", 50}, {"cd", 0}, {"city", "pueblo"}};
    w->_on_death(Dictionary{{"id", propio()}, {"revive", revive}});
    EXPECT_FALSE(w->yo->vivo);
    EXPECT_DOUBLE_EQ(w->_temblor, 0.45);
    // Taken after the first death, so whatever that one added to the scene is already counted and
    // the second must add nothing.
    const size_t hijos = w->get_child_count();
    // Set back to zero so that a second shake would show.
    w->_temblor = 0.0;
    w->_on_death(Dictionary{{"id", propio()}, {"revive", revive}});
    EXPECT_EQ(w->get_child_count(), hijos);
    EXPECT_DOUBLE_EQ(w->_temblor, 0.0);
    EXPECT_EQ(nombres(), (std::vector<std::string>{"muerte_jugador"}));
    // The screen gets the "revive" record unchanged plus the gold the HUD holds, 340 here, next to
    // the price of 50.
    const Variant mostrado(Dictionary{{"revive", revive}, {"oro", 340}});
    const auto mostrar = de(hud->llamadas, "muerte_mostrar");
    ASSERT_EQ(mostrar.size(), 2u);
    EXPECT_EQ(mostrar[0].arg, mostrado);
    EXPECT_EQ(mostrar[1].arg, mostrado);
    // Without "revive" there is no screen to show.
    w->_on_death(Dictionary{{"id", propio()}});
    // Still the two from before: the third message had no "revive".
    EXPECT_EQ(de(hud->llamadas, "muerte_mostrar").size(), 2u);

    sonidos.clear();
    // The revival hides the death screen and plays its own sound; the list was cleared just
    // before, so nothing else played with it.
    w->_on_respawn(Dictionary{{"id", propio()}, {"hp", 100}, {"hp_max", 100}});
    EXPECT_TRUE(w->yo->vivo);
    EXPECT_EQ(de(hud->llamadas, "muerte_ocultar").size(), 1u);
    EXPECT_EQ(nombres(), (std::vector<std::string>{"bendicion"}));
}

TEST_F(CombateTest, RemoteDeathsAndRevivals) {
    Entidad* lobo = aparecer(40, "mob", Dictionary{{"hp", 9}, {"hp_max", 90}});
    // The "boss" key sets jefe, which later picks the death sound.
    Entidad* jefe = aparecer(42, "mob", Dictionary{{"hp", 9}, {"hp_max", 900}, {"boss", true}});
    Entidad* otro = aparecer(41, "player", Dictionary{{"hp", 9}, {"hp_max", 80}});
    ASSERT_TRUE(lobo && jefe && otro);
    ASSERT_TRUE(jefe->jefe);
    w->_on_death(Dictionary{{"id", 40}});
    w->_on_death(Dictionary{{"id", 42}});
    w->_on_death(Dictionary{{"id", 41}});
    w->_on_death(Dictionary{{"id", 999}});
    EXPECT_FALSE(lobo->vivo || jefe->vivo || otro->vivo);
    // Four messages, two sounds: the common monster, then the boss 2 dB louder. Another player
    // dies without a sound, and an unknown id does nothing.
    EXPECT_EQ(sonidos,
              (std::vector<Sonido>{{"monstruo_muerte", 0.0, 1.0}, {"jefe_muerte", 2.0, 1.0}}));
    EXPECT_TRUE(w->yo->vivo);
    w->_on_respawn(Dictionary{{"id", 41}, {"hp", 40}, {"hp_max", 80}});
    EXPECT_TRUE(otro->vivo);
    EXPECT_EQ(otro->hp, 40);
}

TEST_F(CombateTest, LevelsAnnounceThePointUnlessItIsFalseAndTheNewSkills) {
    // A nil punto means the key is left out of the message, which is not the same as sending
    // false.
    struct Caso {
        Variant punto;  // nil: absent
        std::vector<std::string> avisos;
    };
    // Only an explicit false hides the point notice; a missing key counts as a point gained.
    const std::vector<Caso> casos = {
        {Variant(), {"¡NIVEL 13!", "+1 punto de habilidad (K)"}},
        {true, {"¡NIVEL 13!", "+1 punto de habilidad (K)"}},
        {false, {"¡NIVEL 13!"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.punto.to_string());
        hud->llamadas.clear();
        sonidos.clear();
        Dictionary d{{"id", propio()}, {"level", 13}};
        if (!c.punto.is_nil()) d.set("point", c.punto);
        w->_on_level_up(d);
        EXPECT_EQ(textos("aviso"), c.avisos);
        // The point notice comes last and is light blue. Without it the last one is the level
        // notice, in gold.
        const Color ultimo = c.avisos.size() > 1 ? Color{0.6f, 0.9f, 1.0f} : tolvane::Hud::ORO;
        EXPECT_EQ(hud->colores_aviso.back(), ultimo);
        // One sound for each level, however many notices follow.
        EXPECT_EQ(nombres(), (std::vector<std::string>{"subir_nivel"}));
    }
    // The name comes from the "char" record of the zone, and the level in brackets is the new one,
    // 13 instead of 12.
    EXPECT_EQ(w->yo->etiqueta()->text, "Rocío  [13]");
    hud->llamadas.clear();
    // A skill in the zone's table is announced by its display name, and one that is not there by
    // its id.
    w->_on_level_up(Dictionary{
        {"id", propio()}, {"level", 14}, {"point", false}, {"skills", Array{"nova", "rafaga"}}});
    EXPECT_EQ(textos("aviso"),
              (std::vector<std::string>{"¡NIVEL 14!", "Ya puedes aprender: Nova helada (K)",
                                        "Ya puedes aprender: rafaga (K)"}));

    Entidad* otro = aparecer(41, "player", Dictionary{{"level", 3}});
    hud->llamadas.clear();
    sonidos.clear();
    // Another player's level only updates the entity; the notices and the sound belong to the
    // local player.
    w->_on_level_up(Dictionary{{"id", 41}, {"level", 4}});
    EXPECT_EQ(otro->nivel, 4);
    EXPECT_TRUE(hud->llamadas.empty());
    EXPECT_TRUE(sonidos.empty());
}

TEST_F(CombateTest, LootOfAStackAnItemAndGold) {
    // A stack shows its count before the name. With no "rareza" the notice is gold.
    w->_on_loot(Dictionary{{"item", Dictionary{{"base", "flecha"}, {"n", 5}}}});
    EXPECT_EQ(hud->colores_aviso.back(), tolvane::Hud::ORO);
    w->_on_loot(Dictionary{{"item", Dictionary{{"base", "espada_hierro"}, {"rareza", 1}}}});
    // The colour #4f8cff is read pair by pair: 0x4f and 0x8c are divided by 255, and 0xff gives
    // 1.0.
    EXPECT_EQ(hud->colores_aviso.back(), (Color{0x4f / 255.0f, 0x8c / 255.0f, 1.0f}));
    w->_on_loot(Dictionary{{"gold", 37}});
    EXPECT_EQ(hud->colores_aviso.back(), tolvane::Hud::ORO);
    // An "item" that is not a map is treated as if there were none, so the message falls to the
    // gold branch. With no "gold" it reads 0: "+0 oro", with the coin sound.
    w->_on_loot(Dictionary{{"item", "roto"}});
    EXPECT_EQ(textos("aviso"), (std::vector<std::string>{"+5 Flecha", "Espada de hierro (Raro)",
                                                         "+37 oro", "+0 oro"}));
    EXPECT_EQ(nombres(), (std::vector<std::string>{"botin", "botin", "moneda", "moneda"}));
}

TEST_F(CombateTest, ExperienceFloatsAboveThePlayer) {
    w->_on_xp(Dictionary{{"amount", 45}});
    ASSERT_EQ(hud->numeros.size(), 1u);
    EXPECT_EQ(hud->numeros[0].texto, "+45 XP");
    EXPECT_EQ(hud->numeros[0].color, (Color{0.7f, 0.55f, 1.0f}));
    // At 2.6 units it starts above the damage numbers of the own body, which start at 2.0.
    EXPECT_FLOAT_EQ(hud->numeros[0].donde.y, w->yo->get_global_position().y + 2.6f);
}

}  // namespace
}  // namespace prueba

// Entidad from its spawn record: heights, plates and their texts and colours by kind, names,
// hostility and death on the plate, quest marks, chests, and spawns the table refuses or replaces.
#include "world/actors/entidad.h"

#include <gtest/gtest.h>

#include <limits>

#include "core/i18n.h"
#include "tests/world/actors/entidad_prueba.h"
#include "world/actors/cuerpo.h"
#include "world/actors/cuerpo_tablas.h"
#include "world/scenery/piedra_paso.h"

using engine::Array;
using engine::Color;
using engine::Dictionary;
using engine::Variant;
using prueba::aparicion;
using tolvane::Entidad;
using tolvane::TablaEntidades;

namespace {

// Builds entities from spawn records and checks what preparar makes of them: height, plate, quest
// mark, names, life and body. Most tests walk a table of records, creating an entity for each row
// directly under the scene, and some then apply later changes such as a new level, a hostility
// mark or a revival and read the plate again. The table test goes through TablaEntidades to cover
// refusal, replacement and removal by id. Nodes queued for removal are counted only after a frame
// has run.
const double NAN_ = std::numeric_limits<double>::quiet_NaN();

// The tolerance is below one step of an 8-bit channel (1/255, about 0.004), so a colour off by one
// step still fails. Alpha is compared too, which tells a faded plate from a full one. Failures are
// reported at these lines, so loops that call this need a SCOPED_TRACE to name the row.
void colores_iguales(const Color& a, const Color& b) {
    EXPECT_NEAR(a.r, b.r, 1e-3);
    EXPECT_NEAR(a.g, b.g, 1e-3);
    EXPECT_NEAR(a.b, b.b, 1e-3);
    EXPECT_NEAR(a.a, b.a, 1e-3);
}

class EntidadTest : public prueba::EntidadPrueba {};

TEST_F(EntidadTest, HeightByKindAndThePlateAboveIt) {
    const auto& lobo = tolvane::CuerpoTablas::criatura("lobo");
    struct Caso {
        const char* que;
        Dictionary spawn;
        double alto;
    };
    // Scale multiplies the body height alone; the float height and the 0.2 margin are added
    // afterwards. The model missing from the table therefore gives 1.5 * 2 + 0.3 + 0.2 = 3.5. The
    // wolf's figures are read from the creature table, so editing its row does not break this
    // case.
    const Caso casos[] = {
        {"player", aparicion(1, "player", {{"class", "guardian"}}), 2.0},
        {"mob missing from the table, scale 2",
         aparicion(2, "mob", {{"model", "no_hay_tal"}, {"scale", 2.0}}), 1.5 * 2 + 0.3 + 0.2},
        {"mob with a row, scale 1.5", aparicion(3, "mob", {{"model", "lobo"}, {"scale", 1.5}}),
         lobo.alto * 1.5 + lobo.flota + 0.2},
        {"npc", aparicion(4, "npc", {{"role", "comerciante"}}), 2.0},
        {"waystone", aparicion(5, "npc", {{"role", "piedra"}, {"key", "piedra_norte"}}), 3.6},
        {"board", aparicion(6, "npc", {{"role", "tablon"}}), 2.6},
        {"gather node", aparicion(7, "node", {{"type", "hierro"}}), 1.0},
        {"chest", aparicion(8, "chest"), 0.9},
        {"loot", aparicion(9, "loot"), 0.6},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Entidad* e = entidad(c.spawn);
        EXPECT_NEAR(e->alto, c.alto, 1e-9);
        // Mobs have no plate, so the position is checked just where one exists. Which kinds must
        // have one is settled by the next test.
        if (engine::Label3D* p = e->placa()) {
            EXPECT_NEAR(p->get_position().y, c.alto + Entidad::SOBRE_PLACA, 1e-5);
        }
    }
    EXPECT_EQ(entidad(aparicion(10, "npc", {{"role", "tablon"}}))->cuerpo->tipo, "tablon");
}

TEST_F(EntidadTest, PlateTextColourAndSizeByKind) {
    struct Caso {
        const char* que;
        Dictionary spawn;
        const char* texto;  // nullptr: no plate
        Color color;
        int tam;
    };
    const Color blanco(1, 1, 1, 1);
    // Rarity is an index from 0 into the catalog that the fixture sends: 2 is "Raro" with #4f8cff
    // and 3 is "Épico" with #b05cff. An item carries no name of its own here and takes it from the
    // catalog entry of its base, while coins use the name in the record. On a full player plate
    // the title has its own line, then come the admin, PvP and guild tags, the name, two spaces
    // and the level.
    const Caso casos[] = {
        {"player", aparicion(1, "player", {{"name", "Rocío"}, {"level", 12}}), "Rocío  [12]",
         blanco, 24},
        {"player with everything",
         aparicion(2, "player",
                   {{"name", "Rocío"},
                    {"level", 12},
                    {"title", "Campeón"},
                    {"admin", true},
                    {"pvp", true},
                    {"guild", "LOB"}}),
         "«Campeón»\n[Admin] [PvP] [LOB] Rocío  [12]", Color(1.0f, 0.45f, 0.35f), 24},
        {"merchant", aparicion(3, "npc", {{"name", "Marta"}, {"role", "comerciante"}}), "Marta",
         Color(1.0f, 0.85f, 0.4f), 24},
        {"quest giver", aparicion(4, "npc", {{"name", "Eloy"}, {"role", "misiones"}}), "Eloy",
         Color(0.6f, 0.9f, 1.0f), 24},
        {"arena", aparicion(5, "npc", {{"name", "Ara"}, {"role", "arena"}}), "Ara",
         Color(1.0f, 0.45f, 0.4f), 24},
        {"waystone", aparicion(6, "npc", {{"name", "Piedra"}, {"role", "piedra"}}), "Piedra",
         Color(0.55f, 0.95f, 1.0f), 24},
        {"other role", aparicion(7, "npc", {{"name", "Guardia"}, {"role", "guardia"}}), "Guardia",
         Color(0.85f, 0.85f, 0.85f), 24},
        {"gather node", aparicion(8, "node", {{"name", "Veta"}, {"type", "hierro"}}), "Veta",
         Color(1.0f, 0.75f, 0.45f), 18},
        {"chest", aparicion(9, "chest", {{"rarity", 2}}), "Cofre raro",
         Color(0x4f / 255.0f, 0x8c / 255.0f, 1.0f), 17},
        {"coins", aparicion(10, "loot", {{"name", "Oro"}}), "Oro", Color(1.0f, 0.85f, 0.35f), 17},
        {"item",
         aparicion(11, "loot", {{"item", Dictionary{{"base", "espada_hierro"}, {"rareza", 3}}}}),
         "Espada de hierro", Color(0xb0 / 255.0f, 0x5c / 255.0f, 1.0f), 17},
        {"mob", aparicion(12, "mob", {{"name", "Lobo"}, {"model", "lobo"}}), nullptr, blanco, 0},
        {"unknown kind", aparicion(13, "nube"), nullptr, blanco, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Entidad* e = entidad(c.spawn);
        engine::Label3D* p = e->placa();
        // Rows without a plate stop here, so their colour and size are only fillers.
        if (!c.texto) {
            EXPECT_EQ(p, nullptr);
            continue;
        }
        // Fatal because the lines below dereference the pointer; a failure here also ends the test
        // before the remaining rows.
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->text, c.texto);
        colores_iguales(p->modulate, c.color);
        EXPECT_EQ(p->font_size, c.tam);
        EXPECT_TRUE(p->billboard && p->no_depth_test && p->fixed_size && p->is_visible());
    }
}

TEST_F(EntidadTest, OnlyNpcCreatureAndNodeNamesAreTranslatedAndWireTextStaysPlain) {
    // Done before any entity exists, so that names are looked up in English from the start. The
    // fixture's SetUp asks for Spanish again for the next test.
    tolvane::I18n::get()->cambiar("en");
    struct Caso {
        const char* que;
        Dictionary spawn;
        const char* nombre;
    };
    // "Común" has an English entry, so a translated name can be told from one passed through
    // unchanged. In the last row the line break and the escape character are dropped, which keeps
    // a player's name from adding a line to the plate; the brackets stay as ordinary text.
    const Caso casos[] = {
        // A player may well call themselves like a source text.
        {"player", aparicion(1, "player", {{"name", "Común"}}), "Común"},
        {"npc", aparicion(2, "npc", {{"name", "Común"}}), "Common"},
        {"mob", aparicion(3, "mob", {{"name", "Común"}, {"model", "lobo"}}), "Common"},
        {"node", aparicion(4, "node", {{"name", "Común"}}), "Common"},
        {"markup and a forged line", aparicion(5, "player", {{"name", "[b]Ana[/b]\n[Admin]\x1b"}}),
         "[b]Ana[/b][Admin]"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        EXPECT_EQ(entidad(c.spawn)->nombre, c.nombre);
    }
    Entidad* e = entidad(aparicion(6, "player", {{"name", "Ana"}, {"level", 3}}));
    // Each setter has to rebuild the plate, since its text is read just once, after the three
    // calls. The title is translated but the guild tag is not, and the tag loses its line break
    // before being wrapped in brackets, which gives the doubled bracket at the start.
    e->poner_gremio("[color=red]X\n");
    e->poner_titulo("Común");
    e->subir_nivel(4);
    EXPECT_EQ(e->placa()->text, "«Common»\n[[color=red]X] Ana  [4]");
}

TEST_F(EntidadTest, HostilityAndDeathOnAPlayersPlate) {
    const Color admin(1.0f, 0.45f, 0.35f), rojo(1.0f, 0.35f, 0.3f);
    Entidad* a = entidad(aparicion(1, "player", {{"name", "Jefa"}, {"admin", true}}));
    a->marcar_hostil(false);
    colores_iguales(a->placa()->modulate, admin);
    a->marcar_hostil(true);
    colores_iguales(a->placa()->modulate, rojo);
    // Clearing the mark must bring back the admin's own colour and not the plain white of other
    // players.
    a->marcar_hostil(false);
    colores_iguales(a->placa()->modulate, admin);

    // Spawned dead: the death pose and a faded plate, which the hostility mark keeps faded.
    Entidad* m = entidad(aparicion(2, "player", {{"name", "Caído"}, {"dead", true}}));
    // The record gives no health, so the 0 comes from the dead flag itself.
    EXPECT_FALSE(m->vivo);
    EXPECT_EQ(m->hp, 0);
    EXPECT_TRUE(m->cuerpo->muerto());
    m->marcar_hostil(true);
    // The mark changes red, green and blue but leaves the 0.4 alpha of death; writing the whole
    // colour would make a dead player's plate look alive.
    colores_iguales(m->placa()->modulate, Color(rojo.r, rojo.g, rojo.b, 0.4f));
    // Takes the health and then the maximum, and undoes the three effects of death: the flag, the
    // pose and the fading.
    m->revivir(80, 100);
    EXPECT_TRUE(m->vivo);
    EXPECT_EQ(m->hp, 80);
    EXPECT_EQ(m->hp_max, 100);
    EXPECT_FALSE(m->cuerpo->muerto());
    EXPECT_FLOAT_EQ(m->placa()->modulate.a, 1.0f);
    m->revivir(5, 0);  // the maximum is at least 1
    EXPECT_EQ(m->hp_max, 1);

    // Only players take the mark.
    Entidad* n = entidad(aparicion(3, "npc", {{"name", "Marta"}}));
    n->marcar_hostil(true);
    EXPECT_FALSE(n->hostil());
    colores_iguales(n->placa()->modulate, Color(0.85f, 0.85f, 0.85f));
}

TEST_F(EntidadTest, QuestMarksOnNpcsOnly) {
    Entidad* n = entidad(aparicion(1, "npc", {{"role", "misiones"}}));
    // The mark exists from the spawn on but stays hidden until marcar gives it a text. It is a
    // separate label with its own offset above the entity's height.
    engine::Label3D* m = n->marca();
    ASSERT_NE(m, nullptr);
    EXPECT_FALSE(m->is_visible());
    EXPECT_NEAR(m->get_position().y, n->alto + Entidad::SOBRE_MARCA, 1e-5);
    EXPECT_EQ(m->font_size, 40);
    struct Caso {
        const char* marca;
        bool visible;
        Color color;
    };
    // The rows run in order on the same NPC. The empty mark comes after a visible one, so that row
    // shows the label being hidden again, with the same green as the row before it.
    const Caso casos[] = {
        {"!", true, Color(1.0f, 0.85f, 0.2f)},
        {"?", true, Color(0.5f, 1.0f, 0.5f)},
        {"", false, Color(0.5f, 1.0f, 0.5f)},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.marca);
        n->marcar(c.marca);
        EXPECT_EQ(m->text, c.marca);
        EXPECT_EQ(m->is_visible(), c.visible);
        colores_iguales(m->modulate, c.color);
    }
    EXPECT_EQ(entidad(aparicion(2, "player"))->marca(), nullptr);
}

TEST_F(EntidadTest, AChestSpawnedOpenShowsNoPlate) {
    Entidad* c = entidad(aparicion(1, "chest", {{"opened", true}, {"rarity", 4}}));
    EXPECT_TRUE(c->abierto);
    // The plate is hidden, not removed, so placa() can still be dereferenced. The first chest gets
    // there through its spawn record and the second through a later marcar_abierto.
    EXPECT_FALSE(c->placa()->is_visible());
    Entidad* d = entidad(aparicion(2, "chest"));
    EXPECT_FALSE(d->abierto);
    d->marcar_abierto(true);
    EXPECT_TRUE(d->abierto);
    EXPECT_FALSE(d->placa()->is_visible());
}

TEST_F(EntidadTest, AWaystoneIsLitWhenTheSessionKnowsItsId) {
    session->poner_piedras(
        Dictionary{{"list", Array{Dictionary{{"id", "norte"}, {"known", true}},
                                  Dictionary{{"id", "sur"}, {"known", false}}}}});
    struct Caso {
        const char* clave;
        bool encendida;
    };
    // The session lists bare ids, so the "piedra_" prefix is dropped for the lookup while clave
    // keeps the full text; a key without the prefix matches as it is. "sur" is listed but not
    // known and "este" is not listed, and both stay unlit.
    const Caso casos[] = {
        {"piedra_norte", true}, {"piedra_sur", false}, {"piedra_este", false}, {"norte", true}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.clave);
        Entidad* e = entidad(aparicion(1, "npc", {{"role", "piedra"}, {"key", c.clave}}));
        EXPECT_EQ(e->clave, c.clave);
        // The cast gives null if the body holds no stone or another type, so the check has to come
        // before encendida() is called.
        auto* p = dynamic_cast<tolvane::PiedraPaso*>(e->cuerpo->piedra);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->encendida(), c.encendida);
    }
}

TEST_F(EntidadTest, TheTableDropsSpawnsItCannotPlaceAndReplacesARepeatedId) {
    TablaEntidades tabla;
    // The table refuses the id of the local player, who is not one of its remote entities.
    tabla.propio = 7;
    struct Caso {
        const char* que;
        const char* clave;
        Variant valor;  // nil: the key is removed
    };
    const Caso casos[] = {
        {"no id", "id", Variant()},
        {"id not a whole number", "id", 2.5},
        {"id a text", "id", "3"},
        {"no pos", "pos", Variant()},
        {"short pos", "pos", Array{1.0, 2.0}},
        {"pos with NaN", "pos", Array{NAN_, 0.0, 1.0}},
        {"pos of texts", "pos", Array{"1", 0.0, "2"}},
        {"the local player", "id", 7},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.que);
        Dictionary s = aparicion(3, "mob", {{"model", "lobo"}});
        if (c.valor.is_nil())
            s.erase(c.clave);
        else
            s[c.clave] = c.valor;
        EXPECT_EQ(tabla.aparecer(escena, s, suelo), nullptr);
        // The same record is given to an entity directly, to show that preparar refuses it by
        // itself and leaves no body behind. The local player's row skips that call: its record is
        // valid, and only the table knows which id is its own.
        auto* suelta = escena->add_child<Entidad>();
        if (!std::string(c.que).starts_with("the local")) {
            EXPECT_FALSE(suelta->preparar(s, suelo));
        }
        EXPECT_EQ(suelta->cuerpo, nullptr);
        suelta->queue_free();
    }
    EXPECT_EQ(tabla.size(), 0u);
    // Seven of the eight rows are malformed. The table warns once for all of them, each of the
    // seven separate entities warns once for itself, and the local player's row logs nothing: 1 +
    // 7 = 8.
    EXPECT_EQ(
        logs.count("[Entidad] Aparición sin \"id\" o \"pos\" válidos; no se crea la entidad."),
        8u);  // once from the table, then once per direct call

    // Runs a frame so that the entities freed in the loop leave the scene; otherwise they would be
    // included in the child counts below.
    cuadro(0.0);
    Entidad* primera = tabla.aparecer(escena, aparicion(3, "npc", {{"name", "Ana"}}), suelo);
    // The table points to the new entity at once, but the scene is counted after the next frame.
    // From then on primera must not be used.
    Entidad* segunda = tabla.aparecer(escena, aparicion(3, "npc", {{"name", "Eva"}}), suelo);
    ASSERT_NE(segunda, nullptr);
    EXPECT_NE(primera, segunda);
    EXPECT_EQ(tabla.buscar(3), segunda);
    EXPECT_EQ(tabla.size(), 1u);
    cuadro(0.0);
    ASSERT_EQ(escena->get_child_count(), 1);
    EXPECT_EQ(escena->get_child(0), segunda);
    EXPECT_EQ(segunda->nombre, "Eva");
    // One body per entity: a second preparation is refused.
    EXPECT_FALSE(segunda->preparar(aparicion(3, "npc", {{"name", "Ana"}}), suelo));
    EXPECT_EQ(segunda->nombre, "Eva");
    EXPECT_EQ(segunda->get_child_count(), 3);  // body, plate, quest mark

    // The id is forgotten immediately, while the node leaves the scene with the following frame.
    tabla.quitar(3);
    EXPECT_EQ(tabla.buscar(3), nullptr);
    cuadro(0.0);
    EXPECT_EQ(escena->get_child_count(), 0);
}

TEST_F(EntidadTest, OutOfRangeNumbersInASpawnAreClampedWithOneWarningEach) {
    // 2^60 does not fit in 32 bits, so it has to be clamped before any narrowing, which could
    // otherwise turn it into 0.
    Entidad* a = entidad(aparicion(1, "player", {{"level", int64_t(1) << 60}}));
    EXPECT_EQ(a->nivel, Entidad::NIVEL_MAX);
    a->subir_nivel(-5);
    EXPECT_EQ(a->nivel, 0);
    // Both the huge level and the negative one were out of range, yet the same entity warns just
    // once.
    EXPECT_EQ(logs.count("[Entidad] Nivel fuera de rango; se ajusta."), 1u);

    Entidad* c = entidad(aparicion(2, "chest", {{"rarity", -3}}));
    EXPECT_EQ(c->rareza, 0);
    EXPECT_EQ(c->nombre, "Cofre común");
    // The catalog has five rarities, so 4 is the last valid index.
    EXPECT_EQ(entidad(aparicion(3, "chest", {{"rarity", 99}}))->rareza, 4);

    // For a negative scale the test asks for no exact height, just a finite one above zero. Health
    // goes up to 0 and the maximum to 1, which keeps a percentage of it from dividing by zero.
    Entidad* m = entidad(
        aparicion(4, "mob", {{"model", "lobo"}, {"scale", -1.0}, {"hp", -4}, {"hp_max", 0}}));
    EXPECT_TRUE(std::isfinite(m->alto));
    EXPECT_GT(m->alto, 0.0);
    EXPECT_EQ(m->hp, 0);
    EXPECT_EQ(m->hp_max, 1);
    // A NaN scale counts as 1, so the height is the one the creature table gives for an unscaled
    // wolf.
    Entidad* n = entidad(aparicion(5, "mob", {{"model", "lobo"}, {"scale", NAN_}, {"yaw", NAN_}}));
    EXPECT_NEAR(n->alto,
                tolvane::CuerpoTablas::criatura("lobo").alto +
                    tolvane::CuerpoTablas::criatura("lobo").flota + 0.2,
                1e-9);
    // A NaN heading would make both the sine in y and the cosine in w NaN, so these two components
    // are enough to check.
    const engine::Quaternion q = n->cuerpo->get_rotation();
    EXPECT_TRUE(std::isfinite(q.w) && std::isfinite(q.y));
}

}  // namespace

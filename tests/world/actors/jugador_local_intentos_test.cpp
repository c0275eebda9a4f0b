// JugadorLocal's intents, casts, cooldowns, potions and name plate.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/record.h"
#include "engine/io/translation.h"
#include "tests/world/actors/jugador_local_prueba.h"
#include "world/actors/cuerpo.h"
#include "world/actors/jugador_local.h"

using engine::Array;
using engine::Dictionary;
using prueba::JugadorPrueba;
using tolvane::Blanco;
using tolvane::JugadorLocal;
namespace rec = engine::record;

namespace {

// The player starts at (20, 20) and time moves only through `cuadro` and `ticks`, so deadlines
// computed from `Clock::ticks_msec()` can be compared exactly. Deadlines in `listo` are in
// milliseconds and keyed by skill name, while `falta` takes a slot and answers in seconds.
class JugadorIntentosTest : public JugadorPrueba {
protected:
    // The tree owns the target, so the pointer holds only until `queue_free` and the frame that
    // carries it out. `z` goes to the third world axis, which `Punto` calls `y`.
    Blanco* blanco(double x, double z, int64_t eid = 42) {
        auto* b = tree->root()->add_child<Blanco>("Blanco");
        b->eid = eid;
        b->set_position(engine::Vector3(float(x), 0.0f, float(z)));
        return b;
    }
    // The casts sent since the last call.
    std::vector<Dictionary> casts() {
        // The messages are copied out before `olvidar` clears the peer, so each call sees a cast
        // once. Both steps pump frames of zero length, so reading casts never uses up a cooldown
        // or a pause.
        auto c = enviados("cast");
        olvidar();
        return c;
    }
};

// A target within reach is sent by id with its own position. One out of reach is sent as id 0, but
// the point still moves to where it stands. A dead one is ignored and the clicked point stays.
TEST_F(JugadorIntentosTest, CastsAimAtLiveTargetsInRangeAndPullGroundPointsIn) {
    JugadorLocal* j = jugador();
    Blanco* b = blanco(0, 0);
    struct Caso {
        const char* nombre;
        const char* slot;
        JugadorLocal::Punto punto;
        JugadorLocal::Punto en;  // where the target stands
        bool vivo;
        int64_t target;
        JugadorLocal::Punto enviado;
    };
    // The `descarga` in slot "1" reaches 10 m: a click at x = 35 is 15 m from the caster at x = 20
    // and is sent as 29.8, which is 9.8 m away, just inside the range. The `muralla` in slot "2"
    // is placed at the caster, so its point goes out unchanged although it is also beyond 10 m.
    const Caso casos[] = {
        {"melee target 5 m away", "lmb", {21, 21}, {25, 20}, true, 0, {25, 20}},
        {"melee target 2 m away", "lmb", {21, 21}, {22, 20}, true, 42, {22, 20}},
        {"dead target", "lmb", {21, 21}, {22, 20}, false, 0, {21, 21}},
        {"area point 15 m away", "1", {35, 20}, {0, 0}, true, 0, {29.8, 20}},
        {"zone at the caster", "2", {35, 20}, {0, 0}, true, 0, {35, 20}},
    };
    olvidar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Several cases cast `tajo` with no time passing between them, so its cooldown from the
        // case before would refuse the next cast.
        j->listo.clear();
        b->set_position(engine::Vector3(float(c.en.x), 0.0f, float(c.en.y)));
        b->vivo = c.vivo;
        // Cases whose `en` is {0, 0} pass no target at all; the others pass the shared one, moved
        // and revived or killed just above.
        j->lanzar(c.slot, c.punto, c.en.x > 0 ? b : nullptr);
        const auto enviados = casts();
        ASSERT_EQ(enviados.size(), 1u);
        EXPECT_EQ(rec::text(enviados[0], "slot"), c.slot);
        // The default of -1 keeps a message without a "target" field from passing as the expected
        // 0.
        EXPECT_EQ(rec::integer(enviados[0], "target", -1), c.target);
        const Array p = rec::list(enviados[0], "point");
        EXPECT_NEAR(p[0].to_float(), c.enviado.x, 1e-9);
        EXPECT_NEAR(p[1].to_float(), c.enviado.y, 1e-9);
    }
}

TEST_F(JugadorIntentosTest, CastsRefusedLocallySendNothing) {
    JugadorLocal* j = jugador();
    j->barra.set("rmb", "meteoro");  // not a skill of this zone record
    struct Caso {
        const char* nombre;
        const char* slot;
        bool muerto, segura, enfriando;
    };
    const Caso casos[] = {
        {"dead", "lmb", true, false, false},           {"safe zone", "lmb", false, true, false},
        {"cooling down", "lmb", false, false, true},   {"empty slot", "3x", false, false, false},
        {"unknown skill", "rmb", false, false, false},
    };
    olvidar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        j->vivo = !c.muerto;
        j->zona_segura = c.segura;
        j->listo.clear();
        // The deadline is stored under the skill's name, not under the slot "lmb" that casts it.
        if (c.enfriando) j->listo["tajo"] = int64_t(engine::Clock::ticks_msec()) + 500;
        // Casting twice lets the check after the loop tell one warning per unknown skill from one
        // warning per attempt.
        j->lanzar(c.slot, {21, 20});
        j->lanzar(c.slot, {21, 20});
        EXPECT_TRUE(casts().empty());
    }
    EXPECT_EQ(logs.count("[JugadorLocal] La barra nombra la habilidad desconocida \"meteoro\"; "
                         "no se lanza."),
              1u);
    // The bar still reports the name it holds even though the skill is unknown, and such a slot
    // shows no cooldown.
    EXPECT_EQ(j->habilidad("rmb"), "meteoro");
    EXPECT_EQ(j->falta("rmb"), 0.0);
}

TEST_F(JugadorIntentosTest, PointsThatAreNotNumbersAreRefusedWithAWarning) {
    JugadorLocal* j = jugador();
    const double nan = std::nan(""), inf = INFINITY;
    struct Caso {
        const char* nombre;
        std::function<void()> llamar;
    };
    const Caso casos[] = {
        {"walk",
         [&] {
             j->ir_a({nan, 3.0});
         }},
        {"attack here",
         [&] {
             j->atacar_aqui({1.0, inf});
         }},
        {"cast",
         [&] {
             j->lanzar("1", {inf, -inf});
         }},
        {"jump",
         [&] {
             j->lanzar("5", {nan, nan});
         }},
    };
    olvidar();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        // Clearing the log for each case makes the warning below belong to this call and not to an
        // earlier one.
        logs.clear();
        c.llamar();
        EXPECT_TRUE(logs.contains("no es un número"));
        EXPECT_FALSE(j->tiene_destino());
        EXPECT_FALSE(j->esta_volando());
    }
    // A refused intent must not come to life later, so two ticks run before checking that nothing
    // was sent and the player has not moved.
    ticks(2);
    EXPECT_TRUE(casts().empty());
    EXPECT_EQ(j->sx, 20.0);
}

// Each case brackets the moment the feet come free: still exactly at 20.0 after `quieto`, moved by
// `movido`. The 0.04 s between them is a little more than two ticks of 1/60 s, so the hold may
// shift by only a tick or so before this fails.
TEST_F(JugadorIntentosTest, ACastPlantsTheFeetLongerThanABuff) {
    struct Caso {
        const char* slot;
        double quieto, movido;  // seconds after the cast
    };
    for (const Caso& c : {Caso{"3", 0.28, 0.32}, Caso{"lmb", 0.43, 0.47}}) {
        SCOPED_TRACE(c.slot);
        JugadorLocal* j = jugador();
        j->lanzar(c.slot, {20, 25});
        // The stick is pushed right after the cast and stays pushed, so the planted feet are the
        // only thing that can keep `sx` at 20.
        j->mando_tactil = {1.0f, 0.0f};
        cuadro(c.quieto);
        EXPECT_EQ(j->sx, 20.0);
        cuadro(c.movido - c.quieto);
        EXPECT_GT(j->sx, 20.0);
        // The next case prepares a new player; the empty frame lets the old one leave the tree
        // first.
        j->queue_free();
        cuadro(0.0);
    }
}

// The skill in slot "4" has `mueve` set, so an out-of-range target starts a walk instead of an
// immediate cast. From 6 m away at 6 m/s, covering 6 - 2.125 = 3.875 m takes about 0.65 s, which
// leaves the player waiting in range for the rest of the 1.5 s.
TEST_F(JugadorIntentosTest, AWalkingCastWalksIntoRangeAndWaitsForItsCooldown) {
    JugadorLocal* j = jugador();
    Blanco* b = blanco(26, 20);
    const int64_t listo_en = int64_t(engine::Clock::ticks_msec()) + 1500;
    j->listo["carga"] = listo_en;
    olvidar();
    j->lanzar("4", {0, 0}, b);
    // About 0.6 s to come within 2.125 m; the skill is ready only at 1.5 s.
    while (int64_t(engine::Clock::ticks_msec()) < listo_en - 20) {
        ticks(1);
        ASSERT_TRUE(casts().empty());
    }
    EXPECT_LE(std::abs(26.0 - j->sx), 2.125);
    // At most 20 ms are left here and three ticks last 50 ms, so the deadline passes within them.
    ticks(3);
    const auto c = casts();
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(rec::integer(c[0], "target"), 42);
    EXPECT_EQ(rec::text(c[0], "slot"), "4");
}

// A cast starts its cooldown locally before the server answers, so a refusal has to put back what
// was there. With the reason "cooldown" the server's remaining seconds replace the local guess; a
// value that is not a number counts as ready.
TEST_F(JugadorIntentosTest, RefusalsUndoTheCooldownUnlessTheServerSaysCooldown) {
    JugadorLocal* j = jugador();
    struct Caso {
        const char* nombre;
        const char* motivo;
        double queda;
        int64_t antes;  // ms from now the deadline had before the cast; 0: ready
        double falta;
    };
    const Caso casos[] = {
        {"cooldown", "cooldown", 1.2, 0, 1.2},
        {"range, was ready", "range", 0.0, 0, 0.0},
        {"range, restores the old deadline", "range", 0.0, -300, 0.0},
        {"cooldown not a number", "cooldown", std::nan(""), 0, 0.0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        j->listo.clear();
        const int64_t ahora = int64_t(engine::Clock::ticks_msec());
        if (c.antes) j->listo["descarga"] = ahora + c.antes;
        j->lanzar("1", {25, 20});
        // The clock has not moved since the cast, so the full `cd` of 2.0 s from the `descarga`
        // record remains.
        EXPECT_NEAR(j->falta("1"), 2.0, 1e-9);
        j->lanzamiento_rechazado("1", c.motivo, c.queda);
        EXPECT_NEAR(j->falta("1"), c.falta, 1e-9);
        // `falta` reads 0 both for a deadline in the past and for none, so the restored value
        // itself is compared.
        if (c.antes) {
            EXPECT_EQ(j->listo["descarga"], ahora + c.antes);
        }
    }
    j->lanzamiento_rechazado("6", "range", 0.0);  // no skill there: nothing
    // An empty slot yields an empty skill name, and the refusal must not leave an entry under it.
    EXPECT_EQ(j->listo.count(""), 0u);
}

TEST_F(JugadorIntentosTest, TheAttackTargetBacksOffWhileTheServerRefuses) {
    JugadorLocal* j = jugador();
    Blanco* b = blanco(22, 20);
    olvidar();
    j->atacar_a(b);
    ticks(1);
    ASSERT_EQ(casts().size(), 1u);
    // Each refusal other than "cooldown" doubles the pause, up to 2 s. The refusals come after
    // the cast's planted feet, when only the undone cooldown would hold the next cast back.
    for (int64_t espera : {250, 500, 1000, 2000, 2000}) {
        SCOPED_TRACE(espera);
        // Half a second outlasts the planted feet, which end before 0.47 s, but not the 1.0 s
        // cooldown of `tajo`, so no new cast may appear before the refusal arrives.
        cuadro(0.5);
        ASSERT_TRUE(casts().empty());
        j->lanzamiento_rechazado("lmb", "los", 0.0);
        EXPECT_EQ(j->espera_ataque(), espera);
        // The frame stops 30 ms before the pause ends and the three ticks after it add 50 ms. For
        // 250 that means nothing by 220 ms and one cast by 270 ms; the cooldown started by that
        // cast prevents a second one.
        cuadro(double(espera - 30) / 1000.0);
        EXPECT_TRUE(casts().empty());
        ticks(3);
        EXPECT_EQ(casts().size(), 1u);
    }
    // A carried-out cast starts over; a cooldown refusal adds no pause.
    j->lanzamiento_aceptado();
    j->lanzamiento_rechazado("lmb", "cooldown", 0.1);
    EXPECT_EQ(j->espera_ataque(), 0);
    j->lanzamiento_rechazado("lmb", "los", 0.0);
    EXPECT_EQ(j->espera_ataque(), 250);
}

TEST_F(JugadorIntentosTest, IntentsFollowTheirPrecedence) {
    JugadorLocal* j = jugador();
    Blanco* npc = blanco(20, 28, 5);
    Blanco* lobo = blanco(22, 20, 42);
    olvidar();

    // A ground click replaces the walk to the NPC: it is never talked to.
    j->hablar(npc);
    ticks(10);
    j->ir_a({16, 20});
    // The walk of about 4 m takes roughly 0.7 s at 6 m/s; the bound of 120 ticks only keeps a
    // player who never arrives from hanging the test.
    for (int i = 0; i < 120 && j->tiene_destino(); ++i) ticks(1);
    EXPECT_TRUE(enviados("npc_talk").empty());
    EXPECT_NEAR(j->sx, 16.0, 1e-5);

    // An attack outranks a pending talk while the target lives; then the player walks on.
    j->hablar(npc);
    j->atacar_a(lobo);
    ticks(60);
    // `enviados` leaves the messages in place, so this counts every cast since `olvidar`. The 60
    // ticks leave time to walk into reach from 6 m away and strike once, but not for the 1.0 s
    // cooldown to run out after that.
    EXPECT_EQ(enviados("cast").size(), 1u);
    EXPECT_TRUE(enviados("npc_talk").empty());
    // Death of the target ends the attack, and the talk that was pending beneath it resumes.
    lobo->vivo = false;
    for (int i = 0; i < 240 && enviados("npc_talk").empty(); ++i) ticks(1);
    const auto talk = enviados("npc_talk");
    ASSERT_EQ(talk.size(), 1u);
    EXPECT_EQ(rec::integer(talk[0], "id"), 5);
    EXPECT_EQ(j->objetivo(), nullptr);

    // A target that leaves the world is dropped silently.
    j->recolectar(lobo);
    // The pointer `lobo` must not be used after the ticks below, which let the node go while the
    // gather intent still refers to it.
    lobo->queue_free();
    ticks(2);
    const JugadorLocal::Punto quieto{j->sx, j->sz};
    ticks(2);
    EXPECT_EQ(JugadorLocal::Punto(j->sx, j->sz), quieto);
    EXPECT_TRUE(enviados("gather").empty());
}

TEST_F(JugadorIntentosTest, GatherAndChestFaceTheirTarget) {
    JugadorLocal* j = jugador();
    Blanco* cofre = blanco(21, 20, 9);
    olvidar();
    j->abrir_cofre(cofre);
    ticks(1);
    const auto c = enviados("chest_open");
    ASSERT_EQ(c.size(), 1u);
    EXPECT_EQ(rec::integer(c[0], "id"), 9);
    EXPECT_EQ(rec::text(c[0], "state"), "start");
    // The chest stands 1 m away along +x, which corresponds to a yaw of minus a quarter turn. It
    // is already in reach, so a single tick both turns the player and sends the message.
    EXPECT_NEAR(j->yaw, -3.141592653589793 / 2, 1e-9);
}

TEST_F(JugadorIntentosTest, TheAttackSlotIsLmbOrTheBasicAttacksSlot) {
    JugadorLocal* j = jugador();
    struct Caso {
        Dictionary barra;
        const char* slot;
    };
    // The zone record names `tajo` as the basic attack. An empty "lmb" passes the attack to the
    // slot holding it, here "2" and not the first filled slot. Whatever fills "lmb" keeps it, even
    // an item, and a bar without the basic attack falls back to "lmb".
    const Caso casos[] = {
        {Dictionary{{"lmb", ""}, {"1", "descarga"}, {"2", "tajo"}}, "2"},
        {Dictionary{{"lmb", "descarga"}, {"2", "tajo"}}, "lmb"},
        {Dictionary{{"lmb", "item:pocion_vida"}}, "lmb"},
        {Dictionary(), "lmb"},
    };
    for (const Caso& c : casos) {
        j->barra = c.barra;
        EXPECT_EQ(j->slot_ataque(), c.slot);
    }
}

TEST_F(JugadorIntentosTest, PotionsNeedLifeStockAndTheirCooldown) {
    JugadorLocal* j = jugador();
    int usados = 0;
    j->item_usado.connect(nullptr, [&](std::string base) {
        EXPECT_EQ(base, "pocion_vida");
        ++usados;
    });
    struct Caso {
        const char* nombre;
        Array bolsa;
        bool vivo;
        int64_t espera_ms;  // "potion" deadline from now
        const char* slot;   // "" calls usar_item directly
        bool usa;
    };
    const Array dos{Dictionary{{"base", "pocion_vida"}, {"n", 2}}};
    const Caso casos[] = {
        {"usable", dos, true, 0, "", true},
        {"from the bar", dos, true, 0, "q", true},
        {"count absent is one", Array{Dictionary{{"base", "pocion_vida"}}}, true, 0, "", true},
        {"none left", Array{Dictionary{{"base", "pocion_vida"}, {"n", 0}}}, true, 0, "", false},
        {"not in the bag", Array{Dictionary{{"base", "hierba"}, {"n", 3}}}, true, 0, "", false},
        {"cooling down", dos, true, 800, "", false},
        {"dead", dos, false, 0, "", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        olvidar();
        usados = 0;
        j->inventario = c.bolsa;
        j->vivo = c.vivo;
        j->zona_segura = true;  // potions work in town
        // Potions share the `listo` map under their own key. A wait of 0 puts the deadline at this
        // very millisecond, which already counts as ready.
        j->listo["potion"] = int64_t(engine::Clock::ticks_msec()) + c.espera_ms;
        if (*c.slot)
            j->lanzar(c.slot, {20, 20});
        else
            j->usar_item("pocion_vida");
        EXPECT_EQ(enviados("potion").size(), c.usa ? 1u : 0u);
        EXPECT_EQ(usados, c.usa ? 1 : 0);
    }
    // A bar slot naming an item other than the potion, or one not carried, does nothing.
    olvidar();
    // The last case left the player dead, which alone would refuse the item. Its potion deadline
    // was already due, so the item's name and its absence from the bag are what is tested.
    j->vivo = true;
    j->barra.set("q", "item:elixir");
    j->lanzar("q", {20, 20});
    EXPECT_TRUE(enviados("potion").empty());
    EXPECT_EQ(j->item("q"), "elixir");
    EXPECT_EQ(j->habilidad("q"), "");
    EXPECT_EQ(j->cantidad("elixir"), 0);
}

// Name and title are the same translatable word, so a name passed through the translation by
// mistake would show as "Dragonslayer". An empty title removes its whole line, and an empty guild
// removes its brackets.
TEST_F(JugadorIntentosTest, ThePlateTranslatesTheTitleButNeverTheName) {
    engine::TranslationServer::add_translation("en", "matadragones", "Dragonslayer");
    engine::TranslationServer::set_locale("en");
    Dictionary z = prueba::zona();
    z.set("char",
          Dictionary{
              {"name", "matadragones"}, {"level", 3}, {"admin", true}, {"title", "matadragones"}});
    JugadorLocal* j = jugador(z);
    EXPECT_EQ(j->etiqueta()->text, "«Dragonslayer»\n[Admin] matadragones  [3]");
    j->poner_gremio("LOBO", 4);
    EXPECT_EQ(j->etiqueta()->text, "«Dragonslayer»\n[Admin] [LOBO] matadragones  [4]");
    j->poner_titulo("");
    j->poner_gremio("", 5);
    EXPECT_EQ(j->etiqueta()->text, "[Admin] matadragones  [5]");
}

// `poner_nivel` gets only a number, so the plate has to be rebuilt from remembered parts.
// `poner_gremio` carries a level as well, which is why it is given the current one.
TEST_F(JugadorIntentosTest, ANewLevelKeepsEveryOtherPartOfThePlate) {
    Dictionary z = prueba::zona();
    z.set("char", Dictionary{{"name", "Rocío"}, {"level", 3}, {"admin", true}, {"title", "Héroe"}});
    JugadorLocal* j = jugador(z);
    j->poner_gremio("LOBO", 3);
    j->poner_nivel(4);
    EXPECT_EQ(j->etiqueta()->text, "«Héroe»\n[Admin] [LOBO] Rocío  [4]");
    // Each part changed later still finds the new level there.
    j->poner_titulo("Sabia");
    EXPECT_EQ(j->etiqueta()->text, "«Sabia»\n[Admin] [LOBO] Rocío  [4]");
    j->poner_nivel(5);
    j->poner_gremio("", 5);
    EXPECT_EQ(j->etiqueta()->text, "«Sabia»\n[Admin] Rocío  [5]");
}

TEST_F(JugadorIntentosTest, DeathDropsIntentsAndTheJumpButKeepsCooldowns) {
    JugadorLocal* j = jugador();
    j->lanzar("5", {24, 20});
    ASSERT_TRUE(j->esta_volando());
    j->ir_a({30, 30});
    j->morir();
    EXPECT_FALSE(j->vivo);
    EXPECT_FALSE(j->esta_volando());
    EXPECT_FALSE(j->tiene_destino());
    // The `brinco` record has no `cd`, yet more than 5 s remain: a skill without one still gets a
    // cooldown, and dying does not clear it.
    EXPECT_GT(j->falta("5"), 5.0);
    EXPECT_EQ(j->cuerpo->estado_actual(), "morir");
    // The sequence number rises by one per tick, so three ticks while dead must add exactly three.
    const int64_t seq = j->secuencia();
    ticks(3);
    EXPECT_EQ(j->secuencia(), seq + 3);  // the tick goes on with zero input
    j->revivir();
    EXPECT_TRUE(j->vivo);
}

}  // namespace

// Replication and casts: the server clock estimate, snapshot rows, spawns, which own casts wait
// for the server, remote jumps, refusals and who is hostile.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/world/scene/mundo_prueba.h"
#include "world/actors/entidad.h"

namespace prueba {
namespace {

using test_support::de;
using tolvane::Entidad;

// Each test gets a world that has already entered a zone, feeds it server records by calling its
// handlers directly, and reads the result from the entity registry, from the local player w->yo,
// or from the calls recorded by hud and pres. The local player has id 7 and lives outside the
// registry, so records naming 7 take another path than those for remote entities. The
// parameterised fixtures below reuse this setup, and one changes the zone through registro().
// Every test starts with an empty HUD recording, so the counts cover only what the test itself
// causes.
class ReplicaTest : public MundoPrueba {
protected:
    // The base setup must run first, as entrar() and hud depend on it. A null world is a fatal
    // failure here, and googletest then skips the test body, so the tests use w without checking
    // it. Entering may itself call the HUD, hence the clear at the end.
    void SetUp() override {
        MundoPrueba::SetUp();
        w = entrar(registro());
        ASSERT_NE(w, nullptr);
        hud->llamadas.clear();
    }
    // Returns what the registry holds after the record, not what the handler made: null when the
    // spawn was ignored, and the existing object when the id was already there. The tests on
    // duplicates and on the own id rely on this.
    Entidad* aparecer(int64_t id, const std::string& kind, Dictionary extra = {}) {
        w->_on_spawn(aparicion(id, kind, extra));
        return w->entidades.buscar(id);
    }
    // Called from SetUp, when the fixture is fully constructed, so an override in a derived
    // fixture decides which zone is entered.
    virtual Dictionary registro() { return zona(); }
    double ahora() const { return double(engine::Clock::ticks_msec()); }
    World* w = nullptr;
};

// Each snapshot gives a sample of server time minus local time. A larger sample replaces the
// estimate at once (1000 to 1200). A smaller one only pulls it down a little: 900 lies 300 below
// 1200, yet the estimate drops by 6, to 1194. One late packet therefore can't throw the clock
// back. The tight tolerance needs the millisecond tick to stay the same between the reads being
// compared.
TEST_F(ReplicaTest, TheClockOffsetJumpsUpAndDriftsDown) {
    const double esperado[] = {1000.0, 1200.0, 1194.0};
    const double llegada[] = {1000.0, 1200.0, 900.0};
    for (int i = 0; i < 3; ++i) {
        w->_on_snapshot(Dictionary{{"t", ahora() + llegada[i]}, {"e", Array()}});
        EXPECT_NEAR(w->entidades.desfase(), esperado[i], 1e-9) << i;
    }
    // Drawn 75 ms behind the estimated server clock.
    EXPECT_NEAR(w->entidades.reloj(ahora()), ahora() + 1194.0 - 75.0, 1e-9);
}

// Rows lie flat in one array, six numbers each, beginning with the id and then x and z in
// hundredths: 500 and 600 become 5.0 and 6.0. A row for an unknown id must not create an entity,
// and the row for id 7 must leave the player's own position alone.
TEST_F(ReplicaTest, SnapshotRowsMoveOnlyKnownEntities) {
    Entidad* e = aparecer(20, "mob");
    ASSERT_NE(e, nullptr);
    const double sx = w->yo->sx, sz = w->yo->sz;
    w->_on_snapshot(Dictionary{{"t", ahora()},
                               {"e", Array{7, 100, 100, 0, 0, 100,   // the own id
                                           99, 300, 300, 0, 0, 100,  // nobody
                                           20, 500, 600, 90, 1, 50}}});
    // Exactly one sample shows that the other two rows were not credited to this entity, and that
    // the six-number stride was kept up to the third row.
    ASSERT_EQ(e->muestras().size(), 1u);
    EXPECT_DOUBLE_EQ(e->muestras()[0].x, 5.0);
    EXPECT_DOUBLE_EQ(e->muestras()[0].z, 6.0);
    EXPECT_EQ(w->entidades.buscar(99), nullptr);
    EXPECT_EQ(w->entidades.size(), 1u);
    EXPECT_DOUBLE_EQ(w->yo->sx, sx);
    EXPECT_DOUBLE_EQ(w->yo->sz, sz);
}

TEST_F(ReplicaTest, SpawnsKeepTheFirstObjectIgnoreTheOwnIdAndMarkNpcs) {
    // The mark is stored before the NPC exists, so the spawn itself has to look it up and apply
    // it.
    w->_marcas[31] = "!";
    Entidad* npc = aparecer(31, "npc");
    ASSERT_NE(npc, nullptr);
    ASSERT_NE(npc->marca(), nullptr);
    EXPECT_EQ(npc->marca()->text, "!");
    EXPECT_EQ(aparecer(31, "npc", {{"name", "Otra"}}), npc);  // a repeat changes nothing
    EXPECT_EQ(aparecer(7, "player"), nullptr);                // the local player
    w->_on_spawn(Dictionary{{"kind", "mob"}});                // no id: a warning
    w->_on_despawn(Dictionary{{"id", 404}});                  // nobody: nothing
    w->_on_despawn(Dictionary{{"id", 31}});
    EXPECT_EQ(w->entidades.buscar(31), nullptr);
    // _nodo answers for the local player as well as for registry entities, whereas buscar knows
    // only the latter. After the despawn it must give null for 31, not a stale pointer.
    EXPECT_EQ(w->_nodo(7), w->yo);
    EXPECT_EQ(w->_nodo(31), nullptr);
}

// Two own skills take opposite paths. Casting cometa draws nothing until the server's record
// arrives; descarga is drawn on the local signal, and the server's record for it is then dropped.
// The drawing count runs 0, 1, 2, 2. Drawing in both places would show a cast twice, and in
// neither would lose it.
TEST_F(ReplicaTest, OwnCastsAreDrawnAtOnceUnlessTheServerDrawsThem) {
    w->yo->lanzado.emit("1", "cometa", World::Punto{25.0, 25.0});
    EXPECT_TRUE(pres->dibujos.empty());
    w->_on_cast_fx(Dictionary{
        {"by", 7}, {"skill", "cometa"}, {"shape", "area_punto"}, {"point", Array{25.0, 25.0}}});
    ASSERT_EQ(pres->dibujos.size(), 1u);
    EXPECT_EQ(pres->dibujos[0].habilidad, "cometa");
    w->yo->lanzado.emit("2", "descarga", World::Punto{24.0, 21.0});
    ASSERT_EQ(pres->dibujos.size(), 2u);
    EXPECT_EQ(pres->dibujos[1].por, 7);
    EXPECT_EQ(pres->dibujos[1].forma, "area_punto");  // from the own skill table
    ASSERT_TRUE(pres->dibujos[1].punto.has_value());
    EXPECT_DOUBLE_EQ(pres->dibujos[1].punto->x, 24.0);
    // Its echo is not drawn again.
    w->_on_cast_fx(Dictionary{{"by", 7}, {"skill", "descarga"}, {"shape", "area_punto"}});
    EXPECT_EQ(pres->dibujos.size(), 2u);
}

// The refusal names a slot and the drawing names a skill, so the bar entry lmb to tajo is what
// connects them. A range refusal starts a wait before the next attack, and proof that the server
// accepted the skill sets it back to zero.
TEST_F(ReplicaTest, TheServersDrawingOfAnOwnCastEndsTheAttacksBackOff) {
    w->yo->barra = Dictionary{{"lmb", "tajo"}};
    w->_on_cast_fail(Dictionary{{"reason", "range"}, {"slot", "lmb"}});
    ASSERT_GT(w->yo->espera_ataque(), 0);
    w->_on_cast_fx(Dictionary{{"by", 7}, {"skill", "tajo"}, {"shape", "golpe"}});
    EXPECT_EQ(w->yo->espera_ataque(), 0);
}

TEST_F(ReplicaTest, RemoteCastsAndJumps) {
    Entidad* otro = aparecer(30, "player", {{"class", "tirador"}});
    ASSERT_NE(otro, nullptr);
    w->_on_cast_fx(Dictionary{{"by", 30},
                              {"skill", "descarga"},
                              {"shape", "area_punto"},
                              {"point", Array{1.0, 2.0}},
                              {"hits", Array{5}}});
    ASSERT_EQ(pres->dibujos.size(), 1u);
    EXPECT_EQ(pres->dibujos[0].por, 30);
    EXPECT_EQ(pres->dibujos[0].golpes.size(), 1u);
    // A point that is not two numbers leaves the point to the presentation.
    w->_on_cast_fx(Dictionary{{"by", 30}, {"skill", "descarga"}, {"point", Array{"x"}}});
    ASSERT_EQ(pres->dibujos.size(), 2u);
    EXPECT_FALSE(pres->dibujos[1].punto.has_value());
    // A jump without its start is dropped; a whole one flies and is drawn by its style.
    w->_on_cast_fx(Dictionary{{"by", 30}, {"shape", "salto"}, {"point", Array{8.0, 4.0}}});
    EXPECT_FALSE(otro->saltando());
    w->_on_cast_fx(Dictionary{{"by", 30},
                              {"shape", "salto"},
                              {"style", "impacto"},
                              {"dur", 0.2},
                              {"from", Array{4.0, 4.0}},
                              {"point", Array{8.0, 4.0}}});
    EXPECT_TRUE(otro->saltando());
    EXPECT_EQ(de(pres->llamadas, "salto_impacto").size(), 1u);
    EXPECT_EQ(pres->dibujos.size(), 2u);  // a jump is no cast drawing
    // The landing, not the take-off, shakes the camera near its point.
    EXPECT_TRUE(de(pres->llamadas, "temblor_cerca").empty());
    // The flight was given a duration of 0.2, and this lets it run to its end. The shake is
    // requested exactly once, with strength 0.35.
    settle(20);
    const auto cerca = de(pres->llamadas, "temblor_cerca");
    ASSERT_EQ(cerca.size(), 1u);
    EXPECT_DOUBLE_EQ(cerca[0].arg.to_float(), 0.35);
}

// A jump refused by the server: the flight goes unless the refusal is a cooldown.
struct CasoRechazo {
    const char* razon;
    bool sigue_volando;
    const char* aviso;  // "" for none
};

// Combines the entered world of ReplicaTest with a parameter, so each refusal reason starts from a
// fresh world and a fresh jump.
class RechazoTest : public ReplicaTest, public ::testing::WithParamInterface<CasoRechazo> {};

TEST_P(RechazoTest, AJumpRefusal) {
    const CasoRechazo& c = GetParam();
    w->yo->barra = Dictionary{{"5", "brinco"}};
    // The jump takes off locally before any server answer, which is why a refusal has a flight to
    // cancel. The HUD recording is cleared after take-off so that only the refusal's notices
    // count.
    w->yo->lanzar("5", World::Punto{6.0, 2.0});
    ASSERT_TRUE(w->yo->esta_volando());
    hud->llamadas.clear();
    w->_on_cast_fail(Dictionary{{"reason", c.razon}, {"slot", "5"}, {"left", 1.5}});
    EXPECT_EQ(w->yo->esta_volando(), c.sigue_volando);
    const auto a = avisos();
    if (std::string(c.aviso).empty()) {
        EXPECT_TRUE(a.empty());
    } else {
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].arg.to_string(), c.aviso);
        EXPECT_EQ(hud->ultimo_color, World::ROJO);
    }
}

// The reason also serves as the test name, so each must be unique and hold only letters, digits or
// underscores. The row "otra" covers a reason without a text: the flight still ends, but silently.
INSTANTIATE_TEST_SUITE_P(Casos, RechazoTest,
                         ::testing::Values(CasoRechazo{"blocked", false, "No hay dónde caer"},
                                           CasoRechazo{"cooldown", true, ""},
                                           CasoRechazo{"range", false, "Demasiado lejos"},
                                           CasoRechazo{"otra", false, ""}),
                         [](const ::testing::TestParamInfo<CasoRechazo>& i) {
                             return std::string(i.param.razon);
                         });

// Unlike a server refusal with an unknown reason, which shows nothing, a local failure with an
// unknown reason shows the raw reason text.
TEST_F(ReplicaTest, LocalJumpFailuresShowTheirNotice) {
    w->yo->salto_fallido.emit("blocked");
    w->yo->salto_fallido.emit("sin_sitio");
    const auto a = avisos();
    ASSERT_EQ(a.size(), 2u);
    EXPECT_EQ(a[0].arg.to_string(), "No hay dónde caer");
    EXPECT_EQ(a[1].arg.to_string(), "sin_sitio");  // a reason the table lacks, as it came
}

// Hostility: creatures always while alive; players only with every flag on and outside the party.
struct CasoHostil {
    const char* nombre;
    const char* kind;
    bool muerto, su_pvp, mi_pvp, zona_pvp, del_grupo;
    bool hostil;
};

// In a town, where creatures stay hostile.
class HostilTest : public ReplicaTest, public ::testing::WithParamInterface<CasoHostil> {
protected:
    Dictionary registro() override { return zona("ciudad", {{"kind", "ciudad"}}); }
};

// The flags and the party list are set before the spawn because the entity gets its hostile colour
// at that moment. Id 40 is the entity spawned here, so listing it in _grupo_eids makes it a party
// member.
TEST_P(HostilTest, WhoIsAnEnemy) {
    const CasoHostil& c = GetParam();
    w->mi_pvp = c.mi_pvp;
    w->zona_pvp = c.zona_pvp;
    if (c.del_grupo) w->_grupo_eids = Array{12, 40};
    Entidad* e = aparecer(40, c.kind, {{"pvp", c.su_pvp}, {"dead", c.muerto}});
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(w->es_enemigo(e), c.hostil);
    if (std::string(c.kind) == "player") {
        EXPECT_EQ(e->hostil(), c.hostil);  // coloured on spawn
        // Flipping the own flag leaves the stored colour outdated until _repasar_hostiles
        // recomputes it. With "yo_sin_guerra" the flag goes from false to true and the player
        // turns hostile; with "jugador_en_guerra" it goes the other way.
        w->mi_pvp = !c.mi_pvp;
        w->_repasar_hostiles();
        EXPECT_EQ(e->hostil(), w->es_enemigo(e));
    }
}

// The first player row has every condition met, and each later player row breaks just one, so a
// failure points at the condition that was ignored. The live creature has all PvP flags off and is
// hostile anyway; the NPC has them all on and is not.
INSTANTIATE_TEST_SUITE_P(
    Casos, HostilTest,
    ::testing::Values(
        CasoHostil{"criatura", "mob", false, false, false, false, false, true},
        CasoHostil{"criatura_muerta", "mob", true, false, false, false, false, false},
        CasoHostil{"jugador_en_guerra", "player", false, true, true, true, false, true},
        CasoHostil{"jugador_del_grupo", "player", false, true, true, true, true, false},
        CasoHostil{"zona_sin_guerra", "player", false, true, true, false, false, false},
        CasoHostil{"yo_sin_guerra", "player", false, true, false, true, false, false},
        CasoHostil{"el_sin_guerra", "player", false, false, true, true, false, false},
        CasoHostil{"npc", "npc", false, true, true, true, false, false}),
    [](const ::testing::TestParamInfo<CasoHostil>& i) { return std::string(i.param.nombre); });

// A lookup such as buscar can give null, and es_enemigo must answer false for it instead of
// reading through the pointer.
TEST_F(ReplicaTest, NoEntityIsNoEnemy) {
    EXPECT_FALSE(w->es_enemigo(nullptr));
}

}  // namespace
}  // namespace prueba

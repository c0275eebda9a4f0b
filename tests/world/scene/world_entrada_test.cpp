// Zone entry: what a zone record and the options give, the empty record, and the zone change
// with the messages held meanwhile reaching the next scene in order.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/world/scene/mundo_prueba.h"
#include "world/actors/jugador_local.h"

namespace prueba {
namespace {

using test_support::de;

TEST_F(MundoPrueba, BuildsTheZoneAndReleasesTheHeldMessagesAfterIt) {
    // The id and the class checked below are not set in this test, so they come from what entrar()
    // supplies by default.
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    ASSERT_NE(w->yo, nullptr);
    EXPECT_EQ(w->yo->eid, 7);
    EXPECT_EQ(w->_clase, "arcanista");
    EXPECT_NE(w->camara, nullptr);
    EXPECT_FALSE(client->reteniendo());
    // The next test sees DISABLED during the build, so INHERIT here means that entry switched
    // processing back on at its end.
    EXPECT_EQ(w->get_process_mode(), engine::Node::PROCESS_MODE_INHERIT);
    // The welcome line, with the zone name, after the HUD was built.
    const auto lineas = de(hud->llamadas, "linea");
    // This has to be an ASSERT: with an empty list, lineas[0] on the next line would read past the
    // end.
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_NE(lineas[0].arg.to_string().find("Claro de prueba. Clic para moverte"),
              std::string::npos);
    EXPECT_EQ(hud->llamadas.front().op, "montar");
    // A count of exactly one catches a handler that was never registered as well as one registered
    // twice, which would run each message twice.
    EXPECT_EQ(client->handler_count(Protocol::ENTITY_SPAWN), 1u);
    EXPECT_EQ(client->handler_count(Protocol::CHAT), 1u);
}

TEST_F(MundoPrueba, ProcessingStaysOffWhileTheZoneBuildsUnderTheLoadingScreen) {
    serve(Protocol::ENTER_ZONE, zona());
    // This test changes the scene itself instead of calling entrar(), so it starts the holding of
    // messages by hand first.
    client->retener();
    std::vector<engine::Node::ProcessMode> modos;
    carga->mostrar("Claro de prueba");
    settle(4);
    ASSERT_TRUE(tree->change_scene(World::ESCENA));
    // The predicate does the sampling because it is what runs between frames. mundo() can still be
    // null before the scene change takes effect, and once construida() is true the mode is no
    // longer recorded, so modos holds build frames only.
    hasta([&] {
        if (World* w = mundo(); w && !w->construida()) modos.push_back(w->get_process_mode());
        return mundo() && mundo()->construida();
    });
    // One frame per progress step while the loading screen shows; off all along.
    ASSERT_GE(modos.size(), 5u);
    // The loop would pass without checking anything on an empty vector; the minimum of five
    // samples asserted above prevents that.
    for (auto m : modos) EXPECT_EQ(m, engine::Node::PROCESS_MODE_DISABLED);
    EXPECT_DOUBLE_EQ(carga->valor(), 1.0);
}

TEST_F(MundoPrueba, AnEmptyZoneRecordGoesBackToTheCharactersAndHidesTheLoadingScreen) {
    carga->mostrar("Nada");
    settle(4);
    // No ENTER_ZONE is served here, so the scene starts with no record. Holding is on beforehand
    // to show that this early way out releases it too; otherwise messages would stay held in the
    // character scene.
    client->retener();
    ASSERT_TRUE(tree->change_scene(World::ESCENA));
    // A fixed number of frames is used because there is no finished world to wait for: the scene
    // leaves before construida() could turn true.
    settle(60);
    EXPECT_EQ(tree->current_scene()->get_name(), "Personajes");
    EXPECT_FALSE(client->reteniendo());
    EXPECT_FALSE(carga->visible_ya());
    EXPECT_EQ(escenas, 0);  // nothing of the zone was built
}

// What a zone record and the options make of the scene.
struct CasoZona {
    const char* nombre;
    // Command-line style options, handed to the fixture before it sets itself up.
    std::vector<std::string> opciones;
    // Keys passed to zona() along with the zone id, for what the row needs beyond the base record.
    Dictionary extra;
    const char* titulo;  // the record's name after entry
    bool segura, pvp, mi_pvp;
    // Compared exactly. The rows without a usable option show the defaults, -52 and 18.
    double pitch, distancia;
    bool oculto;  // --postal hides the HUD and the player
};

class ZonaTest : public MundoPrueba, public ::testing::WithParamInterface<CasoZona> {
protected:
    // The options go into mas before the base SetUp runs; filled in afterwards, they would come
    // too late for anything the base does with them.
    void SetUp() override {
        mas = GetParam().opciones;
        MundoPrueba::SetUp();
    }
};

TEST_P(ZonaTest, ReadsTheRecordAndTheOptions) {
    const CasoZona& c = GetParam();
    World* w = entrar(zona("prueba", c.extra));
    ASSERT_NE(w, nullptr);
    // Entry may rewrite the name in the session's record: with veteran set, "Claro de prueba" is
    // read back as "Claro de prueba (Veterana)".
    EXPECT_EQ(session->zona().get("name", "").to_string(), c.titulo);
    EXPECT_EQ(w->yo->zona_segura, c.segura);
    EXPECT_EQ(w->zona_pvp, c.pvp);
    EXPECT_EQ(w->mi_pvp, c.mi_pvp);
    EXPECT_DOUBLE_EQ(w->_cam_pitch, c.pitch);
    EXPECT_DOUBLE_EQ(w->_cam_dist, c.distancia);
    EXPECT_EQ(!hud->is_visible(), c.oculto);
    EXPECT_EQ(!w->yo->is_visible(), c.oculto);
    EXPECT_EQ(de(hud->llamadas, "tactil_ocultar").size(), c.oculto ? 1u : 0u);
    const auto lineas = de(hud->llamadas, "linea");
    ASSERT_EQ(lineas.size(), 1u);
    // rfind with position 0 is a prefix test. The closing dot matters: "[i]Claro de prueba." does
    // not match a line that starts "[i]Claro de prueba (Veterana).", so a wrong suffix fails.
    EXPECT_EQ(lineas[0].arg.to_string().rfind(std::string("[i]") + c.titulo + ".", 0), 0u);
}

// Each row changes one thing from "llano". A bare --postal moves the pitch to -26, while
// --postal=-40 uses the given value; a --camdist that is not a number keeps 18. The lambda at the
// end makes nombre part of the test name, so the names must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(
    Casos, ZonaTest,
    ::testing::Values(
        CasoZona{"llano", {}, {}, "Claro de prueba", false, false, false, -52.0, 18.0, false},
        CasoZona{"veterana",
                 {},
                 {{"veteran", true}},
                 "Claro de prueba (Veterana)",
                 false,
                 false,
                 false,
                 -52.0,
                 18.0,
                 false},
        CasoZona{"ciudad",
                 {},
                 {{"kind", "ciudad"}},
                 "Claro de prueba",
                 true,
                 false,
                 false,
                 -52.0,
                 18.0,
                 false},
        CasoZona{"abierta",
                 {},
                 {{"kind", "abierta"}, {"char", Dictionary{{"class", "tirador"}, {"pvp", true}}}},
                 "Claro de prueba",
                 false,
                 true,
                 true,
                 -52.0,
                 18.0,
                 false},
        CasoZona{"postal_desnuda",
                 {"--postal"},
                 {},
                 "Claro de prueba",
                 false,
                 false,
                 false,
                 -26.0,
                 18.0,
                 true},
        CasoZona{"postal_valor",
                 {"--postal=-40", "--camdist=25"},
                 {},
                 "Claro de prueba",
                 false,
                 false,
                 false,
                 -40.0,
                 25.0,
                 true},
        CasoZona{"camdist_roto",
                 {"--camdist=lejos"},
                 {},
                 "Claro de prueba",
                 false,
                 false,
                 false,
                 -52.0,
                 18.0,
                 false}),
    [](const ::testing::TestParamInfo<CasoZona>& i) { return std::string(i.param.nombre); });

// The decisions of entry that need no scene.
TEST(ZonaReglas, MusicCrowdAndGrass) {
    // "despertar" borrows the track of another zone, while the other two ids name their own.
    EXPECT_EQ(World::musica_de("despertar"), "bosque");
    EXPECT_EQ(World::musica_de("ciudad"), "ciudad");
    EXPECT_EQ(World::musica_de("minas"), "minas");
    // The value is an empty dictionary on purpose: having the key is enough to bring the crowd.
    const Dictionary con_vecinos{{"vecindario", Dictionary()}};
    const Dictionary z_ciudad{{"zone", "ciudad"}}, z_otra{{"zone", "bosque"}};
    // Either the city id in the first record or the key in the second is enough; the third
    // argument overrules both, as the last of these four lines shows.
    EXPECT_TRUE(World::lleva_vecindario(z_ciudad, {}, false));
    EXPECT_TRUE(World::lleva_vecindario(z_otra, con_vecinos, false));
    EXPECT_FALSE(World::lleva_vecindario(z_otra, {}, false));
    EXPECT_FALSE(World::lleva_vecindario(z_ciudad, con_vecinos, true));  // --postal
    // Grass needs the green palette and no sin_cesped set to true. An explicit false counts the
    // same as a missing key, and an empty record gets no grass.
    EXPECT_TRUE(World::lleva_cesped(Dictionary{{"paleta", "verde"}}));
    EXPECT_TRUE(World::lleva_cesped(Dictionary{{"paleta", "verde"}, {"sin_cesped", false}}));
    EXPECT_FALSE(World::lleva_cesped(Dictionary{{"paleta", "verde"}, {"sin_cesped", true}}));
    EXPECT_FALSE(World::lleva_cesped(Dictionary{}));
}

class PerfTest : public MundoPrueba {
protected:
    // As in ZonaTest, the option must be in mas before the base fixture is set up.
    void SetUp() override {
        mas = {"--perf"};
        MundoPrueba::SetUp();
    }
};

TEST_F(PerfTest, ThePerformanceOptionKeepsTheLogOfDispatchedEvents) {
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->_perf);
    EXPECT_TRUE(w->yo->registrar);
    // One event is dispatched after entry so that the log has a known entry; the log keeps event
    // names, here "tutorial", and not their data.
    serve(Protocol::TUTORIAL, Dictionary{{"n", 1}});
    const auto& registro = client->registro();
    EXPECT_NE(std::find(registro.begin(), registro.end(), "tutorial"), registro.end());
}

TEST_F(MundoPrueba, ARecordMissingItsKeysStillBuildsWithDefaults) {
    // No size, terrain, char, kind or zone id: flat ground, no class, no music.
    World* w = entrar(Dictionary{{"name", "Sin nada"},
                                 {"eid", 3},
                                 {"pos", Array{1.0, 0.0, 1.0}},
                                 {"tuning", Dictionary()},
                                 {"size", Array{"ancho", 2}}});
    // The size in this record is present but has a word where a number belongs, so the build has
    // to cope with a bad value as well as with missing keys.
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->construida());
    EXPECT_EQ(w->_clase, "");
    EXPECT_FALSE(w->yo->zona_segura);
    EXPECT_FALSE(client->reteniendo());
}

// Here char is a string instead of a map. Entry must still finish and stop holding messages, or
// the game would stay behind the loading screen.
TEST_F(MundoPrueba, ARecordThePlayerCannotBeBuiltFromStillEndsTheEntry) {
    World* w = entrar(Dictionary{{"name", "Rota"}, {"char", "no es un mapa"}});
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->construida());
    EXPECT_FALSE(client->reteniendo());
    // Both messages concern casting, so their handlers run in a scene whose player data was
    // unusable. The check that follows is that the scene survives them and is still the current
    // one.
    serve(Protocol::CAST_FX, Dictionary{{"by", 0}, {"skill", "tajo"}});
    serve(Protocol::CAST_FAIL, Dictionary{{"reason", "range"}, {"slot", "lmb"}});
    EXPECT_EQ(tree->current_scene(), w);
}

// leave_state: the countdown and its notices.
struct CasoSalida {
    const char* nombre;
    Dictionary registro;
    // Milliseconds with two special values: -1 expects the countdown cleared to 0, and 0 expects
    // it left as it was.
    int64_t desde_ahora;  // salida_hasta - now; -1: 0 (none)
    const char* aviso;    // "" for none
};

class SalidaTest : public MundoPrueba, public ::testing::WithParamInterface<CasoSalida> {};

TEST_P(SalidaTest, CountdownAndNotices) {
    const CasoSalida& c = GetParam();
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    // A marker value that no row produces, so an untouched countdown can be told from a cleared
    // one.
    hud->salida_hasta = 999;
    // Read before the call because the expected end is this tick count plus the seconds times
    // 1000: 5 seconds gives ahora + 5000.
    const int64_t ahora = int64_t(engine::Clock::ticks_msec());
    w->_on_leave_state(c.registro);
    EXPECT_EQ(hud->salida_hasta, c.desde_ahora < 0    ? 0
                                 : c.desde_ahora == 0 ? 999
                                                      : ahora + c.desde_ahora);
    const auto a = avisos();
    if (std::string(c.aviso).empty()) {
        EXPECT_TRUE(a.empty());
    } else {
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].arg.to_string(), c.aviso);
        EXPECT_EQ(hud->ultimo_color, World::ROJO);
    }
}

// A wait without seconds lasts 10 s. Combat refuses with a notice but leaves the countdown alone,
// a cancel clears it and words the notice by its reason, and an unknown state changes nothing and
// stays silent.
INSTANTIATE_TEST_SUITE_P(
    Casos, SalidaTest,
    ::testing::Values(
        CasoSalida{"espera", {{"state", "wait"}, {"seconds", 5}}, 5000, ""},
        CasoSalida{"espera_por_defecto", {{"state", "wait"}}, 10000, ""},
        CasoSalida{
            "combate", {{"state", "combat"}}, 0, "No puedes cambiar de personaje en combate"},
        CasoSalida{"cancelada_por_ataque",
                   {{"state", "cancel"}, {"reason", "combat"}},
                   -1,
                   "Te han atacado: cambio de personaje cancelado"},
        CasoSalida{"cancelada_por_zona",
                   {{"state", "cancel"}, {"reason", "zone"}},
                   -1,
                   "Cambio de personaje cancelado"},
        CasoSalida{
            "cancelada_sin_motivo", {{"state", "cancel"}}, -1, "Cambio de personaje cancelado"},
        CasoSalida{"estado_ajeno", {{"state", "quizas"}}, 0, ""}),
    [](const ::testing::TestParamInfo<CasoSalida>& i) { return std::string(i.param.nombre); });

TEST_F(MundoPrueba, TheGameMenuAsksToLeaveAndTheCharacterListLeaves) {
    World* w = entrar();
    ASSERT_NE(w, nullptr);
    // Choosing this entry only sends the request. The scene stays until the server answers with
    // the character list, further down.
    hud->menu_pedido.emit("personajes");
    hud->muerte_elegida.emit("city");
    settle(5);
    EXPECT_EQ(recibidos(Protocol::CHAR_LEAVE).size(), 1u);
    const auto revive = recibidos(Protocol::REVIVE);
    ASSERT_EQ(revive.size(), 1u);
    EXPECT_EQ(revive[0].get("mode", "").to_string(), "city");
    // The chat line's focus holds the movement keys.
    hud->chat_foco_entra.emit();
    EXPECT_TRUE(w->yo->bloqueado);
    hud->chat_foco_sale.emit();
    EXPECT_FALSE(w->yo->bloqueado);
    // The list is what makes the world give way to the character scene, so the last checks go
    // through tree and client and not through w.
    serve(Protocol::CHAR_LIST, Dictionary{{"chars", Array()}});
    EXPECT_EQ(tree->current_scene()->get_name(), "Personajes");
    EXPECT_EQ(client->handler_count(Protocol::ENTITY_SPAWN), 0u);  // off_all on leaving
}

// A zone change: messages after enter_zone are held until the next scene is built, then reach
// only its handlers, in the order they came; a second enter_zone among them starts another.
TEST_F(MundoPrueba, HeldMessagesReachTheNextSceneInOrderAndNeverTheOldOne) {
    ASSERT_NE(entrar(zona("prueba")), nullptr);
    // Drops what the first entry logged, so the diary starts with the second scene.
    diario.clear();
    // The five messages are queued and then sent together by flush(), so the later ones arrive
    // while the change begun by the first is still under way.
    enviar(Protocol::ENTER_ZONE, zona("segunda", {{"name", "Segunda"}}));
    enviar(Protocol::TUTORIAL, Dictionary{{"n", 1}});
    enviar(Protocol::BANK, Dictionary{{"n", 2}});
    enviar(Protocol::ENTER_ZONE, zona("tercera", {{"name", "Tercera"}}));
    enviar(Protocol::TUTORIAL, Dictionary{{"n", 3}});
    flush();
    // The count reaches 3 with the first entry and the two changes. Waiting for construida() alone
    // could stop at the second scene, before the change held among its messages had run.
    hasta([&] { return escenas == 3 && mundo() && mundo()->construida(); });
    settle(10);
    std::vector<std::string> visto;
    for (const auto& l : diario) {
        std::string s = l.op;
        // Dictionary arguments get their "n", or 0 when there is none, hence "montar#0"; other
        // arguments add nothing, hence "linea".
        if (l.arg.is_dictionary())
            s += "#" + std::to_string(l.arg.to_dictionary().get("n", 0).to_int());
        visto.push_back(s);
    }
    // The digit before the colon is the scene. Messages 1 and 2 appear under 2, after its welcome
    // line; message 3 came after the second enter_zone and appears under 3 alone. An entry
    // starting with "1:" would mean that the old scene still received something.
    const std::vector<std::string> esperado = {
        "2:montar#0", "2:montar_ventanas#0",  "2:montar_muerte",
        "2:linea",    "2:tutorial_mostrar#1", "2:banco_actualizar#2",
        "3:montar#0", "3:montar_ventanas#0",  "3:montar_muerte",
        "3:linea",    "3:tutorial_mostrar#3",
    };
    EXPECT_EQ(visto, esperado);
    EXPECT_EQ(session->zona().get("zone", "").to_string(), "tercera");
    EXPECT_FALSE(client->reteniendo());
    // One handler after three scenes shows that each scene left took its own handlers with it.
    EXPECT_EQ(client->handler_count(Protocol::TUTORIAL), 1u);
}

}  // namespace
}  // namespace prueba

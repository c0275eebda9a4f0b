// The frame over the player: where the camera is placed, how fast it follows, how a shake decays;
// the render clock drawing the entities behind the server; NPC windows closing with distance, the
// safe circle's notices, the weather over the player, hold-to-walk and the performance meter.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/3d/cpu_particles_3d.h"
#include "tests/world/scene/mundo_prueba.h"
#include "world/scenery/clima.h"

namespace prueba {
namespace {

using Ventana = tolvane::Hud::Ventana;

class MarcoTest : public MundoPrueba {
protected:
    void SetUp() override {
        MundoPrueba::SetUp();
        w = entrar();
        ASSERT_NE(w, nullptr);
        ASSERT_NE(w->camara, nullptr);
    }
    // Where the camera rests for the player's position.
    engine::Vector3 meta() const {
        return w->yo->get_global_position() +
               engine::Vector3(0.0f, 1.0f + 0.78801f * 18.0f, 0.61566f * 18.0f);
    }
    static void cerca(engine::Vector3 a, engine::Vector3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-3);
        EXPECT_NEAR(a.y, b.y, 1e-3);
        EXPECT_NEAR(a.z, b.z, 1e-3);
    }
    World* w = nullptr;
};

TEST_F(MarcoTest, TheCameraStartsOnItsPlaceAndFollowsASixthAFrame) {
    cerca(w->camara->get_position(), meta());
    EXPECT_FLOAT_EQ(w->camara->fov, 38.0f);
    EXPECT_FLOAT_EQ(w->camara->far, 400.0f);
    const engine::Vector3 lejos = meta() + engine::Vector3(6.0f, 0.0f, 0.0f);
    w->camara->set_position(lejos);
    w->_colocar_camara(1.0 / 60.0);
    cerca(w->camara->get_position(), lejos + (meta() - lejos) / 6.0f);
    w->camara->set_position(lejos);
    w->_colocar_camara(0.2);  // a long frame: straight there
    cerca(w->camara->get_position(), meta());
}

TEST_F(MarcoTest, TheStrongestShakeWinsAndDiesOutAtItsPace) {
    w->_temblar(0.3);
    w->_temblar(0.55);
    EXPECT_DOUBLE_EQ(w->_temblor, 0.55);
    // A still frame: the camera stays on its place but for the shake, at most 0.55 x 0.35 an axis.
    w->camara->set_position(meta());
    w->_colocar_camara(0.0);
    const engine::Vector3 d = w->camara->get_position() - meta();
    for (int k = 0; k < 3; ++k) EXPECT_LE(std::abs(d[k]), 0.55f * 0.35f + 1e-5f);
    EXPECT_GT(glm::length(d), 0.0f);
    w->_colocar_camara(0.1);
    w->_colocar_camara(0.1);
    EXPECT_NEAR(w->_temblor, 0.05, 1e-9);
    w->_colocar_camara(0.02);
    EXPECT_LT(w->_temblor, 1e-9);  // gone after 0.22 s
    // Nearby shakes fade with the distance and stop at 22 m.
    const engine::Vector3 p = w->yo->get_global_position();
    w->_temblor_cerca(p + engine::Vector3(11.0f, 0.0f, 0.0f), 1.0);
    EXPECT_NEAR(w->_temblor, 0.7, 1e-6);
    w->_temblor = 0.0;
    w->_temblor_cerca(p + engine::Vector3(22.0f, 0.0f, 0.0f), 1.0);
    EXPECT_DOUBLE_EQ(w->_temblor, 0.0);
    w->_temblar(NAN);
    EXPECT_DOUBLE_EQ(w->_temblor, 0.0);
}

TEST_F(MarcoTest, EntitiesAreDrawnAtTheRenderTimeEveryFrame) {
    w->_on_spawn(aparicion(20, "mob"));
    tolvane::Entidad* e = w->entidades.buscar(20);
    ASSERT_NE(e, nullptr);
    const double t0 = double(engine::Clock::ticks_msec());
    // Samples 1 s apart in server time and in arrival, the server 500 ms ahead of us.
    w->_on_snapshot(Dictionary{{"t", t0 + 500.0}, {"e", Array{20, 0, 0, 0, 1, 100}}});
    while (double(engine::Clock::ticks_msec()) < t0 + 1000.0) cuadro();
    w->_on_snapshot(Dictionary{{"t", t0 + 1500.0}, {"e", Array{20, 1000, 0, 0, 1, 100}}});
    cuadro();
    const double render = double(engine::Clock::ticks_msec()) + w->entidades.desfase() - 75.0;
    EXPECT_NEAR(w->entidades.desfase(), 500.0, 20.0);
    EXPECT_NEAR(e->get_position().x, 10.0 * (render - (t0 + 500.0)) / 1000.0, 0.05);
}

TEST_F(MarcoTest, TheOwnMaximumHitPointsAreNeverBelowOne) {
    hud->hp_max = 250;
    EXPECT_EQ(w->yo_hp_max(), 250);
    hud->hp_max = 0;
    EXPECT_EQ(w->yo_hp_max(), 1);
}

// An NPC 2 m from the player's start on x, then moved to the distance of the case.
TEST_F(MarcoTest, NpcWindowsCloseBeyondEightMetresOrWhenTheirNpcLeaves) {
    const engine::Vector3 p = w->yo->get_global_position();
    struct Caso {
        double distancia;
        bool cierra;
    };
    const Caso casos[] = {{7.9, false}, {8.1, true}};
    for (const Caso& c : casos) {
        w->_on_spawn(aparicion(30, "npc"));
        tolvane::Entidad* npc = w->entidades.buscar(30);
        ASSERT_NE(npc, nullptr);
        // Height does not count: only the ground distance.
        npc->set_global_position(p + engine::Vector3(float(c.distancia), 5.0f, 0.0f));
        hud->abiertas = {Ventana::DIALOGO, Ventana::TABLON, Ventana::BANCO, Ventana::HERRERO};
        hud->npc_dialogo = hud->npc_herrero = hud->npc_tablon = 30;
        hud->banco_registro = Dictionary{{"npc", 30}};
        hud->llamadas.clear();
        w->_cerrar_ventanas_lejos();
        for (const char* op :
             {"ocultar:dialogo", "ocultar:banco", "ocultar:herrero", "ocultar:tablon"})
            EXPECT_EQ(test_support::de(hud->llamadas, op).size(), c.cierra ? 1u : 0u)
                << op << " at " << c.distancia;
        w->_on_despawn(Dictionary{{"id", 30}});
    }
    // Out of view: closed at once; a bank record naming no NPC stays open.
    hud->abiertas = {Ventana::DIALOGO, Ventana::BANCO};
    hud->npc_dialogo = 30;
    hud->banco_registro = Dictionary{};
    hud->llamadas.clear();
    cuadro();
    EXPECT_EQ(test_support::de(hud->llamadas, "ocultar:dialogo").size(), 1u);
    EXPECT_FALSE(hud->ventana_visible(Ventana::DIALOGO));
    EXPECT_TRUE(test_support::de(hud->llamadas, "ocultar:banco").empty());
    EXPECT_TRUE(hud->ventana_visible(Ventana::BANCO));
}

TEST_F(MarcoTest, TheSafeCircleNoticesOncePerCrossing) {
    const engine::Vector3 p = w->yo->get_global_position();
    w->_refugio = Array{double(p.x) + 3.0, double(p.z), 4.0};
    hud->llamadas.clear();
    // Inside from the start: the entering notice on the first frame, and no repeat.
    for (int i = 0; i < 3; ++i) w->_vigilar_refugio();
    auto a = avisos();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].arg.to_string(), World::TXT_ENTRA_REFUGIO);
    EXPECT_FLOAT_EQ(hud->ultimo_color.r, 0.55f);
    w->yo->set_global_position(p + engine::Vector3(-1.5f, 0.0f, 0.0f));  // 4.5 m: out
    for (int i = 0; i < 3; ++i) w->_vigilar_refugio();
    w->yo->set_global_position(p + engine::Vector3(-1.0f, 0.0f, 0.0f));  // 4.0 m: the edge is in
    w->_vigilar_refugio();
    a = avisos();
    ASSERT_EQ(a.size(), 3u);
    EXPECT_EQ(a[1].arg.to_string(), World::TXT_SALE_REFUGIO);
    EXPECT_EQ(a[2].arg.to_string(), World::TXT_ENTRA_REFUGIO);
    // A circle that is not three numbers watches nothing.
    w->_refugio = Array{1.0, "dos", 3.0};
    w->yo->set_global_position(p + engine::Vector3(30.0f, 0.0f, 0.0f));
    w->_vigilar_refugio();
    EXPECT_EQ(avisos().size(), 3u);
}

TEST_F(MarcoTest, EveryFallingEmitterFollowsThePlayerAtItsOwnHeight) {
    auto* padre = w->_raiz;
    ASSERT_NE(padre, nullptr);
    const double alturas[] = {12.0, 20.0};
    const char* nombres[] = {"Caida", "Caida2"};
    for (int i = 0; i < 2; ++i) {
        auto* e = padre->add_child<engine::CPUParticles3D>(nombres[i]);
        e->set_meta(tolvane::Clima::ALTURA, alturas[i]);
    }
    w->_caidas = tolvane::Clima::caidas(padre);
    ASSERT_EQ(w->_caidas.size(), 2u);
    w->yo->set_global_position({9.0f, 1.5f, -4.0f});
    cuadro();
    for (int i = 0; i < 2; ++i) {
        const engine::Vector3 q = w->_caidas[i].get()->get_global_position();
        EXPECT_NEAR(q.x, 9.0f, 1e-4);
        EXPECT_NEAR(q.y, 1.5 + alturas[i], 1e-4);
        EXPECT_NEAR(q.z, -4.0f, 1e-4);
    }
}

TEST_F(MarcoTest, TheTouchStickFeedsThePlayerAndLoneLeavesFallFromTwelveMetres) {
    hud->mv = {0.5f, -1.0f};
    auto* hojas = w->_raiz->add_child<engine::Node3D>("Hojas");
    w->_caidas.clear();
    w->_hojas_caen = engine::Weak<engine::Node3D>(hojas);
    w->yo->set_global_position({3.0f, 2.0f, 5.0f});
    cuadro();
    EXPECT_FLOAT_EQ(w->yo->mando_tactil.x, 0.5f);
    EXPECT_FLOAT_EQ(w->yo->mando_tactil.y, -1.0f);
    const engine::Vector3 q = hojas->get_global_position();
    EXPECT_NEAR(q.x, 3.0f, 1e-4);
    EXPECT_NEAR(q.y, 14.0f, 1e-4);
    EXPECT_NEAR(q.z, 5.0f, 1e-4);
    hud->mv = {0.0f, 0.0f};
    cuadro();
    EXPECT_FLOAT_EQ(w->yo->mando_tactil.x, 0.0f);
}

TEST_F(MarcoTest, HoldToWalkFollowsThePointerAndEndsOnReleaseEvenOverTheSky) {
    const World::Punto a{5.0, 5.0};
    w->_siguiendo = true;
    w->_seguir_cursor(a, true);
    EXPECT_TRUE(w->yo->tiene_destino());
    // A pointer that moved less than 0.25 m asks for no new walk; further, it does.
    w->yo->parar();
    w->_seguir_cursor(a + World::Punto{0.2, 0.0}, true);
    EXPECT_FALSE(w->yo->tiene_destino());
    w->_seguir_cursor(a + World::Punto{0.3, 0.0}, true);
    EXPECT_TRUE(w->yo->tiene_destino());
    // Over the sky while held: still following, nowhere new to go.
    w->_seguir_cursor(std::nullopt, true);
    EXPECT_TRUE(w->_siguiendo);
    w->_seguir_cursor(std::nullopt, false);
    EXPECT_FALSE(w->_siguiendo);
    // No button held in a real frame: a stale follow ends.
    w->_siguiendo = true;
    cuadro();
    EXPECT_FALSE(w->_siguiendo);
}

TEST_F(MarcoTest, TheMeterPrintsNoPeakWhileWarmingUpAndOneLinePerSecond) {
    w->_perf = true;
    World::cifras_vista = [] {
        World::CifrasVista v;
        v.cpu_ms = 3.5;
        v.foco = false;
        v.nodos = 812;
        v.llamadas = 40;
        v.primitivas = 45100;
        return v;
    };
    logs.clear();
    // 120 frames of 30 ms: warming up, no peak; they add up to 3.6 s, three second lines.
    for (int i = 0; i < 120; ++i) w->_medir_cuadro(0.030);
    EXPECT_FALSE(logs.contains("[perf] PICO"));
    size_t segundos = 0;
    for (const std::string& l : logs.texts())
        if (l.rfind("[perf] ", 0) == 0) ++segundos;
    EXPECT_EQ(segundos, 3u);
    EXPECT_TRUE(logs.contains("[perf] 34 fps peor=30.0ms apariciones=0 entidades=0 nodos=812"));
    EXPECT_TRUE(logs.contains("llamadas=40 45.1k prim"));
    logs.clear();
    w->_medir_cuadro(0.020);  // short: no peak
    w->_medir_cuadro(0.030);
    const auto lineas = logs.texts();
    ASSERT_EQ(lineas.size(), 1u);
    EXPECT_EQ(lineas[0].rfind("[perf] PICO 30.0ms (VENTANA SIN FOCO) cpu=3.5ms gpu=n/d", 0), 0u)
        << lineas[0];
    World::cifras_vista = nullptr;
}

TEST_F(MarcoTest, APeakCountsTheFramesEventsButSnapshotsAndTheDefaultFiguresAreReal) {
    client->set_registrar(true);
    const double t0 = double(engine::Clock::ticks_msec());
    enviar(Protocol::TUTORIAL, Dictionary{{"n", 1}});
    enviar(Protocol::TUTORIAL, Dictionary{{"n", 2}});
    enviar("snapshot", Dictionary{{"t", t0}, {"e", Array{}}});
    flush();
    settle(5);
    w->_perf = true;
    w->_perf_cuadros = 500;  // well past the warm-up
    logs.clear();
    w->_medir_cuadro(0.040);
    w->_medir_cuadro(0.040);  // the log was read: nothing new to count
    const auto lineas = logs.texts();
    ASSERT_EQ(lineas.size(), 2u);
    EXPECT_NE(lineas[0].find(" eventos: tutorial×2"), std::string::npos) << lineas[0];
    EXPECT_EQ(lineas[0].find("snapshot"), std::string::npos);
    EXPECT_EQ(lineas[1].find("eventos"), std::string::npos) << lineas[1];
    // Without a window: no timings, the tree's own counts.
    EXPECT_NE(lineas[0].find("cpu=n/d gpu=n/d"), std::string::npos) << lineas[0];
    logs.clear();
    for (int i = 0; i < 30; ++i) w->_medir_cuadro(0.040);
    ASSERT_TRUE(logs.contains("[perf] 25 fps peor=40.0ms"));
    EXPECT_FALSE(logs.contains(" nodos=0 "));
    EXPECT_FALSE(logs.contains(" objetos=0 "));
}

}  // namespace
}  // namespace prueba

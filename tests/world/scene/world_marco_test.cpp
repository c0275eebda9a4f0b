// The camera over the player: where it is placed, how fast it follows, how a shake decays; and
// the render clock drawing the entities behind the server.

#include <gtest/gtest.h>

#include <cmath>

#include "tests/world/scene/mundo_prueba.h"

namespace prueba {
namespace {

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

}  // namespace
}  // namespace prueba

// The strike primitives in a real window on black: the slash's head and tail, a wave draped on a
// slope, a beam turned to the game camera, a trail bright at its head (loose pixel checks, Mesa's
// software renderer under Xvfb).

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/core/log.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/world/scenery/gl/efectos_ventana.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/efectos.h"

using namespace engine;
using tolvane::Efectos;

namespace {

constexpr Vector2i SIZE{240, 240};
// From the ground toward the game camera.
const Vector3 VISTA = glm::normalize(Vector3(0.0f, 0.82f, 0.57f));

class EfectosPrimitivasPantallaTest : public prueba::EfectosVentana {
protected:
    void SetUp() override { abrir("efectos_primitivas"); }
};

}  // namespace

TEST_F(EfectosPrimitivasPantallaTest, RibbonProgramsBuild) {
    Render3D pass;
    for (const char* codigo : {Efectos::SH_TAJO, Efectos::SH_ESTELA}) {
        LogCapture log;
        EXPECT_TRUE(pass.prepare(*Efectos::_material(codigo, Color(1, 1, 1))));
        EXPECT_TRUE(log.warnings().empty()) << log.warnings()[0];
    }
}

TEST_F(EfectosPrimitivasPantallaTest, SlashShowsItsHeadAndAFadingTailOnly) {
    constexpr float R = 3.0f, GRADOS = 180.0f;
    MeshInstance3D* t = Efectos::tajo(escena, {}, 0.0f, R, GRADOS, Color(1.0f, 0.3f, 0.1f), 0.0f);
    ASSERT_NE(t, nullptr);
    auto mat = std::dynamic_pointer_cast<ShaderMaterial>(t->get_material_override());
    mat->set_shader_parameter("cabeza", 0.5);
    // A point of the ribbon at arc fraction u, across fraction v.
    auto punto = [&](float u, float v) {
        const float ang = glm::radians(GRADOS) * (0.5f - u), r = R * (0.35f + 0.65f * v);
        return Vector3(-std::sin(ang) * r, 0.0f, -std::cos(ang) * r);
    };
    Image shot = draw();
    const float cabeza = brillo(en(shot, punto(0.48f, 0.8f)));
    const float cola = brillo(en(shot, punto(0.1f, 0.8f)));
    EXPECT_GT(cabeza, 0.8f) << "full strength just behind the head";
    EXPECT_GT(cabeza, cola + 0.3f) << "the tail fades";
    EXPECT_LT(brillo(en(shot, punto(0.75f, 0.8f))), 0.02f) << "nothing ahead of the head";
    EXPECT_GT(en(shot, punto(0.45f, 0.8f)).r, en(shot, punto(0.45f, 0.8f)).b) << "the class colour";
    EXPECT_LT(brillo(en(shot, {0.0f, 0.0f, 0.0f})), 0.02f) << "the hollow inside the ring";
}

TEST_F(EfectosPrimitivasPantallaTest, WaveDrapesOverASlope) {
    // From far along the view direction with a narrow lens, so lines of sight are near parallel.
    mirar(VISTA * 30.0f);
    camara->fov = 20.0f;
    // Rising 1 m per metre toward +x.
    prueba::Rejilla r;
    r.nx = r.nz = 21;
    r.ox = r.oz = -10.0f;
    r.altura = [](int i, int) { return float(i) - 10.0f; };
    // A thin front, so what shows through a flat ring's spot is off the draped one.
    MeshInstance3D* o = Efectos::onda(escena, {}, 3.0f, Color(1.0f, 0.2f, 0.1f), 0.45f, 0.0f, 0.1f);
    ASSERT_NE(o, nullptr);
    auto mat = std::dynamic_pointer_cast<ShaderMaterial>(o->get_material_override());
    mat->set_shader_parameter("t", 0.6);  // the ring at 1.8 m
    Image llano = draw();
    prueba::terreno(r)->publicar_alturas();
    Image posado = draw();
    tolvane::Terreno::cargar("", {10.0f, 10.0f})->publicar_alturas();  // draping off again
    for (float x : {1.8f, -1.8f}) {
        const Vector3 suelo{x, x + 0.07f, 0.0f}, plano{x, 0.08f, 0.0f};
        EXPECT_GT(en(llano, plano).r, 0.4f) << x;
        EXPECT_GT(en(posado, suelo).r, 0.4f) << x << ": on the slope";
        EXPECT_LT(en(llano, suelo).r, 0.5f * en(posado, suelo).r) << x;
    }
}

TEST_F(EfectosPrimitivasPantallaTest, BeamTurnsItsFaceToTheGameCamera) {
    mirar(VISTA * 10.0f);
    // Upright: a quad in a fixed vertical plane could show the camera its edge.
    ASSERT_NE(Efectos::_haz(escena, {0, 0, 0}, {0, 4, 0}, 0.8f, Color(0.2f, 0.4f, 1.0f), 1.0f),
              nullptr);
    Image shot = draw();
    EXPECT_GT(brillo(en(shot, {0.0f, 2.0f, 0.0f})), 2.0f) << "its white-hot core";
    EXPECT_GT(brillo(en(shot, {0.25f, 2.0f, 0.0f})), 0.1f) << "its full width shows";
    EXPECT_LT(brillo(en(shot, {1.0f, 2.0f, 0.0f})), 0.02f) << "beside it";
}

TEST_F(EfectosPrimitivasPantallaTest, TrailIsBrightAtItsHeadAndFadesToItsTail) {
    MeshInstance3D* e = Efectos::_estela(escena, 0.8f, Color(0.3f, 0.95f, 0.3f));
    ASSERT_NE(e, nullptr);
    Efectos::_tender(e, {0.0f, 0.0f, -3.0f}, {0.0f, 0.0f, 3.0f});
    Image shot = draw();
    const float cabeza = brillo(en(shot, {0.0f, 0.0f, -2.6f}));
    EXPECT_GT(cabeza, 1.0f);
    EXPECT_GT(cabeza, brillo(en(shot, {0.0f, 0.0f, 2.6f})) + 0.5f);
    EXPECT_LT(brillo(en(shot, {0.0f, 0.0f, 3.5f})), 0.02f) << "past the tail";
    EXPECT_LT(brillo(en(shot, {0.7f, 0.0f, -2.0f})), 0.02f) << "beside it";
}

TEST_F(EfectosPrimitivasPantallaTest, SmokePuffsFaceTheCameraAsSoftDiscs) {
    // Each puff is an upright square: seen from above only a camera-facing one shows.
    Efectos::_azar().set_seed(3);
    Efectos::onda_humo(escena, {}, 2.0f, Color(0.8f, 0.7f, 0.6f));
    Image shot = draw();
    EXPECT_GT(brillo(en(shot, {0.0f, 0.3f, 0.0f})), 0.5f) << "the puffs start near the centre";
    EXPECT_LT(brillo(en(shot, {2.0f, 0.0f, 2.0f})), 0.02f) << "nothing yet where they blow to";
}

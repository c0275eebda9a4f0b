// Object bodies in a real window (Mesa's software renderer under Xvfb): an open chest, loot of
// every rarity, a coin stack, the three gather nodes and the rift orb on a lit floor. Beams
// brighten the sky behind them more as the rarity grows; the orb's core stays dark inside its
// bright rim. TOLVANE_CAPTURAS=<folder> keeps the picture for a look by eye.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"
#include "tests/world/actors/cuerpo_prueba.h"
#include "world/actors/cuerpo.h"

using namespace engine;
using tolvane::Cuerpo;

namespace {

constexpr Vector2i TAM{640, 360};

class CuerpoObjetosPantallaTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        Clock::use_manual();
        if (!open_window("cuerpo_objetos", TAM)) GTEST_SKIP() << "no display";
        Render3D::install();
        prueba::cargar_modelos_de_desarrollo();
        escena = _tree->root()->add_child<Node3D>("Escena");
        auto env = Environment::create();
        env->background_mode = Environment::BG_COLOR;
        env->background_color = Color(0.02f, 0.02f, 0.04f);
        env->ambient_light_source = Environment::AMBIENT_COLOR;
        env->ambient_light_color = Color(0.3f, 0.3f, 0.32f);
        escena->add_child<WorldEnvironment>("Entorno")->set_environment(env);
        camara = escena->add_child<Camera3D>("Camara");
        camara->set_position({0.0f, 2.2f, 7.0f});
        camara->look_at({0.0f, 1.4f, -0.5f});
        camara->make_current();
        auto* sol = escena->add_child<DirectionalLight3D>("Sol");
        sol->set_position({2.0f, 6.0f, 5.0f});
        sol->look_at({0.0f, 0.0f, 0.0f});
        sol->energy = 0.8f;
        auto suelo = StandardMaterial3D::create();
        suelo->albedo_color = Color(0.32f, 0.34f, 0.3f);
        auto* piso = escena->add_child<MeshInstance3D>("Suelo");
        piso->set_mesh(
            PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(24.0f, 14.0f)), suelo, "suelo"));
    }
    void TearDown() override {
        _tree.reset();
        Paths::set_res_root({});
        GlWindowTest::TearDown();
    }
    Cuerpo* cuerpo(const std::function<void(Cuerpo&)>& preparar, Vector3 donde) {
        auto* c = escena->add_child<Cuerpo>();
        c->set_position(donde);
        preparar(*c);
        return c;
    }
    void pasar(double s) {
        for (double t = 0.0; t < s - 1e-9; t += 1.0 / 60.0) {
            Clock::advance(1.0 / 60.0);
            _tree->frame(1.0 / 60.0);
        }
    }
    Image draw() {
        LogCapture log;
        _renderer->render_frame(*_tree);
        Image shot = _renderer->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        for (const auto& w : log.warnings()) ADD_FAILURE() << w;
        return shot;
    }
    Color en(const Image& img, Vector3 p) const {
        const Vector2 s = camara->unproject_position(p, Vector2(TAM));
        return img.get_pixel(int(s.x), int(s.y));
    }
    static float brillo(const Color& c) { return c.r + c.g + c.b; }

    std::unique_ptr<SceneTree> _tree = std::make_unique<SceneTree>();
    Node3D* escena = nullptr;
    Camera3D* camara = nullptr;
};

}  // namespace

TEST_F(CuerpoObjetosPantallaTest, ARowOfObjectBodies) {
    // Back row: the open chest, the three gather nodes and the orb; front row: loot 0..4, coins.
    Cuerpo* cofre = cuerpo([](Cuerpo& c) { c.preparar_cofre(4, Color(1.0f, 0.6f, 0.18f)); },
                           {-4.6f, 0.0f, -1.5f});
    cofre->abrir_tapa(false);
    const char* recursos[] = {"chatarra", "hierro", "veta"};
    for (int i = 0; i < 3; ++i)
        cuerpo([&](Cuerpo& c) { c.preparar_recurso(recursos[i]); },
               {-2.4f + 1.7f * float(i), 0.0f, -1.5f});
    cuerpo([](Cuerpo& c) { c.preparar_monstruo("orbe_grieta"); }, {3.6f, 0.0f, -2.5f});
    const Vector3 botin0{-3.5f, 0.0f, 1.6f};
    for (int r = 0; r <= 4; ++r)
        cuerpo(
            [&](Cuerpo& c) {
                c.preparar_botin(Dictionary{{"id", "b"}, {"rareza", int64_t(r)}});
            },
            botin0 + Vector3(1.3f * float(r), 0.0f, 0.0f));
    const Vector3 monedas = botin0 + Vector3(1.3f * 5.0f, 0.0f, 0.0f);
    cuerpo([](Cuerpo& c) { c.preparar_botin(); }, monedas);
    pasar(0.3);
    const Image shot = draw();
    if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
        Paths::set_user_root(dir);
        shot.save_png("user://cuerpo_objetos.png");
    }

    // 1.5 m up every beam shows and the coins have none; only the tall beams reach 4 m.
    const Vector3 arriba(0.0f, 1.5f, 0.0f), cima(0.0f, 4.0f, 0.0f);
    const float fondo = brillo(en(shot, monedas + arriba));
    for (int r = 0; r <= 4; ++r) {
        SCOPED_TRACE(r);
        const Vector3 b = botin0 + Vector3(1.3f * float(r), 0.0f, 0.0f);
        EXPECT_GT(brillo(en(shot, b + arriba)), fondo + 0.1f);
        const float en_cima =
            brillo(en(shot, b + cima)) - brillo(en(shot, b + cima + Vector3(0.3f, 0, 0)));
        if (r >= 3)
            EXPECT_GT(en_cima, 0.1f);
        else
            EXPECT_NEAR(en_cima, 0.0f, 0.05f);
    }
    // The rift orb (its centre 2.1 m up): a dark core inside a bright rim.
    const Vector3 orbe{3.6f, 2.1f, -2.5f};
    EXPECT_LT(brillo(en(shot, orbe)) + 0.3f, brillo(en(shot, orbe + Vector3(1.12f, 0, 0))));
}

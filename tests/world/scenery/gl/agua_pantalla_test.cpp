// The water in a real window: where the shore hides it, its foam and the lava look. Loose
// checks on pixels of a top-down view; TOLVANE_CAPTURAS=<folder> keeps the pictures.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/test_env.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/agua.h"
#include "world/scenery/malla_suelo.h"
#include "world/scenery/terreno.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{320, 200};
// High enough that half-float heights would round by 3 cm.
constexpr float NIVEL = 40.0f;

// Mean colour of the columns whose world x lies in [x0, x1] (middle rows only), for a camera
// 24 m straight above x = 0 with a 60 degree vertical field (looking down, +x is on the left).
Color franja(const Image& img, float x0, float x1) {
    const float medio = 24.0f * std::tan(glm::radians(30.0f)) * float(SIZE.x) / float(SIZE.y);
    auto columna = [&](float x) { return int((0.5f - x / medio * 0.5f) * float(SIZE.x)); };
    double s[3] = {0, 0, 0};
    int n = 0;
    for (int y = SIZE.y / 2 - 30; y < SIZE.y / 2 + 30; ++y)
        for (int x = columna(x1); x <= columna(x0); ++x, ++n) {
            Color c = img.get_pixel(x, y);
            s[0] += c.r, s[1] += c.g, s[2] += c.b;
        }
    return Color(float(s[0] / n), float(s[1] / n), float(s[2] / n));
}

// Share of the same pixels that glow orange: bright red well above blue.
float ascuas(const Image& img, float x0, float x1) {
    const float medio = 24.0f * std::tan(glm::radians(30.0f)) * float(SIZE.x) / float(SIZE.y);
    auto columna = [&](float x) { return int((0.5f - x / medio * 0.5f) * float(SIZE.x)); };
    int n = 0, si = 0;
    for (int y = SIZE.y / 2 - 30; y < SIZE.y / 2 + 30; ++y)
        for (int x = columna(x1); x <= columna(x0); ++x, ++n) {
            Color c = img.get_pixel(x, y);
            si += c.r > 0.8f && c.r > c.b + 0.4f;
        }
    return float(si) / float(n);
}

float distancia(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

float luz(const Color& c) {
    return c.r + c.g + c.b;
}

class AguaPantallaTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        Paths::set_res_root(test_support::source_dir() / "assets");
        if (!open_window("agua", SIZE)) return;
        Render3D::install();
        // 41 x 21 vertices of 1 m from (-20, -10): 10 cm above the level up to x = -6, then
        // down 12 cm a metre, so the waterline runs near x = -5.8 and the far side is deep.
        prueba::Rejilla r;
        r.nx = 41;
        r.nz = 21;
        r.ox = -20.0f;
        r.oz = -10.0f;
        r.altura = [](int i, int) {
            return NIVEL + 0.10f - (i > 14 ? 0.12f * float(i - 14) : 0.0f);
        };
        _terreno = prueba::terreno(r);
        _terreno->publicar_alturas();
    }
    void TearDown() override {
        _tree.reset();
        GlWindowTest::TearDown();
        Paths::set_res_root({});
    }

    // The ground (with the map's water), a sun straight down and a camera above x = 0.
    Node3D* escena(const Dictionary& mapa) {
        if (_escena) _escena->queue_free();
        _tree->frame(0.016);
        _escena = _tree->root()->add_child<Node3D>("escena");
        auto env = Environment::create();
        env->background_mode = Environment::BG_COLOR;
        env->background_color = Color(0, 0, 0);
        env->ambient_light_source = Environment::AMBIENT_COLOR;
        env->ambient_light_color = Color(0.4f, 0.4f, 0.4f);
        _escena->add_child<WorldEnvironment>("env")->set_environment(env);
        _escena->add_child<DirectionalLight3D>("sol")->set_rotation_degrees({-90, 0, 0});
        _escena->add_child(tolvane::MallaSuelo::malla(*_terreno, false, false, mapa));
        auto* cam = _escena->add_child<Camera3D>("cam");
        cam->fov = 60.0f;
        cam->set_position({0, NIVEL + 24.0f, 0.01f});
        cam->look_at({0, NIVEL, 0});
        cam->make_current();
        return _escena;
    }

    Image draw(const std::string& nombre) {
        _renderer->render_frame(*_tree);
        Image shot = _renderer->capture_frame();
        _display->present();
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png("user://agua_" + nombre + ".png");
        }
        return shot;
    }

    std::shared_ptr<tolvane::Terreno> _terreno;
    std::unique_ptr<SceneTree> _tree = std::make_unique<SceneTree>();
    Node3D* _escena = nullptr;
};

}  // namespace

TEST_F(AguaPantallaTest, HiddenOverTheShoreFoamAtTheWaterlineDeepFarOut) {
    escena(Dictionary{});
    const Image seco = draw("seco");
    LogCapture log;
    auto* s = escena(Dictionary{{"agua", double(NIVEL)}});
    ASSERT_TRUE(s->find_child("Agua"));
    const Image mojado = draw("mojado");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (const auto& w : log.warnings()) EXPECT_EQ(w.find("GL:"), std::string::npos) << w;

    // 10 cm above the level: the ground as it was, though waves rise 16 cm over it.
    const Color alto_seco = franja(seco, -18.0f, -9.0f), alto = franja(mojado, -18.0f, -9.0f);
    EXPECT_LT(distancia(alto, alto_seco), 0.03f) << "the shore hides the water";
    // Far out: deep water, bluer than the ground it covers.
    const Color hondo = franja(mojado, 10.0f, 18.0f), hondo_seco = franja(seco, 10.0f, 18.0f);
    EXPECT_GT(distancia(hondo, hondo_seco), 0.1f);
    EXPECT_GT(hondo.b, hondo.r + 0.05f) << hondo.r << " " << hondo.g << " " << hondo.b;
    // At the waterline: foam, brighter than the deep water.
    const Color espuma = franja(mojado, -5.8f, -3.8f);
    EXPECT_GT(luz(espuma), luz(hondo) + 0.3f) << luz(espuma) << " vs " << luz(hondo);
}

TEST_F(AguaPantallaTest, LavaSheetGlowsOrangeAndOpaque) {
    auto* s = escena(Dictionary{});
    const Dictionary hoja{{"borde", Array{Array{6, -6}, Array{18, -6}, Array{18, 6}, Array{6, 6}}},
                          {"y", double(NIVEL) - 0.5}};
    ASSERT_TRUE(tolvane::Agua::lamina(*s, hoja, Dictionary{{"agua_tono", "lava"}}));
    LogCapture log;
    const Image shot = draw("lava");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    for (const auto& w : log.warnings()) EXPECT_EQ(w.find("GL:"), std::string::npos) << w;
    // Glowing veins and pools over a dark crust; the grass beside it has none.
    EXPECT_GT(ascuas(shot, 8.0f, 16.0f), 0.08f);
    EXPECT_EQ(ascuas(shot, -18.0f, -9.0f), 0.0f);
    const Color lava = franja(shot, 8.0f, 16.0f);
    EXPECT_GT(lava.r, lava.b + 0.1f) << lava.r << " " << lava.g << " " << lava.b;
}

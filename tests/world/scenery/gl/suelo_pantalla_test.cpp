// The development zones' ground in a real window: runs under Xvfb with Mesa's software renderer
// in CTest, and skips where no display can be opened.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>

#include "engine/3d/camera_3d.h"
#include "engine/3d/decal.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/gl_textures.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/test_env.h"
#include "tests/world/scenery/terreno_prueba.h"
#include "world/scenery/malla_suelo.h"
#include "world/scenery/material_suelo.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;

namespace {

// The tests index captured pictures with this size, so a capture must have the same dimensions.
// The middle pixel they sample is (160, 100).
constexpr Vector2i SIZE{320, 200};

struct Region {
    Color mean;
    float spread = 0.0f;  // mean distance of a pixel's colour from the region's mean
};

// Measures rows y0 up to but not including y1, across the full width. It takes two passes because
// the spread needs the finished mean. At least one row is required: with n at 0 the divisions give
// NaN.
Region region(const Image& img, int y0, int y1) {
    Region r;
    double s[3] = {0, 0, 0};
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.get_width(); ++x, ++n) {
            Color c = img.get_pixel(x, y);
            s[0] += c.r, s[1] += c.g, s[2] += c.b;
        }
    r.mean = Color(float(s[0] / n), float(s[1] / n), float(s[2] / n));
    double d = 0.0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < img.get_width(); ++x) {
            Color c = img.get_pixel(x, y);
            // The three channel differences are added, not averaged: a region half black and half
            // white has mean 0.5 per channel and spread 1.5.
            d += std::abs(c.r - r.mean.r) + std::abs(c.g - r.mean.g) + std::abs(c.b - r.mean.b);
        }
    r.spread = float(d / n);
    return r;
}

// Runs from 0 for equal colours to 3 between black and white, for channels within 0 to 1. Alpha is
// ignored.
float distance(const Color& a, const Color& b) {
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// Unlike the effects fixture, this one prepares no scene and its draw() checks neither GL errors
// nor warnings, so each test builds its own nodes and opens a LogCapture where it needs one.
class SueloPantallaTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        Paths::set_res_root(test_support::source_dir() / "assets");
        if (!open_window("suelo", SIZE)) return;
        Render3D::install();
    }
    void TearDown() override {
        // Frees the scene before the base class's teardown runs. Left to the member's own
        // destructor, the tree would outlive that teardown.
        _tree.reset();
        GlWindowTest::TearDown();
        // The resource root is static and outlasts the fixture, and one test points it at a
        // temporary folder.
        Paths::set_res_root({});
    }

    Image draw() {
        _renderer->render_frame(*_tree);
        // The picture is read back before presenting, since an OpenGL buffer swap leaves the back
        // buffer's content undefined.
        Image shot = _renderer->capture_frame();
        _display->present();
        return shot;
    }

    std::unique_ptr<SceneTree> _tree = std::make_unique<SceneTree>();
};

}  // namespace

TEST_F(SueloPantallaTest, DevelopmentZonesShowSkyAboveAVariedGround) {
    for (const char* zona : {"campos", "ciudad"}) {
        auto* vista = static_cast<tolvane::VistaSuelo*>(
            _tree->root()->add_child(std::make_unique<tolvane::VistaSuelo>(zona)));
        // A failed ASSERT leaves the whole test, so the remaining zone is not tried. The EXPECT
        // checks below let the loop go on.
        ASSERT_FALSE(vista->terreno()->plano()) << zona;
        LogCapture log;
        Image shot = draw();
        ASSERT_EQ(shot.get_width(), SIZE.x);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << zona;
        // Only warnings that contain "GL:" fail here. Others are tolerated, and those logged while
        // the view was being built came before the capture.
        for (const auto& w : log.warnings())
            EXPECT_EQ(w.find("GL:"), std::string::npos) << zona << ": " << w;
        // The camera looks down at the zone's centre: sky in the top rows, ground below.
        Region sky = region(shot, 0, 8);
        Region ground = region(shot, SIZE.y / 2, SIZE.y);
        EXPECT_GT(sky.mean.r + sky.mean.g + sky.mean.b, 0.3f) << zona << ": not a black frame";
        EXPECT_GT(ground.mean.r + ground.mean.g + ground.mean.b, 0.15f) << zona;
        EXPECT_GT(distance(sky.mean, ground.mean), 0.15f) << zona << ": sky and ground differ";
        EXPECT_LT(sky.spread, 0.1f) << zona << ": the sky is smooth";
        EXPECT_GT(ground.spread, 0.02f) << zona << ": the ground's colour varies";
        // For a look by eye: TOLVANE_CAPTURAS=<folder> keeps the pictures.
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png(std::string("user://suelo_") + zona + ".png");
        }
        // The removal is queued, so a tree frame has to run before the next zone's view joins the
        // root. Otherwise both views could be in the same picture.
        vista->queue_free();
        _tree->frame(0.016);
    }
}

TEST_F(SueloPantallaTest, GroundDecalPaintsTheGroundOnly) {
    auto* vista = static_cast<tolvane::VistaSuelo*>(
        _tree->root()->add_child(std::make_unique<tolvane::VistaSuelo>("campos")));
    vista->encuadrar(0.01f, 40.0f);  // straight down at the centre
    Image before = draw();
    auto* d = vista->add_child<Decal>("Aviso");
    Vector3 c = vista->camara()->get_global_position();
    // Placed at the terrain's height directly below the camera, so the decal falls on the middle
    // pixel compared below.
    d->set_position({c.x, float(vista->terreno()->altura(c.x, c.z)), c.z});
    d->size = {12.0f, 20.0f, 12.0f};
    d->modulate = Color(1.0f, 0.0f, 0.0f, 1.0f);
    d->cull_mask = layer_bit(tolvane::MallaSuelo::CAPA_SUELO);
    Image painted = draw();
    Color a = before.get_pixel(SIZE.x / 2, SIZE.y / 2),
          b = painted.get_pixel(SIZE.x / 2, SIZE.y / 2);
    // Compared with the unpainted picture rather than a fixed red, so the ground's own colour
    // doesn't matter: from 0.3 it must rise above 0.4.
    EXPECT_GT(b.r - a.r, 0.1f) << "the ground under the decal turns red";
    // A mask of another layer paints nothing.
    d->cull_mask = layer_bit(5);
    // Nothing but the mask has changed since the painted picture, so a return to the first colour
    // shows that the mask alone keeps the decal off.
    Image masked = draw();
    EXPECT_LT(distance(masked.get_pixel(SIZE.x / 2, SIZE.y / 2), a), 0.05f);
}

TEST_F(SueloPantallaTest, GameShadersCompileAndABrokenOneFallsBackNamed) {
    // A pass outside the renderer's frame, on the same context: the engine's own programs
    // (shadow, sky, decals, glow, tone mapping) build with it, then the standard material.
    LogCapture engine_log;
    GlTextures textures;
    Render3D pass;
    auto standard = StandardMaterial3D::create();
    EXPECT_TRUE(pass.prepare(*standard));
    standard->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA_SCISSOR);
    EXPECT_TRUE(pass.prepare(*standard));
    // The streamed message is evaluated only when the check fails, which is when the list has a
    // first element to index.
    EXPECT_TRUE(engine_log.warnings().empty()) << engine_log.warnings()[0];
    auto flat = tolvane::Terreno::cargar("", {10.0f, 10.0f});
    // Every variant of the ground shader: one program per combination of its mode switches.
    auto m = tolvane::MaterialSuelo::_material(*flat, false);
    const auto& modos = m->get_shader()->specialized();
    ASSERT_GE(modos.size(), size_t(4));
    // Bit i of the counter sets switch i. Four switches give 16 variants, and variant 5 (binary
    // 0101) turns on switches 0 and 2 only.
    for (uint32_t bits = 0; bits < (1u << modos.size()); ++bits) {
        for (size_t i = 0; i < modos.size(); ++i)
            m->set_shader_parameter(modos[i], bool((bits >> i) & 1u));
        LogCapture log;
        EXPECT_TRUE(pass.prepare(*m)) << "variant " << bits;
        EXPECT_TRUE(log.warnings().empty()) << log.warnings()[0];
    }
    // The ground fits the texture units GL 3.3 promises, with the engine's own two.
    int samplers = 0;
    // Stepping p past each match keeps find from returning the same position forever. The count is
    // of text matches, and the limit below allows 14 of them.
    for (size_t p = 0;
         (p = m->get_shader()->get_code().find("uniform sampler", p)) != std::string::npos; ++p)
        ++samplers;
    EXPECT_LE(samplers + 2, 16);
    auto broken =
        ShaderMaterial::create(Shader::create("roto", "void fragment() {\n  ALBEDO = nada;\n}\n"));
    LogCapture log;
    EXPECT_FALSE(pass.prepare(*broken));
    // Exactly one warning: a broken program must be reported once, not once per stage or attempt.
    ASSERT_EQ(log.warnings().size(), size_t(1));
    EXPECT_NE(log.warnings()[0].find("roto"), std::string::npos) << log.warnings()[0];
    // The bad name is on the second line of the text passed in, so code put in front of it must
    // not shift the reported line number.
    EXPECT_NE(log.warnings()[0].find("0:2"), std::string::npos) << "the game text's own line";
}

TEST_F(SueloPantallaTest, TexturedGroundSamplesItsLayerArrays) {
    // Every colour photograph of the "bosque" row a plain blue: the ground must come out blue.
    // Its roughness photographs fully rough, so that the sun straight above the camera puts no
    // highlight on the middle of the view.
    test_support::TempDir res;
    std::filesystem::create_directories(res.path() / "texturas");
    Paths::set_res_root(res.path());
    for (const char* capa : {"rocky_terrain_02", "sparse_grass", "rocky_trail", "rock_face_03"})
        for (const char* sufijo : {"_diff.jpg", "_nor.jpg", "_rough.jpg"}) {
            Image img = Image::create(8, 8, Image::FORMAT_RGBA8);
            const std::string s = sufijo;
            // In a normal map (0.5, 0.5, 1.0) encodes an unbent surface normal, so the relief adds
            // no shading of its own.
            img.fill(s == "_nor.jpg"     ? Color(0.5f, 0.5f, 1.0f)
                     : s == "_rough.jpg" ? Color(1.0f, 1.0f, 1.0f)
                                         : Color(0.1f, 0.2f, 0.9f));
            ASSERT_TRUE(img.save_png(std::string("res://texturas/") + capa + sufijo));
        }
    prueba::Rejilla r;
    r.nx = r.nz = 21;
    r.ox = r.oz = -10.0f;
    auto t = tolvane::Terreno::desde_bytes(prueba::qzt(r), "bosque", {0, 0}, "bosque.qzt");
    auto* scene = _tree->root()->add_child<Node3D>("scene");
    auto env = Environment::create();
    env->background_mode = Environment::BG_COLOR;
    env->background_color = Color(0, 0, 0);
    env->ambient_light_source = Environment::AMBIENT_COLOR;
    env->ambient_light_color = Color(0.3f, 0.3f, 0.3f);
    scene->add_child<WorldEnvironment>("env")->set_environment(env);
    scene->add_child<DirectionalLight3D>("sun")->set_rotation_degrees({-90, 0, 0});
    // Must stay the third child added, because get_child(2) below picks the ground by position.
    scene->add_child(tolvane::MallaSuelo::malla(*t));
    auto* cam = scene->add_child<Camera3D>("cam");
    // The slight z offset keeps the view from being exactly vertical, where look_at could not
    // derive a roll from a vertical up axis.
    cam->set_position({0, 8, 0.01f});
    cam->look_at({0, 0, 0});
    cam->make_current();
    auto* suelo = dynamic_cast<MeshInstance3D*>(scene->get_child(2));
    ASSERT_TRUE(suelo);
    auto* m = dynamic_cast<ShaderMaterial*>(suelo->get_mesh()->get_surface(0).material.get());
    // Checked before drawing: if the material had fallen back to its untextured mode, the pixel's
    // colour would say nothing about the layer arrays.
    ASSERT_TRUE(m && m->get_shader_parameter("texturas").to_bool());
    LogCapture log;
    Image shot = draw();
    EXPECT_TRUE(log.warnings().empty()) << (log.warnings().empty() ? "" : log.warnings()[0]);
    Color c = shot.get_pixel(SIZE.x / 2, SIZE.y / 2);
    // The photographs hold blue 0.8 above red and 0.7 above green. The smaller margins leave room
    // for lighting and tone mapping.
    EXPECT_GT(c.b, c.r + 0.2f) << c.r << " " << c.g << " " << c.b;
    EXPECT_GT(c.b, c.g + 0.1f) << c.r << " " << c.g << " " << c.b;
}

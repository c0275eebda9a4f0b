// The 3D view's multisampling and render scale in a real window (Xvfb with Mesa's software
// renderer in CTest; skipped where no display opens).

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/gfx/view_3d_settings.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/image_checks.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};

// A white unlit card turned 30 degrees about the view axis on black: without multisampling or
// scaling every pixel is either white or black, so grey pixels come only from its slanted edges.
class View3DWindowTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        if (!open_window("3d view test", SIZE)) return;
        build();
    }
    void build() {
        Render3D::install();
        Node3D* scene = _tree.root()->add_child<Node3D>("scene");
        auto env = Environment::create();
        env->background_mode = Environment::BG_COLOR;
        env->background_color = Color(0, 0, 0);
        scene->add_child<WorldEnvironment>("env")->set_environment(env);
        auto* cam = scene->add_child<Camera3D>("cam");
        cam->set_position({0, 0, 5});
        cam->make_current();
        auto white = StandardMaterial3D::create();
        white->unshaded = true;
        auto* card = scene->add_child<MeshInstance3D>("card");
        card->set_mesh(
            PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(2.0f, 2.0f, 0.1f)), white));
        card->set_rotation_degrees({0, 0, 30});
        _env = env;
    }
    void TearDown() override {
        View3DSettings::set({});
        GlWindowTest::TearDown();
    }
    Image draw() {
        _renderer->render_frame(_tree);
        Image shot = _renderer->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return shot;
    }
    static int count(const Image& img, float lo, float hi) {
        int n = 0;
        for (int y = 0; y < img.get_height(); ++y)
            for (int x = 0; x < img.get_width(); ++x) {
                const float v = img.get_pixel(x, y).g;
                n += v > lo && v < hi;
            }
        return n;
    }
    SceneTree _tree;
    EnvironmentRef _env;
};

// The same on the API of phones, where float colour may not multisample.
class View3DGlesTest : public View3DWindowTest {
protected:
    void SetUp() override {
        if (!open_window("3d view gles test", SIZE, true)) return;
        build();
    }
};

}  // namespace

TEST_F(View3DWindowTest, MultisamplingGivesTheEdgesPartialCoverage) {
    GLint offered = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &offered);
    if (offered < 4) GTEST_SKIP() << "the GL offers " << offered << " samples";
    struct Caso {
        int samples;
        bool grey_edges;
    };
    int white_without = 0;
    for (const Caso c : {Caso{0, false}, Caso{4, true}, Caso{0, false}}) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples");
        View3DSettings::set({c.samples, 1.0f});
        const Image shot = draw();
        EXPECT_EQ(Render3D::last_frame_stats().samples, c.samples);
        const int grey = count(shot, 0.1f, 0.9f);
        if (c.grey_edges)
            EXPECT_GT(grey, 40);
        else
            EXPECT_EQ(grey, 0);
        // The card covers as much of the frame either way.
        const int white = count(shot, 0.5f, 2.0f);
        if (!white_without) white_without = white;
        EXPECT_NEAR(white, white_without, white_without / 20);
    }
}

TEST_F(View3DWindowTest, SamplesAreClampedToWhatTheGlOffersWithOneWarning) {
    GLint offered = 0;
    glGetIntegerv(GL_MAX_SAMPLES, &offered);
    if (offered >= 8 || offered < 2) GTEST_SKIP() << "the GL offers " << offered << " samples";
    LogCapture log;
    View3DSettings::set({8, 1.0f});
    draw();
    draw();
    EXPECT_EQ(Render3D::last_frame_stats().samples, offered >= 4 ? 4 : 2);
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST_F(View3DWindowTest, RenderScaleDrawsASmallerViewFilteredUpToTheWindow) {
    const Image full = draw();
    EXPECT_EQ(Render3D::last_frame_stats().view_size, SIZE);
    View3DSettings::set({0, 0.5f});
    const Image half = draw();
    EXPECT_EQ(Render3D::last_frame_stats().view_size, Vector2i(80, 60));
    ASSERT_EQ(half.get_width(), SIZE.x);
    // The card stands where it stood, with edges softened by the filtering up.
    const int white = count(full, 0.5f, 2.0f);
    EXPECT_NEAR(count(half, 0.5f, 2.0f), white, white / 10);
    EXPECT_GT(count(half, 0.1f, 0.9f), 40);
    EXPECT_TRUE(test_support::looks_like(half, SIZE.x / 2, SIZE.y / 2, Color(1, 1, 1)));

    // The interface over it stays at the window's own size: a one-pixel red line is as sharp.
    Renderer::set_canvas_source([](DrawList& list) {
        const uint32_t red = pack_rgba(Color(1, 0, 0, 1));
        const Vertex2D v[4] = {
            {20, 10, 0, 0, red}, {21, 10, 1, 0, red}, {21, 110, 1, 1, red}, {20, 110, 0, 1, red}};
        const uint32_t i[6] = {0, 1, 2, 0, 2, 3};
        list.add(v, 4, i, 6);
    });
    const Image over = draw();
    for (int y = 12; y < 108; y += 8) {
        EXPECT_TRUE(test_support::looks_like(over, 20, y, Color(1, 0, 0), 0.05f));
        EXPECT_LT(over.get_pixel(21, y).r, 0.05f) << "at y " << y;
        EXPECT_LT(over.get_pixel(19, y).r, 0.05f) << "at y " << y;
    }
}

// Multisampling, occlusion and scale together where the context is GLES 3: the frame draws
// without a GL error, multisampled where the driver can and plainly (with a warning) where not.
TEST_F(View3DGlesTest, DrawsMultisampledAndScaledOnGles) {
    if (!GlContext::is_gles()) GTEST_SKIP() << "the driver gave desktop GL";
    _env->ssao_enabled = true;
    LogCapture log;
    View3DSettings::set({4, 0.8f});
    const Image shot = draw();
    EXPECT_EQ(Render3D::last_frame_stats().view_size, Vector2i(128, 96));
    EXPECT_TRUE(test_support::looks_like(shot, SIZE.x / 2, SIZE.y / 2, Color(1, 1, 1)));
    EXPECT_GT(count(shot, 0.1f, 0.9f), 40);
    EXPECT_EQ(log.contains("ultisampl"), Render3D::last_frame_stats().samples == 0);
}

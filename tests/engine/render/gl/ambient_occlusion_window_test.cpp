// Screen-space ambient occlusion in a real window (Xvfb with Mesa's software renderer in CTest;
// skipped where no display opens).

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/gfx/view_3d_settings.h"
#include "engine/render/render_3d.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_escena.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{240, 180};

// A grey box standing on a grey plane under a flat white ambient light, seen from above and in
// front.
class AmbientOcclusionTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        // Without a window the scene is not built and _cam stays null, so nothing below may be
        // used then.
        if (!open_window("ambient occlusion test", SIZE)) return;
        Render3D::install();
        Node3D* scene = _tree.root()->add_child<Node3D>("scene");
        _env = test_support::plain_environment(*scene, Color(0, 0, 1), Color(1, 1, 1));
        _cam = scene->add_child<Camera3D>("cam");
        _cam->set_position({0, 2.2f, 2.6f});
        _cam->look_at({0, 0.3f, 0});
        _cam->make_current();
        auto grey = StandardMaterial3D::create();
        grey->albedo_color = Color(0.6f, 0.6f, 0.6f);
        scene->add_child<MeshInstance3D>("ground")->set_mesh(
            PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(20.0f)), grey));
        auto* box = scene->add_child<MeshInstance3D>("box");
        box->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)), grey));
        // Half its height up, so the unit box rests on the plane at y = 0 and its sides stand at
        // 0.5 from the centre.
        box->set_position({0, 0.5f, 0});
    }
    void TearDown() override {
        // The settings are static and outlive the fixture, so the samples and scale of one test
        // would carry over into the next.
        View3DSettings::set({});
        GlWindowTest::TearDown();
    }
    Image draw() {
        _renderer->render_frame(_tree);
        // Captured before presenting, because a buffer swap leaves the back buffer's content
        // undefined.
        Image shot = _renderer->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return shot;
    }
    // Projects the world point through the current camera and reads the pixel it lands on. Red
    // alone is enough, as the surfaces are grey; the point must be in view and not hidden by the
    // box.
    float at(const Image& shot, Vector3 world) {
        const Vector2 px = _cam->unproject_position(world, Vector2(SIZE));
        return shot.get_pixel(int(px.x), int(px.y)).r;
    }
    SceneTree _tree;
    EnvironmentRef _env;
    Camera3D* _cam = nullptr;
};

}  // namespace

TEST_F(AmbientOcclusionTest, DarkensThePlaneAtTheBoxsFootOnlyWhenOn) {
    // The box's faces are at 0.5, so foot and side_foot lie 0.1 away from one, while open is 0.9
    // clear of the box along both x and z.
    const Vector3 foot{0.0f, 0.0f, 0.6f}, side_foot{-0.6f, 0.0f, 0.2f}, open{1.4f, 0.0f, 1.4f},
        box_top{0.0f, 1.0f, 0.0f};
    struct Caso {
        int samples;
        float scale;
    };
    for (const Caso c : {Caso{0, 1.0f}, Caso{4, 1.0f}, Caso{0, 0.5f}}) {
        SCOPED_TRACE(testing::Message() << c.samples << " samples, scale " << c.scale);
        // The same limits must hold with 4 samples and at half scale. Since at() works in SIZE
        // pixels, the captured image has to keep the window's size whatever the scale.
        View3DSettings::set({c.samples, c.scale});
        _env->ssao_enabled = false;
        const Image off = draw();
        _env->ssao_enabled = true;
        const Image on = draw();
        EXPECT_NEAR(at(off, foot), at(off, open), 0.02f) << "flat light: one grey without it";
        EXPECT_LT(at(on, foot), at(off, foot) - 0.08f);
        EXPECT_LT(at(on, side_foot), at(off, side_foot) - 0.08f);
        EXPECT_NEAR(at(on, open), at(off, open), 0.02f) << "nothing stands near";
        EXPECT_NEAR(at(on, box_top), at(off, box_top), 0.02f) << "an open top";
        // Blue is read here because the background is pure blue: its red is already 0 and could
        // not show any darkening.
        EXPECT_NEAR(on.get_pixel(2, 2).b, off.get_pixel(2, 2).b, 0.01f) << "the background";
    }
}

// Values that cannot darken anything draw no occlusion at all.
TEST_F(AmbientOcclusionTest, UnusableValuesDrawNone) {
    const Vector3 foot{0.0f, 0.0f, 0.6f};
    _env->ssao_enabled = false;
    const float plain = at(draw(), foot);
    _env->ssao_enabled = true;
    // Read before the next draw, while the statistics still belong to the frame without occlusion.
    const int calls_off = Render3D::last_frame_stats().draw_calls;
    // NaN fails every ordered comparison and infinity is greater than zero, so a plain test for
    // zero or less would let both through.
    for (float bad : {0.0f, -1.0f, std::nanf(""), INFINITY}) {
        SCOPED_TRACE(bad);
        _env->ssao_radius = bad;
        EXPECT_NEAR(at(draw(), foot), plain, 0.01f);
        // An equal count shows that the pass is skipped, not merely drawn without a visible
        // effect.
        EXPECT_EQ(Render3D::last_frame_stats().draw_calls, calls_off);
        // Back to a usable radius first; otherwise the bad radius alone could suppress the
        // occlusion and the intensity would go untested.
        _env->ssao_radius = 1.0f;
        _env->ssao_intensity = bad;
        EXPECT_NEAR(at(draw(), foot), plain, 0.01f);
        _env->ssao_intensity = 1.0f;
    }
}

// Labels in a real window with the font rasterizer the window installs.

#include <gtest/gtest.h>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/label_3d.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

// Checks Label3D text by counting screen pixels near a colour. The fixture puts one default label
// half a metre before the camera on a blue background. The test edits the label between counts,
// and each count renders a fresh frame, so a picture kept from an earlier text or colour would
// show up.
constexpr Vector2i SIZE{240, 120};

class LabelTextWindowTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        // Clears the process-wide rasterizer first, so a non-null one in the test can only have
        // been set after this point. TearDown clears it again for later tests.
        Label3D::set_rasterizer(nullptr);
        if (!open_window("label text test", SIZE)) return;
        Render3D::install();
        auto* scene = _tree.root()->add_child<Node3D>("scene");
        auto env = Environment::create();
        env->background_mode = Environment::BG_COLOR;
        env->background_color = Color(0, 0, 1);
        scene->add_child<WorldEnvironment>("env")->set_environment(env);
        auto* cam = scene->add_child<Camera3D>("cam");
        cam->set_position({0, 0, 0.5f});
        cam->make_current();
        _label = scene->add_child<Label3D>("name");
    }
    void TearDown() override {
        Label3D::set_rasterizer(nullptr);
        GlWindowTest::TearDown();
    }
    // Pixels close to `c`.
    int count(Color c) {
        _renderer->render_frame(_tree);
        const Image shot = _renderer->capture_frame();
        _display->present();
        int n = 0;
        for (int y = 0; y < SIZE.y; ++y)
            for (int x = 0; x < SIZE.x; ++x) {
                const Color p = shot.get_pixel(x, y);
                // Strict limits on three channels; alpha is ignored. White and yellow differ by a
                // full 1.0 in blue, so neither counts as the other.
                n += std::abs(p.r - c.r) < 0.15f && std::abs(p.g - c.g) < 0.15f &&
                     std::abs(p.b - c.b) < 0.15f;
            }
        return n;
    }

    SceneTree _tree;
    Label3D* _label = nullptr;
};

TEST_F(LabelTextWindowTest, ADefaultLabelDrawsItsTextInItsColours) {
    ASSERT_TRUE(Label3D::get_rasterizer()) << "the window installs one";
    _label->text = "Puerta";
    EXPECT_GT(count(Color(1, 1, 1)), 100) << "white fill";
    EXPECT_GT(count(Color(0, 0, 0)), 100) << "black outline";
    _label->modulate = Color(1, 1, 0);
    EXPECT_GT(count(Color(1, 1, 0)), 100) << "a new colour draws anew";
    // Zero white pixels proves that the old fill was replaced, not drawn over.
    EXPECT_EQ(count(Color(1, 1, 1)), 0);
    _label->text.clear();
    EXPECT_EQ(count(Color(1, 1, 0)), 0);
}

}  // namespace

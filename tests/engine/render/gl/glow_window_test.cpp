// Glow's threshold, bloom and blend modes in a real window (Xvfb with Mesa's software renderer
// in CTest; skipped where no display opens).

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/render/render_3d.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};

// On black, under linear tone mapping: a card four times brighter than white on the left and
// a half-grey one on the right, both below the threshold but the first.
class GlowWindowTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        // Without a window _env and _cam stay unset, and the test body must not run.
        if (!open_window("glow test", SIZE)) return;
        Render3D::install();
        Node3D* scene = _tree.root()->add_child<Node3D>("scene");
        _env = Environment::create();
        _env->background_mode = Environment::BG_COLOR;
        _env->background_color = Color(0, 0, 0);
        _env->glow_hdr_threshold = 1.0f;
        _env->glow_intensity = 1.0f;
        scene->add_child<WorldEnvironment>("env")->set_environment(_env);
        _cam = scene->add_child<Camera3D>("cam");
        _cam->set_position({0, 0, 5});
        _cam->make_current();
        card(*scene, -1.2f, 4.0f);
        card(*scene, 1.2f, 0.5f);
    }
    // Each card gets its own material, so the two brightness values stay apart. The value goes
    // straight into ALBEDO and may exceed 1, which is what lets the left card pass the glow
    // threshold.
    static void card(Node3D& scene, float x, float brightness) {
        auto m = ShaderMaterial::create(Shader::create(
            "brillo", "uniform float brillo;\nvoid fragment() { ALBEDO = vec3(brillo); }\n"));
        // The scene has no light, so the card has to show its own colour unlit.
        m->unshaded = true;
        m->set_shader_parameter("brillo", double(brightness));
        auto* n = scene.add_child<MeshInstance3D>("card");
        n->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::quad({0.8f, 0.8f}), m));
        n->set_position({x, 0, 0});
    }
    Image draw() {
        _renderer->render_frame(_tree);
        Image shot = _renderer->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return shot;
    }
    // The cards are grey on black, so any one channel tells the brightness; green is read at the
    // pixel where the camera projects the point.
    float at(const Image& shot, Vector3 world) {
        const Vector2 px = _cam->unproject_position(world, Vector2(SIZE));
        return shot.get_pixel(int(px.x), int(px.y)).g;
    }
    SceneTree _tree;
    EnvironmentRef _env;
    Camera3D* _cam = nullptr;
};

}  // namespace

TEST_F(GlowWindowTest, ThresholdBloomAndBlendDecideWhatGlowsAndHow) {
    // The cards are 0.8 wide and centred at x = -1.2 and 1.2, so their outer edges are at 1.6 and
    // the halo points lie 0.15 beyond them, on the black background. Light found there can only
    // come from glow.
    const Vector3 bright_halo{-1.75f, 0, 0}, dim_halo{1.75f, 0, 0}, dim{1.2f, 0, 0},
        far{3.0f, -3.3f, 0};
    // The sRGB curve gives 1.055 * 0.5^(1/2.4) - 0.055, about 0.735.
    const float grey = 0.735f;  // half linear, as the window shows it
    struct Caso {
        bool glow;
        float bloom;
        Environment::GlowBlend blend;
        bool bright_halo, dim_halo;
        float dim_min, dim_max;
    };
    const auto ADD = Environment::GLOW_BLEND_ADDITIVE, SCREEN = Environment::GLOW_BLEND_SCREEN,
               REPLACE = Environment::GLOW_BLEND_REPLACE;
    // With no bloom the 0.5 card stays under the threshold of 1 and gives no glow: adding or
    // screening nothing leaves it grey, while replacing shows the glow alone and turns it black. A
    // bloom of 0.5 lets it glow too, so its halo appears and its own pixel can only get brighter,
    // hence the range from grey to 1.
    const Caso casos[] = {
        {false, 0.0f, ADD, false, false, grey - 0.03f, grey + 0.03f},
        {true, 0.0f, ADD, true, false, grey - 0.03f, grey + 0.03f},
        {true, 0.5f, ADD, true, true, grey, 1.0f},
        {true, 0.0f, SCREEN, true, false, grey - 0.03f, grey + 0.03f},
        {true, 0.0f, REPLACE, true, false, 0.0f, 0.05f},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message()
                     << "glow " << c.glow << ", bloom " << c.bloom << ", blend " << int(c.blend));
        // Every row sets all three values, so none depends on what the row before it left behind.
        _env->glow_enabled = c.glow;
        _env->glow_bloom = c.bloom;
        _env->glow_blend_mode = c.blend;
        const Image shot = draw();
        if (c.bright_halo)
            EXPECT_GT(at(shot, bright_halo), 0.15f);
        else
            EXPECT_LT(at(shot, bright_halo), 0.02f);
        // The limit is lower than for the bright halo because this card is eight times dimmer, 0.5
        // against 4.
        if (c.dim_halo)
            EXPECT_GT(at(shot, dim_halo), 0.05f);
        else
            EXPECT_LT(at(shot, dim_halo), 0.02f);
        // Read at the centre of the right card, 2 units from the bright card's nearest edge, so a
        // spill from that one would also push it out of the narrow grey range.
        EXPECT_GE(at(shot, dim), c.dim_min);
        EXPECT_LE(at(shot, dim), c.dim_max);
        EXPECT_LT(at(shot, far), 0.02f) << "nothing glows that far";
    }
}

// Overlay materials drawn in a real window (Xvfb with Mesa's software renderer in CTest; skipped
// where no display opens): a second pass over exactly the base's pixels, a grown shell, and a
// see-through overlay that ignores the depth test. TOLVANE_CAPTURAS=<folder> keeps the pictures.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_escena.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};

float luz(const Color& c) {
    return c.r + c.g + c.b;
}

std::shared_ptr<StandardMaterial3D> flat(Color c) {
    auto m = StandardMaterial3D::create();
    m->albedo_color = c;
    m->unshaded = true;
    return m;
}

// A black background, a dim ambient and a sun from behind a camera at z = 5 looking down -z.
class OverlayWindowTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        if (!open_window("overlay test", SIZE)) return;
        Render3D::install();
        _scene = _tree.root()->add_child<Node3D>("scene");
        test_support::plain_environment(*_scene, Color(0, 0, 0), Color(0.2f, 0.2f, 0.2f));
        _cam = _scene->add_child<Camera3D>("cam");
        _cam->set_position({0, 0, 5});
        _cam->make_current();
        auto* sun = _scene->add_child<DirectionalLight3D>("sun");
        sun->energy = 0.8f;
        sun->look_at({-0.3f, -0.4f, -1.0f});
    }
    Image draw(const std::string& name) {
        _display->renderer()->render_frame(_tree);
        Image shot = _display->renderer()->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png("user://overlay_" + name + ".png");
        }
        return shot;
    }
    Color at(const Image& shot, Vector3 world) {
        const Vector2 px = _cam->unproject_position(world, Vector2(SIZE));
        return shot.get_pixel(int(px.x), int(px.y));
    }
    static int count(const Image&, const std::function<bool(int, int)>& is) {
        int n = 0;
        for (int y = 0; y < SIZE.y; ++y)
            for (int x = 0; x < SIZE.x; ++x) n += is(x, y);
        return n;
    }
    MeshInstance3D* add(MeshArrays arrays, MaterialRef m, Vector3 at) {
        auto* n = _scene->add_child<MeshInstance3D>("mesh");
        n->set_mesh(PrimitiveMeshes::mesh(std::move(arrays), std::move(m)));
        n->set_position(at);
        return n;
    }

    SceneTree _tree;
    Node3D* _scene = nullptr;
    Camera3D* _cam = nullptr;
};

}  // namespace

TEST_F(OverlayWindowTest, AnAdditiveOverlayBrightensEveryPixelOfItsBaseAndNothingElse) {
    auto stone = StandardMaterial3D::create();
    stone->albedo_color = Color(0.4f, 0.35f, 0.3f);
    // Two boxes of one material (their bases draw as one batch), the left one flashed.
    auto* box = add(PrimitiveMeshes::box(Vector3(1.2f)), stone, {-1.0f, 0, 0});
    box->set_rotation_euler({0.5f, 0.7f, 0.0f});  // three faces, each lit its own way
    auto* other = add(PrimitiveMeshes::box(Vector3(1.2f)), stone, {1.3f, 0, 0});
    other->set_mesh(box->get_mesh());
    other->set_rotation_euler({0.5f, 0.7f, 0.0f});
    const Image base = draw("base");
    const int calls = Render3D::last_frame_stats().draw_calls;
    auto glow = flat(Color(0.3f, 0.3f, 0.3f));
    glow->blend_mode = Material::BLEND_ADD;
    box->set_material_overlay(glow);
    const Image lit = draw("additive");
    EXPECT_EQ(Render3D::last_frame_stats().draw_calls, calls + 1) << "the bases stay one batch";
    const auto on_left = [&](int x, int y) {
        return x < SIZE.x / 2 && luz(base.get_pixel(x, y)) > 0.03f;
    };
    ASSERT_GT(count(base, on_left), 300);
    ASSERT_GT(luz(at(base, {1.3f, 0, 0.6f})), 0.1f) << "the right box is in view";
    // Every pixel of the base passes the depth test again (no fight with its own depth)...
    EXPECT_EQ(count(base,
                    [&](int x, int y) {
                        return on_left(x, y) &&
                               luz(lit.get_pixel(x, y)) < luz(base.get_pixel(x, y)) + 0.15f;
                    }),
              0);
    // ... and nothing else changes: not the background, not the other box.
    EXPECT_EQ(count(base,
                    [&](int x, int y) {
                        return !on_left(x, y) && std::abs(luz(lit.get_pixel(x, y)) -
                                                          luz(base.get_pixel(x, y))) > 0.02f;
                    }),
              0);
}

TEST_F(OverlayWindowTest, AGrownOverlayShowsARimOfTheSameWorldWidthAtAnyScale) {
    // World radius 1 in every case; the shell grows 0.15 m whatever the node's scale.
    struct Case {
        const char* name;
        float radius, scale;
    };
    const Case cases[] = {
        {"scale_1", 1.0f, 1.0f}, {"scale_2", 0.5f, 2.0f}, {"scale_half", 2.0f, 0.5f}};
    auto skin = StandardMaterial3D::create();
    skin->albedo_color = Color(0.2f, 0.5f, 0.2f);
    auto shell = flat(Color(1, 0, 0));
    shell->grow = true;
    shell->grow_amount = 0.15f;
    float first_ratio = 0.0f;
    for (const auto& c : cases) {
        auto* ball = add(PrimitiveMeshes::sphere(c.radius, 48, 24), skin, {0, 0, 0});
        ball->set_scale(Vector3(c.scale));
        const Image base = draw(std::string("ball_") + c.name);
        ball->set_material_overlay(shell);
        const Image grown = draw(std::string("shell_") + c.name);
        const int covered =
            count(base, [&](int x, int y) { return luz(base.get_pixel(x, y)) > 0.03f; });
        const int shelled =
            count(grown, [&](int x, int y) { return luz(grown.get_pixel(x, y)) > 0.03f; });
        ASSERT_GT(covered, 500) << c.name;
        const float ratio = float(shelled) / float(covered);
        // (1.15)^2 of the disc, near enough under perspective.
        EXPECT_GT(ratio, 1.2f) << c.name;
        EXPECT_LT(ratio, 1.45f) << c.name;
        if (first_ratio == 0.0f) first_ratio = ratio;
        EXPECT_NEAR(ratio, first_ratio, 0.03f) << c.name;
        // The rim: red where the ball left the background, and the shell covers the ball.
        const Vector3 rim{-1.07f, 0.0f, 0.0f};
        EXPECT_LT(luz(at(base, rim)), 0.03f) << c.name;
        EXPECT_GT(at(grown, rim).r, 0.8f) << c.name;
        EXPECT_GT(at(grown, {0, 0, 1}).r, 0.8f) << c.name;
        EXPECT_LT(at(grown, {0, 0, 1}).g, 0.1f) << c.name;
        _scene->remove_child(ball);
    }
    // Not a number: drawn flat, warned once however many frames draw it.
    auto* ball = add(PrimitiveMeshes::sphere(1.0f, 48, 24), skin, {0, 0, 0});
    shell->grow_amount = std::nanf("");
    ball->set_material_overlay(shell);
    LogCapture log;
    draw("shell_nan");
    const Image flat_shell = draw("shell_nan");
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_LT(luz(at(flat_shell, {-1.07f, 0.0f, 0.0f})), 0.03f);
    EXPECT_GT(at(flat_shell, {0, 0, 1}).r, 0.8f);
}

TEST_F(OverlayWindowTest, AnOverlayWithoutDepthTestShowsThroughAWallWhereItIsHidden) {
    auto stone = StandardMaterial3D::create();
    stone->albedo_color = Color(0.5f, 0.5f, 0.5f);
    auto* box = add(PrimitiveMeshes::box(Vector3(1.0f)), stone, {0, 0, 0});
    // A wall before the box's left half.
    add(PrimitiveMeshes::box({2.0f, 3.0f, 0.1f}), flat(Color(0, 0.6f, 0)), {-1.0f, 0, 1.5f});
    // As a see-through silhouette does: only where the opaque scene is nearer than the surface.
    auto shader =
        Shader::create("silueta_prueba",
                       "uniform vec4 color;\n"
                       "void fragment() {\n"
                       "    if (texture(DEPTH_TEXTURE, SCREEN_UV).r >= FRAGCOORD.z - 1e-5)"
                       " discard;\n"
                       "    ALBEDO = color.rgb;\n"
                       "    ALPHA = color.a;\n"
                       "}\n");
    const Vector3 hidden{-0.25f, 0.0f, 0.5f}, seen{0.25f, 0.0f, 0.5f};
    const Image plain = draw("wall");
    ASSERT_GT(at(plain, hidden).g, 0.4f) << "the wall hides the left half";
    ASSERT_LT(at(plain, seen).g, at(plain, seen).r + 0.05f) << "the right half is in sight";
    struct Case {
        const char* name;
        bool depth_test;
        bool through;
    };
    for (const Case& c :
         {Case{"depth_test_on", true, false}, Case{"depth_test_off", false, true}}) {
        auto m = ShaderMaterial::create(shader);
        m->unshaded = true;
        m->transparent = true;
        m->depth_write = false;
        m->depth_test = c.depth_test;
        m->set_shader_parameter("color", Color(1, 0, 0, 0.9f));
        box->set_material_overlay(m);
        const Image shot = draw(c.name);
        const Color behind = at(shot, hidden);
        if (c.through) {
            EXPECT_GT(behind.r, 0.7f) << c.name;
            EXPECT_LT(behind.g, 0.2f) << c.name;
        } else {
            EXPECT_NEAR(luz(behind), luz(at(plain, hidden)), 0.03f) << c.name;
        }
        EXPECT_NEAR(luz(at(shot, seen)), luz(at(plain, seen)), 0.03f)
            << c.name << ": the box in sight keeps its look";
    }
}

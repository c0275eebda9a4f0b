// Lights per draw in a real window (skipped where no display opens): eight omni lights chosen
// by what they give, and every directional light shaded.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_escena.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{160, 120};
// Seen from 6 m straight above at 75 degrees, one metre of ground is about 13 pixels.
constexpr float PX_PER_M = 13.04f;

// A 14 x 10 m white ground seen from above, without ambient light.
class LightsWindowTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        if (!open_window("lights test", SIZE)) return;
        Render3D::install();
        _scene = _tree.root()->add_child<Node3D>("scene");
        test_support::plain_environment(*_scene, Color(0, 0, 0), Color(0, 0, 0));
        auto* cam = _scene->add_child<Camera3D>("cam");
        cam->set_position({0, 6, 0});
        cam->set_rotation_degrees({-90, 0, 0});
        cam->make_current();
        auto m = StandardMaterial3D::create();
        m->specular = 0.0f;
        _ground = _scene->add_child<MeshInstance3D>("ground");
        _ground->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane({14, 10}, 1, 1), m));
    }
    Image draw() {
        _display->renderer()->render_frame(_tree);
        Image shot = _display->renderer()->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return shot;
    }
    // Brightness of the ground under a world point.
    static float at(const Image& shot, float x, float z) {
        const Color c = shot.get_pixel(SIZE.x / 2 + int(std::lround(x * PX_PER_M)),
                                       SIZE.y / 2 + int(std::lround(z * PX_PER_M)));
        return c.r + c.g + c.b;
    }

    SceneTree _tree;
    Node3D* _scene = nullptr;
    MeshInstance3D* _ground = nullptr;
};

}  // namespace

TEST_F(LightsWindowTest, EightLampsLightOneDrawAndTheFaintestOfNineIsLeftOut) {
    // Listed first and faintest: a draw lit in list order would keep it.
    struct Lamp {
        float x, z, energy;
    };
    const Lamp lamps[] = {{0.0f, 3.8f, 0.4f},  {-4.5f, -1.5f, 1.0f}, {-1.5f, -1.5f, 1.0f},
                          {1.5f, -1.5f, 1.0f}, {4.5f, -1.5f, 1.0f},  {-4.5f, 1.5f, 1.0f},
                          {-1.5f, 1.5f, 1.0f}, {1.5f, 1.5f, 1.0f},   {4.5f, 1.5f, 1.0f}};
    for (const Lamp& l : lamps) {
        auto* lamp = _scene->add_child<OmniLight3D>("lamp");
        lamp->range = 1.2f;
        lamp->energy = l.energy;
        lamp->set_position({l.x, 0.5f, l.z});
    }
    const Image shot = draw();
    const float between = at(shot, 0.0f, 0.0f);
    EXPECT_LT(between, 0.02f) << "no lamp reaches the middle";
    for (size_t i = 1; i < std::size(lamps); ++i)
        EXPECT_GT(at(shot, lamps[i].x, lamps[i].z), 0.5f) << "lamp " << i;
    EXPECT_LT(at(shot, lamps[0].x, lamps[0].z), 0.02f) << "the ninth, the faintest, left out";
}

TEST_F(LightsWindowTest, ASecondDirectionalLightShadesWithoutAShadowAndKeepsItsMask) {
    auto* sun = _scene->add_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    sun->look_at({0, 1, 0});  // shining up: the ground's face gets nothing from it
    const float dark = at(draw(), 0.0f, 0.0f);
    EXPECT_LT(dark, 0.02f);
    auto* flash = _scene->add_child<DirectionalLight3D>("flash");
    flash->color = Color(0.7f, 0.45f, 1.0f);
    flash->look_at({0, -1, 0.01f});
    const float lit = at(draw(), 0.0f, 0.0f);
    EXPECT_GT(lit, 1.0f);
    flash->cull_mask = 0xFFFFF & ~_ground->get_layers();
    EXPECT_LT(at(draw(), 0.0f, 0.0f), 0.02f) << "its mask misses the ground's layers";
}

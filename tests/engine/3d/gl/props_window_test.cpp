// What zone props and grass ask of the renderer, in a real window (skipped where no display
// opens): shared mesh copies upload nothing, lamps along a long ground light only their
// stretch, an instanced chunk out of view casts its shadow into it, BACKLIGHT and
// receive_shadows. TOLVANE_CAPTURAS names a folder for the pictures.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_escena.h"
#include "tests/support/gl_window_test.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{120, 360};

class PropsWindowTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        if (!open_window("props test", SIZE)) return;
        Render3D::install();
        _scene = _tree.root()->add_child<Node3D>("scene");
        test_support::plain_environment(*_scene, Color(0, 0, 0), Color(0, 0, 0));
        _cam = _scene->add_child<Camera3D>("cam");
        _cam->far = 500.0f;
        _cam->make_current();
    }
    Image draw(const std::string& name) {
        _display->renderer()->render_frame(_tree);
        Image shot = _display->renderer()->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            shot.save_png("user://props_" + name + ".png");
        }
        return shot;
    }
    float at(const Image& shot, Vector3 world) const {
        const Vector2 p = _cam->unproject_position(world, Vector2(SIZE));
        const Color c = shot.get_pixel(int(p.x), int(p.y));
        return c.r + c.g + c.b;
    }
    void look_down(float height) {
        _cam->set_position({0, height, 0});
        _cam->set_rotation_degrees({-90, 0, 0});
    }
    static std::shared_ptr<StandardMaterial3D> matte() {
        auto m = StandardMaterial3D::create();
        m->specular = 0.0f;
        return m;
    }

    SceneTree _tree;
    Node3D* _scene = nullptr;
    Camera3D* _cam = nullptr;
};

}  // namespace

TEST_F(PropsWindowTest, ASharedCopyWithOtherMaterialsUploadsNothingMore) {
    look_down(6.0f);
    auto source = PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)), matte());
    auto copy = Mesh::shared_copy(source);
    auto red = matte();
    red->albedo_color = Color(1, 0, 0);
    copy->set_surface_material(0, red);
    auto* a = _scene->add_child<MeshInstance3D>("source");
    a->set_mesh(source);
    a->set_position({-1, 0, 0});
    auto* b = _scene->add_child<MeshInstance3D>("copy");
    b->set_mesh(copy);
    b->set_position({1, 0, 0});
    _scene->add_child<DirectionalLight3D>("sun")->set_rotation_degrees({-90, 0, 0});
    const Image shot = draw("copia");
    EXPECT_EQ(Render3D::last_frame_stats().mesh_uploads, 1) << "one upload serves both";
    const Vector2 p = _cam->unproject_position({1, 0.5f, 0}, Vector2(SIZE));
    const Color c = shot.get_pixel(int(p.x), int(p.y));
    EXPECT_GT(c.r, 0.3f);
    EXPECT_LT(c.g, 0.05f) << "the copy draws with its own material";
    EXPECT_GT(at(shot, {-1, 0.5f, 0}), 0.9f) << "the source keeps its white";
    draw("copia");
    EXPECT_EQ(Render3D::last_frame_stats().mesh_uploads, 0);
}

TEST_F(PropsWindowTest, ARowOfLampsAlongALongGroundLightsEachItsOwnStretch) {
    // An 8 x 128 m ground of 1 m cells along z, seen whole from above, with twelve lamps of
    // 4 m reach 10 m apart: more than one draw's eight, each lighting only where it stands.
    look_down(90.0f);
    auto* ground = _scene->add_child<MeshInstance3D>("ground");
    ground->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane({8, 128}, 7, 127), matte()));
    ASSERT_FALSE(ground->get_mesh()->get_surface(0).clusters.empty());
    std::vector<float> zs;
    for (float z = -55.0f; z <= 55.0f; z += 10.0f) {
        auto* lamp = _scene->add_child<OmniLight3D>("lamp");
        lamp->range = 4.0f;
        lamp->energy = 3.0f;
        lamp->set_position({0, 1, z});
        zs.push_back(z);
    }
    ASSERT_GT(zs.size(), size_t(8));
    const Image shot = draw("farolas");
    for (float z : zs) {
        EXPECT_GT(at(shot, {0, 0, z}), 0.5f) << "under the lamp at z " << z;
        EXPECT_LT(at(shot, {0, 0, z + 5.0f}), 0.02f) << "between lamps, past z " << z;
    }
    EXPECT_EQ(Render3D::last_frame_stats().lights_left_out, 0);
}

TEST_F(PropsWindowTest, AChunkOutOfViewCastsItsInstancedShadowIntoIt) {
    // Three boxes of one multimesh hang 5 m up beside the view; the sun slants toward -z, so
    // their shadow falls on the floor in view around z = 5.
    look_down(8.0f);
    auto* floor = _scene->add_child<MeshInstance3D>("floor");
    floor->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(30.0f)), matte()));
    auto mm = std::make_shared<MultiMesh>();
    mm->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box({2, 1, 2}), matte()));
    mm->set_instance_count(3);
    for (int i = 0; i < 3; ++i)
        mm->set_instance_transform(i, glm::translate(glm::mat4(1.0f), Vector3(-2 + 2 * i, 5, 10)));
    auto* chunk = _scene->add_child<MultiMeshInstance3D>("chunk");
    chunk->set_multimesh(mm);
    auto* sun = _scene->add_child<DirectionalLight3D>("sun");
    sun->set_rotation_degrees({-45, 0, 0});
    float shade[2], open[2];
    for (bool shadows : {false, true}) {
        sun->shadow_enabled = shadows;
        const Image shot = draw(shadows ? "sombra" : "sin_sombra");
        shade[shadows] = at(shot, {0, 0, 5});
        open[shadows] = at(shot, {0, 0, -3});
        if (shadows) {
            EXPECT_GE(Render3D::last_frame_stats().shadow_draw_calls, 2);
        }
    }
    EXPECT_LT(shade[1], shade[0] * 0.5f) << "the chunk's shadow lies on the floor in view";
    EXPECT_NEAR(open[1], open[0], 0.05f);
    // A floor that receives no shadows is lit the same either way.
    auto unshadowed = matte();
    unshadowed->receive_shadows = false;
    floor->set_material_override(unshadowed);
    EXPECT_NEAR(at(draw("sin_recibir"), {0, 0, 5}), shade[0], 0.05f);
}

TEST_F(PropsWindowTest, BacklightBrightensAQuadLitFromBehind) {
    // A double-sided quad facing the camera, a lamp behind it: only what it lets through shows.
    _cam->set_position({0, 0, 3});
    auto shader = Shader::create("hoja", R"(
uniform float paso;
void fragment() {
    ALBEDO = vec3(0.6, 1.0, 0.4);
    BACKLIGHT = vec3(paso);
}
)");
    auto leaf = ShaderMaterial::create(shader);
    leaf->cull_mode = Material::CULL_DISABLED;
    auto* quad = _scene->add_child<MeshInstance3D>("quad");
    quad->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::quad(Vector2(2.0f)), leaf));
    auto* lamp = _scene->add_child<OmniLight3D>("lamp");
    lamp->range = 6.0f;
    lamp->energy = 2.0f;
    lamp->set_position({0, 0, -1.5f});
    float seen[2];
    for (int k = 0; k < 2; ++k) {
        leaf->set_shader_parameter("paso", k ? 0.5 : 0.0);
        seen[k] = at(draw(k ? "contraluz" : "sin_contraluz"), {0, 0, 0});
    }
    EXPECT_LT(seen[0], 0.02f) << "without it the lamp behind leaves the front dark";
    EXPECT_GT(seen[1], 0.3f) << "with it the quad glows through";
}

// Skinned meshes posed on the GPU, in the colour pass and in the sun's shadow, in a real window
// (Xvfb with Mesa's software renderer in CTest). The shots are saved under build/skinning/.

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/animation_player.h"
#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/io/paths.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/gl_escena.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/test_env.h"

using namespace engine;

namespace {

constexpr Vector2i SIZE{192, 192};

float luma(const Color& c) {
    return c.r + c.g + c.b;
}

SceneTemplateRef load(const std::string& name) {
    std::ifstream in(test_support::source_dir() / "assets" / name, std::ios::binary);
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return SceneTemplate::load_from_memory(data, name);
}

// A 0.2 m strip two metres tall standing on the origin: the lower half bound to bone `first`,
// the upper half to the next one, at 1 m. The upper half's weights are not normalised and name
// a bone the skeleton lacks (with no weight).
MeshRef two_bone_strip(MaterialRef m, uint16_t first) {
    MeshArrays out;
    for (int half = 0; half < 2; ++half) {
        MeshArrays a = PrimitiveMeshes::box(Vector3(0.2f, 1.0f, 0.2f));
        const uint32_t base = uint32_t(out.positions.size());
        for (auto& p : a.positions) out.positions.push_back(p + Vector3(0, 0.5f + float(half), 0));
        out.normals.insert(out.normals.end(), a.normals.begin(), a.normals.end());
        for (uint32_t i : a.indices) out.indices.push_back(base + i);
        out.joints.insert(
            out.joints.end(), a.positions.size(),
            half ? glm::u16vec4(first + 1, 0xFFFF, first, first) : glm::u16vec4(first));
        out.weights.insert(out.weights.end(), a.positions.size(),
                           half ? glm::vec4(0.5f, 0, 0, 0) : glm::vec4(1, 0, 0, 0));
    }
    auto mesh = Mesh::create("tira");
    mesh->add_surface(std::move(out), std::move(m));
    return mesh;
}

class SkinningWindowTest : public test_support::GlWindowTest {
protected:
    virtual bool gles() const { return false; }
    void SetUp() override {
        if (!open_window("skinning test", SIZE, gles())) return;
        Render3D::install();
        Paths::set_user_root(test_support::source_dir() / "build" / "skinning");
        _scene = _tree.root()->add_child<Node3D>("scene");
        test_support::plain_environment(*_scene, Color(0, 0, 1), Color(0.3f, 0.3f, 0.3f));
        _camera = _scene->add_child<Camera3D>("cam");
        _camera->make_current();
    }
    void TearDown() override {
        Paths::set_user_root({});
        GlWindowTest::TearDown();
    }
    Image draw(const std::string& name) {
        _display->renderer()->render_frame(_tree);
        Image shot = _display->renderer()->capture_frame();
        _display->present();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        shot.save_png("user://" + name + ".png");
        return shot;
    }
    Color at(const Image& shot, Vector3 world) {
        const Vector2 p = _camera->unproject_position(world, Vector2(SIZE));
        return shot.get_pixel(int(p.x), int(p.y));
    }
    MeshInstance3D* ground() {
        auto* floor = _scene->add_child<MeshInstance3D>("suelo");
        floor->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(12.0f)),
                                              StandardMaterial3D::create()));
        return floor;
    }
    void check_strip(const std::string& prefix);

    SceneTree _tree;
    Node3D* _scene = nullptr;
    Camera3D* _camera = nullptr;
};

// The same on the API of phones.
class SkinningGlesTest : public SkinningWindowTest {
protected:
    bool gles() const override { return true; }
};

// The strip's upper bone turned a quarter about z: the upper half points along -x, in the
// colour pass and in its shadow on the ground. Also on a rig of 300 bones more, whose strip
// bones lie in the bone texture's second row.
void SkinningWindowTest::check_strip(const std::string& prefix) {
    auto red = StandardMaterial3D::create();
    red->albedo_color = Color(1, 0, 0);
    red->unshaded = true;
    auto* floor = ground();
    auto* sun = _scene->add_child<DirectionalLight3D>("sun");
    sun->set_rotation_degrees({-60, 0, 0});
    sun->shadow_enabled = true;
    for (int extra : {0, 300}) {
        SCOPED_TRACE(extra);
        auto* sk = _scene->add_child<Skeleton3D>("Skeleton3D");
        for (int b = 0; b < extra; ++b)
            sk->add_bone("otro" + std::to_string(b), -1, Transform3D(1.0f));
        const int root = sk->add_bone("raiz", -1, Transform3D(1.0f));
        const int top =
            sk->add_bone("arriba", root, glm::translate(Transform3D(1.0f), Vector3(0, 1, 0)));
        auto* strip = _scene->add_child<MeshInstance3D>("tira");
        strip->set_mesh(two_bone_strip(red, uint16_t(root)));
        strip->set_position({1.2f, 0, 0});  // ignored: drawn in the skeleton's space
        strip->set_skeleton(sk);
        sk->set_bone_pose_rotation(top, glm::angleAxis(glm::radians(90.0f), Vector3(0, 0, 1)));

        // From the front, the ground hidden.
        floor->set_visible(false);
        _camera->set_position({0, 1, 6});
        _camera->set_rotation_degrees({0, 0, 0});
        _camera->fov = 40.0f;
        Image front = draw(prefix + "_frente_" + std::to_string(extra));
        const struct {
            const char* what;
            Vector3 where;
            bool strip;
        } spots[] = {
            {"lower half", {0, 0.5f, 0}, true},
            {"upper half turned to -x", {-0.6f, 1.0f, 0}, true},
            {"tip of the upper half", {-0.9f, 1.0f, 0}, true},
            {"where the upper half stood", {0, 1.6f, 0}, false},
            {"the node's own place", {1.2f, 0.5f, 0}, false},
        };
        for (const auto& s : spots) {
            const Color c = at(front, s.where);
            const float want_red = s.strip ? 1.0f : 0.0f;
            EXPECT_LT(std::abs(c.r - want_red) + std::abs(c.b - (1.0f - want_red)), 0.2f)
                << s.what << ": " << c.r << " " << c.g << " " << c.b;
        }

        // From above, under the sun slanted towards -z: the arm at 1 m casts its shadow
        // 1/tan(60) behind it, along -x; the upright strip's would lie along -z.
        floor->set_visible(true);
        strip->set_material_override(StandardMaterial3D::create());
        _camera->set_position({0, 8, 0});
        _camera->set_rotation_degrees({-90, 0, 0});
        Image above = draw(prefix + "_sombra_" + std::to_string(extra));
        const float behind = 1.0f / std::tan(glm::radians(60.0f));
        const float arm = luma(at(above, {-0.6f, 0, -behind}));
        const float upright = luma(at(above, {0, 0, -behind - 0.5f}));
        const float open = luma(at(above, {1.5f, 0, -behind}));
        EXPECT_LT(arm, open * 0.8f) << "the turned arm's shadow";
        EXPECT_NEAR(upright, open, 0.09f) << "no shadow where the rest pose would cast it";
        _scene->remove_child(strip);
        _scene->remove_child(sk);
    }
}

}  // namespace

TEST_F(SkinningWindowTest, ATwoBoneStripIsDrawnAndShadowedPosed) {
    check_strip("tira");
}

TEST_F(SkinningGlesTest, ATwoBoneStripIsDrawnAndShadowedPosed) {
    check_strip("tira_gles");
}

// A generated player walking: two moments 0.3 s apart differ where the limbs and their shadow
// are, and nowhere else.
TEST_F(SkinningWindowTest, AWalkingPlayerMovesItsLimbsAndTheirShadow) {
    auto body = load("personajes/guerrero_h.glb");
    auto clips = load("animaciones/humanoide.res");
    ASSERT_FALSE(body->empty());
    ASSERT_TRUE(clips->get_animations()->has_animation("andar"));
    Node* model = _scene->add_child(body->instance());
    auto* sk = static_cast<Skeleton3D*>(model->find_child("Skeleton3D", true));
    ASSERT_NE(sk, nullptr);
    // The library's positions are in hip heights.
    sk->set_motion_scale(sk->get_bone_global_rest(sk->find_bone("mixamorig_Hips"))[3].y);
    auto* player = model->add_child<AnimationPlayer>();
    player->set_skeleton(sk);
    player->set_library(clips->get_animations());
    player->play("andar");
    ground();
    // The sun from the body's right and a little ahead: the shadow falls on the ground to its
    // left (-x).
    auto* sun = _scene->add_child<DirectionalLight3D>("sun");
    sun->set_position({3, 3, 0.5f});
    sun->look_at({0, 0, 0});
    sun->shadow_enabled = true;
    _camera->fov = 40.0f;
    _camera->set_position({0, 2.6f, 5.0f});
    _camera->look_at({-0.6f, 0.6f, 0});

    Image shots[2];
    for (int i = 0; i < 2; ++i) {
        player->seek(0.2 + 0.3 * i);
        shots[i] = draw("andar_" + std::to_string(i));
    }
    // Screen boxes of the body (its rest box and a reach of 0.3 m) and of the ground where its
    // shadow falls.
    auto rect = [&](Vector3 lo, Vector3 hi) {
        Vector2 a{1e9f}, b{-1e9f};
        for (int k = 0; k < 8; ++k) {
            const Vector3 c{k & 1 ? hi.x : lo.x, k & 2 ? hi.y : lo.y, k & 4 ? hi.z : lo.z};
            const Vector2 p = _camera->unproject_position(c, Vector2(SIZE));
            a = glm::min(a, p);
            b = glm::max(b, p);
        }
        return std::pair{a, b};
    };
    const AABB box = body->get_aabb().grown(0.3f);
    const auto body_rect = rect(box.position, box.end());
    const auto shadow_rect = rect({-4.0f, 0, -1.2f}, {0.3f, 0, 1.2f});
    auto inside = [](const std::pair<Vector2, Vector2>& r, int x, int y) {
        return x >= r.first.x && x <= r.second.x && y >= r.first.y && y <= r.second.y;
    };
    const float knee_row = _camera->unproject_position({0, 0.5f, 0}, Vector2(SIZE)).y;
    int legs = 0, shadow = 0, elsewhere = 0;
    for (int y = 0; y < SIZE.y; ++y)
        for (int x = 0; x < SIZE.x; ++x) {
            const Color a = shots[0].get_pixel(x, y), b = shots[1].get_pixel(x, y);
            const bool moved = std::abs(luma(a) - luma(b)) > 0.06f;
            if (!moved) continue;
            if (inside(body_rect, x, y))
                legs += float(y) > knee_row - 4.0f;
            else if (inside(shadow_rect, x, y))
                ++shadow;
            else
                ++elsewhere;
        }
    EXPECT_GT(legs, 40) << "the legs swing";
    EXPECT_GT(shadow, 15) << "their shadow moves on the ground";
    EXPECT_LE(elsewhere, 2) << "nothing else changes";
}

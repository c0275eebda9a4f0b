/*
 * Builds small node trees on the stack and checks global transforms, look-at, inherited
 * visibility, layer bits, camera projection and kind queries against values worked out by hand.
 * Nodes below a root are reached through the raw pointers that add_child returns, and a change to
 * a parent shows the next time a child's global value is read. Vectors go through expect_vec,
 * which allows for rounding.
 */
#include <gtest/gtest.h>

#include "engine/3d/camera_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/3d/visual_instance_3d.h"

using namespace engine;

namespace {
void expect_vec(Vector3 got, Vector3 want, const char* what = "") {
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(got[k], want[k], 1e-4f) << what << " axis " << k;
}
}  // namespace

TEST(Node3D, GlobalTransformsComposeThroughPlainNodes) {
    Node3D root("root");
    root.set_position({10, 0, 0});
    root.set_rotation_degrees({0, 90, 0});  // -z turns to -x
    // The plain node has no transform of its own, so the child must take the root's through it:
    // (0, 0, -2) turns to (-2, 0, 0) and moves to (8, 0, 0).
    auto* plain = root.add_child<Node>("plain");
    auto* child = static_cast<Node3D*>(plain->add_child(std::make_unique<Node3D>("child")));
    child->set_position({0, 0, -2});
    expect_vec(child->get_global_position(), {8, 0, 0});
    expect_vec(child->get_global_forward(), {-1, 0, 0});
    // In the root's space this is (0, 5, -10), with the move and the turn undone. Doubling the
    // root's scale then gives (0, 10, -20), which turns to (-20, 10, 0) and moves to (-10, 10, 0).
    child->set_global_position({0, 5, 0});
    expect_vec(child->get_global_position(), {0, 5, 0});
    root.set_scale({2, 2, 2});
    expect_vec(child->get_global_position(), {10 - 20, 10, 0}, "scaled parent");
}

TEST(Node3D, LookAtPointsMinusZAtTheTarget) {
    struct Case {
        Vector3 from, to;
    };
    // The last two look straight down and straight up, where a cross product of the direction with
    // a y up vector is zero and gives no side axis.
    for (const Case& c : {Case{{0, 0, 0}, {0, 0, -5}}, Case{{1, 2, 3}, {4, -2, 3}},
                          Case{{0, 10, 0}, {0, 0, 0}}, Case{{0, 0, 0}, {0, 7, 0}}}) {
        Node3D n;
        n.set_position(c.from);
        n.look_at(c.to);
        expect_vec(n.get_global_forward(), glm::normalize(c.to - c.from));
        expect_vec(n.get_global_position(), c.from, "position kept");
    }
}

TEST(Node3D, VisibilityIsInheritedAndLayersAreBits) {
    Node3D a;
    auto* b = a.add_child<VisualInstance3D>("b");
    EXPECT_TRUE(b->is_visible_in_tree());
    a.hide();
    EXPECT_TRUE(b->is_visible());
    EXPECT_FALSE(b->is_visible_in_tree());
    EXPECT_EQ(b->get_layers(), 1u);
    // Layers count from 1, so layer 2 is bit 1: the mask goes from 1 to 3, and clearing layer 1
    // leaves 2.
    b->set_layer_mask_value(2, true);
    b->set_layer_mask_value(21, true);  // out of range: ignored
    EXPECT_EQ(b->get_layers(), 3u);
    b->set_layer_mask_value(1, false);
    EXPECT_EQ(b->get_layers(), 2u);
    EXPECT_TRUE(b->get_layer_mask_value(2));
}

TEST(Camera3D, ProjectsPointsAndTheLastMadeCurrentWins) {
    Node root;
    auto* a = root.add_child<Camera3D>("a");
    auto* b = root.add_child<Camera3D>("b");
    EXPECT_EQ(Camera3D::find_current(&root), a) << "the first camera without a current one";
    b->make_current();
    EXPECT_EQ(Camera3D::find_current(&root), b);
    a->make_current();
    EXPECT_EQ(Camera3D::find_current(&root), a);
    a->set_position({0, 0, 10});
    Vector2 vp{200, 100};
    Vector2 centre = a->unproject_position({0, 0, 0}, vp);
    EXPECT_NEAR(centre.x, 100.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 50.0f, 1e-3f);
    EXPECT_LT(a->unproject_position({0, 1, 0}, vp).y, 50.0f) << "up is up on screen (y down)";
    EXPECT_EQ(a->unproject_position({0, 0, 20}, vp), Vector2(-1, -1)) << "behind the camera";
    expect_vec(a->project_ray_normal({100, 50}, vp), {0, 0, -1});
}

TEST(NodeKind, AClassAnswersForItselfAndItsBasesOnly) {
    Node root;
    Node* spot = root.add_child<SpotLight3D>("spot");
    Node* mesh = root.add_child<MeshInstance3D>("mesh");
    Node* plain = root.add_child<Node>("plain");
    EXPECT_TRUE(spot->is<SpotLight3D>());
    EXPECT_TRUE(spot->is<Light3D>());
    EXPECT_TRUE(spot->is<VisualInstance3D>());
    EXPECT_TRUE(spot->is<Node3D>());
    EXPECT_TRUE(spot->is<Node>());
    // Sharing a base is not enough: a sibling or another branch below VisualInstance3D must answer
    // no.
    EXPECT_FALSE(spot->is<OmniLight3D>());
    EXPECT_FALSE(spot->is<GeometryInstance3D>());
    EXPECT_EQ(mesh->as<GeometryInstance3D>(), static_cast<GeometryInstance3D*>(mesh));
    EXPECT_EQ(mesh->as<Light3D>(), nullptr);
    EXPECT_EQ(plain->as<Node3D>(), nullptr);
    EXPECT_TRUE(plain->is<Node>());
}

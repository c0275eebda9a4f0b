/*
 * Hangs nodes on a skeleton's bones and checks where they stand after each frame. The fixture
 * builds a small tree, a body holding a two-bone skeleton and an animation player, and its step()
 * drives clock and tree together. An animation moves the parent bone, the skeleton passes that on
 * to the hand bone, and the attachment must show it in the same frame. Expected places are plain
 * sums of the offsets along that chain.
 */
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/animation_player.h"
#include "engine/3d/bone_attachment_3d.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"

using namespace engine;

namespace {

void expect_near(const Vector3& got, const Vector3& want) {
    EXPECT_NEAR(glm::distance(got, want), 0.0f, 1e-5f) << got.x << " " << got.y << " " << got.z;
}

class BoneAttachment3DTest : public testing::Test {
protected:
    BoneAttachment3DTest() {
        Clock::use_manual();
        body->set_position({10, 0, 0});
        // Hand is a child of Hips, so at rest it stands at 10 + 0.5 across and 1 up in the world,
        // and a key on Hips moves it too.
        const int hips =
            skeleton->add_bone("Hips", -1, glm::translate(Transform3D(1.0f), {0, 1, 0}));
        skeleton->add_bone("Hand", hips, glm::translate(Transform3D(1.0f), {0.5f, 0, 0}));
        auto clip = Animation::create("alzar");
        const int t = clip->add_track(Animation::TRACK_POSITION, "Skeleton3D:Hips");
        clip->add_position_key(t, 0.0f, {0, 1, 0});
        clip->add_position_key(t, 1.0f, {0, 2, 0});
        auto library = AnimationLibrary::create();
        library->add_animation("alzar", clip);
        // After the skeleton and its attachments in tree order: it still poses them first.
        player = body->add_child<AnimationPlayer>();
        player->set_skeleton(skeleton);
        player->set_library(library);
    }
    void step(double delta) {
        // The clock moves by the same delta that the frame is given, so code reading either one
        // sees the same time.
        Clock::advance(delta);
        tree.frame(delta);
    }

    // Members are built in this order: the log listens before the tree exists, and body and
    // skeleton each need the one above them.
    LogCapture log;
    SceneTree tree;
    Node3D* body = tree.root()->add_child<Node3D>("Cuerpo");
    Skeleton3D* skeleton = body->add_child<Skeleton3D>();
    AnimationPlayer* player = nullptr;
};

}  // namespace

TEST_F(BoneAttachment3DTest, FollowsItsBoneInTheFrameThePoseChanges) {
    auto* hand = skeleton->add_child<BoneAttachment3D>("Mano", "Hand");
    // Placed as it enters, before any frame.
    expect_near(hand->get_global_position(), {10.5f, 1, 0});
    auto* sword = hand->add_child<Node3D>("Espada");
    sword->set_position({0, 0, 0.25f});

    player->play("alzar");
    step(0.5);
    // Half of the one second clip lifts Hips from 1 to 1.5.
    expect_near(hand->get_global_position(), {10.5f, 1.5f, 0});
    expect_near(sword->get_global_position(), {10.5f, 1.5f, 0.25f});
    skeleton->set_position({0, 0, -1});
    step(0.5);
    // The clip has reached its last key, height 2, and the skeleton's own move adds -1 in z.
    expect_near(hand->get_global_position(), {10.5f, 2, -1});
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(BoneAttachment3DTest, ASkeletonElsewhereIsFollowedInWorldSpace) {
    auto* hand = body->add_child<BoneAttachment3D>("Mano", "Hand");
    // The attachment is a sibling of the skeleton here, so it is told which one to follow.
    hand->set_skeleton(skeleton);
    skeleton->set_position({0, 0, 2});
    step(0.1);
    expect_near(hand->get_global_position(), {10.5f, 1, 2});
}

TEST_F(BoneAttachment3DTest, AMissingBoneWarnsOnceAndLeavesItInPlace) {
    auto* hand = skeleton->add_child<BoneAttachment3D>("Mano", "Garra");
    hand->set_position({0, 3, 0});
    step(0.1);
    step(0.1);
    EXPECT_EQ(hand->get_bone_index(), -1);
    // Counted after two frames: a warning in each would make 2.
    EXPECT_EQ(log.warnings().size(), 1u);
    expect_near(hand->get_position(), {0, 3, 0});
    // The bone named later is followed.
    hand->set_bone_name("Hand");
    step(0.1);
    // Its parent is the skeleton, so the local position is the bone's pose, and the 3 set by hand
    // is overwritten.
    expect_near(hand->get_position(), {0.5f, 1, 0});
}

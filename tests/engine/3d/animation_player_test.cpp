/*
 * Plays short hand-built clips on a two-bone skeleton and checks the pose, the signals and the
 * warnings they leave behind. The fixture builds the scene and fills one shared library; step()
 * then moves the manual clock and the scene tree together, so no result depends on real time. A
 * test calls play(), steps, and reads the bone's local pose; seek() is the exception that shows
 * its pose without a step. Warnings collect in the log capture and ended clips in a list of names,
 * so a test can also prove that nothing was reported.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/3d/animation_player.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"

using namespace engine;

namespace {

const Vector3 Y{0, 1, 0};

// Two keys at 0 and 1 s on one position track of the hips.
AnimationRef move_clip(const std::string& name, const std::string& path, Vector3 from, Vector3 to,
                       Animation::LoopMode loop = Animation::LOOP_NONE) {
    // With equal from and to the clip holds one constant pose, which makes the weight of a fade
    // readable straight from the bone.
    auto clip = Animation::create(name);
    const int t = clip->add_track(Animation::TRACK_POSITION, path);
    clip->add_position_key(t, 0.0f, from);
    clip->add_position_key(t, 1.0f, to);
    clip->set_loop_mode(loop);
    return clip;
}

// A body on the manual clock: its skeleton (hips 1 m up, an arm) and a player added after the
// skeleton, as a loader would.
class AnimationPlayerTest : public testing::Test {
protected:
    // Members are initialised before this body runs, so the tree, the nodes and the empty library
    // already exist; only bones, clips and connections are added here.
    AnimationPlayerTest() {
        Clock::use_manual();
        hips = skeleton->add_bone("Hips", -1, glm::translate(Transform3D(1.0f), {0, 1, 0}));
        arm = skeleton->add_bone("Arm", hips, glm::translate(Transform3D(1.0f), {0.5f, 0, 0}));
        library->add_animation("quieto", move_clip("quieto", "Skeleton3D:Hips", {0, 0, 0},
                                                   {0, 0, 0}, Animation::LOOP_LINEAR));
        library->add_animation("lejos", move_clip("lejos", "Skeleton3D:Hips", {10, 0, 0},
                                                  {10, 0, 0}, Animation::LOOP_LINEAR));
        library->add_animation("paso", move_clip("paso", "Skeleton3D:Hips", {0, 0, 0}, {1, 0, 0}));
        auto giro = Animation::create("giro");
        const int r = giro->add_track(Animation::TRACK_ROTATION, "Skeleton3D:Arm");
        // A lone key at 0 holds 90 degrees at whatever time the clip is sampled.
        giro->add_rotation_key(r, 0.0f, glm::angleAxis(glm::radians(90.0f), Y));
        library->add_animation("giro", giro);
        // Tracks for another node and for a bone the skeleton lacks move nothing.
        auto ajeno = move_clip("ajeno", "OtroEsqueleto:Hips", {5, 5, 5}, {5, 5, 5});
        const int cola = ajeno->add_track(Animation::TRACK_POSITION, "Skeleton3D:Cola");
        ajeno->add_position_key(cola, 0.0f, {1, 1, 1});
        library->add_animation("ajeno", ajeno);
        player->set_skeleton(skeleton);
        player->set_library(library);
        player->animation_finished.connect(
            player, [this](std::string name) { finished.push_back(std::move(name)); });
    }

    // The manual clock stands still unless advanced, so it moves by the frame's own delta, and
    // before the frame that may read it.
    void step(double delta) {
        Clock::advance(delta);
        tree.frame(delta);
    }
    float hips_x() const { return skeleton->get_bone_pose(hips).position.x; }

    // Declaration order matters from here on: each node's initialiser uses the member above it,
    // and the log capture, built first and destroyed last, spans the whole life of the tree.
    LogCapture log;
    SceneTree tree;
    Node3D* body = tree.root()->add_child<Node3D>("Cuerpo");
    Skeleton3D* skeleton = body->add_child<Skeleton3D>("Skeleton3D");
    AnimationPlayer* player = body->add_child<AnimationPlayer>();
    AnimationLibraryRef library = AnimationLibrary::create();
    int hips = -1;
    int arm = -1;
    std::vector<std::string> finished;
};

}  // namespace

TEST_F(AnimationPlayerTest, CrossFadeWeightsAreLinearInTheBlendTime) {
    player->play("quieto");
    step(0.1);
    EXPECT_FLOAT_EQ(hips_x(), 0.0f);
    player->play("lejos", 0.5, 1.0);
    EXPECT_EQ(player->get_current_animation(), "lejos");
    // Each step is a quarter of the 0.5 s fade, so the weight grows by 0.25 and x by 2.5 between
    // the constant poses 0 and 10. The fifth step shows that the weight stops at 1.
    for (const float want : {2.5f, 5.0f, 7.5f, 10.0f, 10.0f}) {
        step(0.125);
        EXPECT_NEAR(hips_x(), want, 1e-4f);
    }
    EXPECT_DOUBLE_EQ(player->get_blend_weight(), 1.0);
    // No blend: the new clip at once.
    player->play("quieto", 0.0);
    step(0.05);
    EXPECT_FLOAT_EQ(hips_x(), 0.0f);
    EXPECT_TRUE(log.warnings().empty());
}

TEST_F(AnimationPlayerTest, APartOnlyOneClipAnimatesFadesFromOrToRest) {
    player->play("giro");
    step(0.1);
    // "quieto" has no arm track: the arm turns back to rest over the fade, then stays.
    player->play("quieto", 0.4);
    // The rest pose has no rotation, so after 0.1 of 0.4 s the arm keeps three quarters of 90
    // degrees, 67.5, and loses 22.5 more with each step.
    for (const float want : {67.5f, 45.0f, 22.5f, 0.0f, 0.0f}) {
        step(0.1);
        // The fade mixes rotations by plain normalised interpolation: within a degree.
        EXPECT_NEAR(glm::degrees(glm::angle(skeleton->get_bone_pose(arm).rotation)), want, 1.0f);
    }
    // Once the fade is over nothing writes the arm any more, so a pose set by hand must survive
    // the next frame.
    skeleton->set_bone_pose_rotation(arm, glm::angleAxis(glm::radians(30.0f), Y));
    step(0.1);
    EXPECT_NEAR(glm::degrees(glm::angle(skeleton->get_bone_pose(arm).rotation)), 30.0f, 1e-3f);
}

TEST_F(AnimationPlayerTest, SpeedChangesWithoutRestartSeekAndOneEndSignalPerPlay) {
    // The third argument is the speed: 0.25 s at 2.0 reaches 0.5 in the clip, while the reported
    // length stays in clip time.
    player->play("paso", 0.0, 2.0);
    EXPECT_DOUBLE_EQ(player->get_current_animation_length(), 1.0);
    step(0.25);
    EXPECT_NEAR(hips_x(), 0.5f, 1e-5f);
    // The new scale replaces the 2.0 given to play() instead of multiplying it: 0.5 s at 0.5 adds
    // 0.25, giving 0.75.
    player->set_speed_scale(0.5);
    step(0.5);
    EXPECT_NEAR(hips_x(), 0.75f, 1e-5f);
    player->seek(0.9);  // poses at once
    EXPECT_NEAR(hips_x(), 0.9f, 1e-5f);
    EXPECT_TRUE(player->is_playing());
    // 0.9 + 0.25 * 0.5 would be 1.025, past the end, so the time is held at 1.0 and the clip
    // finishes.
    step(0.25);
    EXPECT_NEAR(hips_x(), 1.0f, 1e-5f);  // held at the end
    EXPECT_EQ(finished, std::vector<std::string>{"paso"});
    EXPECT_FALSE(player->is_playing());
    // A finished clip stays the current one but must not signal again on later frames.
    step(0.25);
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_EQ(player->get_current_animation(), "paso");

    // Each play ends once more; a handler may start the next clip from the signal.
    player->animation_finished.connect(
        player, [this](std::string) { player->play("paso"); }, CONNECT_ONE_SHOT);
    // A play() without a speed runs at 1 again; at the earlier 0.5 this one-second step would stop
    // halfway and finish nothing. The restart made inside the signal begins at 0, so the next half
    // second gives 0.5.
    player->play("paso");
    step(1.0);
    EXPECT_EQ(finished.size(), 2u);
    EXPECT_TRUE(player->is_playing());
    step(0.5);
    EXPECT_NEAR(hips_x(), 0.5f, 1e-5f);
}

TEST_F(AnimationPlayerTest, LoopModeIsSharedClipDataAndLoopsNeverEnd) {
    AnimationPlayer* other = body->add_child<AnimationPlayer>("Otro");
    other->set_library(library);
    // Set once on the shared clip: both players loop it.
    library->get_animation("paso")->set_loop_mode(Animation::LOOP_LINEAR);
    EXPECT_EQ(other->get_animation("paso")->get_loop_mode(), Animation::LOOP_LINEAR);
    player->play("paso");
    // Two steps cross the end: 0.75 + 0.5 = 1.25, which wraps to 0.25. A negative seek wraps the
    // same way, -0.25 to 0.75.
    step(0.75);
    step(0.5);
    EXPECT_NEAR(hips_x(), 0.25f, 1e-5f);
    player->seek(-0.25);
    EXPECT_NEAR(hips_x(), 0.75f, 1e-5f);
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(player->is_playing());
}

TEST_F(AnimationPlayerTest, PauseHoldsTimeAndResumeGoesOn) {
    player->play("paso");
    step(0.25);
    player->pause();
    EXPECT_FALSE(player->is_playing());
    // Time that passes during a pause is dropped, not made up later: 0.25 before it plus 0.25
    // after it is 0.5.
    step(0.5);
    EXPECT_NEAR(hips_x(), 0.25f, 1e-5f);
    player->resume();
    step(0.25);
    EXPECT_NEAR(hips_x(), 0.5f, 1e-5f);
}

TEST_F(AnimationPlayerTest, MotionScaleScalesPositionsOnly) {
    // The 10 in the clip becomes 9 on the bone, while the 90 degree turn below must come through
    // unscaled.
    skeleton->set_motion_scale(0.9f);
    player->play("lejos");
    step(0.1);
    EXPECT_NEAR(hips_x(), 9.0f, 1e-5f);
    player->play("giro");
    step(0.1);
    const Quaternion q = skeleton->get_bone_pose(arm).rotation;
    EXPECT_NEAR(glm::degrees(glm::angle(q)), 90.0f, 1e-3f);
}

TEST_F(AnimationPlayerTest, OverrideWinsOverTheAnimatedRotation) {
    const Quaternion fist = glm::angleAxis(glm::radians(-30.0f), Y);
    skeleton->set_bone_pose_rotation_override(arm, fist);
    player->play("giro");
    step(0.1);
    // The clip still writes the pose; the global pose shows the override.
    EXPECT_NEAR(glm::degrees(glm::angle(skeleton->get_bone_pose(arm).rotation)), 90.0f, 1e-3f);
    // The hips are not rotated, so the arm's global rotation is its own. The absolute dot product
    // is compared because a quaternion and its negation are the same rotation.
    const Transform3D g = skeleton->get_bone_global_pose(arm);
    const Quaternion shown = glm::quat_cast(glm::mat3(g));
    EXPECT_NEAR(std::abs(glm::dot(shown, fist)), 1.0f, 1e-5f);
}

TEST_F(AnimationPlayerTest, TracksForOtherNodesOrMissingBonesMoveNothingSilently) {
    player->play("ajeno");
    step(0.5);
    // This is the rest position given to the hips in the constructor, so neither the foreign track
    // nor the one for the absent bone touched it.
    EXPECT_EQ(skeleton->get_bone_pose(hips).position, Vector3(0, 1, 0));
    EXPECT_TRUE(log.warnings().empty());
    // Bones added later are found: the clip is bound again.
    skeleton->add_bone("Cola", hips, Transform3D(1.0f));
    player->play("ajeno");
    step(0.1);
    EXPECT_EQ(skeleton->get_bone_pose(skeleton->find_bone("Cola")).position, Vector3(1, 1, 1));
}

TEST_F(AnimationPlayerTest, BadRequestsWarnAndChangeNothing) {
    constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
    // A valid clip at time 0 is the state that the six bad calls below must leave alone, with one
    // warning from each.
    player->play("paso");
    player->play("volar");
    player->play("quieto", NaN);
    player->play("quieto", 0.2, -1.0);
    player->set_speed_scale(NaN);
    player->seek(NaN);
    player->advance(-1.0);
    EXPECT_EQ(log.warnings().size(), 6u) << testing::PrintToString(log.warnings());
    EXPECT_EQ(player->get_current_animation(), "paso");
    EXPECT_DOUBLE_EQ(player->get_speed_scale(), 1.0);
    // Reaching exactly 0.5 shows that the clip, its time and its speed all survived the refused
    // calls.
    step(0.5);
    EXPECT_NEAR(hips_x(), 0.5f, 1e-5f);
}

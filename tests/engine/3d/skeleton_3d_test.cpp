/*
 * Poses a three-bone body with round offsets, so that each expected position can be worked out by
 * hand. Every test that needs bones builds its own Body, sets local poses and reads back global
 * poses or skin matrices, which combine a bone with its chain of parents. Refused input is checked
 * through the number of logged warnings and through the pose staying as it was.
 */
#include <gtest/gtest.h>

#include <limits>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/3d/animation_player.h"
#include "engine/3d/bone_attachment_3d.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/log.h"

using namespace engine;

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
const Vector3 Z{0, 0, 1};

Transform3D moved(const Vector3& p) {
    return glm::translate(Transform3D(1.0f), p);
}

Vector3 origin(const Transform3D& m) {
    return Vector3(m[3]);
}

// A NaN in the result fails as well, because no comparison with it holds.
void expect_near(const Vector3& got, const Vector3& want) {
    EXPECT_NEAR(glm::distance(got, want), 0.0f, 1e-5f) << got.x << " " << got.y << " " << got.z;
}

// A hip 1 m up, a spine 0.5 m above it, an arm 0.5 m along the spine's x.
struct Body {
    // The order of the members matters: they are initialised from top to bottom, so the skeleton
    // exists before the bones are added and each parent before its child.
    Skeleton3D skeleton;
    int hips = skeleton.add_bone("Hips", -1, moved({0, 1, 0}));
    int spine = skeleton.add_bone("Spine", hips, moved({0, 0.5f, 0}));
    int arm = skeleton.add_bone("Arm", spine, moved({0.5f, 0, 0}));
};

}  // namespace

// Bodies find their skeleton, player and attachments among a model's nodes by kind.
TEST(Skeleton3D, TheAnimationNodesAreToldByKind) {
    Node3D root("Modelo");
    Node* esqueleto = root.add_child<Skeleton3D>("Skeleton3D");
    Node* player = root.add_child<AnimationPlayer>("AnimationPlayer");
    Node* mano = esqueleto->add_child<BoneAttachment3D>("Mano", "mano.R");
    EXPECT_TRUE(esqueleto->is<Skeleton3D>() && esqueleto->is<Node3D>());
    EXPECT_FALSE(esqueleto->is<BoneAttachment3D>());
    // is<> also accepts base classes, so a Skeleton3D is a Node3D, while the player isn't one.
    EXPECT_TRUE(player->is<AnimationPlayer>() && !player->is<Node3D>());
    EXPECT_EQ(mano->as<BoneAttachment3D>(), static_cast<BoneAttachment3D*>(mano));
    EXPECT_EQ(mano->as<Skeleton3D>(), nullptr);
}

TEST(Skeleton3D, GlobalPosesFollowParentsPosesAndOverrides) {
    Body b;
    Skeleton3D& s = b.skeleton;
    EXPECT_EQ(s.get_bone_count(), 3);
    EXPECT_EQ(s.find_bone("Arm"), b.arm);
    EXPECT_EQ(s.find_bone("Tail"), -1);
    EXPECT_EQ(s.get_bone_parent(b.arm), b.spine);
    expect_near(origin(s.get_bone_global_rest(b.arm)), {0.5f, 1.5f, 0});
    expect_near(origin(s.get_bone_global_pose(b.arm)), {0.5f, 1.5f, 0});

    // A quarter turn of the spine about z swings the arm from +x to +y.
    const Quaternion quarter = glm::angleAxis(glm::radians(90.0f), Z);
    s.set_bone_pose_rotation(b.spine, quarter);
    // The spine sits at 1 + 0.5 = 1.5, and the arm's offset of 0.5 now points up: 1.5 + 0.5 = 2.
    expect_near(origin(s.get_bone_global_pose(b.arm)), {0, 2.0f, 0});
    s.set_bone_pose_position(b.hips, {0, 2, 0});
    // A pose position replaces the rest's and isn't added to it: the hips go from 1 to 2, so the
    // arm rises by 1.
    expect_near(origin(s.get_bone_global_pose(b.arm)), {0, 3.0f, 0});

    // An override replaces the posed rotation whatever is written after it, until cleared.
    s.set_bone_pose_rotation_override(b.spine, glm::angleAxis(glm::radians(180.0f), Z));
    s.set_bone_pose_rotation(b.spine, quarter);
    EXPECT_TRUE(s.has_bone_pose_rotation_override(b.spine));
    // The half turn puts the arm at x = -0.5, level with the spine at 2 + 0.5 = 2.5.
    expect_near(origin(s.get_bone_global_pose(b.arm)), {-0.5f, 2.5f, 0});
    s.clear_bone_pose_rotation_override(b.spine);
    // The quarter turn stayed stored under the override and shows again once that is cleared.
    expect_near(origin(s.get_bone_global_pose(b.arm)), {0, 3.0f, 0});

    s.reset_bone_poses();
    expect_near(origin(s.get_bone_global_pose(b.arm)), {0.5f, 1.5f, 0});
}

TEST(Skeleton3D, SkinMatricesAreGlobalPoseTimesInverseBindAndCached) {
    Body b;
    Skeleton3D& s = b.skeleton;
    // At rest the default inverse binds undo the global rests.
    for (const Transform3D& m : s.get_skin_matrices())
        expect_near(Vector3(m * glm::vec4(0.3f, 0.2f, 0.1f, 1.0f)), {0.3f, 0.2f, 0.1f});

    s.set_bone_pose_position(b.hips, {0, 1, 2});
    const auto skin = s.get_skin_matrices();
    ASSERT_EQ(skin.size(), 3u);
    const Transform3D want = s.get_bone_global_pose(b.arm) * s.get_bone_inverse_bind(b.arm);
    EXPECT_EQ(skin[size_t(b.arm)], want);
    // The arm's rest point (0.5, 1.5, 0) follows the hips, which moved by 2 along z.
    expect_near(Vector3(skin[size_t(b.arm)] * glm::vec4(0.5f, 1.5f, 0, 1)), {0.5f, 1.5f, 2});

    // Asked again without a change, the same matrices come back untouched.
    const uint64_t version = s.pose_version();
    // Equal addresses mean that skin looks at the skeleton's own matrices and isn't a copy of
    // them.
    EXPECT_EQ(s.get_skin_matrices().data(), skin.data());
    EXPECT_EQ(s.pose_version(), version);

    s.set_bone_inverse_bind(b.arm, Transform3D(1.0f));
    // Changing a bind must also discard the cached matrices. With an identity bind, only the
    // global pose is left.
    EXPECT_EQ(s.get_skin_matrices()[size_t(b.arm)], s.get_bone_global_pose(b.arm));
}

TEST(Skeleton3D, BadInputWarnsAndChangesNothing) {
    LogCapture log;
    Body b;
    Skeleton3D& s = b.skeleton;
    Transform3D bad(1.0f);
    bad[3][0] = NaN;
    // Four refusals: an empty name, a name already in use, a parent that doesn't exist and a rest
    // containing NaN.
    EXPECT_EQ(s.add_bone("", -1, Transform3D(1.0f)), -1);
    EXPECT_EQ(s.add_bone("Hips", -1, Transform3D(1.0f)), -1);
    EXPECT_EQ(s.add_bone("Leg", 7, Transform3D(1.0f)), -1);
    EXPECT_EQ(s.add_bone("Leg", -1, bad), -1);
    EXPECT_EQ(s.get_bone_count(), 3);

    s.set_bone_pose_position(b.hips, {NaN, 0, 0});
    // A quaternion of length zero can't be normalised into a rotation, so it is refused like a
    // NaN.
    s.set_bone_pose_rotation(b.hips, Quaternion(0, 0, 0, 0));
    s.set_bone_pose_scale(b.hips, {1, NaN, 1});
    s.set_bone_pose_rotation_override(b.hips, Quaternion(NaN, 0, 0, 0));
    s.set_bone_pose_position(9, {0, 0, 0});
    s.set_motion_scale(NaN);
    s.set_motion_scale(0.0f);
    // Reads out of range give a neutral value, the identity or an empty name, and also warn.
    EXPECT_EQ(s.get_bone_global_pose(-1), Transform3D(1.0f));
    EXPECT_EQ(s.get_bone_name(3), "");
    // 4 refused bones, 7 refused setters and 2 reads out of range make 13, so each bad call warns
    // exactly once.
    EXPECT_EQ(log.warnings().size(), 13u);
    EXPECT_FALSE(s.has_bone_pose_rotation_override(b.hips));
    EXPECT_FLOAT_EQ(s.get_motion_scale(), 1.0f);
    expect_near(origin(s.get_bone_global_pose(b.hips)), {0, 1, 0});
}

/*
 * Samples clips directly at chosen times, with no player or skeleton, and checks the values
 * against numbers worked out by hand. The cases cover linear, step and cubic tracks, the direction
 * rotations take, and the refusal of keys that are not usable numbers. The library tests then
 * check which clips it accepts, that it hands out the stored clip itself, and that a filtered copy
 * is independent of its source. Refusals are counted through a log capture, so the number of
 * warnings is part of the expected behaviour.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string_view>

#include <glm/gtc/quaternion.hpp>

#include "engine/3d/animation.h"
#include "engine/3d/animation_library.h"
#include "engine/core/log.h"

using namespace engine;

namespace {

// Non-finite inputs for the refusal tests; comparing a result with NaN would always fail, so those
// tests check key counts and fallback samples instead.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
const Vector3 Y{0, 1, 0};

// A unit quaternion turning by a about Y has w = cos(a/2) and y = sin(a/2), so this gives a signed
// angle. It holds only for turns about Y, and a negated quaternion reads 360 degrees away.
float angle_about_y(const Quaternion& q) {
    return 2.0f * std::atan2(q.y, q.w);
}

}  // namespace

TEST(Animation, SamplesLinearStepAndRotationTracksAtChosenTimes) {
    Animation clip("paso");
    const int pos = clip.add_track(Animation::TRACK_POSITION, "Skeleton3D:Hips");
    // The path has no node part before a colon, so the track's node name comes back empty further
    // down.
    const int scale = clip.add_track(Animation::TRACK_SCALE, "Hips", Animation::INTERPOLATION_STEP);
    const int rot = clip.add_track(Animation::TRACK_ROTATION, "Skeleton3D:Hips");
    // Out of order on purpose: keys are kept sorted.
    clip.add_position_key(pos, 1.0f, {2, 4, 0});
    clip.add_position_key(pos, 0.0f, {0, 0, 0});
    clip.add_scale_key(scale, 0.0f, Vector3(1));
    clip.add_scale_key(scale, 0.5f, Vector3(2));
    clip.add_rotation_key(rot, 0.0f, glm::angleAxis(0.0f, Y));
    clip.add_rotation_key(rot, 1.0f, glm::angleAxis(glm::radians(90.0f), Y));

    struct Case {
        float time;
        Vector3 position;
        float scale;
        float degrees;
    };
    // Times outside the keys take the nearest one: -1 gives the first and 3 the last. At 0.25 the
    // position is a quarter of (2, 4, 0), while the stepped scale stays 1 until 0.5, where the new
    // key already counts.
    for (const Case& c : {Case{-1.0f, {0, 0, 0}, 1, 0}, Case{0.0f, {0, 0, 0}, 1, 0},
                          Case{0.25f, {0.5f, 1, 0}, 1, 22.5f}, Case{0.5f, {1, 2, 0}, 2, 45},
                          Case{0.75f, {1.5f, 3, 0}, 2, 67.5f}, Case{1.0f, {2, 4, 0}, 2, 90},
                          Case{3.0f, {2, 4, 0}, 2, 90}}) {
        const Vector3 p = clip.sample_vector(pos, c.time);
        EXPECT_NEAR(glm::distance(p, c.position), 0.0f, 1e-5f) << c.time;
        EXPECT_FLOAT_EQ(clip.sample_vector(scale, c.time).x, c.scale) << c.time;
        EXPECT_NEAR(glm::degrees(angle_about_y(clip.sample_rotation(rot, c.time))), c.degrees,
                    0.02f)
            << c.time;
    }
    EXPECT_EQ(clip.get_track_bone(pos), "Hips");
    EXPECT_EQ(clip.get_track_node(pos), "Skeleton3D");
    EXPECT_EQ(clip.get_track_node(scale), "");
    EXPECT_FLOAT_EQ(clip.get_length(), 1.0f);  // the last key until a length is set
    clip.set_length(1.5f);
    EXPECT_FLOAT_EQ(clip.get_length(), 1.5f);
}

TEST(Animation, CubicKeysFollowTheirTangents) {
    Animation clip("salto");
    // From 0 to 1 over 2 s: flat tangents ease in and out, tangents of the slope give a line.
    const int eased =
        clip.add_track(Animation::TRACK_POSITION, "Hips", Animation::INTERPOLATION_CUBIC);
    const int line = clip.add_track(Animation::TRACK_SCALE, "Hips", Animation::INTERPOLATION_CUBIC);
    // Tangents are in units per second, so a straight line from 0 to 1 over 2 s needs 0.5.
    const glm::vec4 flat(0.0f), slope(0.5f, 0, 0, 0);
    // The key's value sits between its two tangents in the argument list.
    clip.add_cubic_key(eased, 0.0f, flat, glm::vec4(0.0f), flat);
    clip.add_cubic_key(eased, 2.0f, flat, glm::vec4(1, 0, 0, 0), flat);
    clip.add_cubic_key(line, 0.0f, slope, glm::vec4(0.0f), slope);
    clip.add_cubic_key(line, 2.0f, slope, glm::vec4(1, 0, 0, 0), slope);
    struct Case {
        float time, eased, line;
    };
    // With flat tangents the curve is 3s² - 2s³, where s is the time divided by 2. At 0.5 s, s is
    // 0.25 and the result is 0.1875 - 0.03125 = 0.15625; the line gives 0.25 there.
    for (const Case& c : {Case{0.0f, 0, 0}, Case{0.5f, 0.15625f, 0.25f}, Case{1.0f, 0.5f, 0.5f},
                          Case{1.5f, 0.84375f, 0.75f}, Case{2.0f, 1, 1}}) {
        EXPECT_NEAR(clip.sample_vector(eased, c.time).x, c.eased, 1e-5f) << c.time;
        EXPECT_NEAR(clip.sample_vector(line, c.time).x, c.line, 1e-5f) << c.time;
    }
    // A cubic rotation comes out a unit quaternion.
    const int rot =
        clip.add_track(Animation::TRACK_ROTATION, "Hips", Animation::INTERPOLATION_CUBIC);
    const Quaternion q = glm::angleAxis(glm::radians(90.0f), Y);
    // Cubic rotation keys are packed x, y, z, w, so identity ends in 1, whereas the Quaternion
    // constructor used elsewhere takes w first.
    clip.add_cubic_key(rot, 0.0f, flat, glm::vec4(0, 0, 0, 1), flat);
    clip.add_cubic_key(rot, 1.0f, flat, glm::vec4(q.x, q.y, q.z, q.w), flat);
    // Mixing two different unit quaternions component by component gives one shorter than 1, so
    // this holds only if the sample is normalised. At 0.5 both keys weigh the same, which puts the
    // angle midway at 45.
    EXPECT_NEAR(glm::length(clip.sample_rotation(rot, 0.3f)), 1.0f, 1e-5f);
    EXPECT_NEAR(glm::degrees(angle_about_y(clip.sample_rotation(rot, 0.5f))), 45.0f, 1e-3f);
}

TEST(Animation, RotationsTakeTheShorterArc) {
    Animation clip("giro");
    const int rot = clip.add_track(Animation::TRACK_ROTATION, "Hips");
    clip.add_rotation_key(rot, 0.0f, glm::angleAxis(glm::radians(10.0f), Y));
    // The same turn as -10 degrees, written with the opposite sign.
    clip.add_rotation_key(rot, 1.0f, -glm::angleAxis(glm::radians(-10.0f), Y));
    const Quaternion mid = clip.sample_rotation(rot, 0.5f);
    EXPECT_NEAR(std::abs(glm::degrees(angle_about_y(mid))), 0.0f, 0.01f);
}

TEST(Animation, BadKeyframesAreIgnoredWithOneWarningNamingTheClip) {
    LogCapture log;
    Animation clip("golpe");
    const int pos = clip.add_track(Animation::TRACK_POSITION, "Hips");
    const int rot = clip.add_track(Animation::TRACK_ROTATION, "Hips");
    clip.add_position_key(pos, 0.0f, {1, 2, 3});
    clip.add_position_key(pos, NaN, {0, 0, 0});
    clip.add_position_key(pos, 0.5f, {INF, 0, 0});
    clip.add_position_key(pos, 0.7f, {0, NaN, 0});
    // A zero quaternion is finite but cannot be normalised into a rotation, so it is refused like
    // the NaN one.
    clip.add_rotation_key(rot, 0.2f, Quaternion(0, 0, 0, 0));
    clip.add_rotation_key(rot, 0.3f, Quaternion(NaN, 0, 0, 0));
    clip.add_cubic_key(pos, 0.9f, glm::vec4(NaN), glm::vec4(0.0f), glm::vec4(0.0f));
    // Six bad keys were offered and none was stored. The remaining position key serves any time,
    // and a rotation track with no keys samples as identity.
    EXPECT_EQ(clip.get_key_count(pos), 1);
    EXPECT_EQ(clip.get_key_count(rot), 0);
    EXPECT_EQ(clip.sample_vector(pos, 0.6f), Vector3(1, 2, 3));
    EXPECT_EQ(clip.sample_rotation(rot, 0.6f), Quaternion(1, 0, 0, 0));
    // One warning covers all six bad keys, so a broken clip cannot flood the log.
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("'golpe'"), std::string::npos);

    // Keys of the wrong kind, for a missing track, and a bad length warn each and change nothing.
    log.clear();
    clip.add_rotation_key(pos, 0.1f, Quaternion(1, 0, 0, 0));
    // The clip has only tracks 0 and 1, so 7 names none.
    clip.add_position_key(7, 0.1f, {0, 0, 0});
    clip.set_length(NaN);
    clip.set_length(-1.0f);
    EXPECT_EQ(log.warnings().size(), 4u);
    EXPECT_EQ(clip.get_key_count(pos), 1);
    // The refused lengths leave the default in force, the time of the last key, which is 0 here.
    EXPECT_FLOAT_EQ(clip.get_length(), 0.0f);
}

TEST(AnimationLibrary, CopyWithoutTracksDropsMatchingPathsAndSharesNothing) {
    auto lib = AnimationLibrary::create();
    auto clip = Animation::create("andar");
    for (const char* path : {"Skeleton3D:mixamorig_Hips", "Skeleton3D:mixamorig_LeftArm",
                             "Skeleton3D:mixamorig_RightHand", "Skeleton3D:mixamorig_LeftShoulder",
                             "Skeleton3D:mixamorig_Spine"}) {
        const int t = clip->add_track(Animation::TRACK_ROTATION, path);
        // The key at 2 s alone gives the clip its length, which the copy must report too.
        clip->add_rotation_key(t, 2.0f, Quaternion(1, 0, 0, 0));
    }
    clip->set_loop_mode(Animation::LOOP_LINEAR);
    lib->add_animation("andar", clip);

    // A track goes when its path contains one of the words: LeftArm, RightHand and LeftShoulder
    // match. Hips and Spine remain, in their old order and renumbered 0 and 1.
    auto copy = lib->copy_without_tracks({"Shoulder", "Arm", "Hand"});
    ASSERT_TRUE(copy->has_animation("andar"));
    auto c = copy->get_animation("andar");
    ASSERT_EQ(c->get_track_count(), 2);
    EXPECT_EQ(c->get_track_path(0), "Skeleton3D:mixamorig_Hips");
    EXPECT_EQ(c->get_track_path(1), "Skeleton3D:mixamorig_Spine");
    EXPECT_FLOAT_EQ(c->get_length(), 2.0f);
    EXPECT_EQ(c->get_loop_mode(), Animation::LOOP_LINEAR);

    // The original is whole, and the copy's loop mode is its own.
    EXPECT_EQ(clip->get_track_count(), 5);
    // Changing the copy must not reach the source clip, which still loops.
    c->set_loop_mode(Animation::LOOP_NONE);
    EXPECT_EQ(clip->get_loop_mode(), Animation::LOOP_LINEAR);
    // The library hands out the clip itself: a mode set through it is seen by every user.
    EXPECT_EQ(lib->get_animation("andar"), clip);
    // An unknown name gives null, so callers have to check before using the clip.
    EXPECT_EQ(lib->get_animation("correr"), nullptr);
}

TEST(AnimationLibrary, RefusesUnnamedAndNullClips) {
    LogCapture log;
    AnimationLibrary lib;
    // Each refusal has a single cause: first an empty name with a valid clip, then a valid name
    // with no clip. Both warn and neither is stored.
    lib.add_animation("", Animation::create("x"));
    lib.add_animation("x", nullptr);
    EXPECT_EQ(lib.size(), 0u);
    EXPECT_EQ(log.warnings().size(), 2u);
}

/*
 * Steps a particle emitter by hand, without a scene tree or a window, and reads its particles,
 * counts and instance lists back. Settings go in before the first step, because that step makes
 * the first births and runs any preprocess. Particles born in a step are not moved by it, so many
 * tests begin with a 1 ms step and measure motion from there. Where births are random, bounds are
 * checked from both sides: nothing lies outside the range, and the range is really used.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/3d/cpu_particles_3d.h"
#include "engine/core/log.h"

using namespace engine;

TEST(CPUParticles3D, BirthsFollowExplosivenessAndOneShotEnds) {
    struct Case {
        float explosiveness;
        // With explosiveness 1 all ten are born at once. With 0 they are spread over the lifetime,
        // one each 0.1 s, and the first step covers the births due at 0 and at 0.1 s, hence 2.
        int alive_after_first_step;
    };
    // Lifetime 1 s, 10 particles, a 0.1 s step.
    for (const Case& c : {Case{1.0f, 10}, Case{0.0f, 2}}) {
        CPUParticles3D p;
        p.amount = 10;
        p.lifetime = 1.0f;
        p.one_shot = true;
        p.explosiveness = c.explosiveness;
        int finished = 0;
        p.finished.connect({&p, [&] { ++finished; }});
        p.step(0.1f);
        EXPECT_EQ(p.get_alive_count(), c.alive_after_first_step) << c.explosiveness;
        // Three more seconds outlast the last birth and its 1 s of life. The many idle steps after
        // that show that the signal comes once and not on each step.
        for (int i = 0; i < 30; ++i) p.step(0.1f);
        EXPECT_EQ(p.get_alive_count(), 0);
        EXPECT_FALSE(p.emitting);
        EXPECT_EQ(finished, 1);
    }
}

TEST(CPUParticles3D, MotionRampsAndCurves) {
    CPUParticles3D p;
    p.amount = 4;
    p.lifetime = 2.0f;
    p.explosiveness = 1.0f;
    p.direction = {0, 1, 0};
    p.spread = 0.0f;
    p.initial_velocity_min = p.initial_velocity_max = 5.0f;
    p.gravity = {0, 0, 0};
    // Curves and ramps are lists of points: a fraction of life from 0 to 1, then the value there.
    p.scale_curve = {{0.0f, 1.0f}, {1.0f, 0.0f}};
    p.color_ramp = {{0.0f, Color(1, 0, 0)}, {1.0f, Color(0, 0, 1)}};
    p.set_position({3, 0, 0});
    p.step(0.001f);  // born at the end of this step
    p.step(0.5f);
    p.step(0.5f);
    for (const auto& q : p.particles()) {
        ASSERT_TRUE(q.alive);
        EXPECT_NEAR(q.position.x, 3.0f, 1e-4f) << "born at the emitter, in world space";
        EXPECT_NEAR(q.position.y, 5.0f, 1e-4f) << "1 s at 5 m/s straight up";
    }
    std::vector<glm::mat4> t;
    std::vector<Color> c;
    p.fill_instances(t, c);
    ASSERT_EQ(t.size(), 4u);
    EXPECT_NEAR(t[0][0][0], 0.5f, 1e-4f) << "halfway through life: half size";
    // The age is 1 s of a 2 s life, so red to blue is read at 0.5 and leaves half of each.
    EXPECT_NEAR(c[0].r, 0.5f, 1e-4f);
    EXPECT_NEAR(c[0].b, 0.5f, 1e-4f);
    // An empty curve reads as 1, which leaves a size unchanged. Outside its points a curve holds
    // the nearest end value, and 0.4, midway between 0.2 and 0.6, gives 3, midway between 2 and 4.
    EXPECT_FLOAT_EQ(CPUParticles3D::sample_curve({}, 0.3f), 1.0f);
    EXPECT_FLOAT_EQ(CPUParticles3D::sample_curve({{0.2f, 2.0f}, {0.6f, 4.0f}}, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(CPUParticles3D::sample_curve({{0.2f, 2.0f}, {0.6f, 4.0f}}, 0.4f), 3.0f);
    EXPECT_FLOAT_EQ(CPUParticles3D::sample_curve({{0.2f, 2.0f}, {0.6f, 4.0f}}, 0.9f), 4.0f);
}

TEST(CPUParticles3D, BirthsStayInTheSphereAndConeAndDampingSlows) {
    CPUParticles3D p;
    // A fixed seed gives the same births on each run, so the check on the widest angle cannot pass
    // one time and fail the next.
    p.set_seed(7);
    p.amount = 200;
    p.lifetime = 5.0f;
    p.explosiveness = 1.0f;
    p.direction = {0, 0, -1};
    p.spread = 20.0f;
    p.initial_velocity_min = p.initial_velocity_max = 5.0f;
    p.gravity = {0, 0, 0};
    p.damping_min = p.damping_max = 2.0f;
    p.emission_sphere_radius = 0.5f;
    p.set_position({0, 2, 0});
    p.step(0.001f);  // born at the end of this step, not moved yet
    float widest = 0.0f;
    for (const auto& q : p.particles()) {
        ASSERT_TRUE(q.alive);
        EXPECT_LE(glm::length(q.position - Vector3(0, 2, 0)), 0.5f + 1e-4f);
        // The angle between the velocity and the cone's axis; spread is the largest it may be,
        // measured from the axis and not across the whole cone.
        float angle =
            glm::degrees(std::acos(glm::dot(glm::normalize(q.velocity), Vector3(0, 0, -1))));
        EXPECT_LE(angle, 20.0f + 0.01f);
        widest = std::max(widest, angle);
    }
    EXPECT_GT(widest, 10.0f) << "the cone is used, not only its axis";
    for (int i = 0; i < 10; ++i) p.step(0.1f);
    // 5 m/s less 2 m/s per second for one second.
    for (const auto& q : p.particles()) EXPECT_NEAR(glm::length(q.velocity), 3.0f, 1e-3f);
}

namespace {

// A still burst: every particle born in the first step and not moved by it.
void burst(CPUParticles3D& p, int amount) {
    // Set shapes, speeds and ramps before calling this, as the births happen inside it. Seed,
    // lifetime, explosiveness and gravity are overwritten here, so changes to those belong after
    // the call.
    p.set_seed(3);
    p.amount = amount;
    p.lifetime = 5.0f;
    p.explosiveness = 1.0f;
    p.gravity = Vector3(0.0f);
    p.step(0.001f);
}

// One NaN or infinity among the sixteen elements is enough to fail.
bool finite(const glm::mat4& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

}  // namespace

TEST(CPUParticles3D, EmissionShapesBoundTheBirthPlaces) {
    struct Case {
        CPUParticles3D::EmissionShape shape;
        Vector3 reach;  // the farthest a birth may lie along each axis
    };
    // Extents are measured from the centre, so births span -1 to 1 in x, -0.1 to 0.1 in y and -2
    // to 2 in z.
    const Vector3 box{1.0f, 0.1f, 2.0f};
    for (const Case& c : {Case{CPUParticles3D::EMISSION_POINT, Vector3(0.0f)},
                          Case{CPUParticles3D::EMISSION_SPHERE, Vector3(0.5f)},
                          Case{CPUParticles3D::EMISSION_BOX, box}}) {
        CPUParticles3D p;
        p.emission_shape = c.shape;
        // Radius and extents are both set for all three shapes, so each shape must also ignore the
        // setting that is not its own: a point still has reach 0.
        p.emission_sphere_radius = 0.5f;
        p.emission_box_extents = box;
        burst(p, 400);
        Vector3 widest{0.0f};
        for (const auto& q : p.particles()) {
            ASSERT_TRUE(q.alive);
            widest = glm::max(widest, glm::abs(q.position));
            if (c.shape == CPUParticles3D::EMISSION_SPHERE) {
                // The bound on each axis alone would let a cube pass: its corner (0.5, 0.5, 0.5)
                // is 0.87 from the centre.
                EXPECT_LE(glm::length(q.position), 0.5f + 1e-4f);
            }
        }
        for (int k = 0; k < 3; ++k) {
            EXPECT_LE(widest[k], c.reach[k] + 1e-4f) << c.shape << " axis " << k;
            // Among 400 births the farthest must come within a fifth of the limit, for instance
            // 1.6 of 2 in z.
            EXPECT_GE(widest[k], c.reach[k] * 0.8f) << c.shape << " axis " << k << " is used";
        }
    }
}

TEST(CPUParticles3D, PreprocessRunsAtStartAndOnRestart) {
    for (float pre : {0.0f, 2.0f}) {
        CPUParticles3D p;
        p.amount = 10;
        p.lifetime = 1.0f;
        p.gravity = Vector3(0.0f);
        p.preprocess = pre;
        for (int round = 0; round < 2; ++round) {
            // The second round starts from restart(), which clears the particles and makes the
            // preprocess due again.
            if (round) p.restart();
            // Neither setting preprocess nor restarting gives births by itself; they come with the
            // next step.
            EXPECT_EQ(p.get_alive_count(), 0);
            p.step(0.01f);
            float oldest = 0.0f;
            for (const auto& q : p.particles())
                if (q.alive) oldest = std::max(oldest, q.age);
            if (pre > 0.0f) {
                // One birth each 0.1 s and a life of 1 s keep about ten alive. Nine allows for a
                // slot caught between a death and its next birth.
                EXPECT_GE(p.get_alive_count(), 9) << "a steady stream already, round " << round;
                EXPECT_GT(oldest, 0.8f);
            } else {
                // Only the birth due at time 0 fits into 0.01 s; the next is due at 0.1 s.
                EXPECT_EQ(p.get_alive_count(), 1) << "round " << round;
                EXPECT_LT(oldest, 0.02f);
            }
        }
    }
}

TEST(CPUParticles3D, AZeroStepRunsOnlyTheDuePreprocess) {
    for (float pre : {0.0f, 2.0f}) {
        CPUParticles3D p;
        p.amount = 10;
        p.lifetime = 1.0f;
        p.preprocess = pre;
        // No time passes, so without a preprocess even the first birth does not happen, while a
        // due preprocess still runs its own 2 s.
        p.step(0.0f);
        if (pre > 0.0f)
            EXPECT_GE(p.get_alive_count(), 9);
        else
            EXPECT_EQ(p.get_alive_count(), 0);
        std::vector<float> ages;
        // Dead slots are recorded too, and the ages are compared exactly, since a second zero step
        // must not touch them at all.
        for (const auto& q : p.particles()) ages.push_back(q.age);
        p.step(0.0f);  // nothing more: the preprocess ran once
        for (size_t i = 0; i < ages.size(); ++i) EXPECT_EQ(p.particles()[i].age, ages[i]);
    }
}

TEST(CPUParticles3D, AnglesTurnAndReachTheInstances) {
    CPUParticles3D p;
    p.angle_min = p.angle_max = 90.0f;
    // A quarter second at -180 degrees per second takes 45 off the starting 90.
    p.angular_velocity_min = p.angular_velocity_max = -180.0f;
    burst(p, 3);
    p.step(0.25f);
    std::vector<glm::mat4> t;
    std::vector<Color> c;
    std::vector<glm::vec4> custom;
    // The third list is optional; it carries the turn in radians in x and the fraction of life in
    // y.
    p.fill_instances(t, c, &custom);
    ASSERT_EQ(custom.size(), 3u);
    EXPECT_NEAR(custom[0].x, glm::radians(45.0f), 1e-3f) << "90 degrees less a quarter second's";
    EXPECT_NEAR(custom[0].y, 0.25f / 5.0f, 1e-4f)
        << "the life fraction (born at the first step's end)";
    // Drawn unturned without a custom list, as a mesh would be.
    EXPECT_FLOAT_EQ(t[0][0][0], 1.0f);
    // The turn travels only in the custom data: if the matrix held the 45 degrees as well, both of
    // these elements would be about 0.71 in size.
    EXPECT_FLOAT_EQ(t[0][0][1], 0.0f);
}

TEST(CPUParticles3D, NegativeSpeedsFlyAgainstTheDirection) {
    CPUParticles3D p;
    p.direction = {0, 1, 0};
    p.spread = 15.0f;
    p.initial_velocity_min = -3.0f;
    p.initial_velocity_max = -1.0f;
    burst(p, 50);
    for (const auto& q : p.particles()) {
        // The slowest particle at the edge of the cone still has 1 x cos 15 = 0.97 downwards, so
        // -0.9 leaves a little room.
        EXPECT_LT(q.velocity.y, -0.9f);
        EXPECT_LE(glm::length(q.velocity), 3.0f + 1e-4f);
    }
}

TEST(CPUParticles3D, TurbulenceBendsPathsTheSameWayForTheSameSeed) {
    // Everything but strength and seed is fixed. The 60 steps make 2 s, less than the 5 s
    // lifetime, so no slot is reborn and index i is the same birth in each run.
    auto run = [](float strength, uint64_t seed) {
        CPUParticles3D p;
        p.set_seed(seed);
        p.amount = 20;
        p.lifetime = 5.0f;
        p.explosiveness = 1.0f;
        p.gravity = Vector3(0.0f);
        p.direction = {1, 0, 0};
        p.spread = 0.0f;
        p.initial_velocity_min = p.initial_velocity_max = 1.0f;
        p.emission_box_extents = Vector3(3.0f);
        p.emission_shape = CPUParticles3D::EMISSION_BOX;
        p.turbulence_strength = strength;
        p.turbulence_noise_scale = 2.0f;
        for (int i = 0; i < 60; ++i) p.step(1.0f / 30.0f);
        std::vector<Vector3> v;
        for (const auto& q : p.particles()) v.push_back(q.velocity);
        return v;
    };
    const auto calm = run(0.0f, 1), a = run(4.0f, 1), b = run(4.0f, 1), c = run(4.0f, 2);
    float bent = 0.0f, apart = 0.0f;
    // With no spread and a single speed all runs start from the same velocity, so any difference
    // from the calm run is the field's work.
    for (size_t i = 0; i < a.size(); ++i) {
        EXPECT_NEAR(glm::length(calm[i] - Vector3(1, 0, 0)), 0.0f, 1e-5f) << "no field, no push";
        EXPECT_EQ(a[i], b[i]) << "repeatable";
        bent = std::max(bent, glm::length(a[i] - calm[i]));
        apart = std::max(apart, glm::length(a[i] - c[i]));
        // Strength bounds the push per second: 4 over 2 s can change a velocity by 8 at most.
        EXPECT_LT(glm::length(a[i] - calm[i]), 4.0f * 2.0f + 1e-3f) << "at most strength x time";
    }
    EXPECT_GT(bent, 0.5f);
    EXPECT_GT(apart, 0.1f) << "another seed, another field";
}

TEST(CPUParticles3D, AWeatherBoxIsFullAtOnceAndItsAirSwaysWithoutStoppingTheFall) {
    // Snow as the weather draws it: 700 flakes in a 44 m box, pre-simulated for a lifetime.
    CPUParticles3D p;
    p.set_seed(11);
    p.amount = 700;
    p.lifetime = 10.0f;
    p.preprocess = 10.0f;
    p.emission_shape = CPUParticles3D::EMISSION_BOX;
    p.emission_box_extents = {22.0f, 1.0f, 22.0f};
    p.initial_velocity_min = p.initial_velocity_max = 0.0f;
    p.gravity = {0.25f, -1.1f, 0.1f};
    p.turbulence_strength = 0.6f;
    p.turbulence_noise_scale = 4.0f;
    p.turbulence_influence_min = 0.05f;
    p.turbulence_influence_max = 0.15f;
    p.step(1.0f / 60.0f);
    // A flake is due about each 14 ms, less than one frame, so a few slots may be between death
    // and rebirth; ten are allowed.
    EXPECT_GE(p.get_alive_count(), 690) << "full from the first frame";
    float most_air = 0.0f;
    for (const auto& q : p.particles()) {
        if (!q.alive) continue;
        EXPECT_GE(q.influence, 0.05f);
        EXPECT_LE(q.influence, 0.15f);
        // The limit is 0.6 on each axis, so the full length can reach 0.6 x sqrt(3), about 1.04.
        EXPECT_LE(glm::length(q.drift), 0.6f * std::sqrt(3.0f) + 1e-4f) << "no faster than the air";
        most_air = std::max(most_air, glm::length(q.drift));
        // Without a start speed, what is not the air's is gravity's over the particle's age
        // (give or take the birth step).
        const Vector3 own = q.velocity - q.drift;
        // A flake aged 5 s should fall at 5.5 m/s whatever the air does. The 0.05 allowed is about
        // 45 ms of gravity.
        EXPECT_NEAR(own.y, -1.1f * q.age, 0.05f);
    }
    // Without this the upper bound on drift would also hold if there were no drift at all.
    EXPECT_GT(most_air, 0.1f);
}

TEST(CPUParticles3D, ColourIsDrawnOnceAtBirthAndFadesByTheAlphaCurve) {
    CPUParticles3D p;
    p.color_initial_ramp = {{0.0f, Color(1, 0, 0)}, {1.0f, Color(0, 0, 1)}};
    p.alpha_curve = {{0.0f, 0.0f}, {0.1f, 1.0f}, {0.85f, 1.0f}, {1.0f, 0.0f}};
    // A ramp with one point is the same for the whole life: white keeps the birth colour and 0.5
    // halves the alpha.
    p.color_ramp = {{0.0f, Color(1, 1, 1, 0.5f)}};
    burst(p, 200);
    std::vector<Color> born;
    float lo = 1.0f, hi = 0.0f;
    for (const auto& q : p.particles()) {
        born.push_back(q.color);
        EXPECT_NEAR(q.color.r + q.color.b, 1.0f, 1e-4f) << "a point of the gradient";
        lo = std::min(lo, q.color.r);
        hi = std::max(hi, q.color.r);
    }
    // 200 draws must come near both ends of the gradient, so particles do not all share one
    // colour.
    EXPECT_LT(lo, 0.1f);
    EXPECT_GT(hi, 0.9f);
    struct Case {
        float life;   // fraction of the 5 s lifetime reached
        float alpha;  // the curve's, times the ramp's 0.5
    };
    float reached = 0.0f;
    // At 0.05 the curve is halfway up to its point at 0.1, and 0.5 x 0.5 = 0.25. At 0.925 it is
    // halfway down from 0.85 to 1, which gives 0.25 again.
    for (const Case& c : {Case{0.05f, 0.25f}, Case{0.5f, 0.5f}, Case{0.925f, 0.25f}}) {
        // Steps only by what is left to the next fraction: from 0.05 to 0.5 of a 5 s life is 2.25
        // s.
        p.step((c.life - reached) * 5.0f);
        reached = c.life;
        std::vector<glm::mat4> t;
        std::vector<Color> colors;
        p.fill_instances(t, colors);
        ASSERT_EQ(colors.size(), born.size());
        for (size_t i = 0; i < colors.size(); ++i) {
            EXPECT_EQ(p.particles()[i].color, born[i]) << "kept for life";
            EXPECT_NEAR(colors[i].r, born[i].r, 1e-4f);
            EXPECT_NEAR(colors[i].a, c.alpha, 1e-3f) << "at " << c.life;
        }
    }
}

TEST(CPUParticles3D, EmittingOffLetsParticlesFinishAndOnStartsANewCycle) {
    for (bool one_shot : {false, true}) {
        CPUParticles3D p;
        p.amount = 5;
        p.lifetime = 1.0f;
        p.explosiveness = 1.0f;
        p.one_shot = one_shot;
        int finished = 0;
        p.finished.connect({&p, [&] { ++finished; }});
        p.step(0.01f);
        ASSERT_EQ(p.get_alive_count(), 5);
        p.emitting = false;
        p.step(0.5f);
        EXPECT_EQ(p.get_alive_count(), 5) << "not cut short";
        // Brings the age to about 1.1 s, past the lifetime of 1 s.
        p.step(0.6f);
        EXPECT_EQ(p.get_alive_count(), 0);
        p.step(1.0f);
        EXPECT_EQ(p.get_alive_count(), 0) << "no births while off";
        // The signal belongs to one-shot emitters; a continuous one that is switched off and runs
        // empty stays silent.
        EXPECT_EQ(finished, one_shot ? 1 : 0);
        p.emitting = true;
        p.step(0.01f);
        EXPECT_EQ(p.get_alive_count(), 5) << "a new burst";
        // The slots are used again, so their ages must start from zero.
        for (const auto& q : p.particles()) EXPECT_LT(q.age, 0.02f);
    }
    // A continuous stream switched back on keeps the particles it already has.
    CPUParticles3D p;
    p.amount = 10;
    p.lifetime = 1.0f;
    for (int i = 0; i < 5; ++i) p.step(0.1f);
    const int before = p.get_alive_count();
    p.emitting = false;
    p.step(0.05f);
    p.emitting = true;
    p.step(0.05f);
    // At most 0.6 s have passed, so nobody has died. The step while off adds none, and the new
    // cycle adds just the birth due at its start.
    EXPECT_EQ(p.get_alive_count(), before + 1);
}

TEST(CPUParticles3D, BadNumbersAreIgnoredWithAWarning) {
    const float nan = std::nanf(""), inf = INFINITY;
    // Each entry spoils one setting of an otherwise working emitter; the settings that make it
    // matter, such as a box shape or a turbulence strength, are set beside it.
    const std::function<void(CPUParticles3D&)> bad[] = {
        [&](CPUParticles3D& p) { p.lifetime = nan; },
        [&](CPUParticles3D& p) { p.explosiveness = nan; },
        [&](CPUParticles3D& p) { p.initial_velocity_max = inf; },
        [&](CPUParticles3D& p) { p.spread = nan; },
        [&](CPUParticles3D& p) {
            // One bad component is enough to make the whole vector unusable.
            p.gravity = {0, nan, 0};
        },
        [&](CPUParticles3D& p) {
            p.direction = {inf, 0, 0};
        },
        [&](CPUParticles3D& p) { p.scale_amount_min = nan; },
        [&](CPUParticles3D& p) { p.damping_max = inf; },
        [&](CPUParticles3D& p) { p.angular_velocity_min = -inf; },
        [&](CPUParticles3D& p) { p.emission_sphere_radius = nan; },
        [&](CPUParticles3D& p) {
            p.emission_shape = CPUParticles3D::EMISSION_BOX;
            p.emission_box_extents = {1, nan, 1};
        },
        [&](CPUParticles3D& p) { p.turbulence_strength = inf; },
        [&](CPUParticles3D& p) {
            p.turbulence_strength = 1.0f;
            p.turbulence_noise_scale = nan;
        },
        [&](CPUParticles3D& p) {
            p.turbulence_strength = 1.0f;
            p.turbulence_influence_max = nan;
        },
        [&](CPUParticles3D& p) { p.preprocess = inf; },
        [&](CPUParticles3D& p) { p.visibility_aabb.size.x = nan; },
        [&](CPUParticles3D& p) { p.amount = CPUParticles3D::MAX_AMOUNT * 10; },
    };
    int i = 0;
    for (const auto& spoil : bad) {
        // Each case gets a new emitter, so one that has already warned cannot hide the next case's
        // warning.
        CPUParticles3D p;
        p.amount = 20;
        p.explosiveness = 0.5f;
        spoil(p);
        // Capturing starts after the setting is spoiled, so the warning counted below has to come
        // from stepping.
        LogCapture log;
        for (int k = 0; k < 20; ++k) p.step(0.05f);
        // These bad steps come on top of the bad setting, and the limit of one warning covers them
        // together.
        p.step(nan);
        p.step(inf);
        EXPECT_FALSE(log.warnings().empty()) << "case " << i;
        EXPECT_LE(log.warnings().size(), 1u) << "once, not every frame; case " << i;
        EXPECT_GT(p.get_alive_count(), 0) << "still emits; case " << i;
        std::vector<glm::mat4> t;
        std::vector<Color> c;
        p.fill_instances(t, c);
        for (const auto& m : t) EXPECT_TRUE(finite(m)) << "case " << i;
        // The bounds must stay finite even in the case where the visibility box itself holds a
        // NaN.
        EXPECT_TRUE(std::isfinite(p.get_aabb().size.x)) << "case " << i;
        ++i;
    }
    // A bad step alone warns and changes nothing; an emitter at a bad place gives no particle.
    CPUParticles3D p;
    LogCapture log;
    p.step(nan);
    EXPECT_EQ(p.get_alive_count(), 0);
    EXPECT_TRUE(log.contains("not a finite number"));
    p.set_position({nan, 0, 0});
    p.step(0.1f);
    // A valid 0.1 s step would normally give births; here the NaN position alone prevents them.
    EXPECT_EQ(p.get_alive_count(), 0);
}

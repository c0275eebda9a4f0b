#include <gtest/gtest.h>

#include "engine/3d/cpu_particles_3d.h"

using namespace engine;

TEST(CPUParticles3D, BirthsFollowExplosivenessAndOneShotEnds) {
    struct Case {
        float explosiveness;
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
    EXPECT_NEAR(c[0].r, 0.5f, 1e-4f);
    EXPECT_NEAR(c[0].b, 0.5f, 1e-4f);
    EXPECT_FLOAT_EQ(CPUParticles3D::sample_curve({}, 0.3f), 1.0f);
    EXPECT_FLOAT_EQ(CPUParticles3D::sample_curve({{0.2f, 2.0f}, {0.6f, 4.0f}}, 0.0f), 2.0f);
    EXPECT_FLOAT_EQ(CPUParticles3D::sample_curve({{0.2f, 2.0f}, {0.6f, 4.0f}}, 0.4f), 3.0f);
    EXPECT_FLOAT_EQ(CPUParticles3D::sample_curve({{0.2f, 2.0f}, {0.6f, 4.0f}}, 0.9f), 4.0f);
}

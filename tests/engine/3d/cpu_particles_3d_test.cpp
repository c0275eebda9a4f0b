#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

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

TEST(CPUParticles3D, BirthsStayInTheSphereAndConeAndDampingSlows) {
    CPUParticles3D p;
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

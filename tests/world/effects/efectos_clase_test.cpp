// The class mote: a glow orb near its point that shrinks, fades and goes within a third of a
// second.

#include "world/effects/efectos_clase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/efectos.h"

using engine::Color;
using engine::MeshInstance3D;
using engine::Node3D;
using engine::Vector3;
using engine::Weak;
using tolvane::EfectosClase;

// Gives each test its own tree with one empty parent node, and a clock that moves only when paso
// is called, so a mote's age is an exact number of frames.
class MotaTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::use_manual();
        escena = tree->root()->add_child<Node3D>("Escena");
    }
    void paso() {
        // Clock and tree advance by the same step, so timing read from either one agrees.
        engine::Clock::advance(1.0 / 60.0);
        tree->frame(1.0 / 60.0);
    }

    std::unique_ptr<engine::SceneTree> tree = std::make_unique<engine::SceneTree>();
    Node3D* escena = nullptr;
};

TEST_F(MotaTest, AMoteShrinksFadesAndGoesWithinItsTime) {
    const Vector3 p{2.0f, 1.0f, -3.0f};
    // Repeated because the offset and lifetime may differ from mote to mote; the limits must hold
    // for each. The child count of one also shows that the previous mote has left.
    for (int vez = 0; vez < 8; ++vez) {
        EfectosClase::_mota(escena, p, Color(1.0f, 0.5f, 0.0f), 0.2f);
        ASSERT_EQ(escena->get_child_count(), 1);
        // A weak reference can be asked whether the node still exists after the tree has freed it.
        Weak<MeshInstance3D> mota = escena->get_child(0)->as<MeshInstance3D>();
        ASSERT_TRUE(mota.is_valid());
        const Vector3 d = mota->get_global_position() - p;
        EXPECT_LE(std::max({std::abs(d.x), std::abs(d.y), std::abs(d.z)}), 0.08f + 1e-5f);
        auto m = std::dynamic_pointer_cast<engine::ShaderMaterial>(mota->get_material_override());
        ASSERT_TRUE(m);
        EXPECT_EQ(m->get_shader(), tolvane::Efectos::_shader(tolvane::Efectos::SH_BRILLO));
        EXPECT_EQ(m->get_shader_parameter("color").to_color(), Color(1.0f, 0.5f, 0.0f));
        // Seven frames in: between t / 0.32 and t / 0.18 of the way to 0.3 of its size.
        const float t = 7.0f / 60.0f;
        for (int i = 0; i < 7; ++i) paso();
        ASSERT_TRUE(mota.is_valid());
        const float s = mota->get_scale().x;
        // With t about 0.117 s, the shortest life gives 0.546 and the longest 0.745, so with the
        // margin of 0.02 the scale must lie between about 0.526 and 0.765.
        EXPECT_GT(s, 1.0f - 0.7f * (t / 0.18f) - 0.02f);
        EXPECT_LT(s, 1.0f - 0.7f * (t / 0.32f) + 0.02f);
        const double f = m->get_shader_parameter("fundido").to_float();
        EXPECT_GT(f, 0.3);
        EXPECT_LT(f, 0.75);
        // That makes 22 frames, about 0.367 s, beyond the longest life of 0.32 s.
        for (int i = 0; i < 15; ++i) paso();
        EXPECT_FALSE(mota.is_valid()) << "gone by 0.35 s";
    }
}

TEST_F(MotaTest, BadInputAddsNothing) {
    const float nan = std::nanf("");
    engine::LogCapture log;
    EfectosClase::_mota(nullptr, {}, Color(1, 1, 1), 0.2f);
    EfectosClase::_mota(escena, {nan, 0.0f, 0.0f}, Color(1, 1, 1), 0.2f);
    EfectosClase::_mota(escena, {}, Color(1, 1, 1), INFINITY);
    EXPECT_EQ(escena->get_child_count(), 0);
    // Counted over the three calls together: two warnings, not one for each.
    EXPECT_EQ(log.warnings().size(), size_t(2));
}

/*
 * Checks that a sub-viewport splits one node tree into two worlds. Each test starts a walk either
 * at the root or at the sub-viewport and looks at which camera, box, sun and environment it picks
 * up. A walk from the root records the sub-viewport in its list but takes nothing from below it,
 * and a walk from the sub-viewport sees only its own subtree. The rest covers when a sub-viewport
 * is left out of the list, and how sizes and sample counts out of range are corrected.
 */
#include <gtest/gtest.h>

#include "engine/3d/camera_3d.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/render_list.h"
#include "engine/3d/sub_viewport.h"
#include "engine/core/log.h"

using namespace engine;

namespace {

// A main world (camera, box, sun) and, under a plain node, a sub-viewport with a world of its
// own (camera made current after the main one, box, sun, environment).
class SubViewportTest : public ::testing::Test {
protected:
    void SetUp() override {
        main_camera = root.add_child<Camera3D>("cam");
        main_camera->make_current();
        main_box = box(&root);
        root.add_child<DirectionalLight3D>("sol");
        // The plain node in between shows that a sub-viewport is found at depth, not just as a
        // direct child of the root.
        sv = root.add_child<Node>("hud")->add_child<SubViewport>("vista");
        sub_camera = sv->add_child<Camera3D>("cam");
        // Made current last on purpose: if the two worlds shared one current camera, the main
        // world would now lose its own.
        sub_camera->make_current();
        sub_box = box(sv);
        sub_sun = sv->add_child<DirectionalLight3D>("sol");
        // Only the inner world has an environment, so any that turns up in the outer list must
        // have leaked.
        sv->add_child<WorldEnvironment>("env")->set_environment(std::make_shared<Environment>());
    }
    MeshInstance3D* box(Node* parent) {
        auto* n = parent->add_child<MeshInstance3D>("box");
        n->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f))));
        n->set_position({0, 0, -5});
        return n;
    }
    // Compares owners by address and looks at the opaque items only.
    static bool lists(const RenderList& l, const MeshInstance3D* n) {
        for (const auto& it : l.opaque)
            if (it.owner == n) return true;
        return false;
    }
    Node root;
    Camera3D *main_camera = nullptr, *sub_camera = nullptr;
    MeshInstance3D *main_box = nullptr, *sub_box = nullptr;
    DirectionalLight3D* sub_sun = nullptr;
    SubViewport* sv = nullptr;
};

}  // namespace

TEST_F(SubViewportTest, TheMainWalkStopsAtItAndItsOwnWalkStartsThere) {
    EXPECT_EQ(Camera3D::find_current(&root), main_camera);
    EXPECT_EQ(Camera3D::find_current(sv), sub_camera);

    RenderList outer;
    outer.build(&root, {160, 90});
    EXPECT_EQ(outer.camera, main_camera);
    EXPECT_TRUE(lists(outer, main_box));
    EXPECT_FALSE(lists(outer, sub_box));
    EXPECT_EQ(outer.environment, nullptr);
    // The tree holds two directional lights, and the inner one must not be counted.
    EXPECT_EQ(outer.directionals.size(), 1u);
    EXPECT_NE(outer.sun, sub_sun);
    ASSERT_EQ(outer.sub_viewports.size(), 1u);
    EXPECT_EQ(outer.sub_viewports[0], sv);

    RenderList inner;
    inner.build(sv, {160, 90});
    EXPECT_EQ(inner.camera, sub_camera);
    EXPECT_TRUE(lists(inner, sub_box));
    EXPECT_FALSE(lists(inner, main_box));
    EXPECT_NE(inner.environment, nullptr);
    EXPECT_EQ(inner.sun, sub_sun);
    // The node where the walk starts does not list itself.
    EXPECT_TRUE(inner.sub_viewports.empty());
}

TEST_F(SubViewportTest, AHiddenOrEmptyOneIsNotDrawnAndAZeroSizeWarnsOnce) {
    RenderList l;
    sv->set_visible(false);
    l.build(&root, {160, 90});
    EXPECT_TRUE(l.sub_viewports.empty());

    sv->set_visible(true);
    sv->set_size({0, 300});
    // Starts after the size is set, so the one warning expected below comes from the two builds
    // together and not from the setter.
    LogCapture log;
    l.build(&root, {160, 90});
    l.build(&root, {160, 90});
    EXPECT_TRUE(l.sub_viewports.empty());
    EXPECT_EQ(log.warnings().size(), 1u);
    // The main world is drawn as ever.
    EXPECT_TRUE(lists(l, main_box));

    // A usable size brings it back into the list, so the zero size has no lasting effect.
    sv->set_size({64, 32});
    l.build(&root, {160, 90});
    EXPECT_EQ(l.sub_viewports.size(), 1u);
    EXPECT_TRUE(sv->get_texture() && sv->get_texture()->is_empty());  // headless: never drawn
}

TEST(SubViewportSettings, SizesAndSamplesOutOfRangeAreMendedWithAWarning) {
    struct Case {
        Vector2i size;
        Vector2i kept;
        int samples, drawn;
        bool warns;  // about the samples (a mended size warns too)
    };
    // Negative sides become 0 and large ones are cut to the maximum, each side on its own. Samples
    // end up as 0, 2, 4 or 8: 3 drops to 2, 16 to 8 and -2 to 0, with a warning, while 1 becomes 0
    // without one.
    const Case cases[] = {
        {{320, 200}, {320, 200}, 4, 4, false},
        {{-5, 200}, {0, 200}, 0, 0, false},
        {{100000, 64}, {SubViewport::MAX_SIZE, 64}, 1, 0, false},
        {{64, 64}, {64, 64}, 3, 2, true},
        {{64, 64}, {64, 64}, 16, 8, true},
        {{64, 64}, {64, 64}, -2, 0, true},
    };
    for (const Case& c : cases) {
        // A new viewport and a new log for each row keep warnings from carrying over.
        SubViewport sv;
        LogCapture log;
        sv.set_size(c.size);
        sv.set_msaa(c.samples);
        EXPECT_EQ(sv.get_size(), c.kept) << c.size.x;
        EXPECT_EQ(sv.get_msaa(), c.drawn) << c.samples;
        const bool size_warns = c.kept != c.size;
        // Each flag adds 0 or 1. The row with -5 has good samples and a mended size, so it expects
        // 0 + 1 = 1 warning.
        EXPECT_EQ(log.warnings().size(), size_t(c.warns) + size_t(size_warns)) << c.samples;
    }
}

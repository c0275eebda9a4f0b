/*
 * Checks how a mesh node finds the skeleton that poses it and what a render list then holds for
 * it. The first test loads a character file, makes two instances of it and walks both trees. The
 * others build a small world by hand, where a camera, a skeleton and mesh nodes hang from one
 * root, and read the items that a build over that root gives. They cover which transform and bound
 * an item gets, whether it may batch, and what is left when the skeleton goes.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/render_list.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/skeleton_3d.h"
#include "tests/support/test_env.h"

using namespace engine;

namespace {

// The extra parentheses around the first iterator keep this from being parsed as a function
// declaration. A file that can't be opened gives empty bytes here, with no error at this point.
SceneTemplateRef player() {
    std::ifstream in(test_support::source_dir() / "assets" / "personajes" / "guerrero_h.glb",
                     std::ios::binary);
    const Bytes data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return SceneTemplate::load_from_memory(data, "guerrero_h.glb");
}

// Walks the tree depth first, parents before children. Meshes are appended, while the skeleton is
// overwritten, so with several skeletons the last one visited is returned.
void collect(Node* n, std::vector<MeshInstance3D*>& meshes, Skeleton3D*& skeleton) {
    if (auto* mi = n->as<MeshInstance3D>()) meshes.push_back(mi);
    if (auto* sk = n->as<Skeleton3D>()) skeleton = sk;
    for (Node* c : n->get_children()) collect(c, meshes, skeleton);
}

// A box of two surfaces, the first with joints (all on bone 0) and the second without.
MeshRef skinned_box() {
    MeshArrays a = PrimitiveMeshes::box(Vector3(1.0f));
    // Copied before the joints go in, so the second surface has the same box but no skinning data.
    MeshArrays plain = a;
    a.joints.assign(a.vertex_count(), glm::u16vec4(0));
    a.weights.assign(a.vertex_count(), glm::vec4(1, 0, 0, 0));
    auto m = Mesh::create("caja");
    // The order of the two calls sets the surface numbers: 0 has joints and 1 is plain, which the
    // tests rely on.
    m->add_surface(std::move(a));
    m->add_surface(std::move(plain));
    return m;
}

// A camera at the origin looking down -z; a skeleton 10 m ahead and, elsewhere, a mesh node
// linked to it.
class SkinnedListTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto* cam = _root.add_child<Camera3D>("cam");
        cam->far = 100.0f;
        cam->make_current();
        _skeleton = _root.add_child<Skeleton3D>("Skeleton3D");
        // Parent -1 makes this a root bone. As the first one added it is bone 0, the one that
        // every vertex of the box names.
        _skeleton->add_bone("raiz", -1, Transform3D(1.0f));
        _skeleton->set_position({0, 0, -10});
    }
    MeshInstance3D* body(Vector3 at) {
        auto* mi = _root.add_child<MeshInstance3D>("cuerpo");
        // All bodies share one mesh, so only the skeleton can keep their equal surfaces from
        // batching.
        mi->set_mesh(_mesh);
        mi->set_position(at);
        mi->set_skeleton(_skeleton);
        return mi;
    }
    RenderList build() {
        RenderList l;
        l.build(&_root, {160, 90});
        return l;
    }
    Node _root;
    Skeleton3D* _skeleton = nullptr;
    MeshRef _mesh = skinned_box();
};

}  // namespace

TEST(Skinning, EveryInstanceLinksItsMeshesToItsOwnSkeleton) {
    auto t = player();
    ASSERT_FALSE(t->empty());
    auto a = t->instance();
    auto b = t->instance();
    Skeleton3D* sk[2] = {nullptr, nullptr};
    std::vector<MeshInstance3D*> meshes[2];
    collect(a.get(), meshes[0], sk[0]);
    collect(b.get(), meshes[1], sk[1]);
    // Without this, two missing skeletons would both be null and the link checks below would mean
    // little.
    ASSERT_TRUE(sk[0] && sk[1]);
    EXPECT_NE(sk[0], sk[1]);
    for (int i = 0; i < 2; ++i) {
        ASSERT_FALSE(meshes[i].empty());
        for (MeshInstance3D* mi : meshes[i]) EXPECT_EQ(mi->get_skeleton(), sk[i]) << i;
    }
    bool marked = false;
    for (const auto& d : t->get_nodes()) marked = marked || (d.mesh >= 0 && d.skinned);
    EXPECT_TRUE(marked);
}

TEST_F(SkinnedListTest, ASkinnedMeshIsDrawnAloneInItsSkeletonsSpaceWithAGrownBound) {
    // Its own transform would put it behind the camera: the skeleton's is what counts.
    MeshInstance3D* pair[2] = {body({0, 0, 50}), body({0, 0, 50})};
    RenderList l = build();
    // Two bodies of two surfaces each give four items.
    ASSERT_EQ(l.opaque.size(), 4u);
    ASSERT_EQ(l.shadow_casters.size(), 4u);
    const AABB grown = RenderList::skinned_bound(_mesh->get_aabb());
    EXPECT_GT(grown.size.y, _mesh->get_aabb().size.y * 1.9f);
    int posed = 0;
    for (const auto* items : {&l.opaque, &l.shadow_casters})
        for (size_t i = 0; i < items->size(); ++i) {
            const RenderList::Item& it = (*items)[i];
            EXPECT_EQ(it.world, _skeleton->get_global_transform());
            // Only the surface with joints is posed.
            EXPECT_EQ(it.skeleton, it.surface == 0 ? _skeleton : nullptr);
            // Adds 0 or 1 per item: one posed surface, in two bodies, in two lists, makes the 4
            // expected below.
            posed += it.skeleton != nullptr;
            const AABB want = grown.transformed(_skeleton->get_global_transform());
            EXPECT_NEAR(it.world_aabb.size.x, want.size.x, 1e-4f);
            EXPECT_NEAR(it.world_aabb.position.z, want.position.z, 1e-4f);
            if (it.skeleton) {
                EXPECT_EQ(RenderList::batch_length(*items, i), 1u);
            }
        }
    EXPECT_EQ(posed, 4);

    // A body just out of view by its rest box, whose posed limbs may still be in it.
    for (MeshInstance3D* mi : pair) _root.remove_child(mi);
    const float edge = std::tan(glm::radians(75.0f) * 0.5f) * 10.0f;  // the view's top at 10 m
    // The unit box reaches 0.5 m below its centre, so at rest its lower side is 0.45 m above the
    // view's edge. The grown bound reaches nearly twice as far down and crosses it.
    _skeleton->set_position({0, edge + 0.95f, -10});
    MeshInstance3D* mi = body({0, 0, 0});
    EXPECT_EQ(build().opaque.size(), 2u);
    // Same place, but unlinked: the rest box now decides, and both surfaces are culled.
    mi->set_skeleton(nullptr);
    mi->set_position(_skeleton->get_position());
    EXPECT_EQ(build().opaque.size(), 0u);
}

TEST_F(SkinnedListTest, AFreedSkeletonLeavesTheMeshAtRestWhereItStands) {
    MeshInstance3D* mi = body({1, 0, -5});
    ASSERT_EQ(mi->get_skeleton(), _skeleton);
    // The mesh node is not told of this by the test, so its link has to clear by itself.
    _root.remove_child(_skeleton);
    EXPECT_EQ(mi->get_skeleton(), nullptr);
    RenderList l = build();
    ASSERT_EQ(l.opaque.size(), 2u);
    for (const auto& it : l.opaque) {
        EXPECT_EQ(it.skeleton, nullptr);
        EXPECT_EQ(it.world, mi->get_transform());
    }
    // Both plain surfaces of one mesh may batch again.
    ASSERT_EQ(l.shadow_casters.size(), 2u);
    EXPECT_EQ(l.shadow_casters[0].skeleton, nullptr);
}

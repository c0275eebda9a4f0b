/*
 * Puts boxes, lights, decals, grounds, instances and particles under one root with a current
 * camera, runs RenderList::build and checks the lists that come out. The scene is read anew at
 * each build, so a test changes a node and builds again to see the effect. Items refer to the rest
 * of their list by index: their lights are places in the list's lights, with -1 for an unused
 * slot, and ranges_first with ranges_size picks a stretch of the list's ranges, negative for a box
 * drawn whole.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>

#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/decal.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/render_list.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"

using namespace engine;

namespace {

// A camera at the origin looking down -z, and helpers to place unit boxes.
class RenderListTest : public ::testing::Test {
protected:
    // The far plane is fixed here because culling cases lean on it: a box at z -150 has to fall
    // beyond it.
    void SetUp() override {
        _camera = _root.add_child<Camera3D>("cam");
        _camera->far = 100.0f;
        _camera->make_current();
    }
    // The node belongs to its parent, and the returned pointer is for changing or removing it.
    // Boxes share one mesh, so whether two of them batch comes down to their materials. With a
    // parent given, the position is local to it; a null material leaves the mesh without an
    // override.
    MeshInstance3D* box(Vector3 at, MaterialRef m = nullptr, Node* parent = nullptr) {
        auto* n = (parent ? parent : &_root)->add_child<MeshInstance3D>("box");
        n->set_mesh(_mesh);
        n->set_position(at);
        if (m) n->set_material_override(m);
        return n;
    }
    // Returned by value, so the lists from before and after a change can be held side by side.
    // They still hold raw pointers to nodes and materials, which must outlive them.
    RenderList build() {
        RenderList l;
        l.build(&_root, {160, 90});
        return l;
    }
    Node _root;
    Camera3D* _camera = nullptr;
    MeshRef _mesh = PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)));
};

}  // namespace

TEST_F(RenderListTest, FrustumVisibilityAndLayersDecideWhatIsDrawn) {
    struct Case {
        const char* name;
        Vector3 at;
        uint32_t layers;
        bool hidden;
        bool drawn;
    };
    const Case cases[] = {
        {"ahead", {0, 0, -10}, 1, false, true},
        {"behind", {0, 0, 10}, 1, false, false},
        {"far left", {-50, 0, -10}, 1, false, false},
        {"beyond far", {0, 0, -150}, 1, false, false},
        {"straddling near", {0, 0, 0}, 1, false, true},
        {"hidden", {0, 0, -10}, 1, true, false},
        {"layer the camera ignores", {0, 0, -10}, layer_bit(3), false, false},
    };
    // Clears the bit of layer 3 alone, so the cases on layer 1 are still decided by place and
    // visibility.
    _camera->cull_mask = ~layer_bit(3);
    for (const auto& c : cases) {
        auto* n = box(c.at);
        n->set_layers(c.layers);
        n->set_visible(!c.hidden);
        RenderList l = build();
        EXPECT_EQ(l.opaque.size(), c.drawn ? 1u : 0u) << c.name;
        // Each case counts the whole opaque list, so its box has to go before the next one is
        // placed.
        _root.remove_child(n);
    }
}

TEST_F(RenderListTest, HiddenParentsHideTheirSubtree) {
    auto* group = _root.add_child<Node3D>("group");
    box({0, 0, -5}, nullptr, group);
    box({1, 0, -5}, nullptr, group);
    EXPECT_EQ(build().opaque.size(), 2u);
    group->hide();
    EXPECT_EQ(build().opaque.size(), 0u);
    // The group is shown again after the camera is hidden, so an empty list can come only from the
    // camera.
    _camera->hide();
    group->show();
    EXPECT_TRUE(build().opaque.empty()) << "no visible camera, nothing drawn";
}

TEST_F(RenderListTest, TransparentSurfacesSortFarToNearOpaqueByMaterial) {
    auto glass = StandardMaterial3D::create();
    glass->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
    auto stone = StandardMaterial3D::create();
    auto wood = StandardMaterial3D::create();
    box({0, 0, -3}, glass);
    box({0, 0, -20}, glass);
    box({0, 0, -8}, glass);
    // Stone and wood alternate in depth (4, 5, 6), so a sort by depth would give stone, wood,
    // stone, with the same material at both ends. Grouped by material, the lone wood box must be
    // first or last, and the two ends differ.
    box({0, 0, -4}, stone);
    box({0, 0, -5}, wood);
    box({0, 0, -6}, stone);
    RenderList l = build();
    ASSERT_EQ(l.transparent.size(), 3u);
    EXPECT_GT(l.transparent[0].depth, l.transparent[1].depth);
    EXPECT_GT(l.transparent[1].depth, l.transparent[2].depth);
    ASSERT_EQ(l.opaque.size(), 3u);
    EXPECT_NE(l.opaque[0].material, l.opaque[2].material) << "same materials are adjacent";
    EXPECT_EQ(l.shadow_casters.size(), 3u) << "transparent surfaces cast no shadow";
}

TEST_F(RenderListTest, LightsReachOnlyNearbyInstancesOfTheirMask) {
    auto* near = box({0, 0, -10});
    auto* other_layer = box({1, 0, -10});
    other_layer->set_layers(layer_bit(2));
    auto* far = box({30, 0, -10});
    (void)near;
    (void)far;
    auto* lamp = _root.add_child<OmniLight3D>("lamp");
    // The lamp is 1.5 m above the top of the near box, well within its range of 4. The box beside
    // it is in reach too, about 1.6 m away, and stays dark only because its layer 2 is not in the
    // lamp's mask.
    lamp->set_position({0, 2, -10});
    lamp->range = 4.0f;
    lamp->cull_mask = layer_bit(1);
    auto* sun = _root.add_child<DirectionalLight3D>("sun");
    RenderList l = build();
    // The directional light is held apart from the lamps, which leaves the lamp as entry 0 of the
    // lights and is what the loop below looks for.
    EXPECT_EQ(l.sun, sun);
    ASSERT_EQ(l.lights.size(), 1u);
    int lit = 0;
    for (const auto& it : l.opaque) {
        bool has = it.lights[0] == 0;
        lit += has;
        if (has) {
            EXPECT_EQ(it.owner, near);
        }
    }
    EXPECT_EQ(lit, 1);
}

TEST_F(RenderListTest, AnItemTakesTheEightLightsThatGiveItsBoxTheMost) {
    // One box at (0, 0, -10); ten lamps of range 10 around it, listed weakest first. The two
    // weakest are a dim lamp touching the box and one almost out of reach.
    box({0, 0, -10});
    // By energy x (1 - d / 10) the lamps give 0.05, 0.1, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 0.85 and
    // 2.4. Neither distance nor energy alone picks the right eight: the first lamp is the nearest
    // of all and the second has twice the energy of most others, yet these two must drop out.
    struct Lamp {
        float distance;  // from the box's nearest face
        float energy;
    };
    const Lamp lamps[] = {{0.0f, 0.05f}, {9.5f, 2.0f}, {6.0f, 1.0f}, {5.0f, 1.0f},  {4.0f, 1.0f},
                          {3.0f, 1.0f},  {2.0f, 1.0f}, {1.0f, 1.0f}, {8.0f, 4.25f}, {7.0f, 8.0f}};
    for (const Lamp& l : lamps) {
        auto* lamp = _root.add_child<OmniLight3D>("lamp");
        lamp->range = 10.0f;
        lamp->energy = l.energy;
        // The box's +x face is at 0.5, so the distance is measured from there and not from the
        // centre.
        lamp->set_position({0.5f + l.distance, 0, -10});
    }
    RenderList l = build();
    ASSERT_EQ(l.opaque.size(), 1u);
    std::vector<int> got(std::begin(l.opaque[0].lights), std::end(l.opaque[0].lights));
    // The strongest by energy x (1 - d / 10), kept in list order (so that boxes lit by the same
    // lamps batch).
    EXPECT_EQ(got, (std::vector<int>{2, 3, 4, 5, 6, 7, 8, 9}));

    struct Case {
        const char* name;
        Vector3 at;
        float energy;
        float want;
    };
    const AABB unit{Vector3(0.0f), Vector3(1.0f)};
    // Half the range: z 6 is 5 m from the face at z 1, so 1 x (1 - 5 / 10) = 0.5. The last case
    // has to come out as 0, since comparisons with a value that is not a number are false and
    // would upset a choice of the strongest lamps.
    const Case cases[] = {
        {"inside", {0.5f, 0.5f, 0.5f}, 2.0f, 2.0f},
        {"half the range from a face", {0.5f, 0.5f, 6.0f}, 1.0f, 0.5f},
        {"out of reach", {0.5f, 0.5f, 12.0f}, 1.0f, 0.0f},
        {"not a number", {0.5f, 0.5f, 0.5f}, std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const Case& c : cases) {
        OmniLight3D lamp;
        lamp.range = 10.0f;
        lamp.energy = c.energy;
        // Filled in by hand to call the scoring without a scene. It points at the lamp on the
        // stack, which lives until the end of the round.
        RenderList::Light light;
        light.node = &lamp;
        light.position = c.at;
        EXPECT_NEAR(RenderList::light_contribution(light, unit), c.want, 1e-5f) << c.name;
    }
    // A spot 5 m above the box's top counts only while its cone meets the box.
    for (const auto& [axis, want] :
         {std::pair{Vector3(0, -1, 0), 0.5f}, std::pair{Vector3(1, 0, 0), 0.0f}}) {
        // Both axes have the same distance, 5 of 10 m, so the difference between 0.5 and 0 comes
        // from the cone alone: pointing down it meets the box, pointing along x it passes above.
        SpotLight3D spot;
        spot.range = 10.0f;
        spot.spot_angle = 30.0f;
        RenderList::Light light;
        light.node = &spot;
        light.spot = true;
        light.position = {0.5f, 6.0f, 0.5f};
        light.direction = axis;
        EXPECT_NEAR(RenderList::light_contribution(light, unit), want, 1e-5f) << axis.x;
    }
}

TEST_F(RenderListTest, DecalsKeepTheirMaskAndAreCulled) {
    auto* ground = _root.add_child<Decal>("ground");
    ground->set_position({0, 0, -10});
    ground->cull_mask = layer_bit(2);
    auto* behind = _root.add_child<Decal>("behind");
    behind->set_position({0, 0, 10});
    RenderList l = build();
    ASSERT_EQ(l.decals.size(), 1u);
    EXPECT_EQ(l.decals[0].node, ground);
    // One shared layer is enough: layers 1 and 2 together meet the mask of layer 2, while layer 1
    // alone does not.
    EXPECT_TRUE(ground->affects_layers(layer_bit(1) | layer_bit(2)));
    EXPECT_FALSE(ground->affects_layers(layer_bit(1)));
}

TEST_F(RenderListTest, InstancesAreOneItemWhateverTheirCount) {
    auto mm = std::make_shared<MultiMesh>();
    mm->set_mesh(_mesh);
    // Laid out below as 25 rows of 20, at z -5 to -29; the division of i by 20 is a whole-number
    // one, which is what makes the rows.
    mm->set_instance_count(500);
    for (int i = 0; i < 500; ++i)
        mm->set_instance_transform(
            i, glm::translate(glm::mat4(1.0f), Vector3(i % 20, 0, -5 - i / 20)));
    auto* mmi = _root.add_child<MultiMeshInstance3D>("crowd");
    mmi->set_multimesh(mm);
    RenderList l = build();
    ASSERT_EQ(l.opaque.size(), 1u);
    EXPECT_EQ(l.opaque[0].instance_count, 500);
    // Lowers the number drawn without touching the 500 transforms, and the next build picks it up
    // from the shared MultiMesh.
    mm->set_visible_instance_count(10);
    EXPECT_EQ(build().opaque[0].instance_count, 10);
    // Wholly outside the view: culled as one.
    mmi->set_position({0, 0, 200});
    EXPECT_TRUE(build().opaque.empty());

    auto* sparks = _root.add_child<CPUParticles3D>("sparks");
    sparks->set_position({0, 0, -5});
    sparks->amount = 16;
    // With full explosiveness the particles are all born together, so one short step is enough to
    // have 16 alive. Without the step there would be nothing to list.
    sparks->explosiveness = 1.0f;
    sparks->step(0.01f);
    // The crowd is still out of view at z 200, so what is listed now comes from the particles.
    l = build();
    ASSERT_EQ(l.transparent.size(), 1u) << "the default particle look blends";
    EXPECT_TRUE(l.transparent[0].particles);
    EXPECT_EQ(l.transparent[0].instance_count, 16);
    EXPECT_EQ(l.particle_transforms.size(), 16u);
}

TEST_F(RenderListTest, TheFirstEnvironmentIsUsed) {
    auto env = Environment::create();
    _root.add_child<WorldEnvironment>("env")->set_environment(env);
    _root.add_child<WorldEnvironment>("second")->set_environment(Environment::create());
    // The list keeps a raw pointer to the environment, compared here with the one set on the node
    // added first.
    EXPECT_EQ(build().environment, env.get());
}

TEST_F(RenderListTest, ALargeSurfaceDrawsOnlyTheRunsOfItsTrianglesInView) {
    // 200 x 200 m of 1 m cells under a camera 3 m up looking along -z: most of it is behind
    // or beside the view.
    const MeshArrays grid = PrimitiveMeshes::plane(Vector2(200.0f), 199, 199);
    auto mesh = PrimitiveMeshes::mesh(grid);
    const Mesh::Surface& surface = mesh->get_surface(0);
    ASSERT_FALSE(surface.clusters.empty());
    EXPECT_TRUE(_mesh->get_surface(0).clusters.empty()) << "a box is drawn whole";
    auto* ground = _root.add_child<MeshInstance3D>("ground");
    ground->set_mesh(mesh);
    // Moved and turned: the runs' bounds are in the mesh's own space.
    ground->set_position({30, -1, 0});
    // A half turn swaps the ends of the grid. If the runs' bounds were tested without the world
    // transform, the runs kept would be those on the wrong side.
    ground->set_rotation_degrees({0, 180, 0});
    const glm::mat4 world = ground->get_global_transform();
    _camera->set_position({0, 3, 0});
    _camera->set_rotation_degrees({-10, 0, 0});
    RenderList l = build();
    ASSERT_EQ(l.opaque.size(), 1u);
    const RenderList::Item& it = l.opaque[0];
    ASSERT_GT(it.ranges_size, 0);
    // Culling works on whole clusters, and more than half of them must go.
    EXPECT_GT(l.stats.clusters_culled, int(surface.clusters.size()) / 2);

    // Runs are in order, apart and merged; every triangle with a corner in view is in one.
    std::vector<bool> kept(grid.triangle_count(), false);
    // Ranges count indices, not triangles, hence the divisions by 3 below. The end of the previous
    // run starts at 0, which is why the first run is let off the order check.
    uint32_t end = 0, drawn = 0;
    for (int r = it.ranges_first; r < it.ranges_first + it.ranges_size; ++r) {
        const RenderList::Range& range = l.ranges[size_t(r)];
        // Strictly greater, since a run that starts where the last one ended should have been
        // joined to it.
        EXPECT_TRUE(r == it.ranges_first || range.first > end) << "runs merged and in order";
        for (uint32_t j = range.first; j < range.first + range.count; j += 3) kept[j / 3] = true;
        end = range.first + range.count;
        drawn += range.count / 3;
    }
    EXPECT_LT(drawn, grid.triangle_count() / 2);
    // Made from the list's own matrices, so the corners are tested against the same view that the
    // build used. The check goes one way: a triangle out of view may be drawn, because it shares a
    // cluster with one in view, but one with a corner in view may not be missing.
    const Frustum view(l.projection * l.view);
    for (size_t t = 0; t < grid.triangle_count(); ++t) {
        bool seen = false;
        for (int c = 0; c < 3; ++c)
            seen |= view.contains_point(
                Vector3(world * glm::vec4(grid.positions[grid.indices[t * 3 + c]], 1.0f)));
        if (seen) {
            ASSERT_TRUE(kept[t]) << "triangle " << t << " is in view but not drawn";
        }
    }

    // The item's bound shrinks to what is drawn, and so does the view's reach.
    EXPECT_LT(it.world_aabb.size.x * it.world_aabb.size.z, 200.0f * 200.0f / 2.0f);
    EXPECT_GT(l.view_depth_max, 10.0f);
    EXPECT_LE(l.view_depth_max, 3.0f + 100.0f + 2.0f);
    // Seen whole from high above, it is drawn whole in one run.
    _camera->set_position({30, 400, 0});
    _camera->set_rotation_degrees({-90, 0, 0});
    _camera->far = 1000.0f;
    RenderList whole = build();
    ASSERT_EQ(whole.opaque.size(), 1u);
    // With no cluster culled, the neighbouring runs join into a single range that spans the index
    // count of the grid.
    ASSERT_EQ(whole.opaque[0].ranges_size, 1);
    EXPECT_EQ(whole.ranges[0].count, uint32_t(grid.index_count()));
    EXPECT_EQ(whole.stats.clusters_culled, 0);
}

TEST_F(RenderListTest, TheGroundDrawsAfterTheOpaqueSurfacesThatStandOnIt) {
    // Whatever the order of creation and of material addresses, so that the depth test spares
    // the ground's shading under props and grass.
    Node3D* before = nullptr;
    for (bool ground_first : {true, false}) {
        // The group of the first round is hidden rather than removed; it stays in the tree and
        // adds nothing to the second list.
        if (before) before->set_visible(false);
        auto* group = _root.add_child<Node3D>("group");
        before = group;
        // At 60 x 60 cells the plane is large enough to be split into clusters, so its items have
        // ranges_first at 0 or more while those of the boxes are negative. The loop below tells
        // ground from box by this.
        auto add_ground = [&] {
            auto* g = group->add_child<MeshInstance3D>("ground");
            g->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane(Vector2(60.0f), 59, 59)));
            g->set_position({0, -1, -20});
        };
        if (ground_first) add_ground();
        for (int i = 0; i < 4; ++i)
            box({float(i) - 2.0f, 0, -6}, StandardMaterial3D::create(), group);
        if (!ground_first) add_ground();
        RenderList l = build();
        // Four boxes and the ground. The count is a lower bound, as a clustered surface can give
        // more than one item.
        ASSERT_GE(l.opaque.size(), 5u);
        EXPECT_LT(l.opaque[0].ranges_first, 0) << "a box comes first";
        bool ground = false;
        for (const RenderList::Item& it : l.opaque) {
            if (it.ranges_first >= 0)
                ground = true;
            else
                EXPECT_FALSE(ground) << "a box after the ground";
        }
        EXPECT_TRUE(ground);
    }
}

TEST_F(RenderListTest, ParticlesAreCulledByTheirVisibilityBoxAroundTheEmitter) {
    // Particles stay in view in front of the camera; only the box decides.
    for (bool local : {false, true}) {
        auto* sparks = _root.add_child<CPUParticles3D>("sparks");
        // The visibility box must follow the emitter whether the particles are kept in its space
        // or in the world's, so both are tried.
        sparks->local_coords = local;
        sparks->set_position({0, 0, -5});
        sparks->amount = 4;
        sparks->explosiveness = 1.0f;
        sparks->step(0.01f);
        EXPECT_EQ(build().transparent.size(), 1u) << "local " << local;
        // The box is relative to the emitter: z 20 to 22 around an emitter at -5 is 15 to 17 in
        // the world, behind a camera at the origin that looks down -z.
        sparks->visibility_aabb = {Vector3(-1, -1, 20), Vector3(2)};  // behind the camera
        EXPECT_TRUE(build().transparent.empty()) << "local " << local;
        EXPECT_EQ(build().stats.instances_culled, 1);
        // Otherwise the second round would list and cull these particles too, and both counts
        // would be 2.
        _root.remove_child(sparks);
    }
}

TEST_F(RenderListTest, ExtraCullMarginWidensTheBoxForCullingAndTheShadowsReach) {
    // A box just left of the view: its vertex stage would drape it into view, its box does not.
    auto* n = box({-16, 0, -10});
    RenderList plain = build();
    EXPECT_TRUE(plain.opaque.empty());
    EXPECT_EQ(plain.stats.instances_culled, 1);

    // The right face moves from x -15.5 to -9.5, which brings the box into view. The margin is
    // added on both sides of each axis, so a size of 1 becomes 1 + 2 x 6 = 13.
    n->set_extra_cull_margin(6.0f);
    EXPECT_FLOAT_EQ(n->get_extra_cull_margin(), 6.0f);
    RenderList wide = build();
    ASSERT_EQ(wide.opaque.size(), 1u);
    EXPECT_FLOAT_EQ(wide.opaque[0].world_aabb.size.x, 1.0f + 12.0f);
    ASSERT_EQ(wide.shadow_casters.size(), 1u);
    EXPECT_FLOAT_EQ(wide.shadow_casters[0].world_aabb.size.y, 1.0f + 12.0f);

    // The view's reach follows the widened box.
    n->set_position({0, 0, -10});
    // The margin of 6 has to be cleared before the plain reach is measured. Only the far side of
    // the box counts for the reach, so a margin of 4 adds 4 and not 8.
    n->set_extra_cull_margin(0.0f);
    const float reach = build().view_depth_max;
    n->set_extra_cull_margin(4.0f);
    EXPECT_NEAR(build().view_depth_max, reach + 4.0f, 1e-3f);

    // Bad margins are warned about and leave the last good one.
    for (float bad :
         {-1.0f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        // Opened inside the loop so that a warning about one bad value cannot pass for a warning
        // about the next.
        LogCapture log;
        n->set_extra_cull_margin(bad);
        EXPECT_FALSE(log.warnings().empty()) << bad;
        EXPECT_FLOAT_EQ(n->get_extra_cull_margin(), 4.0f) << bad;
    }
}

TEST_F(RenderListTest, SurfacesDifferingOnlyInPerInstanceValuesShareABatch) {
    // One texture for all puffs: a batch needs the same texture object, and a new one with the
    // same size and format already splits it, as a case below shows.
    auto texture = Texture::create(Image::create(2, 2, Image::FORMAT_RGBA8));
    auto puff = [&](Color c) {
        auto m = StandardMaterial3D::create();
        m->albedo_color = c;
        m->albedo_texture = texture;
        m->unshaded = true;
        m->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
        return m;
    };
    auto shader = Shader::create("rayo",
                                 "uniform vec4 color;\nuniform float fundido;\nuniform float t;\n"
                                 "void fragment() { ALPHA = fundido * color.a * t; }\n");
    // Marks color and fundido as values that may vary within a batch. The uniform t is left
    // unmarked, so a change to it must split the batch.
    shader->set_instance_parameter("color");
    shader->set_instance_parameter("fundido");
    auto bolt = [&](Color c, double fade) {
        auto m = ShaderMaterial::create(shader);
        m->transparent = true;
        m->set_shader_parameter("color", c);
        m->set_shader_parameter("fundido", fade);
        return m;
    };
    // What a second material changes from the first, and whether both still draw as one.
    struct Case {
        const char* name;
        // A function rather than a ready material, so that each second material is a new object
        // made at its turn. What batches here is thus decided by content and not by sharing one
        // material.
        std::function<MaterialRef()> second;
        bool batched;
    };
    auto first_puff = puff(Color(1, 1, 1, 0.5f));
    auto first_bolt = bolt(Color(1, 0, 0), 1.0);
    const std::vector<std::pair<MaterialRef, std::vector<Case>>> tables = {
        {first_puff,
         {
             {"albedo colour and alpha", [&] { return puff(Color(0.2f, 0.3f, 1, 0.1f)); }, true},
             {"another texture",
              [&] {
                  auto m = puff(Color(1, 1, 1, 0.5f));
                  m->albedo_texture = Texture::create(Image::create(2, 2, Image::FORMAT_RGBA8));
                  return m;
              },
              false},
             {"added, not mixed",
              [&] {
                  auto m = puff(Color(1, 1, 1, 0.5f));
                  m->blend_mode = Material::BLEND_ADD;
                  return m;
              },
              false},
             {"culled otherwise",
              [&] {
                  auto m = puff(Color(1, 1, 1, 0.5f));
                  m->cull_mode = Material::CULL_DISABLED;
                  return m;
              },
              false},
             {"a shader material", [&] { return bolt(Color(1, 1, 1), 1.0); }, false},
         }},
        {first_bolt,
         {
             {"color and fundido", [&] { return bolt(Color(0, 1, 0, 0.3f), 0.2); }, true},
             {"a parameter that is not per-instance",
              [&] {
                  auto m = bolt(Color(1, 0, 0), 1.0);
                  m->set_shader_parameter("t", 0.5);
                  return m;
              },
              false},
             {"another shader of the same text",
              [&] {
                  // Batching goes by the Shader object: equal code in a second one does not join
                  // the first.
                  auto m = ShaderMaterial::create(Shader::create("rayo", shader->get_code()));
                  m->transparent = true;
                  return m;
              },
              false},
         }},
    };
    for (const auto& [first, cases] : tables)
        for (const auto& c : cases) {
            auto* a = box({-1, 0, -10}, first);
            auto* b = box({1, 0, -10}, c.second());
            // Both boxes are at z -10, so either may be listed first. The length is taken from
            // item 0 and comes out the same both ways.
            RenderList l = build();
            ASSERT_EQ(l.transparent.size(), 2u) << c.name;
            EXPECT_EQ(RenderList::batch_length(l.transparent, 0), c.batched ? 2u : 1u) << c.name;
            _root.remove_child(a);
            _root.remove_child(b);
        }

    // Forty puffs of one ring, each fading alone: one run, far to near.
    for (int i = 0; i < 40; ++i)
        box({float(i % 8) - 4.0f, 0, -5.0f - float(i)}, puff(Color(1, 1, 1, float(i) / 40.0f)));
    // The first puff has an alpha of 0 and still gets its item, which is why the count is the full
    // 40.
    RenderList ring = build();
    ASSERT_EQ(ring.transparent.size(), 40u);
    EXPECT_EQ(RenderList::batch_length(ring.transparent, 0), 40u);
    // A puff of another look in the middle of the depth order splits the run, not the order.
    auto* odd = box({0, 0, -24.5f}, puff(Color(1, 1, 1, 0.5f)));
    // The box returns its material through the base type, hence the cast. The change is made on
    // the puff created for this box, so the other forty keep their blend mode.
    static_cast<StandardMaterial3D*>(odd->get_material_override().get())->blend_mode =
        Material::BLEND_ADD;
    // At depth 24.5 the odd puff falls between those at 24 and 25. Far to near that gives 20
    // puffs, the odd one and 20 more: three runs.
    RenderList split = build();
    ASSERT_EQ(split.transparent.size(), 41u);
    for (size_t i = 1; i < split.transparent.size(); ++i)
        EXPECT_GE(split.transparent[i - 1].depth, split.transparent[i].depth);
    // Steps from one batch to the next. The walk ends only if each batch has a length of at least
    // 1, even for an item that matches nothing after it.
    size_t runs = 0;
    for (size_t i = 0; i < split.transparent.size();
         i += RenderList::batch_length(split.transparent, i))
        ++runs;
    EXPECT_EQ(runs, 3u);

    // Each instance gives its own values: linear albedo with its alpha.
    glm::vec4 colour, values;
    // An sRGB value of 0.5 is about 0.214 in linear light. Alpha is not a colour and passes
    // through as 0.25.
    RenderList::instance_data(puff(Color(0.5f, 1, 0, 0.25f)).get(), colour, values);
    EXPECT_NEAR(colour.r, 0.214f, 1e-3f);
    EXPECT_FLOAT_EQ(colour.a, 0.25f);
    // For a shader material the scalar marked as per-instance arrives in the first of the values.
    RenderList::instance_data(bolt(Color(1, 0, 0), 0.4).get(), colour, values);
    EXPECT_FLOAT_EQ(values.x, 0.4f);
}

namespace {

// Two calls with the same arguments give separate objects with equal settings, which lets the
// tests below tell a comparison by look from one by address.
std::shared_ptr<StandardMaterial3D> look(bool transparent, bool additive = false) {
    auto m = StandardMaterial3D::create();
    m->unshaded = true;
    if (transparent) m->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
    if (additive) m->blend_mode = Material::BLEND_ADD;
    return m;
}

}  // namespace

TEST_F(RenderListTest, AnOverlayIsOneMoreItemPerSurfaceDrawnAfterItsBase) {
    auto solid = look(false), veil = look(true), glow = look(true, true);
    glow->render_priority = -5;  // lower than its transparent base's: still drawn after it
    struct Case {
        const char* name;
        MaterialRef base, overlay;
        size_t opaque, transparent, casters;
        bool overlay_transparent;
    };
    // The counts are for a mesh of two surfaces, so each overlay adds two items. Shadow casters
    // count the opaque bases alone. In the last case an opaque overlay goes to the transparent
    // list after all: in the opaque one, which draws first, it would come before its own base.
    const Case cases[] = {
        {"no overlay", solid, nullptr, 2, 0, 2, false},
        {"opaque over opaque", solid, look(false), 4, 0, 2, false},
        {"additive over opaque", solid, glow, 2, 2, 2, true},
        {"additive over transparent", veil, glow, 0, 4, 0, true},
        {"opaque over transparent", veil, look(false), 0, 4, 0, true},
    };
    // Two surfaces: each gets its own overlay item.
    auto mesh = PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)));
    mesh->add_surface(PrimitiveMeshes::box(Vector3(0.5f)));
    for (const auto& c : cases) {
        auto* n = box({0, 0, -5}, c.base);
        // Replaces the shared single-surface mesh that the helper gave the node.
        n->set_mesh(mesh);
        n->set_material_overlay(c.overlay);
        RenderList l = build();
        EXPECT_EQ(l.opaque.size(), c.opaque) << c.name;
        EXPECT_EQ(l.transparent.size(), c.transparent) << c.name;
        EXPECT_EQ(l.shadow_casters.size(), c.casters) << c.name;
        for (const auto& it : l.shadow_casters) EXPECT_FALSE(it.overlay) << c.name;
        if (c.overlay) {
            // Picks the list in which this case expects its overlays; the totals checked above
            // make sure that none went to the other one.
            const auto& where = c.overlay_transparent ? l.transparent : l.opaque;
            int overlays = 0;
            for (size_t i = 0; i < where.size(); ++i) {
                const auto& it = where[i];
                if (!it.overlay) continue;
                ++overlays;
                EXPECT_EQ(it.material, c.overlay.get()) << c.name;
                // An overlay item also carries the material of the base below it, beside its own.
                EXPECT_EQ(it.under, c.base.get()) << c.name;
                EXPECT_EQ(it.owner, n) << c.name;
                EXPECT_EQ(it.world, n->get_global_transform()) << c.name;
                // Its own base (same surface) is listed before it, in the same list or the
                // opaque one, which draws first.
                bool base_before = !c.base->is_transparent();
                // The surface has to match too, or the base of the first surface would vouch for
                // the overlay of the second.
                for (size_t j = 0; j < i; ++j)
                    base_before |= !where[j].overlay && where[j].surface == it.surface;
                EXPECT_TRUE(base_before) << c.name << ", surface " << it.surface;
            }
            EXPECT_EQ(overlays, 2) << c.name;
        }
        _root.remove_child(n);
    }
}

TEST_F(RenderListTest, OverlaysOfOneLookBatchAfterTheirBases) {
    auto stone = look(false), wood = look(false);
    auto glow = look(false);
    glow->emission_enabled = true;
    glow->emission = Color(1, 1, 0);
    // Interleaved in the tree: the list still gives four bases, then their four overlays.
    for (int i = 0; i < 8; ++i) {
        auto* n = box({float(i) - 4.0f, 0, -8}, i % 2 ? wood : stone);
        if (i % 2 == 0) n->set_material_overlay(glow);
    }
    RenderList l = build();
    // Eight bases, plus an overlay for each of the four stone boxes.
    ASSERT_EQ(l.opaque.size(), 12u);
    size_t stone_at = 0;
    // The order of the material groups is not assumed, so the start of the stone group is looked
    // for batch by batch. The walk relies on stone being in the list and has no other end.
    while (l.opaque[stone_at].material != stone.get())
        stone_at += RenderList::batch_length(l.opaque, stone_at);
    EXPECT_EQ(RenderList::batch_length(l.opaque, stone_at), 4u);
    ASSERT_LT(stone_at + 4, l.opaque.size());
    EXPECT_TRUE(l.opaque[stone_at + 4].overlay);
    EXPECT_EQ(RenderList::batch_length(l.opaque, stone_at + 4), 4u);
    // A grown shell does not batch with a flat one of the same colours, and its bound holds it.
    auto shell = look(false);
    shell->emission_enabled = true;
    shell->emission = Color(1, 1, 0);
    // Two objects with equal settings: the look is compared by value, so overlays from different
    // materials can share a batch.
    EXPECT_TRUE(RenderList::same_look(glow.get(), shell.get()));
    shell->grow = true;
    shell->grow_amount = 0.25f;
    EXPECT_FALSE(RenderList::same_look(glow.get(), shell.get()));
    // Growing is still switched on here; it is the amount that makes the result 0. A bound widened
    // by such a value could not be compared with anything.
    shell->grow_amount = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(RenderList::grow_of(shell.get()), 0.0f) << "not a number: not grown";
    shell->grow_amount = 0.25f;
    auto* lone = box({0, 0, -20}, nullptr);
    lone->set_material_overlay(shell);
    l = build();
    // The lone box has two items, its base and its shell, so the owner alone would not find the
    // right one. The shell's bound is 1 + 2 x 0.25 = 1.5 wide.
    auto grown = std::find_if(l.opaque.begin(), l.opaque.end(),
                              [&](const auto& it) { return it.owner == lone && it.overlay; });
    ASSERT_NE(grown, l.opaque.end());
    EXPECT_NEAR(grown->world_aabb.size.x, 1.5f, 1e-5f);
}

TEST_F(RenderListTest, InstancedMeshesTakeTheOverlayParticlesDoNot) {
    auto mm = std::make_shared<MultiMesh>();
    mm->set_mesh(_mesh);
    mm->set_instance_count(3);
    for (int i = 0; i < 3; ++i)
        mm->set_instance_transform(i, glm::translate(glm::mat4(1.0f), Vector3(i, 0, -5)));
    auto* mmi = _root.add_child<MultiMeshInstance3D>("crowd");
    mmi->set_multimesh(mm);
    mmi->set_material_overlay(look(true, true));
    auto* sparks = _root.add_child<CPUParticles3D>("sparks");
    sparks->set_position({0, 0, -5});
    sparks->amount = 4;
    sparks->explosiveness = 1.0f;
    sparks->step(0.01f);
    // Set on the particles as well, to show that it changes nothing there: the transparent list
    // below holds the crowd's overlay and the particles' own item.
    sparks->set_material_overlay(look(true, true));
    RenderList l = build();
    ASSERT_EQ(l.opaque.size(), 1u);
    int overlays = 0;
    for (const auto& it : l.transparent) {
        if (!it.overlay) continue;
        ++overlays;
        // The overlay repeats the base's MultiMesh and count, so one more item covers the three
        // instances.
        EXPECT_EQ(it.multimesh, mm.get());
        EXPECT_EQ(it.instance_count, 3);
    }
    EXPECT_EQ(overlays, 1);
    EXPECT_EQ(l.transparent.size(), 2u) << "the particles' own item, without an overlay";
}

TEST_F(RenderListTest, EachRunOfALongGroundTakesTheLampsBesideItAndRunsLitAlikeShareADraw) {
    // An 8 x 200 m strip along z of 1 m cells (its runs are about nine rows long), seen whole
    // from above, with a lamp of 5 m reach every 20 m: ten lamps along one draw.
    auto* ground = _root.add_child<MeshInstance3D>("ground");
    // 8 x 200 cells of two triangles make 9600 indices, the sum that the ranges of the items must
    // reach below.
    ground->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::plane({8, 200}, 7, 199)));
    ASSERT_FALSE(ground->get_mesh()->get_surface(0).clusters.empty());
    _camera->set_position({0, 300, 0});
    // Looking straight down from high up keeps the whole strip in view, so no run is lost to
    // culling and the sum of indices can be exact.
    _camera->set_rotation_degrees({-90, 0, 0});
    _camera->far = 1000.0f;
    std::vector<OmniLight3D*> lamps;
    // Lamps at z -90, -70 and so on up to 90. Each reaches 5 m to either side, which leaves about
    // 10 m of dark ground between two neighbours.
    for (float z = -90.0f; z < 100.0f; z += 20.0f) {
        auto* lamp = _root.add_child<OmniLight3D>("lamp");
        lamp->range = 5.0f;
        lamp->set_position({0, 1, z});
        lamps.push_back(lamp);
    }
    // There must be more lamps than one item can hold, or the strip could be lit in full without
    // being split.
    ASSERT_GT(lamps.size(), size_t(RenderList::MAX_LIGHTS_PER_ITEM));
    RenderList l = build();
    ASSERT_GT(l.opaque.size(), 2u);
    std::vector<int> drawn(lamps.size(), 0);
    uint32_t indices = 0;
    for (const RenderList::Item& it : l.opaque) {
        ASSERT_GE(it.ranges_first, 0);
        for (int r = it.ranges_first; r < it.ranges_first + it.ranges_size; ++r)
            indices += l.ranges[size_t(r)].count;
        for (int k : it.lights) {
            if (k < 0) continue;
            ++drawn[size_t(k)];
            // Lights are listed in the order the lamps were added, so the same index finds the
            // lamp in both lists. Its z may be outside the item's bound by its range of 5 m at
            // most.
            const float z = lamps[size_t(k)]->get_position().z;
            EXPECT_LT(z, it.world_aabb.position.z + it.world_aabb.size.z + 5.0f)
                << "a lamp lights only the runs it reaches";
            EXPECT_GT(z, it.world_aabb.position.z - 5.0f);
        }
    }
    EXPECT_EQ(indices, 200u * 8u * 6u) << "every run drawn once";
    for (size_t k = 0; k < lamps.size(); ++k) EXPECT_GT(drawn[k], 0) << "lamp " << k;
    // The strip as a whole has too many lamps, but no part of it does, so none is turned away.
    EXPECT_EQ(l.stats.lights_left_out, 0);
    // The dark runs between the lamps are one draw, not one each.
    int dark = 0;
    // Slots fill from the front, so a negative first one means no lamp at all. The dark runs are
    // not neighbours; they share one item as separate ranges.
    for (const RenderList::Item& it : l.opaque) dark += it.lights[0] < 0;
    EXPECT_EQ(dark, 1);
}

TEST_F(RenderListTest, EachPropChunkTakesItsOwnLampsAndTheLeftOutAreCounted) {
    // Two chunks of boxes 40 m apart; twelve lamps of rising energy crowd the first, one
    // lamp lights the second.
    auto chunk = [&](float x) {
        auto mm = std::make_shared<MultiMesh>();
        mm->set_mesh(_mesh);
        mm->set_instance_count(4);
        for (int i = 0; i < 4; ++i)
            mm->set_instance_transform(i, glm::translate(glm::mat4(1.0f), Vector3(x + i, 0, 0)));
        // The node stays at the origin and the offset is in the instance transforms. Both chunks
        // thus have the same node position, and their lamps can only be told apart by the bounds
        // of the instances.
        auto* mmi = _root.add_child<MultiMeshInstance3D>("chunk");
        mmi->set_multimesh(mm);
        return mmi;
    };
    const MultiMeshInstance3D* near = chunk(-20.0f);
    const MultiMeshInstance3D* far = chunk(20.0f);
    for (int k = 0; k < 12; ++k) {
        auto* lamp = _root.add_child<OmniLight3D>("lamp");
        lamp->range = 6.0f;
        lamp->energy = 1.0f + float(k);
        // Above the middle of the first chunk, whose boxes are centred at x -20 to -17. The lamps
        // share one place, so their energies of 1 to 12 alone rank them, and the four weakest, 0
        // to 3, lose.
        lamp->set_position({-18.5f, 2, 0});
    }
    auto* lone = _root.add_child<OmniLight3D>("lone");
    lone->range = 6.0f;
    // Added after the twelve, so its index is 12. With a range of 6 m neither group of lamps
    // reaches the other chunk.
    lone->set_position({21.5f, 2, 0});
    _camera->set_position({0, 60, 0});
    _camera->set_rotation_degrees({-90, 0, 0});
    RenderList l = build();
    ASSERT_EQ(l.opaque.size(), 2u);
    for (const RenderList::Item& it : l.opaque) {
        // Copied into a vector so that the whole row of slots is compared at once, the unused -1
        // entries included.
        std::vector<int> got(std::begin(it.lights), std::end(it.lights));
        if (it.owner == near)
            EXPECT_EQ(got, (std::vector<int>{4, 5, 6, 7, 8, 9, 10, 11})) << "the eight strongest";
        else if (it.owner == far)
            EXPECT_EQ(got, (std::vector<int>{12, -1, -1, -1, -1, -1, -1, -1}));
        else
            ADD_FAILURE() << "an item of neither chunk";
    }
    // Twelve lamps reach the first chunk and eight fit, so four are counted; the second chunk adds
    // none.
    EXPECT_EQ(l.stats.lights_left_out, 4);
}

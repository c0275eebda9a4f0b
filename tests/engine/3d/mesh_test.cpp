/*
 * Checks mesh geometry as plain arrays, without opening a window. The shape generators are tested
 * for winding, size and vertex counts, and the arrays they return then serve as input for the
 * tests of Mesh, which take them in through add_surface and read back counts, bounds and the
 * stored arrays. One winding rule runs through it: a front face is clockwise, so its outward
 * direction is the cross product of the third vertex's edge with the second's, in that order.
 */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "engine/3d/mesh.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/core/log.h"

using namespace engine;

namespace {

// Every triangle's clockwise front agrees with its vertices' normals.
void expect_fronts_outward(const MeshArrays& a, const char* what) {
    int checked = 0;
    // Adding to t, not subtracting from size(), keeps the unsigned arithmetic from wrapping when
    // there are no indices.
    for (size_t t = 0; t + 2 < a.indices.size(); t += 3) {
        uint32_t i0 = a.indices[t], i1 = a.indices[t + 1], i2 = a.indices[t + 2];
        Vector3 f =
            glm::cross(a.positions[i2] - a.positions[i0], a.positions[i1] - a.positions[i0]);
        if (glm::length(f) < 1e-7f) continue;  // pole triangles of a lattice
        // The sum is left unnormalised because only the sign of the dot product is tested.
        Vector3 n = a.normals[i0] + a.normals[i1] + a.normals[i2];
        EXPECT_GT(glm::dot(f, n), 0.0f) << what << " triangle " << t / 3;
        ++checked;
    }
    // Without this, a shape with no indices, or with nothing but zero-area triangles, would pass
    // untested.
    EXPECT_GT(checked, 0) << what;
}

}  // namespace

TEST(PrimitiveMeshes, ShapesHaveOutwardFrontsAndTheirSize) {
    struct Case {
        const char* name;
        MeshArrays arrays;
        Vector3 size;
    };
    // The segment counts round an axis, 12 and 16, are multiples of four, so a ring can touch its
    // extremes in both x and z. A ring of 10 could not, and its box would miss the full diameter
    // by more than the 1e-3 allowed. The torus takes inner and outer radii: 2 * 2 = 4 across and 2
    // - 1 = 1 tall.
    const Case cases[] = {
        {"box", PrimitiveMeshes::box({2, 3, 4}), {2, 3, 4}},
        {"sphere", PrimitiveMeshes::sphere(1.0f, 16, 8), {2, 2, 2}},
        {"cylinder", PrimitiveMeshes::cylinder(0.5f, 0.5f, 2.0f, 12), {1, 2, 1}},
        {"cone", PrimitiveMeshes::cylinder(0.0f, 1.0f, 1.0f, 12), {2, 1, 2}},
        {"capsule", PrimitiveMeshes::capsule(0.5f, 3.0f, 12, 4), {1, 3, 1}},
        {"plane", PrimitiveMeshes::plane({4, 6}, 2, 3), {4, 0, 6}},
        {"quad", PrimitiveMeshes::quad({2, 1}), {2, 1, 0}},
        {"torus", PrimitiveMeshes::torus(1.0f, 2.0f, 16, 8), {4, 1, 4}},
    };
    for (const auto& c : cases) {
        expect_fronts_outward(c.arrays, c.name);
        AABB box = AABB::from_points(c.arrays.positions.data(), c.arrays.positions.size());
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(box.size[k], c.size[k], 1e-3f) << c.name;
        EXPECT_EQ(c.arrays.uvs.size(), c.arrays.positions.size()) << c.name;
    }
    MeshArrays plane = PrimitiveMeshes::plane({1, 1}, 2, 3);
    // Subdivisions are inner cuts: 2 and 3 of them give 3 x 4 cells, hence 4 x 5 vertices and two
    // triangles per cell.
    EXPECT_EQ(plane.positions.size(), size_t(4 * 5));
    EXPECT_EQ(plane.triangle_count(), size_t(3 * 4 * 2));
    EXPECT_GT(PrimitiveMeshes::plane().normals[0].y, 0.99f);
}

TEST(Mesh, SurfacesKeepTheirArraysAndBound) {
    auto m = Mesh::create("two");
    EXPECT_EQ(m->add_surface(PrimitiveMeshes::box({1, 1, 1})), 0);
    MeshArrays far = PrimitiveMeshes::box({1, 1, 1});
    for (auto& p : far.positions) p += Vector3(10, 0, 0);
    EXPECT_EQ(m->add_surface(far), 1);
    EXPECT_EQ(m->get_surface_count(), 2);
    // Two boxes of 6 faces, two triangles each. The bound below joins both surfaces: -0.5 from the
    // box at the origin, 10 + 0.5 from the moved one.
    EXPECT_EQ(m->get_triangle_count(), size_t(24));
    EXPECT_NEAR(m->get_aabb().position.x, -0.5f, 1e-5f);
    EXPECT_NEAR(m->get_aabb().end().x, 10.5f, 1e-5f);
}

TEST(Mesh, BadArraysWarnAndStayDrawable) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        const char* name;
        MeshArrays arrays;
        int expected_index;  // -1: refused
        const char* warning;
    };
    MeshArrays tri;
    tri.positions = {{0, 0, 0}, {0, 0, 1}, {1, 0, 0}};
    MeshArrays with_nan = tri;
    with_nan.positions[1].y = nan;
    MeshArrays short_uvs = tri;
    short_uvs.uvs = {{0, 0}};
    MeshArrays bad_index = tri;
    bad_index.indices = {0, 1, 7};
    MeshArrays nan_attrs = tri;
    // One bad uv, one bad colour and one bad normal, each on a single vertex, add up to the 3 in
    // the expected warning.
    nan_attrs.uvs = {{0, 0}, {nan, 0}, {1, 1}};
    nan_attrs.colors = {{1, 0, 0}, {1, 0, 0}, {0, 0, nan}};
    nan_attrs.normals = {{0, 1, 0}, {0, nan, 0}, {0, 1, 0}};
    MeshArrays lone_joints = tri;
    lone_joints.joints = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 0}};
    MeshArrays nan_weight = lone_joints;
    nan_weight.weights = {{1, 0, 0, 0}, {nan, 0, 0, 0}, {1, 0, 0, 0}};
    const Case cases[] = {
        {"empty", MeshArrays{}, -1, "surface without vertices"},
        {"lone_joints", lone_joints, 0, "joints without weights"},
        {"weight", nan_weight, 0, "1 vertex attributes not finite"},
        {"nan", with_nan, 0, "non-finite coordinates set to 0"},
        {"uvs", short_uvs, 0, "uvs has 1 entries for 3 vertices"},
        {"index", bad_index, -1, "index 7 out of range"},
        {"attrs", nan_attrs, 0, "3 vertex attributes not finite"},
    };
    for (const auto& c : cases) {
        // A fresh capture per case, so that a warning from an earlier one cannot satisfy this one.
        LogCapture log;
        auto m = Mesh::create(c.name);
        EXPECT_EQ(m->add_surface(c.arrays), c.expected_index) << c.name;
        EXPECT_TRUE(log.contains(c.warning)) << c.name;
        EXPECT_TRUE(log.contains(c.name)) << c.name << ": the warning names the mesh";
        // A refused surface is not stored, so there is no surface 0 to read.
        if (c.expected_index >= 0) {
            const auto& s = m->get_surface(0).arrays;
            // Each loop looks at the one component where a case above planted its NaN.
            for (const auto& p : s.positions) EXPECT_TRUE(std::isfinite(p.y));
            for (const auto& n : s.normals) EXPECT_TRUE(std::isfinite(n.y));
            for (const auto& uv : s.uvs) EXPECT_TRUE(std::isfinite(uv.x));
            for (const auto& k : s.colors) EXPECT_TRUE(std::isfinite(k.b));
            // No case but "attrs" supplies normals, so this also shows that missing ones are
            // filled in.
            EXPECT_EQ(s.normals.size(), s.positions.size());
            // Uvs of the wrong length may be dropped or completed, but must not stay short.
            EXPECT_TRUE(s.uvs.empty() || s.uvs.size() == s.positions.size());
            EXPECT_EQ(s.joints.size(), s.weights.size());
            for (const auto& w : s.weights) EXPECT_TRUE(std::isfinite(w.x));
        }
    }
}

TEST(Mesh, GeneratedNormalsFaceTheClockwiseFront) {
    // Clockwise seen from above: the front faces up.
    MeshArrays a;
    // No indices: the vertices are taken in threes. Here (0,0,1) x (1,0,0) = (0,1,0), which is up.
    a.positions = {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}};
    auto n = Mesh::generate_normals(a);
    for (const auto& v : n) EXPECT_NEAR(v.y, 1.0f, 1e-6f);
}

TEST(Mesh, ASharedCopyTakesOtherMaterialsAndDrawsFromItsSourceUntilEitherChanges) {
    auto stone = std::make_shared<Material>();
    auto veil = std::make_shared<Material>();
    auto source = Mesh::create("muro");
    source->add_surface(PrimitiveMeshes::box({1, 1, 1}), stone);
    source->add_surface(PrimitiveMeshes::box({2, 2, 2}), stone);

    auto copy = Mesh::shared_copy(source);
    for (int s = 0; s < copy->get_surface_count(); ++s) copy->set_surface_material(s, veil);
    EXPECT_EQ(source->get_surface(0).material, stone) << "the source keeps its own";
    EXPECT_EQ(copy->get_surface(1).material, veil);
    EXPECT_EQ(copy->get_name(), "muro");
    EXPECT_EQ(copy->get_aabb().size, source->get_aabb().size);
    // geometry() names the mesh whose vertices are drawn, so identity is compared by address.
    // Changing materials above has not ended the sharing.
    EXPECT_EQ(&copy->geometry(), source.get());
    // It leads straight to the first source, not to the copy in between.
    EXPECT_EQ(&Mesh::shared_copy(copy)->geometry(), source.get()) << "a copy of a copy";
    EXPECT_EQ(Mesh::shared_copy(nullptr), nullptr);

    // Once the vertices differ, each uploads its own.
    auto other = Mesh::shared_copy(source);
    // Sharing ends from either side: here the copy changes, and below the source does, which must
    // leave the copy's two surfaces intact.
    other->add_surface(PrimitiveMeshes::box({1, 1, 1}));
    EXPECT_EQ(&other->geometry(), other.get());
    source->clear_surfaces();
    EXPECT_EQ(&copy->geometry(), copy.get());
    EXPECT_EQ(copy->get_surface_count(), 2) << "the copy keeps its vertices";
}

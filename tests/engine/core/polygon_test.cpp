/*
 * Triangulates outlines and checks the returned index triples by geometry, not by exact order, so
 * any valid split passes. Triangles must all face the same way and their areas must add up to that
 * of the outline; outlines that cannot be filled must give an empty list.
 */
#include "engine/core/polygon.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "engine/core/log.h"

using namespace engine;

namespace {

// Shoelace formula, with the modulo closing the outline. The absolute value makes either winding
// give the same area: the 4 by 4 square sums to 32 or -32, hence 16.
double outline_area(const std::vector<Vector2>& p) {
    double a = 0.0;
    for (size_t i = 0; i < p.size(); ++i) {
        const Vector2 &u = p[i], &v = p[(i + 1) % p.size()];
        a += double(u.x) * v.y - double(v.x) * u.y;
    }
    return std::abs(a) * 0.5;
}

TEST(Polygon, TrianglesCoverTheOutlineFacingUpOrAreNone) {
    struct Case {
        const char* name;
        std::vector<Vector2> outline;
        bool fills;
    };
    // The bow-tie has a net area of zero, but the outline that folds back has 12, so a zero-area
    // test alone would not reject both.
    const Case cases[] = {
        {"counter-clockwise square", {{0, 0}, {4, 0}, {4, 4}, {0, 4}}, true},
        {"clockwise square", {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, true},
        {"closing point repeated", {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}, true},
        // An arrow head: the ear test must skip the reflex corner at (2, 1).
        {"concave", {{0, 0}, {2, 1}, {4, 0}, {2, 4}}, true},
        {"comb",
         {{0, 0},
          {6, 0},
          {6, 3},
          {5, 3},
          {5, 1},
          {4, 1},
          {4, 3},
          {3, 3},
          {3, 1},
          {2, 1},
          {2, 3},
          {0, 3}},
         true},
        {"two points", {{0, 0}, {1, 1}}, false},
        {"three points, two the same", {{0, 0}, {1, 1}, {1, 1}}, false},
        {"bow-tie", {{0, 0}, {2, 2}, {2, 0}, {0, 2}}, false},
        {"collinear", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, false},
        {"folds back on itself", {{0, 0}, {4, 0}, {4, 4}, {4, 2}, {0, 4}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<int> t = triangulate_polygon(c.outline);
        ASSERT_EQ(t.empty(), !c.fills);
        // Ear clipping gives n - 2 triangles, fewer where a corner ends up on a straight line.
        ASSERT_EQ(t.size() % 3, 0u);
        // The subtraction is unsigned, so a case needs at least two points; with exactly two the
        // limit is 0 indices.
        ASSERT_LE(t.size(), (c.outline.size() - 2) * 3);
        double area = 0.0;
        for (size_t k = 0; k < t.size(); k += 3) {
            for (int j = 0; j < 3; ++j) ASSERT_LT(size_t(t[k + size_t(j)]), c.outline.size());
            // Laid at (x, 0, z): the front face's normal, for the engine's clockwise winding
            // (what Mesh::generate_normals computes), points up.
            const Vector2 a = c.outline[size_t(t[k])], b = c.outline[size_t(t[k + 1])],
                          d = c.outline[size_t(t[k + 2])];
            const glm::vec3 n =
                glm::cross(glm::vec3(d.x - a.x, 0, d.y - a.y), glm::vec3(b.x - a.x, 0, b.y - a.y));
            // Every area is positive, so an overlap cannot cancel out in the sum: the arrow head
            // must total exactly 6, not the 8 of its hull.
            EXPECT_GT(n.y, 0.0f) << "triangle " << k / 3;
            area += n.y * 0.5;
        }
        if (c.fills) {
            EXPECT_NEAR(area, outline_area(c.outline), 1e-6) << "covered once";
        }
    }
}

TEST(Polygon, AStraightEdgePointAddsNoSliverAndBadNumbersWarn) {
    // (2, 0) lies on the bottom edge: the square is still two triangles' worth of area.
    const std::vector<Vector2> square = {{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}};
    const std::vector<int> t = triangulate_polygon(square);
    ASSERT_FALSE(t.empty());
    double area = 0.0;
    for (size_t k = 0; k < t.size(); k += 3) {
        const Vector2 a = square[size_t(t[k])], b = square[size_t(t[k + 1])],
                      d = square[size_t(t[k + 2])];
        const float twice = (b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y);
        // A triangle on (0, 0), (2, 0), (4, 0) would give 0 here and leave the total unchanged, so
        // the area sum alone would miss it.
        EXPECT_GT(twice, 1e-6f) << "no triangle without area";
        area += twice * 0.5;
    }
    EXPECT_NEAR(area, 16.0, 1e-6);

    // The capture starts after the valid square, so the message found must come from the NaN
    // outline.
    LogCapture log;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE(triangulate_polygon(std::vector<Vector2>{{0, 0}, {nan, 1}, {1, 0}}).empty());
    EXPECT_TRUE(log.contains("[Polygon]"));
}

}  // namespace

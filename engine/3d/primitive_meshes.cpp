/*
 * Builds vertex and index data for simple solids and sheets, computing positions, normals and
 * texture coordinates from formulas. Curved and flat shapes hand a function of (u, v) to a shared
 * lattice builder, while the box places its own corners and the cylinder adds cap fans by hand.
 * Every triangle passes through one function that fixes the winding, so shapes reason in
 * counter-clockwise order throughout. Each call fills its own builder and returns the arrays, so
 * calls share no state.
 */
#include "engine/3d/primitive_meshes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine {

namespace {

constexpr float TAU = 2.0f * std::numbers::pi_v<float>;

struct Builder {
    MeshArrays a;
    // The three arrays grow together, so the returned index is valid in all of them.
    uint32_t vertex(Vector3 p, Vector3 n, Vector2 uv) {
        a.positions.push_back(p);
        a.normals.push_back(n);
        a.uvs.push_back(uv);
        return uint32_t(a.positions.size() - 1);
    }
    // Corners given counter-clockwise as seen from the front; stored clockwise.
    void tri(uint32_t i0, uint32_t i1, uint32_t i2) {
        a.indices.insert(a.indices.end(), {i0, i2, i1});
    }
    void quad(uint32_t i0, uint32_t i1, uint32_t i2, uint32_t i3) {
        tri(i0, i1, i2);
        tri(i0, i2, i3);
    }
    // A lattice of (cols + 1) x (rows + 1) vertices from f(u, v) -> (position, normal), u and v
    // in 0..1; the front is the side the normals face when u runs along the rows' direction
    // with v going "up".
    template <typename F>
    void lattice(int cols, int rows, F f) {
        // Indices start at the vertices already present, so a lattice can be added after other
        // geometry.
        uint32_t base = uint32_t(a.positions.size());
        for (int r = 0; r <= rows; ++r)
            for (int c = 0; c <= cols; ++c) {
                float u = float(c) / float(cols), v = float(r) / float(rows);
                auto [p, n] = f(u, v);
                // Texture v is flipped: the row at v = 0 gets 1, the row at v = 1 gets 0. On
                // closed shapes the columns u = 0 and u = 1 coincide but stay separate vertices,
                // because their texture u differs.
                vertex(p, n, {u, 1.0f - v});
            }
        // With cols = 2 and rows = 1 a row holds 3 vertices, so the first cell is the quad 0, 1,
        // 4, 3.
        auto id = [&](int c, int r) { return base + uint32_t(r * (cols + 1) + c); };
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c)
                quad(id(c, r), id(c + 1, r), id(c + 1, r + 1), id(c, r + 1));
    }
};

}  // namespace

MeshArrays PrimitiveMeshes::box(Vector3 size) {
    Builder b;
    Vector3 h = size * 0.5f;
    // Each face: normal, and two axes u, v with u x v = normal.
    const Vector3 faces[][3] = {
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
    };
    for (const auto& f : faces) {
        Vector3 n = f[0], u = f[1], v = f[2];
        // Componentwise product: for size (2, 4, 6), h is (1, 2, 3) and the +x face is centred at
        // (1, 0, 0). Corners are not shared between faces, since each face needs its own normal.
        Vector3 c = n * h;
        Vector3 du = u * h, dv = v * h;
        uint32_t i0 = b.vertex(c - du - dv, n, {0, 1});
        uint32_t i1 = b.vertex(c + du - dv, n, {1, 1});
        uint32_t i2 = b.vertex(c + du + dv, n, {1, 0});
        uint32_t i3 = b.vertex(c - du + dv, n, {0, 0});
        b.quad(i0, i1, i2, i3);
    }
    return b.a;
}

MeshArrays PrimitiveMeshes::sphere(float radius, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    b.lattice(segments, rings, [&](float u, float v) {
        // The minus sign makes u run toward -z at +x, so u x v points outward; a positive angle
        // would turn the surface inside out. phi climbs from the south pole to the north, where a
        // whole row collapses to one point.
        float theta = -u * TAU, phi = (v - 0.5f) * std::numbers::pi_v<float>;
        Vector3 n{std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)};
        return std::pair{n * radius, n};
    });
    return b.a;
}

MeshArrays PrimitiveMeshes::cylinder(float top, float bottom, float height, int segments,
                                     bool caps) {
    segments = std::max(segments, 3);
    Builder b;
    float hh = height * 0.5f;
    // Tilts the normal to stay perpendicular to the slanted side: top 0, bottom 1, height 2 gives
    // 0.5, so the normal at +x is (1, 0.5, 0) before normalizing. A zero height skips the
    // division.
    float slope = height > 0.0f ? (bottom - top) / height : 0.0f;
    b.lattice(segments, 1, [&](float u, float v) {
        float theta = -u * TAU;
        float r = bottom + (top - bottom) * v;
        Vector3 dir{std::cos(theta), 0.0f, std::sin(theta)};
        Vector3 n = glm::normalize(Vector3(dir.x, slope, dir.z));
        return std::pair{Vector3(dir.x * r, -hh + height * v, dir.z * r), n};
    });
    if (caps) {
        for (int side = 0; side < 2; ++side) {
            float r = side ? top : bottom, y = side ? hh : -hh;
            // The tip of a cone gets no cap.
            if (r <= 0.0f) continue;
            Vector3 n{0.0f, side ? 1.0f : -1.0f, 0.0f};
            uint32_t c = b.vertex({0, y, 0}, n, {0.5f, 0.5f});
            uint32_t first = uint32_t(b.a.positions.size());
            // The rim repeats its first point at the end, so i0 + 1 below needs no wrap-around.
            for (int s = 0; s <= segments; ++s) {
                float theta = float(s) / float(segments) * TAU;
                Vector3 d{std::cos(theta), 0, std::sin(theta)};
                b.vertex({d.x * r, y, d.z * r}, n, {0.5f + d.x * 0.5f, 0.5f + d.z * 0.5f});
            }
            for (int s = 0; s < segments; ++s) {
                uint32_t i0 = first + uint32_t(s), i1 = i0 + 1;
                // theta grows from +x toward +z: clockwise seen from above.
                if (side)
                    b.tri(c, i1, i0);
                else
                    b.tri(c, i0, i1);
            }
        }
    }
    return b.a;
}

MeshArrays PrimitiveMeshes::capsule(float radius, float height, int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 1);
    // A height below twice the radius leaves a sphere of that radius, taller than asked for.
    float mid = std::max(height * 0.5f - radius, 0.0f);
    Builder b;
    // Latitude rows: a half-sphere below, the straight part, a half-sphere above.
    int total = rings * 2 + 1;
    b.lattice(segments, total, [&](float u, float v) {
        // Recovers the integer row, as v went through a float division. With rings = 8, rows 8 and
        // 9 are both equators, at -mid and +mid, and the cells between them form the straight
        // part.
        int row = int(std::lround(v * float(total)));
        float theta = -u * TAU;
        float phi;
        float y_off;
        if (row <= rings) {
            phi = (float(row) / float(rings) - 1.0f) * std::numbers::pi_v<float> * 0.5f;
            y_off = -mid;
        } else {
            phi = float(row - rings - 1) / float(rings) * std::numbers::pi_v<float> * 0.5f;
            y_off = mid;
        }
        Vector3 n{std::cos(phi) * std::cos(theta), std::sin(phi), std::cos(phi) * std::sin(theta)};
        return std::pair{n * radius + Vector3(0, y_off, 0), n};
    });
    return b.a;
}

MeshArrays PrimitiveMeshes::plane(Vector2 size, int sx, int sz) {
    Builder b;
    // The arguments count extra cuts: 0 gives one cell, 3 gives four, and negatives count as 0.
    int cols = std::max(sx, 0) + 1, rows = std::max(sz, 0) + 1;
    b.lattice(cols, rows, [&](float u, float v) {
        // v runs toward -z so that u x v faces +y.
        return std::pair{Vector3((u - 0.5f) * size.x, 0.0f, (0.5f - v) * size.y), VECTOR3_UP};
    });
    return b.a;
}

MeshArrays PrimitiveMeshes::quad(Vector2 size) {
    Builder b;
    b.lattice(1, 1, [&](float u, float v) {
        return std::pair{Vector3((u - 0.5f) * size.x, (v - 0.5f) * size.y, 0.0f), Vector3(0, 0, 1)};
    });
    return b.a;
}

MeshArrays PrimitiveMeshes::torus(float inner, float outer, int rings, int ring_segments) {
    rings = std::max(rings, 3);
    ring_segments = std::max(ring_segments, 3);
    // R is the radius of the tube's centre line and r the tube's own: 0.5 and 1 give 0.75 and
    // 0.25. Swapped radii give the same shape.
    float R = (inner + outer) * 0.5f, r = std::abs(outer - inner) * 0.5f;
    Builder b;
    b.lattice(rings, ring_segments, [&](float u, float v) {
        // phi starts at -pi, so v = 0 lies on the outer edge and v = 0.25 on top; climbing there
        // keeps the front outward.
        float theta = -u * TAU, phi = v * TAU - std::numbers::pi_v<float>;
        Vector3 dir{std::cos(theta), 0.0f, std::sin(theta)};
        Vector3 n = dir * -std::cos(phi) + Vector3(0, -std::sin(phi), 0);
        return std::pair{dir * R + n * r, n};
    });
    return b.a;
}

MeshRef PrimitiveMeshes::mesh(MeshArrays arrays, MaterialRef material, const std::string& name) {
    auto m = Mesh::create(name);
    m->add_surface(std::move(arrays), std::move(material));
    return m;
}

}  // namespace engine

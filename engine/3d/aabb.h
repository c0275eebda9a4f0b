#pragma once
// AABB: an axis-aligned box (position = lowest corner, size >= 0), the bound that culling and
// light selection work with.

#include <algorithm>

#include <glm/mat4x4.hpp>

#include "engine/core/math.h"

namespace engine {

struct AABB {
    Vector3 position{0.0f};
    Vector3 size{0.0f};

    Vector3 end() const { return position + size; }
    Vector3 center() const { return position + size * 0.5f; }
    bool has_volume() const { return size.x > 0.0f && size.y > 0.0f && size.z > 0.0f; }

    void expand_to(const Vector3& p) {
        Vector3 lo = glm::min(position, p), hi = glm::max(end(), p);
        position = lo;
        size = hi - lo;
    }
    // Widened by m on every side.
    AABB grown(float m) const { return {position - Vector3(m), size + Vector3(2.0f * m)}; }
    AABB merged(const AABB& o) const {
        AABB r = *this;
        r.expand_to(o.position);
        r.expand_to(o.end());
        return r;
    }
    bool intersects(const AABB& o) const {
        Vector3 a1 = end(), b1 = o.end();
        return position.x <= b1.x && o.position.x <= a1.x && position.y <= b1.y &&
               o.position.y <= a1.y && position.z <= b1.z && o.position.z <= a1.z;
    }
    // The box around this box moved by a transform (its eight corners).
    AABB transformed(const glm::mat4& m) const {
        Vector3 c = Vector3(m * glm::vec4(center(), 1.0f));
        Vector3 h = size * 0.5f, e{0.0f};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) e[i] += std::abs(m[j][i]) * h[j];
        return {c - e, e * 2.0f};
    }
    static AABB from_points(const Vector3* pts, size_t n) {
        if (n == 0) return {};
        AABB r{pts[0], Vector3(0.0f)};
        for (size_t i = 1; i < n; ++i) r.expand_to(pts[i]);
        return r;
    }
};

}  // namespace engine

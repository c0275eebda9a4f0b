/*
 * Stores a corner and a size and derives the far corner, hit tests and overlaps from them; nothing
 * here forces the size to be positive.
 */
#pragma once
// An axis-aligned rectangle in interface units (position is the top-left corner, y down).

#include <algorithm>

#include "engine/core/math.h"

namespace engine {

struct Rect2 {
    Vector2 position{0.0f, 0.0f};
    Vector2 size{0.0f, 0.0f};

    constexpr Rect2() = default;
    constexpr Rect2(Vector2 p, Vector2 s) : position(p), size(s) {}
    constexpr Rect2(float x, float y, float w, float h) : position(x, y), size(w, h) {}

    Vector2 end() const { return position + size; }
    // The right and bottom edges are outside, so a point on the border between two touching
    // rectangles belongs to only one.
    bool has_point(Vector2 p) const {
        return p.x >= position.x && p.y >= position.y && p.x < position.x + size.x &&
               p.y < position.y + size.y;
    }
    bool has_area() const { return size.x > 0.0f && size.y > 0.0f; }
    // Rectangles that do not meet give a size of zero, not a negative one.
    Rect2 intersection(const Rect2& o) const {
        Vector2 a = glm::max(position, o.position);
        Vector2 b = glm::min(end(), o.end());
        return {a, glm::max(b - a, Vector2(0.0f))};
    }
    Rect2 grown(float by) const { return {position - Vector2(by), size + Vector2(2.0f * by)}; }
    bool operator==(const Rect2&) const = default;
};

}  // namespace engine

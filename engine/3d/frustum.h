#pragma once
// Frustum: the six planes of a camera's view volume, for culling boxes before drawing.

#include <array>

#include <glm/mat4x4.hpp>

#include "engine/3d/aabb.h"

namespace engine {

class Frustum {
public:
    Frustum() = default;
    // From projection * view: planes with normals pointing inward.
    explicit Frustum(const glm::mat4& view_projection);

    // False only when the box lies wholly outside one plane (conservative: may keep a box that
    // misses the volume near a corner).
    bool intersects(const AABB& box) const;
    bool contains_point(const Vector3& p) const;

private:
    std::array<glm::vec4, 6> _planes{};
};

}  // namespace engine

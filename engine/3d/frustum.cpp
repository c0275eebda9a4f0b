/*
 * Turns a combined matrix into six inward-facing planes and rejects a box or point once it falls
 * on the negative side of one of them.
 */
#include "engine/3d/frustum.h"

namespace engine {

Frustum::Frustum(const glm::mat4& m) {
    // Rows of the matrix (glm is column-major: m[col][row]).
    auto row = [&](int r) { return glm::vec4(m[0][r], m[1][r], m[2][r], m[3][r]); };
    glm::vec4 r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    // Clip space keeps -w <= x <= w, so x >= -w becomes (r3 + r0) dotted with the point >= 0; y
    // and z follow alike.
    _planes = {r3 + r0, r3 - r0, r3 + r1, r3 - r1, r3 + r2, r3 - r2};
    for (auto& p : _planes) {
        float len = glm::length(glm::vec3(p));
        // Dividing w along with the normal makes the plane's value a true distance.
        if (len > 0.0f) p /= len;
    }
}

bool Frustum::intersects(const AABB& box) const {
    Vector3 lo = box.position, hi = box.end();
    for (const auto& p : _planes) {
        // The corner furthest along the plane's normal.
        Vector3 v{p.x >= 0 ? hi.x : lo.x, p.y >= 0 ? hi.y : lo.y, p.z >= 0 ? hi.z : lo.z};
        if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0.0f) return false;
    }
    return true;
}

bool Frustum::contains_point(const Vector3& v) const {
    for (const auto& p : _planes)
        if (p.x * v.x + p.y * v.y + p.z * v.z + p.w < 0.0f) return false;
    return true;
}

}  // namespace engine

/*
 * Stores a node's position, rotation and scale separately and composes matrices from them on
 * request. Global values are computed by walking up the parents on each call, with nothing cached,
 * so a moved parent shows at once. Global setters go the other way, through the inverse of the
 * parent's global transform.
 */
#include "engine/3d/node_3d.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

namespace engine {

void Node3D::set_rotation_euler(const Vector3& r) {
    Quaternion qy = glm::angleAxis(r.y, Vector3(0, 1, 0));
    Quaternion qx = glm::angleAxis(r.x, Vector3(1, 0, 0));
    Quaternion qz = glm::angleAxis(r.z, Vector3(0, 0, 1));
    // Applied to a vector from right to left: roll about z, then pitch about x, then yaw about y.
    // Angles are in radians.
    _rotation = glm::normalize(qy * qx * qz);
}

void Node3D::set_rotation_degrees(const Vector3& d) {
    set_rotation_euler(glm::radians(d));
}

Transform3D Node3D::get_transform() const {
    Transform3D m = glm::translate(Transform3D(1.0f), _position) * glm::mat4_cast(_rotation);
    return glm::scale(m, _scale);
}

void Node3D::set_transform(const Transform3D& t) {
    Vector3 skew;
    glm::vec4 persp;
    Quaternion q;
    Vector3 s, p;
    // A matrix that can't be decomposed leaves the node as it was. Skew and perspective are
    // dropped, as the node has no place for them.
    if (!glm::decompose(t, s, q, p, skew, persp)) return;
    _position = p;
    _rotation = glm::normalize(q);
    _scale = s;
}

Node3D* Node3D::get_parent_3d() const {
    // Plain nodes in between are skipped, so they don't break the chain of transforms.
    for (Node* n = get_parent(); n; n = n->get_parent())
        if (auto* p = n->as<Node3D>()) return p;
    return nullptr;
}

Transform3D Node3D::get_global_transform() const {
    Node3D* p = get_parent_3d();
    return p ? p->get_global_transform() * get_transform() : get_transform();
}

void Node3D::set_global_transform(const Transform3D& t) {
    Node3D* p = get_parent_3d();
    // Solves parent * local = t for local: under an unrotated, unscaled parent at x = 10, a global
    // x of 12 becomes a local 2.
    set_transform(p ? glm::inverse(p->get_global_transform()) * t : t);
}

Vector3 Node3D::get_global_position() const {
    return Vector3(get_global_transform()[3]);
}

void Node3D::set_global_position(const Vector3& g) {
    Node3D* p = get_parent_3d();
    _position = p ? Vector3(glm::inverse(p->get_global_transform()) * glm::vec4(g, 1.0f)) : g;
}

Vector3 Node3D::get_global_forward() const {
    return glm::normalize(-Vector3(get_global_transform()[2]));
}

void Node3D::look_at(const Vector3& target, const Vector3& up) {
    Transform3D g = get_global_transform();
    Vector3 eye = Vector3(g[3]);
    Vector3 dir = target - eye;
    // A target at the node's own position gives no direction, so the node keeps its rotation.
    if (glm::length(dir) < 1e-6f) return;
    dir = glm::normalize(dir);
    // Above 0.999 (within about 2.6 degrees) up is nearly parallel to dir and would give lookAt no
    // stable sideways axis.
    Vector3 u = std::abs(glm::dot(dir, glm::normalize(up))) > 0.999f ? Vector3(0, 0, 1) : up;
    Vector3 scl{glm::length(Vector3(g[0])), glm::length(Vector3(g[1])), glm::length(Vector3(g[2]))};
    // Inverse of a view matrix: the node's own basis with -z along dir.
    Transform3D basis = glm::inverse(glm::lookAt(eye, eye + dir, u));
    // The lookAt basis has unit axes, so the global scale measured beforehand is put back here.
    set_global_transform(glm::scale(basis, scl));
}

bool Node3D::is_visible_in_tree() const {
    for (const Node3D* n = this; n; n = n->get_parent_3d())
        if (!n->_visible) return false;
    return true;
}

}  // namespace engine

#pragma once
// Node3D: a node with a place in 3D space (y up, forward -z) and a visibility that its subtree
// inherits. Global transforms are the product of the Node3D ancestors' local ones.

#include <glm/mat4x4.hpp>

#include "engine/core/math.h"
#include "engine/scene/node.h"

namespace engine {

using Transform3D = glm::mat4;

class Node3D : public Node {
    ENGINE_NODE_KIND(Node3D, NODE_3D)

public:
    using Node::Node;

    void set_position(const Vector3& p) { _position = p; }
    const Vector3& get_position() const { return _position; }
    void set_rotation(const Quaternion& q) { _rotation = glm::normalize(q); }
    const Quaternion& get_rotation() const { return _rotation; }
    // Euler angles in radians, applied y (turn) then x (pitch) then z (roll) as seen from the
    // parent, like a camera or a sun: a turn about the vertical comes last.
    void set_rotation_euler(const Vector3& radians);
    void set_rotation_degrees(const Vector3& degrees);
    void set_scale(const Vector3& s) { _scale = s; }
    const Vector3& get_scale() const { return _scale; }

    Transform3D get_transform() const;
    // Splits a matrix into position, rotation and scale (no shear).
    void set_transform(const Transform3D& t);
    Transform3D get_global_transform() const;
    void set_global_transform(const Transform3D& t);
    Vector3 get_global_position() const;
    void set_global_position(const Vector3& p);
    // The node's -z axis in world space.
    Vector3 get_global_forward() const;
    // Turns the node so that its -z axis points at `target` (world space); nothing when the
    // target is the node's own position.
    void look_at(const Vector3& target, const Vector3& up = VECTOR3_UP);

    void set_visible(bool v) { _visible = v; }
    bool is_visible() const { return _visible; }
    // Visible itself and every Node3D ancestor.
    bool is_visible_in_tree() const;
    void show() { _visible = true; }
    void hide() { _visible = false; }

    // The nearest ancestor that is a Node3D, or nullptr.
    Node3D* get_parent_3d() const;

private:
    Vector3 _position{0.0f};
    Quaternion _rotation{1.0f, 0.0f, 0.0f, 0.0f};
    Vector3 _scale{1.0f};
    bool _visible = true;
};

}  // namespace engine

#pragma once
// Camera3D: a perspective camera looking along its -z axis. The current camera of the tree is
// the one the backend draws from.

#include <cstdint>
#include <optional>

#include "engine/3d/frustum.h"
#include "engine/3d/node_3d.h"

namespace engine {

class Camera3D : public Node3D {
    ENGINE_NODE_KIND(Camera3D, CAMERA_3D)

public:
    using Node3D::Node3D;

    // Vertical field of view in degrees.
    float fov = 75.0f;
    float near = 0.05f;
    float far = 4000.0f;
    // Layers it sees.
    uint32_t cull_mask = 0xFFFFF;

    // Makes this the tree's current camera (the last one made current wins).
    void make_current();
    bool is_current() const;
    // The current camera among the nodes under `root`, or the first camera found.
    static Camera3D* find_current(Node* root);

    glm::mat4 get_projection(float aspect) const;
    glm::mat4 get_view() const;
    Frustum get_frustum(float aspect) const;
    // The world point at a screen position (pixels, y down) projected back, and the ray there.
    Vector3 project_ray_normal(Vector2 screen, Vector2 viewport) const;
    // Screen position of a world point (pixels, y down); behind the camera gives (-1, -1).
    Vector2 unproject_position(const Vector3& world, Vector2 viewport) const;
    // The same in window pixels, nullopt for a point on or behind the camera's plane (and for an
    // empty viewport or a point that is not finite), so no caller mistakes it for a real pixel.
    std::optional<Vector2> to_pixels(const Vector3& world, Vector2 viewport) const;
    // The ray through a window pixel: from the camera's position along a unit direction.
    struct Ray {
        Vector3 origin;
        Vector3 direction;
    };
    // nullopt for an empty viewport or a pixel that is not finite.
    std::optional<Ray> ray_through(Vector2 pixel, Vector2 viewport) const;

    // Interface units (what the GUI lays out in) to window pixels and back, for a content scale;
    // a scale that is not finite and > 0 reads as 1.
    static Vector2 interface_to_pixels(Vector2 p, float content_scale);
    static Vector2 pixels_to_interface(Vector2 p, float content_scale);

protected:
    void _exit_tree() override;

private:
    uint64_t _current_stamp = 0;
};

}  // namespace engine

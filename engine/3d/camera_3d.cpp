/*
 * Picks a tree's camera by comparing stamps, and converts between world points and viewport
 * pixels. Points go through projection times view and are divided by w; rays take the inverse of
 * that product. to_pixels and ray_through check their input first, while project_ray_normal and
 * unproject_position divide by the viewport's sides as given.
 */
#include "engine/3d/camera_3d.h"

#include <cmath>
#include <functional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/sub_viewport.h"

namespace engine {

namespace {
// One counter serves all cameras, so the highest stamp is the latest make_current. It is
// incremented before use, which leaves 0 free to mean not current.
uint64_t g_stamp = 0;
}

void Camera3D::make_current() {
    _current_stamp = ++g_stamp;
}

void Camera3D::_exit_tree() {
    _current_stamp = 0;
}

bool Camera3D::is_current() const {
    return _current_stamp != 0;
}

Camera3D* Camera3D::find_current(Node* root) {
    Camera3D *best = nullptr, *first = nullptr;
    std::function<void(Node*)> walk = [&](Node* n) {
        // The root is exempt, so a search that starts at a SubViewport still covers that
        // viewport's own nodes.
        if (n != root && n->is<SubViewport>()) return;  // a world of its own
        if (auto* c = n->as<Camera3D>()) {
            if (!first) first = c;
            if (c->_current_stamp && (!best || c->_current_stamp > best->_current_stamp)) best = c;
        }
        for (int i = 0; i < n->get_child_count(); ++i) walk(n->get_child(i));
    };
    if (root) walk(root);
    // Without a stamped camera, the first one met wins, parents before their children and children
    // in order.
    return best ? best : first;
}

glm::mat4 Camera3D::get_projection(float aspect) const {
    float a = aspect > 0.0f ? aspect : 1.0f;
    return glm::perspective(glm::radians(glm::clamp(fov, 1.0f, 179.0f)), a, near, far);
}

glm::mat4 Camera3D::get_view() const {
    return glm::inverse(get_global_transform());
}

Frustum Camera3D::get_frustum(float aspect) const {
    return Frustum(get_projection(aspect) * get_view());
}

Vector3 Camera3D::project_ray_normal(Vector2 s, Vector2 vp) const {
    // In an 800x600 viewport, pixel (400, 300) becomes (0, 0) and pixel (0, 0) becomes (-1, 1), as
    // y flips from down to up. Depth 1 puts the point on the far plane.
    glm::vec4 ndc{2.0f * s.x / vp.x - 1.0f, 1.0f - 2.0f * s.y / vp.y, 1.0f, 1.0f};
    glm::mat4 inv = glm::inverse(get_projection(vp.x / vp.y) * get_view());
    glm::vec4 w = inv * ndc;
    Vector3 far_point = Vector3(w) / w.w;
    return glm::normalize(far_point - get_global_position());
}

Vector2 Camera3D::unproject_position(const Vector3& world, Vector2 vp) const {
    glm::vec4 c = get_projection(vp.x / vp.y) * get_view() * glm::vec4(world, 1.0f);
    if (c.w <= 0.0f) return {-1.0f, -1.0f};
    Vector3 ndc = Vector3(c) / c.w;
    return {(ndc.x * 0.5f + 0.5f) * vp.x, (0.5f - ndc.y * 0.5f) * vp.y};
}

namespace {
bool finite(Vector2 v) {
    return std::isfinite(v.x) && std::isfinite(v.y);
}
bool usable(Vector2 vp) {
    return finite(vp) && vp.x > 0.0f && vp.y > 0.0f;
}
float scale_or_one(float s) {
    return std::isfinite(s) && s > 0.0f ? s : 1.0f;
}
}  // namespace

std::optional<Vector2> Camera3D::to_pixels(const Vector3& world, Vector2 vp) const {
    if (!usable(vp) || !std::isfinite(world.x) || !std::isfinite(world.y) ||
        !std::isfinite(world.z))
        return std::nullopt;
    glm::vec4 c = get_projection(vp.x / vp.y) * get_view() * glm::vec4(world, 1.0f);
    // Written as a negated test so that a NaN w is rejected along with zero and negative ones.
    if (!(c.w > 0.0f)) return std::nullopt;
    Vector3 ndc = Vector3(c) / c.w;
    return Vector2{(ndc.x * 0.5f + 0.5f) * vp.x, (0.5f - ndc.y * 0.5f) * vp.y};
}

std::optional<Camera3D::Ray> Camera3D::ray_through(Vector2 pixel, Vector2 vp) const {
    if (!usable(vp) || !finite(pixel)) return std::nullopt;
    return Ray{get_global_position(), project_ray_normal(pixel, vp)};
}

Vector2 Camera3D::interface_to_pixels(Vector2 p, float content_scale) {
    return p * scale_or_one(content_scale);
}

Vector2 Camera3D::pixels_to_interface(Vector2 p, float content_scale) {
    return p / scale_or_one(content_scale);
}

}  // namespace engine

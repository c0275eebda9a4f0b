/*
 * Keeps transforms, colours and custom data in three parallel arrays that are resized together, so
 * one index is valid in all of them. Writes that take effect raise the version, which tells a
 * reader that the arrays changed.
 */
#include "engine/3d/multi_mesh.h"

namespace engine {

void MultiMesh::set_instance_count(int n) {
    // A negative count becomes 0 before the cast, which would otherwise turn it into a huge size.
    size_t c = size_t(n < 0 ? 0 : n);
    _transforms.resize(c, glm::mat4(1.0f));
    _colors.resize(c, Color(1, 1, 1, 1));
    _custom.resize(c, glm::vec4(0.0f));
    ++_version;
}

int MultiMesh::get_visible_instance_count() const {
    int n = get_instance_count();
    // With 10 instances, a setting of -1 or 15 gives 10, and 4 gives 4.
    return _visible < 0 || _visible > n ? n : _visible;
}

void MultiMesh::set_instance_transform(int i, const glm::mat4& t) {
    if (i < 0 || size_t(i) >= _transforms.size()) return;
    _transforms[size_t(i)] = t;
    ++_version;
}

glm::mat4 MultiMesh::get_instance_transform(int i) const {
    return i >= 0 && size_t(i) < _transforms.size() ? _transforms[size_t(i)] : glm::mat4(1.0f);
}

void MultiMesh::set_instance_color(int i, const Color& c) {
    if (i < 0 || size_t(i) >= _colors.size()) return;
    _colors[size_t(i)] = c;
    ++_version;
}

Color MultiMesh::get_instance_color(int i) const {
    return i >= 0 && size_t(i) < _colors.size() ? _colors[size_t(i)] : Color(1, 1, 1, 1);
}

void MultiMesh::set_instance_custom_data(int i, const glm::vec4& d) {
    if (i < 0 || size_t(i) >= _custom.size()) return;
    _custom[size_t(i)] = d;
    ++_version;
}

glm::vec4 MultiMesh::get_instance_custom_data(int i) const {
    return i >= 0 && size_t(i) < _custom.size() ? _custom[size_t(i)] : glm::vec4(0.0f);
}

AABB MultiMesh::get_aabb() const {
    if (!_mesh || _transforms.empty()) return {};
    AABB local = _mesh->get_aabb();
    int n = get_visible_instance_count();
    // Starting from the first instance's box, not an empty one, keeps an unrelated origin out of
    // the bound.
    AABB r = local.transformed(_transforms[0]);
    for (int i = 1; i < n; ++i) r = r.merged(local.transformed(_transforms[size_t(i)]));
    return r;
}

}  // namespace engine

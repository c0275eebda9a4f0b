#pragma once
// MultiMesh: one mesh drawn many times in one call, each instance with its own transform,
// colour and four custom numbers (INSTANCE_CUSTOM in shaders).

#include <memory>
#include <vector>

#include "engine/3d/mesh.h"

namespace engine {

class MultiMesh : public Resource {
public:
    void set_mesh(MeshRef mesh) { _mesh = std::move(mesh); }
    const MeshRef& get_mesh() const { return _mesh; }

    // Resizing keeps the first instances; new ones are identity, white, custom 0.
    void set_instance_count(int n);
    int get_instance_count() const { return int(_transforms.size()); }
    // How many of them are drawn (-1: all).
    void set_visible_instance_count(int n) { _visible = n; }
    int get_visible_instance_count() const;

    // Out-of-range indices are ignored (getters give the defaults).
    void set_instance_transform(int i, const glm::mat4& t);
    glm::mat4 get_instance_transform(int i) const;
    void set_instance_color(int i, const Color& c);
    Color get_instance_color(int i) const;
    void set_instance_custom_data(int i, const glm::vec4& d);
    glm::vec4 get_instance_custom_data(int i) const;

    // The box around every instance's mesh bound.
    AABB get_aabb() const;
    uint64_t version() const { return _version; }

    const std::vector<glm::mat4>& transforms() const { return _transforms; }
    const std::vector<Color>& colors() const { return _colors; }
    const std::vector<glm::vec4>& custom_data() const { return _custom; }

    mutable std::shared_ptr<void> gpu;

private:
    MeshRef _mesh;
    std::vector<glm::mat4> _transforms;
    std::vector<Color> _colors;
    std::vector<glm::vec4> _custom;
    int _visible = -1;
    uint64_t _version = 1;
};

using MultiMeshRef = std::shared_ptr<MultiMesh>;

}  // namespace engine

#pragma once
// Mesh: triangles in surfaces, each with its vertex arrays and material. Surfaces are checked
// when added: bad data gives a warning naming the mesh and a drawable result, never a crash.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <glm/ext/vector_uint4_sized.hpp>

#include "engine/3d/aabb.h"
#include "engine/3d/material.h"
#include "engine/core/math.h"
#include "engine/io/resource.h"

namespace engine {

struct MeshArrays {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;  // empty: generated from the triangles
    std::vector<Vector2> uvs;
    std::vector<Vector2> uv2s;
    std::vector<Color> colors;
    std::vector<glm::vec4> tangents;  // xyz and the bitangent's sign
    // Skinning: up to four bones per vertex (indices into the skeleton) and their weights.
    std::vector<glm::u16vec4> joints;
    std::vector<glm::vec4> weights;
    std::vector<uint32_t> indices;  // empty: every three positions are a triangle

    size_t vertex_count() const { return positions.size(); }
    size_t index_count() const { return indices.empty() ? positions.size() : indices.size(); }
    size_t triangle_count() const { return index_count() / 3; }
};

class Mesh : public Resource {
public:
    // A run of a large surface's triangles in index order, with its bound: the renderer skips
    // runs outside the view, so a zone's ground costs only what the camera sees. Runs are
    // compact when the triangles are listed by neighbourhood (the ground lists them by blocks).
    struct Cluster {
        uint32_t first_index = 0;
        uint32_t index_count = 0;
        AABB aabb;
    };
    static constexpr size_t CLUSTER_TRIANGLES = 128;
    // Smaller surfaces are drawn whole: testing their runs would cost more than it saves.
    static constexpr size_t CLUSTERED_FROM_TRIANGLES = 2048;

    struct Surface {
        MeshArrays arrays;
        MaterialRef material;
        AABB aabb;
        std::vector<Cluster> clusters;  // empty: drawn whole
    };

    explicit Mesh(std::string name = "") : _name(std::move(name)) {}
    static std::shared_ptr<Mesh> create(std::string name = "") {
        return std::make_shared<Mesh>(std::move(name));
    }
    // A copy whose surfaces may take other materials but draw from the source's buffers on the
    // GPU: a zone dressing every surface of a model anew uploads nothing again. Changing the
    // copy's surfaces (or the source's) makes it upload its own. Null source: null.
    static std::shared_ptr<Mesh> shared_copy(const std::shared_ptr<const Mesh>& source,
                                             std::string name = "");

    // Triangles in the engine's winding: seen from the front, corners run clockwise. Returns
    // the surface's index, or -1 (with a warning) when there is nothing to draw: no vertices, or
    // indices out of range. Non-finite positions become 0 and other non-finite attributes a
    // plain default (up, white, 0), an attribute whose length differs from the positions' is
    // dropped, missing normals are generated; each with a warning.
    int add_surface(MeshArrays arrays, MaterialRef material = nullptr);
    int get_surface_count() const { return int(_surfaces.size()); }
    const Surface& get_surface(int i) const { return _surfaces[size_t(i)]; }
    void set_surface_material(int i, MaterialRef material);
    void clear_surfaces();

    const std::string& get_name() const { return _name; }
    AABB get_aabb() const { return _aabb; }
    size_t get_triangle_count() const;
    // Bumped by every change to the surfaces; the backend uploads again when it moves.
    uint64_t version() const { return _version; }
    // The mesh whose upload this one draws from: its source while a shared copy and the
    // source keep the vertices they had when copied, else itself.
    const Mesh& geometry() const;

    // Smooth normals averaged over the triangles that share each vertex (area weighted).
    static std::vector<Vector3> generate_normals(const MeshArrays& arrays);

    // The backend's record of the upload, opaque to everyone else.
    mutable std::shared_ptr<void> gpu;

private:
    std::string _name;
    std::vector<Surface> _surfaces;
    AABB _aabb;
    uint64_t _version = 1;
    // A shared copy's source (the first one: copies of copies share it too) and its version
    // when copied.
    std::shared_ptr<const Mesh> _geometry_of;
    uint64_t _geometry_version = 0;
};

using MeshRef = std::shared_ptr<Mesh>;

}  // namespace engine

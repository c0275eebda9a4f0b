#pragma once
// MeshInstance3D: draws one mesh with the node's transform; per-surface materials may replace
// the mesh's own. A skinned mesh is linked to the skeleton that poses it: it is then drawn in
// the skeleton's space (its own transform is ignored, as glTF has it), posed on the GPU.

#include <vector>

#include "engine/3d/mesh.h"
#include "engine/3d/visual_instance_3d.h"

namespace engine {

class Skeleton3D;

class MeshInstance3D : public GeometryInstance3D {
    ENGINE_NODE_KIND(MeshInstance3D, MESH_INSTANCE_3D)

public:
    using GeometryInstance3D::GeometryInstance3D;

    void set_mesh(MeshRef mesh) { _mesh = std::move(mesh); }
    const MeshRef& get_mesh() const { return _mesh; }
    void set_surface_override_material(int surface, MaterialRef m);
    MaterialRef get_surface_override_material(int surface) const;
    // What surface i is drawn with: the override for all, else the surface's override, else the
    // mesh's own material (nullptr: the backend's default).
    MaterialRef get_active_material(int surface) const;

    // A weak link: a freed skeleton leaves the mesh drawn at rest with its own transform.
    void set_skeleton(Skeleton3D* skeleton);
    Skeleton3D* get_skeleton() const;

    AABB get_aabb() const override { return _mesh ? _mesh->get_aabb() : AABB{}; }

private:
    MeshRef _mesh;
    std::vector<MaterialRef> _surface_overrides;
    Weak<Skeleton3D> _skeleton;
};

}  // namespace engine

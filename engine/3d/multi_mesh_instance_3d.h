/*
 * Places a shared MultiMesh in the scene tree; the instance transforms inside it are relative to
 * this node.
 */
#pragma once
// MultiMeshInstance3D: draws a MultiMesh with the node's transform.

#include "engine/3d/multi_mesh.h"
#include "engine/3d/visual_instance_3d.h"

namespace engine {

class MultiMeshInstance3D : public GeometryInstance3D {
    ENGINE_NODE_KIND(MultiMeshInstance3D, MULTI_MESH_INSTANCE_3D)

public:
    using GeometryInstance3D::GeometryInstance3D;

    void set_multimesh(MultiMeshRef mm) { _multimesh = std::move(mm); }
    const MultiMeshRef& get_multimesh() const { return _multimesh; }
    // In the node's own space, and an empty box while no MultiMesh is set.
    AABB get_aabb() const override { return _multimesh ? _multimesh->get_aabb() : AABB{}; }

private:
    MultiMeshRef _multimesh;
};

}  // namespace engine

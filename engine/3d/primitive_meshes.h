#pragma once
// PrimitiveMeshes: ready-made shapes centred on the origin, with normals and texture
// coordinates, one surface each, fronts facing outward.

#include "engine/3d/mesh.h"

namespace engine {

class PrimitiveMeshes {
public:
    static MeshArrays box(Vector3 size = Vector3(1.0f));
    static MeshArrays sphere(float radius = 0.5f, int segments = 32, int rings = 16);
    // A cone when one radius is 0.
    static MeshArrays cylinder(float top_radius = 0.5f, float bottom_radius = 0.5f,
                               float height = 2.0f, int segments = 32, bool caps = true);
    // Total height includes both half-spheres.
    static MeshArrays capsule(float radius = 0.5f, float height = 2.0f, int segments = 32,
                              int rings = 8);
    // Horizontal, facing +y, in x and z.
    static MeshArrays plane(Vector2 size = Vector2(2.0f), int subdivide_x = 0, int subdivide_z = 0);
    // Vertical, facing +z, in x and y.
    static MeshArrays quad(Vector2 size = Vector2(1.0f));
    static MeshArrays torus(float inner_radius = 0.5f, float outer_radius = 1.0f, int rings = 32,
                            int ring_segments = 16);

    // The same shapes as one-surface meshes.
    static MeshRef mesh(MeshArrays arrays, MaterialRef material = nullptr,
                        const std::string& name = "");
};

}  // namespace engine

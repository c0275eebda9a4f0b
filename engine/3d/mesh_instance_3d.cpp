/*
 * Stores per-surface material overrides and a weak skeleton link, and settles which material a
 * surface is drawn with.
 */
#include "engine/3d/mesh_instance_3d.h"

#include "engine/3d/skeleton_3d.h"

namespace engine {

void MeshInstance3D::set_surface_override_material(int surface, MaterialRef m) {
    // The cap bounds how far one call can grow the list; skipped slots are filled with null.
    if (surface < 0 || surface > 255) return;
    if (_surface_overrides.size() <= size_t(surface))
        _surface_overrides.resize(size_t(surface) + 1);
    _surface_overrides[size_t(surface)] = std::move(m);
}

MaterialRef MeshInstance3D::get_surface_override_material(int surface) const {
    if (surface < 0 || size_t(surface) >= _surface_overrides.size()) return nullptr;
    return _surface_overrides[size_t(surface)];
}

void MeshInstance3D::set_skeleton(Skeleton3D* skeleton) {
    _skeleton = Weak<Skeleton3D>(skeleton);
}

Skeleton3D* MeshInstance3D::get_skeleton() const {
    return _skeleton.get();
}

MaterialRef MeshInstance3D::get_active_material(int surface) const {
    if (get_material_override()) return get_material_override();
    // A null override counts as none, so setting null brings back the mesh's own material.
    if (auto m = get_surface_override_material(surface)) return m;
    if (_mesh && surface >= 0 && surface < _mesh->get_surface_count())
        return _mesh->get_surface(surface).material;
    return nullptr;
}

}  // namespace engine

#pragma once
// VisualInstance3D: a 3D node that is drawn or lights what is drawn. Its render layers (bits,
// layer n is bit n - 1) are matched against cameras', lights' and decals' cull masks.

#include <cstdint>

#include "engine/3d/aabb.h"
#include "engine/3d/material.h"
#include "engine/3d/node_3d.h"

namespace engine {

class VisualInstance3D : public Node3D {
    ENGINE_NODE_KIND(VisualInstance3D, VISUAL_INSTANCE_3D)

public:
    using Node3D::Node3D;

    void set_layers(uint32_t mask) { _layers = mask; }
    uint32_t get_layers() const { return _layers; }
    // Layers count from 1 to 20; others are ignored.
    void set_layer_mask_value(int layer, bool on);
    bool get_layer_mask_value(int layer) const;

    // The bound in local space (empty for nodes without geometry).
    virtual AABB get_aabb() const { return {}; }

private:
    uint32_t _layers = 1;
};

// A drawn instance: an override material for every surface and its shadow casting.
class GeometryInstance3D : public VisualInstance3D {
    ENGINE_NODE_KIND(GeometryInstance3D, GEOMETRY_INSTANCE_3D)

public:
    using VisualInstance3D::VisualInstance3D;

    void set_material_override(MaterialRef m) { _override = std::move(m); }
    const MaterialRef& get_material_override() const { return _override; }
    // Drawn over every surface in a second pass of the same geometry (an outline, a flash, a
    // glow shell); casts no shadow. nullptr: none.
    void set_material_overlay(MaterialRef m) { _overlay = std::move(m); }
    const MaterialRef& get_material_overlay() const { return _overlay; }
    void set_cast_shadows(bool on) { _cast_shadows = on; }
    bool get_cast_shadows() const { return _cast_shadows; }
    // Metres added to every side of the bound for culling and the shadow's reach: for meshes
    // whose vertex stage moves vertices out of it (draped on the ground, swollen rings).
    // Negative or not finite: warned and ignored.
    void set_extra_cull_margin(float metres);
    float get_extra_cull_margin() const { return _extra_cull_margin; }

private:
    MaterialRef _override;
    MaterialRef _overlay;
    bool _cast_shadows = true;
    float _extra_cull_margin = 0.0f;
};

// Bit of a layer number, 0 outside 1..20.
constexpr uint32_t layer_bit(int layer) {
    return layer >= 1 && layer <= 20 ? (1u << (layer - 1)) : 0u;
}

}  // namespace engine

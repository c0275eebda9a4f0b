#pragma once
// NodeKind: one bit per engine node class that the engine's walks ask about. A node's kind mask
// holds its class's bit and those of its bases, so Node::is<T>() is one AND where a dynamic_cast
// would search the class tree. Game classes get no bit: they are found by name or by pointer.

#include <cstdint>

namespace engine {

enum class NodeKind : uint32_t {
    NODE = 1u << 0,
    NODE_3D = 1u << 1,
    VISUAL_INSTANCE_3D = 1u << 2,
    GEOMETRY_INSTANCE_3D = 1u << 3,
    MESH_INSTANCE_3D = 1u << 4,
    MULTI_MESH_INSTANCE_3D = 1u << 5,
    CPU_PARTICLES_3D = 1u << 6,
    LABEL_3D = 1u << 7,
    LIGHT_3D = 1u << 8,
    DIRECTIONAL_LIGHT_3D = 1u << 9,
    OMNI_LIGHT_3D = 1u << 10,
    SPOT_LIGHT_3D = 1u << 11,
    DECAL = 1u << 12,
    CAMERA_3D = 1u << 13,
    WORLD_ENVIRONMENT = 1u << 14,
    CANVAS_LAYER = 1u << 15,
    CONTROL = 1u << 16,
    CONTAINER = 1u << 17,
    SKELETON_3D = 1u << 18,
    ANIMATION_PLAYER = 1u << 19,
    BONE_ATTACHMENT_3D = 1u << 20,
    SUB_VIEWPORT = 1u << 21,
};

constexpr uint32_t kind_bit(NodeKind k) {
    return static_cast<uint32_t>(k);
}

}  // namespace engine

// Inside a node class's body: names the class's kind, so Node::is<Class>() and as<Class>() work,
// and marks every instance with it as it is built (an empty member; at most a padding byte).
#define ENGINE_NODE_KIND(Class, Kind)                                    \
public:                                                                  \
    using KindClass = Class;                                             \
    static constexpr ::engine::NodeKind KIND = ::engine::NodeKind::Kind; \
                                                                         \
private:                                                                 \
    [[no_unique_address]] ::engine::Node::KindMark<KIND> _kind_mark{this};

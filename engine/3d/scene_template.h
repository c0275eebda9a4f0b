#pragma once
// SceneTemplate: a model imported once from binary glTF (.glb, .res) and instanced many times.
// The template is immutable; each instance() is a fresh node tree that shares the meshes,
// materials and clips but owns its skeleton, so every body poses on its own. A file that cannot
// be read, is malformed or holds bad data gives a warning naming it and an empty template, so
// callers fall back to their stand-in. It is a Resource: ResourceLoader::load<SceneTemplate>
// shares one per path and can import it on a loading thread (it holds CPU data only; meshes and
// textures upload at their first draw).
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/3d/aabb.h"
#include "engine/3d/animation_library.h"
#include "engine/3d/mesh.h"
#include "engine/3d/node_3d.h"
#include "engine/core/variant.h"
#include "engine/io/resource.h"

namespace engine {

class SceneTemplate : public Resource {
public:
    struct Bone {
        std::string name;
        int parent = -1;  // an earlier bone, or -1
        Transform3D rest{1.0f};
        Transform3D inverse_bind{1.0f};
    };
    struct NodeDesc {
        std::string name;
        Vector3 position{0.0f};
        Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vector3 scale{1.0f};
        int mesh = -1;          // into get_meshes()
        bool skeleton = false;  // the node that holds the bones
        bool skinned = false;   // a mesh posed by the skeleton (instance() links them)
        std::vector<int> children;
    };

    // Makes ResourceLoader read .glb and .res files; it gives null, not an empty template, for
    // a file that fails (the importer has warned). Once per process however often it is called.
    static void register_formats();
    // A fresh import through FileAccess ("res://..." and friends), outside the loader's cache.
    static std::shared_ptr<const SceneTemplate> load(std::string_view path);
    static std::shared_ptr<const SceneTemplate> load_from_memory(const Bytes& data,
                                                                 std::string_view source);

    // Nothing was imported: the caller uses its fallback.
    bool empty() const { return _nodes.empty(); }
    const std::string& get_source() const { return _source; }

    // A new tree under a root named after the file. An empty template gives an empty root.
    std::unique_ptr<Node3D> instance() const;

    const std::vector<NodeDesc>& get_nodes() const { return _nodes; }
    const std::vector<int>& get_roots() const { return _roots; }
    const std::vector<MeshRef>& get_meshes() const { return _meshes; }
    const std::vector<Bone>& get_bones() const { return _bones; }
    // Never null; empty when the file has no animations.
    const AnimationLibraryRef& get_animations() const { return _animations; }
    // Every vertex in the model's space at rest (node transforms applied), for boxes and grip
    // points; and their bound.
    std::span<const Vector3> get_positions() const { return _positions; }
    AABB get_aabb() const { return _aabb; }

private:
    friend class GltfImporter;
    static std::shared_ptr<SceneTemplate> _import(std::string_view path);
    static std::shared_ptr<SceneTemplate> _import_memory(const Bytes& data,
                                                         std::string_view source);

    std::string _source;
    std::vector<NodeDesc> _nodes;
    std::vector<int> _roots;
    std::vector<MeshRef> _meshes;
    std::vector<Bone> _bones;
    AnimationLibraryRef _animations = AnimationLibrary::create();
    std::vector<Vector3> _positions;
    AABB _aabb;
};

using SceneTemplateRef = std::shared_ptr<const SceneTemplate>;

}  // namespace engine

#pragma once
// RenderList: one frame's walk of the 3D nodes: the camera, environment and lights, and the
// surfaces that survive visibility, cull masks and frustum culling, sorted for drawing (opaque
// by material and mesh, transparent far to near). A node's overlay material adds one more item
// per listed surface, a copy of the base one drawn after it (opaque overlays follow the run of
// bases of their material and mesh, transparent ones sort with the transparent surfaces and
// after their base at equal depth); overlays cast no shadow. No GL: the backend draws what this
// lists, and headless runs and tests build the same list.

#include <cstdint>
#include <vector>

#include "engine/3d/camera_3d.h"
#include "engine/3d/decal.h"
#include "engine/3d/environment.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh.h"
#include "engine/3d/multi_mesh.h"

namespace engine {

class SubViewport;

class Label3D;
class GeometryInstance3D;
class Skeleton3D;

class RenderList {
public:
    // Omni and spot lights shading one item: those that give its box the most light.
    static constexpr int MAX_LIGHTS_PER_ITEM = 8;
    // Directional lights shaded at once: the first (the sun, with its shadow) and up to
    // three more without one (a flash of lightning). Further ones are left out.
    static constexpr int MAX_DIRECTIONALS = 4;

    struct Item {
        const GeometryInstance3D* owner = nullptr;
        const Mesh* mesh = nullptr;
        int surface = 0;
        const Material* material = nullptr;  // nullptr: the backend's default material
        glm::mat4 world{1.0f};
        AABB world_aabb;
        uint32_t layers = 1;
        // Instanced drawing: a multimesh, or a slice of the particle instance arrays.
        const MultiMesh* multimesh = nullptr;
        int instance_offset = 0;
        int instance_count = 0;  // 0: not instanced
        bool particles = false;
        // Distance from the camera along its view, for sorting.
        float depth = 0.0f;
        bool cast_shadow = true;
        // A node's overlay material drawn over this surface a second time: `under` is the
        // base surface's material (nullptr: the default), which it is sorted by, so it draws
        // after its base.
        bool overlay = false;
        const Material* under = nullptr;
        // Indices into `lights`, -1 for none.
        int lights[MAX_LIGHTS_PER_ITEM] = {-1, -1, -1, -1, -1, -1, -1, -1};
        static_assert(MAX_LIGHTS_PER_ITEM == 8, "every slot of lights starts at -1, not 0");
        // A clustered surface draws only its runs in view: `ranges[ranges_first ...]`, -1 for
        // the whole surface.
        int ranges_first = -1;
        int ranges_size = 0;
        // The skeleton that poses a skinned surface (drawn alone, whole, in the skeleton's
        // space); nullptr for plain ones.
        const Skeleton3D* skeleton = nullptr;
    };

    // Indices [first, first + count) of a surface.
    struct Range {
        uint32_t first = 0;
        uint32_t count = 0;
    };

    struct Light {
        const Light3D* node = nullptr;
        bool spot = false;
        Vector3 position{0.0f};
        Vector3 direction{0.0f, 0.0f, -1.0f};
        AABB world_aabb;
    };

    struct DecalItem {
        const Decal* node = nullptr;
        glm::mat4 world{1.0f};
        AABB world_aabb;
    };

    struct Stats {
        int nodes_visited = 0;
        int instances_culled = 0;
        int clusters_culled = 0;
        // Omni and spot lights that reached a lit item (or a run of a clustered one) but were
        // not among its strongest, summed over the drawn items.
        int lights_left_out = 0;
    };

    // Walks the tree under root for a viewport of this size. Without a camera the lists stay
    // empty (nothing is drawn but the background).
    void build(Node* root, Vector2 viewport);
    void clear();

    // Appends the runs of a clustered surface that meet the volume of `view_projection` (seen
    // through `world`), neighbours merged; returns how many runs it left out.
    // `bound`, when given, receives the union of the kept runs' bounds (in the mesh's space).
    static int visible_ranges(const Mesh::Surface& s, const glm::mat4& world,
                              const glm::mat4& view_projection, std::vector<Range>& out,
                              AABB* bound = nullptr);

    // Whether two materials draw alike but for their per-instance values (a standard
    // material's albedo colour, a shader's per-instance parameters): one program, the same
    // textures, other parameters and render state. Cheap: fields and cached keys, no text.
    static bool same_look(const Material* a, const Material* b);
    // How a skinned mesh's rest bound is grown for culling: by this fraction of its longest
    // side on every side.
    static constexpr float SKINNED_BOUND_GROWTH = 0.5f;
    static AABB skinned_bound(const AABB& rest);

    // How many items from items[i] on can be drawn as one instanced call: plain (not instanced,
    // not clustered, not skinned) surfaces of one mesh, layers and lights (unless unshaded) with
    // materials that look alike. Only neighbours count, so a sorted list keeps its order.
    static size_t batch_length(const std::vector<Item>& items, size_t i);
    // What a material gives each of its instances: a colour (linear: a standard material's
    // albedo, a shader's per-instance vec4) and four floats (the shader's per-instance floats).
    static void instance_data(const Material* m, glm::vec4& color, glm::vec4& values);

    // The metres a material pushes its vertices out along their normals: a standard
    // material's grow_amount while grow is on, else 0 (0 too when it is not a number).
    static float grow_of(const Material* m);

    // How much light an omni or spot light gives the nearest point of a box (0 when it does
    // not reach it, or the box lies outside a spot's cone): its strongest colour channel
    // times its energy, by its falloff there.
    // An item's lights are the strongest by this.
    static float light_contribution(const Light& light, const AABB& box);

    Camera3D* camera = nullptr;
    glm::mat4 view{1.0f};
    glm::mat4 projection{1.0f};
    Vector3 camera_position{0.0f};
    Frustum frustum;
    // How far along the view the farthest listed surface reaches (0 when none): the sun's
    // shadow need not reach beyond it.
    float view_depth_max = 0.0f;
    const Environment* environment = nullptr;
    // The first visible directional light (the one that may cast shadows), and all of them
    // (the backend shades the first MAX_DIRECTIONALS).
    const DirectionalLight3D* sun = nullptr;
    std::vector<const DirectionalLight3D*> directionals;
    std::vector<Light> lights;
    std::vector<Item> opaque;
    std::vector<Item> transparent;
    // Every visible shadow-casting opaque surface, culled by the backend against the shadow's
    // own volume.
    std::vector<Item> shadow_casters;
    std::vector<Range> ranges;
    std::vector<DecalItem> decals;
    std::vector<const Label3D*> labels;
    // The sub-viewports met by the walk that are drawn (is_drawn), in tree order; the walk
    // lists nothing from inside them. A sub-viewport given as the root is walked as a world.
    std::vector<SubViewport*> sub_viewports;
    // Instance data of the particle items.
    std::vector<glm::mat4> particle_transforms;
    std::vector<Color> particle_colors;
    std::vector<glm::vec4> particle_custom;
    Stats stats;

private:
    // A copy of the item just listed with `base`, drawn over it with the overlay material.
    void _push_overlay(const Material* base, const Material* overlay);
    void _walk(Node* node, const glm::mat4& parent);
    glm::mat4 _world_of(const Node3D* node) const;
    void _add_geometry(const GeometryInstance3D* g, const glm::mat4& world);
    void _push(Item item, const Material* material);
    // The strongest lights of a box, in list order, -1 after them; the ones that reached it
    // but did not fit go to left_out.
    void _strongest(const AABB& box, uint32_t layers, int out[MAX_LIGHTS_PER_ITEM],
                    std::vector<int>* left_out) const;
    void _assign_lights(Item& item);
    // A clustered surface's item becomes one item per light set of its runs in view.
    void _assign_lights_by_run(std::vector<Item>& list, size_t index);
    mutable std::vector<std::pair<float, int>> _scratch;

    Node* _root = nullptr;
};

}  // namespace engine

#include "engine/3d/render_list.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/label_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/3d/sub_viewport.h"

namespace engine {

void RenderList::clear() {
    camera = nullptr;
    view_depth_max = 0.0f;
    environment = nullptr;
    sun = nullptr;
    directionals.clear();
    lights.clear();
    opaque.clear();
    transparent.clear();
    shadow_casters.clear();
    ranges.clear();
    decals.clear();
    labels.clear();
    sub_viewports.clear();
    particle_transforms.clear();
    particle_colors.clear();
    particle_custom.clear();
    stats = {};
}

void RenderList::build(Node* root, Vector2 viewport) {
    clear();
    _root = root;
    if (!root) return;
    camera = Camera3D::find_current(root);
    if (!camera || !camera->is_visible_in_tree()) {
        // Still pick the environment so that the background is drawn.
        camera = nullptr;
    }
    float aspect = viewport.y > 0.0f ? viewport.x / viewport.y : 1.0f;
    if (camera) {
        view = camera->get_view();
        projection = camera->get_projection(aspect);
        camera_position = camera->get_global_position();
        frustum = Frustum(projection * view);
    }
    _walk(root, glm::mat4(1.0f));
    if (!camera) {
        opaque.clear();
        transparent.clear();
        shadow_casters.clear();
        decals.clear();
        labels.clear();
        return;
    }
    for (auto* list : {&opaque, &transparent}) {
        // Split items are appended: only the ones listed by the walk are visited.
        for (size_t i = 0, n = list->size(); i < n; ++i) {
            if ((*list)[i].ranges_first >= 0 && !(*list)[i].particles)
                _assign_lights_by_run(*list, i);
            else
                _assign_lights((*list)[i]);
        }
    }
    // Overlays sort by their base's material and mesh, after every base of those: the bases
    // of one look stay neighbours (one batch), and so do their overlays. The clustered ground
    // goes last: everything stands on it, so the depth test then skips the shading of the
    // ground they hide (a quarter of the opaque fragments of a forest seen from low down),
    // where the order of material addresses left that to chance.
    std::stable_sort(opaque.begin(), opaque.end(), [](const Item& a, const Item& b) {
        const bool ground_a = a.ranges_first >= 0 && !a.particles;
        const bool ground_b = b.ranges_first >= 0 && !b.particles;
        if (ground_a != ground_b) return ground_b;
        const Material* ga = a.overlay ? a.under : a.material;
        const Material* gb = b.overlay ? b.under : b.material;
        if (ga != gb) return ga < gb;
        if (a.mesh != b.mesh) return a.mesh < b.mesh;
        if (a.overlay != b.overlay) return b.overlay;
        return a.material < b.material;
    });
    // An overlay of a transparent base draws no earlier than its base's priority and, at the
    // base's depth, after it.
    auto priority = [](const Item& it) {
        int p = it.material ? it.material->render_priority : 0;
        if (it.overlay && it.under && it.under->is_transparent())
            p = std::max(p, it.under->render_priority);
        return p;
    };
    std::stable_sort(transparent.begin(), transparent.end(), [&](const Item& a, const Item& b) {
        const int pa = priority(a), pb = priority(b);
        if (pa != pb) return pa < pb;
        if (a.depth != b.depth) return a.depth > b.depth;
        return !a.overlay && b.overlay;
    });
}

void RenderList::_walk(Node* node, const glm::mat4& parent) {
    ++stats.nodes_visited;
    if (node != _root)
        if (auto* sv = node->as<SubViewport>()) {
            if (sv->is_drawn()) sub_viewports.push_back(sv);
            return;
        }
    glm::mat4 world = parent;
    if (auto* n3 = node->as<Node3D>()) {
        if (!n3->is_visible()) return;
        world = parent * n3->get_transform();
        if (auto* g = node->as<GeometryInstance3D>()) {
            _add_geometry(g, world);
        } else if (auto* l = node->as<Light3D>()) {
            if (auto* d = l->as<DirectionalLight3D>()) {
                if (!sun) sun = d;
                directionals.push_back(d);
            } else {
                Light li;
                li.node = l;
                li.spot = l->is<SpotLight3D>();
                li.position = Vector3(world[3]);
                li.direction = glm::normalize(-Vector3(world[2]));
                li.world_aabb = l->get_aabb().transformed(glm::mat4(1.0f));
                li.world_aabb.position += li.position;
                lights.push_back(li);
            }
        } else if (auto* dc = node->as<Decal>()) {
            DecalItem di{dc, world, dc->get_aabb().transformed(world)};
            if (camera && frustum.intersects(di.world_aabb)) decals.push_back(di);
        }
    } else if (auto* we = node->as<WorldEnvironment>()) {
        if (!environment && we->get_environment()) environment = we->get_environment().get();
    }
    for (int i = 0, n = node->get_child_count(); i < n; ++i) _walk(node->get_child(i), world);
}

// The node's transform relative to the walk's root (as the walk composes them), or its global
// one when it is not under the root.
glm::mat4 RenderList::_world_of(const Node3D* node) const {
    glm::mat4 world(1.0f);
    for (const Node* n = node; n; n = n->get_parent()) {
        if (n == _root) return world;
        if (auto* n3 = n->as<Node3D>()) world = n3->get_transform() * world;
    }
    return node->get_global_transform();
}

AABB RenderList::skinned_bound(const AABB& rest) {
    // A posed body reaches out of its rest box: a limb swung to full reach or a body fallen
    // flat about its middle reaches about half its longest side beyond it. Growing by that
    // keeps it drawn while in view without a box per pose; the cost is a few bodies just off
    // screen still drawn.
    const float longest = std::max({rest.size.x, rest.size.y, rest.size.z});
    return rest.grown(longest * SKINNED_BOUND_GROWTH);
}

void RenderList::_add_geometry(const GeometryInstance3D* g, const glm::mat4& world) {
    if (!camera) return;
    uint32_t layers = g->get_layers();
    bool seen = (layers & camera->cull_mask) != 0;
    if (auto* lb = g->as<Label3D>()) {
        const float k = lb->draw_scale(view, world, camera->near);
        const glm::mat4 drawn = k != 1.0f ? glm::scale(world, Vector3(k)) : world;
        if (seen && frustum.intersects(lb->get_aabb().transformed(drawn))) labels.push_back(lb);
        return;
    }
    Item base;
    base.owner = g;
    base.world = world;
    base.layers = layers;
    base.cast_shadow = g->get_cast_shadows();
    // Vertices a shader moves out of the box still count for culling and the shadow's reach.
    const float margin = g->get_extra_cull_margin();
    auto widen = [margin](const AABB& b) { return margin > 0.0f ? b.grown(margin) : b; };
    const Mesh* mesh = nullptr;
    AABB local;
    if (auto* mi = g->as<MeshInstance3D>()) {
        mesh = mi->get_mesh().get();
        if (!mesh) return;
        local = mesh->get_aabb();
        // Skinned: drawn in its skeleton's space, its own transform ignored (as glTF says).
        const Skeleton3D* skeleton = mi->get_skeleton();
        if (skeleton) {
            base.world = _world_of(skeleton);
            local = skinned_bound(local);
        }
        base.world_aabb = widen(local.transformed(base.world));
        bool visible = seen && frustum.intersects(base.world_aabb);
        if (!visible) ++stats.instances_culled;
        for (int s = 0; s < mesh->get_surface_count(); ++s) {
            Item it = base;
            it.mesh = mesh;
            it.surface = s;
            const Mesh::Surface& surface = mesh->get_surface(s);
            // A surface without joints is drawn rigid, at rest.
            if (skeleton && !surface.arrays.joints.empty() && !surface.arrays.weights.empty())
                it.skeleton = skeleton;
            const Material* mat = mi->get_active_material(s).get();
            if (it.cast_shadow && (!mat || (mat->cast_shadow && !mat->is_transparent())))
                shadow_casters.push_back(it);
            if (!visible) continue;
            // A posed surface's runs are not where their rest bounds say: drawn whole.
            if (!surface.clusters.empty() && !skeleton) {
                it.ranges_first = int(ranges.size());
                AABB kept;
                stats.clusters_culled +=
                    visible_ranges(surface, world, projection * view, ranges, &kept);
                it.ranges_size = int(ranges.size()) - it.ranges_first;
                if (it.ranges_size == 0) continue;
                // What is drawn of it: sorting, lights and the shadow's reach go by this.
                it.world_aabb = widen(kept.transformed(world));
            }
            _push(it, mat);
            if (g->get_material_overlay()) _push_overlay(mat, g->get_material_overlay().get());
        }
        return;
    }
    if (auto* mmi = g->as<MultiMeshInstance3D>()) {
        const MultiMesh* mm = mmi->get_multimesh().get();
        if (!mm || !mm->get_mesh() || mm->get_visible_instance_count() == 0) return;
        // A chunk is culled by the bound of all its instances, for the view and the shadow.
        base.world_aabb = widen(mm->get_aabb().transformed(world));
        const bool visible = seen && frustum.intersects(base.world_aabb);
        if (!visible) ++stats.instances_culled;
        const Mesh* m = mm->get_mesh().get();
        for (int s = 0; s < m->get_surface_count(); ++s) {
            Item it = base;
            it.mesh = m;
            it.surface = s;
            it.multimesh = mm;
            it.instance_count = mm->get_visible_instance_count();
            const Material* mat = g->get_material_override() ? g->get_material_override().get()
                                                             : m->get_surface(s).material.get();
            // Out of view it may still shade what is in view.
            if (it.cast_shadow && (!mat || (mat->cast_shadow && !mat->is_transparent())))
                shadow_casters.push_back(it);
            if (!visible) continue;
            _push(it, mat);
            if (g->get_material_overlay()) _push_overlay(mat, g->get_material_overlay().get());
        }
        return;
    }
    if (!seen) {
        ++stats.instances_culled;
        return;
    }
    // Particles take no overlay: their materials face the camera, an overlay would not.
    if (auto* pe = g->as<CPUParticles3D>()) {
        if (pe->get_alive_count() == 0) return;
        glm::mat4 box_space = pe->local_coords ? world : glm::mat4(1.0f);
        AABB box = pe->local_coords ? pe->get_aabb() : pe->get_aabb().transformed(world);
        base.world_aabb = widen(pe->local_coords ? box.transformed(box_space) : box);
        if (!frustum.intersects(base.world_aabb)) {
            ++stats.instances_culled;
            return;
        }
        MeshRef m = pe->get_mesh();
        Item it = base;
        it.mesh = m.get();
        it.surface = 0;
        it.world = glm::mat4(1.0f);  // instance transforms are already in world space
        it.particles = true;
        it.instance_offset = int(particle_transforms.size());
        pe->fill_instances(particle_transforms, particle_colors, &particle_custom);
        it.instance_count = int(particle_transforms.size()) - it.instance_offset;
        if (it.instance_count == 0) return;  // a count of 0 would draw the bare mesh
        it.cast_shadow = false;
        const Material* mat = g->get_material_override() ? g->get_material_override().get()
                                                         : m->get_surface(0).material.get();
        _push(it, mat ? mat : CPUParticles3D::default_material().get());
    }
}

int RenderList::visible_ranges(const Mesh::Surface& s, const glm::mat4& world,
                               const glm::mat4& view_projection, std::vector<Range>& out,
                               AABB* bound) {
    // The volume brought into the mesh's own space, so the runs' bounds are tested as stored.
    const Frustum local(view_projection * world);
    const size_t start = out.size();
    int left_out = 0;
    for (const Mesh::Cluster& c : s.clusters) {
        if (!local.intersects(c.aabb)) {
            ++left_out;
            continue;
        }
        if (bound) *bound = out.size() == start ? c.aabb : bound->merged(c.aabb);
        if (out.size() > start && out.back().first + out.back().count == c.first_index)
            out.back().count += c.index_count;
        else
            out.push_back({c.first_index, c.index_count});
    }
    return left_out;
}

void RenderList::_push(Item it, const Material* material) {
    it.material = material;
    Vector3 c = it.world_aabb.center();
    it.depth = -(view * glm::vec4(c, 1.0f)).z;
    // The box's farthest reach along the view direction (the third row of the view matrix).
    const Vector3 back{view[0][2], view[1][2], view[2][2]};
    const float reach = it.depth + glm::dot(glm::abs(back), it.world_aabb.size * 0.5f);
    view_depth_max = std::max(view_depth_max, reach);
    if (material && material->is_transparent())
        transparent.push_back(it);
    else
        opaque.push_back(it);
}

void RenderList::_push_overlay(const Material* base, const Material* overlay) {
    // The same item (whatever else it carries) with the overlay's material, at the base's
    // depth. Over a transparent base it goes with the transparent surfaces whatever it is, so
    // it still draws after its base.
    const bool base_transparent = base && base->is_transparent();
    Item it = base_transparent ? transparent.back() : opaque.back();
    it.overlay = true;
    it.under = base;
    it.material = overlay;
    if (const float g = grow_of(overlay); g > 0.0f) it.world_aabb = it.world_aabb.grown(g);
    if (base_transparent || overlay->is_transparent())
        transparent.push_back(it);
    else
        opaque.push_back(it);
}

namespace {

bool same_state(const Material& a, const Material& b) {
    return a.cull_mode == b.cull_mode && a.blend_mode == b.blend_mode &&
           a.depth_test == b.depth_test && a.depth_write == b.depth_write &&
           a.unshaded == b.unshaded && a.receive_shadows == b.receive_shadows &&
           a.transparent == b.transparent && a.fog == b.fog && a.billboard == b.billboard &&
           a.billboard_keep_scale == b.billboard_keep_scale;
}

// Everything of a standard material but its albedo colour.
bool same_standard(const StandardMaterial3D& a, const StandardMaterial3D& b) {
    return a.albedo_texture == b.albedo_texture &&
           a.vertex_color_use_as_albedo == b.vertex_color_use_as_albedo &&
           a.roughness == b.roughness && a.metallic == b.metallic && a.specular == b.specular &&
           a.roughness_texture == b.roughness_texture &&
           a.roughness_texture_channel == b.roughness_texture_channel &&
           a.metallic_texture == b.metallic_texture &&
           a.metallic_texture_channel == b.metallic_texture_channel && a.rim == b.rim &&
           a.emission_enabled == b.emission_enabled && a.emission == b.emission &&
           a.emission_energy == b.emission_energy && a.emission_texture == b.emission_texture &&
           a.normal_enabled == b.normal_enabled && a.normal_texture == b.normal_texture &&
           a.normal_scale == b.normal_scale && a.uv1_scale == b.uv1_scale &&
           a.uv1_offset == b.uv1_offset && a.transparency == b.transparency &&
           a.alpha_scissor_threshold == b.alpha_scissor_threshold &&
           a.proximity_fade_enabled == b.proximity_fade_enabled &&
           a.proximity_fade_distance == b.proximity_fade_distance &&
           RenderList::grow_of(&a) == RenderList::grow_of(&b);
}

}  // namespace

bool RenderList::same_look(const Material* a, const Material* b) {
    if (a == b) return true;
    if (!a || !b || !same_state(*a, *b)) return false;
    // Concrete types, without a cast per pair that fails.
    if (auto* sa = dynamic_cast<const StandardMaterial3D*>(a)) {
        auto* sb = dynamic_cast<const StandardMaterial3D*>(b);
        return sb && same_standard(*sa, *sb);
    }
    auto* ha = dynamic_cast<const ShaderMaterial*>(a);
    auto* hb = dynamic_cast<const ShaderMaterial*>(b);
    return ha && hb && ha->get_shader() && ha->get_shader() == hb->get_shader() &&
           ha->look_key() == hb->look_key();
}

size_t RenderList::batch_length(const std::vector<Item>& items, size_t i) {
    const Item& a = items[i];
    if (a.instance_count > 0 || a.ranges_first >= 0 || a.skeleton) return 1;
    const bool lit = !a.material || !a.material->unshaded;
    size_t j = i + 1;
    for (; j < items.size(); ++j) {
        const Item& b = items[j];
        if (b.instance_count > 0 || b.ranges_first >= 0 || b.skeleton || b.mesh != a.mesh ||
            b.surface != a.surface || b.layers != a.layers ||
            (lit && !std::equal(std::begin(a.lights), std::end(a.lights), std::begin(b.lights))) ||
            !same_look(a.material, b.material))
            break;
    }
    return j - i;
}

float RenderList::grow_of(const Material* m) {
    auto* st = dynamic_cast<const StandardMaterial3D*>(m);
    return st && st->grow && std::isfinite(st->grow_amount) ? st->grow_amount : 0.0f;
}

void RenderList::instance_data(const Material* m, glm::vec4& color, glm::vec4& values) {
    values = glm::vec4(0.0f);
    color = glm::vec4(1.0f);
    if (auto* st = dynamic_cast<const StandardMaterial3D*>(m)) {
        const Color c = st->albedo_color.to_linear();
        color = {c.r, c.g, c.b, c.a};
    } else if (auto* sm = dynamic_cast<const ShaderMaterial*>(m)) {
        sm->instance_data(color, values);
    }
}

float RenderList::light_contribution(const Light& l, const AABB& box) {
    float range = 1.0f, att = 1.0f;
    if (auto* o = l.node->as<OmniLight3D>()) range = o->range, att = o->attenuation;
    if (auto* s = l.node->as<SpotLight3D>()) range = s->range, att = s->attenuation;
    const Vector3 nearest = glm::clamp(l.position, box.position, box.position + box.size);
    const float d = glm::length(nearest - l.position);
    if (!(range > 0.0f) || !(d < range)) return 0.0f;
    if (auto* s = l.node->as<SpotLight3D>()) {
        // Nothing for a box wholly outside the cone (seen as the sphere around it).
        const Vector3 to = box.center() - l.position;
        const float dist = glm::length(to), radius = glm::length(box.size) * 0.5f;
        if (dist > radius) {
            const float off = std::acos(std::clamp(glm::dot(to / dist, l.direction), -1.0f, 1.0f));
            const float cone = glm::radians(std::clamp(s->spot_angle, 0.0f, 89.0f));
            if (off - std::asin(std::min(1.0f, radius / dist)) > cone) return 0.0f;
        }
    }
    const Color& c = l.node->color;
    const float strength = std::max({c.r, c.g, c.b}) * l.node->energy;
    const float fall = std::pow(1.0f - d / range, std::isfinite(att) ? std::max(att, 0.0f) : 1.0f);
    const float v = strength * fall;
    return std::isfinite(v) && v > 0.0f ? v : 0.0f;
}

void RenderList::_strongest(const AABB& box, uint32_t layers, int out[MAX_LIGHTS_PER_ITEM],
                            std::vector<int>* left_out) const {
    // The lights whose mask meets the layers that give the box the most light: a strong lamp
    // a little farther beats a faint one close by, and list order plays no part.
    std::vector<std::pair<float, int>>& strongest = _scratch;
    strongest.clear();
    for (int i = 0; i < int(lights.size()); ++i) {
        const Light& l = lights[size_t(i)];
        if (!(l.node->cull_mask & layers)) continue;
        if (!l.world_aabb.intersects(box)) continue;
        const float v = light_contribution(l, box);
        if (v > 0.0f) strongest.emplace_back(-v, i);
    }
    const size_t keep = std::min(strongest.size(), size_t(MAX_LIGHTS_PER_ITEM));
    std::partial_sort(strongest.begin(), strongest.begin() + std::ptrdiff_t(keep), strongest.end());
    for (int k = 0; k < MAX_LIGHTS_PER_ITEM; ++k)
        out[k] = size_t(k) < keep ? strongest[size_t(k)].second : -1;
    // In list order: the shader sums them in any order, and neighbours lit by the same lights
    // then have equal lists and draw as one batch.
    std::sort(out, out + keep);
    if (left_out)
        for (size_t k = keep; k < strongest.size(); ++k) left_out->push_back(strongest[k].second);
}

void RenderList::_assign_lights(Item& it) {
    std::vector<int> left;
    _strongest(it.world_aabb, it.layers, it.lights, &left);
    if (!it.material || !it.material->unshaded) stats.lights_left_out += int(left.size());
}

void RenderList::_assign_lights_by_run(std::vector<Item>& list, size_t index) {
    // Each run in view takes the lights of its own bound, and runs lit alike share one draw:
    // a lamp at one end of a long ground lights its stretch and takes no slot elsewhere.
    struct Group {
        int lights[MAX_LIGHTS_PER_ITEM];
        std::vector<Range> ranges;
        AABB bound;  // in the mesh's space
        std::vector<int> left_out;
    };
    if (list[index].material && list[index].material->unshaded) return _assign_lights(list[index]);
    const Item base = list[index];
    const Mesh::Surface& s = base.mesh->get_surface(base.surface);
    const Frustum local(projection * view * base.world);
    std::vector<Group> groups;
    int set[MAX_LIGHTS_PER_ITEM];
    std::vector<int> left;
    for (const Mesh::Cluster& c : s.clusters) {
        if (!local.intersects(c.aabb)) continue;
        left.clear();
        _strongest(c.aabb.transformed(base.world), base.layers, set, &left);
        auto g = std::find_if(groups.begin(), groups.end(), [&](const Group& x) {
            return std::equal(set, set + MAX_LIGHTS_PER_ITEM, x.lights);
        });
        if (g == groups.end()) {
            groups.emplace_back();
            g = groups.end() - 1;
            std::copy(set, set + MAX_LIGHTS_PER_ITEM, g->lights);
            g->bound = c.aabb;
        } else {
            g->bound = g->bound.merged(c.aabb);
        }
        g->left_out.insert(g->left_out.end(), left.begin(), left.end());
        if (!g->ranges.empty() && g->ranges.back().first + g->ranges.back().count == c.first_index)
            g->ranges.back().count += c.index_count;
        else
            g->ranges.push_back({c.first_index, c.index_count});
    }
    for (Group& g : groups) {
        std::sort(g.left_out.begin(), g.left_out.end());
        g.left_out.erase(std::unique(g.left_out.begin(), g.left_out.end()), g.left_out.end());
        stats.lights_left_out += int(g.left_out.size());
    }
    if (groups.size() <= 1) {
        // One light set (the usual case): the walk's runs stand.
        if (groups.empty())
            _assign_lights(list[index]);
        else
            std::copy(groups[0].lights, groups[0].lights + MAX_LIGHTS_PER_ITEM, list[index].lights);
        return;
    }
    const float margin = base.owner ? base.owner->get_extra_cull_margin() : 0.0f;
    const Vector3 back{view[0][2], view[1][2], view[2][2]};
    for (size_t k = 0; k < groups.size(); ++k) {
        Item it = base;
        std::copy(groups[k].lights, groups[k].lights + MAX_LIGHTS_PER_ITEM, it.lights);
        it.ranges_first = int(ranges.size());
        ranges.insert(ranges.end(), groups[k].ranges.begin(), groups[k].ranges.end());
        it.ranges_size = int(groups[k].ranges.size());
        it.world_aabb = groups[k].bound.transformed(base.world);
        if (margin > 0.0f) it.world_aabb = it.world_aabb.grown(margin);
        it.depth = -(view * glm::vec4(it.world_aabb.center(), 1.0f)).z;
        view_depth_max = std::max(view_depth_max,
                                  it.depth + glm::dot(glm::abs(back), it.world_aabb.size * 0.5f));
        if (k == 0)
            list[index] = it;
        else
            list.push_back(it);
    }
}

}  // namespace engine

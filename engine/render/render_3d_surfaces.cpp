// Mesh surfaces with their materials, neighbours of one mesh and look as one draw.
#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/render/render_3d_passes.h"

namespace engine {

namespace r3d {

void SurfacePass::apply_state(const Material* m, bool transparent) {
    switch (m->cull_mode) {
        case Material::CULL_BACK:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_BACK);
            break;
        case Material::CULL_FRONT:
            glEnable(GL_CULL_FACE);
            glCullFace(GL_FRONT);
            break;
        case Material::CULL_DISABLED:
            glDisable(GL_CULL_FACE);
            break;
    }
    if (m->depth_test)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
    glDepthMask(m->depth_write && !transparent ? GL_TRUE : GL_FALSE);
    if (transparent) {
        glEnable(GL_BLEND);
        if (m->blend_mode == Material::BLEND_ADD)
            glBlendFunc(GL_SRC_ALPHA, GL_ONE);
        else
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                GL_ONE_MINUS_SRC_ALPHA);
    } else {
        glDisable(GL_BLEND);
    }
}

void SurfacePass::draw(const Frame& f, const std::vector<RenderList::Item>& items,
                       bool transparent) {
    const RenderList& list = *f.list;
    Render3D::Stats& stats = *f.stats;
    const Material* last = nullptr;
    bool last_skinned = false;
    Program* prog = nullptr;
    for (size_t i = 0; i < items.size();) {
        const RenderList::Item& it = items[i];
        // Neighbours of one mesh, layers and lights whose materials look alike (one material,
        // or several differing only in per-instance values: the puffs of a smoke ring, each
        // fading alone) go as one instanced draw: many props of one model cost one call, not
        // one each. The order of instances is kept, so this holds for the far-to-near
        // transparent list too.
        const size_t run = RenderList::batch_length(items, i);
        i += run;
        const Material* m = it.material ? it.material : _materials.default_material();
        GpuMesh* g = gpu_mesh(*it.mesh);
        if (size_t(it.surface) >= g->surfaces.size()) continue;
        const auto& s = g->surfaces[size_t(it.surface)];
        // A skinned surface whose bones are in this frame's texture draws posed, with the
        // skinned variant of its material's program.
        const BonePalette::Skin skin = f.bones ? f.bones->skin_of(it, s) : BonePalette::Skin{};
        const bool skinned = skin.offset >= 0;
        if (m != last || skinned != last_skinned) {
            prog = _materials.program_of(m, skinned);
            last = nullptr;
            if (!prog->id) continue;
            glUseProgram(prog->id);
            _materials.apply_frame(*prog, f);
            _materials.apply_material(*prog, m, *f.textures);
            apply_state(m, transparent);
            last = m;
            last_skinned = skinned;
        }
        if (!prog || !prog->id) continue;
        if (skinned) {
            glUniform1i(prog->u.bone_offset, skin.offset);
            glUniform1i(prog->u.bone_count, skin.count);
        }
        if (!transparent) glStencilFunc(GL_ALWAYS, GLint(it.layers & 0xFF), 0xFF);
        glUniform1i(prog->u.sun_enabled, list.sun && (list.sun->cull_mask & it.layers) ? 1 : 0);
        const glm::mat4 model = run > 1 ? glm::mat4(1.0f) : it.world;
        glUniformMatrix4fv(prog->u.model, 1, GL_FALSE, glm::value_ptr(model));
        _materials.apply_lights(*prog, list, it);
        // One item, or `run` plain instances of its mesh and material from it on.
        const bool batch = run > 1;
        if (!batch) {
            glm::vec4 color, values;
            RenderList::instance_data(m, color, values);
            SurfaceDraw::constant_material_values(color, values);
        }
        GLuint inst = batch ? _draw.batch_instances(&it, run, true) : _draw.instances_for(list, it);
        const int n = batch ? int(run) : it.instance_count;
        if (inst) {
            stats.triangles += _draw.draw(s, inst, n, nullptr, 0, batch);
            stats.instances += n;
        } else if (it.ranges_first >= 0 && !it.particles) {
            stats.triangles +=
                _draw.draw(s, 0, 1, &list.ranges[size_t(it.ranges_first)], it.ranges_size);
            stats.instances += 1;
        } else {
            stats.triangles += _draw.draw(s, 0, 1);
            stats.instances += 1;
        }
        ++stats.draw_calls;
    }
}

}  // namespace r3d

}  // namespace engine

// The sun's shadow map.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/render/gl_shader.h"
#include "engine/render/render_3d_passes.h"
#include "engine/render/shaders_3d.h"

namespace engine {

namespace r3d {

// Renders the scene's depth as the sun sees it, so that later passes can test surfaces for shadow.
// The constructor builds a plain and a skinned depth program and two depth maps of different size,
// each on its own framebuffer. Each draw call picks one map by shadow distance, fits an
// orthographic light volume around a point ahead of the camera, culls the casters against it and
// draws them, batching neighbours where it can. The result is a ShadowView owned by the pass and
// overwritten by the next draw, so readers must check its active flag before using the rest.
ShadowPass::ShadowPass() {
    for (int k = 0; k < 2; ++k) {
        GLuint& p = _programs[k];
        p = GlShader::compile_program(k ? "3d depth (skinned)" : "3d depth",
                                      Shaders3D::depth_vertex_stage(k == 1), Shaders3D::DEPTH_FS);
        // A program that failed stays 0 and its locations go unfilled; draw() tests the program
        // name before it uses either.
        if (!p) continue;
        _u[k].view_projection = glGetUniformLocation(p, "u_view_projection");
        _u[k].model = glGetUniformLocation(p, "u_model");
        _u[k].bone_offset = glGetUniformLocation(p, "u_bone_offset");
        _u[k].bone_count = glGetUniformLocation(p, "u_bone_count");
        // glUniform1i writes to the bound program, and a sampler's unit stays with that program,
        // so setting it once here is enough.
        glUseProgram(p);
        glUniform1i(glGetUniformLocation(p, "u_bones"), UNIT_BONES);
    }
    // Shadow map with hardware depth comparison (filtered 2 x 2, then 3 x 3 in the shader).
    glGenTextures(2, _maps);
    glGenFramebuffers(2, _fbos);
    for (int i = 0; i < 2; ++i) {
        const int side = i == 0 ? Render3D::SHADOW_MAP_SIZE : Render3D::SHADOW_MAP_NEAR_SIZE;
        glBindTexture(GL_TEXTURE_2D, _maps[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, side, side, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // With this mode a lookup returns the result of comparing a reference depth with the
        // stored one, not the depth itself, so the shader has to read the map through a shadow
        // sampler. GL_LEQUAL below gives 1 where the reference is no farther than the nearest
        // caster.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, _fbos[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, _maps[i], 0);
        // The framebuffer has depth only. Without turning off the colour draw and read buffers,
        // some GL versions treat it as incomplete.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }
    // Gives the view a real texture name even if draw() returns early on its first call.
    _view.map = _maps[0];
}

// Needs the GL context that made these objects to be current.
ShadowPass::~ShadowPass() {
    for (GLuint p : _programs)
        if (p) GlShader::destroy_program(p);
    glDeleteTextures(2, _maps);
    glDeleteFramebuffers(2, _fbos);
}

// Returns with active false when there is nothing to cast a shadow for; the other fields then keep
// older values. After a full run the map's framebuffer and viewport are still bound and face
// culling is off, so whoever draws next must set its own.
const ShadowView& ShadowPass::draw(Frame& f, SurfaceDraw& draw, float aspect) {
    _view.active = false;
    const RenderList& list = *f.list;
    const DirectionalLight3D* sun = list.sun;
    // Only the plain program is required. Without the skinned one, skinned casters fall back to
    // the plain one further down.
    if (!sun || !sun->shadow_enabled || !_programs[0] || !list.camera) return _view;
    // Only as far as anything drawn reaches, in steps of 10 m so that the shadow's texels keep
    // their size (and its edges stay put) while the camera moves over uneven ground.
    const float reach = std::ceil(std::max(list.view_depth_max, 1.0f) / 10.0f) * 10.0f;
    const float dist =
        std::max(1.0f, std::min({sun->shadow_max_distance, list.camera->far, reach}));
    // Short distances use the second map, longer ones the first. The framebuffer, viewport and
    // texel size below must all follow the same choice.
    const int pick = dist <= Render3D::SHADOW_NEAR_REACH ? 1 : 0;
    _view.map = _maps[pick];
    _view.size = pick == 1 ? Render3D::SHADOW_MAP_NEAR_SIZE : Render3D::SHADOW_MAP_SIZE;
    const float tan_half = std::tan(glm::radians(list.camera->fov) * 0.5f);
    const float radius =
        dist * 0.5f * std::sqrt(1.0f + tan_half * tan_half * (1.0f + aspect * aspect));
    const Vector3 fwd = list.camera->get_global_forward();
    const Vector3 center = list.camera_position + fwd * (dist * 0.5f);
    const Vector3 dir = sun->get_direction();
    // lookAt crosses the view direction with up, which degenerates when the two are parallel, so a
    // nearly vertical sun takes Z as up instead.
    const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    // The eye stands two radii back from the centre and the depth range reaches four radii, so the
    // centre falls about halfway and casters between the sun and the view are kept too.
    glm::mat4 view = glm::lookAt(center - dir * radius * 2.0f, center, up);
    glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.05f, radius * 4.0f);
    // Snap to whole texels so that the shadow's edges do not crawl as the camera moves.
    glm::vec4 origin = proj * view * glm::vec4(0, 0, 0, 1);
    // Clip space runs from -1 to 1, so half the map's size converts it to texels. With a size of
    // 2000, a world origin at 0.3004 lies at texel 300.4, rounds to 300, and the projection shifts
    // by -0.0004. An orthographic projection keeps w at 1, so no divide is needed.
    const float half = float(_view.size) * 0.5f;
    glm::vec2 o{origin.x * half, origin.y * half};
    glm::vec2 off = (glm::round(o) - o) / half;
    proj[3][0] += off.x;
    proj[3][1] += off.y;
    const glm::mat4 vp = proj * view;
    // Built after the snap, so culling tests the very volume that is drawn.
    const Frustum fr(vp);
    glBindFramebuffer(GL_FRAMEBUFFER, _fbos[pick]);
    glViewport(0, 0, _view.size, _view.size);
    // glClear obeys the depth mask, and other passes leave it off, so it must be on before the
    // clear.
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Both sides of a surface cast, so open or single-sided meshes still throw a shadow.
    glDisable(GL_CULL_FACE);
    // Pushes the stored depths slightly away from the sun, so that lit surfaces do not shadow
    // themselves through rounding. It is global state and is switched off again after the loop.
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    // Counts down so that the plain program is the one left bound, which is what current = 0 below
    // stands for.
    for (int k = 1; k >= 0; --k) {
        if (!_programs[k]) continue;
        glUseProgram(_programs[k]);
        glUniformMatrix4fv(_u[k].view_projection, 1, GL_FALSE, glm::value_ptr(vp));
    }
    int current = 0;
    // Casters inside the shadow's volume; plain instances of one mesh in a row share a draw.
    std::vector<RenderList::Item>& casters = _casters;
    casters.clear();
    for (const auto& it : list.shadow_casters)
        if ((sun->cull_mask & it.layers) && fr.intersects(it.world_aabb)) casters.push_back(it);
    for (size_t i = 0; i < casters.size();) {
        const RenderList::Item& it = casters[i];
        size_t run = 1;
        const Mesh::Surface& surface = it.mesh->get_surface(it.surface);
        // Clustered surfaces stay out of batches, because each is cut down to its own visible
        // ranges below.
        const bool clustered = it.instance_count == 0 && !surface.clusters.empty() && !it.skeleton;
        if (it.instance_count == 0 && !clustered && !it.skeleton)
            while (i + run < casters.size() && casters[i + run].instance_count == 0 &&
                   !casters[i + run].skeleton &&
                   casters[i + run].mesh->get_surface(casters[i + run].surface).clusters.empty() &&
                   casters[i + run].mesh == it.mesh && casters[i + run].surface == it.surface)
                ++run;
        // Advances before any continue, so a skipped item cannot stall the loop.
        i += run;
        GpuMesh* g = gpu_mesh(*it.mesh);
        if (size_t(it.surface) >= g->surfaces.size()) continue;
        const auto& s = g->surfaces[size_t(it.surface)];
        const BonePalette::Skin skin = f.bones ? f.bones->skin_of(it, s) : BonePalette::Skin{};
        // A negative offset means the item has no bones in the palette.
        const int k = skin.offset >= 0 && _programs[1] ? 1 : 0;
        if (k != current) {
            glUseProgram(_programs[k]);
            current = k;
        }
        if (k == 1) {
            glUniform1i(_u[1].bone_offset, skin.offset);
            glUniform1i(_u[1].bone_count, skin.count);
        }
        // A batch takes each world transform from its instance data, so the shared model matrix
        // must be identity or the transform would apply twice.
        const glm::mat4 model = run > 1 ? glm::mat4(1.0f) : it.world;
        glUniformMatrix4fv(_u[k].model, 1, GL_FALSE, glm::value_ptr(model));
        // Passing the address of the first item works because a run is contiguous in casters.
        GLuint inst = run > 1 ? draw.batch_instances(&it, run) : draw.instances_for(list, it);
        const int n = run > 1 ? int(run) : it.instance_count;
        if (!inst && clustered) {
            // Only the ground's runs inside the shadow's volume cast into it.
            _ranges.clear();
            RenderList::visible_ranges(surface, it.world, vp, _ranges);
            // No range in the volume means no draw, and nothing is added to the counters.
            if (_ranges.empty()) continue;
            draw.draw(s, 0, 1, _ranges.data(), int(_ranges.size()));
        } else {
            draw.draw(s, inst, n);
        }
        ++f.stats->shadow_draw_calls;
        ++f.stats->draw_calls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // From world to the map's 0..1 square is done in the shader (ndc * 0.5 + 0.5).
    _view.matrix = vp;
    // World width of one texel: a radius of 50 on a map of 2000 gives 0.05.
    _view.texel_world = 2.0f * radius / float(_view.size);
    _view.active = true;
    return _view;
}

}  // namespace r3d

}  // namespace engine

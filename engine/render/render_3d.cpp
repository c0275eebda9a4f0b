#include "engine/render/render_3d.h"

#include "engine/render/render_3d_impl.h"

#include <algorithm>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/render/gl_shader.h"
#include "engine/render/renderer.h"
#include "engine/render/shaders_3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {

using namespace r3d;

Render3D::Impl::Impl() {
    depth_program = GlShader::compile_program("3d depth", Shaders3D::DEPTH_VS, Shaders3D::DEPTH_FS);
    sky_program = GlShader::compile_program("3d sky", Shaders3D::FULLSCREEN_VS, Shaders3D::SKY_FS);
    tonemap_program =
        GlShader::compile_program("3d tonemap", Shaders3D::FULLSCREEN_VS, Shaders3D::TONEMAP_FS);
    bright_program =
        GlShader::compile_program("3d bright", Shaders3D::FULLSCREEN_VS, Shaders3D::BRIGHT_FS);
    blur_program =
        GlShader::compile_program("3d blur", Shaders3D::FULLSCREEN_VS, Shaders3D::BLUR_FS);
    decal_program = GlShader::compile_program("3d decal", Shaders3D::DECAL_VS, Shaders3D::DECAL_FS);
    glGenVertexArrays(1, &empty_vao);
    glGenBuffers(1, &instance_vbo);
    if (GlContext::is_gles())
        multi_draw =
            epoxy_has_gl_extension("GL_EXT_multi_draw_arrays") ? MULTI_DRAW_EXT : MULTI_DRAW_NONE;
    // Shadow map with hardware depth comparison (filtered 2 x 2, then 3 x 3 in the shader).
    glGenTextures(2, shadow_maps);
    glGenFramebuffers(2, shadow_fbos);
    for (int i = 0; i < 2; ++i) {
        const int side = i == 0 ? SHADOW_MAP_SIZE : SHADOW_MAP_NEAR_SIZE;
        glBindTexture(GL_TEXTURE_2D, shadow_maps[i]);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, side, side, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_INT, nullptr);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbos[i]);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadow_maps[i],
                               0);
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
    }
    shadow_map = shadow_maps[0];
    shadow_fbo = shadow_fbos[0];
    white_array = make_solid_array(255, 255, 255);
    normal_array = make_solid_array(128, 128, 255);
}

Render3D::Impl::~Impl() {
    for (auto& [k, e] : programs)
        if (e.program && e.program->id) GlShader::destroy_program(e.program->id);
    for (GLuint p :
         {depth_program, sky_program, tonemap_program, bright_program, blur_program, decal_program})
        if (p) GlShader::destroy_program(p);
    for (Target* t : {&hdr, &depth_copy, &glow_a, &glow_b}) destroy(*t);
    for (auto& [k, a] : arrays) glDeleteTextures(1, &a.tex);
    for (auto& [k, g] : global_textures) glDeleteTextures(1, &g.tex);
    glDeleteTextures(1, &white_array);
    glDeleteTextures(1, &normal_array);
    glDeleteTextures(2, shadow_maps);
    glDeleteFramebuffers(2, shadow_fbos);
    glDeleteBuffers(1, &instance_vbo);
    glDeleteVertexArrays(1, &empty_vao);
}

void Render3D::Impl::destroy(Target& t) {
    if (t.fbo) glDeleteFramebuffers(1, &t.fbo);
    if (t.color) glDeleteTextures(1, &t.color);
    if (t.depth) glDeleteTextures(1, &t.depth);
    t = {};
}

GLint Render3D::Impl::eloc(GLuint program, const char* name) {
    std::string key = std::to_string(program) + ":" + name;
    auto it = engine_locs.find(key);
    if (it != engine_locs.end()) return it->second;
    GLint l = glGetUniformLocation(program, name);
    engine_locs.emplace(key, l);
    return l;
}

void Render3D::Impl::ensure_targets(Vector2i s) {
    if (hdr.size == s) return;
    for (Target* t : {&hdr, &depth_copy, &glow_a, &glow_b}) destroy(*t);
    for (int attempt = 0; attempt < 2; ++attempt) {
        hdr.size = s;
        glGenFramebuffers(1, &hdr.fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, hdr.fbo);
        if (hdr_float)
            make_texture(hdr.color, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, s, GL_LINEAR);
        else
            make_texture(hdr.color, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, s, GL_LINEAR);
        make_texture(hdr.depth, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, s,
                     GL_NEAREST);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, hdr.color, 0);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                               hdr.depth, 0);
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) break;
        // No float colour buffers here (some GLES devices): draw in 8 bits, no HDR.
        log_warning("[Render3D] No float render target; drawing without HDR");
        destroy(hdr);
        hdr_float = false;
    }
    depth_copy.size = s;
    glGenFramebuffers(1, &depth_copy.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, depth_copy.fbo);
    make_texture(depth_copy.depth, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, s,
                 GL_NEAREST);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_TEXTURE_2D,
                           depth_copy.depth, 0);
    Vector2i q{std::max(1, s.x / 4), std::max(1, s.y / 4)};
    for (Target* t : {&glow_a, &glow_b}) {
        t->size = q;
        glGenFramebuffers(1, &t->fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        make_texture(t->color, hdr_float ? GL_RGBA16F : GL_RGBA8, GL_RGBA,
                     hdr_float ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, q, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color, 0);
    }
}

void Render3D::Impl::apply_state(const Material* m, bool transparent) {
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

size_t Render3D::Impl::batch_length(const std::vector<RenderList::Item>& items, size_t i) {
    const RenderList::Item& a = items[i];
    if (a.instance_count > 0 || a.ranges_first >= 0) return 1;
    size_t j = i + 1;
    for (; j < items.size(); ++j) {
        const RenderList::Item& b = items[j];
        if (b.instance_count > 0 || b.ranges_first >= 0 || b.mesh != a.mesh ||
            b.surface != a.surface || b.material != a.material || b.layers != a.layers ||
            !std::equal(std::begin(a.lights), std::end(a.lights), std::begin(b.lights)))
            break;
    }
    return j - i;
}

void Render3D::Impl::draw_items(const std::vector<RenderList::Item>& items, bool transparent) {
    const Material* last = nullptr;
    Program* prog = nullptr;
    for (size_t i = 0; i < items.size();) {
        const RenderList::Item& it = items[i];
        // Neighbours of one mesh, material, layers and lights (the list sorts them together)
        // go as one instanced draw: many props of one model cost one call, not one each. The
        // order of instances is kept, so this holds for the far-to-near transparent list too.
        const size_t run = batch_length(items, i);
        i += run;
        const Material* m = it.material ? it.material : default_material.get();
        if (m != last) {
            prog = program_of(m);
            if (!prog->id) continue;
            glUseProgram(prog->id);
            apply_frame(*prog);
            apply_material(*prog, m);
            apply_state(m, transparent);
            last = m;
        }
        if (!prog || !prog->id) continue;
        if (!transparent) glStencilFunc(GL_ALWAYS, GLint(it.layers & 0xFF), 0xFF);
        glUniform1i(prog->loc("u_sun_enabled"),
                    list.sun && (list.sun->cull_mask & it.layers) ? 1 : 0);
        const glm::mat4 model = run > 1 ? glm::mat4(1.0f) : it.world;
        glUniformMatrix4fv(prog->loc("u_model"), 1, GL_FALSE, glm::value_ptr(model));
        apply_lights(*prog, it);
        draw_surface(it, run);
    }
}

void Render3D::Impl::draw_surface(const RenderList::Item& it, size_t count) {
    GpuMesh* g = gpu_mesh(*it.mesh);
    if (size_t(it.surface) >= g->surfaces.size()) return;
    const auto& s = g->surfaces[size_t(it.surface)];
    GLuint inst = count > 1 ? batch_instances(&it, count) : instances_for(it);
    const int n = count > 1 ? int(count) : it.instance_count;
    glBindVertexArray(s.vao);
    if (inst) {
        bind_instance_attributes(inst);
        glDrawElementsInstanced(GL_TRIANGLES, s.count, GL_UNSIGNED_INT, nullptr, n);
        unbind_instance_attributes();
        constant_instance_attributes();
        stats.triangles += int64_t(s.count / 3) * n;
        stats.instances += n;
    } else if (it.ranges_first >= 0 && !it.particles) {
        stats.triangles += draw_ranges(&list.ranges[size_t(it.ranges_first)], it.ranges_size);
        stats.instances += 1;
    } else {
        glDrawElements(GL_TRIANGLES, s.count, GL_UNSIGNED_INT, nullptr);
        stats.triangles += s.count / 3;
        stats.instances += 1;
    }
    ++stats.draw_calls;
}

int64_t Render3D::Impl::draw_ranges(const RenderList::Range* ranges, int n) {
    range_counts.clear();
    range_offsets.clear();
    int64_t triangles = 0;
    for (int i = 0; i < n; ++i) {
        range_counts.push_back(GLsizei(ranges[i].count));
        range_offsets.push_back(
            reinterpret_cast<const void*>(uintptr_t(ranges[i].first) * sizeof(uint32_t)));
        triangles += ranges[i].count / 3;
    }
    if (multi_draw == MULTI_DRAW_CORE) {
        glMultiDrawElements(GL_TRIANGLES, range_counts.data(), GL_UNSIGNED_INT,
                            range_offsets.data(), GLsizei(n));
    } else if (multi_draw == MULTI_DRAW_EXT) {
        glMultiDrawElementsEXT(GL_TRIANGLES, range_counts.data(), GL_UNSIGNED_INT,
                               range_offsets.data(), GLsizei(n));
    } else {
        for (int i = 0; i < n; ++i)
            glDrawElements(GL_TRIANGLES, range_counts[size_t(i)], GL_UNSIGNED_INT,
                           range_offsets[size_t(i)]);
    }
    return triangles;
}

void Render3D::Impl::shadow_pass(float aspect) {
    shadow_active = false;
    const DirectionalLight3D* sun = list.sun;
    if (!sun || !sun->shadow_enabled || !depth_program || !list.camera) return;
    // Only as far as anything drawn reaches, in steps of 10 m so that the shadow's texels keep
    // their size (and its edges stay put) while the camera moves over uneven ground.
    const float reach = std::ceil(std::max(list.view_depth_max, 1.0f) / 10.0f) * 10.0f;
    const float dist =
        std::max(1.0f, std::min({sun->shadow_max_distance, list.camera->far, reach}));
    const int pick = dist <= SHADOW_NEAR_REACH ? 1 : 0;
    shadow_map = shadow_maps[pick];
    shadow_fbo = shadow_fbos[pick];
    shadow_size = pick == 1 ? SHADOW_MAP_NEAR_SIZE : SHADOW_MAP_SIZE;
    const float tan_half = std::tan(glm::radians(list.camera->fov) * 0.5f);
    const float radius =
        dist * 0.5f * std::sqrt(1.0f + tan_half * tan_half * (1.0f + aspect * aspect));
    const Vector3 fwd = list.camera->get_global_forward();
    const Vector3 center = list.camera_position + fwd * (dist * 0.5f);
    const Vector3 dir = sun->get_direction();
    const Vector3 up = std::abs(dir.y) > 0.99f ? Vector3(0, 0, 1) : Vector3(0, 1, 0);
    glm::mat4 view = glm::lookAt(center - dir * radius * 2.0f, center, up);
    glm::mat4 proj = glm::ortho(-radius, radius, -radius, radius, 0.05f, radius * 4.0f);
    // Snap to whole texels so that the shadow's edges do not crawl as the camera moves.
    glm::vec4 origin = proj * view * glm::vec4(0, 0, 0, 1);
    const float half = float(shadow_size) * 0.5f;
    glm::vec2 o{origin.x * half, origin.y * half};
    glm::vec2 off = (glm::round(o) - o) / half;
    proj[3][0] += off.x;
    proj[3][1] += off.y;
    const glm::mat4 vp = proj * view;
    const Frustum fr(vp);
    glBindFramebuffer(GL_FRAMEBUFFER, shadow_fbo);
    glViewport(0, 0, shadow_size, shadow_size);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 2.0f);
    glUseProgram(depth_program);
    glUniformMatrix4fv(eloc(depth_program, "u_view_projection"), 1, GL_FALSE, glm::value_ptr(vp));
    // Casters inside the shadow's volume; plain instances of one mesh in a row share a draw.
    std::vector<RenderList::Item>& casters = shadow_batch;
    casters.clear();
    for (const auto& it : list.shadow_casters)
        if ((sun->cull_mask & it.layers) && fr.intersects(it.world_aabb)) casters.push_back(it);
    for (size_t i = 0; i < casters.size();) {
        const RenderList::Item& it = casters[i];
        size_t run = 1;
        const Mesh::Surface& surface = it.mesh->get_surface(it.surface);
        const bool clustered = it.instance_count == 0 && !surface.clusters.empty();
        if (it.instance_count == 0 && !clustered)
            while (i + run < casters.size() && casters[i + run].instance_count == 0 &&
                   casters[i + run].mesh->get_surface(casters[i + run].surface).clusters.empty() &&
                   casters[i + run].mesh == it.mesh && casters[i + run].surface == it.surface)
                ++run;
        i += run;
        GpuMesh* g = gpu_mesh(*it.mesh);
        if (size_t(it.surface) >= g->surfaces.size()) continue;
        const auto& s = g->surfaces[size_t(it.surface)];
        const glm::mat4 model = run > 1 ? glm::mat4(1.0f) : it.world;
        glUniformMatrix4fv(eloc(depth_program, "u_model"), 1, GL_FALSE, glm::value_ptr(model));
        GLuint inst = run > 1 ? batch_instances(&it, run) : instances_for(it);
        const int n = run > 1 ? int(run) : it.instance_count;
        glBindVertexArray(s.vao);
        if (inst) {
            bind_instance_attributes(inst);
            glDrawElementsInstanced(GL_TRIANGLES, s.count, GL_UNSIGNED_INT, nullptr, n);
            unbind_instance_attributes();
            constant_instance_attributes();
        } else if (clustered) {
            // Only the ground's runs inside the shadow's volume cast into it.
            shadow_ranges.clear();
            RenderList::visible_ranges(surface, it.world, vp, shadow_ranges);
            if (shadow_ranges.empty()) continue;
            draw_ranges(shadow_ranges.data(), int(shadow_ranges.size()));
        } else {
            glDrawElements(GL_TRIANGLES, s.count, GL_UNSIGNED_INT, nullptr);
        }
        ++stats.shadow_draw_calls;
        ++stats.draw_calls;
    }
    glDisable(GL_POLYGON_OFFSET_FILL);
    // From world to the map's 0..1 square is done in the shader (ndc * 0.5 + 0.5).
    shadow_matrix = vp;
    shadow_texel_world = 2.0f * radius / float(shadow_size);
    shadow_active = true;
}

void Render3D::Impl::fullscreen(GLuint program) {
    glUseProgram(program);
    glBindVertexArray(empty_vao);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.draw_calls;
}

void Render3D::Impl::sky_pass() {
    const Environment* env = list.environment;
    if (!env || env->background_mode != Environment::BG_SKY || !sky_program || !list.camera) return;
    glUseProgram(sky_program);
    const glm::mat4 inv = glm::inverse(list.projection * list.view);
    glUniformMatrix4fv(eloc(sky_program, "u_inv_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(inv));
    glUniform3fv(eloc(sky_program, "u_camera_position"), 1, glm::value_ptr(list.camera_position));
    auto col = [&](const char* n, const Color& c) {
        Vector3 l = linear(c);
        glUniform3fv(eloc(sky_program, n), 1, glm::value_ptr(l));
    };
    col("u_top", env->sky_top_color);
    col("u_horizon", env->sky_horizon_color);
    col("u_ground_bottom", env->ground_bottom_color);
    col("u_ground_horizon", env->ground_horizon_color);
    glUniform1f(eloc(sky_program, "u_curve"), env->sky_curve);
    glUniform1f(eloc(sky_program, "u_energy"), env->background_energy);
    glUniform1i(eloc(sky_program, "u_sun_enabled"), list.sun != nullptr);
    if (list.sun) {
        Vector3 d = list.sun->get_direction(), c = linear(list.sun->color) * list.sun->energy;
        glUniform3fv(eloc(sky_program, "u_sun_direction"), 1, glm::value_ptr(d));
        glUniform3fv(eloc(sky_program, "u_sun_color"), 1, glm::value_ptr(c));
        glUniform1f(eloc(sky_program, "u_sun_angle"), env->sun_angle_max);
    }
    glUniform1i(eloc(sky_program, "u_fog_enabled"), env->fog_enabled);
    const Vector3 fog = linear(env->fog_light_color);
    glUniform3fv(eloc(sky_program, "u_fog_color"), 1, glm::value_ptr(fog));
    glUniform1f(eloc(sky_program, "u_fog_density"), std::max(env->fog_density, 0.0f));
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glDisable(GL_STENCIL_TEST);
    fullscreen(sky_program);
    glEnable(GL_STENCIL_TEST);
}

void Render3D::Impl::copy_depth() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, hdr.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depth_copy.fbo);
    glBlitFramebuffer(0, 0, size.x, size.y, 0, 0, size.x, size.y,
                      GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, hdr.fbo);
    glActiveTexture(GL_TEXTURE0 + UNIT_DEPTH);
    glBindTexture(GL_TEXTURE_2D, depth_copy.depth);
}

void Render3D::Impl::decal_pass() {
    if (list.decals.empty() || !decal_program) return;
    glUseProgram(decal_program);
    const glm::mat4 vp = list.projection * list.view;
    glUniformMatrix4fv(eloc(decal_program, "u_view_projection"), 1, GL_FALSE, glm::value_ptr(vp));
    glUniformMatrix4fv(eloc(decal_program, "u_inv_view_projection"), 1, GL_FALSE,
                       glm::value_ptr(glm::inverse(vp)));
    glUniform2f(eloc(decal_program, "u_viewport"), float(size.x), float(size.y));
    glUniform1i(eloc(decal_program, "u_depth"), UNIT_DEPTH);
    // Decals are laid over lit colour: albedo is shaded by the ambient and the sun, roughly.
    Vector3 light = ambient + (list.sun ? linear(list.sun->color) * list.sun->energy *
                                              std::max(0.0f, -list.sun->get_direction().y)
                                        : Vector3(0.0f));
    glUniform3fv(eloc(decal_program, "u_light"), 1, glm::value_ptr(light));
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    GpuMesh* cube = gpu_mesh(*unit_cube);
    for (const auto& d : list.decals) {
        const Decal& n = *d.node;
        glStencilFunc(GL_NOTEQUAL, 0, n.cull_mask & 0xFF);
        glm::mat4 model = glm::scale(d.world, n.size);
        glUniformMatrix4fv(eloc(decal_program, "u_model"), 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix4fv(eloc(decal_program, "u_inv_model"), 1, GL_FALSE,
                           glm::value_ptr(glm::inverse(model)));
        const Vector3 m = linear(n.modulate);
        glUniform4f(eloc(decal_program, "u_modulate"), m.x, m.y, m.z, n.modulate.a);
        glUniform1f(eloc(decal_program, "u_emission_energy"), n.emission_energy);
        glUniform1f(eloc(decal_program, "u_upper_fade"), std::max(n.upper_fade, 0.0f));
        glUniform1f(eloc(decal_program, "u_lower_fade"), std::max(n.lower_fade, 0.0f));
        glUniform1f(eloc(decal_program, "u_albedo_mix"), n.albedo_mix);
        const bool ha = n.texture_albedo && textures->bind(n.texture_albedo, UNIT_FIRST_MATERIAL);
        if (!ha) textures->bind_white(UNIT_FIRST_MATERIAL);
        const bool he =
            n.texture_emission && textures->bind(n.texture_emission, UNIT_FIRST_MATERIAL + 1);
        if (!he) textures->bind_white(UNIT_FIRST_MATERIAL + 1);
        glUniform1i(eloc(decal_program, "u_albedo"), UNIT_FIRST_MATERIAL);
        glUniform1i(eloc(decal_program, "u_emission"), UNIT_FIRST_MATERIAL + 1);
        glUniform1i(eloc(decal_program, "u_has_albedo"), ha);
        glUniform1i(eloc(decal_program, "u_has_emission"), he);
        glBindVertexArray(cube->surfaces[0].vao);
        glDrawElements(GL_TRIANGLES, cube->surfaces[0].count, GL_UNSIGNED_INT, nullptr);
        ++stats.draw_calls;
    }
    glCullFace(GL_BACK);
}

void Render3D::Impl::post_pass(GLint target_fbo) {
    const Environment* env = list.environment;
    const bool glow = env && env->glow_enabled && bright_program && blur_program;
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    if (glow) {
        glViewport(0, 0, glow_a.size.x, glow_a.size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, glow_a.fbo);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, hdr.color);
        glUseProgram(bright_program);
        glUniform1i(eloc(bright_program, "u_source"), 0);
        glUniform1f(eloc(bright_program, "u_threshold"), env->glow_hdr_threshold);
        fullscreen(bright_program);
        glUseProgram(blur_program);
        glUniform1i(eloc(blur_program, "u_source"), 0);
        for (int pass = 0; pass < 2; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, glow_b.fbo);
            glBindTexture(GL_TEXTURE_2D, glow_a.color);
            glUniform2f(eloc(blur_program, "u_step"), 1.0f / float(glow_a.size.x), 0.0f);
            fullscreen(blur_program);
            glBindFramebuffer(GL_FRAMEBUFFER, glow_a.fbo);
            glBindTexture(GL_TEXTURE_2D, glow_b.color);
            glUniform2f(eloc(blur_program, "u_step"), 0.0f, 1.0f / float(glow_a.size.y));
            fullscreen(blur_program);
        }
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target_fbo));
    glViewport(0, 0, size.x, size.y);
    if (!tonemap_program) return;
    glUseProgram(tonemap_program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, hdr.color);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, glow_a.color);
    glUniform1i(eloc(tonemap_program, "u_hdr"), 0);
    glUniform1i(eloc(tonemap_program, "u_glow"), 1);
    glUniform1i(eloc(tonemap_program, "u_glow_enabled"), glow);
    glUniform1f(eloc(tonemap_program, "u_glow_intensity"), env ? env->glow_intensity : 0.0f);
    glUniform1f(eloc(tonemap_program, "u_glow_bloom"), env ? env->glow_bloom : 0.0f);
    glUniform1i(eloc(tonemap_program, "u_tonemap"), env ? int(env->tonemap_mode) : 0);
    glUniform1f(eloc(tonemap_program, "u_exposure"), env ? env->tonemap_exposure : 1.0f);
    glUniform1f(eloc(tonemap_program, "u_white"), env ? env->tonemap_white : 1.0f);
    fullscreen(tonemap_program);
}

void Render3D::Impl::label_pass() {
    const Label3D::Rasterizer& raster = Label3D::get_rasterizer();
    for (auto it = labels.begin(); it != labels.end();)
        it = ObjectDB::is_alive(it->first) ? std::next(it) : labels.erase(it);
    if (list.labels.empty() || !raster) return;
    std::vector<RenderList::Item> items;
    for (const Label3D* lb : list.labels) {
        if (lb->text.empty()) continue;
        LabelEntry& e = labels[lb->get_instance_id()];
        if (!e.material || e.text != lb->text || e.font_size != lb->font_size ||
            e.outline != lb->outline_size || e.modulate != lb->modulate ||
            e.outline_modulate != lb->outline_modulate || e.billboard != lb->billboard ||
            e.no_depth_test != lb->no_depth_test) {
            Image img = raster(*lb);
            e = {lb->text,
                 lb->font_size,
                 lb->outline_size,
                 lb->modulate,
                 lb->outline_modulate,
                 lb->billboard,
                 lb->no_depth_test,
                 StandardMaterial3D::create(),
                 Vector2(0.0f)};
            e.material->name = "label";
            e.material->unshaded = true;
            e.material->cull_mode = Material::CULL_DISABLED;
            e.material->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
            e.material->billboard = lb->billboard ? StandardMaterial3D::BILLBOARD_ENABLED
                                                  : StandardMaterial3D::BILLBOARD_DISABLED;
            e.material->depth_test = !lb->no_depth_test;
            e.size = {float(img.get_width()) * lb->pixel_size,
                      float(img.get_height()) * lb->pixel_size};
            if (!img.is_empty()) e.material->albedo_texture = Texture::create(std::move(img));
        }
        if (!e.material->albedo_texture) continue;
        RenderList::Item item;
        item.owner = lb;
        item.mesh = unit_quad.get();
        item.material = e.material.get();
        item.world = glm::scale(lb->get_global_transform(), Vector3(e.size, 1.0f));
        item.layers = lb->get_layers();
        item.depth = -(list.view * item.world[3]).z;
        items.push_back(item);
    }
    std::sort(items.begin(), items.end(), [](const RenderList::Item& a, const RenderList::Item& b) {
        return a.depth > b.depth;
    });
    draw_items(items, true);
}

void Render3D::Impl::frame_environment() {
    const Environment* env = list.environment;
    ambient = Vector3(0.0f);
    ambient_from_sky = false;
    if (!env) return;
    const bool sky_bg = env->background_mode == Environment::BG_SKY;
    sky_top = linear(env->sky_top_color) * env->ambient_light_energy;
    sky_bottom = linear(env->ground_bottom_color).x > 0.0f
                     ? linear(env->ground_horizon_color) * env->ambient_light_energy * 0.6f
                     : Vector3(0.0f);
    switch (env->ambient_light_source) {
        case Environment::AMBIENT_DISABLED:
            break;
        case Environment::AMBIENT_COLOR:
            ambient = linear(env->ambient_light_color) * env->ambient_light_energy;
            break;
        case Environment::AMBIENT_SKY:
            ambient_from_sky = true;
            break;
        case Environment::AMBIENT_BG:
            if (sky_bg)
                ambient_from_sky = true;
            else
                ambient = linear(env->background_color) * env->background_energy *
                          env->ambient_light_energy;
            break;
    }
}

int Render3D::Impl::render(Node* root, Vector2i s, GlTextures& tex) {
    stats = {};
    ++frame;
    textures = &tex;
    size = {std::max(1, s.x), std::max(1, s.y)};
    time = float(Clock::seconds());
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    GLfloat clear[4] = {0, 0, 0, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    drop_unused_arrays();
    list.build(root, Vector2(float(size.x), float(size.y)));
    if (!list.camera) return 0;  // nothing 3D: the frame keeps the renderer's clear colour
    ensure_targets(size);
    constant_instance_attributes();
    frame_environment();
    glFrontFace(GL_CW);  // the engine's triangles run clockwise seen from the front
    shadow_pass(float(size.x) / float(size.y));

    glBindFramebuffer(GL_FRAMEBUFFER, hdr.fbo);
    glViewport(0, 0, size.x, size.y);
    const Environment* env = list.environment;
    Vector3 bg{clear[0], clear[1], clear[2]};
    if (env && env->background_mode == Environment::BG_COLOR)
        bg = linear(env->background_color) * env->background_energy;
    else if (!env || env->background_mode == Environment::BG_CLEAR_COLOR)
        bg = Vector3(to_linear(clear[0]), to_linear(clear[1]), to_linear(clear[2]));
    glClearColor(bg.x, bg.y, bg.z, 1.0f);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearStencil(0);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    glDepthFunc(GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, shadow_map);
    glActiveTexture(GL_TEXTURE0 + UNIT_DEPTH);
    glBindTexture(GL_TEXTURE_2D, 0);

    // Opaque surfaces write their layers into the stencil for the decals.
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    draw_items(list.opaque, false);
    glStencilMask(0x00);
    sky_pass();
    bool depth_copied = false;
    if (!list.decals.empty()) {
        copy_depth();
        depth_copied = true;
        decal_pass();
    }
    glDisable(GL_STENCIL_TEST);
    if (!depth_copied)
        for (const auto& it : list.transparent)
            if (auto* sm = dynamic_cast<const ShaderMaterial*>(it.material);
                sm && sm->get_shader() && sm->get_shader()->reads_depth_texture()) {
                copy_depth();
                break;
            }
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, shadow_map);
    draw_items(list.transparent, true);
    label_pass();
    glDepthMask(GL_TRUE);
    post_pass(target);
    glBindVertexArray(0);
    glFrontFace(GL_CCW);
    glStencilMask(0xFF);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glActiveTexture(GL_TEXTURE0);
    return stats.draw_calls;
}

namespace {
Render3D::Stats g_last_frame;
}

Render3D::Render3D() : _impl(std::make_unique<Impl>()) {}
Render3D::~Render3D() = default;

int Render3D::render(SceneTree& tree, const RenderViewport& viewport, GlTextures& textures) {
    return render_root(tree.root(), viewport.drawable, textures);
}

int Render3D::render_root(Node* root, Vector2i size, GlTextures& textures) {
    int calls = _impl->render(root, size, textures);
    g_last_frame = _impl->stats;
    return calls;
}

const Render3D::Stats& Render3D::last_stats() const {
    return _impl->stats;
}

Render3D::Stats Render3D::last_frame_stats() {
    return g_last_frame;
}

bool Render3D::prepare(const Material& material) {
    if (auto* sm = dynamic_cast<const ShaderMaterial*>(&material)) {
        if (!sm->get_shader()) return false;
        return !_impl->program_for(sm->get_shader(), sm->name, Impl::variant_of(*sm))->failed;
    }
    return _impl->program_of(&material)->id != 0;
}

void Render3D::install() {
    Renderer::set_pass_3d_factory([] { return std::make_unique<Render3D>(); });
}

}  // namespace engine

// Decals: projector boxes over the opaque surfaces whose layers meet their cull mask.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/render/gl_shader.h"
#include "engine/render/gl_textures.h"
#include "engine/render/render_3d_passes.h"
#include "engine/render/shaders_3d.h"

namespace engine {

namespace r3d {

DecalPass::DecalPass()
    : _unit_cube(PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(1.0f)), nullptr, "decal box")) {
    _program = GlShader::compile_program("3d decal", Shaders3D::DECAL_VS, Shaders3D::DECAL_FS);
    if (!_program) return;
    auto at = [this](const char* name) { return glGetUniformLocation(_program, name); };
    _u.view_projection = at("u_view_projection");
    _u.inv_view_projection = at("u_inv_view_projection");
    _u.viewport = at("u_viewport");
    _u.depth = at("u_depth");
    _u.light = at("u_light");
    _u.model = at("u_model");
    _u.inv_model = at("u_inv_model");
    _u.modulate = at("u_modulate");
    _u.emission_energy = at("u_emission_energy");
    _u.upper_fade = at("u_upper_fade");
    _u.lower_fade = at("u_lower_fade");
    _u.albedo_mix = at("u_albedo_mix");
    _u.albedo = at("u_albedo");
    _u.emission = at("u_emission");
    _u.has_albedo = at("u_has_albedo");
    _u.has_emission = at("u_has_emission");
}

DecalPass::~DecalPass() {
    if (_program) GlShader::destroy_program(_program);
}

void DecalPass::draw(const Frame& f) {
    const RenderList& list = *f.list;
    if (list.decals.empty() || !_program) return;
    GlTextures& textures = *f.textures;
    glUseProgram(_program);
    const glm::mat4 vp = list.projection * list.view;
    glUniformMatrix4fv(_u.view_projection, 1, GL_FALSE, glm::value_ptr(vp));
    glUniformMatrix4fv(_u.inv_view_projection, 1, GL_FALSE, glm::value_ptr(glm::inverse(vp)));
    glUniform2f(_u.viewport, float(f.size.x), float(f.size.y));
    glUniform1i(_u.depth, UNIT_DEPTH);
    // Decals are laid over lit colour: albedo is shaded by the ambient and the directional
    // lights the surfaces take (a flash of lightning too), roughly, as on level ground.
    Vector3 light = f.ambient;
    const size_t shaded = std::min(list.directionals.size(), size_t(RenderList::MAX_DIRECTIONALS));
    for (size_t k = 0; k < shaded; ++k) {
        const DirectionalLight3D* d = list.directionals[k];
        const Vector3 c = linear(d->color) * d->energy * std::max(0.0f, -d->get_direction().y);
        if (std::isfinite(c.x + c.y + c.z)) light += c;
    }
    glUniform3fv(_u.light, 1, glm::value_ptr(light));
    // The box's back faces, kept only where they lie at or behind the scene: a pixel whose surface
    // is beyond the box is dropped by the depth test before it is shaded. The boxes are tall (a
    // ground mark's is 8 m) and most of what they cover on screen is ground past them.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_GEQUAL);
    glDepthMask(GL_FALSE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
    GpuMesh* cube = gpu_mesh(*_unit_cube);
    for (const auto& d : list.decals) {
        const Decal& n = *d.node;
        glStencilFunc(GL_NOTEQUAL, 0, n.cull_mask & 0xFF);
        glm::mat4 model = glm::scale(d.world, n.size);
        glUniformMatrix4fv(_u.model, 1, GL_FALSE, glm::value_ptr(model));
        glUniformMatrix4fv(_u.inv_model, 1, GL_FALSE, glm::value_ptr(glm::inverse(model)));
        const Vector3 m = linear(n.modulate);
        glUniform4f(_u.modulate, m.x, m.y, m.z, n.modulate.a);
        glUniform1f(_u.emission_energy, n.emission_energy);
        glUniform1f(_u.upper_fade, std::max(n.upper_fade, 0.0f));
        glUniform1f(_u.lower_fade, std::max(n.lower_fade, 0.0f));
        glUniform1f(_u.albedo_mix, n.albedo_mix);
        const bool ha = n.texture_albedo && textures.bind(n.texture_albedo, UNIT_FIRST_MATERIAL);
        if (!ha) textures.bind_white(UNIT_FIRST_MATERIAL);
        const bool he =
            n.texture_emission && textures.bind(n.texture_emission, UNIT_FIRST_MATERIAL + 1);
        if (!he) textures.bind_white(UNIT_FIRST_MATERIAL + 1);
        glUniform1i(_u.albedo, UNIT_FIRST_MATERIAL);
        glUniform1i(_u.emission, UNIT_FIRST_MATERIAL + 1);
        glUniform1i(_u.has_albedo, ha);
        glUniform1i(_u.has_emission, he);
        glBindVertexArray(cube->surfaces[0].vao);
        glDrawElements(GL_TRIANGLES, cube->surfaces[0].count, GL_UNSIGNED_INT, nullptr);
        ++f.stats->draw_calls;
    }
    glCullFace(GL_BACK);
    glDepthFunc(GL_LEQUAL);
}

}  // namespace r3d

}  // namespace engine

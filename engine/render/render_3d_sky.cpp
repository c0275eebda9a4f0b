// The environment's sky behind the opaque surfaces.
#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "engine/3d/camera_3d.h"
#include "engine/render/gl_shader.h"
#include "engine/render/render_3d_passes.h"
#include "engine/render/shaders_3d.h"

namespace engine {

namespace r3d {

// Fills the background with a sky gradient, sun and fog computed per pixel by one fullscreen
// triangle. The constructor compiles the program and looks up its uniforms once; draw() uploads
// the environment's values each time and draws with depth testing but no depth writes, so it
// belongs after the opaque surfaces. If the program does not build, draw() does nothing.
SkyPass::SkyPass() {
    _program = GlShader::compile_program("3d sky", Shaders3D::FULLSCREEN_VS, Shaders3D::SKY_FS);
    if (!_program) return;
    auto at = [this](const char* name) { return glGetUniformLocation(_program, name); };
    _u.inv_view_projection = at("u_inv_view_projection");
    _u.camera_position = at("u_camera_position");
    _u.top = at("u_top");
    _u.horizon = at("u_horizon");
    _u.ground_bottom = at("u_ground_bottom");
    _u.ground_horizon = at("u_ground_horizon");
    _u.curve = at("u_curve");
    _u.energy = at("u_energy");
    _u.sun_enabled = at("u_sun_enabled");
    _u.sun_direction = at("u_sun_direction");
    _u.sun_color = at("u_sun_color");
    _u.sun_angle = at("u_sun_angle");
    _u.fog_enabled = at("u_fog_enabled");
    _u.fog_color = at("u_fog_color");
    _u.fog_density = at("u_fog_density");
}

SkyPass::~SkyPass() {
    if (_program) GlShader::destroy_program(_program);
}

// Leaves depth writes off and the stencil test on, whatever they were before. A later pass that
// writes or clears depth must turn the depth mask back on itself.
void SkyPass::draw(const Frame& f, const FullscreenTriangle& fullscreen) {
    const RenderList& list = *f.list;
    const Environment* env = list.environment;
    if (!env || env->background_mode != Environment::BG_SKY || !_program || !list.camera) return;
    glUseProgram(_program);
    // Takes clip-space positions back to world space, from which the shader can find each pixel's
    // view direction.
    const glm::mat4 inv = glm::inverse(list.projection * list.view);
    glUniformMatrix4fv(_u.inv_view_projection, 1, GL_FALSE, glm::value_ptr(inv));
    glUniform3fv(_u.camera_position, 1, glm::value_ptr(list.camera_position));
    // Colours are converted to linear before upload, as the lighting maths works in linear light.
    auto col = [](GLint loc, const Color& c) {
        Vector3 l = linear(c);
        glUniform3fv(loc, 1, glm::value_ptr(l));
    };
    col(_u.top, env->sky_top_color);
    col(_u.horizon, env->sky_horizon_color);
    col(_u.ground_bottom, env->ground_bottom_color);
    col(_u.ground_horizon, env->ground_horizon_color);
    glUniform1f(_u.curve, env->sky_curve);
    glUniform1f(_u.energy, env->background_energy);
    // Without a sun the uniforms below keep their old values, so the shader has to go by this
    // flag.
    glUniform1i(_u.sun_enabled, list.sun != nullptr);
    if (list.sun) {
        // Energy scales the colour after conversion to linear: a linear 0.5 with energy 2 uploads
        // 1.0.
        Vector3 d = list.sun->get_direction(), c = linear(list.sun->color) * list.sun->energy;
        glUniform3fv(_u.sun_direction, 1, glm::value_ptr(d));
        glUniform3fv(_u.sun_color, 1, glm::value_ptr(c));
        glUniform1f(_u.sun_angle, env->sun_angle_max);
    }
    glUniform1i(_u.fog_enabled, env->fog_enabled);
    const Vector3 fog = linear(env->fog_light_color);
    glUniform3fv(_u.fog_color, 1, glm::value_ptr(fog));
    // A negative density counts as no fog, since it would otherwise make the fog term grow the
    // wrong way.
    glUniform1f(_u.fog_density, std::max(env->fog_density, 0.0f));
    glEnable(GL_DEPTH_TEST);
    // LEQUAL lets a fragment at the far depth of 1.0 pass where the buffer still holds its cleared
    // 1.0; LESS would reject it.
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    // Stencil values change only while the test is enabled, so this keeps the layer bits that the
    // surface pass writes for opaque items from being touched by the sky.
    glDisable(GL_STENCIL_TEST);
    fullscreen.draw(_program, *f.stats);
    glEnable(GL_STENCIL_TEST);
}

}  // namespace r3d

}  // namespace engine

// Screen-space ambient occlusion: a few taps of the depth around each pixel, at half size.
#include <algorithm>
#include <cmath>

#include <glm/gtc/type_ptr.hpp>

#include "engine/3d/environment.h"
#include "engine/render/gl_shader.h"
#include "engine/render/render_3d_passes.h"
#include "engine/render/shaders_3d.h"

namespace engine {

namespace r3d {

// A program id of 0 counts as failed: its uniform lookups are skipped here, and `draw` then skips
// the whole pass.
OcclusionPass::OcclusionPass() {
    _occlusion = GlShader::compile_program("3d occlusion", Shaders3D::FULLSCREEN_VS,
                                           Shaders3D::OCCLUSION_FS);
    _blur = GlShader::compile_program("3d occlusion blur", Shaders3D::FULLSCREEN_VS,
                                      Shaders3D::OCCLUSION_BLUR_FS);
    _apply = GlShader::compile_program("3d occlusion apply", Shaders3D::FULLSCREEN_VS,
                                       Shaders3D::OCCLUSION_APPLY_FS);
    if (_occlusion) {
        auto at = [this](const char* name) { return glGetUniformLocation(_occlusion, name); };
        _u.depth = at("u_depth");
        _u.projection = at("u_projection");
        _u.inv_projection = at("u_inv_projection");
        _u.texel = at("u_texel");
        _u.radius = at("u_radius");
        _u.intensity = at("u_intensity");
    }
    if (_blur) {
        _blur_u.source = glGetUniformLocation(_blur, "u_source");
        _blur_u.texel = glGetUniformLocation(_blur, "u_texel");
    }
    if (_apply) _apply_source = glGetUniformLocation(_apply, "u_occlusion");
}

OcclusionPass::~OcclusionPass() {
    for (GLuint p : {_occlusion, _blur, _apply})
        if (p) GlShader::destroy_program(p);
    destroy(_raw);
    destroy(_blurred);
}

// Static, so a caller can ask before a pass object has done anything; `draw` asks again itself.
// The finite checks also turn away NaN and infinity.
bool OcclusionPass::wanted(const Frame& f) {
    const Environment* env = f.list->environment;
    if (!env || !env->ssao_enabled) return false;
    // A radius or intensity that is not a positive number darkens nothing.
    return std::isfinite(env->ssao_radius) && env->ssao_radius > 0.0f &&
           std::isfinite(env->ssao_intensity) && env->ssao_intensity > 0.0f;
}

// Rebuilds both targets when the frame size differs from the last one built for. `_for_size`
// starts at 0 by 0, so the first real frame builds them. It changes the bound framebuffer and the
// active texture unit.
void OcclusionPass::ensure_targets(Vector2i frame_size) {
    if (_for_size == frame_size) return;
    _for_size = frame_size;
    // Rounds up, so a 1281x721 frame gets 641x361 targets; the lower bound of 1 keeps a texture
    // from having no size.
    const Vector2i half{std::max(1, (frame_size.x + 1) / 2), std::max(1, (frame_size.y + 1) / 2)};
    // Off UNIT_DEPTH, which holds the depth copy this frame reads.
    glActiveTexture(GL_TEXTURE0 + UNIT_FIRST_MATERIAL);
    for (Target* t : {&_raw, &_blurred}) {
        destroy(*t);
        t->size = half;
        glGenFramebuffers(1, &t->fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        // One 8-bit channel holds the factor; linear filtering smooths it when the half-size
        // result is stretched over the full frame.
        make_texture(t->color, GL_R8, GL_RED, GL_UNSIGNED_BYTE, half, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color, 0);
    }
}

void OcclusionPass::draw(const Frame& f, const FullscreenTriangle& fullscreen, GLuint scene_fbo) {
    // Tested before any GL state changes. One failed program drops the whole effect, as each step
    // feeds the next.
    if (!_occlusion || !_blur || !_apply || !wanted(f)) return;
    const Environment& env = *f.list->environment;
    ensure_targets(f.size);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    // Depth writes, the stencil test and culling are not turned back on at the end, so what is
    // drawn next must set its own.
    glDepthMask(GL_FALSE);

    glBindFramebuffer(GL_FRAMEBUFFER, _raw.fbo);
    glViewport(0, 0, _raw.size.x, _raw.size.y);
    glUseProgram(_occlusion);
    glUniform1i(_u.depth, UNIT_DEPTH);
    const glm::mat4& proj = f.list->projection;
    glUniformMatrix4fv(_u.projection, 1, GL_FALSE, glm::value_ptr(proj));
    glUniformMatrix4fv(_u.inv_projection, 1, GL_FALSE, glm::value_ptr(glm::inverse(proj)));
    // The texel of the full-size frame, not of the half-size target: 1/1280 across for a 1280 wide
    // frame, where the blur below gets 1/640.
    glUniform2f(_u.texel, 1.0f / float(f.size.x), 1.0f / float(f.size.y));
    glUniform1f(_u.radius, env.ssao_radius);
    glUniform1f(_u.intensity, env.ssao_intensity);
    fullscreen.draw(_occlusion, *f.stats);

    glBindFramebuffer(GL_FRAMEBUFFER, _blurred.fbo);
    // Selected again here because `ensure_targets` returns early while the size is unchanged. It
    // stays active for the blurred texture bound further down.
    glActiveTexture(GL_TEXTURE0 + UNIT_FIRST_MATERIAL);
    glBindTexture(GL_TEXTURE_2D, _raw.color);
    glUseProgram(_blur);
    glUniform1i(_blur_u.source, UNIT_FIRST_MATERIAL);
    glUniform2f(_blur_u.texel, 1.0f / float(_raw.size.x), 1.0f / float(_raw.size.y));
    fullscreen.draw(_blur, *f.stats);

    // Multiplied into what the opaque surfaces and the sky left (the sky's pixels read 1).
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo);
    glViewport(0, 0, f.size.x, f.size.y);
    glBindTexture(GL_TEXTURE_2D, _blurred.color);
    glUseProgram(_apply);
    glUniform1i(_apply_source, UNIT_FIRST_MATERIAL);
    glEnable(GL_BLEND);
    // The result is source times destination: a scene value of 0.8 under a factor of 0.5 becomes
    // 0.4, and a factor of 1 leaves it alone.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    fullscreen.draw(_apply, *f.stats);
    glDisable(GL_BLEND);
    glEnable(GL_DEPTH_TEST);
}

}  // namespace r3d

}  // namespace engine

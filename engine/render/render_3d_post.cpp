// Glow and tone mapping: from the HDR colour into the framebuffer the frame is for.
#include <algorithm>
#include <cmath>

#include "engine/3d/camera_3d.h"
#include "engine/core/log.h"
#include "engine/render/gl_shader.h"
#include "engine/render/render_3d_passes.h"
#include "engine/render/shaders_3d.h"

namespace engine {

namespace r3d {

// Each program is checked on its own, so one failed compile leaves its locations unset without
// stopping the others. draw() copes with a gap: without _bright or _blur there is no glow, and
// without _tonemap it stops after binding the target. Locations are looked up once here because
// they stay fixed for a linked program.
PostPass::PostPass() {
    _tonemap =
        GlShader::compile_program("3d tonemap", Shaders3D::FULLSCREEN_VS, Shaders3D::TONEMAP_FS);
    _bright =
        GlShader::compile_program("3d bright", Shaders3D::FULLSCREEN_VS, Shaders3D::BRIGHT_FS);
    _blur = GlShader::compile_program("3d blur", Shaders3D::FULLSCREEN_VS, Shaders3D::BLUR_FS);
    if (_bright) {
        _bright_u.source = glGetUniformLocation(_bright, "u_source");
        _bright_u.threshold = glGetUniformLocation(_bright, "u_threshold");
        _bright_u.bloom = glGetUniformLocation(_bright, "u_bloom");
    }
    if (_blur) {
        _blur_u.source = glGetUniformLocation(_blur, "u_source");
        _blur_u.step = glGetUniformLocation(_blur, "u_step");
    }
    if (_tonemap) {
        auto at = [this](const char* name) { return glGetUniformLocation(_tonemap, name); };
        _tonemap_u.hdr = at("u_hdr");
        _tonemap_u.glow = at("u_glow");
        _tonemap_u.glow_enabled = at("u_glow_enabled");
        _tonemap_u.glow_intensity = at("u_glow_intensity");
        _tonemap_u.glow_blend = at("u_glow_blend");
        _tonemap_u.tonemap = at("u_tonemap");
        _tonemap_u.exposure = at("u_exposure");
        _tonemap_u.white = at("u_white");
        _tonemap_u.keep_alpha = at("u_keep_alpha");
    }
}

// Deletes GL objects, so the context that made them has to be current.
PostPass::~PostPass() {
    for (GLuint p : {_tonemap, _bright, _blur})
        if (p) GlShader::destroy_program(p);
    release_targets();
}

// Makes the pair of buffers the blur bounces between. It generates new framebuffers without
// deleting earlier ones, so release_targets() has to come before a second call. The last
// framebuffer made stays bound on return.
void PostPass::make_targets(Vector2i size, bool hdr_float) {
    // A quarter of the frame per axis: 1920x1080 gives 480x270. Integer division would turn a 3
    // pixel wide frame into 0, hence the floor of 1.
    Vector2i q{std::max(1, size.x / 4), std::max(1, size.y / 4)};
    for (Target* t : {&_glow_a, &_glow_b}) {
        t->size = q;
        glGenFramebuffers(1, &t->fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
        // Half floats keep brightness above 1; the RGBA8 form clamps it to 1.
        make_texture(t->color, hdr_float ? GL_RGBA16F : GL_RGBA8, GL_RGBA,
                     hdr_float ? GL_HALF_FLOAT : GL_UNSIGNED_BYTE, q, GL_LINEAR);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t->color, 0);
    }
}

void PostPass::release_targets() {
    destroy(_glow_a);
    destroy(_glow_b);
}

void PostPass::draw(const Frame& f, const FullscreenTriangle& fullscreen, const Target& hdr,
                    GLint target_fbo, Vector2i target_size) {
    Render3D::Stats& stats = *f.stats;
    const Environment* env = f.list->environment;
    // Without an environment there is no glow, and env is dereferenced below only under this flag.
    const bool glow = env && env->glow_enabled && _bright && _blur;
    // The triangle has to reach every pixel, so no test or blend state left by earlier passes may
    // apply. None of this state is put back at the end.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    if (glow) {
        glViewport(0, 0, _glow_a.size.x, _glow_a.size.y);
        glBindFramebuffer(GL_FRAMEBUFFER, _glow_a.fbo);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, hdr.color);
        glUseProgram(_bright);
        glUniform1i(_bright_u.source, 0);
        glUniform1f(_bright_u.threshold, env->glow_hdr_threshold);
        // std::clamp would let a NaN through, so any non-finite bloom becomes 0 first.
        glUniform1f(_bright_u.bloom, std::isfinite(env->glow_bloom)
                                         ? std::clamp(env->glow_bloom, 0.0f, 1.0f)
                                         : 0.0f);
        fullscreen.draw(_bright, stats);
        glUseProgram(_blur);
        glUniform1i(_blur_u.source, 0);
        // A texture can't be read while it is being drawn to, so the horizontal step goes from a
        // to b and the vertical step back from b to a. Two rounds make four draws, and the result
        // ends in _glow_a, which the tone mapping reads.
        for (int pass = 0; pass < 2; ++pass) {
            glBindFramebuffer(GL_FRAMEBUFFER, _glow_b.fbo);
            glBindTexture(GL_TEXTURE_2D, _glow_a.color);
            // One texel along the axis in texture coordinates, such as 1/480 for a 480 wide
            // buffer.
            glUniform2f(_blur_u.step, 1.0f / float(_glow_a.size.x), 0.0f);
            fullscreen.draw(_blur, stats);
            glBindFramebuffer(GL_FRAMEBUFFER, _glow_a.fbo);
            glBindTexture(GL_TEXTURE_2D, _glow_b.color);
            glUniform2f(_blur_u.step, 0.0f, 1.0f / float(_glow_a.size.y));
            fullscreen.draw(_blur, stats);
        }
    }
    // Bound ahead of the program check, so the caller's framebuffer and viewport are in place even
    // when nothing is drawn.
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target_fbo));
    glViewport(0, 0, target_size.x, target_size.y);
    if (!_tonemap) return;
    glUseProgram(_tonemap);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, hdr.color);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, _glow_a.color);
    glUniform1i(_tonemap_u.hdr, 0);
    glUniform1i(_tonemap_u.glow, 1);
    glUniform1i(_tonemap_u.glow_enabled, glow);
    glUniform1f(_tonemap_u.glow_intensity, env ? env->glow_intensity : 0.0f);
    int blend = env ? int(env->glow_blend_mode) : 0;
    // A value outside the enum falls back to mode 0 rather than reaching the shader.
    if (blend < 0 || blend > int(Environment::GLOW_BLEND_REPLACE)) blend = 0;
    glUniform1i(_tonemap_u.glow_blend, blend);
    // With no environment the frame gets mode 0 with exposure and white at 1.
    glUniform1i(_tonemap_u.tonemap, env ? int(env->tonemap_mode) : 0);
    glUniform1f(_tonemap_u.exposure, env ? env->tonemap_exposure : 1.0f);
    glUniform1f(_tonemap_u.white, env ? env->tonemap_white : 1.0f);
    glUniform1i(_tonemap_u.keep_alpha, f.keep_alpha);
    fullscreen.draw(_tonemap, stats);
}

}  // namespace r3d

}  // namespace engine

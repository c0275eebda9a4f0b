// Render3D's frame: the targets the passes share, and render(), which runs the passes in order
// with the state each one needs set between them.
#include "engine/render/render_3d.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "engine/3d/camera_3d.h"
#include "engine/3d/shader_material.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/3d/sub_viewport.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/gfx/view_3d_settings.h"
#include "engine/render/gl_shader.h"
#include "engine/render/gl_textures.h"
#include "engine/render/render_3d_passes.h"
#include "engine/render/renderer.h"
#include "engine/render/shaders_3d.h"
#include "engine/scene/scene_tree.h"

namespace engine {

using namespace r3d;

namespace {

// Whether a transparent surface samples the opaque pass's depth (a copy is made before them).
bool reads_depth(const Material* m) {
    if (auto* sm = dynamic_cast<const ShaderMaterial*>(m))
        return sm->get_shader() && sm->get_shader()->reads_depth_texture();
    if (auto* st = dynamic_cast<const StandardMaterial3D*>(m))
        return StandardMaterial3D::proximity_fade_of(*st) > 0.0f;
    return false;
}

// Full coverage, written into alpha only.
constexpr const char* COVER_FS = R"GLSL(#version 330 core
layout(location = 0) out vec4 o_color;
void main() { o_color = vec4(1.0); }
)GLSL";

}  // namespace

struct Render3D::Impl {
    Stats stats;
    RenderList list;
    Frame frame;
    SurfaceDraw draw;
    BonePalette bones;
    FullscreenTriangle fullscreen;
    ShadowPass shadow;
    SurfacePass surfaces{draw};
    SkyPass sky;
    OcclusionPass occlusion;
    DecalPass decals;
    LabelPass labels;
    PostPass post;
    // The frame's colour (HDR where the GPU can) with depth and the layers' stencil, and the
    // copy of its depth that decals and depth-reading materials sample.
    Target hdr, depth_copy;
    bool hdr_float = true;
    // With multisampling the passes draw here instead of into hdr, which then holds the
    // resolved colour that the post pass reads; decals and depth-reading materials still read
    // depth_copy (resolved by its blit).
    struct Multisampled {
        GLuint fbo = 0, color = 0, depth = 0;
        int samples = 0;
        Vector2i size{0, 0};
    } msaa;
    GLint max_samples = -1;  // read once
    bool warned_samples = false, msaa_failed = false;
    // How a sub-viewport's renderer draws: its own samples at full size, and with a
    // transparent background no sky and the coverage kept in alpha.
    struct Own {
        bool set = false;
        int samples = 0;
        bool transparent = false;
    } own;
    // Each drawn sub-viewport's renderer (its own shadow, targets and programs) and the
    // framebuffer of its picture, whose colour texture GlTextures holds for the node's texture.
    // Kept while the node lives (a hidden one shows again without building its programs anew).
    struct SubTarget {
        std::unique_ptr<Render3D> renderer;
        GLuint fbo = 0, color = 0;
        Vector2i size{0, 0};
    };
    std::unordered_map<ObjectID, SubTarget> subs;
    GLuint cover = 0;  // built by the first transparent frame

    ~Impl();
    int samples_for(int asked);
    void ensure_targets(Vector2i s, int samples);
    void make_multisampled(Vector2i s, int samples);
    void destroy_multisampled();
    void draw_sub_viewports(GlTextures& tex);
    void cover_opaque();
    GLuint scene_fbo() const { return msaa.fbo ? msaa.fbo : hdr.fbo; }
    void resolve();
    void frame_environment();
    void clear_scene(const GLfloat clear[4]);
    void copy_depth();
    int render(Node* root, Vector2i s, GlTextures& tex);
};

Render3D::Impl::~Impl() {
    if (cover) GlShader::destroy_program(cover);
    for (auto& [id, st] : subs)
        if (st.fbo) glDeleteFramebuffers(1, &st.fbo);
    destroy(hdr);
    destroy(depth_copy);
    destroy_multisampled();
}

// The samples drawn for the count asked: the largest the GL offers up to it, 0 when that is
// fewer than 2 or a multisampled target could not be made here.
int Render3D::Impl::samples_for(int asked) {
    if (asked < 2 || msaa_failed) return 0;
    if (max_samples < 0) {
        max_samples = 0;
        glGetIntegerv(GL_MAX_SAMPLES, &max_samples);
    }
    int n = asked;
    while (n > max_samples) n /= 2;
    if (n < 2) n = 0;
    if (n != asked && !warned_samples) {
        warned_samples = true;
        log_warning("[Render3D] Multisampling asks " + std::to_string(asked) +
                    " samples and the GL offers " + std::to_string(max_samples) + "; drawing " +
                    std::to_string(n) + ".");
    }
    return n;
}

void Render3D::Impl::destroy_multisampled() {
    if (msaa.fbo) glDeleteFramebuffers(1, &msaa.fbo);
    if (msaa.color) glDeleteRenderbuffers(1, &msaa.color);
    if (msaa.depth) glDeleteRenderbuffers(1, &msaa.depth);
    msaa = {};
}

void Render3D::Impl::make_multisampled(Vector2i s, int samples) {
    msaa.size = s;
    msaa.samples = samples;
    glGenFramebuffers(1, &msaa.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msaa.fbo);
    glGenRenderbuffers(1, &msaa.color);
    glBindRenderbuffer(GL_RENDERBUFFER, msaa.color);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, hdr_float ? GL_RGBA16F : GL_RGBA8,
                                     s.x, s.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msaa.color);
    glGenRenderbuffers(1, &msaa.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, msaa.depth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH24_STENCIL8, s.x, s.y);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                              msaa.depth);
    glBindRenderbuffer(GL_RENDERBUFFER, 0);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE) return;
    // Some GLES devices multisample no float colour: draw without it from now on.
    log_warning("[Render3D] No multisampled render target; drawing without multisampling.");
    destroy_multisampled();
    msaa.size = s;
    msaa_failed = true;
}

void Render3D::Impl::ensure_targets(Vector2i s, int samples) {
    if (msaa.size != s || msaa.samples != samples) {
        destroy_multisampled();
        if (samples > 0 && hdr.size == s) make_multisampled(s, samples);
    }
    if (hdr.size == s) return;
    destroy(hdr);
    destroy(depth_copy);
    post.release_targets();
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
    post.make_targets(s, hdr_float);
    destroy_multisampled();
    if (samples > 0) make_multisampled(s, samples);
}

// The multisampled colour into hdr, for the post pass.
void Render3D::Impl::resolve() {
    if (!msaa.fbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msaa.fbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, hdr.fbo);
    glBlitFramebuffer(0, 0, frame.size.x, frame.size.y, 0, 0, frame.size.x, frame.size.y,
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
}

void Render3D::Impl::frame_environment() {
    const Environment* env = list.environment;
    Vector3& ambient = frame.ambient;
    ambient = Vector3(0.0f);
    frame.ambient_from_sky = false;
    if (!env) return;
    const bool sky_bg = env->background_mode == Environment::BG_SKY;
    frame.sky_top = linear(env->sky_top_color) * env->ambient_light_energy;
    frame.sky_bottom = linear(env->ground_bottom_color).x > 0.0f
                           ? linear(env->ground_horizon_color) * env->ambient_light_energy * 0.6f
                           : Vector3(0.0f);
    switch (env->ambient_light_source) {
        case Environment::AMBIENT_DISABLED:
            break;
        case Environment::AMBIENT_COLOR:
            ambient = linear(env->ambient_light_color) * env->ambient_light_energy;
            break;
        case Environment::AMBIENT_SKY:
            frame.ambient_from_sky = true;
            break;
        case Environment::AMBIENT_BG:
            if (sky_bg)
                frame.ambient_from_sky = true;
            else
                ambient = linear(env->background_color) * env->background_energy *
                          env->ambient_light_energy;
            break;
    }
}

void Render3D::Impl::copy_depth() {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, scene_fbo());
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, depth_copy.fbo);
    glBlitFramebuffer(0, 0, frame.size.x, frame.size.y, 0, 0, frame.size.x, frame.size.y,
                      GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo());
    glActiveTexture(GL_TEXTURE0 + UNIT_DEPTH);
    glBindTexture(GL_TEXTURE_2D, depth_copy.depth);
}

// Binds the scene's target and clears it to the background, with the shadow map on its unit.
void Render3D::Impl::clear_scene(const GLfloat clear[4]) {
    glBindFramebuffer(GL_FRAMEBUFFER, scene_fbo());
    glViewport(0, 0, frame.size.x, frame.size.y);
    const Environment* env = list.environment;
    Vector3 bg{clear[0], clear[1], clear[2]};
    if (env && env->background_mode == Environment::BG_COLOR)
        bg = linear(env->background_color) * env->background_energy;
    else if (!env || env->background_mode == Environment::BG_CLEAR_COLOR)
        bg = Vector3(to_linear(clear[0]), to_linear(clear[1]), to_linear(clear[2]));
    if (frame.keep_alpha) bg = Vector3(0.0f);
    glClearColor(bg.x, bg.y, bg.z, frame.keep_alpha ? 0.0f : 1.0f);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearStencil(0);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // LEQUAL: an overlay drawn over its base passes at the base's own depth (the vertex stage's
    // position is invariant, so both give the same value).
    glDepthFunc(GL_LEQUAL);
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, frame.shadow.map);
    glActiveTexture(GL_TEXTURE0 + UNIT_DEPTH);
    glBindTexture(GL_TEXTURE_2D, 0);
}

// Alpha 1 in every sample an opaque surface covers, whatever alpha its material gave (a
// cut-out texture's kept texels): the depth at the far plane passes where something is nearer.
void Render3D::Impl::cover_opaque() {
    if (!cover) cover = GlShader::compile_program("3d cover", Shaders3D::FULLSCREEN_VS, COVER_FS);
    if (!cover) return;
    glDisable(GL_STENCIL_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glEnable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GREATER);
    glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_TRUE);
    glUseProgram(cover);
    fullscreen.draw(cover, stats);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_STENCIL_TEST);
}

// Each sub-viewport the walk met, into its own picture; then those of freed nodes are let go.
void Render3D::Impl::draw_sub_viewports(GlTextures& tex) {
    for (SubViewport* sv : list.sub_viewports) {
        SubTarget& st = subs[sv->get_instance_id()];
        if (!st.renderer) st.renderer = std::make_unique<Render3D>();
        const Vector2i size = sv->get_size();
        const TextureRef& picture = sv->get_texture();
        if (st.size != size || picture->gpu.handle != st.color) {
            if (st.fbo) glDeleteFramebuffers(1, &st.fbo);
            st.size = size;
            glGenTextures(1, &st.color);
            glBindTexture(GL_TEXTURE_2D, st.color);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                         nullptr);
            glGenFramebuffers(1, &st.fbo);
            glBindFramebuffer(GL_FRAMEBUFFER, st.fbo);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, st.color,
                                   0);
            // The pixels only tell the interface the size; the picture is the GL texture.
            picture->set_image(Image::create(size.x, size.y, Image::FORMAT_RGBA8));
            tex.adopt(picture, st.color);
        }
        glBindFramebuffer(GL_FRAMEBUFFER, st.fbo);
        glViewport(0, 0, size.x, size.y);
        glDisable(GL_SCISSOR_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(0.0f, 0.0f, 0.0f, sv->has_transparent_background() ? 0.0f : 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        Impl& child = *st.renderer->_impl;
        child.own = {true, sv->get_msaa(), sv->has_transparent_background()};
        stats.draw_calls += child.render(sv, size, tex);
        stats.shadow_draw_calls += child.stats.shadow_draw_calls;
        stats.triangles += child.stats.triangles;
    }
    for (auto it = subs.begin(); it != subs.end();) {
        if (ObjectDB::is_alive(it->first)) {
            ++it;
            continue;
        }
        if (it->second.fbo) glDeleteFramebuffers(1, &it->second.fbo);
        it = subs.erase(it);
    }
}

// The frame, pass by pass.
int Render3D::Impl::render(Node* root, Vector2i s, GlTextures& tex) {
    stats = {};
    frame.list = &list;
    frame.textures = &tex;
    frame.stats = &stats;
    ++frame.number;
    // The 3D view at the game's render scale; the post pass scales it up to the whole target.
    const View3DSettings& settings = View3DSettings::get();
    const Vector2i out{std::max(1, s.x), std::max(1, s.y)};
    const float scale = own.set ? 1.0f : settings.render_scale;
    frame.size = {std::max(1, int(std::lround(float(out.x) * scale))),
                  std::max(1, int(std::lround(float(out.y) * scale)))};
    frame.keep_alpha = own.set && own.transparent;
    frame.time = float(Clock::seconds());
    const Vector2i size = frame.size;
    GLint target = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &target);
    GLfloat clear[4] = {0, 0, 0, 1};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
    surfaces.materials().drop_unused_arrays();
    list.build(root, Vector2(float(out.x), float(out.y)));
    // The sub-viewports' pictures first, so that the interface shows this frame's.
    if (!list.sub_viewports.empty() || !subs.empty()) {
        draw_sub_viewports(tex);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, GLuint(target));
        glClearColor(clear[0], clear[1], clear[2], clear[3]);
    }
    if (!list.camera)
        return stats.draw_calls;  // nothing 3D: the frame keeps the renderer's clear colour
    stats.lights_left_out = list.stats.lights_left_out;
    ensure_targets(size, samples_for(own.set ? own.samples : settings.msaa_samples));
    stats.view_size = size;
    stats.samples = msaa.samples;
    // The fixed units read their textures' own parameters: the interface binds its pictures
    // with sampler objects on unit 0, which would take the shadow map's depth comparison away.
    for (int unit = 0; unit < UNIT_FIRST_MATERIAL; ++unit) glBindSampler(GLuint(unit), 0);
    SurfaceDraw::constant_instance_attributes();
    // The interface's textures leave sampler objects on the low units; the shadow map's depth
    // comparison and the depth and bone reads use their textures' own settings.
    for (int unit : {UNIT_SHADOW, UNIT_DEPTH, UNIT_BONES}) glBindSampler(GLuint(unit), 0);
    frame_environment();
    glFrontFace(GL_CW);  // the engine's triangles run clockwise seen from the front

    // The skin matrices of every visible skeleton, read by both the shadow and the surfaces on
    // UNIT_BONES (no pass binds that unit).
    bones.upload(list);
    frame.bones = &bones;

    // 1. Shadow: into its own map, which the surfaces then read on UNIT_SHADOW.
    frame.shadow = shadow.draw(frame, draw, float(size.x) / float(size.y));

    // 2. Opaque surfaces into the HDR target, writing their layers into the stencil for the
    // decals.
    clear_scene(clear);
    glEnable(GL_STENCIL_TEST);
    glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
    surfaces.draw(frame, list.opaque, false);
    glStencilMask(0x00);
    if (frame.keep_alpha) cover_opaque();

    // 3. Sky, where the depth is still clear.
    if (!frame.keep_alpha) sky.draw(frame, fullscreen);

    // 4. Ambient occlusion, from a copy of the depth, multiplied into the opaque colour.
    bool depth_copied = false;
    if (OcclusionPass::wanted(frame)) {
        copy_depth();
        depth_copied = true;
        occlusion.draw(frame, fullscreen, scene_fbo());
        glEnable(GL_STENCIL_TEST);
    }

    // 5. Decals, from the copy of the depth and against the stencil's layers.
    if (!list.decals.empty()) {
        if (!depth_copied) copy_depth();
        depth_copied = true;
        decals.draw(frame);
    }
    glDisable(GL_STENCIL_TEST);

    // 6. Transparent surfaces far to near, with the depth copied for those that read it.
    if (!depth_copied)
        for (const auto& it : list.transparent)
            if (reads_depth(it.material)) {
                copy_depth();
                break;
            }
    glActiveTexture(GL_TEXTURE0 + UNIT_SHADOW);
    glBindTexture(GL_TEXTURE_2D, frame.shadow.map);
    surfaces.draw(frame, list.transparent, true);

    // 7. Labels, over the transparent surfaces.
    labels.draw(frame, surfaces);
    glDepthMask(GL_TRUE);

    // 8. Post: glow and tone mapping from the resolved colour into the framebuffer that was
    // bound, scaled up to its size.
    resolve();
    post.draw(frame, fullscreen, hdr, target, out);

    // Back to the state the renderer expects.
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

int64_t Render3D::primitives() const {
    return _impl->stats.triangles;
}

int Render3D::render_root(Node* root, Vector2i size, GlTextures& textures) {
    const int64_t uploads = r3d::mesh_uploads();
    int calls = _impl->render(root, size, textures);
    _impl->stats.mesh_uploads = int(r3d::mesh_uploads() - uploads);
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
        MaterialPrograms& programs = _impl->surfaces.materials();
        return !programs
                    .program_for(sm->get_shader(), sm->name, MaterialPrograms::variant_of(*sm),
                                 sm->unshaded)
                    ->failed;
    }
    return _impl->surfaces.materials().program_of(&material)->id != 0;
}

void Render3D::install() {
    Renderer::set_pass_3d_factory([] { return std::make_unique<Render3D>(); });
}

}  // namespace engine

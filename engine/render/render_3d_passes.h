#pragma once
// The passes of Render3D's frame, in the order it runs them (render_3d.cpp). Each keeps its GL
// objects and the locations of its uniforms, looked up once when its program is linked; the
// state a pass needs from the one before is written down where render_3d.cpp calls it.

#include <epoxy/gl.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "engine/3d/label_3d.h"
#include "engine/core/object.h"
#include "engine/render/render_3d_frame.h"
#include "engine/render/render_3d_gpu.h"
#include "engine/render/render_3d_materials.h"

namespace engine {

namespace r3d {

// The sun's depth from above, into the map that fits this frame's reach.
class ShadowPass {
public:
    ShadowPass();
    ~ShadowPass();
    ShadowPass(const ShadowPass&) = delete;
    ShadowPass& operator=(const ShadowPass&) = delete;
    // Draws the map when the sun casts a shadow; returns what the surfaces read of it.
    const ShadowView& draw(Frame& f, SurfaceDraw& draw, float aspect);

private:
    // Index 0: plain, 1: skinned.
    GLuint _programs[2] = {0, 0};
    struct {
        GLint view_projection = -1, model = -1, bone_offset = -1, bone_count = -1;
    } _u[2];
    // Index 0: SHADOW_MAP_SIZE, 1: SHADOW_MAP_NEAR_SIZE.
    GLuint _fbos[2] = {0, 0}, _maps[2] = {0, 0};
    ShadowView _view;
    std::vector<RenderList::Item> _casters;  // this frame's, reused
    std::vector<RenderList::Range> _ranges;
};

// Mesh surfaces with their materials: the opaque ones (writing their layers into the
// stencil), the transparent ones far to near, and the labels.
class SurfacePass {
public:
    explicit SurfacePass(SurfaceDraw& draw) : _draw(draw) {}
    void draw(const Frame& f, const std::vector<RenderList::Item>& items, bool transparent);
    MaterialPrograms& materials() { return _materials; }

private:
    static void apply_state(const Material* m, bool transparent);

    SurfaceDraw& _draw;
    MaterialPrograms _materials;
};

// The environment's sky where nothing opaque was drawn.
class SkyPass {
public:
    SkyPass();
    ~SkyPass();
    SkyPass(const SkyPass&) = delete;
    SkyPass& operator=(const SkyPass&) = delete;
    void draw(const Frame& f, const FullscreenTriangle& fullscreen);

private:
    GLuint _program = 0;
    struct {
        GLint inv_view_projection = -1, camera_position = -1;
        GLint top = -1, horizon = -1, ground_bottom = -1, ground_horizon = -1;
        GLint curve = -1, energy = -1;
        GLint sun_enabled = -1, sun_direction = -1, sun_color = -1, sun_angle = -1;
        GLint fog_enabled = -1, fog_color = -1, fog_density = -1;
    } _u;
};

// Screen-space ambient occlusion of the opaque surfaces, when the environment asks for it:
// from the copy of the scene's depth, at half size, blurred, then multiplied into the scene's
// colour (the bound framebuffer) before anything transparent is drawn.
class OcclusionPass {
public:
    OcclusionPass();
    ~OcclusionPass();
    OcclusionPass(const OcclusionPass&) = delete;
    OcclusionPass& operator=(const OcclusionPass&) = delete;
    // Whether this frame's environment asks for it, with usable values.
    static bool wanted(const Frame& f);
    // Reads the depth copy on UNIT_DEPTH; draws into scene_fbo at the end.
    void draw(const Frame& f, const FullscreenTriangle& fullscreen, GLuint scene_fbo);

private:
    void ensure_targets(Vector2i frame_size);

    GLuint _occlusion = 0, _blur = 0, _apply = 0;
    struct {
        GLint depth = -1, projection = -1, inv_projection = -1, texel = -1, radius = -1;
        GLint intensity = -1;
    } _u;
    struct {
        GLint source = -1, texel = -1;
    } _blur_u;
    GLint _apply_source = -1;
    Target _raw, _blurred;
    Vector2i _for_size{0, 0};
};

// Projector boxes over the opaque surfaces, from the copy of the scene's depth.
class DecalPass {
public:
    DecalPass();
    ~DecalPass();
    DecalPass(const DecalPass&) = delete;
    DecalPass& operator=(const DecalPass&) = delete;
    void draw(const Frame& f);

private:
    GLuint _program = 0;
    struct {
        GLint view_projection = -1, inv_view_projection = -1, viewport = -1, depth = -1;
        GLint light = -1, model = -1, inv_model = -1, modulate = -1, emission_energy = -1;
        GLint upper_fade = -1, lower_fade = -1, albedo_mix = -1;
        GLint albedo = -1, emission = -1, has_albedo = -1, has_emission = -1;
    } _u;
    MeshRef _unit_cube;
};

// Label3D nodes: each one's text as a textured quad, drawn as a transparent surface.
class LabelPass {
public:
    LabelPass();
    void draw(const Frame& f, SurfacePass& surfaces);

private:
    // The texture and material of each label, made again when its text or look changes.
    struct Entry {
        std::string text;
        int font_size = 0, outline = 0;
        Color modulate, outline_modulate;
        bool billboard = true, no_depth_test = false;
        std::shared_ptr<StandardMaterial3D> material;
        Vector2 size{0.0f};
    };
    std::unordered_map<ObjectID, Entry> _labels;
    MeshRef _unit_quad;
    std::vector<RenderList::Item> _items;  // this frame's, reused
};

// Glow from the bright parts of the HDR colour, then tone mapping into the target, whose size
// may be larger than the frame's (the 3D view's render scale): the colour is then filtered up.
class PostPass {
public:
    PostPass();
    ~PostPass();
    PostPass(const PostPass&) = delete;
    PostPass& operator=(const PostPass&) = delete;
    // Its glow targets for a frame of this size (a quarter of it each way).
    void make_targets(Vector2i size, bool hdr_float);
    void release_targets();
    void draw(const Frame& f, const FullscreenTriangle& fullscreen, const Target& hdr,
              GLint target_fbo, Vector2i target_size);

private:
    GLuint _tonemap = 0, _bright = 0, _blur = 0;
    struct {
        GLint source = -1, threshold = -1, bloom = -1;
    } _bright_u;
    struct {
        GLint source = -1, step = -1;
    } _blur_u;
    struct {
        GLint hdr = -1, glow = -1, glow_enabled = -1, glow_intensity = -1, glow_blend = -1;
        GLint tonemap = -1, exposure = -1, white = -1, keep_alpha = -1;
    } _tonemap_u;
    Target _glow_a, _glow_b;
};

}  // namespace r3d

}  // namespace engine

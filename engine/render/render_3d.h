#pragma once
// Render3D: the GL 3.3 forward renderer of the 3D nodes. Each frame it walks the tree into a
// RenderList, draws the sun's shadow map, the opaque surfaces (writing their render layers into
// the stencil buffer), the sky, the ambient occlusion, the decals, the transparent surfaces far
// to near, then glow and tone mapping into the framebuffer that was bound. View3DSettings set
// the samples per pixel and the scale the view is drawn at. Neighbouring surfaces of one mesh,
// layers and lights whose materials look alike (the same material, or materials differing only in
// per-instance values: a standard material's albedo colour, a shader's per-instance
// parameters) are drawn as one instanced call, as a MultiMesh is, so draw calls follow the
// number of distinct meshes and looks in view rather than the number of nodes.
// A node's overlay material draws its surfaces again over exactly the base's pixels (depth
// GL_LEQUAL against the base's own depth), in the opaque or transparent pass by its own look.
//
// Decals are drawn as projector boxes after the opaque surfaces: each reads the scene's depth,
// keeps the pixels inside its box and, through the stencil, only those of instances whose
// layers meet its cull mask (layers 1 to 8 count here). The ground's telegraphs and marks are
// decals like any other, masked to the ground layer: no special path in the ground shader.
// Label3D nodes are drawn last, over the transparent surfaces, from the pixels of the text
// rasterizer that a window installs (Label3D::set_rasterizer; engine/platform/label_text.h).

#include <memory>

#include "engine/3d/material.h"
#include "engine/core/math.h"
#include "engine/gfx/render_pass_3d.h"

namespace engine {

class Node;

class Render3D : public RenderPass3D {
public:
    struct Stats {
        int draw_calls = 0;
        int shadow_draw_calls = 0;
        int64_t triangles = 0;
        int instances = 0;
        // Meshes put on the GPU this frame (a shared copy of an uploaded mesh puts none).
        int mesh_uploads = 0;
        // Omni and spot lights that reached a drawn item but not among its eight strongest,
        // summed over the items.
        int lights_left_out = 0;
        // The 3D view as drawn: its size (the target's times View3DSettings' render scale) and
        // samples per pixel (0 without multisampling).
        Vector2i view_size{0, 0};
        int samples = 0;
    };
    // The sun's shadow map: the smaller one serves views whose drawn surfaces end within
    // SHADOW_NEAR_REACH metres (the game's close camera), where it is as sharp as the large one
    // is over a far view and costs a quarter of the filling.
    static constexpr int SHADOW_MAP_SIZE = 2048;
    static constexpr int SHADOW_MAP_NEAR_SIZE = 1024;
    static constexpr float SHADOW_NEAR_REACH = 50.0f;

    // Needs the GL context current, here and until it is destroyed.
    Render3D();
    ~Render3D() override;

    int render(SceneTree& tree, const RenderViewport& viewport, GlTextures& textures) override;
    int64_t primitives() const override;
    // Draws the world under root into the framebuffer bound now, of this size in pixels.
    int render_root(Node* root, Vector2i size, GlTextures& textures);
    const Stats& last_stats() const;
    // Of the last frame any Render3D drew (what a benchmark reads behind the renderer).
    static Stats last_frame_stats();

    // Builds the material's program now; false when its shader does not compile (the material
    // is then drawn with the fallback, and the warning names it with the line).
    bool prepare(const Material& material);

    // Makes every renderer draw its 3D world with a Render3D.
    static void install();

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace engine

#pragma once
// View3DSettings: how the 3D view is drawn, as the game chooses it (desktop or touch, the
// options screen). Values only, no GL: the 3D backend reads them at the start of every frame,
// so a change shows at the next frame.

namespace engine {

struct View3DSettings {
    // Samples per pixel of the 3D view: 0 (none; 1 counts as 0), 2, 4 or 8. The backend draws with
    // fewer when the GL offers fewer (warning once).
    int msaa_samples = 0;
    // The 3D view's size as a fraction of the window's framebuffer, in [MIN_RENDER_SCALE, 1];
    // it is scaled up when composed and the interface stays at full size.
    float render_scale = 1.0f;

    static constexpr float MIN_RENDER_SCALE = 0.25f;

    // Stores the settings for every later frame. Samples other than 0, 2, 4, 8 become the
    // next valid count below (16 gives 8, 3 gives 2, a negative count 0); a render scale
    // outside the range is clamped to it, and a NaN or infinite one keeps the current scale.
    // Each of those warns.
    static void set(const View3DSettings& settings);
    static const View3DSettings& get();
    // Bumped by every set that changes a value.
    static unsigned version();
};

}  // namespace engine

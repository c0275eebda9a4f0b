#pragma once
// The frame on the window's GL context: clear, the 3D pass, the interface's 2D list on top,
// then the screenshot if one was asked for. Made by the window once its context is current;
// headless runs have none, and the hooks below wait for one without complaint.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/draw_list.h"
#include "engine/gfx/render_pass_3d.h"
#include "engine/gfx/render_viewport.h"
#include "engine/io/image.h"
#include "engine/scene/completion.h"

namespace engine {

class CanvasRenderer;
class GlTextures;
class SceneTree;

class Renderer {
public:
    // Fills the frame's 2D list.
    using CanvasSource = std::function<void(DrawList&)>;
    // Hands over a 2D list its owner keeps between frames (the interface's), drawn as it is.
    using CanvasView = std::function<const DrawList*()>;
    // Makes the 3D pass for a new renderer (the 3D backend sets it).
    using Pass3DFactory = std::function<std::unique_ptr<RenderPass3D>()>;
    // Tells the size of the frame about to be drawn.
    using ViewportSource = std::function<RenderViewport()>;

    // Needs a current GL context that GlContext::init_current accepted. nullptr, with a
    // warning, when the renderer's own shaders do not build.
    static std::unique_ptr<Renderer> create(ViewportSource viewport);
    // Frees its GL objects: the context must still be current.
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Hooks for every renderer, present or later; nullptr removes one. A new 3D factory
    // replaces the pass at the next frame. A canvas source, when set, is drawn instead of
    // the view.
    static void set_canvas_source(CanvasSource source);
    static void set_canvas_view(CanvasView view);
    static void set_pass_3d_factory(Pass3DFactory factory);

    void render_frame(SceneTree& tree);

    // Saves the next frame drawn as PNG: a user:// or res:// path, or a filesystem one
    // (relative to the working folder). A later request before that frame replaces it. The frame is
    // drawn whole before it is read.
    void request_screenshot(const std::string& path);
    bool has_screenshot_request() const { return !_screenshot_path.empty(); }
    // What the framebuffer holds now, rows top to bottom, opaque: call after drawing and
    // before the window presents.
    Image capture_frame() const;
    // A copy in memory of the next frame, read once it is drawn whole; writing it is the
    // caller's, later, so a run of frames is not slowed down by the encoder. Every copy asked
    // before that frame gets the same picture.
    Completion<Image> copy_next_frame();

    // Of the last frame: every draw call, and those of the 2D list alone.
    int draw_calls() const { return _draw_calls; }
    int draw_calls_2d() const { return _draw_calls_2d; }
    // Of the last frame: the triangles drawn, 3D and 2D.
    int64_t primitives() const { return _primitives; }

    // Render times of the frame, measured only while timing is on (the performance meter): the
    // processor's time in render_frame, and the graphics card's from a timer query read a few
    // frames late so nothing waits for it. nullopt when not measured yet or, for the card,
    // when the context has no timer queries.
    void set_timing(bool on);
    bool timing() const { return _timing; }
    std::optional<double> cpu_ms() const { return _cpu_ms; }
    std::optional<double> gpu_ms() const { return _gpu_ms; }

    GlTextures& textures() { return *_textures; }
    Color clear_color{0.0f, 0.0f, 0.0f, 1.0f};

private:
    Renderer() = default;

    ViewportSource _viewport;
    RenderViewport _last_viewport;
    std::unique_ptr<GlTextures> _textures;
    std::unique_ptr<CanvasRenderer> _canvas;
    std::unique_ptr<RenderPass3D> _pass_3d;
    uint64_t _pass_3d_generation = 0;
    DrawList _draw_list;
    std::string _screenshot_path;
    std::vector<Completion<Image>> _frame_copies;
    int _draw_calls = 0;
    int _draw_calls_2d = 0;
    int64_t _primitives = 0;
    bool _warned_gl_error = false;

    // Begins this frame's timer query; false when none could begin.
    bool _timing_begin();
    void _timing_end(uint64_t start_usec, bool began);
    static constexpr size_t TIMER_QUERIES = 3;
    bool _timing = false;
    bool _has_timer_query = false;
    std::array<unsigned, TIMER_QUERIES> _queries{};
    std::array<bool, TIMER_QUERIES> _query_pending{};
    size_t _query_next = 0;
    std::optional<double> _cpu_ms, _gpu_ms;
};

}  // namespace engine

/*
 * Draws a whole frame to the window: it clears, runs the 3D pass, lays the 2D list on top, then
 * serves any requests for a copy or a screenshot. The sources of 2D content and the 3D pass come
 * from hooks shared by the whole process, so they can be set before a renderer exists. Pixels are
 * read back only after everything is drawn and before the window presents. Optional timing wraps
 * the drawing, with a small ring of GPU queries that is polled and never waited on.
 */
#include "engine/render/renderer.h"

#include <epoxy/gl.h>

#include <stb/stb_image_write.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/io/paths.h"
#include "engine/render/canvas_renderer.h"
#include "engine/render/gl_textures.h"

namespace engine {

namespace {

// Shared by every renderer. The generation counts factory changes; each renderer remembers the one
// it last acted on, and starts at 0, so a factory set earlier is noticed at its first frame.
struct Hooks {
    Renderer::CanvasSource canvas;
    Renderer::CanvasView canvas_view;
    Renderer::Pass3DFactory pass_3d;
    uint64_t pass_3d_generation = 0;
};

// Built on first use, so a hook may be set from another file's static initialiser without
// depending on initialisation order.
Hooks& hooks() {
    static Hooks h;
    return h;
}

// Screenshots may go anywhere the person running the program names, not only under the two
// virtual roots: an absolute path or one relative to the working folder works too.
bool save_png(const Image& image, const std::string& path) {
    std::string target = path;
    if (target.find("://") == std::string::npos) {
        std::error_code ec;
        target = std::filesystem::absolute(target, ec).string();
    }
    target = Paths::globalize(target, true);
    if (target.empty()) return false;
    Bytes png;
    // stb may hand over the PNG in several pieces, so each call appends.
    auto append = [](void* out, void* data, int size) {
        auto* bytes = static_cast<uint8_t*>(data);
        static_cast<Bytes*>(out)->insert(static_cast<Bytes*>(out)->end(), bytes, bytes + size);
    };
    const int w = image.get_width(), h = image.get_height();
    // Four channels and a stride of w * 4 assume tightly packed RGBA8, which is what
    // capture_frame() produces.
    if (!stbi_write_png_to_func(append, &png, w, h, 4, image.get_data().data(), w * 4)) {
        log_warning("[Renderer] Cannot encode the screenshot for " + path);
        return false;
    }
    std::error_code ec;
    // A failure here is not checked, because opening or writing the file then fails and is
    // reported below.
    std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
    std::ofstream file(target, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // Closing flushes the last buffered bytes, so the check after it also catches a disk that
    // filled up at the end.
    file.close();
    if (!file) {
        log_warning("[Renderer] Cannot write the screenshot to " + path);
        return false;
    }
    return true;
}

}  // namespace

std::unique_ptr<Renderer> Renderer::create(ViewportSource viewport) {
    // Built first, so a failure returns before anything else is made.
    auto canvas = CanvasRenderer::create();
    if (!canvas) {
        log_warning("[Renderer] The 2D shaders do not build; nothing can be drawn.");
        return nullptr;
    }
    // The constructor is private, which std::make_unique cannot reach.
    std::unique_ptr<Renderer> r(new Renderer());
    r->_viewport = std::move(viewport);
    r->_textures = std::make_unique<GlTextures>();
    r->_canvas = std::move(canvas);
    return r;
}

Renderer::~Renderer() {
    // The names stay 0 if timing was never turned on or the context has no timer queries.
    if (_queries[0] != 0) glDeleteQueries(GLsizei(TIMER_QUERIES), _queries.data());
    // The 3D pass may hold textures' names too: it goes first.
    _pass_3d.reset();
    _canvas.reset();
    _textures.reset();
}

void Renderer::set_canvas_source(CanvasSource source) {
    hooks().canvas = std::move(source);
}

void Renderer::set_canvas_view(CanvasView view) {
    hooks().canvas_view = std::move(view);
}

// The counter rises even for a null factory, which is how removing the hook drops the existing
// pass. Nothing is built here, as no context need be current yet.
void Renderer::set_pass_3d_factory(Pass3DFactory factory) {
    Hooks& h = hooks();
    h.pass_3d = std::move(factory);
    ++h.pass_3d_generation;
}

void Renderer::set_timing(bool on) {
    _timing = on;
    // The queries are made once and kept when timing goes off, so turning it on again reuses them.
    if (!on || _queries[0] != 0) return;
    // Core since GL 3.3; an older context answers "n/d".
    _has_timer_query = epoxy_gl_version() >= 33 || epoxy_has_gl_extension("GL_ARB_timer_query");
    if (_has_timer_query) glGenQueries(GLsizei(TIMER_QUERIES), _queries.data());
}

bool Renderer::_timing_begin() {
    if (!_has_timer_query) return false;
    // The oldest query is read once its answer is there, never waited for.
    const unsigned q = _queries[_query_next];
    // A slot that was never begun has no result to ask for.
    if (_query_pending[_query_next]) {
        GLint available = 0;
        glGetQueryObjectiv(q, GL_QUERY_RESULT_AVAILABLE, &available);
        // The slot is not advanced either, so the next frame asks the same query again.
        if (!available) return false;  // this frame goes unmeasured on the card
        GLuint64 ns = 0;
        glGetQueryObjectui64v(q, GL_QUERY_RESULT, &ns);
        // Nanoseconds to milliseconds: 4200000 becomes 4.2.
        _gpu_ms = double(ns) / 1e6;
    }
    // GL allows one active GL_TIME_ELAPSED query at a time, so nothing drawn in the frame may
    // begin its own.
    glBeginQuery(GL_TIME_ELAPSED, q);
    _query_pending[_query_next] = true;
    return true;
}

void Renderer::_timing_end(uint64_t start_usec, bool began) {
    _cpu_ms = double(Clock::ticks_usec() - start_usec) / 1000.0;
    if (!began) return;
    glEndQuery(GL_TIME_ELAPSED);
    // Moves on only after a query really ran. The slots go 0, 1, 2, 0, so the next one is always
    // the oldest.
    _query_next = (_query_next + 1) % TIMER_QUERIES;
}

void Renderer::render_frame(SceneTree& tree) {
    const uint64_t start_usec = _timing ? Clock::ticks_usec() : 0;
    const bool began = _timing && _timing_begin();
    Hooks& h = hooks();
    // The swap waits until here because making or freeing a pass needs the GL context. The old
    // pass is destroyed before the new one is made.
    if (_pass_3d_generation != h.pass_3d_generation) {
        _pass_3d.reset();
        if (h.pass_3d) _pass_3d = h.pass_3d();
        _pass_3d_generation = h.pass_3d_generation;
    }
    _textures->collect();

    const RenderViewport vp = _viewport ? _viewport() : RenderViewport{};
    // capture_frame() reads back exactly this size.
    _last_viewport = vp;
    _draw_calls = _draw_calls_2d = 0;
    _primitives = 0;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, vp.drawable.x, vp.drawable.y);
    // glClear is limited by the scissor box and the write masks, and passes of the previous frame
    // may have left them set; the sky, for one, leaves depth writes off.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glDepthMask(GL_TRUE);
    glStencilMask(0xFF);
    glClearColor(clear_color.r, clear_color.g, clear_color.b, clear_color.a);
    glClearDepthf(1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);

    if (_pass_3d) {
        _draw_calls += _pass_3d->render(tree, vp, *_textures);
        _primitives += _pass_3d->primitives();
        // The 3D pass may end on another framebuffer or viewport, and the 2D list must land on the
        // window.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(0, 0, vp.drawable.x, vp.drawable.y);
    }

    if (h.canvas) {
        h.canvas(_draw_list);
        _draw_calls_2d = _canvas->draw(_draw_list, vp, *_textures);
    } else if (h.canvas_view) {
        if (const DrawList* list = h.canvas_view())
            _draw_calls_2d = _canvas->draw(*list, vp, *_textures);
    }
    _draw_calls += _draw_calls_2d;
    if (_draw_calls_2d > 0) _primitives += _canvas->triangles();
    // Textures dropped by the interface must not live on in last frame's list.
    _draw_list.clear();
    // Ends before the readbacks below, so copying and encoding a frame do not count in its times.
    if (_timing) _timing_end(start_usec, began);

    // One warning for the first broken frame: the log must not fill with one line a frame.
    if (const GLenum error = glGetError(); error != GL_NO_ERROR) {
        // Bounded: a lost context may keep answering with an error.
        for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
        }
        if (!_warned_gl_error)
            log_warning(vformat("[Renderer] GL error 0x%x in a frame.", int64_t(error)));
        // Never reset, so later errors of this renderer are cleared without a message.
        _warned_gl_error = true;
    }

    if (!_frame_copies.empty()) {
        const Image copy = capture_frame();
        // The list is emptied before anyone is answered, so a request made while resolving waits
        // for the next frame instead of changing the list being walked.
        std::vector<Completion<Image>> waiting = std::move(_frame_copies);
        _frame_copies.clear();
        for (Completion<Image>& c : waiting) c.resolve(copy);
    }
    if (!_screenshot_path.empty()) {
        const std::string path = std::move(_screenshot_path);
        // A moved-from string has no guaranteed content; clearing it makes
        // has_screenshot_request() false again.
        _screenshot_path.clear();
        const Image shot = capture_frame();
        if (shot.is_empty())
            log_warning("[Renderer] No frame to save to " + path);
        else if (save_png(shot, path))
            log("[Renderer] Screenshot saved to " + path);
    }
}

// An empty path is the same as no request.
void Renderer::request_screenshot(const std::string& path) {
    _screenshot_path = path;
}

Completion<Image> Renderer::copy_next_frame() {
    Completion<Image> copy;
    // The stored copy is the one resolved later, so the caller's copy has to share its state.
    _frame_copies.push_back(copy);
    return copy;
}

Image Renderer::capture_frame() const {
    const int w = _last_viewport.drawable.x, h = _last_viewport.drawable.y;
    // A window without area, such as a minimised one, gives an empty image, which the screenshot
    // code reports instead of saving.
    if (w <= 0 || h <= 0) return {};
    Bytes pixels(size_t(w) * size_t(h) * 4);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    glReadBuffer(GL_BACK);
    // Rows are packed without padding, to match the buffer's size of w * h * 4.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // GL reads bottom row first; images are top row first. A window is opaque whatever alpha
    // the blending left in the framebuffer.
    const size_t row = size_t(w) * 4;
    Bytes flipped(pixels.size());
    // With h = 3, output row 0 takes row 2, row 1 stays, and row 2 takes row 0.
    for (int y = 0; y < h; ++y)
        std::memcpy(flipped.data() + size_t(y) * row, pixels.data() + size_t(h - 1 - y) * row, row);
    for (size_t i = 3; i < flipped.size(); i += 4) flipped[i] = 255;
    return Image::create_from_data(w, h, Image::FORMAT_RGBA8, std::move(flipped));
}

}  // namespace engine

/*
 * Opens an SDL window with a GL context and a renderer, and serves it to the engine as its
 * Display. SdlDisplay::create builds in a fixed order: video subsystem, GL attributes, window,
 * context, renderer; a step that fails logs or returns nullptr, and the destructor takes down
 * whatever was built. In each frame the main loop calls poll_events, which turns SDL's queue into
 * engine events through the mapper, and later present. The mapper scales touches by the window
 * size, so that size is passed on at creation, in set_size and on resize events.
 */
#include "engine/platform/sdl_display.h"

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/platform/label_text.h"
#include "engine/platform/sdl_event_mapper.h"
#include "engine/render/gl_context.h"
#include "engine/render/renderer.h"

namespace engine {

namespace {

// SDL keeps one last message that later calls may overwrite, so read it right after the call that
// failed.
std::string sdl_error() {
    const char* e = SDL_GetError();
    return e && *e ? e : "unknown error";
}

// No default case, so a compiler can point out a shape added to the enum and not here. The return
// after the switch covers values outside the enum.
SDL_SystemCursor system_cursor(CursorShape shape) {
    switch (shape) {
        case CursorShape::ARROW:
            return SDL_SYSTEM_CURSOR_ARROW;
        case CursorShape::IBEAM:
            return SDL_SYSTEM_CURSOR_IBEAM;
        case CursorShape::POINTING_HAND:
            return SDL_SYSTEM_CURSOR_HAND;
        case CursorShape::CROSS:
            return SDL_SYSTEM_CURSOR_CROSSHAIR;
        case CursorShape::WAIT:
            return SDL_SYSTEM_CURSOR_WAIT;
        case CursorShape::BUSY:
            return SDL_SYSTEM_CURSOR_WAITARROW;
        case CursorShape::MOVE:
            return SDL_SYSTEM_CURSOR_SIZEALL;
        case CursorShape::FORBIDDEN:
            return SDL_SYSTEM_CURSOR_NO;
        case CursorShape::VSIZE:
            return SDL_SYSTEM_CURSOR_SIZENS;
        case CursorShape::HSIZE:
            return SDL_SYSTEM_CURSOR_SIZEWE;
        case CursorShape::BDIAGSIZE:
            return SDL_SYSTEM_CURSOR_SIZENESW;
        case CursorShape::FDIAGSIZE:
            return SDL_SYSTEM_CURSOR_SIZENWSE;
    }
    return SDL_SYSTEM_CURSOR_ARROW;
}

// SDL stores these attributes globally and reads them when a window or context is made, so this
// must run before either. All four are set each time, or a second attempt would inherit the first
// one's: the forward-compatible flag belongs to desktop GL and is cleared for GLES.
bool set_api(bool gles) {
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK,
                        gles ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gles ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_FLAGS, gles ? 0 : SDL_GL_CONTEXT_FORWARD_COMPATIBLE_FLAG);
    return gles;
}

const char* api_name(bool gles) {
    return gles ? "OpenGL ES 3.0" : "OpenGL 3.3";
}

// Desktop GL 3.3 core, else GLES 3.0 (or the other way round when GLES comes first).
SDL_GLContext create_context(SDL_Window* window, bool gles_first) {
    std::string errors;
    // With gles_first true this tries GLES 3.0, then GL 3.3. A first failure is logged only if the
    // second attempt fails as well.
    for (bool gles : {gles_first, !gles_first}) {
        set_api(gles);
        if (SDL_GLContext c = SDL_GL_CreateContext(window)) return c;
        // The message is taken now, before the next attempt can replace it.
        errors += std::string(errors.empty() ? "" : ", ") + api_name(gles) + ": " + sdl_error();
    }
    log_warning("[Display] No GL context (" + errors + ").");
    return nullptr;
}

}  // namespace

std::unique_ptr<SdlDisplay> SdlDisplay::create(const Options& options) {
    // The phone's back button arrives as a key instead of closing the program; the system's
    // input method shows its own candidate list, and long compositions come whole.
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    // A failed start leaves nothing to shut down. After a successful one, each exit must be
    // matched by SDL_QuitSubSystem: by hand until d exists, by its destructor afterwards.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        log_warning("[Display] No window system (" + sdl_error() + ").");
        return nullptr;
    }
    // With no display server SDL falls back to drivers that show nothing; a run that nobody
    // can see is a headless run, unless SDL_VIDEODRIVER asked for one of them by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // asked is null when the variable is unset, so it is tested before the comparison.
    // SDL_VIDEODRIVER=dummy with the dummy driver goes on and opens a window.
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        log_warning("[Display] No window system (only SDL's " + driver + " driver).");
        return nullptr;
    }
    // The constructor is private, out of std::make_unique's reach. From here on, returning nullptr
    // destroys d, which cleans up.
    std::unique_ptr<SdlDisplay> d(new SdlDisplay());
    // On X11 the API decides how the window is made: say which one comes first.
    set_api(options.gles_first);
    // Requests for the framebuffer, which SDL reads when it creates the window; set later they
    // would not affect it.
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 8);

    // One bad side replaces both: 0x600 becomes 1280x720.
    Vector2i size = options.size;
    if (size.x < 1 || size.y < 1) {
        log_warning(vformat("[Display] Ignoring size %dx%d.", size.x, size.y));
        size = {1280, 720};
    }
    // With high DPI allowed, the drawable may have more pixels than the window has units; the
    // renderer's viewport therefore carries both sizes.
    uint32_t flags = SDL_WINDOW_OPENGL | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    d->_window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                  SDL_WINDOWPOS_CENTERED, size.x, size.y, flags);
    if (!d->_window) {
        log_warning("[Display] Cannot open a window (" + sdl_error() + ").");
        return nullptr;
    }
    d->_context = create_context(d->_window, options.gles_first);
    if (!d->_context) return nullptr;
    if (SDL_GL_MakeCurrent(d->_window, d->_context) != 0) {
        log_warning("[Display] Cannot use the GL context (" + sdl_error() + ").");
        return nullptr;
    }
    if (!GlContext::init_current()) return nullptr;
    // The swap interval belongs to the current context, so this has to come after
    // SDL_GL_MakeCurrent.
    d->set_vsync(options.vsync);
    SdlDisplay* self = d.get();
    // The sizes are read at each call, so a resize needs no notice to the renderer. The raw
    // pointer holds because the display owns the renderer and destroys it first, and returning the
    // unique_ptr does not move the object.
    d->_renderer = Renderer::create([self] {
        return RenderViewport{self->size(), self->drawable_size()};
    });
    if (!d->_renderer) return nullptr;
    install_label_text();
    // Read back from the window: fullscreen or the window system may have given another size than
    // the one asked for.
    d->_mapper->set_window_size(d->size());
    return d;
}

SdlDisplay::SdlDisplay() : _mapper(std::make_unique<SdlEventMapper>()) {}

// The order matters: the renderer is destroyed while its context is current, then the context
// goes, then the window, and the video subsystem last. Members may still be null when create gave
// up halfway, hence the checks.
SdlDisplay::~SdlDisplay() {
    if (_context && _window) SDL_GL_MakeCurrent(_window, _context);
    _renderer.reset();
    GlContext::release_current();
    if (_context) SDL_GL_DeleteContext(_context);
    for (SDL_Cursor* c : _cursors)
        if (c) SDL_FreeCursor(c);
    if (_window) SDL_DestroyWindow(_window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

std::string SdlDisplay::title() const {
    return SDL_GetWindowTitle(_window);
}

void SdlDisplay::set_title(const std::string& title) {
    SDL_SetWindowTitle(_window, title.c_str());
}

Vector2i SdlDisplay::size() const {
    int w = 0, h = 0;
    SDL_GetWindowSize(_window, &w, &h);
    return {w, h};
}

void SdlDisplay::set_size(Vector2i size) {
    if (size.x < 1 || size.y < 1) {
        log_warning(vformat("[Display] Ignoring size %dx%d.", size.x, size.y));
        return;
    }
    SDL_SetWindowSize(_window, size.x, size.y);
    // The mapper gets the size the window reports, not the one requested. The parameter hides the
    // method, so this-> is needed.
    _mapper->set_window_size(this->size());
}

bool SdlDisplay::is_resizable() const {
    return SDL_GetWindowFlags(_window) & SDL_WINDOW_RESIZABLE;
}

void SdlDisplay::set_resizable(bool resizable) {
    SDL_SetWindowResizable(_window, resizable ? SDL_TRUE : SDL_FALSE);
}

bool SdlDisplay::is_fullscreen() const {
    return SDL_GetWindowFlags(_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP);
}

bool SdlDisplay::has_focus() const {
    return (SDL_GetWindowFlags(_window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// The desktop kind of fullscreen keeps the screen's video mode and stretches the window over it; 0
// goes back to a window.
void SdlDisplay::set_fullscreen(bool fullscreen) {
    if (SDL_SetWindowFullscreen(_window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
        log_warning("[Display] Cannot change fullscreen (" + sdl_error() + ").");
}

void SdlDisplay::set_vsync(bool vsync) {
    // Remembers the request, so is_vsync reports what was asked for even when the driver refuses.
    _vsync = vsync;
    // Some drivers (a virtual screen) cannot change it; frames are then simply not tied to it.
    if (SDL_GL_SetSwapInterval(vsync ? 1 : 0) != 0)
        log(vformat("[Display] The driver keeps its own vsync (%s).", sdl_error().c_str()));
}

// 0.0 stands for unknown: the window's display can't be found, its mode can't be read, or SDL
// reports no rate.
double SdlDisplay::refresh_rate() const {
    SDL_DisplayMode mode{};
    const int index = SDL_GetWindowDisplayIndex(_window);
    if (index < 0 || SDL_GetCurrentDisplayMode(index, &mode) != 0) return 0.0;
    return mode.refresh_rate > 0 ? double(mode.refresh_rate) : 0.0;
}

// In pixels, where size() is in window units: on a double-density screen a 1280x720 window can
// have a 2560x1440 drawable.
Vector2i SdlDisplay::drawable_size() const {
    int w = 0, h = 0;
    SDL_GL_GetDrawableSize(_window, &w, &h);
    return {w, h};
}

// Empties the whole queue even after a quit, so events behind it still reach the caller and their
// heap text is freed.
bool SdlDisplay::poll_events(std::vector<InputEventRef>& events) {
    bool quit = false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        if (_mapper->map(e, events)) quit = true;
        // SDL hands long compositions over on the heap.
        if (e.type == SDL_TEXTEDITING_EXT) SDL_free(e.editExt.text);
    }
    return quit;
}

// With vsync on, the swap may wait for the screen's refresh, which then paces the main loop.
void SdlDisplay::present() {
    SDL_GL_SwapWindow(_window);
}

std::string SdlDisplay::clipboard_get() const {
    char* text = SDL_GetClipboardText();
    // SDL hands over an allocated copy, so it is copied again before being freed. SDL_free accepts
    // null.
    std::string out = text ? text : "";
    SDL_free(text);
    return out;
}

void SdlDisplay::clipboard_set(const std::string& text) {
    if (SDL_SetClipboardText(text.c_str()) != 0)
        log_warning("[Display] Cannot set the clipboard (" + sdl_error() + ").");
}

// Each system cursor is created the first time it is asked for and kept until the destructor. If
// creation fails the pointer keeps its look, the shape is still recorded, and the next call tries
// again.
void SdlDisplay::set_cursor_shape(CursorShape shape) {
    const size_t i = size_t(shape);
    if (i >= _cursors.size()) return;
    if (!_cursors[i]) _cursors[i] = SDL_CreateSystemCursor(system_cursor(shape));
    if (_cursors[i]) SDL_SetCursor(_cursors[i]);
    _cursor_shape = shape;
}

}  // namespace engine

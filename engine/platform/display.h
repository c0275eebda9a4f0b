#pragma once
// The seam between the engine and the window: what the game may ask of a window, whichever
// backend provides it, and the headless stand-in used with --headless and by tests.

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/input/input_event.h"

namespace engine {

class Renderer;

// Pointer shapes a window can show; headless displays only remember the last one.
enum class CursorShape {
    ARROW,
    IBEAM,
    POINTING_HAND,
    CROSS,
    WAIT,
    BUSY,
    MOVE,
    FORBIDDEN,
    VSIZE,
    HSIZE,
    BDIAGSIZE,  // bottom-left to top-right
    FDIAGSIZE,  // top-left to bottom-right
};

class Display {
public:
    virtual ~Display() = default;

    virtual std::string title() const = 0;
    virtual void set_title(const std::string& title) = 0;
    // In window pixels.
    virtual Vector2i size() const = 0;
    virtual void set_size(Vector2i size) = 0;
    virtual bool is_resizable() const = 0;
    virtual void set_resizable(bool resizable) = 0;
    virtual bool is_fullscreen() const = 0;
    virtual void set_fullscreen(bool fullscreen) = 0;
    virtual bool is_vsync() const = 0;
    virtual void set_vsync(bool vsync) = 0;
    // Of the screen the window is on, in Hz; 0 when unknown.
    virtual double refresh_rate() const = 0;
    // True when nothing is shown (no window, no GL).
    virtual bool is_headless() const = 0;
    // The window has the keyboard focus (a display without a window always has).
    virtual bool has_focus() const { return true; }

    // The one factor the whole interface is scaled by. Not positive or not finite: ignored.
    float content_scale() const { return _content_scale; }
    void set_content_scale(float scale);

    // Appends the events that arrived since the last call; true when the user asked to quit
    // (closed the window).
    virtual bool poll_events(std::vector<InputEventRef>& events) = 0;
    // Shows the frame just drawn.
    virtual void present() = 0;

    // The framebuffer in pixels; larger than size() on high-density screens.
    virtual Vector2i drawable_size() const { return size(); }
    // What draws the frames; nullptr when nothing is shown.
    virtual Renderer* renderer() { return nullptr; }

    // UTF-8 text of the system clipboard; empty when it holds none.
    virtual std::string clipboard_get() const { return {}; }
    virtual void clipboard_set(const std::string& text) { (void)text; }
    virtual CursorShape cursor_shape() const { return CursorShape::ARROW; }
    virtual void set_cursor_shape(CursorShape shape) { (void)shape; }

    // nullptr until one is set.
    static Display* get();
    static void set(std::unique_ptr<Display> display);

private:
    float _content_scale = 1.0f;
};

// A display without a window, for --headless runs and tests: it keeps what it is told, and
// its events and quit request come from code, like a scripted device.
class HeadlessDisplay : public Display {
public:
    explicit HeadlessDisplay(Vector2i size = {1280, 720});

    std::string title() const override { return _title; }
    void set_title(const std::string& title) override { _title = title; }
    Vector2i size() const override { return _size; }
    // Sides below 1 are ignored with a warning.
    void set_size(Vector2i size) override;
    bool is_resizable() const override { return _resizable; }
    void set_resizable(bool resizable) override { _resizable = resizable; }
    bool is_fullscreen() const override { return _fullscreen; }
    void set_fullscreen(bool fullscreen) override { _fullscreen = fullscreen; }
    bool is_vsync() const override { return _vsync; }
    void set_vsync(bool vsync) override { _vsync = vsync; }
    double refresh_rate() const override { return _refresh_rate; }
    bool is_headless() const override { return true; }

    bool poll_events(std::vector<InputEventRef>& events) override;
    void present() override { ++_presented; }

    // Kept in memory, so copy and paste work between controls in tests.
    std::string clipboard_get() const override { return _clipboard; }
    void clipboard_set(const std::string& text) override { _clipboard = text; }
    CursorShape cursor_shape() const override { return _cursor; }
    void set_cursor_shape(CursorShape shape) override { _cursor = shape; }

    // What a real screen and user would provide.
    void set_refresh_rate(double hz) { _refresh_rate = hz; }
    // Delivered by the next poll_events.
    void push_event(InputEventRef event);
    void request_quit() { _quit = true; }
    uint64_t presented_frames() const { return _presented; }

private:
    std::string _title, _clipboard;
    CursorShape _cursor = CursorShape::ARROW;
    Vector2i _size;
    bool _resizable = true, _fullscreen = false, _vsync = true, _quit = false;
    double _refresh_rate = 0.0;
    std::deque<InputEventRef> _pending;
    uint64_t _presented = 0;
};

}  // namespace engine

#pragma once
// The real window: SDL2 with an OpenGL 3.3 core context (OpenGL ES 3.0 where that is all
// there is), its events as engine input, clipboard and pointer shapes, and the renderer that
// draws into it.

#include <array>
#include <memory>
#include <string>

#include "engine/platform/display.h"

// SDL stays out of this header (the game includes it to open its window), so its types are
// only named here.
struct SDL_Window;
struct SDL_Cursor;

namespace engine {

class SdlEventMapper;

class SdlDisplay : public Display {
public:
    struct Options {
        std::string title;
        Vector2i size{1280, 720};
        bool resizable = true;
        bool fullscreen = false;
        bool vsync = true;
        // GLES 3.0 before desktop GL (phones; tests that check our shaders on GLES).
        bool gles_first = false;
    };

    // nullptr, with a warning that says why, when no window or GL context can be had (no
    // display server, GL too old).
    static std::unique_ptr<SdlDisplay> create(const Options& options);
    ~SdlDisplay() override;

    std::string title() const override;
    void set_title(const std::string& title) override;
    Vector2i size() const override;
    // Sides below 1 are ignored with a warning.
    void set_size(Vector2i size) override;
    bool is_resizable() const override;
    void set_resizable(bool resizable) override;
    bool is_fullscreen() const override;
    void set_fullscreen(bool fullscreen) override;
    bool is_vsync() const override { return _vsync; }
    void set_vsync(bool vsync) override;
    double refresh_rate() const override;
    bool is_headless() const override { return false; }
    bool has_focus() const override;

    bool poll_events(std::vector<InputEventRef>& events) override;
    void present() override;

    Vector2i drawable_size() const override;
    Renderer* renderer() override { return _renderer.get(); }

    std::string clipboard_get() const override;
    void clipboard_set(const std::string& text) override;
    CursorShape cursor_shape() const override { return _cursor_shape; }
    void set_cursor_shape(CursorShape shape) override;

private:
    SdlDisplay();

    SDL_Window* _window = nullptr;
    void* _context = nullptr;  // SDL_GLContext
    std::unique_ptr<Renderer> _renderer;
    std::unique_ptr<SdlEventMapper> _mapper;
    bool _vsync = true;
    CursorShape _cursor_shape = CursorShape::ARROW;
    std::array<SDL_Cursor*, size_t(CursorShape::FDIAGSIZE) + 1> _cursors{};
};

}  // namespace engine

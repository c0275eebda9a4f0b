#pragma once
// WindowedGui: a Gui shown in the window. The Display, when there is one, is its host (size,
// content scale, clipboard) and every renderer draws its frame. The program and the tests that
// show an interface use it.

#include "engine/gui/gui.h"
#include "engine/gui/gui_host.h"
#include "engine/platform/display.h"
#include "engine/render/renderer.h"

namespace engine {

class WindowedGui : public Gui {
public:
    // The Display must outlive this Gui; nullptr leaves size, scale and clipboard to the Gui.
    explicit WindowedGui(SceneTree& tree, Display* display = Display::get())
        : Gui(tree), _host(display) {
        if (display) set_host(&_host);
        _s_current = this;
        // The backend draws the interface's own list: no copy of it a frame.
        Renderer::set_canvas_source(nullptr);
        Renderer::set_canvas_view([this]() -> const DrawList* { return &frame(); });
    }
    ~WindowedGui() override {
        set_host(nullptr);
        // A newer interface may have taken the renderer meanwhile.
        if (_s_current == this) {
            _s_current = nullptr;
            Renderer::set_canvas_view(nullptr);
        }
    }

private:
    struct DisplayHost : GuiHost {
        explicit DisplayHost(Display* d) : display(d) {}
        Vector2i window_size() const override { return display->size(); }
        float content_scale() const override { return display->content_scale(); }
        void set_content_scale(float scale) override { display->set_content_scale(scale); }
        std::string clipboard_get() const override { return display->clipboard_get(); }
        void clipboard_set(const std::string& text) override { display->clipboard_set(text); }
        Display* display;
    };

    DisplayHost _host;
    static inline WindowedGui* _s_current = nullptr;
};

}  // namespace engine

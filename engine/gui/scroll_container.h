#pragma once
// ScrollContainer: shows part of one larger child and scrolls it with scroll bars, the wheel,
// or ensure_control_visible(). The child is never squeezed below its minimum size.

#include "engine/gui/container.h"

namespace engine {

class ScrollBar;

class ScrollContainer : public Container {
public:
    enum ScrollMode {
        SCROLL_MODE_DISABLED,
        SCROLL_MODE_AUTO,
        SCROLL_MODE_SHOW_ALWAYS,
        SCROLL_MODE_SHOW_NEVER
    };

    ScrollContainer();

    void set_horizontal_scroll_mode(ScrollMode m);
    void set_vertical_scroll_mode(ScrollMode m);
    ScrollMode get_vertical_scroll_mode() const { return _v_mode; }
    void set_h_scroll(float v);
    float get_h_scroll() const;
    void set_v_scroll(float v);
    float get_v_scroll() const;
    ScrollBar* get_h_scroll_bar() const { return _hbar; }
    ScrollBar* get_v_scroll_bar() const { return _vbar; }
    // Scrolls so that a descendant's rectangle is in view.
    void ensure_control_visible(Control* c);
    // The scrolled child (the first one that is not a scroll bar), or nullptr.
    Control* get_content() const;

protected:
    Vector2 _get_minimum_size() const override;
    void _sort_children() override;
    void _draw() override;
    void _gui_input(const InputEvent& event) override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("ScrollContainer");
        Container::_theme_types(out);
    }

private:
    ScrollMode _h_mode = SCROLL_MODE_AUTO, _v_mode = SCROLL_MODE_AUTO;
    ScrollBar* _hbar = nullptr;
    ScrollBar* _vbar = nullptr;
};

}  // namespace engine

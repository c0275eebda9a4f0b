#pragma once
// Window: an embedded window drawn on the canvas, with a themed border, a title bar that drags
// it and a close mark. Its children fit inside the border's content margins. Shown with
// popup() it may be exclusive (modal): nothing else takes the mouse or the keys until it closes.
// An open popup takes the keyboard focus (itself or its first focusable control) and hands it
// back when it closes.

#include <string>

#include "engine/gui/container.h"

namespace engine {

class Window : public Container {
public:
    Window();

    void set_title(const std::string& title);
    const std::string& get_title() const { return _title; }
    // No border and no title bar (popups).
    void set_borderless(bool on);
    bool is_borderless() const { return _borderless; }
    void set_exclusive(bool on) { _exclusive = on; }
    bool is_exclusive() const { return _exclusive; }

    // Shows it at rect (canvas units; no area keeps the current size, at least the minimum).
    void popup(const Rect2& rect = Rect2());
    // Shows it in the middle of the canvas, at least min_size.
    void popup_centered(Vector2 min_size = Vector2(0.0f));
    // Whether it is open as a popup (in the interface's popup stack).
    bool is_popup_open() const { return _open; }

    Signal<> close_requested;  // the close mark was clicked
    Signal<> about_to_popup;
    Signal<> popup_hide;

protected:
    Vector2 _get_minimum_size() const override;
    void _sort_children() override;
    void _draw() override;
    void _gui_input(const InputEvent& event) override;
    void _notification(int what) override;
    bool has_point(Vector2 local) const override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("Window");
        Container::_theme_types(out);
    }
    // Popups close when the pointer goes down outside them.
    virtual bool _closes_on_outside_click() const { return false; }
    float _title_height() const;
    Rect2 _close_rect() const;
    std::shared_ptr<const StyleBox> _border() const;

private:
    std::string _title;
    bool _borderless = false;
    bool _exclusive = false;
    bool _open = false;
    bool _dragging = false;
    Vector2 _drag_offset{0.0f};
    Weak<Control> _focus_before;
};

// Popup: a borderless window that closes when the user clicks elsewhere or presses Escape.
class Popup : public Window {
public:
    Popup();

protected:
    bool _closes_on_outside_click() const override { return true; }
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("Popup");
        Window::_theme_types(out);
    }
};

}  // namespace engine

#pragma once
// TextureRect: shows a texture in its rectangle, stretched, tiled, or scaled keeping its aspect.

#include "engine/gui/control.h"

namespace engine {

class TextureRect : public Control {
public:
    // How the minimum size follows the texture: its own size, or nothing (the layout decides).
    enum ExpandMode { EXPAND_KEEP_SIZE, EXPAND_IGNORE_SIZE };
    enum StretchMode {
        STRETCH_SCALE,
        STRETCH_TILE,
        STRETCH_KEEP,
        STRETCH_KEEP_CENTERED,
        STRETCH_KEEP_ASPECT,
        STRETCH_KEEP_ASPECT_CENTERED,
        STRETCH_KEEP_ASPECT_COVERED,
    };

    TextureRect() : Control("TextureRect") { set_mouse_filter(MOUSE_FILTER_PASS); }

    void set_texture(TextureRef t);
    const TextureRef& get_texture() const { return _texture; }
    void set_expand_mode(ExpandMode m);
    void set_stretch_mode(StretchMode m);
    void set_flip_h(bool on);
    void set_flip_v(bool on);
    // Where the texture lands inside the rectangle for the stretch mode (what _draw draws).
    Rect2 get_draw_rect() const;

protected:
    Vector2 _get_minimum_size() const override;
    void _draw() override;
    void _theme_types(std::vector<std::string>& out) const override {
        out.push_back("TextureRect");
        Control::_theme_types(out);
    }

private:
    TextureRef _texture;
    ExpandMode _expand = EXPAND_KEEP_SIZE;
    StretchMode _stretch = STRETCH_SCALE;
    bool _flip_h = false, _flip_v = false;
};

}  // namespace engine

#pragma once
// Style boxes: how a panel or a button's background is drawn, and how far its content keeps
// from the edges.

#include <memory>

#include "engine/core/math.h"
#include "engine/gui/rect2.h"

namespace engine {

class StyleBox {
public:
    virtual ~StyleBox() = default;
    // Content margins by side (Control::Side order: left, top, right, bottom).
    float content_margin[4] = {0, 0, 0, 0};
    void set_content_margin_all(float m) {
        for (float& c : content_margin) c = m;
    }
    // The room the content loses: content margins (at least the borders, for a flat box).
    virtual float get_margin(int side) const { return content_margin[side]; }
    Vector2 get_minimum_size() const {
        return {get_margin(0) + get_margin(2), get_margin(1) + get_margin(3)};
    }
    Rect2 content_rect(const Rect2& r) const {
        return {r.position + Vector2(get_margin(0), get_margin(1)),
                glm::max(r.size - get_minimum_size(), Vector2(0.0f))};
    }
};

// Draws nothing; keeps only margins.
class StyleBoxEmpty : public StyleBox {
public:
    static std::shared_ptr<StyleBoxEmpty> create() { return std::make_shared<StyleBoxEmpty>(); }
};

// A filled rectangle with borders, rounded corners and a drop shadow.
class StyleBoxFlat : public StyleBox {
public:
    static std::shared_ptr<StyleBoxFlat> create(const Color& bg = Color(0.6f, 0.6f, 0.6f, 1)) {
        auto s = std::make_shared<StyleBoxFlat>();
        s->bg_color = bg;
        return s;
    }

    // The tessellator reuses a box's triangles while every field below compares equal
    // (same_flat in canvas_tessellator.cpp): a new field must be compared there too.
    Color bg_color{0.6f, 0.6f, 0.6f, 1.0f};
    bool draw_center = true;
    int border_width[4] = {0, 0, 0, 0};  // left, top, right, bottom
    Color border_color{0.8f, 0.8f, 0.8f, 1.0f};
    // Blends the border into the background instead of a hard edge.
    bool border_blend = false;
    int corner_radius[4] = {0, 0, 0, 0};  // top-left, top-right, bottom-right, bottom-left
    int corner_detail = 8;                // segments per corner
    // Grows the drawn box beyond the control's rectangle, by side.
    float expand_margin[4] = {0, 0, 0, 0};
    Color shadow_color{0, 0, 0, 0.6f};
    int shadow_size = 0;
    Vector2 shadow_offset{0.0f};
    bool anti_aliased = true;
    float anti_aliasing_size = 1.0f;

    void set_border_width_all(int w) {
        for (int& b : border_width) b = w;
    }
    void set_corner_radius_all(int r) {
        for (int& c : corner_radius) c = r;
    }
    void set_expand_margin_all(float m) {
        for (float& e : expand_margin) e = m;
    }
    // Content margins that were never set fall back to the border widths.
    float get_margin(int side) const override {
        return content_margin[side] >= 0 ? content_margin[side] : float(border_width[side]);
    }

    StyleBoxFlat() { set_content_margin_all(-1.0f); }
};

// A texture stretched as nine patches (corners kept, edges and centre stretched).
class StyleBoxTexture : public StyleBox {
public:
    std::shared_ptr<class Texture> texture;
    float texture_margin[4] = {0, 0, 0, 0};
    Color modulate{1, 1, 1, 1};
    bool draw_center = true;
};

}  // namespace engine

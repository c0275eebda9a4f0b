#pragma once
// One drawing instruction a control recorded, in the control's own units and coordinates.
// The interface turns the records of all visible controls into triangles each frame; tests read
// them to check what a control shows.

#include <memory>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/texture.h"
#include "engine/gui/gui_enums.h"
#include "engine/gui/rect2.h"

namespace engine {

class Font;
class StyleBox;

struct DrawRecord {
    enum Kind { LINE, POLYLINE, ARC, POLYGON, CIRCLE, RECT, STYLE_BOX, TEXT, TEXTURE_RECT };
    Kind kind = RECT;
    Color color;
    bool antialiased = true;

    // LINE (two points), POLYLINE, ARC (after tessellation) and POLYGON.
    std::vector<Vector2> points;
    float width = 1.0f;   // lines and outlines; < 0 means a hairline of 1 pixel
    bool filled = true;   // RECT and CIRCLE
    bool closed = false;  // POLYLINE

    // CIRCLE and ARC.
    Vector2 center{0.0f};
    float radius = 0.0f;
    float start_angle = 0.0f, end_angle = 0.0f;

    // RECT, STYLE_BOX, TEXTURE_RECT.
    Rect2 rect;
    std::shared_ptr<const StyleBox> style_box;
    TextureRef texture;
    Rect2 region;  // texture pixels (a negative size flips); zero size: the whole texture
    bool tile = false;

    // TEXT: one line of text with its baseline starting at `position`.
    Vector2 position{0.0f};
    std::string text;
    std::shared_ptr<Font> font;
    int font_size = 16;
    int outline_size = 0;  // an outline this many units wide is drawn under the glyphs
    Color outline_color;

    bool operator==(const DrawRecord&) const = default;
};

}  // namespace engine

/*
 * Turns each draw call into a DrawRecord appended to _records, without rendering anything itself.
 * A draw method fills the fields its kind needs, leaves the rest at the record's defaults and
 * passes the record to _record, so the list keeps call order. A null style box, a null texture or
 * empty text adds no record. Redraw requests and material changes go through _mark_redraw instead
 * and leave the list alone.
 */
#include "engine/gui/control.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/font.h"
#include "engine/gui/style_box.h"

namespace engine {

// --- drawing ------------------------------------------------------------------------------------

void Control::queue_redraw() {
    // _redraw is set on top of the mark, whereas a new material, a plain move or a clipping change
    // calls _mark_redraw alone.
    _redraw = true;
    _mark_redraw();
}

void Control::set_material(CanvasMaterialRef material) {
    _material = std::move(material);
    _mark_redraw();
}

void Control::_record(DrawRecord rec) {
    _records.push_back(std::move(rec));
}

void Control::draw_line(Vector2 from, Vector2 to, const Color& color, float width,
                        bool antialiased) {
    DrawRecord r;
    r.kind = DrawRecord::LINE;
    r.points = {from, to};
    r.color = color;
    r.width = width;
    r.antialiased = antialiased;
    _record(std::move(r));
}

// The points are copied, so the caller may reuse its vector at once. A closed line is stored as a
// flag; the first point is not repeated at the end.
void Control::draw_polyline(const std::vector<Vector2>& points, const Color& color, float width,
                            bool antialiased, bool closed) {
    DrawRecord r;
    r.kind = DrawRecord::POLYLINE;
    r.points = points;
    r.color = color;
    r.width = width;
    r.antialiased = antialiased;
    r.closed = closed;
    _record(std::move(r));
}

// Angles are in radians. The curve is flattened here into evenly spaced points that include both
// ends: 5 points from 0 to pi lie pi/4 apart.
void Control::draw_arc(Vector2 center, float radius, float start_angle, float end_angle,
                       int point_count, const Color& color, float width, bool antialiased) {
    DrawRecord r;
    r.kind = DrawRecord::ARC;
    r.center = center;
    r.radius = radius;
    r.start_angle = start_angle;
    r.end_angle = end_angle;
    r.color = color;
    r.width = width;
    r.antialiased = antialiased;
    // The lower bound keeps the divisor point_count - 1 from being zero, so a request for 1 point
    // yields the two end points; the upper bound limits the size of the record.
    point_count = std::clamp(point_count, 2, 4096);
    for (int i = 0; i < point_count; ++i) {
        const float a = start_angle + (end_angle - start_angle) * float(i) / float(point_count - 1);
        r.points.push_back(center + Vector2(std::cos(a), std::sin(a)) * radius);
    }
    _record(std::move(r));
}

void Control::draw_colored_polygon(const std::vector<Vector2>& points, const Color& color,
                                   bool antialiased) {
    DrawRecord r;
    r.kind = DrawRecord::POLYGON;
    r.points = points;
    r.color = color;
    r.antialiased = antialiased;
    _record(std::move(r));
}

void Control::draw_circle(Vector2 center, float radius, const Color& color, bool filled,
                          float width, bool antialiased) {
    DrawRecord r;
    r.kind = DrawRecord::CIRCLE;
    r.center = center;
    r.radius = radius;
    r.color = color;
    r.filled = filled;
    r.width = width;
    r.antialiased = antialiased;
    _record(std::move(r));
}

void Control::draw_rect(const Rect2& rect, const Color& color, bool filled, float width,
                        bool antialiased) {
    DrawRecord r;
    r.kind = DrawRecord::RECT;
    r.rect = rect;
    r.color = color;
    r.filled = filled;
    r.width = width;
    r.antialiased = antialiased;
    _record(std::move(r));
}

void Control::draw_style_box(const std::shared_ptr<const StyleBox>& style_box, const Rect2& rect) {
    if (!style_box) return;
    DrawRecord r;
    r.kind = DrawRecord::STYLE_BOX;
    r.style_box = style_box;
    r.rect = rect;
    _record(std::move(r));
}

// A null font is replaced by the default one when the call is recorded, not when the record is
// used.
void Control::draw_string(const std::shared_ptr<Font>& font, Vector2 position,
                          std::string_view text, int font_size, const Color& color,
                          int outline_size, const Color& outline_color) {
    if (text.empty()) return;
    DrawRecord r;
    r.kind = DrawRecord::TEXT;
    r.font = font ? font : Font::get_default();
    r.position = position;
    // A string_view does not own its characters, so the record takes a copy that outlives the
    // caller's buffer.
    r.text = std::string(text);
    r.font_size = font_size;
    r.color = color;
    r.outline_size = outline_size;
    r.outline_color = outline_color;
    _record(std::move(r));
}

void Control::draw_texture_rect(const TextureRef& texture, const Rect2& rect, bool tile,
                                const Color& modulate) {
    if (!texture) return;
    DrawRecord r;
    r.kind = DrawRecord::TEXTURE_RECT;
    r.texture = texture;
    r.rect = rect;
    r.tile = tile;
    r.color = modulate;
    _record(std::move(r));
}

// Shares the TEXTURE_RECT kind with draw_texture_rect; this one sets region and leaves tile at its
// default.
void Control::draw_texture_rect_region(const TextureRef& texture, const Rect2& rect,
                                       const Rect2& src_region, const Color& modulate) {
    if (!texture) return;
    DrawRecord r;
    r.kind = DrawRecord::TEXTURE_RECT;
    r.texture = texture;
    r.rect = rect;
    r.region = src_region;
    r.color = modulate;
    _record(std::move(r));
}

}  // namespace engine

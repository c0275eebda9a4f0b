/*
 * Turns draw records into a mesh of triangles in pixels, then copies that mesh into a draw list.
 * build() feeds each record to a Builder, which appends vertices and indices to segments, one per
 * run of equal texture and mask. Indices count from their segment's first vertex, so emit() and
 * the in-place variants can put a mesh anywhere by adding a base. The in-place calls overwrite
 * ranges already in the list and skip the same empty segments as emit(), which keeps the ranges
 * aligned. Flat style boxes also pass through a small memo shared by all builds.
 */
#include "engine/gui/canvas_tessellator.h"

#include <algorithm>
#include <cmath>

#include "engine/gui/font.h"
#include "engine/gui/glyph_atlas.h"
#include "engine/gui/style_box.h"
#include "engine/gui/utf8.h"

namespace engine {

namespace {

constexpr float PI = 3.14159265358979f;

// A quarter turn: the top edge of a clockwise outline, (1, 0), gives (0, -1), which is up on
// screen and so outward. outline_normals() flips the sign for the other winding.
Vector2 perp(Vector2 d) {
    return {d.y, -d.x};
}

Vector2 safe_normalize(Vector2 v) {
    const float l = glm::length(v);
    // The zero vector stands for "no direction": dividing by a length near zero would put
    // infinities or NaN into the vertices. Where two normals are summed, the callers test for it
    // and fall back to one of them.
    return l > 1e-6f ? v / l : Vector2(0.0f);
}

// Half the sum of the edges' cross products, the last point joining the first. With y growing
// downwards a clockwise outline is positive: (0,0), (1,0), (1,1), (0,1) gives 1. The callers use
// the sign alone.
float signed_area(const std::vector<Vector2>& p) {
    float a = 0.0f;
    for (size_t i = 0, n = p.size(); i < n; ++i) {
        const Vector2& u = p[i];
        const Vector2& v = p[(i + 1) % n];
        a += u.x * v.y - v.x * u.y;
    }
    return a * 0.5f;
}

// Ear clipping: triangles of a simple polygon (either winding) as index triples.
void triangulate(const std::vector<Vector2>& p, std::vector<uint32_t>& out) {
    const size_t n = p.size();
    if (n < 3) return;
    std::vector<uint32_t> idx(n);
    for (size_t i = 0; i < n; ++i) idx[i] = uint32_t(i);
    // True for a positive area, which is clockwise on a screen with y growing downwards. What
    // counts is that convex() tests its cross product against the same sign.
    const bool ccw = signed_area(p) > 0.0f;
    auto convex = [&](const Vector2& a, const Vector2& b, const Vector2& c) {
        const float cr = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        // The comparison is strict: three points in a line have a cross product of 0 and make no
        // ear, as their triangle would have no area.
        return ccw ? cr > 0.0f : cr < 0.0f;
    };
    auto inside = [](const Vector2& q, const Vector2& a, const Vector2& b, const Vector2& c) {
        auto side = [](const Vector2& p1, const Vector2& p2, const Vector2& p3) {
            return (p1.x - p3.x) * (p2.y - p3.y) - (p2.x - p3.x) * (p1.y - p3.y);
        };
        const float d1 = side(q, a, b), d2 = side(q, b, c), d3 = side(q, c, a);
        // The point is outside when it lies on different sides of two edges. One on the triangle's
        // own edge has a zero and no mixed signs, so it counts as inside and blocks the ear.
        const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
        return !(neg && pos);
    };
    size_t guard = 0;
    // Each pass cuts one ear and starts the scan again, until three points are left for the fan
    // below. A simple polygon of n points gives n - 2 triangles: a square loses one ear here and
    // gets its second triangle from the fan.
    while (idx.size() > 3 && guard++ < n * n) {
        bool cut = false;
        for (size_t i = 0; i < idx.size(); ++i) {
            const uint32_t a = idx[(i + idx.size() - 1) % idx.size()], b = idx[i],
                           c = idx[(i + 1) % idx.size()];
            if (!convex(p[a], p[b], p[c])) continue;
            bool empty = true;
            for (uint32_t k : idx)
                if (k != a && k != b && k != c && inside(p[k], p[a], p[b], p[c])) {
                    empty = false;
                    break;
                }
            if (!empty) continue;
            out.insert(out.end(), {a, b, c});
            // The tip of the ear leaves the outline, so a and c become neighbours and may form
            // ears of their own.
            idx.erase(idx.begin() + ptrdiff_t(i));
            cut = true;
            break;
        }
        if (!cut) break;  // not simple: fan what is left
    }
    for (size_t i = 1; i + 1 < idx.size(); ++i) out.insert(out.end(), {idx[0], idx[i], idx[i + 1]});
}

// Outward miter normals of a closed outline, scaled so offsets keep the edge distance.
std::vector<Vector2> outline_normals(const std::vector<Vector2>& p) {
    const size_t n = p.size();
    const float sign = signed_area(p) > 0.0f ? 1.0f : -1.0f;
    std::vector<Vector2> out(n);
    for (size_t i = 0; i < n; ++i) {
        const Vector2 d0 = safe_normalize(p[i] - p[(i + n - 1) % n]);
        const Vector2 d1 = safe_normalize(p[(i + 1) % n] - p[i]);
        const Vector2 n0 = perp(d0) * sign, n1 = perp(d1) * sign;
        Vector2 m = safe_normalize(n0 + n1);
        // The edges double back on each other and their normals cancel, so the next edge's normal
        // stands alone.
        if (m == Vector2(0.0f)) m = n1;
        // Dividing by this dot stretches the miter so that moving the point by k moves both edges
        // by k: at a square top-left corner the dot is 0.707 and the result (-1, -1). The floor of
        // 0.3 stops a sharp spike from reaching more than about 3.3 times the offset.
        const float dot = std::max(glm::dot(m, n1), 0.3f);
        out[i] = m / dot;
    }
    return out;
}

// Drops points within 0.001 of the last one kept, because an edge without length has no direction
// to take a normal from. A closed outline also loses a last point that repeats the first, as
// callers wrap around by themselves. A rounded() outline with all radii 0 shrinks from 8 points to
// 4 here.
std::vector<Vector2> dedupe(const std::vector<Vector2>& in, bool closed) {
    std::vector<Vector2> out;
    out.reserve(in.size());
    for (const Vector2& p : in)
        if (out.empty() || glm::distance(out.back(), p) > 1e-3f) out.push_back(p);
    if (closed && out.size() > 2 && glm::distance(out.front(), out.back()) <= 1e-3f) out.pop_back();
    return out;
}

// Everything of a flat box that its triangles (or the content's margins) depend on.
bool same_flat(const StyleBoxFlat& a, const StyleBoxFlat& b) {
    // A new field that changes how the box is drawn has to be compared here too, or the memo and
    // builds_same() would go on accepting old triangles.
    return std::equal(a.content_margin, a.content_margin + 4, b.content_margin) &&
           a.bg_color == b.bg_color && a.draw_center == b.draw_center &&
           std::equal(a.border_width, a.border_width + 4, b.border_width) &&
           a.border_color == b.border_color && a.border_blend == b.border_blend &&
           std::equal(a.corner_radius, a.corner_radius + 4, b.corner_radius) &&
           a.corner_detail == b.corner_detail &&
           std::equal(a.expand_margin, a.expand_margin + 4, b.expand_margin) &&
           a.shadow_color == b.shadow_color && a.shadow_size == b.shadow_size &&
           a.shadow_offset == b.shadow_offset && a.anti_aliased == b.anti_aliased &&
           a.anti_aliasing_size == b.anti_aliasing_size;
}

// Boxes made lately, by value: a window of slots draws one box a thousand times, and
// restyling them all tessellates it once. The vertices are relative to the box's own rectangle
// as the records give it, so equal keys give equal triangles.
struct BoxMemo {
    StyleBoxFlat box;
    Rect2 rect;
    // The pixel scale and texel the vertices were made with; an entry matches only if all three
    // are unchanged.
    float scale = 0.0f, white_u = 0.0f, white_v = 0.0f;
    // Used as an address to compare, not to read from.
    const Texture* white = nullptr;
    bool ended_plain = false;  // the box left a plain segment last (it may draw nothing)
    std::vector<Vertex2D> vertices;
    std::vector<uint32_t> indices;  // from the box's first vertex
};
constexpr size_t BOX_MEMO_SIZE = 8;

// One list for all builders, with the entry made first at the front.
std::vector<BoxMemo>& box_memos() {
    static std::vector<BoxMemo> memos;
    return memos;
}

// Appends shapes, in pixels, to one mesh. state() or plain() has to run before the first vtx(),
// because vtx() and tri() write to the last segment and need one to exist.
class Builder {
public:
    Builder(CanvasMesh& m, float s) : _m(m), _s(s) {
        // Shapes without a texture sample this one texel of the atlas, so they can share a segment
        // with glyphs from page 0.
        _wu = GlyphAtlas::get().white_u();
        _wv = GlyphAtlas::get().white_v();
    }

    void state(const TextureRef& tex, bool mask) {
        if (!_m.segments.empty()) {
            auto& last = _m.segments.back();
            // Only the last segment is looked at, which keeps the drawing order: a shape drawn
            // after an image opens a new segment even if an older one has the same state.
            if (last.texture == tex && last.alpha_mask == mask) return;
        }
        CanvasMesh::Segment seg;
        seg.texture = tex;
        seg.alpha_mask = mask;
        seg.first_vertex = uint32_t(_m.vertices.size());
        seg.first_index = uint32_t(_m.indices.size());
        _m.segments.push_back(seg);
    }
    void plain() { state(GlyphAtlas::get().texture_ref(0), true); }

    uint32_t vtx(Vector2 p, uint32_t rgba, float u, float v) {
        auto& seg = _m.segments.back();
        _m.vertices.push_back({p.x, p.y, u, v, rgba});
        ++seg.vertex_count;
        // The index is relative to the segment, not the mesh: with first_vertex 100 and 104
        // vertices now stored it is 3.
        return uint32_t(_m.vertices.size()) - 1 - seg.first_vertex;
    }
    uint32_t vtx(Vector2 p, uint32_t rgba) { return vtx(p, rgba, _wu, _wv); }
    void tri(uint32_t a, uint32_t b, uint32_t c) {
        _m.indices.insert(_m.indices.end(), {a, b, c});
        _m.segments.back().index_count += 3;
    }
    // The corners must go round the shape in order; the shared diagonal runs from a to c.
    void quad(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
        tri(a, b, c);
        tri(a, c, d);
    }

    // A filled outline (pixels); the feather ring straddles the edge.
    void fill(const std::vector<Vector2>& pts_in, const Color& color, bool aa) {
        // Comes before the early return, so a segment may be left without indices. emit() and its
        // relatives skip those.
        plain();
        std::vector<Vector2> pts = dedupe(pts_in, true);
        if (pts.size() < 3) return;
        // The transparent edge keeps the fill's red, green and blue, so the feather changes
        // opacity and not hue.
        const uint32_t col = pack_rgba(color), clear = pack_rgba(color.with_alpha(0.0f));
        std::vector<uint32_t> tris;
        triangulate(pts, tris);
        if (!aa) {
            // The points are stored in outline order, so triangulate()'s indices hold once base is
            // added.
            const uint32_t base = vtx(pts[0], col);
            for (size_t i = 1; i < pts.size(); ++i) vtx(pts[i], col);
            for (size_t i = 0; i + 2 < tris.size(); i += 3)
                tri(base + tris[i], base + tris[i + 1], base + tris[i + 2]);
            return;
        }
        const auto nrm = outline_normals(pts);
        const size_t n = pts.size();
        uint32_t inner0 = 0;
        for (size_t i = 0; i < n; ++i) {
            // The n inner vertices go in first and the n outer ones after them, so inner0 + i and
            // outer0 + i belong to the same point. The solid part ends half a pixel inside the
            // outline and the ring fades out half a pixel beyond it, leaving the visible edge
            // where the outline is.
            const uint32_t v = vtx(pts[i] - nrm[i] * 0.5f, col);
            if (i == 0) inner0 = v;
        }
        const uint32_t outer0 = vtx(pts[0] + nrm[0] * 0.5f, clear);
        for (size_t i = 1; i < n; ++i) vtx(pts[i] + nrm[i] * 0.5f, clear);
        for (size_t i = 0; i + 2 < tris.size(); i += 3)
            tri(inner0 + tris[i], inner0 + tris[i + 1], inner0 + tris[i + 2]);
        for (size_t i = 0; i < n; ++i) {
            const uint32_t j = uint32_t((i + 1) % n);
            // Joins each inner edge to the outer edge beside it; j wraps to 0 to close the ring.
            quad(inner0 + uint32_t(i), inner0 + j, outer0 + j, outer0 + uint32_t(i));
        }
    }

    // A stroke of width px along points (pixels).
    void stroke(const std::vector<Vector2>& pts_in, const Color& color_in, float width, bool aa,
                bool closed) {
        plain();
        std::vector<Vector2> pts = dedupe(pts_in, closed);
        if (pts.size() < 2) return;
        Color color = color_in;
        if (width < 1.0f) {
            // A line thinner than a pixel is drawn one pixel wide but fainter: width 0.4 keeps 40%
            // of its alpha.
            color.a *= std::max(width, 0.0f);
            width = 1.0f;
        }
        const size_t n = pts.size();
        // A closed line has one segment more, from the last point back to the first.
        const size_t segs = closed ? n : n - 1;
        std::vector<Vector2> nrm(n);
        for (size_t i = 0; i < n; ++i) {
            const bool has_prev = closed || i > 0, has_next = closed || i + 1 < n;
            const Vector2 d0 =
                has_prev ? safe_normalize(pts[i] - pts[(i + n - 1) % n]) : Vector2(0);
            const Vector2 d1 = has_next ? safe_normalize(pts[(i + 1) % n] - pts[i]) : Vector2(0);
            // The end of an open line has one neighbour, so its normal is square to that single
            // segment and the line stops flat at the point.
            const Vector2 a = has_prev ? perp(d0) : perp(d1);
            const Vector2 b = has_next ? perp(d1) : perp(d0);
            Vector2 m = safe_normalize(a + b);
            if (m == Vector2(0.0f)) m = b;
            // The same miter as in outline_normals(), with a floor of 0.35: a sharp bend reaches
            // at most about 2.9 times the offset.
            nrm[i] = m / std::max(glm::dot(m, b), 0.35f);
        }
        const uint32_t col = pack_rgba(color), clear = pack_rgba(color.with_alpha(0.0f));
        // Half-width of the opaque band. With smoothing, a width of 3 is solid out to 1 and fades
        // to nothing at 2; a width of 1 has no solid band, just a peak along its middle.
        const float core = aa ? std::max(width * 0.5f - 0.5f, 0.0f) : width * 0.5f;
        const float edge = width * 0.5f + 0.5f;
        const uint32_t per = aa ? 4 : 2;
        uint32_t first = 0;
        for (size_t i = 0; i < n; ++i) {
            uint32_t v;
            if (aa) {
                // The vertices run across the line from one side to the other, and the quads below
                // rely on that order.
                v = vtx(pts[i] + nrm[i] * edge, clear);
                vtx(pts[i] + nrm[i] * core, col);
                vtx(pts[i] - nrm[i] * core, col);
                vtx(pts[i] - nrm[i] * edge, clear);
            } else {
                v = vtx(pts[i] + nrm[i] * core, col);
                vtx(pts[i] - nrm[i] * core, col);
            }
            if (i == 0) first = v;
        }
        for (size_t s = 0; s < segs; ++s) {
            // Each point owns "per" vertices in a row, so the same k at two neighbouring points
            // bounds one strip: three strips with smoothing, one without. The modulo leads a
            // closed line back to its first point.
            const uint32_t a = first + uint32_t(s) * per, b = first + uint32_t((s + 1) % n) * per;
            for (uint32_t k = 0; k + 1 < per; ++k) quad(a + k, b + k, b + k + 1, a + k + 1);
        }
    }

    void rect(const Rect2& r, const Color& c) {
        plain();
        const uint32_t col = pack_rgba(c);
        const uint32_t a = vtx(r.position, col);
        vtx({r.end().x, r.position.y}, col);
        vtx(r.end(), col);
        vtx({r.position.x, r.end().y}, col);
        quad(a, a + 1, a + 2, a + 3);
    }

    void textured(const TextureRef& t, bool mask, const Rect2& r, Vector2 uv0, Vector2 uv1,
                  const Color& c) {
        // A glyph on atlas page 0 continues the segment of the plain shapes before it, since
        // texture and mask agree; a different texture starts a new one.
        state(t, mask);
        const uint32_t col = pack_rgba(c);
        const uint32_t a = vtx(r.position, col, uv0.x, uv0.y);
        vtx({r.end().x, r.position.y}, col, uv1.x, uv0.y);
        vtx(r.end(), col, uv1.x, uv1.y);
        vtx({r.position.x, r.end().y}, col, uv0.x, uv1.y);
        quad(a, a + 1, a + 2, a + 3);
    }

    void text(const DrawRecord& r) {
        const Font& font = *r.font;
        // Glyphs are fetched at a whole pixel size of at least 1: font size 16 at scale 1.25 gives
        // 20.
        const int rs = std::max(1, int(std::lround(float(r.font_size) * _s)));
        const int outline =
            r.outline_size > 0 ? std::max(1, int(std::lround(r.outline_size * _s))) : 0;
        const std::u32string cps = utf8::decode(r.text);
        GlyphAtlas& atlas = GlyphAtlas::get();
        const float inv = 1.0f / float(GlyphAtlas::PAGE_SIZE);
        // The outline pass covers the whole text before the fill pass begins, so no letter's
        // outline lies over its neighbour's face. Without an outline pass 1 runs alone.
        for (int pass = outline > 0 ? 0 : 1; pass < 2; ++pass) {
            const Color& color = pass == 0 ? r.outline_color : r.color;
            float pen = r.position.x * _s;
            const float base = std::round(r.position.y * _s);
            char32_t prev = 0;
            for (char32_t cp : cps) {
                // Kerning and advance are taken at the unscaled font size and then multiplied by
                // the scale, so a line's length follows the scale smoothly instead of jumping with
                // the rounded glyph size. The pen keeps its fraction and each quad is rounded by
                // itself, so rounding errors do not add up.
                if (prev) pen += font.get_kerning(prev, cp, r.font_size) * _s;
                prev = cp;
                const Font::Glyph& g = font.get_glyph(cp, rs, pass == 0 ? outline : 0);
                // A glyph without a page draws nothing but still moves the pen below.
                if (g.slot.page >= 0) {
                    const Rect2 q({std::round(pen + g.offset.x), base + g.offset.y},
                                  {float(g.slot.w), float(g.slot.h)});
                    textured(atlas.texture_ref(g.slot.page), true, q,
                             {g.slot.x * inv, g.slot.y * inv},
                             {(g.slot.x + g.slot.w) * inv, (g.slot.y + g.slot.h) * inv}, color);
                }
                pen += font.get_advance(cp, r.font_size) * _s;
            }
        }
    }

    void style_box(const StyleBox& sb, const Rect2& r_units) {
        auto* f = dynamic_cast<const StyleBoxFlat*>(&sb);
        // Boxes of other kinds add no triangles, which is why build() and builds_same() track flat
        // ones alone.
        if (!f) return;
        const Texture* white = GlyphAtlas::get().texture_ref(0).get();
        auto& memos = box_memos();
        for (const BoxMemo& m : memos)
            if (m.rect == r_units && m.scale == _s && m.white_u == _wu && m.white_v == _wv &&
                m.white == white && same_flat(m.box, *f)) {
                replay(m);
                return;
            }
        // Made here, and kept: every call of a box's drawing goes into one plain segment.
        const size_t segments = _m.segments.size();
        const size_t v0 = _m.vertices.size(), i0 = _m.indices.size();
        // Has to be read before flat_box() runs, since afterwards the count includes the box's own
        // vertices.
        const uint32_t base = segments ? _m.segments.back().vertex_count : 0;
        flat_box(*f, r_units);
        BoxMemo m;
        m.box = *f;
        m.rect = r_units;
        m.scale = _s;
        m.white_u = _wu;
        m.white_v = _wv;
        m.white = white;
        m.ended_plain = !_m.segments.empty() && _m.segments.back().texture.get() == white &&
                        _m.segments.back().alpha_mask;
        // A new segment counts its vertices from the box's first one.
        const uint32_t from = _m.segments.size() > segments ? 0 : base;
        m.vertices.assign(_m.vertices.begin() + ptrdiff_t(v0), _m.vertices.end());
        m.indices.assign(_m.indices.begin() + ptrdiff_t(i0), _m.indices.end());
        // Makes the indices count from the box's own first vertex: if 12 vertices preceded it in
        // the segment, index 12 becomes 0. replay() then adds the vertex count of the segment it
        // copies into.
        for (uint32_t& i : m.indices) i -= from;
        // The entry made first is dropped, however lately it was used, as a hit does not move it.
        if (memos.size() >= BOX_MEMO_SIZE) memos.erase(memos.begin());
        memos.push_back(std::move(m));
    }

    void replay(const BoxMemo& m) {
        if (m.ended_plain) plain();
        // A box that drew nothing may have been met before any segment existed, so back() must not
        // be reached. With vertices stored, ended_plain is true and plain() has just provided the
        // segment.
        if (m.vertices.empty()) return;
        auto& seg = _m.segments.back();
        const uint32_t base = seg.vertex_count;
        _m.vertices.insert(_m.vertices.end(), m.vertices.begin(), m.vertices.end());
        seg.vertex_count += uint32_t(m.vertices.size());
        const size_t at = _m.indices.size();
        _m.indices.insert(_m.indices.end(), m.indices.begin(), m.indices.end());
        for (size_t k = at; k < _m.indices.size(); ++k) _m.indices[k] += base;
        seg.index_count += uint32_t(m.indices.size());
    }

    void flat_box(const StyleBoxFlat& sb, const Rect2& r_units) {
        const StyleBoxFlat* f = &sb;
        Rect2 r = scaled(r_units);
        // Margins are ordered left, top, right, bottom: the first two move the corner, and the
        // size grows by both margins of each axis.
        r.position -= Vector2(f->expand_margin[0], f->expand_margin[1]) * _s;
        r.size += Vector2(f->expand_margin[0] + f->expand_margin[2],
                          f->expand_margin[1] + f->expand_margin[3]) *
                  _s;
        // A box without area draws nothing at all, not even its shadow.
        if (r.size.x <= 0 || r.size.y <= 0) return;
        float radius[4];
        // Two corners may at most meet in the middle of the shorter side: a box of 100 by 20
        // pixels with a radius of 30 gets 10.
        const float max_r = std::min(r.size.x, r.size.y) * 0.5f;
        for (int i = 0; i < 4; ++i) radius[i] = std::min(float(f->corner_radius[i]) * _s, max_r);
        // Small corners need few segments: about one per two pixels of radius.
        float largest = 0.0f;
        for (float r : radius) largest = std::max(largest, r);
        // A largest radius of 6 gives 3 segments if corner_detail allows it. The minimum is 1 even
        // for square corners, because rounded() divides by this number.
        const int detail =
            std::clamp(int(std::ceil(largest / 2.0f)), 1, std::clamp(f->corner_detail, 1, 32));
        const bool aa = f->anti_aliased;

        if (f->shadow_size > 0 && f->shadow_color.a > 0.0f) {
            Rect2 sr = r;
            sr.position += f->shadow_offset * _s;
            const auto core = rounded(sr, radius, detail);
            // Drawn before the box, so it lies underneath. It needs no smoothing, as the ring
            // below starts on this same outline and does the fading.
            fill(core, f->shadow_color, false);
            const float spread = f->shadow_size * _s;
            const auto nrm = outline_normals(core);
            const uint32_t col = pack_rgba(f->shadow_color),
                           clear = pack_rgba(f->shadow_color.with_alpha(0.0f));
            const size_t n = core.size();
            uint32_t first = 0;
            for (size_t i = 0; i < n; ++i) {
                uint32_t v = vtx(core[i], col);
                vtx(core[i] + nrm[i] * spread, clear);
                if (i == 0) first = v;
            }
            for (size_t i = 0; i < n; ++i) {
                // Vertices alternate between the core and its faded edge, two to a point, hence
                // the factor 2.
                const uint32_t a = first + uint32_t(i) * 2, b = first + uint32_t((i + 1) % n) * 2;
                quad(a, b, b + 1, a + 1);
            }
        }

        const float bw[4] = {f->border_width[0] * _s, f->border_width[1] * _s,
                             f->border_width[2] * _s, f->border_width[3] * _s};
        const bool border =
            (bw[0] > 0 || bw[1] > 0 || bw[2] > 0 || bw[3] > 0) && f->border_color.a > 0.0f;
        const auto outer = rounded(r, radius, detail);
        if (!border) {
            // With no visible border the fill is the whole box and smooths its own edge.
            if (f->draw_center && f->bg_color.a > 0.0f) fill(outer, f->bg_color, aa);
            return;
        }
        Rect2 inner_r({r.position.x + bw[0], r.position.y + bw[1]},
                      {r.size.x - bw[0] - bw[2], r.size.y - bw[1] - bw[3]});
        // Borders can be wider than the box: 10 pixels with 8 on either side would leave -6, which
        // becomes 0.
        inner_r.size = glm::max(inner_r.size, Vector2(0.0f));
        // Each inner corner shrinks by the thicker of the two borders that meet there: radius 8
        // with 2 on the left and 3 on top leaves 5.
        float inner_radius[4] = {std::max(0.0f, radius[0] - std::max(bw[0], bw[1])),
                                 std::max(0.0f, radius[1] - std::max(bw[2], bw[1])),
                                 std::max(0.0f, radius[2] - std::max(bw[2], bw[3])),
                                 std::max(0.0f, radius[3] - std::max(bw[0], bw[3]))};
        const auto inner = rounded(inner_r, inner_radius, detail);
        // Left unsmoothed, because the border ring begins on exactly this edge.
        if (f->draw_center && f->bg_color.a > 0.0f && inner_r.has_area())
            fill(inner, f->bg_color, false);
        plain();
        const uint32_t bc = pack_rgba(f->border_color);
        // When blending, the ring runs from the background colour on its inside to the border
        // colour on its outside.
        const uint32_t ic = f->border_blend ? pack_rgba(f->bg_color) : bc;
        const uint32_t clear = pack_rgba(f->border_color.with_alpha(0.0f));
        const size_t n = outer.size();
        const auto nrm = outline_normals(outer);
        // Each segment of the outline belongs to a side (or, on a corner's arc, to the two sides
        // it joins). A side with no border (a bar lined only at its bottom) gets no ring, and its
        // smoothed edge is the background's rather than a hairline of the border colour.
        const Color bg_edge = f->draw_center ? f->bg_color : f->bg_color.with_alpha(0.0f);
        const uint32_t bg_col = pack_rgba(bg_edge), bg_clear = pack_rgba(bg_edge.with_alpha(0.0f));
        const size_t per_corner = size_t(detail) + 1;
        for (size_t i = 0; i < n; ++i) {
            const size_t j = (i + 1) % n;
            // Corner c leads from side c to side next: corner 0, the top-left, joins left (0) and
            // top (1). With detail 3 a corner has 4 points, so i = 0 to 2 lie on its arc and i = 3
            // starts the straight side after it, which is next.
            const int c = int(i / per_corner), next = (c + 1) % 4;
            const bool arc = i % per_corner < size_t(detail);
            const bool bare = arc ? bw[c] <= 0.0f && bw[next] <= 0.0f : bw[next] <= 0.0f;
            // With smoothing the solid edge is pulled in half a pixel, and the feather below spans
            // the pixel from there outwards.
            const Vector2 oi = outer[i] - (aa ? nrm[i] * 0.5f : Vector2(0.0f));
            const Vector2 oj = outer[j] - (aa ? nrm[j] * 0.5f : Vector2(0.0f));
            if (!bare) {
                // Each segment gets vertices of its own, since the colours change where a bare
                // side meets a bordered one.
                const uint32_t a = vtx(inner[i], ic);
                vtx(inner[j], ic);
                vtx(oj, bc);
                vtx(oi, bc);
                quad(a, a + 1, a + 2, a + 3);
            }
            if (aa) {
                const uint32_t a = vtx(oi, bare ? bg_col : bc);
                vtx(oj, bare ? bg_col : bc);
                vtx(outer[j] + nrm[j] * 0.5f, bare ? bg_clear : clear);
                vtx(outer[i] + nrm[i] * 0.5f, bare ? bg_clear : clear);
                quad(a, a + 1, a + 2, a + 3);
            }
        }
    }

    Rect2 scaled(const Rect2& r) const { return {r.position * _s, r.size * _s}; }
    float s() const { return _s; }

private:
    // Outline of a rectangle with rounded corners, clockwise on screen from the top-left; the
    // same number of points whatever the radii, so inner and outer outlines pair up.
    static std::vector<Vector2> rounded(const Rect2& r, const float radius[4], int detail) {
        std::vector<Vector2> pts;
        pts.reserve(size_t(4 * (detail + 1)));
        const Vector2 centers[4] = {
            {r.position.x + radius[0], r.position.y + radius[0]},
            {r.end().x - radius[1], r.position.y + radius[1]},
            {r.end().x - radius[2], r.end().y - radius[2]},
            {r.position.x + radius[3], r.end().y - radius[3]},
        };
        for (int c = 0; c < 4; ++c) {
            // Angles grow clockwise because y points down: corner 0 sweeps from PI (left) to 1.5
            // PI (up), and each later corner starts a quarter turn further on.
            const float start = PI + c * (PI / 2.0f);
            // Both ends of the arc are included, giving detail + 1 points. At radius 0 they fall
            // on one spot but stay in the list, so inner[i] still faces outer[i].
            for (int i = 0; i <= detail; ++i) {
                const float a = start + (PI / 2.0f) * float(i) / float(detail);
                pts.push_back(centers[c] + Vector2(std::cos(a), std::sin(a)) * radius[c]);
            }
        }
        return pts;
    }

    CanvasMesh& _m;
    float _s;
    float _wu, _wv;
};

std::vector<Vector2> scale_points(const std::vector<Vector2>& p, float s) {
    std::vector<Vector2> out(p.size());
    for (size_t i = 0; i < p.size(); ++i) out[i] = p[i] * s;
    return out;
}

}  // namespace

bool CanvasTessellator::builds_same(const CanvasMesh& mesh,
                                    const std::vector<DrawRecord>& records) {
    // Compares just the flat boxes and texture sizes, which the records reach through pointers and
    // which can change while the record stays the same. A true result says nothing about the
    // records' other fields.
    size_t boxes = 0, textures = 0;
    for (const DrawRecord& r : records) {
        if (r.kind == DrawRecord::STYLE_BOX && r.style_box)
            if (auto* f = dynamic_cast<const StyleBoxFlat*>(r.style_box.get())) {
                // The nth flat box is matched with the nth copy kept by build(), so both functions
                // must pick records by the same tests, in the same order.
                if (boxes >= mesh.style_boxes.size() || !same_flat(*f, mesh.style_boxes[boxes]))
                    return false;
                ++boxes;
            }
        if (r.kind == DrawRecord::TEXTURE_RECT && r.texture) {
            if (textures >= mesh.texture_sizes.size() ||
                mesh.texture_sizes[textures] !=
                    Vector2i(r.texture->get_width(), r.texture->get_height()))
                return false;
            ++textures;
        }
    }
    // Fewer boxes or textures than the mesh was built with also mean a different mesh.
    return boxes == mesh.style_boxes.size() && textures == mesh.texture_sizes.size();
}

void CanvasTessellator::build(const std::vector<DrawRecord>& records, float s, CanvasMesh& out) {
    out.clear();
    out.has_text = false;
    out.style_boxes.clear();
    out.texture_sizes.clear();
    // Boxes are copied by value, because builds_same() needs their state at this moment to notice
    // a later change.
    for (const DrawRecord& r : records) {
        if (r.kind == DrawRecord::STYLE_BOX && r.style_box)
            if (auto* f = dynamic_cast<const StyleBoxFlat*>(r.style_box.get()))
                out.style_boxes.push_back(*f);
        if (r.kind == DrawRecord::TEXTURE_RECT && r.texture)
            out.texture_sizes.emplace_back(r.texture->get_width(), r.texture->get_height());
    }
    Builder b(out, s);
    for (const DrawRecord& r : records) {
        // A negative width means one pixel at any scale; other widths are in units, so 2 at scale
        // 1.5 gives 3 pixels.
        const float w = r.width < 0.0f ? 1.0f : r.width * s;
        switch (r.kind) {
            case DrawRecord::LINE:
            case DrawRecord::POLYLINE:
            case DrawRecord::ARC:
                b.stroke(scale_points(r.points, s), r.color, w, r.antialiased, r.closed);
                break;
            case DrawRecord::POLYGON:
                b.fill(scale_points(r.points, s), r.color, r.antialiased);
                break;
            case DrawRecord::CIRCLE: {
                const float rad = r.radius * s;
                // Larger circles get more points: radius 10 gives 8 + 10 = 18, while radius 200
                // would give 170 and is held at 128.
                const int n = std::clamp(int(std::ceil(rad * 0.8f)) + 10, 12, 128);
                std::vector<Vector2> pts(static_cast<size_t>(n));
                for (int i = 0; i < n; ++i) {
                    const float a = 2.0f * PI * float(i) / float(n);
                    pts[size_t(i)] = r.center * s + Vector2(std::cos(a), std::sin(a)) * rad;
                }
                if (r.filled)
                    b.fill(pts, r.color, r.antialiased);
                else
                    b.stroke(pts, r.color, w, r.antialiased, true);
                break;
            }
            case DrawRecord::RECT: {
                const Rect2 px = b.scaled(r.rect);
                // An unsmoothed fill takes four vertices and no triangulation; the other cases go
                // through the general outline code.
                if (r.filled && !r.antialiased) {
                    b.rect(px, r.color);
                } else {
                    std::vector<Vector2> pts = {px.position,
                                                {px.end().x, px.position.y},
                                                px.end(),
                                                {px.position.x, px.end().y}};
                    if (r.filled) {
                        b.fill(pts, r.color, true);
                    } else {
                        // The outline lies inside the rectangle.
                        const Rect2 in = px.grown(-w * 0.5f);
                        // A stroke spreads half its width to either side, so a 2 pixel line is
                        // centred 1 pixel in and its outer edge meets the rectangle.
                        pts = {in.position,
                               {in.end().x, in.position.y},
                               in.end(),
                               {in.position.x, in.end().y}};
                        b.stroke(pts, r.color, w, r.antialiased, true);
                    }
                }
                break;
            }
            case DrawRecord::STYLE_BOX:
                if (r.style_box) b.style_box(*r.style_box, r.rect);
                break;
            case DrawRecord::TEXT:
                if (r.font) b.text(r);
                out.has_text = true;
                break;
            case DrawRecord::TEXTURE_RECT: {
                if (!r.texture || r.texture->is_empty()) break;
                const float tw = float(r.texture->get_width()), th = float(r.texture->get_height());
                Vector2 uv0(0.0f), uv1(1.0f);
                // A region is given in texels and wins over tiling; with a zero width or height it
                // counts as not set.
                if (r.region.size.x != 0.0f && r.region.size.y != 0.0f) {
                    uv0 = r.region.position / Vector2(tw, th);
                    uv1 = r.region.end() / Vector2(tw, th);
                } else if (r.tile) {
                    // Measured in units rather than pixels, so the tiles grow with the scale: 64
                    // units across a 16 texel image take u to 4, four repeats under a wrapping
                    // sampler.
                    uv1 = r.rect.size / Vector2(tw, th);
                }
                b.textured(r.texture, false, b.scaled(r.rect), uv0, uv1, r.color);
                break;
            }
        }
    }
    out.valid = true;
}

namespace {

// One segment's vertices moved by offset and tinted by modulate, written to dst.
void place(const Vertex2D* src, uint32_t n, Vector2 offset, const Color& modulate, bool tint,
           Vertex2D* dst) {
    for (uint32_t i = 0; i < n; ++i) {
        Vertex2D v = src[i];
        v.x += offset.x;
        v.y += offset.y;
        if (tint) {
            // Red sits in the lowest byte and alpha in the highest. A red byte of 255 under a
            // modulate of 0.5 goes back into pack_rgba() as 0.5.
            const uint32_t c = v.rgba;
            v.rgba = pack_rgba({float(c & 0xff) / 255.0f * modulate.r,
                                float((c >> 8) & 0xff) / 255.0f * modulate.g,
                                float((c >> 16) & 0xff) / 255.0f * modulate.b,
                                float((c >> 24) & 0xff) / 255.0f * modulate.a});
        }
        dst[i] = v;
    }
}

}  // namespace

void CanvasTessellator::emit(const CanvasMesh& mesh, Vector2 offset, const Color& modulate,
                             const ClipRect& clip, DrawList& list,
                             const CanvasMaterialRef& material, const ClipRect& material_rect) {
    // White leaves every colour as it is, so the unpacking and packing per vertex can be skipped.
    const bool tint = modulate != Color(1, 1, 1, 1);
    for (const auto& seg : mesh.segments) {
        if (seg.index_count == 0) continue;
        // Must come before the indices are counted, because the count is added to whichever
        // command is last after this call.
        list.set_state(seg.texture, seg.alpha_mask, clip, material, material_rect);
        // Start of this segment in the whole list; its indices begin at 0, so adding base is all
        // they need.
        const uint32_t base = uint32_t(list.vertices.size());
        // Appended as copies, then adjusted: no value-initialised slots to overwrite.
        const Vertex2D* src = mesh.vertices.data() + seg.first_vertex;
        list.vertices.insert(list.vertices.end(), src, src + seg.vertex_count);
        place(src, seg.vertex_count, offset, modulate, tint, list.vertices.data() + base);
        const size_t ibase = list.indices.size();
        const uint32_t* si = mesh.indices.data() + seg.first_index;
        list.indices.insert(list.indices.end(), si, si + seg.index_count);
        uint32_t* di = list.indices.data() + ibase;
        for (uint32_t i = 0; i < seg.index_count; ++i) di[i] += base;
        list.commands.back().index_count += seg.index_count;
    }
}

uint32_t CanvasTessellator::emit_in_place(const CanvasMesh& mesh, Vector2 offset,
                                          const Color& modulate, DrawList& list,
                                          uint32_t vertex_start, uint32_t index_start) {
    // Writes over room the list already has and leaves the commands alone, so the mesh has to fit
    // the range and the texture state that were laid out there.
    const bool tint = modulate != Color(1, 1, 1, 1);
    uint32_t base = vertex_start;
    uint32_t* di = list.indices.data() + index_start;
    for (const auto& seg : mesh.segments) {
        if (seg.index_count == 0) continue;
        place(mesh.vertices.data() + seg.first_vertex, seg.vertex_count, offset, modulate, tint,
              list.vertices.data() + base);
        const uint32_t* si = mesh.indices.data() + seg.first_index;
        for (uint32_t i = 0; i < seg.index_count; ++i) di[i] = base + si[i];
        di += seg.index_count;
        // Segments lie one behind the other in the range, so the next one starts right after this
        // one's vertices.
        base += seg.vertex_count;
    }
    // The position in the list just past the last index written, which emit_into() uses to find
    // the unused rest.
    return uint32_t(di - list.indices.data());
}

void CanvasTessellator::move_in_place(const CanvasMesh& mesh, Vector2 offset, const Color& modulate,
                                      bool recolour, DrawList& list, uint32_t vertex_start) {
    // Indices are not rewritten: they stay right as long as the mesh keeps the segments and counts
    // it was placed with.
    Vertex2D* dst = list.vertices.data() + vertex_start;
    for (const auto& seg : mesh.segments) {
        // Skipped without moving dst, because such a segment was given no room in the list.
        if (seg.index_count == 0) continue;
        const Vertex2D* src = mesh.vertices.data() + seg.first_vertex;
        if (recolour) {
            place(src, seg.vertex_count, offset, modulate, modulate != Color(1, 1, 1, 1), dst);
        } else {
            // A drag moves thousands of controls a frame: their colours are already there.
            for (uint32_t i = 0; i < seg.vertex_count; ++i) {
                dst[i].x = src[i].x + offset.x;
                dst[i].y = src[i].y + offset.y;
            }
        }
        dst += seg.vertex_count;
    }
}

void CanvasTessellator::pad(DrawList& list, uint32_t spare) {
    // The padding is charged to the last command and copies the last vertex, so both have to
    // exist.
    if (list.commands.empty() || list.vertices.empty() || spare == 0) return;
    const uint32_t first = uint32_t(list.vertices.size());
    // Copies of the last vertex: whatever they hold, nothing draws them.
    list.vertices.insert(list.vertices.end(), spare, list.vertices.back());
    // Three indices for every two vertices, the ratio of a quad: 8 spare vertices bring 12
    // indices. They all name one vertex, so the triangles have no area.
    list.indices.insert(list.indices.end(), size_t(spare) / 2 * 3, first);
    list.commands.back().index_count += spare / 2 * 3;
}

void CanvasTessellator::emit_into(const CanvasMesh& mesh, Vector2 offset, const Color& modulate,
                                  DrawList& list, uint32_t vertex_start, uint32_t index_start,
                                  uint32_t index_end) {
    const uint32_t end = emit_in_place(mesh, offset, modulate, list, vertex_start, index_start);
    // Indices left over from a larger mesh would still be drawn, so the rest of the range is
    // turned into triangles without area. The mesh must fit: end may not pass index_end.
    std::fill(list.indices.data() + end, list.indices.data() + index_end, vertex_start);
}

uint64_t CanvasMesh::batch() const {
    const Segment* only = nullptr;
    for (const auto& seg : segments) {
        if (seg.index_count == 0) continue;
        // A second segment that draws means no single state describes the mesh, so the answer is
        // 0, as it is for a mesh that draws nothing.
        if (only) return 0;
        only = &seg;
    }
    if (!only) return 0;
    // The shift frees bit 0 for the mask, and the top bit keeps the key from being 0 even for a
    // null texture without a mask.
    return (uint64_t(reinterpret_cast<uintptr_t>(only->texture.get())) << 1 | only->alpha_mask) |
           (uint64_t(1) << 63);
}

uint64_t CanvasMesh::shape() const {
    // What emit() turns into commands and list ranges: equal shapes fill equal ranges.
    uint64_t h = 1469598103934665603ull;
    // Multiplying after each xor makes the result depend on the order of the values as well as on
    // the values.
    auto mix = [&h](uint64_t v) { h = (h ^ v) * 1099511628211ull; };
    for (const auto& seg : segments) {
        if (seg.index_count == 0) continue;
        mix(uint64_t(reinterpret_cast<uintptr_t>(seg.texture.get())));
        mix(uint64_t(seg.alpha_mask));
        // Both counts share one word with the vertices in the upper half, so 4 vertices with 6
        // indices differ from 6 with 4.
        mix(uint64_t(seg.vertex_count) << 32 | seg.index_count);
    }
    return h;
}

}  // namespace engine

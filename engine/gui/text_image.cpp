/*
 * Draws a string into an image in four steps: the decoded text is cut into lines, every glyph is
 * placed as an integer rectangle, the rectangles give the size of the image, and the glyph
 * coverage is blended into it. The coverage is read from the pages of the shared GlyphAtlas,
 * through the slots the font hands out. Blending works on premultiplied floats, and the result is
 * divided back to straight colour only when the bytes are written.
 */
#include "engine/gui/text_image.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/gui/font.h"
#include "engine/gui/glyph_atlas.h"
#include "engine/gui/utf8.h"

namespace engine {

namespace {

// A NaN would pass through std::clamp unchanged and reach std::lround, whose result is then
// unspecified. Finite values outside 0..1 are let through and clamped at the end.
bool finite(const Color& c) {
    return std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b) && std::isfinite(c.a);
}

struct Placed {
    GlyphAtlas::Slot slot;
    int x = 0, y = 0;  // top-left, from the start of the baseline
    bool outline = false;
};

}  // namespace

Image rasterize_text(std::string_view text, const TextImageStyle& style) {
    if (style.size < 1 || style.size > 512) {
        log_warning(vformat("[Text] Ignoring text size %d.", style.size));
        return {};
    }
    if (style.outline_size < 0 || style.outline_size > 64) {
        log_warning(vformat("[Text] Ignoring outline size %d.", style.outline_size));
        return {};
    }
    if (!finite(style.color) || !finite(style.outline_color)) {
        log_warning("[Text] Ignoring a colour that is not finite.");
        return {};
    }
    if (text.empty()) return {};
    // Holds the default font for the whole call, as font is only a raw pointer.
    std::shared_ptr<Font> fallback;
    const Font* font = style.font;
    if (!font) {
        fallback = Font::get_default();
        font = fallback.get();
    }
    const std::u32string cps = utf8::decode(text);
    // Lines break at '\n' (a title over a name), each centred on the widest.
    std::vector<std::u32string_view> lines;
    // n breaks give n + 1 lines, some perhaps empty. The last search gives npos, and substr cuts
    // the huge length to what is left. The views point into cps.
    for (size_t from = 0;;) {
        const size_t at = cps.find(U'\n', from);
        lines.emplace_back(std::u32string_view(cps).substr(from, at - from));
        if (at == std::u32string::npos) break;
        from = at + 1;
    }
    // Must add kerning and advance as the placing loop below does, or lines would sit off centre.
    auto width = [&](std::u32string_view line) {
        float pen = 0.0f;
        char32_t prev = 0;
        for (char32_t cp : line) {
            if (prev) pen += font->get_kerning(prev, cp, style.size);
            prev = cp;
            pen += font->get_advance(cp, style.size);
        }
        return pen;
    };
    float widest = 0.0f;
    for (std::u32string_view line : lines) widest = std::max(widest, width(line));
    const float line_height = lines.size() > 1 ? font->get_height(style.size) : 0.0f;

    // Outline glyphs first, so the fill is drawn over them.
    std::vector<Placed> placed;
    placed.reserve(cps.size() * 2);
    for (int pass = style.outline_size > 0 ? 0 : 1; pass < 2; ++pass) {
        for (size_t l = 0; l < lines.size(); ++l) {
            // With a widest line of 100 and this one 60, the pen starts at 20.
            float pen = lines.size() > 1 ? 0.5f * (widest - width(lines[l])) : 0.0f;
            const float top = float(l) * line_height;
            char32_t prev = 0;
            for (char32_t cp : lines[l]) {
                if (prev) pen += font->get_kerning(prev, cp, style.size);
                prev = cp;
                const Font::Glyph& g =
                    font->get_glyph(cp, style.size, pass == 0 ? style.outline_size : 0);
                // Glyphs without pixels are not placed, but the pen still moves on by their
                // advance.
                if (g.slot.page >= 0 && g.slot.w > 0 && g.slot.h > 0)
                    placed.push_back({g.slot, int(std::lround(pen + g.offset.x)),
                                      int(std::lround(top + g.offset.y)), pass == 0});
                pen += font->get_advance(cp, style.size);
            }
        }
    }
    if (placed.empty()) return {};
    // Glyphs at x -1 (10 wide) and 12 (8 wide) give x0 = -1, x1 = 20 and a width of 21.
    int x0 = INT_MAX, y0 = INT_MAX, x1 = INT_MIN, y1 = INT_MIN;
    for (const Placed& p : placed) {
        x0 = std::min(x0, p.x);
        y0 = std::min(y0, p.y);
        x1 = std::max(x1, p.x + p.slot.w);
        y1 = std::max(y1, p.y + p.slot.h);
    }
    const int w = x1 - x0, h = y1 - y0;
    // Checked before the buffer is allocated, which takes 16 bytes a pixel.
    if (w > Image::MAX_SIDE || h > Image::MAX_SIDE) {
        log_warning(vformat("[Text] Text of %dx%d pixels is too large to draw.", w, h));
        return {};
    }

    // Premultiplied while composing, so overlapping glyphs blend as they do on screen.
    std::vector<float> rgba(size_t(w) * size_t(h) * 4, 0.0f);
    const GlyphAtlas& atlas = GlyphAtlas::get();
    for (const Placed& p : placed) {
        const uint8_t* page = atlas.page_pixels(p.slot.page);
        if (!page) continue;
        const Color& c = p.outline ? style.outline_color : style.color;
        for (int row = 0; row < p.slot.h; ++row) {
            const uint8_t* src = page + size_t(p.slot.y + row) * GlyphAtlas::PAGE_SIZE + p.slot.x;
            float* dst = &rgba[(size_t(p.y - y0 + row) * size_t(w) + size_t(p.x - x0)) * 4];
            for (int col = 0; col < p.slot.w; ++col, dst += 4) {
                const float a = float(src[col]) / 255.0f * c.a;
                if (a <= 0.0f) continue;
                // White at a = 0.5 over opaque black gives 0.5 in each colour and 0.5 + 1 * 0.5 =
                // 1 in alpha.
                dst[0] = c.r * a + dst[0] * (1.0f - a);
                dst[1] = c.g * a + dst[1] * (1.0f - a);
                dst[2] = c.b * a + dst[2] * (1.0f - a);
                dst[3] = a + dst[3] * (1.0f - a);
            }
        }
    }

    // Clear pixels keep the colour of the edge next to them, so filtering adds no dark fringe.
    const Color& e = style.outline_size > 0 ? style.outline_color : style.color;
    const float edge[3] = {e.r, e.g, e.b};
    // Clamped first, as a value above 1 would not fit in uint8_t; 0.5 becomes 127.5 and rounds to
    // 128.
    auto byte = [](float v) { return uint8_t(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
    Bytes out(size_t(w) * size_t(h) * 4);
    for (size_t i = 0; i < size_t(w) * size_t(h); ++i) {
        // Premultiplied 0.2 at alpha 0.4 is stored as colour 0.5; the test for a > 0 avoids 0 / 0.
        const float a = rgba[i * 4 + 3];
        for (int k = 0; k < 3; ++k)
            out[i * 4 + size_t(k)] = byte(a > 0.0f ? rgba[i * 4 + size_t(k)] / a : edge[k]);
        out[i * 4 + 3] = byte(a);
    }
    return Image::create_from_data(w, h, Image::FORMAT_RGBA8, std::move(out));
}

}  // namespace engine

#pragma once
// Font: one typeface (a TrueType/OpenType file read by FreeType) at any pixel size. Metrics and
// advances come in interface units at the nominal size; glyphs are rasterised on demand into
// the shared GlyphAtlas at the size they are drawn (the nominal size times the content scale).

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/core/math.h"
#include "engine/gui/glyph_atlas.h"
#include "engine/io/resource.h"

namespace engine {

class Font : public Resource {
public:
    static constexpr const char* DEFAULT_PATH = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
    static constexpr const char* DEFAULT_BOLD_PATH =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
    static constexpr const char* DEFAULT_ITALIC_PATH =
        "/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf";

    // A face from res:// (or user://). A missing or unreadable file gives the default face and
    // one warning. Faces are cached by path while held.
    static std::shared_ptr<Font> load(std::string_view path);
    static std::shared_ptr<Font> get_default();
    static std::shared_ptr<Font> get_default_bold();
    static std::shared_ptr<Font> get_default_italic();

    ~Font() override;

    // In units at the given size: above the baseline, below it, and the line height.
    float get_ascent(int size) const;
    float get_descent(int size) const;
    float get_height(int size) const { return get_ascent(size) + get_descent(size); }
    // Pen advance of one code point (missing glyphs fall back to the default face).
    float get_advance(char32_t cp, int size) const;
    float get_kerning(char32_t left, char32_t right, int size) const;
    // Width and line height of one line (kerning included).
    Vector2 get_string_size(std::string_view text, int size) const;
    // Whether this face (not the fallback) has the character.
    bool has_char(char32_t cp) const;
    const std::string& get_family() const { return _family; }

    // A glyph as rasterised at raster_size pixels, with an outline of outline pixels (0: none).
    struct Glyph {
        GlyphAtlas::Slot slot;  // no page: nothing to draw (a space)
        Vector2 offset{0.0f};   // from the pen on the baseline to the bitmap's top-left
    };
    const Glyph& get_glyph(char32_t cp, int raster_size, int outline = 0) const;

    struct Face;  // FreeType state, private to font.cpp

private:
    Font() = default;
    static std::shared_ptr<Font> _open_file(const std::string& file, bool report);
    static std::shared_ptr<Font> _open_memory(std::string data, const std::string& source);
    const Font* _owner_of(char32_t cp) const;

    std::unique_ptr<Face> _face;
    std::string _family;
    mutable uint64_t _atlas_generation = 0;
    mutable std::unordered_map<uint64_t, Glyph> _glyphs;
    struct SizeMetrics {
        float ascent = 0, descent = 0;
        std::unordered_map<char32_t, float> advances;
        std::unordered_map<uint64_t, float> kerning;  // by the pair, left << 32 | right
    };
    mutable std::unordered_map<int, SizeMetrics> _sizes;
    SizeMetrics& _metrics(int size) const;
};

}  // namespace engine

/*
 * Loads typefaces through FreeType and answers for their metrics, advances, kerning and glyph
 * bitmaps. load goes through a cache by path and falls back to the default face, which also lends
 * single characters that a face lacks. Results are kept per font: measurements by size in _sizes,
 * glyphs in _glyphs until the shared atlas changes generation. Each FreeType face has one current
 * size, so code that loads a glyph or reads scaled metrics calls set_size first.
 */
#include "engine/gui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "engine/core/log.h"
#include "engine/gui/utf8.h"
#include "engine/io/file_access.h"

namespace engine {

namespace {

FT_Library library() {
    // Runs once: a failed start is logged a single time and leaves null, which the open functions
    // test for.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0) {
            log_error("[Font] FreeType could not start: text will not be drawn.");
            return FT_Library(nullptr);
        }
        return l;
    }();
    return lib;
}

// Weak pointers, so the cache keeps no font alive. An expired entry stays until load puts a new
// font under the same path.
std::map<std::string, std::weak_ptr<Font>>& cache() {
    static std::map<std::string, std::weak_ptr<Font>> c;
    return c;
}

}  // namespace

struct Font::Face {
    FT_Face face = nullptr;
    std::string data;  // FreeType reads memory faces in place
    int current_size = 0;
    FT_Stroker stroker = nullptr;

    // The members are destroyed after this body, so data still holds the font's bytes while
    // FT_Done_Face runs.
    ~Face() {
        if (stroker) FT_Stroker_Done(stroker);
        if (face) FT_Done_Face(face);
    }
    // False means there is no face or it refuses the size; callers then use estimates or an empty
    // glyph. current_size changes only on success, so a refused size is tried again.
    bool set_size(int size) {
        if (!face) return false;
        if (size == current_size) return true;
        if (FT_Set_Pixel_Sizes(face, 0, FT_UInt(size)) != 0) return false;
        current_size = size;
        return true;
    }
};

Font::~Font() = default;

// Does not return null: on failure the font has no face, and its metrics are estimates.
std::shared_ptr<Font> Font::_open_file(const std::string& file, bool report) {
    auto f = std::shared_ptr<Font>(new Font());
    f->_face = std::make_unique<Face>();
    if (!library() || FT_New_Face(library(), file.c_str(), 0, &f->_face->face) != 0) {
        f->_face->face = nullptr;
        if (report) log_warning("[Font] Default font missing: " + file + " (text has no glyphs).");
        return f;
    }
    f->_family = f->_face->face->family_name ? f->_face->face->family_name : "";
    f->set_path(file);
    return f;
}

// Returns null on failure, unlike _open_file, so that load can choose the fallback.
std::shared_ptr<Font> Font::_open_memory(std::string data, const std::string& source) {
    auto f = std::shared_ptr<Font>(new Font());
    f->_face = std::make_unique<Face>();
    // Moved into its final place before the face is opened, since the face keeps pointing at these
    // bytes.
    f->_face->data = std::move(data);
    if (!library() ||
        FT_New_Memory_Face(library(), reinterpret_cast<const FT_Byte*>(f->_face->data.data()),
                           FT_Long(f->_face->data.size()), 0, &f->_face->face) != 0) {
        f->_face->face = nullptr;
        return nullptr;
    }
    f->_family = f->_face->face->family_name ? f->_face->face->family_name : "";
    f->set_path(source);
    return f;
}

std::shared_ptr<Font> Font::get_default() {
    static std::shared_ptr<Font> f = _open_file(DEFAULT_PATH, true);
    return f;
}

std::shared_ptr<Font> Font::get_default_bold() {
    static std::shared_ptr<Font> f = [] {
        auto b = _open_file(DEFAULT_BOLD_PATH, false);
        return b->_face->face ? b : get_default();
    }();
    return f;
}

std::shared_ptr<Font> Font::get_default_italic() {
    static std::shared_ptr<Font> f = [] {
        auto i = _open_file(DEFAULT_ITALIC_PATH, false);
        return i->_face->face ? i : get_default();
    }();
    return f;
}

std::shared_ptr<Font> Font::load(std::string_view path) {
    const std::string key(path);
    if (auto it = cache().find(key); it != cache().end())
        if (auto f = it->second.lock()) return f;
    // Each bad path warns once; later loads quietly give the default face again.
    static std::set<std::string> failed;
    // A path that failed is not read again while the program runs, even if the file appears later.
    if (failed.count(key)) return get_default();
    bool ok = false;
    Bytes bytes;
    std::string why;
    {
        // What the reader objects to (a path that leaves its folder) goes into the one warning.
        LogCapture reader;
        bytes = FileAccess::read_bytes(path, &ok);
        for (const std::string& w : reader.warnings()) why += (why.empty() ? " (" : "; ") + w;
        if (!why.empty()) why += ")";
    }
    if (!ok || bytes.empty()) {
        failed.insert(key);
        log_warning("[Font] Font not found: " + utf8::printable(key) + why +
                    ", using the default face.");
        return get_default();
    }
    auto f = _open_memory(std::string(bytes.begin(), bytes.end()), key);
    if (!f) {
        failed.insert(key);
        log_warning("[Font] Font unreadable: " + utf8::printable(key) +
                    ", using the default face.");
        return get_default();
    }
    cache()[key] = f;
    return f;
}

// The reference stays valid while other sizes are added, because an unordered_map does not move
// its elements. Sizes outside 1 to 1024 share the entry of the nearest limit.
Font::SizeMetrics& Font::_metrics(int size) const {
    size = std::clamp(size, 1, 1024);
    auto it = _sizes.find(size);
    if (it != _sizes.end()) return it->second;
    SizeMetrics m;
    if (_face->set_size(size)) {
        // FreeType gives these in 64ths of a pixel, with the descender negative below the
        // baseline: 1216 becomes an ascent of 19, and -320 a descent of 5.
        m.ascent = float(_face->face->size->metrics.ascender) / 64.0f;
        m.descent = -float(_face->face->size->metrics.descender) / 64.0f;
    } else {
        // The two estimates add up to the size: at 20 they are 16 and 4.
        m.ascent = size * 0.8f;
        m.descent = size * 0.2f;
    }
    return _sizes.emplace(size, std::move(m)).first->second;
}

float Font::get_ascent(int size) const {
    return _metrics(size).ascent;
}
float Font::get_descent(int size) const {
    return _metrics(size).descent;
}

bool Font::has_char(char32_t cp) const {
    return _face->face && FT_Get_Char_Index(_face->face, FT_ULong(cp)) != 0;
}

// When neither face has the character, this font stays the owner and its own missing glyph is
// used. That also ends the delegation in get_advance and get_glyph.
const Font* Font::_owner_of(char32_t cp) const {
    if (has_char(cp)) return this;
    const Font* def = get_default().get();
    if (def != this && def->has_char(cp)) return def;
    return this;
}

float Font::get_advance(char32_t cp, int size) const {
    // Cached before the owner is asked: measuring text asks for every character each time.
    SizeMetrics& m = _metrics(size);
    auto it = m.advances.find(cp);
    if (it != m.advances.end()) return it->second;
    // Half the size stands in when the character cannot be loaded: 10 at size 20. Otherwise the
    // unhinted advance is used, a 16.16 fixed-point number, so 753664 gives 11.5 and widths keep
    // their fractions.
    float adv = float(std::clamp(size, 1, 1024)) * 0.5f;
    if (const Font* owner = _owner_of(cp); owner != this)
        adv = owner->get_advance(cp, size);
    else if (_face->set_size(std::clamp(size, 1, 1024)) &&
             FT_Load_Char(_face->face, FT_ULong(cp), FT_LOAD_DEFAULT | FT_LOAD_NO_HINTING) == 0)
        adv = float(_face->face->glyph->linearHoriAdvance) / 65536.0f;
    m.advances.emplace(cp, adv);
    return adv;
}

float Font::get_kerning(char32_t left, char32_t right, int size) const {
    if (!_face->face || !FT_HAS_KERNING(_face->face)) return 0.0f;
    SizeMetrics& m = _metrics(size);
    const uint64_t pair = uint64_t(left) << 32 | uint64_t(right);
    if (auto it = m.kerning.find(pair); it != m.kerning.end()) return it->second;
    float k = 0.0f;
    // Index 0 means this face lacks the character, so a pair with a character borrowed from the
    // default face gets no kerning.
    const FT_UInt l = FT_Get_Char_Index(_face->face, FT_ULong(left));
    const FT_UInt r = FT_Get_Char_Index(_face->face, FT_ULong(right));
    FT_Vector d{};
    if (l && r && _face->set_size(std::clamp(size, 1, 1024)) &&
        FT_Get_Kerning(_face->face, l, r, FT_KERNING_UNFITTED, &d) == 0)
        k = float(d.x) / 64.0f;
    // Bounded: text from outside may bring any number of pairs.
    if (m.kerning.size() < 65536) m.kerning.emplace(pair, k);
    return k;
}

Vector2 Font::get_string_size(std::string_view text, int size) const {
    float w = 0.0f;
    // Zero stands for no previous character, so the first one is not kerned.
    char32_t prev = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        const char32_t cp = utf8::next(text, pos);
        if (prev) w += get_kerning(prev, cp, size);
        w += get_advance(cp, size);
        prev = cp;
    }
    return {w, get_height(size)};
}

// The reference lasts until this font drops its glyphs, which happens on the first call after the
// atlas generation changes; the old slots belong to the earlier generation.
const Font::Glyph& Font::get_glyph(char32_t cp, int raster_size, int outline) const {
    const Font* owner = _owner_of(cp);
    if (owner != this) return owner->get_glyph(cp, raster_size, outline);
    GlyphAtlas& atlas = GlyphAtlas::get();
    if (_atlas_generation != atlas.generation()) {
        _glyphs.clear();
        _atlas_generation = atlas.generation();
    }
    raster_size = std::clamp(raster_size, 1, 512);
    outline = std::clamp(outline, 0, 64);
    // The code point takes the low 21 bits, the size the next 10 and the outline those from 31 up.
    // The clamps above keep the size within its field. Character 65 at size 32 with outline 2
    // gives 65 + 67108864 + 4294967296.
    const uint64_t key = uint64_t(cp) | (uint64_t(raster_size) << 21) | (uint64_t(outline) << 31);
    auto it = _glyphs.find(key);
    if (it != _glyphs.end()) return it->second;

    Glyph g;
    FT_Glyph glyph = nullptr;
    if (_face->set_size(raster_size) &&
        FT_Load_Char(_face->face, FT_ULong(cp), FT_LOAD_DEFAULT | FT_LOAD_TARGET_LIGHT) == 0 &&
        FT_Get_Glyph(_face->face->glyph, &glyph) == 0) {
        bool ok = true;
        if (outline > 0) {
            // Made for the first outlined glyph, then kept with the face for later ones.
            if (!_face->stroker) FT_Stroker_New(library(), &_face->stroker);
            ok = _face->stroker != nullptr;
            if (ok) {
                // The radius is in 64ths of a pixel: an outline of 2 is passed as 128.
                FT_Stroker_Set(_face->stroker, FT_Fixed(outline * 64), FT_STROKER_LINECAP_ROUND,
                               FT_STROKER_LINEJOIN_ROUND, 0);
                // The 0 asks for the outside border, and the 1 lets the stroked glyph replace the
                // plain one, which is freed.
                ok = FT_Glyph_StrokeBorder(&glyph, _face->stroker, 0, 1) == 0;
            }
        }
        if (ok && FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
            auto* bg = reinterpret_cast<FT_BitmapGlyph>(glyph);
            const FT_Bitmap& bm = bg->bitmap;
            // A space has an empty bitmap, so its slot is left without a page.
            if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                g.slot = atlas.allocate(int(bm.width), int(bm.rows));
                atlas.write(g.slot, bm.buffer, bm.pitch);
                // FreeType counts top upwards from the baseline and the canvas counts y downwards:
                // a top of 12 becomes -12.
                g.offset = {float(bg->left), -float(bg->top)};
            }
        }
        // Frees whichever glyph is held by now, the bitmap or, after a failed step, the outline.
        FT_Done_Glyph(glyph);
    }
    // Empty results are stored too, so a character that cannot be rendered is not tried again on
    // each draw.
    return _glyphs.emplace(key, g).first->second;
}

}  // namespace engine

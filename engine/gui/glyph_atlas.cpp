/*
 * Packs glyph bitmaps into square pages shelf by shelf and hands each page out as a texture.
 * allocate reserves a slot on the last page, write copies pixels in and marks the page dirty, and
 * texture or flush turns dirty pages into images. Many writes between two uploads therefore cost
 * one image per page.
 */
#include "engine/gui/glyph_atlas.h"

#include <algorithm>
#include <cstring>

namespace engine {

GlyphAtlas& GlyphAtlas::get() {
    static GlyphAtlas atlas;
    return atlas;
}

GlyphAtlas::GlyphAtlas() {
    reset();
}

void GlyphAtlas::reset() {
    _pages.clear();
    // Slots handed out before now point at pages that are gone; the new generation tells their
    // holders to allocate again.
    ++_generation;
    _add_page();
    // The white patch: 3x3 at the corner, sampled at its centre so filtering never leaks.
    Page& p = _pages[0];
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) p.pixels[size_t(y) * PAGE_SIZE + x] = 255;
    // The first shelf starts beside the patch, so no glyph overwrites it.
    p.shelf_x = 4;
    p.shelf_h = 4;
}

void GlyphAtlas::_add_page() {
    Page p;
    p.pixels.assign(size_t(PAGE_SIZE) * PAGE_SIZE, 0);
    p.texture = std::make_shared<Texture>();
    _pages.push_back(std::move(p));
}

GlyphAtlas::Slot GlyphAtlas::allocate(int w, int h) {
    Slot s;
    s.w = w;
    s.h = h;
    if (w <= 0 || h <= 0) return s;
    // Larger bitmaps are cropped: write copies slot.w by slot.h, so it stays inside the page.
    w = std::min(w, PAGE_SIZE - 2);
    h = std::min(h, PAGE_SIZE - 2);
    s.w = w;
    s.h = h;
    // The second attempt meets an empty page, where the clamped size fits.
    for (int attempt = 0; attempt < 2; ++attempt) {
        Page& p = _pages.back();
        // With shelf_x at 1000, a 30 wide glyph needs 1031 columns, so a new shelf opens below the
        // tallest glyph of this one.
        if (p.shelf_x + w + 1 > PAGE_SIZE) {
            p.shelf_y += p.shelf_h;
            p.shelf_x = 0;
            p.shelf_h = 0;
        }
        if (p.shelf_y + h + 1 <= PAGE_SIZE) {
            s.page = int(_pages.size()) - 1;
            s.x = p.shelf_x;
            s.y = p.shelf_y;
            p.shelf_x += w + 1;
            p.shelf_h = std::max(p.shelf_h, h + 1);
            return s;
        }
        _add_page();
    }
    return s;
}

void GlyphAtlas::write(const Slot& slot, const uint8_t* pixels, int pitch) {
    // The empty slot that allocate returns for a zero size has page -1 and ends here.
    if (slot.page < 0 || slot.page >= int(_pages.size()) || !pixels) return;
    Page& p = _pages[size_t(slot.page)];
    for (int row = 0; row < slot.h; ++row)
        std::memcpy(&p.pixels[size_t(slot.y + row) * PAGE_SIZE + slot.x],
                    pixels + ptrdiff_t(row) * pitch, size_t(slot.w));
    p.dirty = true;
}

// The reference points into _pages, so adding a page or a reset can invalidate it.
const TextureRef& GlyphAtlas::texture(int page) {
    Page& p = _pages[size_t(std::clamp(page, 0, int(_pages.size()) - 1))];
    if (p.dirty) {
        p.texture->set_image(Image::create_from_data(PAGE_SIZE, PAGE_SIZE, Image::FORMAT_R8,
                                                     Bytes(p.pixels.begin(), p.pixels.end())));
        p.dirty = false;
    }
    return p.texture;
}

const TextureRef& GlyphAtlas::texture_ref(int page) const {
    return _pages[size_t(std::clamp(page, 0, int(_pages.size()) - 1))].texture;
}

const uint8_t* GlyphAtlas::page_pixels(int page) const {
    if (page < 0 || page >= int(_pages.size())) return nullptr;
    return _pages[size_t(page)].pixels.data();
}

void GlyphAtlas::flush() {
    for (int i = 0; i < int(_pages.size()); ++i)
        if (_pages[size_t(i)].dirty) texture(i);
}

}  // namespace engine

#pragma once
// GlyphAtlas: single-channel pages that hold every rasterised glyph of every font, plus a white
// patch so plain shapes share the same texture and batch with text into few draw calls.

#include <cstdint>
#include <vector>

#include "engine/gfx/texture.h"

namespace engine {

class GlyphAtlas {
public:
    static constexpr int PAGE_SIZE = 1024;

    struct Slot {
        int page = -1;
        int x = 0, y = 0, w = 0, h = 0;
    };

    static GlyphAtlas& get();

    // Room for a w x h bitmap (a one-pixel gap is kept around it); a new page when full.
    Slot allocate(int w, int h);
    // Copies rows of a bitmap (pitch bytes apart) into the slot.
    void write(const Slot& slot, const uint8_t* pixels, int pitch);
    // The page's texture, with every write so far uploaded to its image.
    const TextureRef& texture(int page);
    // The same texture without uploading pending writes (for building meshes; flush() after).
    const TextureRef& texture_ref(int page) const;
    void flush();
    // A page's bitmap, PAGE_SIZE bytes a row (nullptr for no such page): text drawn off the GPU.
    const uint8_t* page_pixels(int page) const;
    int page_count() const { return int(_pages.size()); }
    // Texture coordinates of the centre of the white patch on page 0.
    float white_u() const { return 1.5f / PAGE_SIZE; }
    float white_v() const { return 1.5f / PAGE_SIZE; }

    // Drops every page (tests; fonts forget their glyph slots through the generation).
    void reset();
    uint64_t generation() const { return _generation; }

private:
    GlyphAtlas();
    struct Page {
        std::vector<uint8_t> pixels;
        TextureRef texture;
        bool dirty = true;
        int shelf_x = 0, shelf_y = 0, shelf_h = 0;
    };
    void _add_page();

    std::vector<Page> _pages;
    uint64_t _generation = 1;
};

}  // namespace engine

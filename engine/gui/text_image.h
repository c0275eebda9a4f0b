#pragma once
// Text turned into pixels on the CPU, for whatever shows text outside the interface
// (labels in the world). Glyphs are placed as the interface places them: the same advances,
// kerning and outline glyphs.

#include <string_view>

#include "engine/core/math.h"
#include "engine/io/image.h"

namespace engine {

class Font;

struct TextImageStyle {
    const Font* font = nullptr;  // nullptr: Font::get_default()
    int size = 32;               // pixels
    Color color{1.0f, 1.0f, 1.0f, 1.0f};
    int outline_size = 0;  // pixels; 0: none
    Color outline_color{0.0f, 0.0f, 0.0f, 1.0f};
};

// RGBA8 pixels of `text` (UTF-8; invalid bytes show as U+FFFD) over a transparent background, in
// a box that just holds every glyph and its outline. '\n' starts a new line; lines are centred.
// Empty for text with nothing to draw, and, with a warning, for a size outside 1..512, an outline
// outside 0..64 or a colour that is not finite.
Image rasterize_text(std::string_view text, const TextImageStyle& style = {});

}  // namespace engine

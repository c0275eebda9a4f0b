#pragma once
// Breaking text into lines that fit a width, and trimming a line that does not.

#include <string>
#include <string_view>
#include <vector>

#include "engine/gui/gui_enums.h"

namespace engine {

class Font;

namespace text_layout {

struct Line {
    std::string text;
    float width = 0.0f;
};

// '\n' always breaks; with wrapping on and width > 0, words (or characters, for ARBITRARY, and
// for a word wider than the box) move to the next line. Spaces at a wrap point are dropped.
std::vector<Line> break_lines(const Font& font, int size, std::string_view text, float width,
                              AutowrapMode mode);
// The line cut to fit width: by characters, with "…" at the end for ELLIPSIS.
std::string trim_to_width(const Font& font, int size, std::string_view text, float width,
                          OverrunBehavior overrun);

}  // namespace text_layout
}  // namespace engine

/*
 * Measures text code point by code point, so a cut never splits a UTF-8 sequence. break_lines cuts
 * at line breaks and hands each paragraph to wrap_paragraph, which fills lines greedily and
 * appends them to the same vector; trim_to_width works alone on one line.
 */
#include "engine/gui/text_layout.h"

#include "engine/gui/font.h"
#include "engine/gui/utf8.h"

namespace engine::text_layout {

namespace {

bool is_space(char32_t c) {
    return c == ' ' || c == '\t';
}

// One paragraph (no '\n') into lines.
void wrap_paragraph(const Font& font, int size, const std::u32string& para, float width,
                    AutowrapMode mode, std::vector<Line>& out) {
    // An empty paragraph still gives one empty line, here and in the loop below.
    if (mode == AUTOWRAP_OFF || width <= 0.0f) {
        std::string s = utf8::encode(para);
        out.push_back({s, font.get_string_size(s, size).x});
        return;
    }
    size_t start = 0;
    while (start <= para.size()) {
        float w = 0.0f;
        size_t i = start;
        size_t last_break = std::u32string::npos;  // index of a space we may break at
        char32_t prev = 0;
        while (i < para.size()) {
            const char32_t c = para[i];
            float adv = font.get_advance(c, size) + (prev ? font.get_kerning(prev, c, size) : 0);
            // i > start lets at least one character through, or a box narrower than a glyph would
            // loop forever. Spaces may run past the width, as they are dropped at the wrap.
            if (w + adv > width && i > start && !is_space(c)) break;
            if (is_space(c)) last_break = i;
            w += adv;
            prev = c;
            ++i;
        }
        size_t end = i;
        size_t next = i;
        if (i < para.size()) {
            // If "hello world" overflows at i = 9, last_break is 5: the line is "hello", and the
            // skip over spaces starts the next one at 6. Without such a space the cut stays at i,
            // inside the word.
            if (mode == AUTOWRAP_WORD && last_break != std::u32string::npos && last_break > start) {
                end = last_break;
                next = last_break;
            }
            while (next < para.size() && is_space(para[next])) ++next;
        }
        while (end > start && is_space(para[end - 1]) && i < para.size()) --end;
        std::string s = utf8::encode(para.substr(start, end - start));
        // Measured again, since w still counts the dropped spaces.
        out.push_back({s, font.get_string_size(s, size).x});
        if (i >= para.size()) break;
        start = next;
        if (start >= para.size()) break;
    }
}

}  // namespace

std::vector<Line> break_lines(const Font& font, int size, std::string_view text, float width,
                              AutowrapMode mode) {
    std::vector<Line> out;
    const std::u32string all = utf8::decode(text);
    size_t start = 0;
    while (true) {
        size_t nl = all.find(U'\n', start);
        std::u32string para = all.substr(start, nl == std::u32string::npos ? nl : nl - start);
        // Takes off the '\r' of a "\r\n" break.
        if (!para.empty() && para.back() == U'\r') para.pop_back();
        wrap_paragraph(font, size, para, width, mode, out);
        if (nl == std::u32string::npos) break;
        start = nl + 1;
    }
    return out;
}

std::string trim_to_width(const Font& font, int size, std::string_view text, float width,
                          OverrunBehavior overrun) {
    if (overrun == OVERRUN_NO_TRIMMING || font.get_string_size(text, size).x <= width)
        return std::string(text);
    const std::u32string cps = utf8::decode(text);
    const bool ellipsis = overrun == OVERRUN_TRIM_ELLIPSIS;
    // With width 100 and an ellipsis of 12, 88 is left for the text; if not even one character
    // fits, the ellipsis stands alone.
    const float room = width - (ellipsis ? font.get_advance(U'\u2026', size) : 0.0f);
    float w = 0.0f;
    size_t n = 0;
    for (; n < cps.size(); ++n) {
        float adv = font.get_advance(cps[n], size);
        if (w + adv > room) break;
        w += adv;
    }
    std::u32string cut = cps.substr(0, n);
    while (ellipsis && !cut.empty() && is_space(cut.back())) cut.pop_back();
    if (ellipsis) cut.push_back(U'\u2026');
    return utf8::encode(cut);
}

}  // namespace engine::text_layout

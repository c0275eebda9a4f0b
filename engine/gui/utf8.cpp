/*
 * Converts between UTF-8 bytes and code points. next() is the one decoding step; decoding,
 * counting, offsets and printable() all loop over it, so they agree on how many characters a
 * malformed string has. append() is the reverse step, shared by encode() and printable().
 */
#include "engine/gui/utf8.h"

namespace engine::utf8 {

// Needs pos < s.size(), since the first byte is read unchecked. Every path moves pos forward,
// which is what ends the callers' loops.
char32_t next(std::string_view s, size_t& pos) {
    const auto b0 = uint8_t(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++pos;
        return REPLACEMENT;
    }
    // A sequence cut off by the end of the string gives one replacement per byte: E2 82 alone
    // becomes two.
    if (pos + len > s.size()) {
        ++pos;
        return REPLACEMENT;
    }
    for (int i = 1; i < len; ++i) {
        const auto b = uint8_t(s[pos + i]);
        if ((b & 0xC0) != 0x80) {
            ++pos;
            return REPLACEMENT;
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
    }
    // Overlong forms, surrogates and values past Unicode are invalid too.
    static constexpr char32_t MIN[] = {0, 0, 0x80, 0x800, 0x10000};
    // MIN is indexed by sequence length. C0 80 decodes to 0, below 0x80, so it is refused.
    if (cp < MIN[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        ++pos;
        return REPLACEMENT;
    }
    pos += len;
    return cp;
}

std::u32string decode(std::string_view s) {
    std::u32string out;
    // A code point takes at least one byte, so the byte count is an upper bound.
    out.reserve(s.size());
    size_t pos = 0;
    while (pos < s.size()) out.push_back(next(s, pos));
    return out;
}

void append(std::string& out, char32_t cp) {
    if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = REPLACEMENT;
    if (cp < 0x80) {
        out.push_back(char(cp));
    } else if (cp < 0x800) {
        out.push_back(char(0xC0 | (cp >> 6)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(char(0xE0 | (cp >> 12)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(char(0xF0 | (cp >> 18)));
        out.push_back(char(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(char(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(char(0x80 | (cp & 0x3F)));
    }
}

std::string encode(std::u32string_view s) {
    std::string out;
    out.reserve(s.size());
    for (char32_t c : s) append(out, c);
    return out;
}

size_t length(std::string_view s) {
    size_t n = 0, pos = 0;
    while (pos < s.size()) {
        next(s, pos);
        ++n;
    }
    return n;
}

size_t offset_of(std::string_view s, size_t index) {
    size_t pos = 0;
    for (size_t i = 0; i < index && pos < s.size(); ++i) next(s, pos);
    return pos;
}

std::string printable(std::string_view s, size_t max_chars) {
    std::string out;
    size_t pos = 0, n = 0;
    while (pos < s.size()) {
        // Tested before decoding, so "abc" with a limit of 3 stays whole while "abcd" becomes
        // "abc...".
        if (n++ == max_chars) return out + "...";
        const char32_t cp = next(s, pos);
        append(out, cp < 0x20 || cp == 0x7f ? U'?' : cp);
    }
    return out;
}

}  // namespace engine::utf8

/*
 * Escapes control characters and malformed bytes in text, and expands printf-style templates from
 * a list of Variants. The escaper walks the text one UTF-8 sequence at a time. The formatter
 * copies plain characters, rebuilds each conversion as a small spec and lets snprintf render it
 * with an argument converted to the type that spec expects. The two are independent: formatted
 * output is not escaped.
 */
#include "engine/core/text_format.h"

#include <cstdint>
#include <cstdio>

namespace engine {

namespace {

// The length of the well-formed UTF-8 sequence at text[i] (2 to 4), or 0.
size_t utf8_sequence(std::string_view text, size_t i, uint32_t& code) {
    const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    // Leads from 0xF5 up fall into the three-byte case above, so they are turned down here.
    if (lead >= 0xF5) n = 0;
    if (n == 0 || i + n > text.size()) return 0;
    // The mask keeps the lead's payload bits. For 0xC3 0xA9, n is 2 and the mask 0x1F: 3, then (3
    // << 6) | 0x29 = 0xE9.
    code = lead & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((byte(i + k) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i + k) & 0x3F);
    }
    // The smallest code each length may carry; a lower one is an overlong form, such as 0xE0 0x80
    // 0x80 for 0.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

std::string escape_controls(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char buf[8];
    for (size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80) {
            uint32_t code = 0;
            const size_t n = utf8_sequence(text, i, code);
            if (n == 0) {
                std::snprintf(buf, sizeof buf, "\\x%02x", c);
                out += buf;
                // Only one byte is consumed, so a valid sequence right after a bad byte is still
                // recognised.
                ++i;
            } else if (code <= 0x9F) {
                // U+0080 to U+009F are control characters too, though well formed.
                std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(code));
                out += buf;
                i += n;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        ++i;
        switch (c) {
            case '\\':
                // Doubled so that a backslash followed by n in the text stays distinct from an
                // escaped line break.
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    std::snprintf(buf, sizeof buf, "\\x%02x", c);
                    out += buf;
                } else {
                    out += char(c);
                }
        }
    }
    return out;
}

std::string format_args(std::string_view fmt, const std::vector<Variant>& args) {
    std::string out;
    out.reserve(fmt.size() + 16 * args.size());
    size_t next = 0;
    size_t i = 0;
    while (i < fmt.size()) {
        char c = fmt[i];
        if (c != '%') {
            out += c;
            ++i;
            continue;
        }
        size_t start = i++;
        if (i < fmt.size() && fmt[i] == '%') {
            out += '%';
            ++i;
            continue;
        }
        std::string spec = "%";
        while (i < fmt.size() &&
               (fmt[i] == '-' || fmt[i] == '+' || fmt[i] == '0' || fmt[i] == ' ' || fmt[i] == '#'))
            spec += fmt[i++];
        while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') spec += fmt[i++];
        if (i < fmt.size() && fmt[i] == '.') {
            spec += fmt[i++];
            while (i < fmt.size() && fmt[i] >= '0' && fmt[i] <= '9') spec += fmt[i++];
        }
        if (i >= fmt.size()) {
            // The template ended inside a conversion, so its start is copied as written: "50%"
            // stays "50%".
            out.append(fmt.substr(start));
            break;
        }
        char conv = fmt[i++];
        const char* known = "sdifFeEgGxXoc";
        bool is_known = false;
        for (const char* k = known; *k; ++k)
            if (*k == conv) is_known = true;
        // Unknown conversions are copied and use up no argument. In "%ld" the conversion read is
        // 'l', so "%l" is copied here and "d" follows as plain text.
        if (!is_known || next >= args.size()) {
            out.append(fmt.substr(start, i - start));
            continue;
        }
        const Variant& v = args[next++];
        char buf[512];
        int n = 0;
        switch (conv) {
            case 's': {
                std::string s = v.to_string();
                spec += 's';
                // The first call only measures, since a string may be longer than buf.
                n = std::snprintf(nullptr, 0, spec.c_str(), s.c_str());
                std::string tmp(size_t(n > 0 ? n : 0) + 1, '\0');
                std::snprintf(tmp.data(), tmp.size(), spec.c_str(), s.c_str());
                tmp.resize(size_t(n > 0 ? n : 0));
                out += tmp;
                // Continues the outer loop, past the append from buf below.
                continue;
            }
            case 'd':
            case 'i':
                // The length modifier must match the long long cast, or snprintf would misread the
                // argument.
                spec += "lld";
                n = std::snprintf(buf, sizeof buf, spec.c_str(), (long long)v.to_int());
                break;
            case 'x':
            case 'X':
            case 'o':
                spec += "ll";
                spec += conv;
                n = std::snprintf(buf, sizeof buf, spec.c_str(), (unsigned long long)v.to_int());
                break;
            case 'c': {
                spec += 'c';
                int code = v.is_string() && !v.as_string()->empty()
                               ? (unsigned char)(*v.as_string())[0]
                               : int(v.to_int());
                n = std::snprintf(buf, sizeof buf, spec.c_str(), code);
                break;
            }
            default:
                spec += conv;
                n = std::snprintf(buf, sizeof buf, spec.c_str(), v.to_float());
                break;
        }
        // snprintf returns the length it wanted, not what it wrote: "%600d" gives 600, but buf
        // holds 511 characters and a terminator, so 511 are appended.
        if (n > 0) out.append(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
    }
    return out;
}

}  // namespace engine

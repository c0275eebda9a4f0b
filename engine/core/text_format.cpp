#include "engine/core/text_format.h"

#include <cstdio>

namespace engine {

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
            out.append(fmt.substr(start));
            break;
        }
        char conv = fmt[i++];
        const char* known = "sdifFeEgGxXoc";
        bool is_known = false;
        for (const char* k = known; *k; ++k)
            if (*k == conv) is_known = true;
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
                n = std::snprintf(nullptr, 0, spec.c_str(), s.c_str());
                std::string tmp(size_t(n > 0 ? n : 0) + 1, '\0');
                std::snprintf(tmp.data(), tmp.size(), spec.c_str(), s.c_str());
                tmp.resize(size_t(n > 0 ? n : 0));
                out += tmp;
                continue;
            }
            case 'd':
            case 'i':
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
        if (n > 0) out.append(buf, size_t(n) < sizeof buf ? size_t(n) : sizeof buf - 1);
    }
    return out;
}

}  // namespace engine

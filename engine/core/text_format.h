#pragma once
// printf-style formatting of Variants: %s %d %i %f %e %g %x %X %o %c %%, with flags (- + 0 space),
// width and precision ("%5.1f", "%-8s", "%03d"). A conversion without a value is left as written.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"

namespace engine {

std::string format_args(std::string_view fmt, const std::vector<Variant>& args);

// Text from outside (a server, a file) made safe for one log line: control characters (C0, DEL,
// C1) and bytes that are not UTF-8 come out as escapes (\n, \t, \x1b, \u009b), and a backslash
// as two, so nothing can start a new line or drive the terminal.
std::string escape_controls(std::string_view text);

template <typename... T>
std::string vformat(std::string_view fmt, const T&... args) {
    return format_args(fmt, std::vector<Variant>{Variant(args)...});
}

}  // namespace engine

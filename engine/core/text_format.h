#pragma once
// printf-style formatting of Variants: %s %d %i %f %e %g %x %X %o %c %%, with flags (- + 0 space),
// width and precision ("%5.1f", "%-8s", "%03d"). A conversion without a value is left as written.

#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"

namespace engine {

std::string format_args(std::string_view fmt, const std::vector<Variant>& args);

template <typename... T>
std::string vformat(std::string_view fmt, const T&... args) {
    return format_args(fmt, std::vector<Variant>{Variant(args)...});
}

}  // namespace engine

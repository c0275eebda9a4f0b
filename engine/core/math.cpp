/*
 * Parses hex colour text into a Color and turns gamma-encoded components into linear ones; parsing
 * leaves the components as written, so linear light takes a separate conversion.
 */
#include "engine/core/math.h"

#include <cstring>

namespace engine {

static int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

float Color::srgb_to_linear(float c) {
    return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

Color Color::html(const char* hex) {
    if (!hex) return {};
    if (*hex == '#') ++hex;
    size_t n = std::strlen(hex);
    if (n != 6 && n != 8) return {};
    float parts[4] = {0, 0, 0, 1};
    for (size_t i = 0; i < n / 2; ++i) {
        int hi = hex_digit(hex[i * 2]), lo = hex_digit(hex[i * 2 + 1]);
        if (hi < 0 || lo < 0) return {};
        // Two digits make one byte: "80" is 8 * 16 + 0 = 128, about 0.502.
        parts[i] = float(hi * 16 + lo) / 255.0f;
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

}  // namespace engine

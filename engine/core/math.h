#pragma once
// Vector types shared by the engine and the game. GLM underneath; y is up and forward is -z.

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using Vector2 = glm::vec2;
using Vector3 = glm::vec3;
using Vector2i = glm::ivec2;
using Quaternion = glm::quat;

// Linear RGBA in 0..1 (values above 1 are allowed for emission).
struct Color {
    float r = 0.0f, g = 0.0f, b = 0.0f, a = 1.0f;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    // From 0xRRGGBB or 0xRRGGBBAA written as "#rrggbb" / "#rrggbbaa"; an unreadable text gives
    // black.
    static Color html(const char* hex);
    Color lerp(const Color& to, float t) const {
        return {r + (to.r - r) * t, g + (to.g - g) * t, b + (to.b - b) * t, a + (to.a - a) * t};
    }
    Color with_alpha(float alpha) const { return {r, g, b, alpha}; }
    // sRGB component to linear light (the curve of colour pickers and 8-bit images).
    static float srgb_to_linear(float c);
    // The rgb made linear, alpha kept.
    Color to_linear() const { return {srgb_to_linear(r), srgb_to_linear(g), srgb_to_linear(b), a}; }
    bool operator==(const Color&) const = default;
};

constexpr Vector3 VECTOR3_UP{0.0f, 1.0f, 0.0f};
constexpr Vector3 VECTOR3_FORWARD{0.0f, 0.0f, -1.0f};

}  // namespace engine

#pragma once
// Loose checks of a drawn picture: tests look at what a frame shows (a colour here, marks in a
// box), never at its exact bytes, which differ between drivers.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/math.h"
#include "engine/gui/rect2.h"
#include "engine/io/image.h"

namespace test_support {

// The largest difference of the three channels.
inline float color_distance(const engine::Color& a, const engine::Color& b) {
    return std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
}

inline ::testing::AssertionResult looks_like(const engine::Image& img, int x, int y,
                                             const engine::Color& want, float tol = 0.1f) {
    const engine::Color got = img.get_pixel(x, y);
    if (color_distance(got, want) < tol) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "at " << x << "," << y << ": got (" << got.r << ", " << got.g << ", " << got.b
           << "), want (" << want.r << ", " << want.g << ", " << want.b << ")";
}

// Pixels of the rectangle (clipped to the picture) within tol of the colour, or, with far set,
// further than tol from it (text and marks drawn over a background).
inline int count_pixels(const engine::Image& img, const engine::Rect2& r,
                        const engine::Color& color, float tol, bool far = false) {
    int n = 0;
    const int y1 = std::min(img.get_height(), int(r.end().y));
    const int x1 = std::min(img.get_width(), int(r.end().x));
    for (int y = std::max(0, int(r.position.y)); y < y1; ++y)
        for (int x = std::max(0, int(r.position.x)); x < x1; ++x)
            if ((color_distance(img.get_pixel(x, y), color) < tol) != far) ++n;
    return n;
}

}  // namespace test_support

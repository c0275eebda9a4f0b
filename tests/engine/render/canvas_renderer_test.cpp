/*
 * Feeds scissor_box a table of clip rectangles, measured from the top left in the viewport's first
 * size, and checks the whole-pixel box it returns, measured from the bottom left in its second
 * size.
 */
#include "engine/render/canvas_renderer.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

using Box = CanvasRenderer::ScissorBox;

TEST(CanvasRenderer, ClipRectanglesBecomeScissorBoxesFromTheBottomLeft) {
    const RenderViewport plain{{200, 100}, {200, 100}};
    const RenderViewport dense{{200, 100}, {400, 200}};
    struct Case {
        const char* what;
        ClipRect clip;
        RenderViewport viewport;
        Box expected;
    };
    // The y axis flips: in the dense viewport a clip from y 10 to 30 doubles to 20 to 60, so its
    // box starts at 200 - 60 = 140. Edges at 10.5 and 20.5 widen to 10 and 21, giving size 11 and
    // y 100 - 21 = 79.
    const Case cases[] = {
        {"no clip: everything", {0, 0, 0, 0}, plain, {0, 0, 200, 100}},
        {"negative size: no clip", {10, 10, -5, 20}, plain, {0, 0, 200, 100}},
        {"top-left corner", {0, 0, 50, 20}, plain, {0, 80, 50, 20}},
        {"bottom-right corner", {150, 80, 50, 20}, plain, {150, 0, 50, 20}},
        {"fractions grow outwards", {10.5f, 10.5f, 10.0f, 10.0f}, plain, {10, 79, 11, 11}},
        {"partly outside", {-20, -20, 50, 40}, plain, {0, 80, 30, 20}},
        {"wholly outside", {500, 500, 10, 10}, plain, {200, 0, 0, 0}},
        {"far outside does not overflow", {-1e12f, -1e12f, 3e12f, 3e12f}, plain, {0, 0, 200, 100}},
        {"high density doubles", {10, 10, 50, 20}, dense, {20, 140, 100, 40}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const Box got = CanvasRenderer::scissor_box(c.clip, c.viewport);
        EXPECT_EQ(got.x, c.expected.x);
        EXPECT_EQ(got.y, c.expected.y);
        EXPECT_EQ(got.w, c.expected.w);
        EXPECT_EQ(got.h, c.expected.h);
    }
}

}  // namespace

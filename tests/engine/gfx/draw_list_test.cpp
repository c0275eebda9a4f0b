#include "engine/gfx/draw_list.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

void quad(DrawList& list) {
    const Vertex2D v[4] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const uint32_t i[6] = {0, 1, 2, 0, 2, 3};
    list.add(v, 4, i, 6);
}

TEST(DrawList, DrawCallsAreTheCommandsThatDraw) {
    auto pixels = Texture::create(Image::create(2, 2, Image::FORMAT_RGBA8));
    auto empty = std::make_shared<Texture>();
    const ClipRect clip{0, 0, 10, 10};

    DrawList list;
    EXPECT_EQ(list.draw_call_count(), 0u);
    quad(list);  // plain colour
    quad(list);  // same state: same command
    list.set_state(pixels, false, {});
    quad(list);
    list.set_state(pixels, false, clip);  // a new clip is a new call
    quad(list);
    list.set_state(empty, false, {});  // nothing to show: no call
    quad(list);
    list.set_state(nullptr, true, {});  // no triangles: no call
    list.set_state(nullptr, false, clip);
    quad(list);
    EXPECT_EQ(list.commands.size(), 5u);
    EXPECT_EQ(list.draw_call_count(), 4u);
}

}  // namespace

/*
 * Checks the container that shows a 3D view inside the interface: its SubViewport takes its size
 * and visibility, and the container takes the pointer and touches that fall on it. Sizes are
 * compared after a frame of the tree, which is when they are passed on. Touch events are delivered
 * straight to the tree, and their handled flag tells whether something took them. Registro adds a
 * record of the drags that reach the container's own hook.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/3d/sub_viewport.h"
#include "engine/gui/button.h"
#include "engine/gui/sub_viewport_container.h"
#include "gui_fixture.h"

using namespace engine;
using gui_test::GuiFixture;

namespace {

// A container that records the finger drags it takes.
class Registro : public SubViewportContainer {
public:
    std::vector<Vector2> drags;

protected:
    void _touch_dragged(Vector2 relative) override { drags.push_back(relative); }
};

}  // namespace

TEST_F(GuiFixture, TheSubViewportFollowsTheContainersSizeAndVisibility) {
    auto* box = add<SubViewportContainer>();
    auto* sv = box->add_child<SubViewport>();
    box->set_position({100, 50});
    box->set_size({321.4f, 200.0f});
    tree.frame(0.016);
    EXPECT_EQ(box->get_sub_viewport(), sv);
    EXPECT_EQ(sv->get_size(), Vector2i(321, 200));
    EXPECT_TRUE(sv->is_visible());
    gui.set_content_scale(2.0f);  // a scaled interface: as many pixels as the screen has
    tree.frame(0.016);
    // The scale is applied before rounding: 321.4 * 2 = 642.8, which gives 643. Doubling the
    // earlier 321 would give 642.
    EXPECT_EQ(sv->get_size(), Vector2i(643, 400));
    box->hide();
    // Hiding takes effect at once, with no frame in between.
    EXPECT_FALSE(sv->is_visible());
    box->show();
    tree.frame(0.016);
    EXPECT_TRUE(sv->is_visible());
    // Drawn through the premultiplied blend; headless the picture is empty and draws nothing.
    EXPECT_EQ(box->get_material(), SubViewportContainer::premultiplied_material());
    EXPECT_TRUE(sv->get_texture()->is_empty());
}

TEST_F(GuiFixture, NothingBehindTheContainerGetsTheMouseOrAFingerOverIt) {
    auto* behind = add<Button>();
    behind->set_size({400, 400});
    int clicks = 0;
    behind->pressed.connect(behind, [&] { ++clicks; });
    auto* box = add<Registro>();
    box->add_child<SubViewport>();
    box->set_position({100, 100});
    box->set_size({200, 200});

    click({150, 150});
    EXPECT_EQ(clicks, 0);
    // The button reaches to 400 but the container ends at 300, so this point belongs to the button
    // alone.
    click({350, 350});  // beside it the button works
    EXPECT_EQ(clicks, 1);

    auto touch = [&](int index, Vector2 p, bool down) {
        InputEventScreenTouch t;
        t.index = index;
        t.position = p;
        t.pressed = down;
        tree.deliver_input(t);
        return t.handled;
    };
    auto drag = [&](int index, Vector2 rel) {
        InputEventScreenDrag d;
        d.index = index;
        d.relative = rel;
        tree.deliver_input(d);
        return d.handled;
    };
    EXPECT_FALSE(touch(1, {350, 350}, true));  // a finger beside it is not its own
    EXPECT_TRUE(touch(0, {150, 150}, true));
    EXPECT_TRUE(box->is_touched());
    EXPECT_TRUE(drag(0, {12, 0}));
    // The container follows the finger that went down on it, index 0. Finger 1 began outside, so
    // its drag isn't taken even while the other is held.
    EXPECT_FALSE(drag(1, {5, 0}));
    EXPECT_TRUE(touch(0, {150, 150}, false));
    EXPECT_FALSE(box->is_touched());
    // Once the finger is lifted its index means nothing to the container, so a later drag is
    // ignored and the record keeps one entry.
    EXPECT_FALSE(drag(0, {7, 0}));
    EXPECT_EQ(box->drags, (std::vector<Vector2>{{12, 0}}));
}

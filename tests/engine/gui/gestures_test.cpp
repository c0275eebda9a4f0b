// Double clicks on buttons, drags on a drag area, and a shade that lets clicks through.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gui/button.h"
#include "engine/gui/drag_area.h"
#include "engine/gui/gradient_rect.h"
#include "gui_fixture.h"

using namespace engine;
using gui_test::GuiFixture;

namespace {

// The double click is a flag set by the caller; no timing between presses is involved here.
InputEventMouseButton press(Vector2 p, bool down, bool double_click = false) {
    InputEventMouseButton e;
    e.position = p;
    e.button = MouseButton::LEFT;
    e.pressed = down;
    e.double_click = double_click;
    return e;
}

// Position and relative motion are independent arguments, so a test can jump to a far point and
// still report a small movement.
InputEventMouseMotion motion(Vector2 p, Vector2 relative, bool held) {
    InputEventMouseMotion e;
    e.position = p;
    e.relative = relative;
    e.button_mask = held ? 1 : 0;
    return e;
}

}  // namespace

// The double click comes in addition to the second press and is announced before it, so a listener
// to both signals hears pressed, double, pressed.
TEST_F(GuiFixture, DoubleClickPressesTwiceThenAnnouncesItself) {
    auto* card = add<Button>("Tarjeta");
    card->set_size({120, 40});
    std::vector<std::string> seen;
    card->pressed.connect(card, [&] { seen.push_back("pressed"); });
    card->double_clicked.connect(card, [&] { seen.push_back("double"); });
    tree.deliver_input(press({10, 10}, true));
    tree.deliver_input(press({10, 10}, false));
    tree.deliver_input(press({10, 10}, true, true));
    tree.deliver_input(press({10, 10}, false));
    EXPECT_EQ(seen, (std::vector<std::string>{"pressed", "double", "pressed"}));

    seen.clear();
    // A disabled button must give neither signal, even for a press already flagged as double.
    card->set_disabled(true);
    tree.deliver_input(press({10, 10}, true, true));
    EXPECT_TRUE(seen.empty());
}

TEST_F(GuiFixture, DragAreaReportsMotionsOfAMouseOrFingerThatBeganOnIt) {
    // Motions arrive in window pixels and are reported in canvas units, so at scale 2 a motion of
    // 10 comes out as 5.
    gui.set_content_scale(2.0f);  // canvas 400x300: the area covers window pixels 0..200
    auto* area = add<DragArea>();
    area->set_size({100, 100});
    std::vector<Vector2> moves;
    area->dragged.connect(area, [&](Vector2 d) { moves.push_back(d); });

    tree.deliver_input(motion({50, 50}, {4, 0}, false));  // hovering drags nothing
    tree.deliver_input(press({50, 50}, true));
    tree.deliver_input(motion({60, 50}, {10, 0}, true));
    // The drag belongs to the area where it began, so (-6, 2) is still reported, halved to (-3,
    // 1).
    tree.deliver_input(motion({900, 50}, {-6, 2}, true));  // outside: still the same drag
    // Releasing outside ends the drag as well; the motion that follows lies over the area but must
    // add nothing.
    tree.deliver_input(press({900, 50}, false));
    tree.deliver_input(motion({50, 50}, {8, 0}, false));
    EXPECT_EQ(moves, (std::vector<Vector2>{{5, 0}, {-3, 1}}));

    moves.clear();
    auto touch = [&](int index, Vector2 p, bool down) {
        InputEventScreenTouch t;
        t.index = index;
        t.position = p;
        t.pressed = down;
        tree.deliver_input(t);
    };
    // The event carries no position, so the area can only recognise its finger by the index.
    auto drag = [&](int index) {
        InputEventScreenDrag d;
        d.index = index;
        d.relative = {20, 0};
        tree.deliver_input(d);
    };
    // Canvas (350, 250) is outside the area, while finger 0 lands on (50, 50), inside it. Only the
    // first drag of finger 0 counts, 20 pixels giving 10; finger 1, and finger 0 once lifted, are
    // ignored.
    touch(1, {700, 500}, true);  // another finger, elsewhere
    touch(0, {100, 100}, true);
    drag(0);
    drag(1);
    touch(0, {100, 100}, false);
    drag(0);
    EXPECT_EQ(moves, std::vector<Vector2>{Vector2(10, 0)});
}

TEST_F(GuiFixture, GradientShadesItsRectangleAndPassesClicksThrough) {
    auto* button = add<Button>("Debajo");
    button->set_size({200, 100});
    int presses = 0;
    button->pressed.connect(button, [&] { ++presses; });
    // Added after the button and of the same size, so it lies on top and the click has to go
    // through it.
    auto* shade = add<GradientRect>(Color(0, 0, 0, 0), Color(0.2f, 0.1f, 0, 0.8f));
    shade->set_size({200, 100});
    click({50, 50});
    EXPECT_EQ(presses, 1);

    gui.update();
    const auto& records = shade->get_draw_records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].rect, Rect2({0, 0}, {200, 100}));
    const Image& ramp = records[0].texture->get_image();
    // One column of pixels is enough, as it is stretched across the full width of 200.
    ASSERT_EQ(ramp.get_width(), 1);  // top to bottom: a column
    const Color top = ramp.get_pixel(0, 0), bottom = ramp.get_pixel(0, ramp.get_height() - 1);
    EXPECT_NEAR(top.a, 0.0f, 0.01f);
    EXPECT_NEAR(bottom.a, 0.8f, 0.01f);
    EXPECT_NEAR(bottom.r, 0.2f, 0.01f);

    LogCapture log;
    // One bad colour rejects the call: the second colour is valid with alpha 1, yet the old end
    // colour with alpha 0.8 must remain.
    shade->set_colors(Color(NAN, 0, 0), Color(1, 1, 1));
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_NEAR(shade->get_to().a, 0.8f, 1e-6f);
}

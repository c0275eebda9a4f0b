/*
 * Checks that a shown overlay keeps clicks, text and keys from the controls and the scene below
 * it, and that hiding it gives the focus back. A second test checks that tweens made on the
 * overlay's root go on while the tree is paused. KeyCounter is added to the tree as a plain node,
 * so its count shows which key events got past the interface.
 */
#include <gtest/gtest.h>

#include "engine/gui/button.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/overlay.h"
#include "engine/scene/tween.h"
#include "gui_fixture.h"

using namespace engine;
using gui_test::GuiFixture;

namespace {

// Counts the keys that reach the scene past the interface.
class KeyCounter : public Node {
public:
    int keys = 0;

protected:
    void _unhandled_input(const InputEvent& e) override {
        if (e.kind() == InputEvent::KEY) ++keys;
    }
};

}  // namespace

TEST_F(GuiFixture, ShownOverlaySwallowsPointerAndKeysThenGivesTheFocusBack) {
    auto* button = add<Button>("Debajo");
    button->set_position({10, 10});
    button->set_size({100, 40});
    int presses = 0;
    button->pressed.connect(button, [&] { ++presses; });
    auto* field = add<LineEdit>();
    field->set_position({10, 100});
    field->set_size({200, 30});
    auto* scene = add<KeyCounter>();
    auto* overlay = add<Overlay>(125);
    // The field must hold the focus before the overlay is shown, since that is the focus expected
    // back once it is hidden.
    field->grab_focus();
    EXPECT_FALSE(overlay->is_shown());

    overlay->set_shown(true);
    click({30, 20});
    type("x");
    key(Key::A);
    EXPECT_EQ(presses, 0);
    EXPECT_EQ(field->get_text(), "");
    EXPECT_EQ(scene->keys, 0);

    overlay->set_shown(false);
    EXPECT_TRUE(field->has_focus());
    type("y");
    click({30, 20});
    EXPECT_EQ(field->get_text(), "y");
    EXPECT_EQ(presses, 1);
}

TEST_F(GuiFixture, OverlayKeepsRunningWhileTheTreeIsPaused) {
    auto* overlay = add<Overlay>(125);
    auto* below = add<Control>();
    overlay->set_shown(true);
    float overlay_alpha = 1.0f, below_alpha = 1.0f;
    overlay->root()->create_tween()->tween_property<float>(
        overlay, [&](const float& a) { overlay_alpha = a; }, 1.0f, 0.0f, 0.5);
    below->create_tween()->tween_property<float>(
        below, [&](const float& a) { below_alpha = a; }, 1.0f, 0.0f, 0.5);
    tree.set_pause(true);
    // 40 frames of 1/60 s make about 0.67 s, more than the 0.5 s both tweens need. The overlay's
    // value therefore reaches 0, and the other stays at 1 only because the pause holds it.
    for (int i = 0; i < 40; ++i) {
        Clock::advance(1.0 / 60.0);
        tree.frame(1.0 / 60.0);
    }
    EXPECT_FLOAT_EQ(overlay_alpha, 0.0f);
    EXPECT_FLOAT_EQ(below_alpha, 1.0f);
}

// Toggles, link buttons, ranges, embedded windows, finding controls by name or path, and minimum
// sizes that follow text.

#include <gtest/gtest.h>

#include <cmath>

#include "engine/gui/box_container.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/check_box.h"
#include "engine/gui/check_button.h"
#include "engine/gui/font.h"
#include "engine/gui/grid_container.h"
#include "engine/gui/label.h"
#include "engine/gui/link_button.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/progress_bar.h"
#include "engine/gui/slider.h"
#include "engine/gui/window.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

// Holds no state of its own. The unqualified helpers in the tests below (add, click, key, move,
// mouse, gui, tree) come with the shared fixture.
class WidgetsTest : public gui_test::GuiFixture {};

// The x of the knob a toggle switch draws (its only disc).
float knob_x(const Control* c) {
    // Takes the first circle among the records, so the result is meaningful only while the control
    // draws a single one.
    for (auto& r : c->get_draw_records())
        if (r.kind == DrawRecord::CIRCLE) return r.center.x;
    // No circle recorded. The value lies left of any knob position tested here, so a knob that was
    // not drawn fails the 150 check below.
    return -1.0f;
}

TEST_F(WidgetsTest, TogglesFlipOnClickAndKeyUnlessDisabled) {
    // The order matters: index 1, the switch, and index 2, the plain button, are picked out again
    // by number further down.
    struct Case {
        const char* what;
        BaseButton* button;
    } cases[] = {
        {"check box", add<CheckBox>("Sonido")},
        {"switch", add<CheckButton>("Pantalla completa")},
        {"toggle button", add<Button>("Mapa")},
    };
    // A plain button has to be told to keep its state. The check box and the switch toggle without
    // this call.
    cases[2].button->set_toggle_mode(true);
    for (auto& c : cases) {
        // All three get the same rectangle, so one click point serves each of them. They start
        // hidden so that the click reaches the one under test and not another lying over it.
        c.button->set_position({0, 0});
        c.button->set_size({200, 30});
        c.button->hide();
    }
    // Outlives the loop: the connections stay for the switch's last check below.
    std::vector<bool> seen;
    for (auto& c : cases) {
        BaseButton* b = c.button;
        b->show();
        // The list is shared by the three buttons and has to be empty before each one's own
        // sequence is compared.
        seen.clear();
        b->toggled.connect(b, [&seen](bool on) { seen.push_back(on); });
        // The click turns the button on and Space turns it off, giving {true, false}. The second
        // click, made while disabled, must add nothing.
        click({20, 15});
        // Space goes to the control with focus, so this button must hold it before the key is
        // sent.
        b->grab_focus();
        key(Key::SPACE);
        b->set_disabled(true);
        click({20, 15});
        EXPECT_EQ(seen, (std::vector<bool>{true, false})) << c.what;
        EXPECT_FALSE(b->is_pressed()) << c.what;
        // Shown from a stored state without announcing it.
        b->set_disabled(false);
        // Changes the state while the list stays at two entries. It also leaves the button on,
        // which the switch's knob check after the loop relies on.
        b->set_pressed_no_signal(true);
        EXPECT_EQ(seen.size(), 2u) << c.what;
        EXPECT_TRUE(b->is_pressed()) << c.what;
        // Clears the shared spot for the next button.
        b->hide();
    }
    // The switch's knob sits at the end of its track while on.
    auto* sw = static_cast<CheckButton*>(cases[1].button);
    sw->show();
    // The records are refreshed by the update, so it has to run after each change of state and
    // before the knob is read.
    gui.update();
    const float on = knob_x(sw);
    sw->set_pressed(false);
    gui.update();
    EXPECT_GT(on, knob_x(sw));
    // The control is 200 wide, so the knob must be in its last quarter. The comparison with the
    // off position alone would accept any small shift.
    EXPECT_GT(on, 150.0f);
}

TEST_F(WidgetsTest, LinkButtonCarriesItsUriAndUnderlinesByMode) {
    auto* link = add<LinkButton>("Ver la tienda");
    link->uri = Variant("https://tolvane.example/tienda");
    gui.update();
    // Starts as nil, so it can equal the address only if the click reached the handler.
    Variant opened;
    link->pressed.connect(link, [&] { opened = link->uri; });
    // No size was set on the link, so this width comes from its text.
    const Vector2 size = link->get_size();
    EXPECT_GT(size.x, 40.0f);
    // The link was not moved from its starting position, so half its size is also the point at its
    // centre.
    click(size / 2.0f);
    EXPECT_EQ(opened, link->uri);

    // Updates before counting, so a change of mode or hover made just before the call is already
    // drawn. Each comparison adds 1 for a line and 0 for anything else.
    auto lines = [&] {
        gui.update();
        int n = 0;
        for (auto& r : link->get_draw_records()) n += r.kind == DrawRecord::LINE;
        return n;
    };
    // The fixed modes are tried with the pointer where it would mislead them: ALWAYS without
    // hover, NEVER with it. ON_HOVER is tried both ways.
    struct Case {
        LinkButton::UnderlineMode mode;
        bool hovered;
        int lines;
    } cases[] = {
        {LinkButton::UNDERLINE_MODE_ALWAYS, false, 1},
        {LinkButton::UNDERLINE_MODE_ON_HOVER, false, 0},
        {LinkButton::UNDERLINE_MODE_ON_HOVER, true, 1},
        {LinkButton::UNDERLINE_MODE_NEVER, true, 0},
    };
    for (const auto& c : cases) {
        // (700, 500) is a point away from the link. The pointer is placed before lines() redraws,
        // so the count reflects this row's hover state and not the previous one's.
        move(c.hovered ? size / 2.0f : Vector2(700, 500));
        link->set_underline_mode(c.mode);
        EXPECT_EQ(lines(), c.lines) << int(c.mode) << " hovered " << c.hovered;
    }
}

TEST_F(WidgetsTest, ControlsAreFoundByNameOrPath) {
    auto* window = add<PanelContainer>();
    window->set_name("Inventario");
    auto* grid = window->add_child<GridContainer>();
    grid->set_name("Bolsa");
    // Children keep the order in which they are added, so Obj_7, Obj_12 and Obj_30 are children 0,
    // 1 and 2 of the grid in the table below.
    for (int id : {7, 12, 30})
        grid->add_child<PanelContainer>()->set_name("Obj_" + std::to_string(id));
    auto* close = window->add_child<Button>("x");
    close->set_name("Cerrar");
    // find_child searches downwards and reaches the grid's children from the window, two levels
    // up. get_node_or_null walks a path from the node it is called on, or from the root when the
    // path starts with a slash. Both results are plain Node pointers, so the rows compare identity
    // and not type.
    struct Case {
        const char* how;
        Node* found;
        Node* want;
    } cases[] = {
        {"name anywhere below", window->find_child("Obj_12"), grid->get_child(1)},
        {"pattern", window->find_child("Obj_3*"), grid->get_child(2)},
        {"relative path", window->get_node_or_null("Bolsa/Obj_7"), grid->get_child(0)},
        {"absolute path", close->get_node_or_null("/root/Inventario/Cerrar"), close},
        {"parent path", close->get_node_or_null("../Bolsa"), grid},
        {"missing", window->get_node_or_null("Bolsa/Obj_99"), nullptr},
    };
    for (const auto& c : cases) EXPECT_EQ(c.found, c.want) << c.how;
    // The typed form looks up the node and then checks its type, so a node of another type gives
    // null as a wrong path does.
    EXPECT_EQ(window->get_node_or_null<Button>("Cerrar"), close);
    EXPECT_EQ(window->get_node_or_null<Button>("Bolsa"), nullptr);  // there, but not a button
}

// The interface's walks ask a node's kind through its mask: a container is a control, a canvas
// layer and a plain node are neither.
TEST_F(WidgetsTest, NodesAnswerTheirInterfaceKind) {
    // All four are held as plain Node pointers, so the answers below must come from the objects
    // and not from the declared types.
    Node* grid = add<GridContainer>();
    Node* label = add<Label>("a");
    Node* layer = add<CanvasLayer>();
    Node* plain = add<Node>("plain");
    // The three flags are independent of each other: the label shows a control that is no
    // container, and the canvas layer shows that its kind does not imply a control.
    struct Case {
        const char* what;
        Node* node;
        bool control, container, canvas_layer;
    } cases[] = {
        {"container", grid, true, true, false},
        {"label", label, true, false, false},
        {"canvas layer", layer, false, false, true},
        {"plain node", plain, false, false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.node->is<Control>(), c.control) << c.what;
        EXPECT_EQ(c.node->is<Container>(), c.container) << c.what;
        EXPECT_EQ(c.node->is<CanvasLayer>(), c.canvas_layer) << c.what;
    }
    // as must give the same address as the compiler's own conversion through the concrete type.
    EXPECT_EQ(grid->as<Container>(), static_cast<Container*>(static_cast<GridContainer*>(grid)));
    // No control stands above a label created by add, so the answer is null.
    EXPECT_EQ(static_cast<Control*>(static_cast<Label*>(label))->get_parent_control(), nullptr);
}

TEST_F(WidgetsTest, WindowShrinksToItsContentAfterTextChanges) {
    // A window that sizes itself to its minimum, as the game's windows do after each redraw.
    auto* window = add<PanelContainer>();
    auto* box = window->add_child<VBoxContainer>();
    auto* title = box->add_child<Label>("Misiones");
    auto* body = box->add_child<Label>("");
    body->set_autowrap_mode(AUTOWRAP_WORD);
    // With a minimum width of 200 the wrapping label has a fixed measure to break its lines at, so
    // a longer text adds height and not width.
    body->set_custom_minimum_size({200, 0});
    // Asks for a zero size, which the content's minimum then holds up, and lets the update lay
    // everything out. Without the reset the window would keep the size of an earlier, longer text
    // and the last check would fail.
    auto fit = [&] {
        window->set_size({0, 0});
        gui.update();
        return window->get_size();
    };
    // The baseline already includes one line for the empty body, which is why the single word at
    // the end can match it exactly.
    const Vector2 empty = fit();
    body->set_text("Lleva las pieles al curtidor de la aldea antes de que anochezca en el bosque.");
    const Vector2 wrapped = fit();
    EXPECT_EQ(wrapped.x, empty.x);  // the wrapping label keeps its width and grows down
    // Asks for at least two line heights more than the baseline, so three lines in all. The final
    // 1 leaves room for rounding.
    EXPECT_GT(wrapped.y, empty.y + 2 * body->get_theme_font("font")->get_height(16) - 1);
    EXPECT_GE(body->get_size().y, body->get_combined_minimum_size().y);
    // The title does not wrap, so a long one has to widen the window.
    title->set_text("Misiones de la Hermandad del Roble y de las Minas de Cobre");
    const Vector2 wide = fit();
    EXPECT_GT(wide.x, empty.x);
    // Both texts go back to one line: the body gives back the height and the title the width.
    body->set_text("Hecho.");
    title->set_text("Misiones");
    EXPECT_EQ(fit(), empty) << "back to one line each";
}

TEST_F(WidgetsTest, SliderFollowsPointerKeysAndWheelWithinItsRange) {
    auto* volume = add<HSlider>();
    volume->set_max(10);
    // The two radii take 216 - 200 = 16 units, so the track runs from x = 8 to x = 208.
    volume->set_size({216, 20});  // a 200 unit track between the knob's radii
    // The key cases below need focus and nothing here calls grab_focus: the press on the slider
    // has to bring it.
    volume->set_focus_mode(Control::FOCUS_ALL);
    std::vector<double> changes;
    volume->value_changed.connect(volume, [&](double v) { changes.push_back(v); });
    std::vector<bool> drags;
    volume->drag_ended.connect(volume, [&](bool moved) { drags.push_back(moved); });
    gui.update();

    // x = 8 is the start of the track, where the value is already 0, so the press must not report
    // a change.
    tree.deliver_input(mouse({8, 10}, MouseButton::LEFT, true));
    // (108 - 8) / 200 of a range of 10 gives 5, the first change reported.
    move({108, 10}, 1);
    move({1000, 10}, 1);  // past the end: held at the maximum
    tree.deliver_input(mouse({1000, 10}, MouseButton::LEFT, false));
    EXPECT_EQ(changes, (std::vector<double>{5, 10}));
    // One drag, one report. The flag is true because the value moved between the press and the
    // release.
    EXPECT_EQ(drags, std::vector<bool>{true});
    // Each row starts from the value the previous one left: 10, 9, 0, 0, 1, 10. The second LEFT is
    // pressed at the minimum and must stay there, so the order of the rows cannot be changed
    // freely.
    struct Case {
        Key key;
        double want;
    } keys[] = {{Key::LEFT, 9}, {Key::HOME, 0}, {Key::LEFT, 0}, {Key::RIGHT, 1}, {Key::END, 10}};
    for (const auto& k : keys) {
        key(k.key);
        EXPECT_EQ(volume->get_value(), k.want) << int(k.key);
    }
    // End left the value at 10, and one notch of the wheel takes one step off it.
    tree.deliver_input(mouse({100, 10}, MouseButton::WHEEL_DOWN, true));
    EXPECT_EQ(volume->get_value(), 9);
    // Values are rounded to whole steps and held between 0 and 10. Not-a-number must give 0 even
    // though the row before it left 10, so it is not simply ignored.
    struct Set {
        double in, want;
    } sets[] = {{3.4, 3}, {3.6, 4}, {-5, 0}, {99, 10}, {std::nan(""), 0}};
    for (const auto& c : sets) {
        volume->set_value(c.in);
        EXPECT_EQ(volume->get_value(), c.want) << c.in;
    }
    // The value is 0 here, and End would take an editable slider to 10, so staying at 0 shows that
    // the key was refused.
    volume->set_editable(false);
    key(Key::END);
    EXPECT_EQ(volume->get_value(), 0);
}

TEST_F(WidgetsTest, ProgressBarFillsItsShareFromTheChosenSide) {
    auto* bar = add<ProgressBar>();
    bar->set_size({200, 40});
    // The range was not set, and 25 fills a quarter: 50 of the 200 units across, or 10 of the 40
    // down.
    bar->set_value(25);
    // The reversed modes keep the size and move the origin: 200 - 50 = 150 across, 40 - 10 = 30
    // down.
    struct Case {
        ProgressBar::FillMode mode;
        Rect2 fill;
    } cases[] = {
        {ProgressBar::FILL_BEGIN_TO_END, {{0, 0}, {50, 40}}},
        {ProgressBar::FILL_END_TO_BEGIN, {{150, 0}, {50, 40}}},
        {ProgressBar::FILL_TOP_TO_BOTTOM, {{0, 0}, {200, 10}}},
        {ProgressBar::FILL_BOTTOM_TO_TOP, {{0, 30}, {200, 10}}},
    };
    for (const auto& c : cases) {
        bar->set_fill_mode(c.mode);
        // Read straight after the mode is set, with no update between, so the rectangle must
        // follow the current mode and value by itself.
        EXPECT_EQ(bar->get_fill_rect(), c.fill) << int(c.mode);
    }
    bar->set_value(0);
    gui.update();
    int boxes = 0;
    // Background and fill are both drawn as style boxes, so a fill of no size that was still drawn
    // would make this 2.
    for (auto& r : bar->get_draw_records()) boxes += r.kind == DrawRecord::STYLE_BOX;
    EXPECT_EQ(boxes, 1) << "an empty bar draws only its background";
}

TEST_F(WidgetsTest, EmbeddedWindowMovesByItsTitleBarAndAsksToClose) {
    auto* window = add<Window>();
    window->set_title("Herrería");
    window->set_position({100, 100});
    window->set_size({300, 200});
    auto* inside = window->add_child<Button>("Forjar");
    int closes = 0;
    window->close_requested.connect(window, [&] { ++closes; });
    gui.update();
    const Rect2 content = inside->get_global_rect();
    // The overlap equals the button's own rectangle only if the button lies wholly inside the
    // window.
    EXPECT_EQ(window->get_global_rect().intersection(content), content);

    // The title bar sits above the window's rectangle (28 units in the built-in theme).
    tree.deliver_input(mouse({150, 86}, MouseButton::LEFT, true));
    // The pointer goes from (150, 86) to (190, 116), a shift of (40, 30), which takes the window
    // from (100, 100) to (140, 130).
    move({190, 116}, 1);
    tree.deliver_input(mouse({190, 116}, MouseButton::LEFT, false));
    EXPECT_EQ(window->get_position(), Vector2(140, 130));
    gui.update();
    // The button was not touched itself. It must follow its window by the same (40, 30).
    EXPECT_EQ(inside->get_global_position(), content.position + Vector2(40, 30));
    EXPECT_EQ(closes, 0);
    // Counted from the moved window: x = 426 is 14 units in from its right edge, and y = 116 is 14
    // above its top, halfway up the 28 unit bar.
    click({140 + 300 - 14, 130 - 14});  // the close mark at the bar's right end
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(window->is_visible()) << "closing is the owner's decision";
}

}  // namespace

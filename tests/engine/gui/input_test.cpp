// Routing of input: interface before scene, mouse filters, focus and keyboard navigation,
// buttons, popups, tooltips, drag and drop.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/gui/accept_dialog.h"
#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/button_group.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/check_box.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/menu_button.h"
#include "engine/gui/option_button.h"
#include "engine/gui/popup_menu.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

// A scene node that counts what reaches the scene's input stages.
class SceneListener : public Node {
public:
    // Motion is not counted in either field, so moving the pointer leaves both numbers alone,
    // while one click that gets through adds two, its press and its release.
    int input = 0, unhandled = 0;

protected:
    void _input(const InputEvent& e) override {
        if (e.kind() == InputEvent::MOUSE_BUTTON || e.kind() == InputEvent::KEY) ++input;
    }
    void _unhandled_input(const InputEvent& e) override {
        if (e.kind() == InputEvent::MOUSE_BUTTON || e.kind() == InputEvent::KEY) ++unhandled;
    }
};

class InputTest : public gui_test::GuiFixture {
protected:
    // The parent holds the new control, and the returned pointer is just for looking at it. The
    // filter defaults to STOP, so a plain box takes the mouse events that land on it and keeps
    // them from whatever lies behind.
    Control* box(Node* parent, Rect2 r, Control::MouseFilter f = Control::MOUSE_FILTER_STOP) {
        auto* c = parent->add_child<Control>();
        c->set_position(r.position);
        c->set_size(r.size);
        c->set_mouse_filter(f);
        return c;
    }
};

TEST_F(InputTest, InterfaceSeesMouseBeforeTheSceneAndStopsWhatItUses) {
    auto* scene = add<SceneListener>();
    auto* button = add<Button>("Go");
    button->set_position({10, 10});
    button->set_size({100, 40});
    int presses = 0;
    button->pressed.connect(button, [&] { ++presses; });
    // The point lies within the button's rectangle, x 10 to 110 and y 10 to 50. The scene's
    // counter stays at 0 for the release as well as for the press.
    click({50, 30});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(scene->input, 0);
    click({400, 400});
    EXPECT_EQ(scene->input, 2);  // press and release of a click on no control
    EXPECT_EQ(scene->unhandled, 2);
}

TEST_F(InputTest, MouseFilterDecidesWhoGetsTheEventAndWhetherItGoesOn) {
    // Each row names the child's filter and who else should see the click. The scene is expected
    // to get nothing in any row, because even when the child lets the event through, the parent
    // behind it has the default STOP filter and ends its journey.
    struct Case {
        Control::MouseFilter child;
        bool parent_gets, scene_gets;
    } cases[] = {
        {Control::MOUSE_FILTER_STOP, false, false},
        {Control::MOUSE_FILTER_PASS, true, false},  // the parent is STOP
        {Control::MOUSE_FILTER_IGNORE, true, false},
    };
    for (const auto& c : cases) {
        auto* scene = add<SceneListener>();
        Control* parent = box(tree.root(), {0, 0, 200, 200});
        Control* child = box(parent, {10, 10, 50, 50}, c.child);
        int parent_events = 0, child_events = 0;
        parent->gui_input.connect(parent, [&](const InputEvent& e) {
            if (e.kind() == InputEvent::MOUSE_BUTTON) ++parent_events;
        });
        child->gui_input.connect(child, [&](const InputEvent& e) {
            if (e.kind() == InputEvent::MOUSE_BUTTON) ++child_events;
        });
        // The point is inside both boxes, the child covering 10 to 60 and the parent 0 to 200 on
        // each axis, so just the child's filter can make the rows differ.
        click({20, 20});
        // The checks ask whether anything arrived, not how much, since a click is two button
        // events.
        EXPECT_EQ(parent_events > 0, c.parent_gets) << "filter " << c.child;
        EXPECT_EQ(child_events > 0, c.child != Control::MOUSE_FILTER_IGNORE)
            << "filter " << c.child;
        EXPECT_EQ(scene->input > 0, c.scene_gets);
        // The callbacks refer to counters that die with this pass of the loop, so the controls
        // holding them have to go before the next click. queue_free() just queues the deletion,
        // and the zero-length frame carries it out.
        parent->queue_free();
        scene->queue_free();
        tree.frame(0.0);
    }
}

TEST_F(InputTest, HigherCanvasLayerAndLaterSiblingAreOnTop) {
    // All three boxes cover the same square, so the answer at (50, 50) depends on stacking alone.
    auto* low = box(tree.root(), {0, 0, 100, 100});
    auto* layer = add<CanvasLayer>(5);
    auto* high = box(layer, {0, 0, 100, 100});
    auto* later = box(tree.root(), {0, 0, 100, 100});
    // The layer decides before the order of siblings does: the box in layer 5 wins although
    // another was added to the root after it.
    EXPECT_EQ(gui.find_control_at({50, 50}), high);
    layer->hide();
    EXPECT_EQ(gui.find_control_at({50, 50}), later);
    // An ignoring control is passed over by the lookup, which then finds the box below it. It need
    // not be hidden for that.
    later->set_mouse_filter(Control::MOUSE_FILTER_IGNORE);
    EXPECT_EQ(gui.find_control_at({50, 50}), low);
    // The drawing order runs from back to front, the reverse of the order in which the mouse
    // lookup prefers controls, so the earlier sibling comes first in it.
    const auto order = gui.draw_order();
    EXPECT_LT(std::find(order.begin(), order.end(), low),
              std::find(order.begin(), order.end(), later));
}

TEST_F(InputTest, TabAndArrowsMoveFocusAmongVisibleFocusableControls) {
    auto* column = add<VBoxContainer>();
    column->set_size({200, 300});
    auto* a = column->add_child<Button>("A");
    auto* b = column->add_child<Button>("B");
    // This label and the hidden button stand between B and C, so a single TAB from B has to step
    // over both.
    auto* skipped = column->add_child<Label>("not focusable");
    auto* hidden = column->add_child<Button>("hidden");
    hidden->hide();
    auto* c = column->add_child<Button>("C");
    (void)skipped;
    // Runs the layout first, so the column has given its children their places before the arrow
    // keys move among them.
    gui.update();
    a->grab_focus();
    // The result tells whether the interface used the key. Moving focus counts as using it, so the
    // scene would not be offered this TAB.
    EXPECT_TRUE(key(Key::TAB));
    EXPECT_EQ(gui.get_focus_owner(), b);
    key(Key::TAB);
    EXPECT_EQ(gui.get_focus_owner(), c);
    key(Key::TAB);
    EXPECT_EQ(gui.get_focus_owner(), a);  // wraps
    key(Key::TAB, /*shift=*/true);
    EXPECT_EQ(gui.get_focus_owner(), c);
    // C's upward neighbour is B, again past the hidden button and the label.
    key(Key::UP);
    EXPECT_EQ(gui.get_focus_owner(), b);
    // The neighbour below is a node path, resolved from B: up to the column, then down to the
    // child called A. The name must therefore be set for the path to lead anywhere. The explicit
    // neighbour overrides the geometry, where C would be next below B.
    a->set_name("A");
    b->set_focus_neighbor(Control::SIDE_BOTTOM, "../A");
    key(Key::DOWN);
    EXPECT_EQ(gui.get_focus_owner(), a);
}

TEST_F(InputTest, FocusedButtonActsOnEnterAndFocusLeavesWithTheControl) {
    auto* scene = add<SceneListener>();
    auto* b = add<Button>("OK");
    int presses = 0;
    b->pressed.connect(b, [&] { ++presses; });
    EXPECT_FALSE(key(Key::ENTER));  // nothing focused: the scene gets it
    EXPECT_EQ(scene->input, 1);
    // The same key now has another fate: with the button focused, ENTER presses it and is reported
    // as used.
    b->grab_focus();
    EXPECT_TRUE(key(Key::ENTER));
    EXPECT_EQ(presses, 1);
    int lost = 0;
    // The signal is connected with the scene listener, which stays in the tree while the button is
    // deleted, and the count is read after the button is gone. From here on b must not be used
    // once the frame has run.
    b->focus_exited.connect(scene, [&] { ++lost; });
    b->queue_free();
    tree.frame(0.0);
    EXPECT_EQ(gui.get_focus_owner(), nullptr);
    EXPECT_EQ(lost, 1);
}

// A control finds its interface through its own tree: focus given in a second tree stays
// there, and a control in no tree has none.
TEST_F(InputTest, ControlsReachTheInterfaceOfTheirOwnTree) {
    LogCapture quiet;  // the second tree is not the live one
    // The tree is declared before the interface built on it, so at the end of the scope the
    // interface is destroyed first and never outlives its tree.
    SceneTree other_tree;
    Gui other(other_tree);
    auto* here = add<Button>("here");
    auto* there = other_tree.root()->add_child<Button>("there");
    // Lives on the stack and is never added to a tree, which makes it the case of a control with
    // no interface to find.
    Button loose("loose");
    EXPECT_EQ(here->get_gui(), &gui);
    EXPECT_EQ(there->get_gui(), &other);
    EXPECT_EQ(loose.get_gui(), nullptr);
    here->grab_focus();
    there->grab_focus();
    // The second grab_focus() did not take the focus from the first button, because each interface
    // keeps its own focus owner.
    EXPECT_EQ(gui.get_focus_owner(), here);
    EXPECT_EQ(other.get_focus_owner(), there);
    EXPECT_TRUE(here->has_focus());
}

TEST_F(InputTest, ToggleButtonsInAGroupActAsRadioButtons) {
    auto group = ButtonGroup::create();
    std::vector<Button*> buttons;
    // Records which button changed and to what, in order, so the sequence of signals is checked as
    // well as the final state.
    std::vector<std::pair<int, bool>> toggles;
    for (int i = 0; i < 3; ++i) {
        auto* b = add<Button>(std::to_string(i));
        // Joining a group is enough to make the buttons toggle here; no toggle mode is set
        // separately.
        b->set_button_group(group);
        // The index is captured by value because the loop variable changes and then disappears,
        // while the list is shared by reference among the three callbacks.
        b->toggled.connect(b, [&toggles, i](bool on) { toggles.emplace_back(i, on); });
        buttons.push_back(b);
    }
    buttons[0]->press();
    buttons[2]->press();
    buttons[2]->press();  // pressing the pressed one changes nothing
    EXPECT_EQ(group->get_pressed_button(), buttons[2]);
    // The first press gives (0, true). Pressing button 2 first releases the old one, (0, false),
    // then reports (2, true). The repeated press adds nothing, so three entries remain, and at no
    // reported moment are two buttons down.
    EXPECT_EQ(toggles, (std::vector<std::pair<int, bool>>{{0, true}, {0, false}, {2, true}}));
    buttons[1]->set_disabled(true);
    // A disabled button ignores even a press made by code, so the group keeps its choice.
    buttons[1]->press();
    EXPECT_EQ(group->get_pressed_button(), buttons[2]);
}

TEST_F(InputTest, ButtonClickNeedsPressAndReleaseInsideAndEveryPressIsAnnounced) {
    auto* b = add<Button>("B");
    b->set_size({100, 40});
    int presses = 0, announced = 0;
    b->pressed.connect(b, [&] { ++presses; });
    // This signal belongs to the class, not to one button, so the callback compares the sender
    // with b. The comparison yields 0 or 1, which is what gets added.
    BaseButton::any_pressed().connect(b, [&](BaseButton* who) { announced += who == b; });
    // Press inside, drag out and release outside: the press is abandoned. It must not be announced
    // either, which the single announcement after the later full click confirms.
    tree.deliver_input(mouse({10, 10}, MouseButton::LEFT, true));
    move({300, 300}, 1);
    tree.deliver_input(mouse({300, 300}, MouseButton::LEFT, false));
    EXPECT_EQ(presses, 0);
    click({10, 10});
    EXPECT_EQ(presses, 1);
    EXPECT_EQ(announced, 1);
}

TEST_F(InputTest, PopupClosesOnOutsideClickWhichGoesNoFurther) {
    auto* under = add<Button>("under");
    under->set_position({300, 300});
    under->set_size({100, 40});
    int under_presses = 0;
    under->pressed.connect(under, [&] { ++under_presses; });
    auto* opt = add<OptionButton>();
    // The second argument is the item's id, which is separate from its index: \"dos\" has index 1
    // and id 20.
    opt->add_item("uno", 10);
    opt->add_item("dos", 20);
    opt->set_size({120, 30});
    int chosen = -1;
    opt->item_selected.connect(opt, [&](int i) { chosen = i; });
    // The option button was given no position, so it sits at the origin and this point is inside
    // its 120 by 30 rectangle. The click opens the list.
    click({20, 15});
    PopupMenu* menu = opt->get_popup();
    ASSERT_TRUE(menu->is_visible());
    // While its list is open the button goes on looking pressed, and the pointer is still over it.
    EXPECT_EQ(opt->get_draw_mode(), BaseButton::DRAW_HOVER_PRESSED);
    // The list has to be laid out before its row rectangles are read.
    gui.update();
    const Rect2 row = menu->get_item_rect(1);
    // The row's rectangle is relative to the menu, so the menu's global position is added. Half
    // the row's size then gives its centre.
    click(menu->get_global_position() + row.position + row.size * 0.5f);
    // The signal carries the index, while get_selected_id() returns the id, hence 1 here and 20 on
    // the next line.
    EXPECT_EQ(chosen, 1);
    EXPECT_EQ(opt->get_selected_id(), 20);
    EXPECT_FALSE(menu->is_visible());
    click({20, 15});
    ASSERT_TRUE(menu->is_visible());
    // This point is on the button underneath, which spans x 300 to 400 and y 300 to 340. The click
    // is used up by closing the list. The identical click below, with nothing open, does press the
    // button.
    click({350, 320});
    EXPECT_FALSE(menu->is_visible());
    EXPECT_EQ(under_presses, 0);
    click({350, 320});
    EXPECT_EQ(under_presses, 1);
}

TEST_F(InputTest, ExclusiveDialogTakesTheMouseUntilAnswered) {
    auto* under = add<Button>("under");
    // Covers the whole canvas, so any click the dialog lets through would be counted.
    under->set_size({800, 600});
    int under_presses = 0;
    under->pressed.connect(under, [&] { ++under_presses; });
    auto* dialog = add<AcceptDialog>();
    dialog->set_text("¿Seguro?");
    int confirmed = 0, canceled = 0;
    dialog->confirmed.connect(dialog, [&] { ++confirmed; });
    dialog->canceled.connect(dialog, [&] { ++canceled; });
    dialog->popup_centered({300, 150});
    gui.update();
    // Far from the centred dialog. Unlike the list of an option button, an exclusive dialog does
    // not close on an outside click; it just swallows it.
    click({5, 5});
    EXPECT_EQ(under_presses, 0);
    EXPECT_TRUE(dialog->is_visible());
    Button* ok = dialog->get_ok_button();
    click(ok->get_global_position() + ok->get_size() * 0.5f);
    EXPECT_EQ(confirmed, 1);
    EXPECT_FALSE(dialog->is_visible());
    dialog->popup_centered();
    // Escape answers with canceled, and the key counts as used. Closing this way also gives the
    // mouse back, as the last click shows.
    EXPECT_TRUE(key(Key::ESCAPE));
    EXPECT_EQ(canceled, 1);
    click({5, 5});
    EXPECT_EQ(under_presses, 1);
}

TEST_F(InputTest, TooltipShowsAfterTheDelayAndGoesWithThePointer) {
    auto* c = add<Control>();
    c->set_size({100, 100});
    c->set_tooltip_text("Mochila");
    move({50, 50});
    tree.frame(0.1);
    EXPECT_EQ(gui.get_tooltip(), nullptr);
    // Moving the clock by hand lets the delay pass without a real wait. The tooltip then appears
    // during the frame that follows, so both steps are needed.
    Clock::advance(0.6);
    tree.frame(0.1);
    ASSERT_NE(gui.get_tooltip(), nullptr);
    // The default tooltip keeps its text in a Label as its first child. The cast gives null for
    // any other type, and the assertion after it stops before the pointer is used.
    auto* label = dynamic_cast<Label*>(gui.get_tooltip()->get_child(0));
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->get_text(), "Mochila");
    EXPECT_GT(gui.get_tooltip()->get_position().x, 50);
    // Leaving the control removes the tooltip at once; no frame is run between the move and the
    // check.
    move({500, 500});
    EXPECT_EQ(gui.get_tooltip(), nullptr);
}

TEST_F(InputTest, DragAndDropReportsTakenAndUntakenDrops) {
    auto* source = add<Control>();
    source->set_size({50, 50});
    // The three callbacks supply the dragged data, decide whether a drop is accepted, and receive
    // it. The source fills in just the first, the target the other two.
    source->set_drag_forwarding([](Vector2) { return Variant("espada"); }, nullptr, nullptr);
    auto* target = add<Control>();
    target->set_position({200, 0});
    target->set_size({50, 50});
    std::string dropped;
    // as_string() gives a null pointer when the value is not a string, so the second callback
    // refuses such data. The third relies on that when it dereferences the pointer.
    target->set_drag_forwarding(
        nullptr, [](Vector2, const Variant& d) { return d.as_string() != nullptr; },
        [&](Vector2, const Variant& d) { dropped = *d.as_string(); });
    std::vector<bool> ended;
    gui.drag_ended.connect(target, [&](const Variant&, bool ok) { ended.push_back(ok); });
    auto drag_to = [&](Vector2 to) {
        tree.deliver_input(mouse({10, 10}, MouseButton::LEFT, true));
        // The first move goes far enough from the press to start the drag while still over the
        // source. The second carries it to its destination, where the release ends it.
        move({30, 30}, 1);
        move(to, 1);
        EXPECT_TRUE(gui.is_dragging());
        tree.deliver_input(mouse(to, MouseButton::LEFT, false));
    };
    drag_to({220, 20});
    EXPECT_EQ(dropped, "espada");
    // No control lies at this point, so the drag still ends and is reported, but with false, and
    // the dropped text is unchanged.
    drag_to({500, 500});
    EXPECT_EQ(ended, (std::vector<bool>{true, false}));
    EXPECT_FALSE(gui.is_dragging());
}

TEST_F(InputTest, OpenMenusAndDialogsTakeTheKeysAndGiveFocusBack) {
    auto* field = add<LineEdit>();
    field->set_position({0, 500});
    field->set_size({200, 30});
    // Gives the field the focus beforehand, so there is an owner to return to when the menu and
    // later the dialog close.
    field->grab_focus();
    auto* menu_button = add<MenuButton>("Archivo");
    menu_button->set_size({100, 30});
    PopupMenu* menu = menu_button->get_popup();
    menu->add_item("Nuevo", 1);
    menu->add_separator();
    menu->add_item("Cargar", 2);
    // Items are addressed by index here and separators count: Nuevo is 0, the separator 1, Cargar
    // 2 and Sonido 3.
    menu->set_item_disabled(2, true);
    menu->add_check_item("Sonido", 3);
    std::vector<int> chosen;
    menu->id_pressed.connect(menu, [&](int id) { chosen.push_back(id); });

    click({50, 15});
    ASSERT_TRUE(menu->is_visible());
    // The open menu itself holds the focus, not one of its items. The highlighted item is tracked
    // apart and starts before the first, so one DOWN lands on index 0.
    EXPECT_EQ(gui.get_focus_owner(), menu);
    key(Key::DOWN);
    EXPECT_EQ(menu->get_focused_item(), 0);
    key(Key::DOWN);  // past the separator and the disabled item
    EXPECT_EQ(menu->get_focused_item(), 3);
    key(Key::ENTER);
    EXPECT_EQ(chosen, std::vector<int>{3});
    // Choosing a check item flips its mark by itself; the callback here just records the id.
    EXPECT_TRUE(menu->is_item_checked(3));
    EXPECT_FALSE(menu->is_visible());
    // Closing the menu also releases the button that opened it, which would otherwise go on
    // looking pressed.
    EXPECT_FALSE(menu_button->is_pressed());
    EXPECT_EQ(gui.get_focus_owner(), field);

    auto* dialog = add<AcceptDialog>();
    dialog->set_text("¿Salir sin guardar?");
    int confirmed = 0;
    dialog->confirmed.connect(dialog, [&] { ++confirmed; });
    // The same dialog is opened twice, once to be confirmed and once to be dismissed, so reopening
    // and the return of focus are covered for both answers.
    for (const char* answer : {"enter", "escape"}) {
        dialog->popup_centered({300, 150});
        EXPECT_EQ(gui.get_focus_owner(), dialog->get_ok_button()) << answer;
        // Nothing behind a modal window is typed into, nor does the scene see the keys.
        type("x");
        // The dialog has no use for this letter, yet the key is reported as used, which is how it
        // is kept from the scene.
        EXPECT_TRUE(key(Key::A));
        EXPECT_TRUE(key(Key::TAB));
        EXPECT_EQ(field->get_text(), "") << answer;
        // Both words begin with e, so the second letter tells \"enter\" from \"escape\".
        key(answer[0] == 'e' && answer[1] == 'n' ? Key::ENTER : Key::ESCAPE);
        EXPECT_FALSE(dialog->is_visible()) << answer;
        EXPECT_EQ(gui.get_focus_owner(), field) << answer;
    }
    // Of the two rounds, just the one answered with ENTER confirms.
    EXPECT_EQ(confirmed, 1);
    type("y");
    EXPECT_EQ(field->get_text(), "y");
}

TEST_F(InputTest, APopupMenuAtAPointStaysOnTheCanvasAndAnswersAClick) {
    auto* menu = add<PopupMenu>();
    menu->add_item("Invitar", 0);
    menu->add_item("Comerciar", 1);
    std::vector<int> chosen;
    menu->id_pressed.connect(menu, [&](int id) { chosen.push_back(id); });
    // The menu is expected to open at exactly its minimum size, so the corner case can be worked
    // out from it: the largest position that fits is 800 - size.x by 600 - size.y.
    const Vector2 size = menu->get_combined_minimum_size();
    const struct {
        Vector2 point, expected;
    } cases[] = {
        {{100, 120}, {100, 120}},
        {{790, 595}, {800 - size.x, 600 - size.y}},  // pulled back from the corner
        {{-30, 50}, {0, 50}},
    };
    for (const auto& c : cases) {
        menu->popup_at(c.point);
        EXPECT_TRUE(menu->is_popup_open());
        // The size comes from the text and may have a fraction, so the expected corner is rounded
        // down to whole units, as the menu's position is.
        EXPECT_EQ(menu->get_position(), glm::floor(c.expected)) << c.point.x;
        EXPECT_EQ(menu->get_size(), size);
        menu->hide();
    }
    LogCapture logs;
    // A position that is not a number is refused: the menu stays closed and a message is logged.
    menu->popup_at({NAN, 10});
    EXPECT_FALSE(menu->is_visible());
    EXPECT_TRUE(logs.contains("[PopupMenu]"));

    menu->popup_at({100, 120});
    // No layout pass is run here, because popup_at() has already given the menu its size and the
    // rows can be measured at once.
    const Rect2 row = menu->get_item_rect(1);
    click(menu->get_position() + row.position + row.size / 2.0f);
    EXPECT_EQ(chosen, std::vector<int>{1});
    EXPECT_FALSE(menu->is_visible());
}

// A control that starts drags from its own hook, with a preview, and remembers how they ended.
class DragSource : public Control {
public:
    std::vector<bool> outcomes;

protected:
    Variant _get_drag_data(Vector2) override {
        auto preview = std::make_unique<Label>("escudo");
        preview->set_name("Vista");
        // Ownership of the preview passes on here and the local pointer is left empty, so the name
        // has to be set before this call.
        set_drag_preview(std::move(preview));
        return Variant("escudo");
    }
    void _notification(int what) override {
        // The outcome is read while the notification is being handled. It arrives for failed drags
        // too, so every drag adds one entry. The base class still gets each notification
        // afterwards.
        if (what == NOTIFICATION_DRAG_END) outcomes.push_back(is_drag_successful());
        Control::_notification(what);
    }
};

TEST_F(InputTest, DragPreviewFollowsThePointerAndTheSourceLearnsTheOutcome) {
    auto* source = add<DragSource>();
    source->set_size({50, 50});
    auto* target = box(tree.root(), {{200, 0}, {50, 50}});
    std::vector<std::string> dropped;
    target->set_drag_forwarding(
        nullptr, [](Vector2, const Variant&) { return true; },
        [&](Vector2, const Variant& d) { dropped.push_back(*d.as_string()); });

    tree.deliver_input(mouse({10, 10}, MouseButton::LEFT, true));
    move({14, 14}, 1);  // within the threshold: still a press
    EXPECT_FALSE(gui.is_dragging());
    move({120, 80}, 1);
    ASSERT_TRUE(gui.is_dragging());
    // The last entry is what is drawn on top. Finding the preview there by name shows that it
    // joins the drawing without having been added to the tree by the test.
    const auto order = gui.draw_order();
    ASSERT_FALSE(order.empty());
    EXPECT_EQ(order.back()->get_name(), "Vista");  // above everything
    EXPECT_EQ(order.back()->get_position(), Vector2(120, 80));
    tree.deliver_input(mouse({220, 20}, MouseButton::LEFT, false));
    // With the preview removed, the target is last again, being the latest control added.
    EXPECT_EQ(gui.draw_order().back(), target);  // the preview is gone

    // Started by code (a tap on touch screens): the next press drops it.
    source->force_drag(Variant("poción"), std::make_unique<Label>("poción"));
    EXPECT_TRUE(gui.is_dragging());
    // The drag began without a held button, so a press ends it instead of a release. Nothing
    // accepts drops at this point, so the second outcome is false and the target's list keeps its
    // single entry.
    tree.deliver_input(mouse({600, 400}, MouseButton::LEFT, true));
    EXPECT_FALSE(gui.is_dragging());
    EXPECT_EQ(dropped, std::vector<std::string>{"escudo"});
    EXPECT_EQ(source->outcomes, (std::vector<bool>{true, false}));
}

TEST_F(InputTest, TooltipsStayOnTheCanvasAndMayBeTheGamesOwnControl) {
    auto* c = add<Control>();
    // Fills the canvas, so the pointer stays over this control in every case and the tooltip has
    // to appear on top of it.
    c->set_size({800, 600});
    c->set_tooltip_text("Espada larga de los Tres Inviernos, forjada en Tolvane");
    struct Case {
        Vector2 pointer;
        bool custom;
    } cases[] = {{{40, 40}, false}, {{790, 590}, false}, {{400, 300}, true}};
    int n = 0;
    for (const auto& k : cases) {
        // A new text for each case: moving on inside the control with another tip replaces it.
        c->set_tooltip_text(c->get_tooltip_text() + std::to_string(++n));
        // The factory stays in place once set, so the custom case must remain the last row or
        // later rows would get the card too.
        if (k.custom)
            c->make_custom_tooltip = [](const std::string& text) {
                // The card is returned by unique_ptr, which hands it over to the interface. Its
                // name is what tells it from the default tooltip below.
                auto card = std::make_unique<Label>("[" + text + "]");
                card->set_name("Tarjeta");
                return card;
            };
        move(k.pointer);
        Clock::advance(1.0);
        tree.frame(0.1);
        Control* tip = gui.get_tooltip();
        ASSERT_NE(tip, nullptr) << k.pointer.x;
        // The tooltip's rectangle is final after layout, so it is read after this update.
        gui.update();
        const Rect2 r = tip->get_global_rect();
        EXPECT_GE(r.position.x, 0) << k.pointer.x;
        // The pointer at (790, 590) leaves 10 units to the right and below, too little for this
        // text, so the tooltip has to be moved back over the canvas without landing on the
        // pointer.
        EXPECT_LE(r.end().x, 800) << k.pointer.x;
        EXPECT_LE(r.end().y, 600) << k.pointer.x;
        EXPECT_FALSE(r.has_point(k.pointer)) << "the tooltip must not cover the pointer";
        EXPECT_EQ(tip->get_name() == "Tarjeta", k.custom);
        EXPECT_EQ(gui.find_control_at(r.position + r.size / 2.0f), c) << "tooltips take no mouse";
    }
}

}  // namespace

// A fixed interface aspect in a window of another: the canvas keeps the aspect, centred, and
// clicks, drawing and the conversion agree on where each control is.
TEST_F(InputTest, ALetterboxedCanvasIsCentredAndClicksAndDrawingFollowIt) {
    struct Caso {
        Vector2i ventana;
        float escala;
        // The canvas size is in canvas units, whereas the origin is in window pixels and does not
        // shrink with the scale.
        Vector2 lienzo, origen;
    };
    // At 16:9 a window 800 wide allows a height of 450, leaving 150 pixels, 75 above and 75 below.
    // In the 1000 by 450 window the height limits the width to 800, leaving 100 on each side. A
    // scale of 1.5 divides that canvas to 533.333 by 300, but the bars stay 100 pixels wide.
    const Caso casos[] = {
        {{800, 600}, 1.0f, {800, 450}, {0, 75}},    // bars above and below
        {{1000, 450}, 1.0f, {800, 450}, {100, 0}},  // bars on the sides
        {{1000, 450}, 1.5f, {533.333f, 300}, {100, 0}},
        {{800, 450}, 2.0f, {400, 225}, {0, 0}},  // the same aspect: no bars
    };
    auto* b = add<Button>("B");
    b->set_position({40, 20});
    b->set_size({100, 40});
    int presses = 0;
    b->pressed.connect(b, [&] { ++presses; });
    // Set once before the loop: the aspect has to survive every change of window size and scale
    // that follows.
    gui.set_canvas_aspect(16.0f / 9.0f);
    for (const Caso& c : casos) {
        SCOPED_TRACE(testing::Message() << c.ventana.x << "x" << c.ventana.y << " @" << c.escala);
        gui.set_window_size(c.ventana);
        gui.set_content_scale(c.escala);
        EXPECT_NEAR(gui.get_canvas_size().x, c.lienzo.x, 1e-3);
        EXPECT_NEAR(gui.get_canvas_size().y, c.lienzo.y, 1e-3);
        EXPECT_EQ(gui.get_canvas_origin(), c.origen);
        EXPECT_EQ(gui.window_to_canvas(gui.canvas_to_window({40, 20})), Vector2(40, 20));
        // A click just inside the button's window rectangle presses it; one just outside it, on
        // the bar's side, does not.
        presses = 0;
        // Five units inside the button's corner at (40, 20); the next click is five units outside
        // it. Both go through the conversion, so an origin or scale applied differently by the
        // mouse lookup would show up here.
        click(gui.canvas_to_window({45, 25}));
        EXPECT_EQ(presses, 1);
        click(gui.canvas_to_window({35, 15}));
        EXPECT_EQ(presses, 1);
        // The drawing starts at the canvas' corner, not the window's.
        const DrawList& frame = gui.frame();
        ASSERT_FALSE(frame.vertices.empty());
        // Only the triangles the commands draw: a list kept between frames holds spare room.
        float izquierda = 1e9f, arriba = 1e9f;
        for (const DrawCommand& cmd : frame.commands)
            for (uint32_t k = cmd.first_index; k < cmd.first_index + cmd.index_count; ++k) {
                // Vertices are reached through the indices of each command, because walking the
                // whole vertex list would include entries that nothing draws.
                const Vertex2D& v = frame.vertices[frame.indices[k]];
                izquierda = std::min(izquierda, v.x);
                arriba = std::min(arriba, v.y);
            }
        // For the 1000 by 450 window at scale 1.5 the left edge is 100 + 40 * 1.5 = 160 and the
        // top is 0 + 20 * 1.5 = 30. One pixel of tolerance leaves room for how edges are drawn.
        EXPECT_NEAR(izquierda, c.origen.x + 40 * c.escala, 1.0);
        EXPECT_NEAR(arriba, c.origen.y + 20 * c.escala, 1.0);
    }
    LogCapture log;
    // An aspect that is not a number is refused with one warning, and the previous one stays in
    // force.
    gui.set_canvas_aspect(std::nanf(""));
    EXPECT_EQ(log.warnings().size(), 1u);
    EXPECT_FLOAT_EQ(gui.get_canvas_aspect(), 16.0f / 9.0f);
}

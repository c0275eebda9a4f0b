// Placement by anchors and containers: minimum sizes, size flags, stretch ratios, scaling.

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/gui/box_container.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/center_container.h"
#include "engine/gui/flow_container.h"
#include "engine/gui/grid_container.h"
#include "engine/gui/margin_container.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/scroll_bar.h"
#include "engine/gui/scroll_container.h"
#include "engine/gui/style_box.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

class LayoutTest : public gui_test::GuiFixture {};

// The flags and ratio act on the horizontal axis as used here; the vertical flags keep their
// default, which fills the height. Without EXPAND in the flags a child takes no part in sharing
// spare width, whatever its ratio.
Control* sized(Node* parent, Vector2 min, int hflags = Control::SIZE_FILL, float ratio = 1.0f) {
    auto* c = parent->add_child<Control>();
    c->set_custom_minimum_size(min);
    c->set_h_size_flags(hflags);
    c->set_stretch_ratio(ratio);
    return c;
}

TEST_F(LayoutTest, AnchorPresetsPlaceInTheCanvas) {
    // On the 800 by 600 canvas with a margin of 10, the bottom right case starts at 800 - 10 - 100
    // = 690 and 600 - 10 - 50 = 540. Centring gives (800 - 100) / 2 = 350 and ignores the margin.
    // The wide presets stretch to 800 - 20 = 780, and the top one keeps the minimum height of 50.
    struct Case {
        Control::LayoutPreset preset;
        Rect2 expected;
    } cases[] = {
        {Control::PRESET_TOP_LEFT, {10, 10, 100, 50}},
        {Control::PRESET_BOTTOM_RIGHT, {690, 540, 100, 50}},
        {Control::PRESET_CENTER, {350, 275, 100, 50}},
        {Control::PRESET_FULL_RECT, {10, 10, 780, 580}},
        {Control::PRESET_TOP_WIDE, {10, 10, 780, 50}},
    };
    for (const auto& c : cases) {
        auto* ctl = add<Control>();
        ctl->set_custom_minimum_size({100, 50});
        ctl->set_anchors_and_offsets_preset(c.preset, 10);
        gui.update();
        EXPECT_EQ(ctl->get_rect(), c.expected) << "preset " << c.preset;
        // Each preset gets a fresh control, and the frame carries out the queued deletion before
        // the next is added.
        ctl->queue_free();
        tree.frame(0.0);
    }
}

TEST_F(LayoutTest, AnchoredControlFollowsCanvasResizeAndKeepsMinimum) {
    auto* c = add<Control>();
    c->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT, 20);
    gui.update();
    EXPECT_EQ(c->get_size(), Vector2(760, 560));
    // The offsets of 20 on each side are kept when the canvas shrinks, so the size becomes 400 -
    // 40 by 300 - 40 without the preset being applied again.
    gui.set_window_size({400, 300});
    gui.update();
    EXPECT_EQ(c->get_size(), Vector2(360, 260));
    // The minimum wins over the anchors, growing right and down by default.
    c->set_custom_minimum_size({500, 10});
    gui.update();
    // The anchors would give a width of 360, the minimum asks for 500. The left edge stays at 20
    // and the right one goes past the canvas. The height of 260 already exceeds the minimum of 10
    // and is left alone.
    EXPECT_EQ(c->get_rect(), Rect2(20, 20, 500, 260));
}

TEST_F(LayoutTest, BoxSharesSpareRoomByFlagsAndRatio) {
    auto* box = add<HBoxContainer>();
    box->add_theme_constant_override("separation", 10);
    auto* fixed = sized(box, {50, 20});
    auto* one = sized(box, {0, 10}, Control::SIZE_EXPAND_FILL, 1.0f);
    auto* three = sized(box, {0, 10}, Control::SIZE_EXPAND_FILL, 3.0f);
    auto* centred = sized(box, {30, 10}, Control::SIZE_SHRINK_CENTER);
    centred->set_v_size_flags(Control::SIZE_SHRINK_CENTER);
    // The two expanding children ask for no width of their own but still count for separations:
    // three gaps of 10 make the middle 30. The height is that of the tallest child.
    EXPECT_EQ(box->get_combined_minimum_size(), Vector2(50 + 30 + 30, 20));
    box->set_size({510, 40});
    gui.update();
    // 510 - 3*10 - 50 - 30 = 400 shared 1:3.
    EXPECT_EQ(fixed->get_rect(), Rect2(0, 0, 50, 40));
    // Each child starts after the one before plus a gap of 10: 50 + 10 = 60, then 60 + 100 + 10 =
    // 170, then 170 + 300 + 10 = 480. The last keeps its own height of 10 and is centred at (40 -
    // 10) / 2 = 15.
    EXPECT_EQ(one->get_rect(), Rect2(60, 0, 100, 40));
    EXPECT_EQ(three->get_rect(), Rect2(170, 0, 300, 40));
    EXPECT_EQ(centred->get_rect(), Rect2(480, 15, 30, 10));
}

TEST_F(LayoutTest, ExpandingChildKeepsItsMinimumWhenItsShareIsSmaller) {
    auto* box = add<HBoxContainer>();
    box->add_theme_constant_override("separation", 0);
    auto* big = sized(box, {150, 10}, Control::SIZE_EXPAND_FILL);
    auto* small = sized(box, {0, 10}, Control::SIZE_EXPAND_FILL);
    box->set_size({200, 10});
    gui.update();
    // An even split would be 100 each, less than the first child's minimum. It therefore keeps 150
    // and the other gets the 50 that remain, so together they still fill the box exactly.
    EXPECT_EQ(big->get_size().x, 150);
    EXPECT_EQ(small->get_rect(), Rect2(150, 0, 50, 10));
}

TEST_F(LayoutTest, HiddenChildrenTakeNoRoomAndMinimumSizesPropagateUp) {
    auto* outer = add<VBoxContainer>();
    outer->add_theme_constant_override("separation", 5);
    auto* inner = outer->add_child<HBoxContainer>();
    inner->add_theme_constant_override("separation", 5);
    auto* a = sized(inner, {40, 30});
    auto* b = sized(inner, {60, 10});
    sized(outer, {10, 10});
    // The row needs 40 + 5 + 60 = 105 by 30, and the column adds 5 + 10 below it. No layout is run
    // in this test: asking for the minimum is enough to have it worked out again after each
    // change.
    EXPECT_EQ(outer->get_combined_minimum_size(), Vector2(105, 45));
    b->hide();
    // Hiding a child removes its separation along with its width, leaving 40 and not 45.
    EXPECT_EQ(outer->get_combined_minimum_size(), Vector2(40, 45));
    a->set_custom_minimum_size({70, 50});
    EXPECT_EQ(outer->get_combined_minimum_size(), Vector2(70, 65));
}

TEST_F(LayoutTest, GridColumnsAndRowsFollowTheirLargestCell) {
    auto* grid = add<GridContainer>();
    grid->set_columns(2);
    grid->add_theme_constant_override("h_separation", 4);
    grid->add_theme_constant_override("v_separation", 2);
    Control* cells[5];
    const Vector2 mins[5] = {{10, 10}, {30, 5}, {20, 15}, {5, 5}, {8, 8}};
    for (int i = 0; i < 5; ++i) cells[i] = sized(grid, mins[i]);
    // Cells fill row by row, so the first column holds widths 10, 20 and 8 and the second 30 and
    // 5. The rows are 10, 15 and 8 tall, the last with a single cell.
    EXPECT_EQ(grid->get_combined_minimum_size(), Vector2(20 + 4 + 30, 10 + 15 + 8 + 2 * 2));
    gui.update();
    // A cell is given the whole of its column and row: this one asked for a height of 5 and gets
    // 10. The fifth starts at 10 + 2 + 15 + 2 = 29.
    EXPECT_EQ(cells[1]->get_rect(), Rect2(24, 0, 30, 10));
    EXPECT_EQ(cells[2]->get_rect(), Rect2(0, 12, 20, 15));
    EXPECT_EQ(cells[4]->get_rect(), Rect2(0, 29, 20, 8));
}

// A change lays out what it can move and nothing more: a count that still fits its slot
// places only that slot's child; one that widens the slot moves the slots after it.
TEST_F(LayoutTest, AChangeLaysOutOnlyTheContainersItCanMove) {
    auto* grid = add<GridContainer>();
    grid->set_columns(3);
    grid->add_theme_constant_override("h_separation", 0);
    std::vector<Control*> slots;
    std::vector<Control*> counts;
    std::vector<int> sorts(4, 0);  // the grid's, then each slot's
    grid->sort_children.connect(grid, [&] { ++sorts[0]; });
    for (int i = 0; i < 3; ++i) {
        auto* slot = grid->add_child<PanelContainer>();
        slot->set_custom_minimum_size({40, 40});
        // An empty style adds no margins, so a count's minimum can be compared directly with the
        // slot's 40.
        slot->add_theme_stylebox_override("panel", StyleBoxEmpty::create());
        // The slot number is captured by value, as the loop variable is gone by the time the
        // signal fires. Entry 0 belongs to the grid, hence the shift by one.
        slot->sort_children.connect(slot, [&sorts, i] { ++sorts[size_t(i) + 1]; });
        counts.push_back(sized(slot, {10, 10}));
        slots.push_back(slot);
    }
    gui.update();
    // The rows depend on their order, each starting from the state the previous one left. The
    // second repeats the first's size and so must cause no work, and the last shrinks a slot that
    // the third had widened.
    struct Case {
        const char* what;
        Vector2 count_min;
        std::vector<int> sorts;
        // The third slot starts after the first two: 40 + 40 = 80, or 60 + 40 = 100 while the
        // first is widened.
        float third_x;
    } cases[] = {
        {"still fits", {20, 10}, {0, 1, 0, 0}, 80},
        {"nothing changed", {20, 10}, {0, 0, 0, 0}, 80},
        {"widens its slot", {60, 10}, {1, 1, 0, 0}, 100},
        {"fits again", {10, 10}, {1, 1, 0, 0}, 80},
    };
    for (const auto& c : cases) {
        // Clears the sorts of the initial layout and of the previous row, so each row counts just
        // its own.
        std::fill(sorts.begin(), sorts.end(), 0);
        counts[0]->set_custom_minimum_size(c.count_min);
        gui.update();
        EXPECT_EQ(sorts, c.sorts) << c.what;
        EXPECT_EQ(slots[2]->get_position().x, c.third_x) << c.what;
        EXPECT_EQ(counts[0]->get_size().x, std::max(40.0f, c.count_min.x)) << c.what;
    }
}

// What changes in one tree lays out nothing in another: each interface keeps its own marks.
TEST_F(LayoutTest, AnotherTreesChangeLaysOutNothingHere) {
    auto* box = add<VBoxContainer>();
    box->add_child<Control>()->set_custom_minimum_size({10, 10});
    int sorts = 0;
    box->sort_children.connect(box, [&] { ++sorts; });
    gui.update();
    LogCapture quiet;  // the second tree is not the live one
    SceneTree other_tree;
    Gui other(other_tree);
    auto* layer = other_tree.root()->add_child<CanvasLayer>();
    other.update();
    // The first update has already sorted the box, so the count starts afresh before the change in
    // the other tree.
    sorts = 0;
    layer->hide();  // lays out every control of its own interface again
    // Both interfaces are updated after the change, so a mark set on the wrong one would be acted
    // on here and counted.
    gui.update();
    other.update();
    EXPECT_EQ(sorts, 0);
    gui.set_window_size({500, 400});  // while one here is laid out again
    gui.update();
    EXPECT_EQ(sorts, 1);
}

TEST_F(LayoutTest, MarginCenterAndPanelContainersWrapTheirChild) {
    auto* margin = add<MarginContainer>();
    margin->set_margins(1, 2, 3, 4);
    auto* panel = margin->add_child<PanelContainer>();
    auto sb = StyleBoxFlat::create();
    sb->set_content_margin_all(5);
    panel->add_theme_stylebox_override("panel", sb);
    auto* center = panel->add_child<CenterContainer>();
    auto* leaf = sized(center, {20, 10});
    // Every layer adds its own edges: the leaf's 20 by 10, then 5 on each side for the panel, then
    // the margins, 1 + 3 across and 2 + 4 down.
    EXPECT_EQ(margin->get_combined_minimum_size(), Vector2(20 + 10 + 4, 10 + 10 + 6));
    margin->set_size({134, 106});
    gui.update();
    // Rectangles are relative to the parent, so the centring container starts at (5, 5) and not at
    // (6, 7). The leaf keeps its size and sits at (120 - 20) / 2 = 50 and (90 - 10) / 2 = 40.
    EXPECT_EQ(panel->get_rect(), Rect2(1, 2, 130, 100));
    EXPECT_EQ(center->get_rect(), Rect2(5, 5, 120, 90));
    EXPECT_EQ(leaf->get_rect(), Rect2(50, 40, 20, 10));
}

TEST_F(LayoutTest, FlowWrapsIntoLinesAndGrowsTaller) {
    // In a column 100 wide, the flow's height settles once its width is known.
    auto* column = add<VBoxContainer>();
    column->set_size({100, 0});
    auto* flow = column->add_child<HFlowContainer>();
    flow->add_theme_constant_override("h_separation", 0);
    flow->add_theme_constant_override("v_separation", 0);
    for (int i = 0; i < 5; ++i) sized(flow, {40, 10});
    gui.update();
    // Two children of 40 fit in a width of 100 and a third would need 120, so five make three
    // lines of 10. The third child opens the second line at x 0.
    EXPECT_EQ(flow->get_line_count(), 3);
    EXPECT_EQ(flow->get_size(), Vector2(100, 30));
    EXPECT_EQ(static_cast<Control*>(flow->get_child(2))->get_position(), Vector2(0, 10));
}

TEST_F(LayoutTest, ScrollContainerShowsPartOfItsContent) {
    auto* scroll = add<ScrollContainer>();
    // With horizontal scrolling off, the content cannot be cut off sideways, so its width of 50
    // becomes part of the container's minimum.
    scroll->set_horizontal_scroll_mode(ScrollContainer::SCROLL_MODE_DISABLED);
    auto* content = scroll->add_child<VBoxContainer>();
    for (int i = 0; i < 10; ++i) sized(content, {50, 40});
    scroll->set_size({200, 100});
    gui.update();
    EXPECT_TRUE(scroll->get_v_scroll_bar()->is_visible());
    EXPECT_EQ(scroll->get_combined_minimum_size().x, 50);
    const float bar = scroll->get_v_scroll_bar()->get_size().x;
    // The visible bar takes its width from the content instead of covering it.
    EXPECT_EQ(content->get_size().x, 200 - bar);
    // Far beyond the end on purpose: the value is held to the content's height less the 100
    // visible, and the content moves up by that amount.
    scroll->set_v_scroll(1000);
    gui.update();
    // Scrolled to the end: the last child's bottom sits at the bottom of the view.
    EXPECT_EQ(scroll->get_v_scroll(), content->get_size().y - 100);
    EXPECT_EQ(content->get_position().y, -(content->get_size().y - 100));
}

TEST_F(LayoutTest, ContentScaleShrinksTheCanvasButNotTheUnits) {
    auto* c = add<Control>();
    c->set_anchors_and_offsets_preset(Control::PRESET_FULL_RECT);
    gui.set_content_scale(2.0f);
    gui.update();
    EXPECT_EQ(gui.get_canvas_size(), Vector2(400, 300));
    EXPECT_EQ(c->get_size(), Vector2(400, 300));
    c->draw.connect(c, [c] { c->draw_rect({{10, 10}, {5, 5}}, Color(1, 0, 0)); });
    // Asks for the control to be drawn, so that its draw callback runs and the list filled below
    // has vertices to examine.
    c->queue_redraw();
    DrawList list;
    // Layout and drawing commands are in canvas units, while the vertices come out in window
    // pixels. That is where the scale of 2 shows: the right edge at 15 units becomes 30.
    gui.fill(list);
    ASSERT_FALSE(list.vertices.empty());
    float max_x = 0;
    for (auto& v : list.vertices) max_x = std::max(max_x, v.x);
    EXPECT_FLOAT_EQ(max_x, 30.0f);  // (10 + 5) units at scale 2
}

}  // namespace

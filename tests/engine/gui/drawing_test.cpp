// What controls record and how the records become one batched, clipped DrawList.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <tuple>

#include "engine/gui/box_container.h"
#include "engine/gui/button.h"
#include "engine/gui/canvas_layer.h"
#include "engine/gui/canvas_tessellator.h"
#include "engine/gui/color_rect.h"
#include "engine/gui/font.h"
#include "engine/gui/grid_container.h"
#include "engine/gui/label.h"
#include "engine/gui/panel.h"
#include "engine/gui/scroll_container.h"
#include "engine/gui/style_box.h"
#include "engine/gui/texture_rect.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

class DrawingTest : public gui_test::GuiFixture {};

// Gives the kinds in recording order, which is also the order of drawing, so a comparison checks
// both what was recorded and what lies on top.
std::vector<DrawRecord::Kind> kinds(const Control* c) {
    std::vector<DrawRecord::Kind> out;
    for (auto& r : c->get_draw_records()) out.push_back(r.kind);
    return out;
}

TEST_F(DrawingTest, ButtonRecordsItsStateBoxTextAndFocusRing) {
    auto* b = add<Button>("Aceptar");
    b->set_size({120, 40});
    gui.update();
    EXPECT_EQ(kinds(b), (std::vector<DrawRecord::Kind>{DrawRecord::STYLE_BOX, DrawRecord::TEXT}));
    EXPECT_EQ(b->get_draw_records()[0].style_box, b->get_theme_stylebox("normal"));
    EXPECT_EQ(b->get_draw_records()[1].text, "Aceptar");
    // Focus and hover are changed together: the pointer at (10, 10) lies inside the 120 by 40
    // button. The records are read only after update(), which lets the control record its new
    // state. Hover replaces the first box, while the focus ring is added as a third record over
    // the text.
    b->grab_focus();
    move({10, 10});
    gui.update();
    ASSERT_EQ(b->get_draw_records().size(), 3u);
    EXPECT_EQ(b->get_draw_records()[0].style_box, b->get_theme_stylebox("hover"));
    EXPECT_EQ(b->get_draw_records()[2].style_box, b->get_theme_stylebox("focus"));
}

TEST_F(DrawingTest, LabelTrimsAlignsAndWraps) {
    auto* l = add<Label>("una etiqueta bastante larga");
    l->set_text_overrun_behavior(OVERRUN_TRIM_ELLIPSIS);
    l->set_size({80, 30});
    l->set_horizontal_alignment(HORIZONTAL_ALIGNMENT_RIGHT);
    gui.update();
    ASSERT_EQ(l->get_lines().size(), 1u);
    const std::string shown = l->get_lines()[0].text;
    // The ellipsis takes three bytes in UTF-8, so the last three bytes of the line are that one
    // character.
    EXPECT_EQ(shown.substr(shown.size() - 3), "\u2026");
    const DrawRecord& r = l->get_draw_records().back();
    // With right alignment the text starts at 80 minus its width, so start and width add up to the
    // label's width. The half pixel leaves room for rounding.
    EXPECT_NEAR(r.position.x + l->get_lines()[0].width, 80.0f, 0.5f);
    l->set_text_overrun_behavior(OVERRUN_NO_TRIMMING);
    l->set_autowrap_mode(AUTOWRAP_WORD);
    gui.update();
    EXPECT_GE(l->get_line_count(), 3);
    // The height was set to 30 for a single line. Once the text wraps, the label may not stay
    // smaller than the minimum its lines now ask for.
    EXPECT_GE(l->get_size().y, l->get_combined_minimum_size().y);
}

// Text from outside, whatever its bytes, is drawn as the characters it decodes to: markup and
// format specifiers stay literal, and revealing part of it never splits a character.
TEST_F(DrawingTest, LabelShowsAnyBytesAsTextAndRevealsWholeCharacters) {
    // Bytes that are not valid UTF-8 become U+FFFD. The cut emoji gives three of them, one per
    // byte, so two visible characters leave two. The euro sign is three bytes but one character,
    // so the Z after it is still shown. The string with a zero byte is built with its length, or
    // it would end at the zero.
    struct Case {
        std::string in;
        std::string shown;      // all of it
        std::string first_two;  // with two characters visible
    } cases[] = {
        {"[b]oro[/b]", "[b]oro[/b]", "[b"},
        {"%s%n%d", "%s%n%d", "%s"},
        {"a\xff"
         "b",
         "a\uFFFD"
         "b",
         "a\uFFFD"},
        {"\xc3", "\uFFFD", "\uFFFD"},                            // cut short
        {"\xe2\x82\xacZ", "\u20acZ", "\u20acZ"},                 // a whole euro sign
        {"\xf0\x9f\x98", "\uFFFD\uFFFD\uFFFD", "\uFFFD\uFFFD"},  // an emoji cut short
        {std::string("x\0y", 3), std::string("x\0y", 3), std::string("x\0", 2)},
    };
    auto* l = add<Label>();
    // Joins the text of all the label's TEXT records, so the check does not depend on how many
    // records the label splits it into.
    auto shown = [&] {
        gui.update();
        std::string all;
        for (const auto& r : l->get_draw_records())
            if (r.kind == DrawRecord::TEXT) all += r.text;
        return all;
    };
    for (const auto& c : cases) {
        // The previous case left the limit at 2, so it is lifted before the whole text is
        // compared.
        l->set_visible_characters(-1);
        l->set_text(c.in);
        EXPECT_EQ(shown(), c.shown) << c.in;
        l->set_visible_characters(2);
        EXPECT_EQ(shown(), c.first_two) << c.in;
    }
}

TEST_F(DrawingTest, CustomDrawingThroughTheDrawSignal) {
    auto* c = add<Control>();
    c->draw.connect(c, [c] {
        // The arc runs from pi to 2 pi around (20, 20) with radius 8. Its 16 points include both
        // ends, so the last one lies at angle 2 pi, at x = 20 + 8 = 28.
        c->draw_arc({20, 20}, 8, 3.14159f, 6.28318f, 16, Color(1, 1, 1), 2.0f);
        // The corner at (5, 4) is a notch, which makes the polygon concave and gives the
        // triangulation more to do than a simple fan of a convex shape.
        c->draw_colored_polygon({{0, 0}, {10, 0}, {10, 10}, {5, 4}, {0, 10}}, Color(1, 0, 0));
        c->draw_circle({5, 5}, 3, Color(0, 1, 0));
    });
    gui.update();
    ASSERT_EQ(kinds(c), (std::vector<DrawRecord::Kind>{DrawRecord::ARC, DrawRecord::POLYGON,
                                                       DrawRecord::CIRCLE}));
    EXPECT_EQ(c->get_draw_records()[0].points.size(), 16u);
    EXPECT_NEAR(c->get_draw_records()[0].points.back().x, 28.0f, 1e-3f);
    DrawList list;
    gui.fill(list);
    // Indices come in threes, one triangle each, and must all point to existing vertices. The loop
    // stops at the first bad one, since the rest would add nothing but noise.
    EXPECT_EQ(list.indices.size() % 3, 0u);
    for (uint32_t i : list.indices) ASSERT_LT(i, list.vertices.size());
}

TEST_F(DrawingTest, ManyPanelsWithTextBatchIntoOneCommand) {
    auto* grid = add<GridContainer>();
    grid->set_columns(10);
    for (int i = 0; i < 100; ++i) {
        auto* p = grid->add_child<Panel>();
        p->set_custom_minimum_size({40, 40});
        auto* l = p->add_child<Label>(std::to_string(i));
        l->set_position({4, 4});
    }
    DrawList list;
    gui.fill(list);
    // One command holds the boxes of 100 panels and the glyphs of 100 labels, so the boxes are
    // drawn in the text's alpha-mask state too. If plain boxes asked for a state of their own,
    // panel and label would alternate and the batch would break up at each slot.
    EXPECT_EQ(list.commands.size(), 1u);
    EXPECT_TRUE(list.commands[0].alpha_mask);
    // A second frame without changes gives the same triangles.
    DrawList again;
    gui.fill(again);
    EXPECT_EQ(again.vertices.size(), list.vertices.size());
}

TEST_F(DrawingTest, ClippingAndLayersShapeTheCommands) {
    auto* scroll = add<ScrollContainer>();
    scroll->set_position({10, 20});
    scroll->set_size({100, 50});
    auto* big = scroll->add_child<ColorRect>(Color(1, 0, 0));
    // The content is larger than the 100 by 50 scroll area in both directions, so it has to be
    // cut. The clip looked for below is the container's own rectangle, not the content's.
    big->set_custom_minimum_size({300, 300});
    auto* layer = add<CanvasLayer>(3);
    auto* top = layer->add_child<ColorRect>(Color(0, 0, 1));
    top->set_size({5, 5});
    auto* bottom = add<ColorRect>(Color(0, 1, 0));
    bottom->set_size({5, 5});
    DrawList list;
    gui.fill(list);
    bool clipped = false;
    for (auto& cmd : list.commands)
        if (cmd.clip == ClipRect{10, 20, 100, 50}) clipped = true;
    EXPECT_TRUE(clipped);
    // The layer's rectangle comes last although it was added before the green one.
    EXPECT_EQ(list.vertices.back().rgba, pack_rgba(Color(0, 0, 1)));
}

TEST_F(DrawingTest, TextureRectKeepsAspectInsideItsBox) {
    auto tex = Texture::create(Image::create(20, 10, Image::FORMAT_RGBA8));
    auto* t = add<TextureRect>();
    t->set_texture(tex);
    t->set_expand_mode(TextureRect::EXPAND_IGNORE_SIZE);
    t->set_stretch_mode(TextureRect::STRETCH_KEEP_ASPECT_CENTERED);
    t->set_size({40, 40});
    // The 20 by 10 picture grows by the smaller of 40 / 20 and 40 / 10, which is 2, and becomes 40
    // by 20. The 20 pixels left in height are split evenly, so it starts at y = 10.
    EXPECT_EQ(t->get_draw_rect(), Rect2(0, 10, 40, 20));
    gui.update();
    ASSERT_EQ(kinds(t), std::vector<DrawRecord::Kind>{DrawRecord::TEXTURE_RECT});
    DrawList list;
    gui.fill(list);
    bool found = false;
    // A picture is drawn in its own colours, so its command must carry the texture without the
    // alpha mask that text uses.
    for (auto& cmd : list.commands) found |= cmd.texture == tex && !cmd.alpha_mask;
    EXPECT_TRUE(found);
}

TEST_F(DrawingTest, FlatBoxTessellatesBorderShadowAndFeather) {
    auto* p = add<Panel>();
    auto sb = StyleBoxFlat::create(Color(0.17f, 0.12f, 0.085f, 0.97f));
    sb->border_color = Color(0.93f, 0.74f, 0.38f);
    sb->set_border_width_all(2);
    sb->set_corner_radius_all(10);
    sb->shadow_size = 10;
    sb->shadow_offset = {0, 4};
    sb->shadow_color = Color(0, 0, 0, 0.45f);
    p->add_theme_stylebox_override("panel", sb);
    p->set_position({100, 100});
    p->set_size({200, 100});
    DrawList list;
    gui.fill(list);
    float min_x = 1e9f, max_y = -1e9f;
    bool gold = false, clear_edge = false;
    for (auto& v : list.vertices) {
        min_x = std::min(min_x, v.x);
        max_y = std::max(max_y, v.y);
        gold |= v.rgba == pack_rgba(sb->border_color);
        // The top byte of a packed colour is its alpha. A vertex with alpha 0 shows that the shape
        // fades out at an edge instead of ending sharply.
        clear_edge |= (v.rgba >> 24) == 0;
    }
    EXPECT_TRUE(gold);
    EXPECT_TRUE(clear_edge);
    EXPECT_NEAR(min_x, 90.0f, 1.0f);   // the shadow reaches 10 beyond the left edge
    EXPECT_NEAR(max_y, 214.0f, 1.0f);  // and 10 + 4 below
}

// A box lined on one side only: the border colour stays on that side, and the smoothed edges of
// the others are the background's.
TEST_F(DrawingTest, ABorderOnOneSideLeavesTheOtherEdgesUnlined) {
    auto* p = add<Panel>();
    auto sb = StyleBoxFlat::create(Color(0.1f, 0.1f, 0.1f));
    sb->border_color = Color(0.93f, 0.74f, 0.38f);
    sb->border_width[3] = 3;  // bottom
    sb->anti_aliased = true;
    p->add_theme_stylebox_override("panel", sb);
    p->set_position({100, 100});
    p->set_size({200, 40});
    DrawList list;
    gui.fill(list);
    const uint32_t gold = pack_rgba(sb->border_color);
    int gold_vertices = 0;
    for (auto& v : list.vertices) {
        // Only vertices of exactly the border colour are looked at. The box ends at y = 100 + 40 =
        // 140 and its bottom border is 3 thick, so none of them may lie above 137, apart from a
        // small rounding margin.
        if (v.rgba != gold) continue;
        ++gold_vertices;
        EXPECT_GE(v.y, 137.0f - 0.01f) << "gold at " << v.x << "," << v.y;
    }
    // Without this the test would also pass if no border were drawn at all, because the loop would
    // have checked nothing.
    EXPECT_GT(gold_vertices, 0);
}

}  // namespace

namespace {

// What each command of a frame draws with: its material's name, or "" for the plain look.
std::vector<std::string> materials(const DrawList& list) {
    std::vector<std::string> out;
    // Commands without triangles are passed over, so the names line up with what is really drawn
    // and their number with draw_call_count().
    for (auto& cmd : list.commands)
        if (cmd.index_count > 0) out.push_back(cmd.material ? cmd.material->get_name() : "");
    return out;
}

TEST_F(DrawingTest, MaterialShadesOnlyItsControlAndKeepsItsRectangle) {
    gui.set_content_scale(2.0f);
    auto* below = add<ColorRect>(Color(1, 0, 0));
    below->set_size({50, 50});
    auto* veil = add<ColorRect>(Color(1, 1, 1));
    veil->set_position({10, 20});
    veil->set_size({100, 50});
    auto* child = veil->add_child<ColorRect>(Color(0, 0, 1));  // children keep the plain look
    child->set_size({5, 5});
    auto* above = add<ColorRect>(Color(0, 1, 0));
    above->set_size({5, 5});
    auto gris = CanvasMaterial::create("gris", "void fragment() { COLOR.rgb = vec3(0.5); }");
    veil->set_material(gris);

    DrawList list;
    gui.fill(list);
    // The red rectangle comes first, then the veil with its material. The veil's child and the
    // green rectangle are both plain and follow each other, so they share the third command.
    EXPECT_EQ(materials(list), (std::vector<std::string>{"", "gris", ""}));
    EXPECT_EQ(list.draw_call_count(), 3u);
    // The veil lies at (10, 20) and measures 100 by 50. The content scale of 2 doubles all four
    // numbers.
    EXPECT_EQ(list.commands[1].material_rect, (ClipRect{20, 40, 200, 100}));  // window pixels

    // Values change without a new drawing; taking the material away batches everything again.
    gris->set_shader_parameter("fuerza", 0.5);
    DrawList again;
    gui.fill(again);
    EXPECT_EQ(again.vertices.size(), list.vertices.size());
    // With the material gone the four rectangles have the same state again, and the three commands
    // become one.
    veil->set_material(nullptr);
    DrawList plain;
    gui.fill(plain);
    EXPECT_EQ(materials(plain), std::vector<std::string>{""});
}

// What a list draws: each triangle with its command's state, in order. A reused list may
// keep room for longer texts as empty triangles; those draw nothing and are left out.
struct Drawn {
    // Points into the list it was taken from, so that list must outlive the result and not be
    // changed meanwhile. The corners are copies.
    const DrawCommand* command;
    Vertex2D v[3];
};

// Resolves the indices into corner vertices, so two lists compare equal when they draw the same
// triangles, even if their vertices are stored at different places.
std::vector<Drawn> drawn(const DrawList& list) {
    std::vector<Drawn> out;
    for (const DrawCommand& c : list.commands)
        for (uint32_t i = c.first_index; i + 2 < c.first_index + c.index_count; i += 3) {
            const uint32_t a = list.indices[i], b = list.indices[i + 1], d = list.indices[i + 2];
            // Padding repeats one index three times, for example 7, 7, 7. A triangle with only two
            // equal indices is kept and compared like the others.
            if (a == b && b == d) continue;
            out.push_back({&c, {list.vertices[a], list.vertices[b], list.vertices[d]}});
        }
    return out;
}

// Leaves out first_index and index_count on purpose: padding can shift the ranges in a reused list
// while the state of each triangle stays the same.
bool same_state(const DrawCommand& a, const DrawCommand& b) {
    return a.texture == b.texture && a.alpha_mask == b.alpha_mask && a.clip == b.clip &&
           a.material == b.material && a.material_rect == b.material_rect;
}

// The list a frame reuses from the last one must draw what a fresh frame's list draws, for
// every kind of change between the two.
TEST_F(DrawingTest, ARedrawSeesStyleBoxesAndTexturesChangedUnderTheSameRecords) {
    // The records stay equal (the same box, the same texture); what they point to does not.
    auto box = StyleBoxFlat::create(Color(1, 0, 0, 1));
    auto* panel = add<Panel>();
    panel->add_theme_stylebox_override("panel", box);
    panel->set_size({40, 40});
    auto picture = Texture::create(Image::create(4, 4, Image::FORMAT_RGBA8));
    auto* pattern = add<Control>();
    pattern->set_position({100, 0});
    pattern->set_size({32, 32});
    // The handler captures the picture by reference and records the same Texture object on every
    // redraw, so a new image inside it does not make the record any different.
    pattern->draw.connect(pattern, [&] {
        pattern->draw_texture_rect(picture, Rect2({0, 0}, {32, 32}), true);
    });
    // Asks for the frame at each call, so a check made after queue_redraw() sees the redrawn
    // triangles and not those of an earlier call.
    auto has_colour = [&](const Color& c) {
        for (const Vertex2D& v : gui.frame().vertices)
            if (v.rgba == pack_rgba(c)) return true;
        return false;
    };
    // Finds the largest u among the corners drawn with the picture. For a tiled rectangle this is
    // the number of repeats across, so it reveals which image width the tessellation used.
    auto widest_u = [&] {
        float u = 0.0f;
        const DrawList& list = gui.frame();
        for (const DrawCommand& c : list.commands)
            if (c.texture == picture)
                for (uint32_t i = c.first_index; i < c.first_index + c.index_count; ++i)
                    u = std::max(u, list.vertices[list.indices[i]].u);
        return u;
    };
    ASSERT_TRUE(has_colour(Color(1, 0, 0, 1)));
    ASSERT_EQ(widest_u(), 8.0f);  // 32 pixels of a 4-pixel tile
    // A redraw with nothing changed comes first, so the later checks start from records that have
    // already been compared as equal and reused.
    panel->queue_redraw();
    pattern->queue_redraw();
    EXPECT_TRUE(has_colour(Color(1, 0, 0, 1))) << "redrawn as it was";
    // The colour changes inside the box the panel already holds. Comparing only the box pointers
    // would find no difference and leave the red triangles in place.
    box->bg_color = Color(0, 0, 1, 1);
    panel->queue_redraw();
    EXPECT_TRUE(has_colour(Color(0, 0, 1, 1)));
    EXPECT_FALSE(has_colour(Color(1, 0, 0, 1)));
    picture->set_image(Image::create(8, 8, Image::FORMAT_RGBA8));
    pattern->queue_redraw();
    // The image is now 8 pixels wide, so 32 pixels take 4 repeats. A result of 8 would mean that
    // coordinates for the old width were kept.
    EXPECT_EQ(widest_u(), 4.0f);
}

TEST_F(DrawingTest, ABoxMadeAgainFromEarlierTrianglesIsTheBoxMadeAnew) {
    // A box's triangles are kept from its last tessellation; wherever it lies among other
    // records (sharing their plain segment, after text, first), the kept ones must be what
    // tessellating it there gives.
    auto record = [](DrawRecord::Kind kind) {
        DrawRecord r;
        r.kind = kind;
        r.rect = Rect2({2, 3}, {30, 20});
        r.color = Color(0.2f, 0.4f, 0.6f, 1);
        r.antialiased = false;
        r.font = Font::get_default();
        r.text = "ab";
        r.position = {0, 12};
        return r;
    };
    // The rectangle starts at a fraction of a pixel and is the same in every call, so the only
    // things that vary are the box and the records before it.
    auto box_record = [](const std::shared_ptr<StyleBoxFlat>& box) {
        DrawRecord r;
        r.kind = DrawRecord::STYLE_BOX;
        r.style_box = box;
        r.rect = Rect2({1.5f, 2}, {44, 30});
        return r;
    };
    using Seg = std::tuple<const Texture*, bool, uint32_t, uint32_t, uint32_t, uint32_t>;
    // Tessellates the records at scale 1.25 and turns the whole mesh into tuples, which compare
    // with ==. Segments include their vertex and index offsets, so kept triangles that were put
    // back with the wrong base would show even if their shape were right.
    auto made = [](const std::vector<DrawRecord>& records) {
        CanvasMesh m;
        CanvasTessellator::build(records, 1.25f, m);
        std::vector<std::tuple<float, float, float, float, uint32_t>> v;
        for (const Vertex2D& x : m.vertices) v.emplace_back(x.x, x.y, x.u, x.v, x.rgba);
        std::vector<Seg> segs;
        for (const auto& s : m.segments)
            segs.emplace_back(s.texture.get(), s.alpha_mask, s.first_vertex, s.vertex_count,
                              s.first_index, s.index_count);
        return std::make_tuple(v, m.indices, segs);
    };
    // The box is placed first, after a plain rectangle and after text. Each place is combined with
    // each place the kept triangles may come from, which gives nine rounds.
    const std::vector<DrawRecord> before[] = {
        {}, {record(DrawRecord::RECT)}, {record(DrawRecord::TEXT)}};
    auto box = StyleBoxFlat::create(Color(0.1f, 0.2f, 0.3f, 0.9f));
    box->set_border_width_all(2);
    box->set_corner_radius_all(6);
    box->shadow_size = 3;
    for (const auto& where : before) {
        for (const auto& kept_from : before) {
            // The same box object gets a new colour in each round, so its red goes from 0.1 to
            // 0.11, then 0.12 and so on. Triangles from an earlier round therefore cannot serve
            // this one.
            box->bg_color.r += 0.01f;  // a box no tessellation has seen
            std::vector<DrawRecord> first = kept_from, here = where;
            first.push_back(box_record(box));
            here.push_back(box_record(box));
            made(first);  // keeps its triangles
            const auto kept = made(here);
            // Enough other boxes that none is kept any more.
            for (int i = 0; i < 16; ++i) {
                // Each of the 16 has its own alpha, from 0 to 15 / 16, so they count as different
                // boxes and push the tested one out.
                auto other = StyleBoxFlat::create(Color(1, 1, 1, float(i) / 16.0f));
                made({box_record(other)});
            }
            // The second result is tessellated again after the others, so it is the reference. The
            // two sizes printed tell which pair of places failed.
            EXPECT_EQ(kept, made(here)) << where.size() << " " << kept_from.size();
        }
    }
}

TEST_F(DrawingTest, ReusedFrameEqualsAFreshOneWhateverChanged) {
    auto* grid = add<GridContainer>();
    grid->set_columns(4);
    std::vector<Label*> counts;
    std::vector<Panel*> slots;
    for (int i = 0; i < 12; ++i) {
        auto* p = grid->add_child<Panel>();
        p->set_custom_minimum_size({40, 40});
        counts.push_back(p->add_child<Label>(std::to_string(i)));
        slots.push_back(p);
    }
    // Other states among the slots, so the list has several commands.
    auto picture = Texture::create(Image::create(4, 4, Image::FORMAT_RGBA8));
    auto other_picture = Texture::create(Image::create(8, 8, Image::FORMAT_RGBA8));
    // The picture needs a state of its own, so it splits the slots into commands before and after
    // it. Changes on either side then have to keep the ranges of the others right.
    auto* icon = slots[5]->add_child<TextureRect>();
    icon->set_texture(picture);
    icon->set_size({16, 16});
    auto* scroll = add<ScrollContainer>();
    scroll->set_position({300, 0});
    scroll->set_size({100, 60});
    auto* column = scroll->add_child<VBoxContainer>();
    for (int i = 0; i < 8; ++i) column->add_child<Label>("línea " + std::to_string(i));
    auto* layer = add<CanvasLayer>(2);
    auto* over = layer->add_child<Label>("encima");
    auto shade = CanvasMaterial::create("tinte", "void fragment() { COLOR.rgb *= 0.5; }");

    // The changes are applied in this order to the same scene and add up: "it shows again" depends
    // on the slot hidden just before. A new entry has to fit the state left by those above it.
    struct Change {
        const char* what;
        std::function<void()> apply;
    } changes[] = {
        {"a count gains a digit", [&] { counts[2]->set_text("100"); }},
        {"two far apart lose one",
         [&] {
             // The first text goes from "1" to nothing and the second from "10" to "7", so both
             // need less room than before, with untouched slots in between.
             counts[1]->set_text("");
             counts[10]->set_text("7");
         }},
        {"a colour changes", [&] { slots[3]->set_modulate(Color(1, 0.5f, 0.5f)); }},
        {"a slot hides", [&] { slots[4]->hide(); }},
        {"it shows again", [&] { slots[4]->show(); }},
        {"a slot comes in the middle",
         [&] {
             // The new slot moves to position 1, which pushes the later ones along the four
             // columns. It is not added to slots, so the indices used by the other changes keep
             // their meaning.
             auto* p = grid->add_child<Panel>();
             p->set_custom_minimum_size({40, 40});
             p->add_child<Label>("nuevo");
             grid->move_child(p, 1);
         }},
        {"a slot goes",
         [&] {
             // remove_child() hands over ownership, and reset() destroys the slot. From here on
             // slots[7] dangles, so no later change may use it or its label.
             std::unique_ptr<Node> gone = grid->remove_child(slots[7]);
             gone.reset();
         }},
        {"another picture", [&] { icon->set_texture(other_picture); }},
        {"a material", [&] { counts[8]->set_material(shade); }},
        {"scrolled", [&] { scroll->set_v_scroll(30); }},
        {"the top layer's text", [&] { over->set_text("encima de todo"); }},
        {"the scale", [&] { gui.set_content_scale(1.5f); }},
    };
    for (const auto& change : changes) {
        // Brings the kept frame up to date before the change. The previous round ended with a fill
        // from scratch, and the next fill should start from the scene as it was just before this
        // change.
        DrawList before;
        gui.fill(before);
        change.apply();
        DrawList reused;
        gui.fill(reused);
        DrawList fresh;
        fresh.set_state(nullptr, false, {});  // a list with content is filled from scratch
        gui.fill(fresh);
        // Both results point to commands of lists declared in this round, which live until its
        // end. The sizes are compared first because the loop indexes got up to the length of want.
        const auto got = drawn(reused), want = drawn(fresh);
        ASSERT_EQ(got.size(), want.size()) << change.what;
        for (size_t t = 0; t < want.size(); ++t) {
            for (int k = 0; k < 3; ++k) {
                const Vertex2D &x = got[t].v[k], &y = want[t].v[k];
                // Compared without tolerance: reused triangles are meant to be the same numbers a
                // fresh fill computes, not merely close to them.
                ASSERT_TRUE(x.x == y.x && x.y == y.y && x.u == y.u && x.v == y.v &&
                            x.rgba == y.rgba)
                    << change.what << ": triangle " << t << " corner " << k;
            }
            ASSERT_TRUE(same_state(*got[t].command, *want[t].command))
                << change.what << ": triangle " << t;
        }
        // No more commands than a fresh list.
        EXPECT_EQ(reused.draw_call_count(), fresh.draw_call_count()) << change.what;
    }
}

}  // namespace

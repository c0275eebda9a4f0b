// Markup parsing, escaping of outside text, links and letter-by-letter reveal.

#include <gtest/gtest.h>

#include "engine/gui/rich_text_label.h"
#include "gui_fixture.h"

using namespace engine;

namespace {

class RichTextTest : public gui_test::GuiFixture {};

TEST_F(RichTextTest, MarkupBecomesStyledRunsAndBadMarkupStaysText) {
    struct Case {
        const char* markup;
        const char* shown;
    } cases[] = {
        {"[b]negrita[/b] normal", "negrita normal"},
        {"[color=#ff0000]rojo[/color]", "rojo"},
        {"[color=red]rojo[/color]", "rojo"},
        {"[font_size=30]grande[/font_size]", "grande"},
        {"[center]medio[/center]", "medio"},
        {"a [lb]b] c", "a [b] c"},
        {"[nope]x[/nope]", "[nope]x[/nope]"},
        {"[color=nocolor]x[/color]", "[color=nocolor]x[/color]"},
        {"[font_size=big]x", "[font_size=big]x"},
        {"[b]sin cerrar", "sin cerrar"},
        {"cierre[/b] suelto", "cierre[/b] suelto"},
        {"[b]cruzado[i][/b][/i]", "cruzado[/b]"},
        {"medio [ abierto", "medio [ abierto"},
        {"[[b]x[/b]", "[x"},
        {"[img]res://no/existe.png", "[img]res://no/existe.png"},
        {"\xff[b]\xc3[/b]", "\xEF\xBF\xBD\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        RichTextLabel l(c.markup);
        EXPECT_EQ(l.get_parsed_text(), c.shown) << c.markup;
    }
    RichTextLabel l("[b]a[/b][color=#00ff0080]b[/color][i]c[/i]");
    ASSERT_EQ(l.get_runs().size(), 3u);
    EXPECT_TRUE(l.get_runs()[0].bold);
    EXPECT_EQ(l.get_runs()[1].color, Color(0, 1, 0, 128 / 255.0f));
    EXPECT_TRUE(l.get_runs()[2].italic);
}

TEST_F(RichTextTest, EscapedOutsideTextIsShownExactly) {
    const std::string outside[] = {"[b]no[/b]", "[url=x]clic[/url]", "a[lb]b", "]["};
    for (const auto& text : outside) {
        RichTextLabel l("[color=yellow]" + RichTextLabel::escape(text) + "[/color]");
        EXPECT_EQ(l.get_parsed_text(), text);
        EXPECT_TRUE(l.get_links().empty());
    }
}

TEST_F(RichTextTest, LinksCarryTheirDataToAClick) {
    auto* l = add<RichTextLabel>("ver [url=item:42]la espada[/url] y [url]otra[/url]");
    l->set_size({600, 40});
    ASSERT_EQ(l->get_links().size(), 2u);
    EXPECT_EQ(*l->get_links()[1].as_string(), "otra");
    std::vector<std::string> clicked;
    l->meta_clicked.connect(l, [&](const Variant& v) { clicked.push_back(*v.as_string()); });
    gui.update();
    click({5, 10});  // on "ver": no link
    float link_x = -1;
    for (float x = 0; x < 600 && link_x < 0; x += 2)
        if (!l->get_meta_at({x, 10}).is_nil()) link_x = x;
    ASSERT_GE(link_x, 0);
    click({link_x + 3, 10});
    EXPECT_EQ(clicked, std::vector<std::string>{"item:42"});
}

TEST_F(RichTextTest, WrapsToWidthAndRevealsCharactersInOrder) {
    auto* l = add<RichTextLabel>("uno dos tres cuatro cinco seis siete ocho");
    l->set_fit_content(true);
    l->set_size({90, 10});
    gui.update();
    EXPECT_GT(l->get_line_count(), 2);
    EXPECT_GE(l->get_size().y, l->get_content_height());
    l->set_visible_characters(5);
    gui.update();
    std::string drawn;
    for (auto& r : l->get_draw_records())
        if (r.kind == DrawRecord::TEXT) drawn += r.text;
    EXPECT_EQ(drawn, "uno d");
    EXPECT_EQ(l->get_total_character_count(), 41);
}

}  // namespace

// Markup parsing, escaping of outside text, links and letter-by-letter reveal.

#include <gtest/gtest.h>

#include <algorithm>

#include "engine/core/log.h"
#include "engine/core/rng.h"
#include "engine/gui/rich_text_label.h"
#include "engine/gui/utf8.h"
#include "engine/io/paths.h"
#include "gui_fixture.h"
#include "tests/support/test_env.h"

using namespace engine;

namespace {

class RichTextTest : public gui_test::GuiFixture {};

TEST_F(RichTextTest, MarkupBecomesStyledRunsAndBadMarkupStaysText) {
    // shown is the text left once the accepted tags are taken out. Tags must close in reverse
    // order: in "[b]cruzado[i][/b][/i]" the [/b] comes while [i] is innermost, so it stays as
    // text, and [/i] then closes properly. A tag still open at the end needs no closing, while
    // unknown names and bad values leave the whole tag visible.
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
    // Each change of style starts a new run, so three styled letters give three runs in text
    // order. The last two digits of the colour are its alpha: 0x80 is 128, hence 128 / 255.
    RichTextLabel l("[b]a[/b][color=#00ff0080]b[/color][i]c[/i]");
    ASSERT_EQ(l.get_runs().size(), 3u);
    EXPECT_TRUE(l.get_runs()[0].bold);
    EXPECT_EQ(l.get_runs()[1].color, Color(0, 1, 0, 128 / 255.0f));
    EXPECT_TRUE(l.get_runs()[2].italic);
    // The short form doubles each digit.
    RichTextLabel corto("[color=#9af]a[/color][color=#f608]b[/color][color=#12]c[/color]");
    // "#9af" becomes 99aaff with full alpha, and "#f608" becomes ff660088. "#12" has too few
    // digits for either form, so that tag and its closing one stay as text.
    EXPECT_EQ(corto.get_parsed_text(), "ab[color=#12]c[/color]");
    EXPECT_EQ(corto.get_runs()[0].color, Color(0x99 / 255.0f, 0xaa / 255.0f, 1.0f, 1.0f));
    EXPECT_EQ(corto.get_runs()[1].color, Color(1.0f, 0x66 / 255.0f, 0.0f, 0x88 / 255.0f));
}

TEST_F(RichTextTest, EscapedOutsideTextIsShownExactly) {
    // The samples look like markup on purpose. "a[lb]b" is itself the spelling of an escaped
    // bracket, so it would come back as "a[b" if escaping left it alone.
    const std::string outside[] = {"[b]no[/b]", "[url=x]clic[/url]", "a[lb]b", "]["};
    for (const auto& text : outside) {
        // The escaped text sits inside a real tag, so the parser is at work around it and the
        // closing [/color] must still be found.
        RichTextLabel l("[color=yellow]" + RichTextLabel::escape(text) + "[/color]");
        EXPECT_EQ(l.get_parsed_text(), text);
        EXPECT_TRUE(l.get_links().empty());
    }
}

TEST_F(RichTextTest, LinksCarryTheirDataToAClick) {
    auto* l = add<RichTextLabel>("ver [url=item:42]la espada[/url] y [url]otra[/url]");
    l->set_size({600, 40});
    // Links are kept in text order. One without a value, as "[url]otra[/url]", carries its own
    // shown text as data.
    ASSERT_EQ(l->get_links().size(), 2u);
    EXPECT_EQ(*l->get_links()[1].as_string(), "otra");
    std::vector<std::string> clicked;
    l->meta_clicked.connect(l, [&](const Variant& v) { clicked.push_back(*v.as_string()); });
    gui.update();
    click({5, 10});  // on "ver": no link
    float link_x = -1;
    // Walks along the row in steps of 2 pixels to the first point that has link data, so the test
    // doesn't depend on glyph widths. link_x stays at -1 if no link is found.
    for (float x = 0; x < 600 && link_x < 0; x += 2)
        if (!l->get_meta_at({x, 10}).is_nil()) link_x = x;
    ASSERT_GE(link_x, 0);
    click({link_x + 3, 10});
    // Exactly one entry also proves that the earlier click on plain text emitted nothing.
    EXPECT_EQ(clicked, std::vector<std::string>{"item:42"});
}

TEST_F(RichTextTest, WrapsToWidthAndRevealsCharactersInOrder) {
    auto* l = add<RichTextLabel>("uno dos tres cuatro cinco seis siete ocho");
    l->set_fit_content(true);
    l->set_size({90, 10});
    gui.update();
    EXPECT_GT(l->get_line_count(), 2);
    // With fit_content on, the label grows past the height of 10 it was given, at least to the
    // height of its wrapped lines.
    EXPECT_GE(l->get_size().y, l->get_content_height());
    l->set_visible_characters(5);
    gui.update();
    std::string drawn;
    for (auto& r : l->get_draw_records())
        if (r.kind == DrawRecord::TEXT) drawn += r.text;
    // Spaces count as characters, so five of them are "uno d".
    EXPECT_EQ(drawn, "uno d");
    // The total covers the whole text, 34 letters and 7 spaces, and isn't lowered by the limit of
    // 5 set above.
    EXPECT_EQ(l->get_total_character_count(), 41);
}

// What a label draws: its texts run together, and how many pictures.
struct Drawn {
    std::string text;
    int images = 0;
};
Drawn drawn(const RichTextLabel* l) {
    Drawn d;
    for (auto& r : l->get_draw_records()) {
        if (r.kind == DrawRecord::TEXT) d.text += r.text;
        if (r.kind == DrawRecord::TEXTURE_RECT) ++d.images;
    }
    return d;
}
// Removing these two by byte is harmless in UTF-8, because no byte of a multi-byte character
// equals a space or a line break.
std::string without_spaces(std::string s) {
    std::erase_if(s, [](char c) { return c == ' ' || c == '\n'; });
    return s;
}

TEST_F(RichTextTest, RevealCountsEveryCharacterWhateverTheWrapping) {
    // The text mixes a double space, a line break, a bold run and a link, and the narrow width
    // below forces wraps among them. These are the places where a count could slip by one.
    auto* l = add<RichTextLabel>("uno  dos [b]tres[/b] cuatro\ncinco [url=x]seis[/url] siete");
    l->set_fit_content(true);
    l->set_size({60, 10});
    gui.update();
    ASSERT_GT(l->get_line_count(), 3);
    const std::u32string all = utf8::decode(l->get_parsed_text());
    // The total must match the decoded characters, because the loop below uses it as the range of
    // the reveal.
    ASSERT_EQ(l->get_total_character_count(), int(all.size()));
    // Every step shows exactly the first n characters (spaces dropped at line ends aside).
    for (int n = 0; n <= int(all.size()); ++n) {
        // n runs from 0, where nothing may be drawn, up to the full length. The expected prefix is
        // cut from decoded characters, so a multi-byte one could not be split.
        l->set_visible_characters(n);
        gui.update();
        EXPECT_EQ(without_spaces(drawn(l).text),
                  without_spaces(utf8::encode(all.substr(0, size_t(n)))))
            << n;
    }
    // -1 lifts the limit, so the whole text shows again.
    l->set_visible_characters(-1);
    gui.update();
    EXPECT_EQ(without_spaces(drawn(l).text), without_spaces(utf8::encode(all)));
}

TEST_F(RichTextTest, PicturesFromFilesCountOneCharacterAndBadOnesAreLeftOut) {
    test_support::TempDir dir;
    Paths::set_user_root(dir.path());
    Image img = Image::create(16, 16, Image::FORMAT_RGBA8);
    img.fill(Color(1, 1, 0, 1));
    ASSERT_TRUE(img.save_png("user://moneda.png"));
    // Capture starts after the picture is saved, so the count below covers only what the label
    // logs.
    LogCapture log;
    auto* l = add<RichTextLabel>(
        "a[img]user://moneda.png[/img]b[img=8x4]user://moneda.png[/img]"
        "[img]user://falta.png[/img]c");
    l->set_size({300, 40});
    gui.update();
    EXPECT_EQ(l->get_parsed_text(), "abc");
    // Three letters and two loaded pictures make 5. Pictures count for the reveal but add nothing
    // to the parsed text, and the missing file adds to neither.
    EXPECT_EQ(l->get_total_character_count(), 5);
    std::vector<Vector2> sizes;
    for (auto& r : l->get_draw_records())
        if (r.kind == DrawRecord::TEXTURE_RECT) sizes.push_back(r.rect.size);
    // Without a size the picture keeps its own 16 by 16, while [img=8x4] stretches it to the size
    // given.
    EXPECT_EQ(sizes, (std::vector<Vector2>{{16, 16}, {8, 4}}));
    EXPECT_EQ(log.warnings().size(), 1u);  // the missing picture
    l->set_visible_characters(2);          // "a" and the first coin
    gui.update();
    EXPECT_EQ(drawn(l).text, "a");
    EXPECT_EQ(drawn(l).images, 1);
    Paths::set_user_root({});
}

// Outside text of any bytes, escaped, comes back exactly (bad UTF-8 as U+FFFD) and never
// becomes markup; raw markup of any bytes never breaks the label.
TEST_F(RichTextTest, AnyBytesAreShownAsTextNeverAsMarkup) {
    // The pieces are bits of markup, stray and cut UTF-8 bytes, an encoded surrogate and a zero
    // byte. Joined at random they can form valid tags or characters: "\xc3" followed by "\xa9" is
    // "é". The zero byte is built by count, because a plain literal would end at it and give an
    // empty string.
    const std::string pieces[] = {"[",
                                  "]",
                                  "=",
                                  "/",
                                  "b",
                                  "i",
                                  "url",
                                  "img",
                                  "color",
                                  "#ff0000",
                                  "lb",
                                  "rb",
                                  "center",
                                  "font_size=9",
                                  "\xff",
                                  "\xc3",
                                  "\xa9",
                                  "\xe2\x82",
                                  "\xf0\x9f\x98\x80",
                                  " ",
                                  "\n",
                                  std::string(1, '\0'),
                                  "font=user://x.ttf",
                                  "res://a.png",
                                  "x",
                                  "\xed\xa0\x80"};
    // The fixed seed repeats the same texts on each run, so the round number in a failure is
    // enough to find its input again.
    Rng rng(2024);
    auto* shown = add<RichTextLabel>();
    shown->set_size({200, 100});
    for (int round = 0; round < 400; ++round) {
        std::string text;
        const int n = int(rng.randi_range(0, 30));
        for (int k = 0; k < n; ++k) text += pieces[rng.randi_range(0, std::size(pieces) - 1)];
        // Decoding and encoding again replaces the bad bytes and leaves valid text as it was,
        // which is exactly what the label should show.
        const std::string safe = utf8::encode(utf8::decode(text));

        RichTextLabel l("[b]" + RichTextLabel::escape(text) + "[/b]");
        EXPECT_EQ(l.get_parsed_text(), safe) << round;
        EXPECT_TRUE(l.get_links().empty()) << round;
        // The only style around the text is the outer [b]. A run that isn't bold, or that has a
        // colour or a picture, would mean part of the escaped text was taken as a tag.
        for (auto& r : l.get_runs()) EXPECT_TRUE(r.bold && !r.has_color && !r.image) << round;

        // The same label is reused for all rounds, so each new text also has to replace the state
        // of the one before.
        shown->set_text(text);  // raw: whatever it makes of it, it draws
        shown->set_visible_characters(int(rng.randi_range(-1, 20)));
        gui.update();
        // Each character comes from at least one byte and a picture's tag is far longer than one,
        // so the count can't exceed the bytes. A higher one would mean characters were made up.
        EXPECT_LE(shown->get_total_character_count(), int(text.size())) << round;
    }
}

TEST_F(RichTextTest, HostileMarkupStaysBoundedText) {
    LogCapture log;
    std::string deep;
    // 5000 repeats of two tags leave 10000 nested ones open, none of them closed, with only
    // "fondo" to show.
    for (int i = 0; i < 5000; ++i) deep += "[b][url=x]";
    // Long link data is accepted and hidden like any other. Picture and font sizes out of range,
    // such as 0x0 or 99999999999, make the tag invalid, so it stays as text and the picture isn't
    // loaded. An unknown tag with a bad byte in its name is shown with that byte replaced.
    struct Case {
        std::string markup;
        std::string shown;
    } cases[] = {
        {deep + "fondo", "fondo"},
        {"[url=" + std::string(10000, 'a') + "]x[/url]", "x"},
        {"[img]user://nada.png", "[img]user://nada.png"},
        {"[img=99999x1]user://nada.png[/img]z", "[img=99999x1]user://nada.png[/img]z"},
        {"[img=0x0]user://nada.png[/img]z", "[img=0x0]user://nada.png[/img]z"},
        {"[font_size=0]x[/font_size]", "[font_size=0]x[/font_size]"},
        {"[font_size=99999999999]x", "[font_size=99999999999]x"},
        {"[color=#]x[/color]", "[color=#]x[/color]"},
        {"[\xc3]x[/\xc3]", "[\xEF\xBF\xBD]x[/\xEF\xBF\xBD]"},
        {"[b]\xff[/b]", "\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        // The label goes into the tree and is updated, so layout and drawing run on each case too,
        // not just the parser.
        auto* l = add<RichTextLabel>(c.markup);
        l->set_size({120, 40});
        gui.update();
        // Only the start of the markup goes into the message, since the nested case is over 50000
        // characters long.
        EXPECT_EQ(l->get_parsed_text(), c.shown) << c.markup.substr(0, 40);
        l->queue_free();
    }
}

}  // namespace

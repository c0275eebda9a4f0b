// Faces, measuring, wrapping and trimming; bad files and bad text never break anything.

#include <gtest/gtest.h>

#include <fstream>

#include "engine/core/log.h"
#include "engine/gui/font.h"
#include "engine/gui/text_layout.h"
#include "engine/gui/utf8.h"
#include "engine/io/paths.h"
#include "tests/support/test_env.h"

using namespace engine;

namespace {

// Loads each path twice: the second load must return the same default face and add no further
// warning, so a failed path is remembered. LogCapture is made afresh for each path, which keeps
// the count of one separate per path.
TEST(FontTest, MissingOrCorruptFileGivesTheDefaultFaceAndOneWarning) {
    test_support::TempDir dir;
    Paths::set_user_root(dir.path());
    std::ofstream(dir.path() / "roto.ttf") << "not a font at all";
    // Opening and closing at once leaves a file of zero bytes.
    std::ofstream(dir.path() / "vacio.ttf");
    // A real face cut short: its tables point past the end of the file.
    std::ifstream whole(Font::DEFAULT_PATH, std::ios::binary);
    std::string head(4096, '\0');
    whole.read(head.data(), std::streamsize(head.size()));
    std::ofstream(dir.path() / "cortado.ttf", std::ios::binary) << head;
    // no_existe.ttf was never written, and the last path climbs out of the user root; both must
    // end like the damaged files.
    for (const char* path : {"user://no_existe.ttf", "user://roto.ttf", "user://vacio.ttf",
                             "user://cortado.ttf", "user://../fuera.ttf"}) {
        LogCapture log;
        EXPECT_EQ(Font::load(path), Font::get_default()) << path;
        EXPECT_EQ(Font::load(path), Font::get_default()) << path;
        EXPECT_EQ(log.warnings().size(), 1u) << path;
    }
    Paths::set_user_root({});
}

TEST(FontTest, DefaultFaceMeasuresTextWithKerningAndScalesWithSize) {
    auto f = Font::get_default();
    ASSERT_EQ(f->get_family(), "DejaVu Sans");
    const float w16 = f->get_string_size("Tolvane", 16).x,
                w32 = f->get_string_size("Tolvane", 32).x;
    EXPECT_GT(w16, 30.0f);
    EXPECT_NEAR(w32, 2 * w16, 1.0f);
    EXPECT_GT(f->get_height(16), 16.0f);
    // Descent counts as a positive distance, and the two add up to the height with no extra line
    // gap.
    EXPECT_NEAR(f->get_ascent(16) + f->get_descent(16), f->get_height(16), 0.01f);
    EXPECT_EQ(f->get_string_size("", 16).x, 0.0f);
    // A pair the face kerns comes out narrower than its two advances.
    EXPECT_LT(f->get_kerning(U'A', U'V', 32), 0.0f);
}

TEST(FontTest, GlyphsGoIntoTheSharedAtlasOnce) {
    auto f = Font::get_default();
    const auto& a = f->get_glyph(U'A', 20);
    ASSERT_GE(a.slot.page, 0);
    EXPECT_GT(a.slot.w, 5);
    // The same address, not just equal values, shows that the second call found the stored glyph.
    const auto& again = f->get_glyph(U'A', 20);
    EXPECT_EQ(&a, &again);
    // The outline is part of what identifies a glyph, so this adds a new entry. The reference a is
    // read again afterwards, so the cache must not move its entries when it grows.
    const auto& outlined = f->get_glyph(U'A', 20, 2);
    EXPECT_GT(outlined.slot.w, a.slot.w);
    EXPECT_EQ(f->get_glyph(U' ', 20).slot.page, -1);  // nothing to draw
}

TEST(FontTest, InvalidUtf8DecodesToReplacementCharacters) {
    // Each byte that cannot be decoded gives its own replacement: e2 82, a three-byte sequence cut
    // short, gives two. In the last case the literal is split because b is a hex digit and would
    // join the \x80 escape.
    struct Case {
        std::string in;
        std::u32string out;
    } cases[] = {
        {"abc", U"abc"},
        {"\xc3\xb1", U"ñ"},
        {"\xff", U"\uFFFD"},
        {"\xc3", U"\uFFFD"},  // cut short
        {"\xe2\x82", U"\uFFFD\uFFFD"},
        {"\xc0\xaf", U"\uFFFD\uFFFD"},            // overlong
        {"\xed\xa0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"a\x80"
         "b",
         U"a\uFFFD"
         "b"},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8::decode(c.in), c.out) << c.in;
    EXPECT_GT(Font::get_default()->get_string_size("\xff\xfe\xc3", 16).x, 0.0f);
}

TEST(FontTest, NamesFromOutsideArePrintableInLogLines) {
    // A control character becomes one question mark, and a text of 200 characters keeps its first
    // 120 plus three dots. The case with a zero byte passes its length, since the literal would
    // otherwise end at x.
    struct Case {
        std::string in;
        std::string out;
    } cases[] = {
        {"user://fuente.ttf", "user://fuente.ttf"},
        {"a\nb\tc", "a?b?c"},
        {std::string("x\0y", 3), "x?y"},
        {"\xff\xc3", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {std::string(200, 'a'), std::string(120, 'a') + "..."},
    };
    for (const auto& c : cases) EXPECT_EQ(utf8::printable(c.in), c.out) << c.in;
}

TEST(FontTest, LinesBreakAtWordsAndLongLinesTrimWithAnEllipsis) {
    auto f = Font::get_default();
    const float word = f->get_string_size("palabra", 16).x;
    // 2.2 words of width hold two words and the space between them, but not a third. The space at
    // the break is dropped, and the newline starts a line of its own even though there is room
    // left.
    auto lines = text_layout::break_lines(*f, 16, "palabra palabra palabra\nfin", word * 2.2f,
                                          AUTOWRAP_WORD);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text, "palabra palabra");
    EXPECT_EQ(lines[1].text, "palabra");
    EXPECT_EQ(lines[2].text, "fin");
    auto chars = text_layout::break_lines(*f, 16, "palabrapalabra", word, AUTOWRAP_WORD);
    EXPECT_EQ(chars.size(), 2u);  // a word wider than the box breaks inside
    const std::string cut = text_layout::trim_to_width(*f, 16, "una frase bastante larga",
                                                       word * 1.5f, OVERRUN_TRIM_ELLIPSIS);
    // The ellipsis takes three bytes in UTF-8, hence the last three bytes of the string.
    EXPECT_EQ(cut.substr(cut.size() - 3), "\u2026");
    // The limit covers the ellipsis too, not only the text kept before it.
    EXPECT_LE(f->get_string_size(cut, 16).x, word * 1.5f);
    EXPECT_EQ(text_layout::trim_to_width(*f, 16, "corta", 500, OVERRUN_TRIM_ELLIPSIS), "corta");
}

}  // namespace

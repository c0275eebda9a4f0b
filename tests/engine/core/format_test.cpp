/*
 * Checks text formatting, nested log capture, seeded random numbers and control-character escaping
 * against literal results. Captures work as a stack tied to scope, so what is logged inside an
 * inner one does not reach the outer one.
 */
#include "engine/core/text_format.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/core/rng.h"

using engine::vformat;

TEST(Format, Conversions) {
    EXPECT_EQ(vformat("[Arranque] build %d", 42), "[Arranque] build 42");
    EXPECT_EQ(vformat("%s y %s", "a", 3), "a y 3");
    // 2.25 is exact in binary, so one decimal is a tie, and the even digit wins: 2.2. The width of
    // 5 pads 3.1 with two spaces after the literal one.
    EXPECT_EQ(vformat("%.1f %5.1f|%-4s|%03d", 2.25, 3.14159, "ab", 7), "2.2   3.1|ab  |007");
    EXPECT_EQ(vformat("%d%%", 50.7), "50%");
    EXPECT_EQ(vformat("%.0f", 2), "2");
    EXPECT_EQ(vformat("%x", 255), "ff");
    // A conversion with no value left stays as written; a stray percent at the end too.
    EXPECT_EQ(vformat("%s and %d", "one"), "one and %d");
    EXPECT_EQ(vformat("100%"), "100%");
}

TEST(Log, CaptureRecordsLevelsAndNests) {
    engine::LogCapture outer;
    engine::log("outer");
    {
        engine::LogCapture inner;
        engine::log_warning("[MsgPack] Trama mal formada (3 bytes).");
        EXPECT_EQ(inner.warnings(),
                  std::vector<std::string>{"[MsgPack] Trama mal formada (3 bytes)."});
    }
    engine::log("again");
    EXPECT_EQ(outer.texts(), (std::vector<std::string>{"outer", "again"}));
}

TEST(Rng, SeededSequencesRepeatAndStayInRange) {
    engine::Rng a(7), b(7), c(8);
    bool differs = false;
    // a and b must draw the same number of values per pass; the discarded b.randf() and b.randi()
    // keep them in step for the next comparison.
    for (int i = 0; i < 100; ++i) {
        int64_t x = a.randi_range(-3, 3);
        EXPECT_EQ(x, b.randi_range(-3, 3));
        EXPECT_GE(x, -3);
        EXPECT_LE(x, 3);
        double f = a.randf();
        b.randf();
        EXPECT_GE(f, 0.0);
        EXPECT_LT(f, 1.0);
        if (c.randi() != a.randi()) differs = true;
        b.randi();
    }
    EXPECT_TRUE(differs);
}

TEST(Format, EscapeControlsKeepsOutsideTextOnOneInertLine) {
    struct Case {
        std::string in, out;
    };
    // The explicit length 8 keeps the embedded NUL from ending the text. Literals are split before
    // "2J" because a hex escape would swallow the 2.
    const Case cases[] = {
        {"Tolvane (desarrollo)", "Tolvane (desarrollo)"},
        {"año ñandú 東京 🐉", "año ñandú 東京 🐉"},
        {"a\nWARNING: [GameClient] forged", "a\\nWARNING: [GameClient] forged"},
        {"r\r\tx", "r\\r\\tx"},
        {"\x1b[31mred\x1b[0m", "\\x1b[31mred\\x1b[0m"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        {"c1 \xc2\x9b"
         "2J \xc2\x85",
         "c1 \\u009b2J \\u0085"},
        {"raw \x9b"
         "2J \xff \xc0\xaf \xed\xa0\x80",
         "raw \\x9b2J \\xff \\xc0\\xaf \\xed\\xa0\\x80"},
        {"cut \xe6\x9d", "cut \\xe6\\x9d"},
        {"back\\slash", "back\\\\slash"},
    };
    for (const Case& c : cases) EXPECT_EQ(engine::escape_controls(c.in), c.out) << c.in;
}

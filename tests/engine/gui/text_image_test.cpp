// Text drawn to an image off the GPU (what 3D labels show): its box, outline, colours and what
// bad input gives.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/core/log.h"
#include "engine/gui/font.h"
#include "engine/gui/text_image.h"

using namespace engine;

namespace {

// By default the ink is opaque white with no outline, so a test names only what it changes.
TextImageStyle style(int size, Color color = Color(1, 1, 1), int outline = 0,
                     Color outline_color = Color(0, 0, 0)) {
    TextImageStyle s;
    s.size = size;
    s.color = color;
    s.outline_size = outline;
    s.outline_color = outline_color;
    return s;
}

// Compares red, green and blue within the tolerance and leaves alpha out; callers check that
// themselves.
bool near(const Color& got, const Color& want, float tol = 0.02f) {
    return std::abs(got.r - want.r) < tol && std::abs(got.g - want.g) < tol &&
           std::abs(got.b - want.b) < tol;
}

TEST(TextImageTest, BoxFollowsTheSizeAndTheOutlineWidensIt) {
    auto font = Font::get_default();
    int last_w = 0, last_h = 0;
    // The sizes must stay in rising order, since each image is required to be wider and taller
    // than the one before.
    for (int size : {10, 24, 48, 96}) {
        const Image img = rasterize_text("Puerta Ñ", style(size));
        ASSERT_FALSE(img.is_empty()) << size;
        EXPECT_EQ(img.get_format(), Image::FORMAT_RGBA8);
        // As wide as the interface measures the line (less the bearings), as tall as the ink.
        const Vector2 measured = font->get_string_size("Puerta Ñ", size);
        // The measured width includes the blank space at both ends of the line, which the image
        // leaves out. The tolerance is therefore a tenth of the width plus 2 pixels.
        EXPECT_NEAR(img.get_width(), measured.x, 0.1f * measured.x + 2.0f) << size;
        EXPECT_LE(img.get_height(), measured.y + 2.0f) << size;
        EXPECT_GT(img.get_height(), 0.6f * float(size)) << size;
        EXPECT_GT(img.get_width(), last_w) << size;
        EXPECT_GT(img.get_height(), last_h) << size;
        last_w = img.get_width();
        last_h = img.get_height();

        for (int outline : {1, 4, 12}) {
            const Image o = rasterize_text("Puerta Ñ", style(size, Color(1, 1, 1), outline));
            // The outline grows on both sides: 4 pixels of it add about 8 to the width and 8 to
            // the height.
            EXPECT_NEAR(o.get_width(), img.get_width() + 2 * outline, 2) << size << " " << outline;
            EXPECT_NEAR(o.get_height(), img.get_height() + 2 * outline, 2)
                << size << " " << outline;
        }
    }
    // A tight box: ink reaches every edge.
    const Image img = rasterize_text("Mg", style(40));
    // Gives the strongest alpha in a column, and row_ink does the same for a row. Zero at an edge
    // would mean a blank strip was left around the ink.
    auto column_ink = [&](int x) {
        float a = 0;
        for (int y = 0; y < img.get_height(); ++y) a = std::max(a, img.get_pixel(x, y).a);
        return a;
    };
    auto row_ink = [&](int y) {
        float a = 0;
        for (int x = 0; x < img.get_width(); ++x) a = std::max(a, img.get_pixel(x, y).a);
        return a;
    };
    EXPECT_GT(column_ink(0), 0.0f);
    EXPECT_GT(column_ink(img.get_width() - 1), 0.0f);
    EXPECT_GT(row_ink(0), 0.0f);
    EXPECT_GT(row_ink(img.get_height() - 1), 0.0f);
}

// A title over a name: two lines, no glyph for the break, the short line centred over the long.
TEST(TextImageTest, ALineBreakStartsACentredLine) {
    // Each line is also drawn alone, to give the sizes the two-line image is compared with.
    const Image largo = rasterize_text("Nombre largo", style(24));
    const Image corto = rasterize_text("Mg", style(24));
    const Image dos = rasterize_text("Mg\nNombre largo", style(24));
    ASSERT_FALSE(dos.is_empty());
    EXPECT_NEAR(dos.get_width(), largo.get_width(), 2);
    EXPECT_GT(dos.get_height(), largo.get_height() + corto.get_height() / 2);
    // The first line's ink sits in the middle third of the box's width, none at its sides.
    auto ink = [&](int x0, int x1) {
        float a = 0;
        // Only the upper half of the short line's height is read, so the ink of the second line
        // can't get into the result.
        for (int y = 0; y < corto.get_height() / 2; ++y)
            for (int x = x0; x < x1; ++x) a = std::max(a, dos.get_pixel(x, y).a);
        return a;
    };
    const int w = dos.get_width();
    // With a width of 150, strong ink must appear in columns 50 to 99 and none in 0 to 29 or 120
    // to 149. A line aligned left or right would put ink in one of the outer strips.
    EXPECT_GT(ink(w / 3, 2 * w / 3), 0.5f);
    EXPECT_EQ(ink(0, w / 5), 0.0f);
    EXPECT_EQ(ink(w - w / 5, w), 0.0f);
}

TEST(TextImageTest, FillAndOutlineHaveTheirColoursOverAClearBackground) {
    // The fill has red 1 and the edge red 0, so the red of a mixed pixel is the share of fill in
    // it. A red of 0.25 calls for green 0.15 and blue 0.875, and a pixel that strays from this
    // counts as other_opaque.
    const Color fill(1.0f, 0.0f, 0.5f, 1.0f), edge(0.0f, 0.2f, 1.0f, 1.0f);
    for (int outline : {0, 3}) {
        const Image img = rasterize_text("Hola", style(48, fill, outline, edge));
        ASSERT_FALSE(img.is_empty());
        int clear = 0, filled = 0, edged = 0, other_opaque = 0;
        for (int y = 0; y < img.get_height(); ++y)
            for (int x = 0; x < img.get_width(); ++x) {
                const Color c = img.get_pixel(x, y);
                if (c.a == 0.0f) ++clear;
                // Partly clear pixels, such as the soft rim of a glyph, aren't sorted by colour;
                // only practically opaque ones are.
                if (c.a < 0.99f) continue;
                // Where fill meets outline the two mix, and only they.
                const float t = c.r;
                if (near(c, fill))
                    ++filled;
                else if (near(c, edge))
                    ++edged;
                else if (!outline || !near(c, edge.lerp(fill, t)))
                    ++other_opaque;
            }
        EXPECT_GT(clear, 0) << outline;
        EXPECT_GT(filled, 50) << outline;
        // Without an outline even a blend of the two colours counts as foreign, so each opaque
        // pixel has to be plain fill.
        EXPECT_EQ(other_opaque, 0) << outline;
        if (outline)
            EXPECT_GT(edged, 50);
        else
            EXPECT_EQ(edged, 0);
    }
    // Half-transparent ink stays half transparent.
    const Image faint = rasterize_text("l", style(48, Color(1, 1, 1, 0.5f)));
    float most = 0;
    for (int y = 0; y < faint.get_height(); ++y)
        for (int x = 0; x < faint.get_width(); ++x) most = std::max(most, faint.get_pixel(x, y).a);
    // The highest alpha is checked because rim pixels are fainter. It must reach the ink's 0.5 and
    // not go over it, as it would if coverage were added twice.
    EXPECT_NEAR(most, 0.5f, 0.01f);
}

TEST(TextImageTest, NothingToDrawGivesAnEmptyImageAndBadTextStillDraws) {
    {
        LogCapture log;
        EXPECT_TRUE(rasterize_text("", style(32)).is_empty());
        // An outline needs ink to surround, so spaces stay empty even with one of 4 pixels.
        // Neither call is an error, hence no warnings.
        EXPECT_TRUE(rasterize_text("   ", style(32, Color(1, 1, 1), 4)).is_empty());
        EXPECT_TRUE(log.warnings().empty());
    }
    // Cut and stray bytes become replacement characters: drawn, never read past the end.
    for (const char* bad : {"\xff", "a\xc3", "\xe2\x82", "\xed\xa0\x80z", "\xf4\x90\x80\x80"}) {
        // The cases are a byte that can't start a character, two sequences cut short by the end of
        // the string, an encoded surrogate and a code above U+10FFFF.
        const Image img = rasterize_text(bad, style(24, Color(1, 1, 1), 2));
        EXPECT_FALSE(img.is_empty()) << bad;
    }
}

TEST(TextImageTest, BadSettingsWarnAndGiveNothing) {
    // Comparisons with NaN are false, so a range check that only looks for values below or above
    // its limits would let it through. Both fill and outline colours are tried with it.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const TextImageStyle cases[] = {
        style(0),
        style(-5),
        style(100000),
        style(32, Color(1, 1, 1), -1),
        style(32, Color(1, 1, 1), 1000),
        style(32, Color(nan, 1, 1)),
        style(32, Color(1, 1, 1, inf)),
        style(32, Color(1, 1, 1), 2, Color(0, nan, 0)),
    };
    for (const TextImageStyle& s : cases) {
        // A fresh capture per case keeps the count at one warning for each bad style.
        LogCapture log;
        EXPECT_TRUE(rasterize_text("hola", s).is_empty()) << s.size << " " << s.outline_size;
        EXPECT_EQ(log.warnings().size(), 1u) << s.size << " " << s.outline_size;
    }
}

}  // namespace

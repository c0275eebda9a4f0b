#include "engine/io/image.h"

#include "engine/io/file_access.h"
#include "tests/engine/io/io_test_env.h"

using engine::Bytes;
using engine::Color;
using engine::Image;

using ImageTest = IoTest;

namespace {

// A tolerance of 0 demands equality. EXPECT is used so that a wrong channel does not hide the
// others.
void expect_color(const Color& got, const Color& want, float tolerance, const char* what) {
    EXPECT_NEAR(got.r, want.r, tolerance) << what;
    EXPECT_NEAR(got.g, want.g, tolerance) << what;
    EXPECT_NEAR(got.b, want.b, tolerance) << what;
    EXPECT_NEAR(got.a, want.a, tolerance) << what;
}

}  // namespace

TEST_F(ImageTest, PixelsPerFormat) {
    struct Case {
        const char* name;
        Image::Format format;
        size_t bytes;
        Color blank;  // all bytes zero
        Color set;
        Color expected;
        float tolerance;
    };
    // One step of an 8-bit channel. 0.5 * 255 is 127.5, so it comes back as a neighbouring step,
    // about 0.002 off and within this tolerance.
    const float step = 1.0f / 255;
    const Case cases[] = {
        {"rgba8",
         Image::FORMAT_RGBA8,
         4,
         {0, 0, 0, 0},
         {0.2f, 1.5f, -1, 0.5f},
         {0.2f, 1, 0, 0.5f},
         step},
        {"r8", Image::FORMAT_R8, 1, {0, 0, 0, 1}, {0.6f, 0.9f, 0.9f, 0.1f}, {0.6f, 0, 0, 1}, step},
        {"rf", Image::FORMAT_RF, 4, {0, 0, 0, 1}, {-3.25f, 0.9f, 0.9f, 0.1f}, {-3.25f, 0, 0, 1}, 0},
        {"rgbaf",
         Image::FORMAT_RGBAF,
         16,
         {0, 0, 0, 0},
         {2, -1, 0.125f, 0.5f},
         {2, -1, 0.125f, 0.5f},
         0},
    };
    for (const Case& c : cases) {
        Image img = Image::create(3, 2, c.format);
        ASSERT_FALSE(img.is_empty()) << c.name;
        // Rows carry no padding: 3 x 2 pixels take 24 bytes in rgba8 and 96 in rgbaf.
        EXPECT_EQ(img.get_data().size(), 3 * 2 * c.bytes) << c.name;
        // The last pixel is used, so a wrong row stride or pixel size shows. One-channel formats
        // store no alpha and read it as 1 even when their bytes are zero.
        expect_color(img.get_pixel(2, 1), c.blank, 0, c.name);
        // rgba8 clamps 1.5 to 1 and -1 to 0, the float formats keep such values, and r8 and rf
        // drop everything but red.
        img.set_pixel(2, 1, c.set);
        expect_color(img.get_pixel(2, 1), c.expected, c.tolerance, c.name);
        expect_color(img.get_pixel(1, 1), img.get_pixel(0, 0), 0, c.name);  // neighbours untouched

        img.fill(c.set);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                expect_color(img.get_pixel(x, y), c.expected, c.tolerance, c.name);
    }
}

TEST_F(ImageTest, OutsideAndBadSizes) {
    Image img = Image::create(2, 2, Image::FORMAT_RGBA8);
    img.fill({1, 1, 1, 1});
    img.set_pixel(-1, 0, {0, 0, 0, 0});
    img.set_pixel(2, 0, {0, 0, 0, 0});
    expect_color(img.get_pixel(5, 5), {0, 0, 0, 0}, 0, "outside");
    expect_color(img.get_pixel(1, 0), {1, 1, 1, 1}, 0, "inside");

    EXPECT_TRUE(Image::create(0, 4, Image::FORMAT_R8).is_empty());
    EXPECT_TRUE(Image::create(Image::MAX_SIDE + 1, 1, Image::FORMAT_R8).is_empty());
    // 2 x 2 pixels of 4 bytes need 16 bytes, so 15 is refused.
    EXPECT_TRUE(Image::create_from_data(2, 2, Image::FORMAT_RGBA8, Bytes(15)).is_empty());
    EXPECT_FALSE(Image::create_from_data(2, 2, Image::FORMAT_RGBA8, Bytes(16)).is_empty());
    EXPECT_EQ(log.warnings().size(), 3u);
}

TEST_F(ImageTest, PngRoundTrip) {
    Image img = Image::create(4, 3, Image::FORMAT_RGBA8);
    img.set_pixel(0, 0, {1, 0, 0, 1});
    img.set_pixel(3, 2, {0, 0.5f, 1, 0.25f});
    // Nothing here has created the shots folder, so saving has to do it.
    ASSERT_TRUE(img.save_png("user://shots/a.png"));

    Image back;
    ASSERT_TRUE(back.load_png("user://shots/a.png"));
    EXPECT_EQ(back.get_width(), 4);
    EXPECT_EQ(back.get_height(), 3);
    // set_pixel already rounded the colours to bytes and PNG is lossless, so the buffers match
    // exactly, transparent pixels included.
    EXPECT_EQ(back.get_data(), img.get_data());

    // Float images are written as 8 bits.
    Image height = Image::create(2, 2, Image::FORMAT_RF);
    height.fill({0.5f, 0, 0, 1});
    ASSERT_TRUE(height.save_png("user://h.png"));
    ASSERT_TRUE(back.load_png("user://h.png"));
    // The single red channel is written as grey, so 0.5 returns in red, green and blue.
    expect_color(back.get_pixel(1, 1), {0.5f, 0.5f, 0.5f, 1}, 1.0f / 255, "grey");
}

TEST_F(ImageTest, BadPicturesAreRefused) {
    // A valid PNG header that claims 100000 x 100000 pixels.
    Bytes huge = {0x89, 'P',  'N',  'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                  1,    0x86, 0xa0, 0,   1,    0x86, 0xa0, 8,    6, 0, 0, 0,  0,   0,   0,   0};
    // At 4 bytes per pixel the claimed size would take 40 GB, so it must be refused without
    // allocating for it.
    const Bytes inputs[] = {{}, {'n', 'o', 't'}, huge};
    for (const Bytes& data : inputs) {
        // Starts from a filled-in image to show that a failed load leaves it empty and does not
        // keep the old pixels.
        Image img = Image::create(1, 1, Image::FORMAT_R8);
        EXPECT_FALSE(img.load_from_memory(data));
        EXPECT_TRUE(img.is_empty());
    }
    Image img;
    EXPECT_FALSE(img.load_png("res://missing.png"));
    // One warning each for the three inputs above and the missing file.
    EXPECT_EQ(log.warnings().size(), 4u);
}

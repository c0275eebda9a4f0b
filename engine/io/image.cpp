/*
 * Holds pixels in one tightly packed byte buffer and moves them between PNG or JPEG data, float
 * colours and four pixel formats. Loading goes from load_png to load_from_memory, which checks the
 * claimed size before decoding to RGBA8; saving encodes in memory, then hands the bytes to
 * FileAccess. The factories and the decoder set size, format and buffer together, so the buffer is
 * width x height x bytes per pixel long, and pixel access relies on that. fill and converted go
 * through set_pixel, so rounding and dropped channels follow one set of rules.
 */
#include "engine/io/image.h"

#include <algorithm>
#include <cstring>

#include "engine/core/log.h"
#include "engine/io/file_access.h"

// stb's implementation lives here and only here; other users include the headers alone.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

namespace engine {

namespace {

// Adding 0.5 before the cast rounds to nearest: 0.5 gives 127.5 + 0.5 = 128, and 1.0 gives 255.5,
// cut to 255.
uint8_t to_byte(float v) {
    return uint8_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
}
float from_byte(uint8_t b) {
    return float(b) / 255.0f;
}

// The upper limit also bounds the buffer: 16384 x 16384 x 16 bytes of RGBAF is 4 GiB, which
// overflows int, so callers multiply as size_t.
bool valid_size(int width, int height) {
    return width > 0 && height > 0 && width <= Image::MAX_SIDE && height <= Image::MAX_SIDE;
}

}  // namespace

size_t Image::bytes_per_pixel(Format format) {
    switch (format) {
        case FORMAT_RGBA8:
            return 4;
        case FORMAT_R8:
            return 1;
        case FORMAT_RF:
            return sizeof(float);
        case FORMAT_RGBAF:
            return 4 * sizeof(float);
    }
    // Reached only by a value cast from outside the enum; both factories take 0 as a refusal.
    return 0;
}

Image Image::create(int width, int height, Format format) {
    Image img;
    if (!valid_size(width, height) || bytes_per_pixel(format) == 0) {
        log_warning("[Image] Refused size " + std::to_string(width) + "x" + std::to_string(height));
        return img;
    }
    img._width = width;
    img._height = height;
    img._format = format;
    img._data.assign(size_t(width) * size_t(height) * bytes_per_pixel(format), 0);
    return img;
}

Image Image::create_from_data(int width, int height, Format format, Bytes data) {
    Image img;
    // The product is formed only after the sides are known to be positive and bounded. A 2x2 RGBA8
    // image needs exactly 16 bytes.
    if (!valid_size(width, height) || bytes_per_pixel(format) == 0 ||
        data.size() != size_t(width) * size_t(height) * bytes_per_pixel(format)) {
        log_warning("[Image] Pixel data does not match " + std::to_string(width) + "x" +
                    std::to_string(height));
        return img;
    }
    img._width = width;
    img._height = height;
    img._format = format;
    img._data = std::move(data);
    return img;
}

bool Image::load_png(std::string_view path) {
    bool ok = false;
    Bytes data = FileAccess::read_bytes(path, &ok);
    if (!ok) {
        *this = Image();
        log_warning("[Image] Cannot read " + std::string(path));
        return false;
    }
    return load_from_memory(data, path);
}

bool Image::load_from_memory(const Bytes& data, std::string_view source) {
    *this = Image();
    int w = 0, h = 0, channels = 0;
    // stb takes the length as an int, so a longer buffer is refused before the cast. The info call
    // gives w and h without decoding the pixels.
    if (data.empty() || data.size() > size_t(INT32_MAX) ||
        !stbi_info_from_memory(data.data(), int(data.size()), &w, &h, &channels)) {
        log_warning("[Image] " + std::string(source) + " is not a picture.");
        return false;
    }
    // Checked before decoding: a tiny file may claim a gigantic size.
    if (!valid_size(w, h)) {
        log_warning("[Image] " + std::string(source) + " is too large (" + std::to_string(w) + "x" +
                    std::to_string(h) + ").");
        return false;
    }
    // The final 4 makes stb expand the picture to RGBA, so the copy below counts 4 bytes per pixel
    // whatever channels reports.
    stbi_uc* pixels = stbi_load_from_memory(data.data(), int(data.size()), &w, &h, &channels, 4);
    if (!pixels) {
        log_warning("[Image] Cannot decode " + std::string(source) + ": " + stbi_failure_reason());
        return false;
    }
    _width = w;
    _height = h;
    _format = FORMAT_RGBA8;
    _data.assign(pixels, pixels + size_t(w) * size_t(h) * 4);
    stbi_image_free(pixels);
    return true;
}

bool Image::save_png(std::string_view path) const {
    if (is_empty()) {
        log_warning("[Image] Nothing to save to " + std::string(path));
        return false;
    }
    Image eight_bit;
    if (_format == FORMAT_RF || _format == FORMAT_RGBAF)
        eight_bit = converted(_format == FORMAT_RF ? FORMAT_R8 : FORMAT_RGBA8);
    // With no conversion needed this refers to the image itself, so 8-bit pixels are encoded
    // without a copy.
    const Image& img = eight_bit.is_empty() ? *this : eight_bit;
    int comp = int(bytes_per_pixel(img._format));
    Bytes png;
    auto append = [](void* ctx, void* bytes, int size) {
        auto* out = static_cast<Bytes*>(ctx);
        auto* p = static_cast<uint8_t*>(bytes);
        out->insert(out->end(), p, p + size);
    };
    // The last argument is the row stride: rows have no padding, so it is width x comp. One
    // channel gives a greyscale PNG.
    if (!stbi_write_png_to_func(append, &png, img._width, img._height, comp, img._data.data(),
                                img._width * comp)) {
        log_warning("[Image] Cannot encode " + std::string(path));
        return false;
    }
    return FileAccess::write_bytes(path, png);
}

Color Image::get_pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return Color(0, 0, 0, 0);
    // Pixels are counted row by row: in an image 4 wide, pixel (1, 2) is number 9, at byte 36 in
    // RGBA8.
    size_t i = size_t(y) * size_t(_width) + size_t(x);
    const uint8_t* p = _data.data() + i * bytes_per_pixel(_format);
    switch (_format) {
        case FORMAT_RGBA8:
            return {from_byte(p[0]), from_byte(p[1]), from_byte(p[2]), from_byte(p[3])};
        case FORMAT_R8:
            return {from_byte(p[0]), 0, 0, 1};
        case FORMAT_RF: {
            float r;
            // memcpy because the buffer holds plain bytes, not float objects to point at.
            std::memcpy(&r, p, sizeof r);
            return {r, 0, 0, 1};
        }
        case FORMAT_RGBAF: {
            float f[4];
            std::memcpy(f, p, sizeof f);
            return {f[0], f[1], f[2], f[3]};
        }
    }
    return {};
}

void Image::set_pixel(int x, int y, const Color& c) {
    if (x < 0 || y < 0 || x >= _width || y >= _height) return;
    size_t i = size_t(y) * size_t(_width) + size_t(x);
    uint8_t* p = _data.data() + i * bytes_per_pixel(_format);
    switch (_format) {
        case FORMAT_RGBA8:
            p[0] = to_byte(c.r);
            p[1] = to_byte(c.g);
            p[2] = to_byte(c.b);
            p[3] = to_byte(c.a);
            break;
        case FORMAT_R8:
            p[0] = to_byte(c.r);
            break;
        // Floats are stored unclamped, so 2.5 survives here but becomes 255 in R8.
        case FORMAT_RF:
            std::memcpy(p, &c.r, sizeof(float));
            break;
        case FORMAT_RGBAF: {
            float f[4] = {c.r, c.g, c.b, c.a};
            std::memcpy(p, f, sizeof f);
            break;
        }
    }
}

void Image::fill(const Color& c) {
    if (is_empty()) return;
    // One pixel encoded, then copied: the same bytes set_pixel would write.
    set_pixel(0, 0, c);
    size_t bpp = bytes_per_pixel(_format);
    for (size_t off = bpp; off < _data.size(); off += bpp)
        std::memcpy(_data.data() + off, _data.data(), bpp);
}

// Each pixel passes through Color, so what the target cannot hold is lost: RGBA8 to R8 and back
// keeps red, with green and blue 0 and alpha 1.
Image Image::converted(Format format) const {
    if (is_empty()) return Image();
    if (format == _format) return *this;
    Image out = create(_width, _height, format);
    for (int y = 0; y < _height; ++y)
        for (int x = 0; x < _width; ++x) out.set_pixel(x, y, get_pixel(x, y));
    return out;
}

}  // namespace engine

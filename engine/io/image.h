#pragma once
// Pixels in memory, rows top to bottom: what textures are made from and screenshots are read
// into. CPU data only; the renderer uploads it.

#include <cstdint>
#include <string_view>

#include "engine/core/math.h"
#include "engine/core/variant.h"

namespace engine {

class Image {
public:
    enum Format {
        FORMAT_RGBA8,  // 4 bytes per pixel
        FORMAT_R8,     // 1 byte: red only
        FORMAT_RF,     // 1 float: red only (height maps, masks)
        FORMAT_RGBAF,  // 4 floats
    };
    // Larger sides are refused: they come from files and would be allocated blindly.
    static constexpr int MAX_SIDE = 16384;

    Image() = default;
    // A blank (all zero) image; empty, with a warning, for sizes outside 1..MAX_SIDE.
    static Image create(int width, int height, Format format);
    // Takes pixel data as is; empty, with a warning, when the size does not match.
    static Image create_from_data(int width, int height, Format format, Bytes data);
    static size_t bytes_per_pixel(Format format);

    // PNG or JPEG from a file or memory, decoded to RGBA8. False, with a warning, and the image
    // left empty when the data is not a readable picture.
    bool load_png(std::string_view path);
    bool load_from_memory(const Bytes& data, std::string_view source = "memory");
    // PNG of an RGBA8 or R8 image (float formats are converted to 8 bits first).
    bool save_png(std::string_view path) const;

    bool is_empty() const { return _width == 0; }
    int get_width() const { return _width; }
    int get_height() const { return _height; }
    Format get_format() const { return _format; }
    const Bytes& get_data() const { return _data; }

    // Red-only formats read back as (r, 0, 0, 1); 8-bit formats clamp to 0..1 and round.
    // Outside the image: get gives transparent black, set does nothing.
    Color get_pixel(int x, int y) const;
    void set_pixel(int x, int y, const Color& c);
    void fill(const Color& c);
    // The same pixels in another format.
    Image converted(Format format) const;

private:
    int _width = 0;
    int _height = 0;
    Format _format = FORMAT_RGBA8;
    Bytes _data;
};

}  // namespace engine

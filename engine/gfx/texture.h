#pragma once
// A 2D texture as the game and the interface see it: pixels on the CPU until the backend uploads
// them. Headless runs never upload; everything else (sizes, drawing records) works the same.

#include <cstdint>
#include <memory>

#include "engine/io/image.h"
#include "engine/io/resource.h"

namespace engine {

class Texture : public Resource {
public:
    Texture() = default;
    explicit Texture(Image image) { set_image(std::move(image)); }

    static std::shared_ptr<Texture> create(Image image) {
        return std::make_shared<Texture>(std::move(image));
    }

    // Replaces the pixels; the backend uploads again before the next draw that uses it.
    void set_image(Image image) {
        _image = std::move(image);
        ++_version;
    }
    const Image& get_image() const { return _image; }
    int get_width() const { return _image.get_width(); }
    int get_height() const { return _image.get_height(); }
    bool is_empty() const { return _image.is_empty(); }

    // Sampling: linear by default; nearest for pixel art and look-up tables.
    bool filter_linear = true;
    bool repeat = false;
    bool mipmaps = false;

    // Bumped by every set_image; the backend compares it with what it uploaded.
    uint64_t version() const { return _version; }

    // The backend's own record of the upload (a GL name and the version it holds). Opaque to
    // everyone else.
    struct GpuSlot {
        uint32_t handle = 0;
        uint64_t uploaded_version = 0;
    };
    mutable GpuSlot gpu;

private:
    Image _image;
    uint64_t _version = 0;
};

using TextureRef = std::shared_ptr<Texture>;

}  // namespace engine

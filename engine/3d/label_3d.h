#pragma once
// Label3D: a line of text in the world, facing the camera by default. The text is turned into
// pixels by the rasterizer the interface toolkit installs (it owns the fonts); without one,
// labels are kept but not drawn.

#include <functional>
#include <string>

#include "engine/io/image.h"

#include "engine/3d/visual_instance_3d.h"

namespace engine {

class Label3D : public GeometryInstance3D {
    ENGINE_NODE_KIND(Label3D, LABEL_3D)

public:
    using GeometryInstance3D::GeometryInstance3D;

    std::string text;
    int font_size = 32;
    // World metres per font pixel.
    float pixel_size = 0.005f;
    Color modulate{1.0f, 1.0f, 1.0f, 1.0f};
    Color outline_modulate{0.0f, 0.0f, 0.0f, 1.0f};
    int outline_size = 12;
    bool billboard = true;
    bool no_depth_test = false;

    // RGBA pixels of the text drawn at font_size with its colours and outline.
    using Rasterizer = std::function<Image(const Label3D& label)>;
    static void set_rasterizer(Rasterizer r) { _rasterizer() = std::move(r); }
    static const Rasterizer& get_rasterizer() { return _rasterizer(); }

    AABB get_aabb() const override {
        float w = float(text.size()) * float(font_size) * 0.6f * pixel_size;
        float h = float(font_size) * pixel_size;
        return {Vector3(-w * 0.5f, -h * 0.5f, -0.01f), Vector3(w, h, 0.02f)};
    }

private:
    static Rasterizer& _rasterizer() {
        static Rasterizer r;
        return r;
    }
};

}  // namespace engine

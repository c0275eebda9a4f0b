#pragma once
// Label3D: a line of text in the world, facing the camera by default. The text is turned into
// pixels by the installed rasterizer: the window installs one drawing with the interface's fonts
// (engine/platform/label_text.h); without any, labels are kept but not drawn.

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
    // Keeps its size on screen whatever its distance: drawn as large as it would be 1 m in
    // front of the camera (names and markers that must stay readable far away).
    bool fixed_size = false;

    // How much a label at `world` is scaled when drawn through `view` (its depth, for a fixed
    // size, no less than the near plane `near`).
    float draw_scale(const glm::mat4& view, const glm::mat4& world, float near) const {
        if (!fixed_size) return 1.0f;
        const float depth = -(view * world[3]).z;
        return depth > near ? depth : near;
    }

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

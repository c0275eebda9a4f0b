#pragma once
// SubViewport: a node whose subtree is a 3D world of its own, drawn off-screen into a texture
// the interface shows. The main 3D walk, Camera3D::find_current, the environment and the lights
// stop at it; its nodes still process in the scene tree as any others. The 3D backend draws
// every visible one before the main world (its own camera, lights, environment and shadow),
// multisampled as asked, and leaves the tone-mapped picture in get_texture() with its
// coverage in alpha and the colour premultiplied by it. Headless runs keep the same tree and
// an empty texture.

#include <cstdint>

#include "engine/core/math.h"
#include "engine/gfx/texture.h"
#include "engine/scene/node.h"

namespace engine {

class SubViewport : public Node {
    ENGINE_NODE_KIND(SubViewport, SUB_VIEWPORT)

public:
    // Sides beyond this are clamped (no GPU takes a larger target).
    static constexpr int MAX_SIZE = 8192;

    SubViewport() : Node("SubViewport") {}
    explicit SubViewport(std::string name) : Node(std::move(name)) {}

    // In pixels. A negative side counts as 0, a side beyond MAX_SIZE as MAX_SIZE.
    void set_size(Vector2i size);
    Vector2i get_size() const { return _size; }
    // Without a background the pixels nothing covers stay transparent (no sky is drawn).
    void set_transparent_background(bool on) { _transparent = on; }
    bool has_transparent_background() const { return _transparent; }
    // Samples per pixel: 0 (none; 1 counts as 0), 2, 4 or 8, other counts the next valid one
    // below (with a warning). The backend draws with fewer when the GL offers fewer.
    void set_msaa(int samples);
    int get_msaa() const { return _msaa; }
    // A hidden sub-viewport is not drawn (its hosting control hides it with itself).
    void set_visible(bool on) { _visible = on; }
    bool is_visible() const { return _visible; }

    // What the backend draws into: empty until it does (always, headless).
    const TextureRef& get_texture() const { return _texture; }

    // Whether the backend draws it this frame: visible and of a size. A zero size
    // warns once (until it has a size again).
    bool is_drawn() const;

private:
    Vector2i _size{512, 512};
    int _msaa = 0;
    bool _transparent = false;
    bool _visible = true;
    mutable bool _warned_empty = false;
    TextureRef _texture = std::make_shared<Texture>();
};

}  // namespace engine

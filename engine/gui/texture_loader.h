#pragma once
// Pictures from files as textures: PNG and JPEG through the resource loader's cache. What the
// interface shows never fails: a missing or unreadable picture is an empty texture (drawn as
// nothing) with one warning for its path.

#include <string_view>

#include "engine/gfx/texture.h"

namespace engine {

class TextureLoader {
public:
    // Never nullptr.
    static TextureRef load(std::string_view path);
    // Makes ResourceLoader::load<Texture> read .png, .jpg and .jpeg files (the Gui does this).
    static void register_formats();
};

}  // namespace engine

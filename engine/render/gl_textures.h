#pragma once
// Textures on the GPU for one GL context: each Texture is uploaded the first time it is drawn
// and again whenever its version moves on (RGBA8 and R8, float formats as 32-bit floats), with
// its sampling (nearest or linear, clamp or repeat, mipmaps) taken from the texture at each
// bind. GL names of textures nobody holds any more are freed by collect().

#include <cstdint>
#include <unordered_map>

#include "engine/gfx/texture.h"

namespace engine {

class GlTextures {
public:
    // Needs the context current, here and in every call after.
    GlTextures();
    ~GlTextures();
    GlTextures(const GlTextures&) = delete;
    GlTextures& operator=(const GlTextures&) = delete;

    // Uploads if needed and binds the texture with its sampling to the texture unit. False
    // when it has nothing to show (empty, or too large for this GPU, with one warning), and
    // then nothing is bound.
    bool bind(const TextureRef& texture, int unit);
    // Takes a GL texture drawn by the backend itself (a sub-viewport's picture) as the
    // texture's upload: binding it draws that name, and it is freed with the texture as any
    // other. The texture's pixels only give the size; the name it had before is freed.
    void adopt(const TextureRef& texture, uint32_t name);
    // A single opaque white texel, for untextured drawing.
    void bind_white(int unit);

    // Frees the GL names of textures that are gone.
    void collect();

    // How many textures have a GL name, and how many uploads were made (each image sent).
    size_t resident_count() const { return _entries.size(); }
    uint64_t upload_count() const { return _uploads; }

private:
    struct Entry {
        std::weak_ptr<Texture> owner;
        bool usable = false;
        bool mipmapped = false;
        bool filterable = true;
        bool warned = false;
    };
    void upload(Texture& texture, Entry& entry);
    uint32_t sampler_for(const Texture& texture, const Entry& entry) const;

    std::unordered_map<uint32_t, Entry> _entries;  // by GL name
    uint32_t _samplers[8] = {};                    // by linear | repeat << 1 | mipmaps << 2
    uint32_t _white = 0;
    uint64_t _uploads = 0;
};

}  // namespace engine

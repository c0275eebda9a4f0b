/*
 * Gives each drawn Texture a GL name in one context and refreshes it lazily. bind() looks up the
 * name kept in the texture's gpu slot, uploads when that name isn't the texture's own here or the
 * version differs, and adds one of eight shared samplers. The slot and the _entries record have to
 * agree, which the entry's weak pointer to its owner checks. That pointer keeps no texture alive,
 * so a name outlasts its texture until collect() or the destructor deletes it.
 */
#include "engine/render/gl_textures.h"

#include <epoxy/gl.h>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/render/gl_context.h"

namespace engine {

namespace {

struct PixelFormat {
    GLint internal;
    GLenum format;
    GLenum type;
    bool is_float;
};

PixelFormat pixel_format(Image::Format f) {
    switch (f) {
        case Image::FORMAT_R8:
            return {GL_R8, GL_RED, GL_UNSIGNED_BYTE, false};
        case Image::FORMAT_RF:
            return {GL_R32F, GL_RED, GL_FLOAT, true};
        case Image::FORMAT_RGBAF:
            return {GL_RGBA32F, GL_RGBA, GL_FLOAT, true};
        case Image::FORMAT_RGBA8:
            break;
    }
    return {GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, false};
}

}  // namespace

GlTextures::GlTextures() {
    glGenSamplers(8, _samplers);
    for (int i = 0; i < 8; ++i) {
        // The bits of i follow the layout sampler_for() computes: i = 5 is linear with mipmaps and
        // clamped, since 5 & 2 is 0.
        const bool linear = i & 1, repeat = i & 2, mipmaps = i & 4;
        GLint min = linear ? GL_LINEAR : GL_NEAREST;
        if (mipmaps) min = linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST;
        glSamplerParameteri(_samplers[i], GL_TEXTURE_MIN_FILTER, min);
        glSamplerParameteri(_samplers[i], GL_TEXTURE_MAG_FILTER, linear ? GL_LINEAR : GL_NEAREST);
        const GLint wrap = repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
        glSamplerParameteri(_samplers[i], GL_TEXTURE_WRAP_S, wrap);
        glSamplerParameteri(_samplers[i], GL_TEXTURE_WRAP_T, wrap);
    }
    const uint32_t white = 0xffffffff;
    glGenTextures(1, &_white);
    glBindTexture(GL_TEXTURE_2D, _white);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, &white);
}

GlTextures::~GlTextures() {
    for (const auto& [name, entry] : _entries) {
        (void)entry;
        glDeleteTextures(1, &name);
    }
    glDeleteTextures(1, &_white);
    glDeleteSamplers(8, _samplers);
}

bool GlTextures::bind(const TextureRef& texture, int unit) {
    if (!texture || texture->is_empty()) return false;
    Texture& t = *texture;
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    auto it = _entries.find(t.gpu.handle);
    // The name must be this context's and this texture's: a slot copied with a texture, or
    // kept from a context that is gone, names something else.
    if (t.gpu.handle == 0 || it == _entries.end() || it->second.owner.lock() != texture) {
        // With a copied slot holding 5, the entry at 5 belongs to the other texture, so this one
        // gets a fresh name and 5 stays with its owner.
        GLuint name = 0;
        glGenTextures(1, &name);
        t.gpu.handle = name;
        it = _entries.insert_or_assign(name, Entry{texture}).first;
        upload(t, it->second);
    } else if (t.gpu.uploaded_version != t.version()) {
        upload(t, it->second);
    } else {
        glBindTexture(GL_TEXTURE_2D, t.gpu.handle);
    }
    Entry& entry = it->second;
    // Checked on every bind, since a refused texture keeps its entry and name. The upload or bind
    // above left that name bound, so it is unbound here.
    if (!entry.usable) {
        glBindTexture(GL_TEXTURE_2D, 0);
        return false;
    }
    // Mipmaps asked for after the upload.
    if (t.mipmaps && !entry.mipmapped && entry.filterable) {
        // Works on the texture bound to the active unit, which each branch above has made this
        // one.
        glGenerateMipmap(GL_TEXTURE_2D);
        entry.mipmapped = true;
    }
    // A sampler object overrides the texture's own parameters and stays on the unit until another
    // replaces it.
    glBindSampler(GLuint(unit), sampler_for(t, entry));
    return true;
}

void GlTextures::adopt(const TextureRef& texture, uint32_t name) {
    if (!texture || name == 0) return;
    Texture& t = *texture;
    if (t.gpu.handle != name) {
        auto old = _entries.find(t.gpu.handle);
        // The old name is deleted only if its entry belongs to this texture; a copied slot may
        // hold a name another texture still uses.
        if (t.gpu.handle != 0 && old != _entries.end() && old->second.owner.lock() == texture) {
            glDeleteTextures(1, &old->first);
            _entries.erase(old);
        }
    }
    Entry entry{texture};
    entry.usable = true;
    _entries.insert_or_assign(name, entry);
    t.gpu.handle = name;
    // Marks the drawn picture as current, so the next bind() doesn't upload the image's pixels
    // over it. Pixels set after this call would change the version and do just that, so set them
    // before adopting.
    t.gpu.uploaded_version = t.version();
}

void GlTextures::bind_white(int unit) {
    glActiveTexture(GLenum(GL_TEXTURE0 + unit));
    glBindTexture(GL_TEXTURE_2D, _white);
    glBindSampler(GLuint(unit), _samplers[0]);
}

void GlTextures::upload(Texture& t, Entry& entry) {
    glBindTexture(GL_TEXTURE_2D, t.gpu.handle);
    // Recorded before the size check, so a refused image isn't tried again until its version
    // changes.
    t.gpu.uploaded_version = t.version();
    const Image& image = t.get_image();
    const int limit = GlContext::max_texture_size();
    if (limit > 0 && (image.get_width() > limit || image.get_height() > limit)) {
        if (!entry.warned)
            log_warning(
                vformat("[GL] A %dx%d texture is larger than this GPU takes (%d); not drawn.",
                        image.get_width(), image.get_height(), limit));
        entry.warned = true;
        entry.usable = false;
        return;
    }
    const PixelFormat pf = pixel_format(image.get_format());
    // Rows are read with no padding between them. With GL's default of 4, a 3-pixel-wide R8 image
    // would be read in steps of 4 bytes instead of 3.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, pf.internal, image.get_width(), image.get_height(), 0, pf.format,
                 pf.type, image.get_data().data());
    // GLES filters float textures only with an extension: sample them as they are.
    entry.filterable = !pf.is_float;
    // A new base level makes the smaller levels stale, so they count as absent until generated
    // again.
    entry.mipmapped = false;
    if (t.mipmaps && entry.filterable) {
        glGenerateMipmap(GL_TEXTURE_2D);
        entry.mipmapped = true;
    }
    entry.usable = true;
    ++_uploads;
}

// Picks a sampler by what the upload supports, not only by what the texture asks. A mipmap filter
// on a texture without its smaller levels makes it incomplete, so that bit also needs
// entry.mipmapped. Linear and repeat without mipmaps give 1 | 2 | 0 = 3.
uint32_t GlTextures::sampler_for(const Texture& t, const Entry& entry) const {
    const bool linear = t.filter_linear && entry.filterable;
    return _samplers[int(linear) | int(t.repeat) << 1 | int(t.mipmaps && entry.mipmapped) << 2];
}

void GlTextures::collect() {
    for (auto it = _entries.begin(); it != _entries.end();) {
        if (it->second.owner.expired()) {
            glDeleteTextures(1, &it->first);
            // Erasing invalidates the iterator, so the loop goes on from the one erase() returns.
            // The name is deleted first because it is the entry's key.
            it = _entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace engine

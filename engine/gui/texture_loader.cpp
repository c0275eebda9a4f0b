/*
 * Gives pictures to the interface through ResourceLoader, with load_picture registered as the
 * reader for three extensions. Both load and load_picture consult and fill one set of failed
 * paths, so a path that failed once is not tried again.
 */
#include "engine/gui/texture_loader.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <set>
#include <string>

#include "engine/core/log.h"
#include "engine/gui/utf8.h"
#include "engine/io/resource_loader.h"

namespace engine {

namespace {

// Held only for a lookup or an insert: load_picture can run inside TextureLoader::load and locks
// it too, so holding it across a load would deadlock.
std::mutex g_mutex;
// Paths that already warned: later loads give an empty texture quietly, without reading again.
std::set<std::string, std::less<>> g_failed;

bool failed_before(std::string_view path) {
    std::lock_guard lock(g_mutex);
    return g_failed.find(path) != g_failed.end();
}

void mark_failed(std::string_view path) {
    std::lock_guard lock(g_mutex);
    g_failed.emplace(path);
}

// Compares what follows the last dot in lower case, so "a.PNG" passes and "a.png/b" does not. The
// unsigned char matters, as std::tolower is undefined for negative values other than EOF.
bool is_picture(std::string_view path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string_view::npos) return false;
    std::string ext(path.substr(dot + 1));
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == "png" || ext == "jpg" || ext == "jpeg";
}

std::shared_ptr<Resource> load_picture(const std::string& path) {
    if (failed_before(path)) return std::make_shared<Texture>();
    Image image;
    if (!image.load_png(path)) mark_failed(path);  // it warned; it reads JPEG as well
    return Texture::create(std::move(image));
}

}  // namespace

// load calls this each time; call_once makes repeats and calls from several threads register once.
void TextureLoader::register_formats() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* ext : {"png", "jpg", "jpeg"})
            ResourceLoader::register_loader(ext, load_picture);
    });
}

TextureRef TextureLoader::load(std::string_view path) {
    register_formats();
    if (path.empty() || failed_before(path)) return std::make_shared<Texture>();
    if (!is_picture(path)) {
        mark_failed(path);
        log_warning("[Texture] " + utf8::printable(path) + " is not a PNG or JPEG picture.");
        return std::make_shared<Texture>();
    }
    TextureRef t = ResourceLoader::load<Texture>(path);
    if (t) return t;
    mark_failed(path);  // a path the resource loader refused, with its own warning
    return std::make_shared<Texture>();
}

}  // namespace engine

#pragma once
// Loads resources by path through loaders registered per file extension, and hands out the same
// instance again while anyone still holds it (the cache keeps weak references only).

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/resource.h"

namespace engine {

class ResourceLoader {
public:
    using Loader = std::function<std::shared_ptr<Resource>(const std::string& path)>;

    // ext without the dot, any case: "png", "glb". Replaces an earlier loader of the extension.
    static void register_loader(std::string_view ext, Loader loader);
    static void unregister_loader(std::string_view ext);

    // The cached instance, or a fresh one from the extension's loader (which receives the
    // normalised path). nullptr, with a warning, for a refused path, an extension without a
    // loader, or a loader that fails or throws.
    static std::shared_ptr<Resource> load(std::string_view path);
    // Also nullptr, with a warning, when the resource is of another type.
    template <typename T>
    static std::shared_ptr<T> load(std::string_view path) {
        auto res = load(path);
        auto typed = std::dynamic_pointer_cast<T>(res);
        if (res && !typed) warn_wrong_type(path);
        return typed;
    }

    // Loaded and still held, or a file there.
    static bool exists(std::string_view path);
    static bool is_cached(std::string_view path);
    // Forgets every cached instance; holders keep theirs, the next load makes a new one.
    static void clear_cache();

    // Background loading (requests on worker threads, picked up on the main thread) will sit
    // beside load(); the cache and the loader table are already safe to use from any thread.

private:
    static void warn_wrong_type(std::string_view path);
};

}  // namespace engine

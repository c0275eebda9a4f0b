#pragma once
// Loads resources by path through loaders registered per file extension, and hands out the same
// instance again while anyone still holds it (the cache keeps weak references only).
//
// Background loading: load_threaded_request() runs the loader on a small pool of worker threads;
// the main thread polls load_threaded_get_status() each frame and takes the result with
// load_threaded_get(). Loaders only parse on the workers: GPU uploads stay on the main thread
// and happen lazily at a mesh's or texture's first draw, so a loader must not touch GL. The pool
// starts with the first request and is stopped and joined at exit; work still queued then is
// dropped.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/io/resource.h"

namespace engine {

class ResourceLoader {
public:
    using Loader = std::function<std::shared_ptr<Resource>(const std::string& path)>;

    enum class ThreadLoadStatus { INVALID_RESOURCE, IN_PROGRESS, FAILED, LOADED };

    // ext without the dot, any case: "png", "glb". Replaces an earlier loader of the extension.
    static void register_loader(std::string_view ext, Loader loader);
    static void unregister_loader(std::string_view ext);

    // The cached instance, or a fresh one from the extension's loader (which receives the
    // normalised path). nullptr, with one warning, for a refused path, an extension without a
    // loader, or a loader that fails or throws (a loader that warned itself is not repeated).
    // A path whose background load is under way waits for it instead of loading twice, and
    // gives nullptr, without a second warning, when that load failed.
    static std::shared_ptr<Resource> load(std::string_view path);
    // Also nullptr, with a warning, when the resource is of another type.
    template <typename T>
    static std::shared_ptr<T> load(std::string_view path) {
        auto res = load(path);
        auto typed = std::dynamic_pointer_cast<T>(res);
        if (res && !typed) warn_wrong_type(path);
        return typed;
    }

    // Queues the path's loader on a worker. True when queued, or already requested or cached
    // (a no-op); false, with a warning, for a refused path or an extension without a loader.
    static bool load_threaded_request(std::string_view path);
    // INVALID_RESOURCE for a path never requested (or taken, and no longer held), LOADED for a
    // cached one. progress: 0 while queued, between 0 and 1 while loading, 1 when done.
    static ThreadLoadStatus load_threaded_get_status(std::string_view path,
                                                     float* progress = nullptr);
    // The request's result once LOADED; the request held it strongly until now, and from here
    // the cache holds it weakly like any load(). Called while IN_PROGRESS it waits for that one
    // load (a queued one runs on the calling thread), so callers poll the status first and the
    // frame never waits. nullptr for FAILED (the failure is then forgotten) and INVALID.
    static std::shared_ptr<Resource> load_threaded_get(std::string_view path);
    template <typename T>
    static std::shared_ptr<T> load_threaded_get(std::string_view path) {
        auto res = load_threaded_get(path);
        auto typed = std::dynamic_pointer_cast<T>(res);
        if (res && !typed) warn_wrong_type(path);
        return typed;
    }

    // Loaded and still held, or a file there (in a mounted pack or the assets folder).
    static bool exists(std::string_view path);
    static bool is_cached(std::string_view path);
    // Forgets every cached instance and every finished request; holders keep theirs, the next
    // load makes a new one. Requests still loading are kept.
    static void clear_cache();

private:
    static void warn_wrong_type(std::string_view path);
};

}  // namespace engine

#include "engine/io/resource_loader.h"

#include <mutex>
#include <unordered_map>

#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/paths.h"

namespace engine {

namespace {

struct State {
    std::mutex mutex;
    std::unordered_map<std::string, ResourceLoader::Loader> loaders;
    std::unordered_map<std::string, std::weak_ptr<Resource>> cache;
    size_t inserts_since_sweep = 0;
};

State& state() {
    static State s;
    return s;
}

std::string lower(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return out;
}

std::string extension_of(const std::string& path) {
    size_t slash = path.rfind('/');
    size_t dot = path.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    return lower(std::string_view(path).substr(dot + 1));
}

// Entries of resources nobody holds any more are dropped now and then, not on every load.
void sweep(State& s) {
    for (auto it = s.cache.begin(); it != s.cache.end();)
        it = it->second.expired() ? s.cache.erase(it) : std::next(it);
    s.inserts_since_sweep = 0;
}

}  // namespace

void ResourceLoader::register_loader(std::string_view ext, Loader loader) {
    std::lock_guard lock(state().mutex);
    state().loaders[lower(ext)] = std::move(loader);
}

void ResourceLoader::unregister_loader(std::string_view ext) {
    std::lock_guard lock(state().mutex);
    state().loaders.erase(lower(ext));
}

std::shared_ptr<Resource> ResourceLoader::load(std::string_view path) {
    std::string key = Paths::normalize(path);
    if (key.empty()) return nullptr;
    Loader loader;
    {
        std::lock_guard lock(state().mutex);
        auto cached = state().cache.find(key);
        if (cached != state().cache.end()) {
            if (auto alive = cached->second.lock()) return alive;
        }
        auto it = state().loaders.find(extension_of(key));
        if (it == state().loaders.end()) {
            log_warning("[ResourceLoader] No loader for " + key);
            return nullptr;
        }
        loader = it->second;
    }
    // The loader runs unlocked: it may load what the resource depends on.
    std::shared_ptr<Resource> res;
    try {
        res = loader(key);
    } catch (const std::exception& e) {
        log_warning("[ResourceLoader] Loading " + key + " failed: " + e.what());
        return nullptr;
    } catch (...) {
        log_warning("[ResourceLoader] Loading " + key + " failed.");
        return nullptr;
    }
    if (!res) {
        log_warning("[ResourceLoader] Cannot load " + key);
        return nullptr;
    }
    res->set_path(key);
    std::lock_guard lock(state().mutex);
    auto& slot = state().cache[key];
    // Another thread may have finished the same path meanwhile: everyone shares the first one.
    if (auto other = slot.lock()) return other;
    slot = res;
    if (++state().inserts_since_sweep >= 64) sweep(state());
    return res;
}

bool ResourceLoader::exists(std::string_view path) {
    std::string key = Paths::normalize(path);
    if (key.empty()) return false;
    {
        std::lock_guard lock(state().mutex);
        auto it = state().cache.find(key);
        if (it != state().cache.end() && !it->second.expired()) return true;
    }
    return FileAccess::exists(key) && !FileAccess::is_dir(key);
}

bool ResourceLoader::is_cached(std::string_view path) {
    std::string key = Paths::normalize(path);
    if (key.empty()) return false;
    std::lock_guard lock(state().mutex);
    auto it = state().cache.find(key);
    return it != state().cache.end() && !it->second.expired();
}

void ResourceLoader::clear_cache() {
    std::lock_guard lock(state().mutex);
    state().cache.clear();
    state().inserts_since_sweep = 0;
}

void ResourceLoader::warn_wrong_type(std::string_view path) {
    log_warning("[ResourceLoader] " + std::string(path) + " is not of the type asked for.");
}

}  // namespace engine

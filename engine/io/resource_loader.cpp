#include "engine/io/resource_loader.h"

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/log.h"
#include "engine/io/file_access.h"
#include "engine/io/paths.h"

namespace engine {

namespace {

// One background load. Whoever runs it first (a worker, or a caller that cannot wait for the
// queue) marks it started; it is done once its result, or its failure, is known.
struct Request {
    std::string path;
    ResourceLoader::Loader loader;
    bool started = false;
    bool done = false;
    std::shared_ptr<Resource> result;  // held until taken; null when it failed
};

struct State {
    std::mutex mutex;
    std::unordered_map<std::string, ResourceLoader::Loader> loaders;
    std::unordered_map<std::string, std::weak_ptr<Resource>> cache;
    size_t inserts_since_sweep = 0;

    std::unordered_map<std::string, std::shared_ptr<Request>> requests;
    std::deque<std::shared_ptr<Request>> queue;
    std::vector<std::thread> workers;
    std::condition_variable work;      // queued, or stopping
    std::condition_variable finished;  // some request is done
    bool stopping = false;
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

// Callers hold the mutex.
std::shared_ptr<Resource> cached(State& s, const std::string& key) {
    auto it = s.cache.find(key);
    return it == s.cache.end() ? nullptr : it->second.lock();
}

// The instance everyone shares: another thread may have finished the same path meanwhile, and
// then its instance wins. Callers hold the mutex.
std::shared_ptr<Resource> publish(State& s, const std::string& key, std::shared_ptr<Resource> res) {
    auto& slot = s.cache[key];
    if (auto other = slot.lock()) return other;
    slot = res;
    if (++s.inserts_since_sweep >= 64) sweep(s);
    return res;
}

// Runs unlocked: a loader may load what its resource depends on. One warning for any failure;
// none of its own when the loader has warned already.
std::shared_ptr<Resource> run_loader(const ResourceLoader::Loader& loader, const std::string& key) {
    const size_t warned = thread_warning_count();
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
        if (thread_warning_count() == warned) log_warning("[ResourceLoader] Cannot load " + key);
        return nullptr;
    }
    res->set_path(key);
    return res;
}

// Loads a started request and wakes whoever waits for it. Called unlocked.
void execute(State& s, const std::shared_ptr<Request>& r) {
    std::shared_ptr<Resource> res = run_loader(r->loader, r->path);
    std::lock_guard lock(s.mutex);
    if (res) res = publish(s, r->path, std::move(res));
    r->result = std::move(res);
    r->done = true;
    s.finished.notify_all();
}

// Until the request is done. A request still queued runs here rather than waiting for a free
// worker, which also keeps a loader that waits for another request from blocking the pool.
void wait_for(State& s, std::unique_lock<std::mutex>& lock, const std::shared_ptr<Request>& r) {
    if (!r->started) {
        r->started = true;
        lock.unlock();
        execute(s, r);
        lock.lock();
        return;
    }
    s.finished.wait(lock, [&] { return r->done; });
}

void worker_main() {
    State& s = state();
    std::unique_lock lock(s.mutex);
    while (true) {
        s.work.wait(lock, [&] { return s.stopping || !s.queue.empty(); });
        if (s.stopping) return;
        std::shared_ptr<Request> r = std::move(s.queue.front());
        s.queue.pop_front();
        if (r->started) continue;  // taken by a caller meanwhile
        r->started = true;
        lock.unlock();
        execute(s, r);
        lock.lock();
    }
}

// At exit: loads under way finish, queued ones are dropped (as failed), the workers are joined
// while everything they use still stands.
void stop_workers() {
    State& s = state();
    std::vector<std::thread> workers;
    {
        std::lock_guard lock(s.mutex);
        s.stopping = true;
        for (auto& r : s.queue) {
            if (!r->started) r->started = r->done = true;
        }
        s.queue.clear();
        workers.swap(s.workers);
        s.work.notify_all();
        s.finished.notify_all();
    }
    for (auto& t : workers) t.join();
}

// Callers hold the mutex.
void start_workers(State& s) {
    if (!s.workers.empty()) return;
    static const bool registered = std::atexit(stop_workers) == 0;
    if (!registered) return;  // never start threads nobody would join
    const unsigned cores = std::thread::hardware_concurrency();
    const unsigned count = std::clamp(cores > 1 ? cores - 1 : 1u, 1u, 4u);
    try {
        for (unsigned i = 0; i < count; ++i) s.workers.emplace_back(worker_main);
    } catch (const std::system_error& e) {
        // Queued work still runs when its result is asked for.
        log_warning(std::string("[ResourceLoader] Cannot start a loading thread: ") + e.what() +
                    ".");
    }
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
    State& s = state();
    Loader loader;
    {
        std::unique_lock lock(s.mutex);
        if (auto alive = cached(s, key)) return alive;
        if (auto it = s.requests.find(key); it != s.requests.end()) {
            std::shared_ptr<Request> r = it->second;
            wait_for(s, lock, r);
            return r->result;  // a failure has warned on its own thread
        }
        auto it = s.loaders.find(extension_of(key));
        if (it == s.loaders.end()) {
            log_warning("[ResourceLoader] No loader for " + key);
            return nullptr;
        }
        loader = it->second;
    }
    std::shared_ptr<Resource> res = run_loader(loader, key);
    if (!res) return nullptr;
    std::lock_guard lock(s.mutex);
    return publish(s, key, std::move(res));
}

bool ResourceLoader::load_threaded_request(std::string_view path) {
    std::string key = Paths::normalize(path);
    if (key.empty()) return false;
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.requests.count(key)) return true;
    auto r = std::make_shared<Request>();
    r->path = key;
    // Already loaded: the request only holds it until it is taken.
    if (auto alive = cached(s, key)) {
        r->started = r->done = true;
        r->result = std::move(alive);
        s.requests.emplace(std::move(key), std::move(r));
        return true;
    }
    auto it = s.loaders.find(extension_of(key));
    if (it == s.loaders.end()) {
        log_warning("[ResourceLoader] No loader for " + key + "; it is not loaded.");
        return false;
    }
    if (s.stopping) {
        log_warning("[ResourceLoader] Shutting down; " + key + " is not loaded.");
        return false;
    }
    r->loader = it->second;
    s.requests.emplace(key, r);
    s.queue.push_back(std::move(r));
    start_workers(s);
    s.work.notify_one();
    return true;
}

ResourceLoader::ThreadLoadStatus ResourceLoader::load_threaded_get_status(std::string_view path,
                                                                          float* progress) {
    auto answer = [progress](ThreadLoadStatus status, float done) {
        if (progress) *progress = done;
        return status;
    };
    std::string key = Paths::normalize(path);
    if (key.empty()) return answer(ThreadLoadStatus::INVALID_RESOURCE, 0.0f);
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (auto it = s.requests.find(key); it != s.requests.end()) {
        const Request& r = *it->second;
        if (!r.started) return answer(ThreadLoadStatus::IN_PROGRESS, 0.0f);
        if (!r.done) return answer(ThreadLoadStatus::IN_PROGRESS, 0.5f);
        return answer(r.result ? ThreadLoadStatus::LOADED : ThreadLoadStatus::FAILED, 1.0f);
    }
    if (cached(s, key)) return answer(ThreadLoadStatus::LOADED, 1.0f);
    return answer(ThreadLoadStatus::INVALID_RESOURCE, 0.0f);
}

std::shared_ptr<Resource> ResourceLoader::load_threaded_get(std::string_view path) {
    std::string key = Paths::normalize(path);
    if (key.empty()) return nullptr;
    State& s = state();
    std::unique_lock lock(s.mutex);
    auto it = s.requests.find(key);
    if (it == s.requests.end()) return cached(s, key);
    std::shared_ptr<Request> r = it->second;
    wait_for(s, lock, r);
    // Taken: from now on only the weak cache remembers it. The request itself may outlive this
    // in a worker's hands, so it lets go of the result here.
    std::shared_ptr<Resource> res = r->result;
    if (auto again = s.requests.find(key); again != s.requests.end() && again->second == r) {
        s.requests.erase(again);
        r->result.reset();
    }
    return res ? res : cached(s, key);  // another taker was first
}

bool ResourceLoader::exists(std::string_view path) {
    std::string key = Paths::normalize(path);
    if (key.empty()) return false;
    {
        std::lock_guard lock(state().mutex);
        if (cached(state(), key)) return true;
    }
    return FileAccess::exists(key) && !FileAccess::is_dir(key);
}

bool ResourceLoader::is_cached(std::string_view path) {
    std::string key = Paths::normalize(path);
    if (key.empty()) return false;
    std::lock_guard lock(state().mutex);
    return cached(state(), key) != nullptr;
}

void ResourceLoader::clear_cache() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    s.cache.clear();
    s.inserts_since_sweep = 0;
    for (auto it = s.requests.begin(); it != s.requests.end();) {
        if (!it->second->done) {
            ++it;
            continue;
        }
        it->second->result.reset();
        it = s.requests.erase(it);
    }
}

void ResourceLoader::warn_wrong_type(std::string_view path) {
    log_warning("[ResourceLoader] " + std::string(path) + " is not of the type asked for.");
}

}  // namespace engine

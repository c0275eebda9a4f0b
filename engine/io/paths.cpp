#include "engine/io/paths.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "engine/core/log.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view RES_PREFIX = "res://";
constexpr std::string_view USER_PREFIX = "user://";

// Worker threads resolve paths too (background loading), so the roots sit behind a lock.
struct State {
    std::mutex mutex;
    std::optional<fs::path> res_root;
    std::optional<fs::path> user_root;
    bool user_root_ready = false;
    std::vector<std::shared_ptr<ResourceSource>> sources;  // newest first
};

State& state() {
    static State s;
    return s;
}

// Paths in warnings come from outside: keep them printable and short.
std::string printable(std::string_view path) {
    std::string out;
    // The cast keeps UTF-8 text intact: where char is signed, a byte such as 0xC3 would be
    // negative, count as below 0x20 and become "?".
    for (char c : path.substr(0, 200))
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
    if (path.size() > 200) out += "...";
    return out;
}

std::optional<Paths::Split> refuse(std::string_view path, const char* why) {
    log_warning("[Paths] Refused \"" + printable(path) + "\": " + why);
    return std::nullopt;
}

fs::path default_res_root() {
    std::error_code ec;
    fs::path beside = Paths::exe_dir() / "assets";
    // With an empty exe_dir(), "beside" would be a relative path and the test would look in the
    // working folder instead.
    if (!Paths::exe_dir().empty() && fs::is_directory(beside, ec)) return beside;
    return fs::current_path(ec) / "assets";
}

fs::path default_user_root() {
    // XDG asks to ignore a relative XDG_DATA_HOME.
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (xdg && *xdg == '/') return fs::path(xdg) / "tolvane";
    const char* home = std::getenv("HOME");
    if (home && *home == '/') return fs::path(home) / ".local" / "share" / "tolvane";
    std::error_code ec;
    fs::path fallback = fs::temp_directory_path(ec) / "tolvane-user";
    log_warning("[Paths] No home folder; user data goes to " + fallback.string());
    return fallback;
}

}  // namespace

void Paths::set_res_root(const fs::path& root) {
    std::lock_guard lock(state().mutex);
    std::error_code ec;
    // A relative root is fixed against the working folder of this moment, so a later change of
    // folder does not move it.
    if (root.empty())
        state().res_root.reset();
    else
        state().res_root = fs::absolute(root, ec).lexically_normal();
}

fs::path Paths::res_root() {
    std::lock_guard lock(state().mutex);
    if (!state().res_root) state().res_root = default_res_root().lexically_normal();
    return *state().res_root;
}

void Paths::set_user_root(const fs::path& root) {
    std::lock_guard lock(state().mutex);
    std::error_code ec;
    if (root.empty())
        state().user_root.reset();
    else
        state().user_root = fs::absolute(root, ec).lexically_normal();
    // The new root may not exist yet, so the next user_root() tries to create it, even after a
    // failed attempt.
    state().user_root_ready = false;
}

fs::path Paths::user_root() {
    std::lock_guard lock(state().mutex);
    State& s = state();
    if (!s.user_root) s.user_root = default_user_root().lexically_normal();
    if (!s.user_root_ready) {
        // Tried once per root: a folder that cannot be made shows up as failed reads and writes.
        s.user_root_ready = true;
        std::error_code ec;
        fs::create_directories(*s.user_root, ec);
        if (ec) log_warning("[Paths] Cannot create " + s.user_root->string() + ": " + ec.message());
    }
    return *s.user_root;
}

fs::path Paths::exe_dir() {
    // The static is filled once, thread-safely and without the State mutex, which is why
    // default_res_root() can call this while res_root() holds it.
    static const fs::path dir = [] {
        std::error_code ec;
        fs::path exe = fs::read_symlink("/proc/self/exe", ec);
        return ec ? fs::path() : exe.parent_path();
    }();
    return dir;
}

std::optional<Paths::Split> Paths::split(std::string_view path, bool allow_absolute) {
    // C file calls stop at a NUL, so the file opened could differ from the path checked here.
    if (path.find('\0') != std::string_view::npos) return refuse(path, "NUL byte");
    Split out;
    std::string_view rest;
    if (path.starts_with(RES_PREFIX)) {
        out.root = Root::RES;
        rest = path.substr(RES_PREFIX.size());
    } else if (path.starts_with(USER_PREFIX)) {
        out.root = Root::USER;
        rest = path.substr(USER_PREFIX.size());
    } else if (allow_absolute && path.starts_with('/')) {
        out.root = Root::ABSOLUTE;
        // ".." is folded here rather than refused, as there is no root to leave: "/a/../b" gives
        // "/b".
        out.rel = fs::path(path).lexically_normal().string();
        return out;
    } else {
        return refuse(path, allow_absolute ? "not res://, user:// or an absolute path"
                                           : "not a res:// or user:// path");
    }
    if (rest.starts_with('/')) return refuse(path, "absolute path after the scheme");
    for (char c : rest) {
        if (c == '\\') return refuse(path, "backslash");
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return refuse(path, "control character");
    }
    size_t start = 0;
    // For "a/" the passes see "a" at 0 and an empty segment at 2, then stop at 3, leaving "a". An
    // empty rest gets one pass and leaves rel empty, which means the root itself.
    while (start <= rest.size()) {
        size_t end = rest.find('/', start);
        if (end == std::string_view::npos) end = rest.size();
        std::string_view segment = rest.substr(start, end - start);
        // Whole segments are compared: "a..b" is an ordinary name, while "a/../b" is refused
        // although it would stay inside.
        if (segment == "..") return refuse(path, "leaves its folder");
        if (!segment.empty() && segment != ".") {
            if (!out.rel.empty()) out.rel += '/';
            out.rel += segment;
        }
        start = end + 1;
    }
    return out;
}

std::string Paths::globalize(std::string_view path, bool allow_absolute) {
    auto s = split(path, allow_absolute);
    if (!s) return {};
    switch (s->root) {
        case Root::RES:
            // Joining an empty rel would leave a trailing slash on the root, hence the separate
            // case.
            return s->rel.empty() ? res_root().string() : (res_root() / s->rel).string();
        case Root::USER:
            return s->rel.empty() ? user_root().string() : (user_root() / s->rel).string();
        case Root::ABSOLUTE:
            return s->rel;
    }
    return {};
}

// Works on the text alone: it needs neither root, takes no lock and never creates the user folder.
std::string Paths::normalize(std::string_view path, bool allow_absolute) {
    auto s = split(path, allow_absolute);
    if (!s) return {};
    switch (s->root) {
        case Root::RES:
            return std::string(RES_PREFIX) + s->rel;
        case Root::USER:
            return std::string(USER_PREFIX) + s->rel;
        case Root::ABSOLUTE:
            return s->rel;
    }
    return {};
}

void Paths::mount(std::shared_ptr<ResourceSource> source) {
    if (!source) return;
    std::lock_guard lock(state().mutex);
    state().sources.insert(state().sources.begin(), std::move(source));
}

bool Paths::unmount(const std::shared_ptr<ResourceSource>& source) {
    std::lock_guard lock(state().mutex);
    auto& v = state().sources;
    // A source mounted twice is listed twice, and only its newest entry is removed.
    auto it = std::find(v.begin(), v.end(), source);
    if (it == v.end()) return false;
    v.erase(it);
    return true;
}

void Paths::unmount_all() {
    std::lock_guard lock(state().mutex);
    // This may drop the last reference to a source, whose destructor then runs under the mutex and
    // must not call a locking Paths method.
    state().sources.clear();
}

std::vector<std::shared_ptr<ResourceSource>> Paths::sources() {
    std::lock_guard lock(state().mutex);
    // The copy lets callers read from the sources without the lock, and keeps a source alive for
    // them if it is unmounted meanwhile.
    return state().sources;
}

}  // namespace engine

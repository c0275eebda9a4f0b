/*
 * Keeps the program's arguments and feature switches, reads the executable's path and the user's
 * locale, and starts child processes with posix_spawn. The arguments, the overrides and the list
 * of unwaited children live in function-local statics without a lock, so callers must not change
 * them from several threads at once. OS::init fills the arguments before anything reads them. The
 * process calls all go through create_process, which first collects finished children that
 * shell_open left behind; a child started directly is the caller's to collect with wait_process.
 */
#include "engine/platform/os.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>

#include "engine/core/log.h"

// POSIX leaves this declaration to the program; create_process hands it on so children inherit the
// environment.
extern char** environ;

namespace engine {

namespace {

// Built on first use, so it exists even when another file's static initialiser asks for it.
std::vector<std::string>& stored_args() {
    static std::vector<std::string> args;
    return args;
}

std::map<std::string, bool>& feature_overrides() {
    static std::map<std::string, bool> overrides;
    return overrides;
}

// Each name is compiled in only when its macro is defined, so an unknown name and a feature left
// out of the build both give false.
bool compiled_feature(const std::string& name) {
#ifdef TOLVANE_FEATURE_MOBILE
    if (name == "mobile") return true;
#endif
#ifdef TOLVANE_FEATURE_ANDROID
    if (name == "android") return true;
#endif
#ifdef TOLVANE_FEATURE_EDITOR
    if (name == "editor") return true;
#endif
#ifdef TOLVANE_FEATURE_PRODUCCION
    if (name == "produccion") return true;
#endif
#ifdef __linux__
    if (name == "linux") return true;
#endif
    (void)name;
    return false;
}

// "es_ES.UTF-8@euro" -> "es_ES"; "" for C, POSIX and anything that is not language[_REGION].
std::string parse_locale(const std::string& value) {
    // With no "." or "@" the search gives npos and substr keeps the whole value.
    std::string base = value.substr(0, value.find_first_of(".@"));
    if (base == "C" || base == "POSIX") return "";
    const size_t sep = base.find('_');
    std::string language = base.substr(0, sep);
    std::string region = sep == std::string::npos ? "" : base.substr(sep + 1);
    auto all = [](const std::string& s, int (*pred)(int)) {
        for (unsigned char c : s)
            if (!pred(c)) return false;
        return true;
    };
    // "english" fails here on its length, and "" on being shorter than 2.
    if (language.size() < 2 || language.size() > 3 || !all(language, std::isalpha)) return "";
    // A separator demands a region: "es_" is rejected, not read as "es". Digits are allowed for
    // numeric regions such as "es_419".
    if (sep != std::string::npos &&
        (region.size() < 2 || region.size() > 3 || !all(region, std::isalnum)))
        return "";
    // Case is normalised after the checks: "PT_br" becomes "pt_BR".
    for (char& c : language) c = char(std::tolower((unsigned char)c));
    for (char& c : region) c = char(std::toupper((unsigned char)c));
    return region.empty() ? language : language + "_" + region;
}

// Children started and never waited for (a browser opener): collected later so they do not
// linger as zombies.
std::vector<int>& detached() {
    static std::vector<int> pids;
    return pids;
}

// Never blocks: WNOHANG returns 0 for a child that still runs, and that one stays listed. A
// collected pid and an error (no such child any more) both drop the entry.
void reap_detached() {
    auto& pids = detached();
    for (size_t i = 0; i < pids.size();) {
        int status = 0;
        const pid_t r = waitpid(pids[i], &status, WNOHANG);
        if (r == 0) {
            ++i;
        } else {
            // The last entry fills the gap and i stays put, so the moved pid is checked next. With
            // three pids and the first finished, the third moves to slot 0 and is looked at there.
            pids[i] = pids.back();
            pids.pop_back();
        }
    }
}

// Only s is lowered, so prefix must be given in lower case.
bool starts_with_no_case(const std::string& s, const char* prefix) {
    const size_t n = std::strlen(prefix);
    if (s.size() < n) return false;
    for (size_t i = 0; i < n; ++i)
        if (std::tolower((unsigned char)s[i]) != prefix[i]) return false;
    return true;
}

}  // namespace

// A second call replaces the list. Null argv leaves it empty.
void OS::init(int argc, char** argv) {
    auto& args = stored_args();
    args.clear();
    if (!argv) return;
    for (int i = 1; i < argc; ++i)
        if (argv[i]) args.emplace_back(argv[i]);
}

void OS::set_args_for_test(std::vector<std::string> args) {
    stored_args() = std::move(args);
}
const std::vector<std::string>& OS::args() {
    return stored_args();
}

// For "--fixed-fps=60 -- level=2" this gives "--fixed-fps=60" and user_args gives "level=2". A
// second "--" is left in user_args, since both stop at the first.
std::vector<std::string> OS::cmdline_args() {
    std::vector<std::string> out;
    for (const auto& a : stored_args()) {
        if (a == "--") break;
        out.push_back(a);
    }
    return out;
}

std::vector<std::string> OS::user_args() {
    const auto& args = stored_args();
    for (size_t i = 0; i < args.size(); ++i)
        if (args[i] == "--") return {args.begin() + long(i) + 1, args.end()};
    return {};
}

// An override wins in both directions: set_feature("linux", false) hides the feature on a Linux
// build.
bool OS::has_feature(const std::string& name) {
    const auto& overrides = feature_overrides();
    auto it = overrides.find(name);
    return it != overrides.end() ? it->second : compiled_feature(name);
}

void OS::set_feature(const std::string& name, bool on) {
    feature_overrides()[name] = on;
}
void OS::reset_features() {
    feature_overrides().clear();
}

std::filesystem::path OS::executable_path() {
    std::error_code ec;
    // The error_code overload reports failure through ec instead of throwing.
    auto path = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) {
        log_warning("[OS] Cannot tell where the executable is: " + ec.message());
        return {};
    }
    return path;
}

std::filesystem::path OS::executable_dir() {
    return executable_path().parent_path();
}

std::string OS::locale() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = get_environment(name);
        // A variable set to nothing counts as unset. The first one with a value decides, even when
        // it can't be parsed: LC_ALL=C with LANG=es_ES gives "en".
        if (value.empty()) continue;
        const std::string parsed = parse_locale(value);
        return parsed.empty() ? "en" : parsed;
    }
    return "en";
}

std::string OS::locale_language() {
    const std::string l = locale();
    return l.substr(0, l.find('_'));
}

std::string OS::get_environment(const std::string& name) {
    const char* v = name.empty() ? nullptr : std::getenv(name.c_str());
    return v ? v : "";
}

int OS::create_process(const std::string& path, const std::vector<std::string>& args) {
    reap_detached();
    if (path.empty()) {
        log_warning("[OS] No program to start.");
        return -1;
    }
    std::vector<char*> argv;
    // The array only borrows the strings of path and args, which outlive the call. posix_spawn
    // takes non-const pointers but does not write through them.
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    const bool search = path.find('/') == std::string::npos;
    const int err = search
                        ? posix_spawnp(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ)
                        : posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv.data(), environ);
    // posix_spawn returns the error number itself, so strerror gets err and not errno.
    if (err != 0) {
        log_warning("[OS] Cannot start " + path + ": " + std::strerror(err));
        return -1;
    }
    return int(pid);
}

// The resolved path holds a "/", so create_process starts it directly without searching PATH.
// executable_path has already warned when it comes back empty.
int OS::execute_self_again(const std::vector<std::string>& args) {
    const std::filesystem::path self = executable_path();
    if (self.empty()) return -1;
    return create_process(self.string(), args);
}

int OS::wait_process(int pid) {
    // waitpid reads 0 and negative numbers as process groups or "any child", which would collect
    // somebody else's process.
    if (pid <= 0) return -1;
    int status = 0;
    pid_t r;
    // A signal caught while waiting, such as the main loop's Ctrl+C handler, interrupts waitpid;
    // the wait then starts over.
    do {
        r = waitpid(pid_t(pid), &status, 0);
    } while (r < 0 && errno == EINTR);
    // A child killed by a signal has no exit code and gives -1 too.
    if (r < 0 || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

bool OS::shell_open(const std::string& url) {
    const bool web = starts_with_no_case(url, "https://") || starts_with_no_case(url, "http://");
    bool clean = url.size() <= 4096;
    // Spaces, control characters and DEL are refused; bytes from 0x80 up (UTF-8) pass.
    for (unsigned char c : url)
        if (c <= 0x20 || c == 0x7f) clean = false;
    if (!web || !clean) {
        // The address itself is not logged: it may hold control characters.
        log_warning("[OS] Refusing to open an address that is not a plain http or https one.");
        return false;
    }
    const int pid = create_process("xdg-open", {url});
    if (pid < 0) return false;
    // Nobody waits for the opener, so its pid is kept for the next create_process to collect. True
    // means the opener started, not that a page was shown.
    detached().push_back(pid);
    return true;
}

}  // namespace engine

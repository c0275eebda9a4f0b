#pragma once
// Operating-system services: the program's arguments, build features, the executable's place,
// the user's locale and environment, and starting other programs without a shell.

#include <filesystem>
#include <string>
#include <vector>

namespace engine {

class OS {
public:
    // Keeps the arguments (the program name excluded).
    static void init(int argc, char** argv);
    static void set_args_for_test(std::vector<std::string> args);
    static const std::vector<std::string>& args();
    // The engine's arguments: everything before the first lone "--".
    static std::vector<std::string> cmdline_args();
    // The program's own options: everything after it (none without it).
    static std::vector<std::string> user_args();

    // Build features ("mobile", "android", "editor", "produccion", "linux"): fixed when the
    // engine is compiled, switchable here so tests can play any build.
    static bool has_feature(const std::string& name);
    static void set_feature(const std::string& name, bool on);
    // Back to the compiled features.
    static void reset_features();

    // Empty when the system does not tell.
    static std::filesystem::path executable_path();
    static std::filesystem::path executable_dir();

    // "es_ES" from LC_ALL, LC_MESSAGES or LANG (the first one set); "en" when none is set or
    // it is unreadable.
    static std::string locale();
    // "es" from "es_ES".
    static std::string locale_language();
    // Empty when unset.
    static std::string get_environment(const std::string& name);

    // Starts a program with exactly these arguments (no shell reads them): a path without a "/"
    // is looked up in PATH. The process id, or -1 with a warning.
    static int create_process(const std::string& path, const std::vector<std::string>& args);
    // Starts this same executable again with these arguments: the process id, or -1 with a
    // warning.
    static int execute_self_again(const std::vector<std::string>& args);
    // Waits for a process started here: its exit code, or -1 when it did not exit normally.
    static int wait_process(int pid);
    // Opens an http(s) address in the user's browser; any other address is refused.
    static bool shell_open(const std::string& url);
};

}  // namespace engine

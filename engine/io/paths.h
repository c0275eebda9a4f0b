#pragma once
// The two roots of the virtual file system: res:// (packaged files) and user:// (per-user data),
// and the one place where a virtual path becomes a filesystem path without escaping its root.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/resource_source.h"

namespace engine {

class Paths {
public:
    enum class Root { RES, USER, ABSOLUTE };

    // A checked path: its root and the normalised part below it ("a/b.cfg", "" for the root
    // itself). For ABSOLUTE, rel is the whole normalised filesystem path.
    struct Split {
        Root root = Root::RES;
        std::string rel;
    };

    // An empty path goes back to the default.
    static void set_res_root(const std::filesystem::path& root);
    // Default: "assets" beside the executable, else "assets" in the working folder.
    static std::filesystem::path res_root();
    static void set_user_root(const std::filesystem::path& root);
    // Default: $XDG_DATA_HOME/tolvane, else ~/.local/share/tolvane. Created on first use.
    static std::filesystem::path user_root();
    // The folder that holds the running executable (empty when it cannot be told).
    static std::filesystem::path exe_dir();

    // Checks a virtual path. Refused, with a warning: another scheme, a plain filesystem path
    // (unless allow_absolute and it is absolute), "..", an absolute path after the scheme,
    // backslashes, control characters or NUL bytes.
    static std::optional<Split> split(std::string_view path, bool allow_absolute = false);
    // The filesystem path for a virtual path, or "" when split() refuses it.
    static std::string globalize(std::string_view path, bool allow_absolute = false);
    // The canonical spelling ("user://a//./b" -> "user://a/b"), or "" when refused.
    static std::string normalize(std::string_view path, bool allow_absolute = false);

    // Overlays on res://: the newest mounted source answers first.
    static void mount(std::shared_ptr<ResourceSource> source);
    static bool unmount(const std::shared_ptr<ResourceSource>& source);
    static void unmount_all();
    static std::vector<std::shared_ptr<ResourceSource>> sources();
};

}  // namespace engine

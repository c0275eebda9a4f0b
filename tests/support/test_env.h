#pragma once
// Shared test helpers: a temporary per-user folder and paths into the source tree.

#include <filesystem>
#include <string>

namespace test_support {

// A fresh empty folder under the system's temporary folder, removed when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return _path; }
    std::string str() const { return _path.string(); }

private:
    std::filesystem::path _path;
};

// The source tree's root (from TOLVANE_SOURCE_DIR, set by CTest).
std::filesystem::path source_dir();
// tests/fixtures/<name> in the source tree.
std::filesystem::path fixture(const std::string& name);

}  // namespace test_support

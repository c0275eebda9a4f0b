/*
 * Makes and removes the tests' temporary folders and finds fixtures from the source root, which
 * falls back to the current folder when the environment variable is unset.
 */
#include "tests/support/test_env.h"

#include <cstdlib>
#include <random>

namespace test_support {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100; ++attempt) {
        auto p = base / ("tolvane-test-" + std::to_string(rd()));
        std::error_code ec;
        // True only if this call made the folder; a name already taken gives false and a new
        // number is tried.
        if (std::filesystem::create_directory(p, ec)) {
            _path = p;
            return;
        }
    }
    std::abort();
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    std::filesystem::remove_all(_path, ec);
}

std::filesystem::path source_dir() {
    const char* s = std::getenv("TOLVANE_SOURCE_DIR");
    return s ? std::filesystem::path(s) : std::filesystem::current_path();
}

std::filesystem::path fixture(const std::string& name) {
    return source_dir() / "tests" / "fixtures" / name;
}

}  // namespace test_support

/*
 * Paths keeps its roots and mounted sources for the whole process, so they are set again before
 * each test and the sources are dropped after it.
 */
#pragma once
// Fixture for the file tests: res:// and user:// in a fresh temporary folder, no mounted
// sources, log lines captured.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "tests/support/test_env.h"

class IoTest : public testing::Test {
protected:
    // Only the res folder is created here; the user folder is left to appear on first use, which
    // the path tests rely on.
    void SetUp() override {
        engine::Clock::use_manual();
        engine::Paths::set_res_root(res_dir());
        engine::Paths::set_user_root(user_dir());
        engine::Paths::unmount_all();
        std::filesystem::create_directories(res_dir());
    }
    // Runs before _tmp is destroyed, so packs are unmounted while their files are still there.
    void TearDown() override { engine::Paths::unmount_all(); }

    std::filesystem::path res_dir() const { return _tmp.path() / "res"; }
    std::filesystem::path user_dir() const { return _tmp.path() / "user"; }
    const std::filesystem::path& tmp() const { return _tmp.path(); }

    // Creates the parent folders, replaces an existing file and writes the bytes unchanged.
    static void put(const std::filesystem::path& file, const std::string& text) {
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }
    static std::string slurp(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    test_support::TempDir _tmp;
    engine::LogCapture log;
};

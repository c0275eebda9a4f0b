/*
 * Puts the engine's global state (clock, path roots, display, feature flags, translations) at
 * known values before a test, then builds the scene tree only when a start method is called.
 * Options are set before a service starts, so that the service finds them as it enters the tree.
 * The tree owns the services; the pointers handed back are borrowed and end with it.
 */
#pragma once
// A scene tree with the client's first services under a temporary user folder, the manual clock
// and a headless display, with the command line a test gives.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/game_config.h"
#include "core/i18n.h"
#include "engine/core/clock.h"
#include "engine/input/input_map.h"
#include "engine/io/file_access.h"
#include "engine/io/paths.h"
#include "engine/io/translation.h"
#include "engine/platform/display.h"
#include "engine/platform/engine.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/test_env.h"

class CoreFixture : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::use_manual();
        engine::Paths::set_user_root(user.path());
        engine::Paths::set_res_root(test_support::source_dir() / "assets");
        engine::Display::set(std::make_unique<engine::HeadlessDisplay>());
        engine::OS::reset_features();
        engine::Engine::reset();
        engine::TranslationServer::clear();
        engine::TranslationServer::set_locale("es");
    }
    void TearDown() override {
        // The tree goes first, so its services are destroyed while the test's arguments are still
        // set.
        tree.reset();
        engine::OS::set_args_for_test({});
        engine::OS::reset_features();
    }

    // Client options as they follow the lone "--".
    void options(std::vector<std::string> opts) {
        std::vector<std::string> all = {"--headless", "--"};
        all.insert(all.end(), opts.begin(), opts.end());
        engine::OS::set_args_for_test(all);
    }

    tolvane::GameConfig* start_config() {
        tree = std::make_unique<engine::SceneTree>();
        return static_cast<tolvane::GameConfig*>(
            tree->root()->add_child(std::make_unique<tolvane::GameConfig>()));
    }
    tolvane::I18n* start_i18n() {
        // Without a tree the configuration is started first, so it is already there when the
        // translations come in; an existing tree is kept.
        if (!tree) start_config();
        return static_cast<tolvane::I18n*>(
            tree->root()->add_child(std::make_unique<tolvane::I18n>()));
    }
    void write_user(const std::string& name, const std::string& text) {
        ASSERT_TRUE(engine::FileAccess::write_text("user://" + name, text));
    }
    std::string read_user(const std::string& name) {
        return engine::FileAccess::read_text("user://" + name);
    }

    test_support::TempDir user;
    std::unique_ptr<engine::SceneTree> tree;
};

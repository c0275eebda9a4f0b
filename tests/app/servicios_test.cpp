#include "app/servicios.h"

#include <gtest/gtest.h>

#include "core/game_config.h"
#include "core/i18n.h"
#include "engine/core/clock.h"
#include "engine/io/paths.h"
#include "engine/io/translation.h"
#include "engine/platform/display.h"
#include "engine/platform/os.h"
#include "tests/support/test_env.h"

TEST(Servicios, StartInTheirOrderAndApplyTheLanguage) {
    test_support::TempDir user;
    engine::Clock::use_manual();
    engine::Paths::set_user_root(user.path());
    engine::Paths::set_res_root(test_support::source_dir() / "assets");
    engine::Display::set(std::make_unique<engine::HeadlessDisplay>());
    engine::OS::set_args_for_test({"--headless", "--", "--idioma=en"});

    engine::SceneTree tree;
    tolvane::crear_servicios(tree);
    std::vector<std::string> names;
    for (engine::Node* n : tree.root()->get_children()) names.push_back(n->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"GameConfig", "I18n", "Protocol", "MsgPack",
                                               "GameClient", "Session", "Estilo", "Sonido",
                                               "Teclado"}));
    EXPECT_EQ(tolvane::GameConfig::get()->idioma, "en");
    EXPECT_EQ(tolvane::t("Clérigo"), "Cleric");
    engine::OS::set_args_for_test({});
}

/*
 * Starts the program's services on a fresh scene tree with a headless display and checks what
 * stands afterwards: child order, language, interface scale, style kit and the world scene's
 * factories. Every test that starts services first sets process-wide state (manual clock, user and
 * resource roots, display, arguments), because `crear_servicios` takes nothing but the tree.
 * Arguments, default theme and world factories outlive a test, so the tests that change them put
 * them back at the end.
 */
#include "app/servicios.h"

#include <gtest/gtest.h>

#include "core/actualizacion.h"
#include "core/estilo.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/teclado.h"
#include "engine/core/clock.h"
#include "engine/gui/panel_container.h"
#include "engine/gui/style_box.h"
#include "engine/gui/theme.h"
#include "engine/io/file_access.h"
#include "engine/io/paths.h"
#include "engine/io/translation.h"
#include "engine/platform/display.h"
#include "engine/platform/os.h"
#include "engine/platform/windowed_gui.h"
#include "engine/scene/scene_registry.h"
#include "screens/personajes.h"
#include "tests/support/test_env.h"
#include "world/scene/hud_provisional.h"
#include "world/scene/world.h"

TEST(Servicios, StartInTheirOrderAndApplyTheLanguage) {
    test_support::TempDir user;
    engine::Clock::use_manual();
    engine::Paths::set_user_root(user.path());
    engine::Paths::set_res_root(test_support::source_dir() / "assets");
    engine::Display::set(std::make_unique<engine::HeadlessDisplay>());
    // Arguments before the inner `--` are for the engine and those after it for the game, so
    // `--idioma=en` has to come last.
    engine::OS::set_args_for_test({"--headless", "--", "--idioma=en"});

    engine::SceneTree tree;
    tolvane::crear_servicios(tree);
    std::vector<std::string> names;
    for (engine::Node* n : tree.root()->get_children()) names.push_back(n->get_name());
    EXPECT_EQ(names, (std::vector<std::string>{"GameConfig", "I18n", "Protocol", "MsgPack",
                                               "GameClient", "Session", "Estilo", "Sonido",
                                               "Teclado", "Carga", "Fondo"}));
    EXPECT_EQ(tolvane::GameConfig::get()->idioma, "en");
    EXPECT_EQ(tolvane::t("Clérigo"), "Cleric");
    engine::OS::set_args_for_test({});
}

// Two lists name the core services, one in the program and one in the updater. Adding, removing or
// moving a service in only one of them fails here.
TEST(Servicios, TheUpdaterRestartsTheCoreOnesInTheirOrderOfStart) {
    const auto& nucleo = tolvane::Actualizacion::SERVICIOS_NUCLEO;
    EXPECT_EQ(tolvane::servicios_que_reinician(),
              std::vector<std::string>(nucleo.begin(), nucleo.end()));
}

// The interface the program makes before the services: its scale follows the interface-scale
// setting, and the style kit (and on touch the text bar) stands when the first screen opens.
TEST(Servicios, TheInterfaceTakesTheScaleSettingAndTheStyleKit) {
    // The expected scale is a product: a base of 1 by default, 1.45 for touch or the value of
    // `--escala-ui`, times 1.15 for `tamano=2` or 0.86 for `tamano=0`. The touch case gives
    // 1.6675, so a window 1600 wide leaves a canvas of about 959.5.
    struct Caso {
        std::vector<std::string> opciones;
        const char* ajustes;  // "ajustes.cfg", or nullptr for none
        float escala;
        bool movil;
    } casos[] = {
        {{}, nullptr, 1.0f, false},
        {{"--tactil"}, "[interfaz]\ntamano=2\n", 1.45f * 1.15f, true},
        {{"--escala-ui=2"}, "[interfaz]\ntamano=0\n", 2.0f * 0.86f, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.escala);
        test_support::TempDir user;
        engine::Clock::use_manual();
        // The default theme is shared by the process, so without this reset a case could pass on
        // the style left by the one before.
        engine::Theme::reset_default();
        engine::Paths::set_user_root(user.path());
        engine::Paths::set_res_root(test_support::source_dir() / "assets");
        if (c.ajustes) {
            ASSERT_TRUE(engine::FileAccess::write_text("user://ajustes.cfg", c.ajustes));
        }
        auto display = std::make_unique<engine::HeadlessDisplay>();
        display->set_size({1600, 900});
        engine::Display::set(std::move(display));
        std::vector<std::string> args = {"--headless", "--"};
        args.insert(args.end(), c.opciones.begin(), c.opciones.end());
        engine::OS::set_args_for_test(args);
        {
            engine::SceneTree tree;
            // The interface refers to the tree and must exist before the services, which set its
            // scale. Declared second, it is also destroyed first.
            engine::WindowedGui gui(tree);
            tolvane::crear_servicios(tree);
            EXPECT_NEAR(gui.get_content_scale(), c.escala, 1e-5);
            EXPECT_NEAR(gui.get_canvas_size().x, 1600.0f / c.escala, 0.01f);
            ASSERT_NE(tolvane::Estilo::get(), nullptr);
            EXPECT_EQ(tolvane::Estilo::get()->movil, c.movil);
            // The font size stays at 17 in all three cases: the scale acts on the canvas, not on
            // the theme.
            EXPECT_EQ(engine::Theme::get_default()->default_font_size, 17);
            // A bare panel already wears the window look.
            auto* panel = tree.root()->add_child<engine::PanelContainer>();
            auto caja = std::dynamic_pointer_cast<const engine::StyleBoxFlat>(
                panel->get_theme_stylebox("panel"));
            // The cast yields null for any other kind of style box, so this must stop the test
            // before the colour is read.
            ASSERT_TRUE(caja);
            EXPECT_EQ(caja->bg_color, tolvane::Estilo::MADERA);
            EXPECT_EQ(tolvane::Teclado::get()->panel() != nullptr, c.movil);
        }
        engine::OS::set_args_for_test({});
        engine::Theme::reset_default();
    }
}

// The character screen switches to the world scene by name; the program gives it the interface's
// stand-in and the presentation's base until the real ones exist.
TEST(Servicios, TheWorldSceneIsRegisteredWithItsSeams) {
    test_support::TempDir user;
    engine::Clock::use_manual();
    engine::Paths::set_user_root(user.path());
    engine::Paths::set_res_root(test_support::source_dir() / "assets");
    engine::Display::set(std::make_unique<engine::HeadlessDisplay>());
    engine::OS::set_args_for_test({"--headless", "--"});
    {
        engine::SceneTree tree;
        tolvane::crear_servicios(tree);
        tolvane::abrir_primera_escena(tree);
        EXPECT_TRUE(engine::SceneRegistry::has(tolvane::World::ESCENA));
        // The `std::string` on one side makes this compare the text of the names, not pointers.
        EXPECT_EQ(tolvane::World::ESCENA, std::string(tolvane::Personajes::MUNDO));
        ASSERT_TRUE(tolvane::World::fabrica_hud);
        ASSERT_TRUE(tolvane::World::fabrica_presentacion);
        std::unique_ptr<tolvane::Hud> hud = tolvane::World::fabrica_hud();
        EXPECT_NE(dynamic_cast<tolvane::HudProvisional*>(hud.get()), nullptr);
    }
    // These factories are static and would otherwise carry over into later tests.
    tolvane::World::fabrica_hud = nullptr;
    tolvane::World::fabrica_presentacion = nullptr;
    engine::OS::set_args_for_test({});
}

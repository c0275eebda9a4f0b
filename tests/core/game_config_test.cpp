/*
 * Runs the client's settings object through its inputs: command-line options, files in the user
 * folder, engine features and the display. A typical test sets the options, writes a file if it
 * needs one, and only then builds a GameConfig, because an instance keeps the server address it
 * has once resolved. Tests of startup work use start_config() instead and look at what it leaves
 * in engine-wide state such as the input map, the content scale and the frame cap. Since that
 * state outlives a single config, the tests that loop over cases reset what matters before each
 * start.
 */
#include "core/game_config.h"

#include <gtest/gtest.h>

#include "core_fixture.h"
#include "engine/core/log.h"
#include "engine/io/config_file.h"

using tolvane::GameConfig;

using GameConfigTest = CoreFixture;

// A bare option reads as "1", while "--tactil=" reads as an empty string, the same answer an
// absent option gives. The first of two equal options wins, and the name must match whole, so
// "--tactilx" does not set "tactil".
TEST_F(GameConfigTest, OptionReader) {
    struct Case {
        std::vector<std::string> opts;
        const char* key;
        const char* value;
    } cases[] = {
        {{"--tactil"}, "tactil", "1"},
        {{"--tactil="}, "tactil", ""},
        {{"--servidor=ws://a:1", "--servidor=ws://b:2"}, "servidor", "ws://a:1"},
        {{"--escala-ui=1.5"}, "escala-ui", "1.5"},
        {{"--tactilx"}, "tactil", ""},
        {{}, "idioma", ""},
    };
    for (const auto& c : cases) {
        options(c.opts);
        GameConfig config;
        EXPECT_EQ(config.arg(c.key), c.value) << c.key;
    }
    // Options before the separator belong to the engine.
    engine::OS::set_args_for_test({"--tactil", "--"});
    GameConfig config;
    EXPECT_EQ(config.arg("tactil"), "");
}

// An option with an empty value counts as off. The "mobile" feature is enough by itself, so it is
// set last: set earlier, it could turn the first expectation true.
TEST_F(GameConfigTest, TouchModeFromOptionOrFeature) {
    options({"--tactil="});
    EXPECT_FALSE(GameConfig().es_movil());
    options({"--tactil"});
    EXPECT_TRUE(GameConfig().es_movil());
    options({});
    engine::OS::set_feature("mobile", true);
    EXPECT_TRUE(GameConfig().es_movil());
}

// The order is the option, then servidor.json, then a built-in address that depends on the
// "produccion" feature. A bare "--servidor" would read as "1", which is no address, so it is
// passed over.
TEST_F(GameConfigTest, ServerAddressLookupOrder) {
    options({"--servidor"});  // bare: does not count
    GameConfig config;
    EXPECT_EQ(config.server_url(), GameConfig::SERVER_URL);

    // The address was already resolved above, so a file written now reaches only a config that has
    // not yet been asked.
    write_user("servidor.json", R"({"server_url": "ws://elegido:1"})");
    EXPECT_EQ(config.server_url(), GameConfig::SERVER_URL) << "kept from the first call";
    GameConfig fresh;
    EXPECT_EQ(fresh.server_url(), "ws://elegido:1");

    options({"--servidor=ws://opcion:2"});
    EXPECT_EQ(GameConfig().server_url(), "ws://opcion:2");

    options({});
    // An empty address in the file counts as none, and the lookup goes on to the built-in one.
    write_user("servidor.json", R"({"server_url": ""})");
    EXPECT_EQ(GameConfig().server_url(), GameConfig::SERVER_URL);
    engine::OS::set_feature("produccion", true);
    EXPECT_EQ(GameConfig().server_url(), GameConfig::server_url_produccion());
}

TEST_F(GameConfigTest, ChosenServer) {
    struct Case {
        const char* input;
        const char* stored;
    } cases[] = {
        {"  localhost  ", "ws://localhost:27010"},
        {"127.0.0.1:9000", "ws://127.0.0.1:9000"},
        {"127.0.0.5", "ws://127.0.0.5:27010"},
        {"[::1]:27010", "ws://[::1]:27010"},
        // Anything that leaves this machine must be encrypted.
        {" juego.example.org ", "wss://juego.example.org"},
        {"192.168.1.5:27010", "wss://192.168.1.5:27010"},
        {"wss://juego.example.org/ws", "wss://juego.example.org/ws"},
        {"ws://10.0.0.1:27010", "ws://10.0.0.1:27010"},
    };
    options({});
    for (const auto& c : cases) {
        GameConfig config;
        config.elegir_servidor(c.input);
        EXPECT_EQ(config.server_url(), c.stored) << c.input;
    }
    GameConfig config;
    // A choice of nothing but spaces leaves no servidor.json, even after the choices made in the
    // loop, and the address is the built-in one again.
    config.elegir_servidor("   ");
    EXPECT_FALSE(engine::FileAccess::exists("user://servidor.json"));
    EXPECT_EQ(config.server_url(), GameConfig::SERVER_URL);
}

// The address follows the game server's: ws turns into http and wss into https. With no path, the
// first case moves to the next port, 27010 to 27011. With "/ws", host and port stay and the path
// is replaced by "/actualizaciones/". An explicit option is taken as written, with no slash added.
TEST_F(GameConfigTest, UpdateAddress) {
    struct Case {
        std::vector<std::string> opts;
        const char* url;
    } cases[] = {
        {{"--servidor=ws://127.0.0.1:27010"}, "http://127.0.0.1:27011/"},
        {{"--servidor=wss://juego.example.org/ws"}, "https://juego.example.org/actualizaciones/"},
        {{"--servidor=ws://otro:9000/ws"}, "http://otro:9000/actualizaciones/"},
        {{"--actualizaciones=http://x/y", "--servidor=wss://a/ws"}, "http://x/y"},
    };
    for (const auto& c : cases) {
        options(c.opts);
        EXPECT_EQ(GameConfig().actualizaciones_url(), c.url);
    }
}

TEST_F(GameConfigTest, SettingsLoadClampAndDefaults) {
    // Each kind of bad input appears once or more: numbers out of range (7, 3.0, -1), values of
    // the wrong type (a string and an integer where a bool belongs) and a line that is not a
    // setting at all.
    write_user("ajustes.cfg",
               "[interfaz]\ntamano=7\nfps=true\nidioma=\"en\"\nchat_oculto=\"si\"\n"
               "esto no es nada\n[sonido]\nmusica=3.0\nefectos=-1\n[combate]\nmejoras=1\n");
    options({});
    engine::LogCapture log;
    GameConfig config;
    config.cargar_ajustes();
    // Out-of-range numbers are pulled to the nearest limit instead of dropped: 7 becomes 2, 3.0
    // becomes 1.0 and -1 becomes 0.0.
    EXPECT_EQ(config.tamano_ui, 2);
    EXPECT_TRUE(config.mostrar_fps);
    EXPECT_EQ(config.idioma, "en");
    EXPECT_DOUBLE_EQ(config.volumen_musica, 1.0);
    EXPECT_DOUBLE_EQ(config.volumen_efectos, 0.0);
    // Wrong kinds keep their defaults, with a warning each; the garbage line is skipped too.
    EXPECT_FALSE(config.chat_oculto);
    // The file says mejoras=1, but an integer is not accepted as a bool, so the setting stays
    // false.
    EXPECT_FALSE(config.mostrar_mejoras);
    EXPECT_TRUE(config.confirmar_portales);
    EXPECT_GE(log.warnings().size(), 3u);

    // The next save writes the whole file back with typed values.
    ASSERT_TRUE(config.guardar_ajustes());
    engine::ConfigFile saved;
    ASSERT_TRUE(saved.load("user://ajustes.cfg"));
    // The clamped 2 is what reaches the disk, not the 7 that was read.
    EXPECT_EQ(saved.get_value("interfaz", "tamano"), engine::Variant(2));
    EXPECT_EQ(saved.get_value("interfaz", "chat_oculto"), engine::Variant(false));
    EXPECT_EQ(saved.get_value("sonido", "musica"), engine::Variant(1.0));
    size_t keys = 0;
    for (const auto& s : saved.get_sections()) keys += saved.get_section_keys(s).size();
    // The file read above had seven keys; the saved one has nine, since settings it did not
    // mention are written too. A new saved setting changes this number.
    EXPECT_EQ(keys, 9u);
}

// The option wins over the file in memory only: after loading, ajustes.cfg still says "es". A
// language that is not supported, like "fr", costs one warning and the file's choice stands.
TEST_F(GameConfigTest, LanguageOptionOverridesForTheRun) {
    write_user("ajustes.cfg", "[interfaz]\nidioma=\"es\"\n");
    options({"--idioma=en"});
    GameConfig en;
    en.cargar_ajustes();
    EXPECT_EQ(en.idioma, "en");
    EXPECT_NE(read_user("ajustes.cfg").find("\"es\""), std::string::npos)
        << "not written by itself";

    options({"--idioma=fr"});
    engine::LogCapture log;
    GameConfig fr;
    fr.cargar_ajustes();
    EXPECT_EQ(fr.idioma, "es");
    EXPECT_EQ(log.warnings().size(), 1u);
}

// A save that fails returns false and logs, and the value in memory is not rolled back, so the
// player's change still holds for the run.
TEST_F(GameConfigTest, FailedSaveWarnsAndKeepsMemory) {
    options({});
    // Nothing can be created below /proc, not even by root.
    engine::Paths::set_user_root("/proc/tolvane-no-existe");
    engine::LogCapture log;
    GameConfig config;
    config.tamano_ui = 0;
    EXPECT_FALSE(config.guardar_ajustes());
    EXPECT_TRUE(log.contains("[GameConfig] No se pudieron guardar los ajustes."));
    EXPECT_EQ(config.tamano_ui, 0);
}

TEST_F(GameConfigTest, VersionFileOrDefaults) {
    options({});
    // The resource root is pointed at the temporary user folder, so write_user() can play the part
    // of the packaged version.json, which is absent at first.
    engine::Paths::set_res_root(user.path());
    engine::LogCapture log;
    GameConfig none;
    auto v = none.version();
    // The fallbacks passed to get() differ from the expected values on purpose of telling a
    // filled-in default ("?", 0) from a missing key.
    EXPECT_EQ(v.get("version", ""), engine::Variant("?"));
    EXPECT_EQ(v.get("build", -1), engine::Variant(0));
    none.version();
    EXPECT_EQ(log.warnings().size(), 1u) << "one warning, not one per call";

    write_user("version.json", R"({"version": "1.2.0", "build": 45, "base": 40})");
    auto ok = GameConfig().version();
    EXPECT_EQ(ok.get("build", 0), engine::Variant(45));
    // Valid JSON that is not an object is treated like a missing file: "base" is 0, where -1 would
    // mean the key was absent.
    write_user("version.json", "[1, 2]");
    EXPECT_EQ(GameConfig().version().get("base", -1), engine::Variant(0));
}

TEST_F(GameConfigTest, StartRegistersActionsAndScale) {
    // One action is missing and one exists with a key of its own. Startup has to create the first
    // and leave the second alone, so "menu" must still hold just the Q binding.
    engine::InputMap::erase_action("mover_arriba");
    engine::InputMap::erase_action("menu");
    engine::InputMap::add_action("menu");
    engine::InputMap::action_add_key("menu", engine::Key::Q);  // the project's own binding

    options({"--tactil"});
    write_user("ajustes.cfg", "[interfaz]\ntamano=2\n");
    start_config();
    EXPECT_TRUE(engine::InputMap::has_action("mover_arriba"));
    EXPECT_TRUE(engine::InputMap::has_action("mover_aqui"));
    auto menu = engine::InputMap::action_get_bindings("menu");
    ASSERT_EQ(menu.size(), 1u);
    EXPECT_EQ(menu[0].key, engine::Key::Q);
    // Two factors multiply: 1.45 for the touch layout and 1.15 for interface size 2, about 1.67 in
    // all.
    EXPECT_FLOAT_EQ(engine::Display::get()->content_scale(), float(1.45 * 1.15));
}

TEST_F(GameConfigTest, ScaleOption) {
    options({"--escala-ui=2"});
    EXPECT_DOUBLE_EQ(GameConfig().escala_ui(), 2.0);
    // Text that is not a number falls back to a scale of 1.0 with a single warning.
    options({"--escala-ui=grande"});
    engine::LogCapture log;
    EXPECT_DOUBLE_EQ(GameConfig().escala_ui(), 1.0);
    EXPECT_EQ(log.warnings().size(), 1u);
}

namespace {

// A display that stands for a window on a screen: vsync may pace it.
class ScreenDisplay : public engine::HeadlessDisplay {
public:
    // The only change from the base: the config takes this for a window, while no real window or
    // screen is needed.
    bool is_headless() const override { return false; }
};

}  // namespace

TEST_F(GameConfigTest, VsyncWatchdogCapsOnlyAnIgnoredVsync) {
    struct Case {
        std::vector<std::string> opts;
        double refresh_hz;
        double frame_s;
        int cap;
    } cases[] = {
        {{}, 60.0, 0.001, 60},             // 1000 fps on a 60 Hz screen
        {{}, 0.0, 0.001, 60},              // unknown refresh rate counts as 60 Hz
        {{}, 144.0, 1.0 / 144.0, 0},       // vsync honoured
        {{"--sin-tope"}, 60.0, 0.001, 0},  // asked not to cap
    };
    for (const auto& c : cases) {
        options(c.opts);
        // The frame cap is engine-wide, so it is cleared here; a cap from one case must not pass
        // for the result of the next.
        engine::Engine::reset();
        auto display = std::make_unique<ScreenDisplay>();
        display->set_refresh_rate(c.refresh_hz);
        engine::Display::set(std::move(display));
        start_config();
        engine::LogCapture log;
        // Plays a little over two seconds of simulated time: about 2050 frames at 0.001 s, or 296
        // at 1/144 s. The clock moves and the frame is counted before the tree runs, so the check
        // sees both up to date.
        for (double t = 0; t < 2.05; t += c.frame_s) {
            engine::Clock::advance(c.frame_s);
            engine::Engine::notify_frame_drawn();
            tree->frame(c.frame_s);
        }
        EXPECT_EQ(engine::Engine::max_fps(), c.cap) << c.refresh_hz;
        EXPECT_EQ(log.contains("pantalla 60 Hz): tope a 60."), c.cap == 60) << c.refresh_hz;
    }
}

TEST_F(GameConfigTest, AHeadlessRunIsCappedBeforeItsFirstFrame) {
    struct Case {
        std::vector<std::string> opts;
        bool headless;
        double refresh_hz;
        int cap;
    } cases[] = {
        {{}, true, 0.0, 60},             // nothing paces it: the cap the check would give
        {{}, true, 30.0, 30},            // a refresh rate it was told of
        {{"--sin-tope"}, true, 0.0, 0},  // asked not to cap
        {{}, false, 60.0, 0},            // a window: vsync gets its chance first
    };
    for (const auto& c : cases) {
        options(c.opts);
        engine::Engine::reset();
        std::unique_ptr<engine::HeadlessDisplay> display;
        if (c.headless)
            display = std::make_unique<engine::HeadlessDisplay>();
        else
            display = std::make_unique<ScreenDisplay>();
        display->set_refresh_rate(c.refresh_hz);
        engine::Display::set(std::move(display));
        start_config();
        // No frame has run yet, so the cap can only come from startup itself and not from the
        // later vsync check.
        EXPECT_EQ(tree->get_frame(), 0u);
        EXPECT_EQ(engine::Engine::max_fps(), c.cap) << c.headless << " " << c.refresh_hz;
    }
}

TEST_F(GameConfigTest, UnknownOptionsAreWarnedAndIgnored) {
    // Two known options among three strays: a misspelling, a word without dashes and an option
    // this config does not know. The strays must not stop the known ones from working.
    options({"--tactil", "--escala-ui=1.2", "--tactill", "suelto", "--user-dir=/tmp/x"});
    engine::LogCapture log;
    start_config();
    EXPECT_TRUE(log.contains("Opción desconocida: --tactill"));
    EXPECT_TRUE(log.contains("Opción desconocida: suelto"));
    EXPECT_TRUE(log.contains("Opción desconocida: --user-dir=/tmp/x"));
    EXPECT_FALSE(log.contains("--tactil;"));
    EXPECT_FALSE(log.contains("--escala-ui"));
    EXPECT_TRUE(GameConfig::get()->es_movil());
}

TEST_F(GameConfigTest, DevelopmentOptionsExistOnlyInDevelopmentBuilds) {
    options({"--user=ana", "--auto", "--shot=/tmp/a.png", "--idioma=en"});
    for (const bool produccion : {false, true}) {
        SCOPED_TRACE(produccion ? "release" : "development");
        // Set before start_config(), because startup decides which options it knows. In a
        // production build the development options read as absent and are reported as unknown.
        engine::OS::set_feature("produccion", produccion);
        EXPECT_EQ(GameConfig::desarrollo(), !produccion);
        engine::LogCapture log;
        // Drops the previous pass's tree, and the config in it, before a new one starts under the
        // other build kind.
        tree.reset();
        GameConfig* config = start_config();
        EXPECT_EQ(config->arg("user"), produccion ? "" : "ana");
        EXPECT_EQ(config->arg("auto"), produccion ? "" : "1");
        EXPECT_EQ(config->arg("idioma"), "en") << "a player's option stays";
        EXPECT_EQ(log.contains("Opción desconocida: --user=ana"), produccion);
        EXPECT_FALSE(log.contains("--idioma"));
    }
}

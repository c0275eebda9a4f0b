// The login screen in a real window, in both languages, on a desktop and in the touch layout at
// its interface scale. Checked for what each shows, not pixel by pixel; TOLVANE_CAPTURAS names a
// folder to keep the pictures in for a look.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/core/text_format.h"
#include "engine/gui/button.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/gui/scroll_container.h"
#include "engine/io/paths.h"
#include "engine/io/translation.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "screens/login.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/image_checks.h"
#include "tests/support/test_env.h"

using namespace engine;
using tolvane::Estilo;
using tolvane::Login;

namespace {

// Opens the login scene four times in one window, pairing two languages with two layouts. A pass
// puts its options in the process arguments, builds a new tree with the services the screen uses,
// opens the scene and draws it. It then checks the texts, the laid-out rectangles and the picture
// against the measures the screen itself publishes. Rectangles are in interface units while the
// picture and SIZE are in window pixels, so positions are multiplied by the scale of the case
// before the two are compared.
constexpr Vector2i SIZE{1280, 800};

class LoginPantallaTest : public test_support::GuiWindowTest {
protected:
    // The roots are set before the window opens: user files go to a temporary folder, and assets
    // come from the source tree.
    void SetUp() override {
        Paths::set_user_root(user.path());
        Paths::set_res_root(test_support::source_dir() / "assets");
        TranslationServer::clear();
        open_gui_window("login", SIZE);
        Login::registrar();
    }
    // The scene registration and the arguments are process-wide, so they are undone here for the
    // tests that run later.
    void TearDown() override {
        GuiWindowTest::TearDown();
        SceneRegistry::unregister_scene(Login::ESCENA);
        OS::set_args_for_test({});
    }

    test_support::TempDir user;
};

// Nothing listens at this address: the screen keeps saying where it connects.
constexpr const char* SIN_SERVIDOR = "ws://127.0.0.1:9";

TEST_F(LoginPantallaTest, SpanishAndEnglishOnADesktopAndInTheTouchLayout) {
    // Without a renderer no picture can be drawn, so the body returns before it builds a tree.
    if (!_renderer) return;
    struct Caso {
        const char* nombre;
        std::vector<std::string> opciones;
        float escala;
        const char* entrar;
    } casos[] = {
        {"login_es_1", {"--idioma=es"}, 1.0f, "Entrar"},
        {"login_en_1", {"--idioma=en"}, 1.0f, "Log in"},
        {"login_es_145", {"--idioma=es", "--tactil"}, 1.45f, "Entrar"},
        {"login_en_145", {"--idioma=en", "--tactil"}, 1.45f, "Log in"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<std::string> args = {"--", std::string("--servidor=") + SIN_SERVIDOR};
        args.insert(args.end(), c.opciones.begin(), c.opciones.end());
        // The arguments must be in place before the services are created, because the language and
        // the scale checked below come from them.
        OS::set_args_for_test(args);
        // The interface was built on a reference to the tree, so it has to go first.
        _gui.reset();
        _tree.reset();  // one tree at a time
        _tree = std::make_unique<SceneTree>();
        _gui = std::make_unique<WindowedGui>(*_tree);
        _gui->set_window_size(SIZE);
        // The tree owns the node; this pointer is good only until the pass resets the tree.
        auto* config = static_cast<tolvane::GameConfig*>(
            _tree->root()->add_child(std::make_unique<tolvane::GameConfig>()));
        _tree->root()->add_child(std::make_unique<tolvane::I18n>());
        _tree->root()->add_child(std::make_unique<Estilo>());
        _tree->root()->add_child(std::make_unique<tolvane::Protocol>());
        _tree->root()->add_child(std::make_unique<tolvane::MsgPack>());
        _tree->root()->add_child(std::make_unique<tolvane::GameClient>());
        _tree->root()->add_child(std::make_unique<tolvane::Session>());
        EXPECT_FLOAT_EQ(float(config->escala_ui()), c.escala);
        // The configuration only reports the scale, and the test applies it. At 1.45 the 1280 by
        // 800 window leaves about 883 by 552 units for the layout.
        _gui->set_content_scale(c.escala);
        ASSERT_TRUE(_tree->change_scene(Login::ESCENA));
        Image shot = draw_frame(3);
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            EXPECT_TRUE(shot.save_png("user://" + std::string(c.nombre) + ".png"));
            Paths::set_user_root(user.path());
        }

        auto* login = dynamic_cast<Login*>(_tree->current_scene());
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->entrar()->get_text(), c.entrar);
        const bool movil = c.escala > 1.0f;
        EXPECT_EQ(login->movil(), movil);
        const Login::Medidas& m = movil ? Login::MEDIDAS_MOVIL : Login::MEDIDAS_ESCRITORIO;
        const Rect2 entrar = login->entrar()->get_global_rect();
        EXPECT_FLOAT_EQ(entrar.size.y, m.alto_entrar);
        EXPECT_GE(entrar.size.x, m.ancho);
        // The whole form fits the window across, centred.
        const float izquierda = entrar.position.x * c.escala;
        const float derecha = (entrar.position.x + entrar.size.x) * c.escala;
        EXPECT_GT(izquierda, 0.0f);
        EXPECT_LT(derecha, float(SIZE.x));
        // Equal margins make the left and right edges add up to the window width: 440 and 840 give
        // 1280. A difference of 4 allows a centre 2 pixels off.
        EXPECT_NEAR(izquierda + derecha, float(SIZE.x), 4.0f);
        // The main button is drawn in its gold.
        const Rect2 px{entrar.position * c.escala, entrar.size * c.escala};
        EXPECT_GT(test_support::count_pixels(shot, px, Estilo::ORO, 0.25f), 0);
        EXPECT_EQ(login->estado()->get_text(),
                  vformat(tolvane::t(Login::TXT_CONECTANDO), SIN_SERVIDOR));
        // The longer registration form scrolls above the footer, never under it.
        login->cambiar_modo();
        // Changing the mode alters the layout, so frames are drawn before new rectangles are read.
        draw_frame(2);
        // Climbs from the button to the nearest scroll container; without one the climb ends at
        // null, which the assertion reports.
        const Node* n = login->entrar();
        while (n && !dynamic_cast<const ScrollContainer*>(n)) n = n->get_parent();
        ASSERT_NE(n, nullptr);
        const Rect2 area = static_cast<const Control*>(n)->get_global_rect();
        EXPECT_LE(area.position.y + area.size.y, login->pie()->get_global_rect().position.y);
        _gui.reset();
        _tree.reset();
    }
}

}  // namespace

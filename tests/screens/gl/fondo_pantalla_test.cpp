// The forest backdrop behind the login screen in a real window: sky above, ground and trees
// below, the form on top. Checked for what it shows, not pixel by pixel; TOLVANE_CAPTURAS names
// a folder to keep the picture in for a look.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/3d/camera_3d.h"
#include "engine/core/log.h"
#include "engine/gui/button.h"
#include "engine/io/paths.h"
#include "engine/io/translation.h"
#include "engine/platform/os.h"
#include "engine/render/render_3d.h"
#include "engine/scene/scene_registry.h"
#include "screens/fondo.h"
#include "screens/login.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/image_checks.h"
#include "tests/support/test_env.h"
#include "world/actors/cuerpo.h"

using namespace engine;
using tolvane::Estilo;
using tolvane::Fondo;
using tolvane::Login;

namespace {

constexpr Vector2i SIZE{1280, 720};

// The share of the band of rows [y0, y1) that is sky (blue leads red) or plants (green leads).
struct Reparto {
    double cielo = 0.0, verde = 0.0;
};
Reparto reparto(const Image& img, int y0, int y1) {
    int cielo = 0, verde = 0, total = 0;
    for (int y = y0; y < y1; y += 4)
        for (int x = 0; x < img.get_width(); x += 4) {
            const Color c = img.get_pixel(x, y);
            cielo += c.b > c.r + 0.05f;
            verde += c.g > c.r + 0.03f && c.g > c.b + 0.03f;
            ++total;
        }
    return {double(cielo) / total, double(verde) / total};
}

class FondoPantallaTest : public test_support::GuiWindowTest {
protected:
    void SetUp() override {
        Paths::set_user_root(user.path());
        Paths::set_res_root(test_support::source_dir() / "assets");
        TranslationServer::clear();
        if (!open_gui_window("fondo", SIZE)) return;
        Render3D::install();
        Login::registrar();
    }
    void TearDown() override {
        GuiWindowTest::TearDown();
        SceneRegistry::unregister_scene(Login::ESCENA);
        OS::set_args_for_test({});
    }

    test_support::TempDir user;
};

TEST_F(FondoPantallaTest, TheForestDriftsBehindTheLoginForm) {
    if (!_renderer) return;
    OS::set_args_for_test({"--", "--servidor=ws://127.0.0.1:9", "--idioma=es"});
    _tree->root()->add_child(std::make_unique<tolvane::GameConfig>());
    _tree->root()->add_child(std::make_unique<tolvane::I18n>());
    _tree->root()->add_child(std::make_unique<Estilo>());
    _tree->root()->add_child(std::make_unique<tolvane::Protocol>());
    _tree->root()->add_child(std::make_unique<tolvane::MsgPack>());
    _tree->root()->add_child(std::make_unique<tolvane::GameClient>());
    _tree->root()->add_child(std::make_unique<tolvane::Session>());
    auto* fondo = static_cast<Fondo*>(_tree->root()->add_child(std::make_unique<Fondo>()));
    ASSERT_TRUE(_tree->change_scene(Login::ESCENA));
    LogCapture log;
    draw_frame(4);  // the ground's pictures reach the GPU at its first draw
    Image shot = draw_frame(1);
    if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
        Paths::set_user_root(dir);
        EXPECT_TRUE(shot.save_png("user://fondo_login.png"));
        Paths::set_user_root(user.path());
    }
    // Nothing of the backdrop warns (nothing listens at the server's address: those may).
    for (const std::string& w : log.warnings())
        if (!w.starts_with("[WebSocket]") && !w.starts_with("[GameClient]")) ADD_FAILURE() << w;

    ASSERT_NE(fondo->camara(), nullptr);
    EXPECT_EQ(fondo->cuerpo(), nullptr);
    EXPECT_GT(fondo->t(), 0.0);
    // Sky and treetops over the top of the window, grass along the bottom.
    const Reparto arriba = reparto(shot, 0, SIZE.y / 8);
    const Reparto abajo = reparto(shot, SIZE.y * 7 / 8, SIZE.y);
    EXPECT_GT(arriba.cielo, 0.15);  // through the fog and between the trees
    EXPECT_GT(arriba.verde, 0.1);
    EXPECT_GT(abajo.verde, 0.08);
    // The form stays on top: its main button in its gold.
    auto* login = dynamic_cast<Login*>(_tree->current_scene());
    ASSERT_NE(login, nullptr);
    const Rect2 entrar = login->entrar()->get_global_rect();
    EXPECT_GT(test_support::count_pixels(shot, entrar, Estilo::ORO, 0.25f), 0);

    // Taken away, it leaves the plain background: no sky, no grass.
    fondo->quitar();
    const Image sin = draw_frame(2);
    EXPECT_EQ(_tree->root()->find_child(Fondo::ESCENA, false), nullptr);
    EXPECT_LT(reparto(sin, 0, SIZE.y / 8).cielo, 0.01);
    EXPECT_LT(reparto(sin, SIZE.y * 7 / 8, SIZE.y).verde, 0.01);
    EXPECT_GT(test_support::count_pixels(sin, entrar, Estilo::ORO, 0.25f), 0);
}

// The backdrop alone with a figure: once the camera has moved in, the figure stands in the
// middle of the picture.
TEST_F(FondoPantallaTest, TheCameraFramesTheFigureInTheMiddle) {
    if (!_renderer) return;
    OS::set_args_for_test({"--", "--idioma=es"});
    _tree->root()->add_child(std::make_unique<tolvane::GameConfig>());
    auto* fondo = static_cast<Fondo*>(_tree->root()->add_child(std::make_unique<Fondo>()));
    fondo->mostrar();
    draw_frame(2);
    fondo->personaje("guardian");
    const Image con = draw_frame(90);  // 1.5 s: all the way in
    if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
        Paths::set_user_root(dir);
        EXPECT_TRUE(con.save_png("user://fondo_figura.png"));
        Paths::set_user_root(user.path());
    }
    ASSERT_NE(fondo->cuerpo(), nullptr);
    EXPECT_DOUBLE_EQ(fondo->cerca(), 1.0);
    // The figure's feet and head project into the middle third across, and it is tall there.
    Camera3D* cam = fondo->camara();
    const Vector3 pies = fondo->cuerpo()->get_global_position();
    const Vector2 p = cam->unproject_position(pies, Vector2(SIZE));
    const Vector2 c = cam->unproject_position(pies + Vector3(0.0f, 1.8f, 0.0f), Vector2(SIZE));
    EXPECT_GT(p.x, SIZE.x / 3.0f);
    EXPECT_LT(p.x, SIZE.x * 2.0f / 3.0f);
    EXPECT_GT(p.y - c.y, SIZE.y / 5.0f);
    // Drawn there: the column between head and feet differs from the same frame without it.
    fondo->cuerpo()->set_visible(false);
    const Image antes = draw_frame(0);
    int cambiados = 0, total = 0;
    for (int y = int(c.y); y < int(p.y); y += 3)
        for (int x = int(p.x) - 12; x <= int(p.x) + 12; x += 3) {
            if (x < 0 || y < 0 || x >= SIZE.x || y >= SIZE.y) continue;
            cambiados +=
                test_support::color_distance(con.get_pixel(x, y), antes.get_pixel(x, y)) > 0.15f;
            ++total;
        }
    ASSERT_GT(total, 0);
    EXPECT_GT(double(cambiados) / total, 0.5);
}

}  // namespace

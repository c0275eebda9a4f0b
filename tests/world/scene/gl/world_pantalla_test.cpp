// The world scene in a real window: after entry the camera looks down at the player, who stands
// in the middle of the picture on the zone's ground. Checked for what shows, not pixel by pixel.

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <thread>

#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/3d/scene_template.h"
#include "engine/core/clock.h"
#include "engine/io/paths.h"
#include "engine/io/translation.h"
#include "engine/platform/os.h"
#include "engine/render/render_3d.h"
#include "engine/scene/scene_registry.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/test_env.h"
#include "tests/support/ws_test_peer.h"
#include "world/scene/world.h"
#include "world/scenery/velo.h"

using namespace engine;
using tolvane::Protocol;
using tolvane::World;

namespace {

// The boxes measured below are fixed in pixels, so another size changes how much of the scene they
// cover and the counts with it.
constexpr Vector2i SIZE{320, 200};

// Mean colour of a box whose x1 and y1 are left out. The box must hold at least one pixel, as the
// sums are divided by their number.
Color media(const Image& img, int x0, int y0, int x1, int y1) {
    double s[3] = {0, 0, 0};
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x, ++n) {
            const Color c = img.get_pixel(x, y);
            s[0] += c.r, s[1] += c.g, s[2] += c.b;
        }
    return Color(float(s[0] / n), float(s[1] / n), float(s[2] / n));
}

// Pixels of the box further than `tol` (sum of channels) from `c`.
int distintos(const Image& img, int x0, int y0, int x1, int y1, const Color& c, float tol) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            const Color p = img.get_pixel(x, y);
            // The sum is compared before it is added, so each pixel adds 1 or 0. Grey 0.5 against
            // 0.4 differs by 0.3 and counts at a tolerance of 0.25.
            n += std::abs(p.r - c.r) + std::abs(p.g - c.g) + std::abs(p.b - c.b) > tol;
        }
    return n;
}

// Runs the real client and world scene against a WebSocket peer in the same process; cuadros()
// keeps both ends moving.
class WorldPantallaTest : public test_support::GlWindowTest {
protected:
    void SetUp() override {
        Clock::use_manual();
        Paths::set_user_root(user.path());
        Paths::set_res_root(test_support::source_dir() / "assets");
        TranslationServer::clear();
        // Without a window `_renderer` is null and `client` is never set, which is why the test
        // looks at the renderer first.
        if (!open_window("mundo", SIZE)) return;
        Render3D::install();
        SceneTemplate::register_formats();
        tolvane::Velo::declarar_globales();
        // In place before the service nodes are added, so they start with the peer's address and
        // Spanish texts.
        OS::set_args_for_test({"--", "--servidor=" + peer.url(), "--idioma=es"});
        Node* root = _tree->root();
        root->add_child<tolvane::GameConfig>();
        root->add_child<tolvane::I18n>();
        root->add_child<Protocol>();
        root->add_child<tolvane::MsgPack>();
        client = root->add_child<tolvane::GameClient>();
        root->add_child<tolvane::Session>();
        // The scene registry is static: TearDown takes the entry out again.
        World::registrar();
    }
    void TearDown() override {
        // The nodes go first, while the window they drew in still stands; the base takes that down
        // afterwards.
        _tree.reset();
        SceneRegistry::unregister_scene(World::ESCENA);
        GlWindowTest::TearDown();
        OS::set_args_for_test({});
    }
    void cuadros(int n) {
        for (int i = 0; i < n; ++i) {
            peer.poll();
            Clock::advance(1.0 / 60.0);
            _tree->frame(1.0 / 60.0);
            // The game's clock is moved by hand, but the socket needs real time, so each frame
            // also waits a moment for the messages to travel.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    test_support::TempDir user;
    test_support::WsTestPeer peer;
    std::unique_ptr<SceneTree> _tree = std::make_unique<SceneTree>();
    tolvane::GameClient* client = nullptr;
};

}  // namespace

TEST_F(WorldPantallaTest, ThePlayerStandsInTheMiddleOfThePicture) {
    if (!_renderer) return;
    ASSERT_TRUE(peer.is_listening());
    client->connect_to_server();
    // Frames of zero length let the client make its connection without the game's time advancing.
    ASSERT_TRUE(
        peer.pump_until([&] { return peer.connection_count() > 0; }, [&] { _tree->frame(0.0); }));
    const Dictionary zona{
        {"zone", "prueba"},
        {"name", "Claro"},
        {"size", Array{60.0, 60.0}},
        {"eid", 7},
        {"pos", Array{0.0, 0.0, 0.0}},
        {"tuning", Dictionary{{"speed", 6.0}}},
        {"char", Dictionary{{"name", "Rocío"}, {"class", "guardian"}}},
    };
    // With a single client the connection count is 1, which also serves as the number of its
    // connection.
    peer.send(peer.connection_count(), tolvane::MsgPack::get()->pack(Dictionary{
                                           {"event", Protocol::ENTER_ZONE}, {"data", zona}}));
    ASSERT_TRUE(peer.pump_until([&] { return peer.all_sent(); }));
    // The message has left the peer but the client still has to read it, so frames run before the
    // change to the world scene, which is built from that zone.
    cuadros(20);
    ASSERT_TRUE(_tree->change_scene(World::ESCENA));
    cuadros(10);
    auto* w = dynamic_cast<World*>(_tree->current_scene());
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(w->construida());
    _renderer->render_frame(*_tree);
    // Captured before present(), since the back buffer's contents are not guaranteed after a swap.
    Image shot = _renderer->capture_frame();
    _display->present();
    ASSERT_EQ(shot.get_width(), SIZE.x);
    // Looking down at 52 degrees the ground fills the picture; the player breaks it in the middle.
    const Color suelo = media(shot, 0, SIZE.y - 40, SIZE.x, SIZE.y);
    EXPECT_GT(suelo.r + suelo.g + suelo.b, 0.15f) << "not a black frame";
    // The same box in the middle and in a corner: the paving's joints show in both, the player
    // and the name plate only in the middle.
    const int cx = SIZE.x / 2, cy = SIZE.y / 2;
    // Columns 140 to 179 and rows 60 to 119. The corner box is also 40 by 60, so the two counts,
    // out of 2400 pixels each, can be compared directly.
    const int medio = distintos(shot, cx - 20, cy - 40, cx + 20, cy + 20, suelo, 0.25f);
    const int esquina = distintos(shot, 0, SIZE.y - 60, 40, SIZE.y, suelo, 0.25f);
    // The margin of 300 is an eighth of a box, so a few more joints in the middle than in the
    // corner are not enough to pass.
    EXPECT_GT(medio, esquina + 300)
        << "nothing stands in the middle: " << medio << " vs " << esquina;
}

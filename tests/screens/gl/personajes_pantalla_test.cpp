// The character screen in a real window, in both languages, on a desktop and in the touch layout
// at its interface scale, once with characters (list view) and once without (create view).
// Checked for sizes and what shows, not pixel by pixel; TOLVANE_CAPTURAS names a folder to keep
// the pictures in for a look.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/gui/button.h"
#include "engine/gui/font.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/io/paths.h"
#include "engine/io/translation.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/scene_tree.h"
#include "screens/personajes.h"
#include "tests/support/gl_window_test.h"
#include "tests/support/image_checks.h"
#include "tests/support/test_env.h"
#include "tests/support/ws_test_peer.h"

using namespace engine;
using tolvane::Estilo;
using tolvane::Personajes;

namespace {

// Shows the character screen in a real window with its data coming from a local WebSocket peer. A
// pass builds the services, connects the client, serves the welcome and the character list, and
// only then opens the scene, so the screen has to fill itself from what the services kept. The
// view follows from the list: characters give the list view, an empty list the create view. Sizes
// are compared in interface units, and positions are multiplied by the scale where they meet the
// window or the picture.
constexpr Vector2i SIZE{1280, 800};

// Whether a label or a field shows its whole text: a clipped line loses its end unseen.
bool cabe(const Control* c, const std::string& texto) {
    const std::shared_ptr<Font> font = c->get_theme_font("font");
    // Without a font the width can't be measured, so the text counts as not fitting and the check
    // fails.
    if (!font) return false;
    // Text and control are both measured in interface units, so the scale plays no part here.
    const float ancho = font->get_string_size(texto, c->get_theme_font_size("font_size")).x;
    return ancho <= c->get_size().x;
}

// One entry of the "chars" array in the character list message.
Dictionary pj(int64_t id, const char* nombre, const char* clase, int64_t nivel) {
    return Dictionary{{"id", id}, {"name", nombre}, {"class", clase}, {"level", nivel}};
}

// Adds a listening peer to the window fixture. The peer lives for the whole test, while the client
// is built again in each pass.
class PersonajesPantallaTest : public test_support::GuiWindowTest {
protected:
    void SetUp() override {
        Paths::set_user_root(user.path());
        Paths::set_res_root(test_support::source_dir() / "assets");
        TranslationServer::clear();
        open_gui_window("personajes", SIZE);
        Personajes::registrar();
    }
    void TearDown() override {
        GuiWindowTest::TearDown();
        SceneRegistry::unregister_scene(Personajes::ESCENA);
        OS::set_args_for_test({});
    }

    // Sends one event to the newest connection, whose number is the current count, so a later pass
    // doesn't write to the client of an earlier one. It packs through the MsgPack node, so the
    // tree must already hold one.
    void serve(const std::string& event, const Dictionary& data) {
        peer.send(peer.connection_count(),
                  tolvane::MsgPack::get()->pack(Dictionary{{"event", event}, {"data", data}}));
        ASSERT_TRUE(peer.pump_until([&] { return peer.all_sent(); }));
        // An empty send queue only says that the peer has written its bytes. The client still has
        // to read and handle them in its frames, hence twenty rounds with a short pause.
        for (int i = 0; i < 20; ++i) {
            peer.poll();
            _tree->frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }

    test_support::TempDir user;
    test_support::WsTestPeer peer;
};

TEST_F(PersonajesPantallaTest, SpanishAndEnglishOnADesktopAndInTheTouchLayout) {
    if (!_renderer) return;
    ASSERT_TRUE(peer.is_listening());
    // Four cases cover both views in both languages and both layouts: the list appears in Spanish
    // on the desktop and in English on touch, the create view the other way round.
    struct Caso {
        const char* nombre;
        std::vector<std::string> opciones;
        float escala;
        bool con_personajes;
        const char* boton;  // "Jugar" or "Crear y jugar" as shown
    } casos[] = {
        {"personajes_es_1", {"--idioma=es"}, 1.0f, true, "Jugar"},
        {"personajes_en_1", {"--idioma=en"}, 1.0f, false, "Create and play"},
        {"personajes_es_145", {"--idioma=es", "--tactil"}, 1.45f, false, "Crear y jugar"},
        {"personajes_en_145", {"--idioma=en", "--tactil"}, 1.45f, true, "Play"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        std::vector<std::string> args = {"--", "--servidor=" + peer.url()};
        args.insert(args.end(), c.opciones.begin(), c.opciones.end());
        OS::set_args_for_test(args);
        // The interface holds a reference to the tree and so is released before it.
        _gui.reset();
        _tree.reset();  // one tree at a time
        _tree = std::make_unique<SceneTree>();
        _gui = std::make_unique<WindowedGui>(*_tree);
        _gui->set_window_size(SIZE);
        auto* config = static_cast<tolvane::GameConfig*>(
            _tree->root()->add_child(std::make_unique<tolvane::GameConfig>()));
        _tree->root()->add_child(std::make_unique<tolvane::I18n>());
        _tree->root()->add_child(std::make_unique<Estilo>());
        _tree->root()->add_child(std::make_unique<tolvane::Protocol>());
        _tree->root()->add_child(std::make_unique<tolvane::MsgPack>());
        auto* client = static_cast<tolvane::GameClient*>(
            _tree->root()->add_child(std::make_unique<tolvane::GameClient>()));
        _tree->root()->add_child(std::make_unique<tolvane::Session>());
        _gui->set_content_scale(c.escala);
        ASSERT_FLOAT_EQ(float(config->escala_ui()), c.escala);

        // The peer's count carries over from earlier passes, so a new connection shows as a count
        // above this one, not as a count of 1.
        const int antes = peer.connection_count();
        client->connect_to_server();
        // The client advances in the tree's frames, so they run while the peer is being polled.
        ASSERT_TRUE(peer.pump_until([&] { return peer.connection_count() > antes; },
                                    [&] { _tree->frame(0.0); }));
        serve(tolvane::Protocol::WELCOME,
              Dictionary{{"protocol", tolvane::Protocol::VERSION}, {"id", 1}});
        const Array chars =
            c.con_personajes ? Array{pj(1, "Aldara", "guardian", 12),
                                     pj(2, "Brisa", "arcanista", 27), pj(3, "Corvo", "tirador", 3)}
                             : Array{};
        // "max" equals the three characters of the list view, which fills the slots and disables
        // the button for a new one.
        serve(tolvane::Protocol::CHAR_LIST,
              Dictionary{{"chars", chars},
                         {"classes", Array{"guardian", "tirador", "arcanista", "clerigo"}},
                         {"max", int64_t(3)}});
        ASSERT_TRUE(_tree->change_scene(Personajes::ESCENA));
        Image shot = draw_frame(4);
        if (const char* dir = std::getenv("TOLVANE_CAPTURAS")) {
            Paths::set_user_root(dir);
            EXPECT_TRUE(shot.save_png("user://" + std::string(c.nombre) + ".png"));
            Paths::set_user_root(user.path());
        }

        auto* p = dynamic_cast<Personajes*>(_tree->current_scene());
        ASSERT_NE(p, nullptr);
        const bool movil = c.escala > 1.0f;
        EXPECT_EQ(p->movil(), movil);
        const Personajes::Medidas& m =
            movil ? Personajes::MEDIDAS_MOVIL : Personajes::MEDIDAS_ESCRITORIO;
        // The main button depends on the view, and so do the text and height expected of it.
        Button* principal = c.con_personajes ? p->jugar() : p->crear();
        EXPECT_EQ(principal->get_text(), c.boton);
        EXPECT_FLOAT_EQ(principal->get_global_rect().size.y,
                        c.con_personajes ? m.alto_jugar : m.alto_crear);
        if (c.con_personajes) {
            // An assertion, not an expectation, because the next line indexes the first card.
            ASSERT_EQ(p->tarjetas().size(), 3u);
            EXPECT_FLOAT_EQ(p->tarjetas()[0]->get_global_rect().size.y, m.alto_tarjeta);
            EXPECT_TRUE(p->nuevo()->is_disabled());  // three of three slots
            // Nothing has been clicked, so this also shows that the first character is selected on
            // opening.
            EXPECT_EQ(p->nombre()->get_text(), "Aldara");
            for (Button* tarjeta : p->tarjetas())
                for (const char* linea : {"Nombre", "Nivel"}) {
                    auto* l = dynamic_cast<Label*>(tarjeta->find_child(linea, true));
                    ASSERT_NE(l, nullptr);
                    EXPECT_TRUE(cabe(l, l->get_text())) << l->get_text();
                }
        } else {
            ASSERT_EQ(p->tarjetas_clase().size(), 4u);
            // The class card's measure is a lower bound, unlike the fixed height of a character
            // card.
            EXPECT_GE(p->tarjetas_clase()[0].second->get_global_rect().size.y, m.alto_clase);
            // The field is empty at this point, so the placeholder is the text on show.
            EXPECT_TRUE(cabe(p->campo(), p->campo()->get_placeholder()))
                << p->campo()->get_placeholder();
        }
        // Everything fits the window, and the main button is drawn in its gold.
        const Rect2 r = principal->get_global_rect();
        // The bottom edge in window pixels: at 1.45 the button has to end by about 551 units to
        // stay within 800.
        EXPECT_LE((r.position.y + r.size.y) * c.escala, float(SIZE.y));
        const Rect2 px{r.position * c.escala, r.size * c.escala};
        EXPECT_GT(test_support::count_pixels(shot, px, Estilo::ORO, 0.25f), 0);
        _gui.reset();
        _tree.reset();
    }
}

}  // namespace

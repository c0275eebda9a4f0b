// The login screen as the boot screen opens it: the form, the connection it opens (or finds
// open), the welcome and the server's answers, and the version footer.

#include "screens/login.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/game_client.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/gui/button.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/scene/scene_registry.h"
#include "tests/core/core_fixture.h"
#include "tests/support/ws_test_peer.h"

namespace {

using engine::Dictionary;
using tolvane::GameClient;
using tolvane::Login;
using tolvane::MsgPack;
using tolvane::Protocol;

class LoginTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(peer.is_listening());
        Login::registrar();
        engine::SceneRegistry::register_scene(
            Login::PERSONAJES, [] { return std::make_unique<engine::Node>("Personajes"); });
    }
    void TearDown() override {
        engine::SceneRegistry::unregister_scene(Login::ESCENA);
        engine::SceneRegistry::unregister_scene(Login::PERSONAJES);
        CoreFixture::TearDown();
    }

    // The services the screen uses, in the program's order, speaking to this server.
    void iniciar(const std::string& servidor) {
        options({"--servidor=" + servidor, "--idioma=es"});
        start_i18n();
        tree->root()->add_child(std::make_unique<Protocol>());
        tree->root()->add_child(std::make_unique<MsgPack>());
        client = static_cast<GameClient*>(tree->root()->add_child(std::make_unique<GameClient>()));
        session = static_cast<tolvane::Session*>(
            tree->root()->add_child(std::make_unique<tolvane::Session>()));
    }

    Login* abrir() {
        if (!tree) iniciar(peer.url());
        EXPECT_TRUE(tree->change_scene(Login::ESCENA));
        tree->frame(0.0);
        return dynamic_cast<Login*>(tree->current_scene());
    }
    Login* pantalla() { return dynamic_cast<Login*>(tree->current_scene()); }
    std::string estado() { return pantalla() ? pantalla()->estado()->get_text() : "(gone)"; }

    bool pump(const std::function<bool()>& done) {
        return peer.pump_until(done, [&] { tree->frame(0.0); });
    }
    void settle() {
        for (int i = 0; i < 30; ++i) {
            peer.poll();
            tree->frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void serve(const std::string& event, const Dictionary& data = {}) {
        peer.send(peer.connection_count(),
                  MsgPack::get()->pack(Dictionary{{"event", event}, {"data", data}}));
        ASSERT_TRUE(peer.pump_until([&] { return peer.all_sent(); }));
        settle();
    }
    void welcome(int64_t protocol = Protocol::VERSION) {
        serve(Protocol::WELCOME, Dictionary{{"protocol", protocol}, {"id", 1}});
    }
    std::vector<Dictionary> received() {
        std::vector<Dictionary> out;
        for (const auto& m : peer.messages())
            out.push_back(MsgPack::get()->unpack(m.data).to_dictionary());
        return out;
    }

    test_support::WsTestPeer peer;
    GameClient* client = nullptr;
    tolvane::Session* session = nullptr;
};

TEST_F(LoginTest, BuildsTheFormConnectsAndWaitsForTheUser) {
    Login* login = abrir();
    ASSERT_NE(login, nullptr);
    EXPECT_EQ(estado(), "Conectando a " + peer.url() + "…");
    EXPECT_EQ(login->usuario()->get_placeholder(), "Usuario");
    EXPECT_EQ(login->clave()->get_placeholder(), "Contraseña");
    EXPECT_TRUE(login->clave()->is_secret());
    EXPECT_EQ(login->entrar()->get_text(), "Entrar");
    EXPECT_EQ(login->pie()->get_text(), "v0.1.0 · build 1");
    EXPECT_FLOAT_EQ(login->pie()->get_modulate().a, 0.4f);

    ASSERT_TRUE(pump([&] { return client->is_online() && peer.connection_count() == 1; }));
    welcome();
    EXPECT_EQ(estado(), "Conectado.");
    EXPECT_TRUE(received().empty()) << "no stored token: it waits for the user";

    login->usuario()->set_text("  ana ");
    login->clave()->set_text(" secreta ");
    login->entrar()->pressed.emit();
    EXPECT_EQ(estado(), "…");
    ASSERT_TRUE(pump([&] { return !peer.messages().empty(); }));
    const Dictionary m = received().at(0);
    EXPECT_EQ(m.get("event", "").to_string(), Protocol::LOGIN);
    const Dictionary d = m.get("data", Dictionary()).to_dictionary();
    EXPECT_EQ(d.get("username", "").to_string(), "ana");
    EXPECT_EQ(d.get("password", "").to_string(), " secreta ") << "the password goes as typed";
}

TEST_F(LoginTest, ShowsTheServersAnswersAndGoesOnOnAuthOk) {
    iniciar(peer.url());
    ASSERT_TRUE(session->guardar_token("t0k3n"));
    abrir();
    ASSERT_TRUE(pump([&] { return client->is_online() && peer.connection_count() == 1; }));
    welcome();
    EXPECT_EQ(estado(), "Entrando con la sesión guardada…");
    ASSERT_TRUE(pump([&] { return !peer.messages().empty(); }));
    EXPECT_EQ(received().at(0).get("event", "").to_string(), Protocol::LOGIN_TOKEN);
    EXPECT_EQ(received().at(0).get("data", Dictionary()).to_dictionary().get("token", ""),
              engine::Variant("t0k3n"));

    serve(Protocol::AUTH_ERROR, Dictionary{{"reason", "bad_token"}});
    EXPECT_EQ(estado(), "Error: bad_token");
    serve(Protocol::AUTH_ERROR, Dictionary{});
    EXPECT_EQ(estado(), "Error: ");

    serve(Protocol::AUTH_OK, Dictionary{{"account_id", 7}, {"username", "ana"}});
    EXPECT_EQ(tree->current_scene_name(), Login::PERSONAJES);
}

TEST_F(LoginTest, ATokenOfAnotherServerIsNeverSent) {
    // A clone at this address must not get the token another server gave, nor one stored before
    // tokens carried their server.
    const std::vector<std::string> files = {
        "[cuenta]\ntoken=\"t0k3n\"\nservidor=\"wss://juego.otro.example/ws\"\n",
        "[cuenta]\ntoken=\"t0k3n\"\n",
    };
    iniciar(peer.url());
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        ASSERT_TRUE(engine::FileAccess::write_text(tolvane::Session::ARCHIVO, f));
        abrir();
        ASSERT_TRUE(pump([&] { return client->is_online(); }));
        welcome();
        EXPECT_EQ(estado(), "Conectado.");
        settle();
        EXPECT_TRUE(received().empty());
        client->disconnect_from_server();
        peer.clear_messages();
    }
}

TEST_F(LoginTest, ReopenedOnAnOpenConnectionActsAsOnWelcome) {
    abrir();
    ASSERT_TRUE(pump([&] { return client->is_online() && peer.connection_count() == 1; }));
    welcome();
    ASSERT_TRUE(tree->reload_current_scene());
    tree->frame(0.0);
    settle();
    EXPECT_EQ(estado(), "Conectado.");
    EXPECT_EQ(peer.connection_count(), 1) << "the open connection is kept";
    // The old instance's handlers went with it: one welcome changes one screen, once.
    welcome();
    EXPECT_EQ(estado(), "Conectado.");
}

TEST_F(LoginTest, AServerOfAnotherProtocolIsShownAsARefusal) {
    abrir();
    ASSERT_TRUE(pump([&] { return client->is_online() && peer.connection_count() == 1; }));
    welcome(Protocol::VERSION + 1);
    EXPECT_EQ(estado(), "Conexión rechazada: version_mismatch");
    EXPECT_TRUE(received().empty());
}

TEST_F(LoginTest, NoServerEndsInTheConnectionFailure) {
    int puerto;
    {
        test_support::WsTestPeer gone;
        puerto = gone.port();
    }
    iniciar("ws://127.0.0.1:" + std::to_string(puerto));
    abrir();
    // The connection's retries, 2 s apart on the manual clock.
    for (int i = 0; i < 400 && estado() != "No se pudo conectar al servidor."; ++i) {
        engine::Clock::advance(0.1);
        tree->frame(0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(estado(), "No se pudo conectar al servidor.");
}

}  // namespace

// The login screen as the boot screen opens it: the form, the connection it opens (or finds
// open), the welcome and the server's answers, registration, the development sign-in, the
// language and server choices, and the version footer.

#include "screens/login.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/estilo.h"
#include "core/game_client.h"
#include "core/game_config.h"
#include "core/i18n.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "core/session.h"
#include "engine/3d/node_3d.h"
#include "engine/core/log.h"
#include "engine/gui/button.h"
#include "engine/gui/check_box.h"
#include "engine/gui/gui.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/io/file_access.h"
#include "engine/platform/os.h"
#include "engine/scene/scene_registry.h"
#include "screens/fondo.h"
#include "screens/login_clave.h"
#include "tests/core/core_fixture.h"
#include "tests/support/ws_test_peer.h"

namespace {

using engine::Dictionary;
using tolvane::GameClient;
using tolvane::Login;
using tolvane::MsgPack;
using tolvane::Protocol;

// Drives the login screen without a window against a local WebSocket peer that plays the server.
// Tests call iniciar for particular options or let abrir start the services, then wait for the
// connection, send the welcome and look at the status text and the messages that reached the peer.
// Both ends run in this one thread, so nothing moves unless a helper polls the peer and runs tree
// frames. The order matters: the welcome goes to a numbered connection, so the peer must have
// accepted it first.
class LoginTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(peer.is_listening());
        Login::registrar();
        // A bare node takes the place of the character screen, so moving on after sign-in can be
        // checked by scene name alone.
        engine::SceneRegistry::register_scene(
            Login::PERSONAJES, [] { return std::make_unique<engine::Node>("Personajes"); });
    }
    void TearDown() override {
        engine::SceneRegistry::unregister_scene(Login::ESCENA);
        engine::SceneRegistry::unregister_scene(Login::PERSONAJES);
        CoreFixture::TearDown();
    }

    // The services the screen uses, in the program's order, speaking to this server.
    void iniciar(const std::string& servidor, std::vector<std::string> mas = {}) {
        // The server and the language go in front of the caller's options. The language is fixed
        // to Spanish, which is why the expected texts are in Spanish.
        mas.insert(mas.begin(), {"--servidor=" + servidor, "--idioma=es"});
        options(mas);
        start_i18n();
        tree->root()->add_child(std::make_unique<Protocol>());
        tree->root()->add_child(std::make_unique<MsgPack>());
        // The tree owns both nodes; client and session point into it and are replaced when iniciar
        // runs again after a tree reset.
        client = static_cast<GameClient*>(tree->root()->add_child(std::make_unique<GameClient>()));
        session = static_cast<tolvane::Session*>(
            tree->root()->add_child(std::make_unique<tolvane::Session>()));
    }

    // Starts the services with the default options only if no tree exists yet, so a test that
    // needs other options calls iniciar first. The frame has zero length and adds no time to the
    // screen's delays.
    Login* abrir() {
        if (!tree) iniciar(peer.url());
        EXPECT_TRUE(tree->change_scene(Login::ESCENA));
        tree->frame(0.0);
        return dynamic_cast<Login*>(tree->current_scene());
    }
    // Looked up anew on each call, because a reload replaces the instance; it gives null once
    // another scene is current.
    Login* pantalla() { return dynamic_cast<Login*>(tree->current_scene()); }
    // With the screen gone this gives a marker text, so a comparison fails readably instead of
    // reading through null.
    std::string estado() { return pantalla() ? pantalla()->estado()->get_text() : "(gone)"; }

    // Polls the peer and runs a client frame in turn until the condition holds. A false result
    // means it never did, so callers assert it.
    bool pump(const std::function<bool()>& done) {
        return peer.pump_until(done, [&] { tree->frame(0.0); });
    }
    // For checks that nothing more happens: there is no condition to wait for, so it runs a fixed
    // thirty rounds and gives a late message time to show up.
    void settle() {
        for (int i = 0; i < 30; ++i) {
            peer.poll();
            tree->frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Sends to the newest connection and lets the client handle the event before returning, so a
    // test can read the status on the next line.
    void serve(const std::string& event, const Dictionary& data = {}) {
        peer.send(peer.connection_count(),
                  MsgPack::get()->pack(Dictionary{{"event", event}, {"data", data}}));
        ASSERT_TRUE(peer.pump_until([&] { return peer.all_sent(); }));
        settle();
    }
    // Uses the client's own protocol version by default; passing another one brings about the
    // refusal.
    void welcome(int64_t protocol = Protocol::VERSION) {
        serve(Protocol::WELCOME, Dictionary{{"protocol", protocol}, {"id", 1}});
    }
    // Unpacks what the peer has collected since its messages were last cleared, in the order it
    // holds them. It needs the MsgPack node of a live tree.
    std::vector<Dictionary> received() {
        std::vector<Dictionary> out;
        for (const auto& m : peer.messages())
            out.push_back(MsgPack::get()->unpack(m.data).to_dictionary());
        return out;
    }

    // Belongs to the fixture and not to the tree, so it keeps its port, connection count and
    // messages when a test resets the tree.
    test_support::WsTestPeer peer;
    GameClient* client = nullptr;
    tolvane::Session* session = nullptr;
};

TEST_F(LoginTest, BuildsTheFormConnectsAndWaitsForTheUser) {
    Login* login = abrir();
    ASSERT_NE(login, nullptr);
    // Read before any pumping, so the address is on show while the connection is still being made.
    EXPECT_EQ(estado(), "Conectando a " + peer.url() + "…");
    EXPECT_EQ(login->usuario()->get_placeholder(), "Usuario");
    EXPECT_EQ(login->clave()->get_placeholder(), "Contraseña");
    EXPECT_TRUE(login->clave()->is_secret());
    EXPECT_EQ(login->entrar()->get_text(), "Entrar");
    EXPECT_EQ(login->pie()->get_text(), "v0.1.0 · build 1");
    EXPECT_FLOAT_EQ(login->pie()->get_modulate().a, 0.4f);

    // Both ends are checked: the client may be online before the peer has counted the connection,
    // and welcome() uses that count as the address.
    ASSERT_TRUE(pump([&] { return client->is_online() && peer.connection_count() == 1; }));
    welcome();
    EXPECT_EQ(estado(), "Conectado.");
    EXPECT_TRUE(received().empty()) << "no stored token: it waits for the user";

    // Spaces around both values tell the two rules apart: the user name goes out trimmed as "ana",
    // the password with its spaces.
    login->usuario()->set_text("  ana ");
    login->clave()->set_text(" secreta ");
    login->entrar()->pressed.emit();
    // No frame has run since the press, so the handler itself sets the waiting text.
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
    // Stored before the screen opens and through the session, so the token belongs to the server
    // in use and may be sent.
    ASSERT_TRUE(session->guardar_token("t0k3n"));
    abrir();
    ASSERT_TRUE(pump([&] { return client->is_online() && peer.connection_count() == 1; }));
    welcome();
    EXPECT_EQ(estado(), "Entrando con la sesión guardada…");
    ASSERT_TRUE(pump([&] { return !peer.messages().empty(); }));
    // No button was pressed: the welcome alone makes the screen send the stored token.
    EXPECT_EQ(received().at(0).get("event", "").to_string(), Protocol::LOGIN_TOKEN);
    EXPECT_EQ(received().at(0).get("data", Dictionary()).to_dictionary().get("token", ""),
              engine::Variant("t0k3n"));

    serve(Protocol::AUTH_ERROR, Dictionary{{"reason", "bad_token"}});
    EXPECT_EQ(estado(), "La sesión guardada caducó. Entra con tu contraseña.");
    EXPECT_EQ(session->token(), "") << "a refused token is forgotten";
    // An error without a reason is still shown, with nothing after the colon.
    serve(Protocol::AUTH_ERROR, Dictionary{});
    EXPECT_EQ(estado(), "Error: ");

    serve(Protocol::AUTH_OK, Dictionary{{"account_id", 7}, {"username", "ana"}});
    // The frames run inside serve() are enough to complete the change of scene.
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
        // Leaves time for a token to arrive, so the empty list below means that none was sent.
        settle();
        EXPECT_TRUE(received().empty());
        // Closes the connection and clears the record, so the next file is tried on a connection
        // of its own with no old messages.
        client->disconnect_from_server();
        peer.clear_messages();
    }
}

TEST_F(LoginTest, ReopenedOnAnOpenConnectionActsAsOnWelcome) {
    abrir();
    ASSERT_TRUE(pump([&] { return client->is_online() && peer.connection_count() == 1; }));
    welcome();
    // Replaces the screen while the client stays connected. No second welcome is sent before the
    // status check, so the new instance has to work from the connection it finds.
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
    // One version above the client's own is enough for a mismatch.
    welcome(Protocol::VERSION + 1);
    EXPECT_EQ(estado(), "Conexión rechazada: version_mismatch");
    EXPECT_TRUE(received().empty());
}

TEST_F(LoginTest, NoServerEndsInTheConnectionFailure) {
    int puerto;
    {
        // Takes a port and gives it up at the end of the block, which leaves an address where this
        // peer no longer listens.
        test_support::WsTestPeer gone;
        puerto = gone.port();
    }
    iniciar("ws://127.0.0.1:" + std::to_string(puerto));
    abrir();
    // The connection's retries, 2 s apart on the manual clock.
    for (int i = 0; i < 400 && estado() != "No se pudo conectar al servidor."; ++i) {
        // The clock and the frame advance by the same 0.1 s. Up to 400 rounds give 40 s of manual
        // time for the retries, while the 1 ms sleeps let real socket failures arrive.
        engine::Clock::advance(0.1);
        tree->frame(0.1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(estado(), "No se pudo conectar al servidor.");
}

// Every reason the server may give has its own text; anything else is shown as it came.
TEST_F(LoginTest, EachRefusalShowsItsTextAndTheFormStays) {
    Login* login = abrir();
    ASSERT_TRUE(pump([&] { return client->is_online(); }));
    welcome();
    login->usuario()->set_text("ana");
    const std::pair<const char*, const char*> casos[] = {
        {"bad_credentials", "Usuario o contraseña incorrectos."},
        {"taken", "Ese usuario ya existe."},
        {"email_taken", "Ese correo ya tiene una cuenta."},
        {"bad_username", "Usuario: 3-32 letras, números o _."},
        {"bad_email", "Correo no válido."},
        {"weak_password", "La contraseña necesita al menos 8 caracteres."},
        {"long_password", "Contraseña demasiado larga."},
        {"terms_required", "Tienes que aceptar los términos."},
        {"rate_limited", "Demasiados intentos. Espera un poco."},
        {"banned", "Cuenta suspendida."},
        {"bad_token", "La sesión guardada caducó. Entra con tu contraseña."},
        {"Nuevo_Motivo", "Error: Nuevo_Motivo"},
        {"", "Error: "},
    };
    // Ties the table to the screen's own list: its 11 reasons plus the unknown and the empty one
    // make 13 rows. A reason added there without a row here stops the build.
    static_assert(std::size(casos) == Login::ERRORES.size() + 2);
    for (const auto& [razon, texto] : casos) {
        serve(Protocol::AUTH_ERROR, Dictionary{{"reason", razon}});
        EXPECT_EQ(estado(), texto) << razon;
    }
    // After all the refusals the typed name is still there and the form hasn't changed mode.
    EXPECT_EQ(login->usuario()->get_text(), "ana");
    EXPECT_FALSE(login->modo_registro());
    EXPECT_TRUE(received().empty()) << "no refusal sends anything";
}

TEST_F(LoginTest, RegistrationModeSendsTheWholeFormAndSwitchesBackKeepingIt) {
    Login* login = abrir();
    ASSERT_TRUE(pump([&] { return client->is_online(); }));
    welcome();
    EXPECT_FALSE(login->correo()->is_visible());
    EXPECT_FALSE(login->terminos()->is_visible());
    // Remembering is on by default, so the test turns it off below to see the choice reach the
    // message.
    EXPECT_TRUE(login->recordar()->is_pressed());
    EXPECT_EQ(login->cambiar()->get_text(), "Crear cuenta nueva");

    login->usuario()->set_text(" bea ");
    login->clave()->set_text("clave larga");
    login->cambiar()->pressed.emit();
    EXPECT_TRUE(login->correo()->is_visible());
    EXPECT_TRUE(login->terminos()->is_visible());
    EXPECT_FALSE(login->terminos()->is_pressed());
    EXPECT_EQ(login->entrar()->get_text(), "Crear cuenta");
    EXPECT_EQ(login->cambiar()->get_text(), "Ya tengo cuenta");
    login->correo()->set_text(" bea@casa.test ");
    login->recordar()->set_pressed(false);
    login->clave()->text_submitted.emit(login->clave()->get_text());  // Enter in the password
    ASSERT_TRUE(pump([&] { return !peer.messages().empty(); }));
    const Dictionary m = received().at(0);
    EXPECT_EQ(m.get("event", "").to_string(), Protocol::REGISTER);
    // The whole dictionary is compared, so an extra or missing field fails too. Name and e-mail
    // are trimmed, and unticked terms don't hold the form back: they go out as false.
    EXPECT_EQ(m.get("data", Dictionary()).to_dictionary(), (Dictionary{{"username", "bea"},
                                                                       {"password", "clave larga"},
                                                                       {"remember", false},
                                                                       {"email", "bea@casa.test"},
                                                                       {"terms", false}}));

    login->cambiar()->pressed.emit();
    EXPECT_FALSE(login->correo()->is_visible());
    EXPECT_FALSE(login->terminos()->is_visible());
    EXPECT_EQ(login->entrar()->get_text(), "Entrar");
    // Trimming applies to the message only; the field keeps its spaces.
    EXPECT_EQ(login->usuario()->get_text(), " bea ");
    EXPECT_EQ(login->clave()->get_text(), "clave larga");
}

// --user signs in with the development password; --auto registers the account once when it
// does not exist, and only from login mode.
TEST_F(LoginTest, AutoRegistersOnceAfterBadCredentials) {
    ::setenv(tolvane::LoginClave::VARIABLE, "clave-dev-123", 1);
    // The password comes from the environment variable set above, so it is not among the options.
    iniciar(peer.url(), {"--user=dev_ana", "--auto"});
    abrir();
    ASSERT_TRUE(pump([&] { return client->is_online(); }));
    welcome();
    // The welcome sets off the sign-in by itself, without a press.
    ASSERT_TRUE(pump([&] { return peer.messages().size() == 1; }));
    EXPECT_EQ(received().at(0).get("event", "").to_string(), Protocol::LOGIN);
    EXPECT_EQ(
        received().at(0).get("data", Dictionary()).to_dictionary(),
        (Dictionary{{"username", "dev_ana"}, {"password", "clave-dev-123"}, {"remember", true}}));

    // This is the refusal that makes --auto try a registration, with the same name and password.
    serve(Protocol::AUTH_ERROR, Dictionary{{"reason", "bad_credentials"}});
    ASSERT_TRUE(pump([&] { return peer.messages().size() == 2; }));
    const Dictionary r = received().at(1);
    EXPECT_EQ(r.get("event", "").to_string(), Protocol::REGISTER);
    const Dictionary d = r.get("data", Dictionary()).to_dictionary();
    // The e-mail is built from the user name and the development domain, and the terms are
    // accepted without a tick from the user.
    EXPECT_EQ(d.get("email", "").to_string(), std::string("dev_ana@") + Login::DOMINIO_DESARROLLO);
    EXPECT_EQ(d.get("terms", false), engine::Variant(true));
    EXPECT_EQ(d.get("password", "").to_string(), "clave-dev-123");
    EXPECT_TRUE(pantalla()->modo_registro());

    // Refused again, now in registration mode: shown, and nothing more is sent.
    serve(Protocol::AUTH_ERROR, Dictionary{{"reason", "bad_credentials"}});
    EXPECT_EQ(estado(), "Usuario o contraseña incorrectos.");
    settle();
    // Still two after the extra rounds, so a second refusal doesn't start a loop of registrations.
    EXPECT_EQ(peer.messages().size(), 2u);
    ::unsetenv(tolvane::LoginClave::VARIABLE);
}

TEST_F(LoginTest, AutoRegistersNothingOnAnotherRefusal) {
    // Opened before the services start, so it also catches what is logged while the sign-in is
    // prepared.
    engine::LogCapture log;
    iniciar(peer.url(), {"--user=dev_ana", "--auto"});
    abrir();
    ASSERT_TRUE(pump([&] { return client->is_online(); }));
    welcome();
    ASSERT_TRUE(pump([&] { return peer.messages().size() == 1; }));
    // No development password anywhere: the sign-in goes out, and the log says why it fails.
    EXPECT_TRUE(log.contains("--user=dev_ana sin clave de desarrollo"));
    // Being limited says nothing about whether the account exists, so --auto must not register
    // here.
    serve(Protocol::AUTH_ERROR, Dictionary{{"reason", "rate_limited"}});
    EXPECT_EQ(estado(), "Demasiados intentos. Espera un poco.");
    settle();
    EXPECT_EQ(peer.messages().size(), 1u);
    EXPECT_FALSE(pantalla()->modo_registro());
}

// A server of another protocol gets no sign-in of any kind.
TEST_F(LoginTest, AVersionMismatchSendsNoSignIn) {
    // The first case has only the stored token to send; the second adds a user name and --auto.
    const std::vector<std::vector<std::string>> casos = {{}, {"--user=dev_ana", "--auto"}};
    for (const auto& opciones : casos) {
        SCOPED_TRACE(opciones.size());
        // Drops the previous services before iniciar builds new ones; client and session are not
        // valid again until it returns.
        tree.reset();
        peer.clear_messages();
        iniciar(peer.url(), opciones);
        // Stored in both cases, so there is something the screen could send if it ignored the
        // mismatch.
        ASSERT_TRUE(session->guardar_token("t0k3n"));
        abrir();
        ASSERT_TRUE(pump([&] { return client->is_online(); }));
        welcome(Protocol::VERSION + 1);
        EXPECT_EQ(estado(), "Conexión rechazada: version_mismatch");
        settle();
        EXPECT_TRUE(received().empty());
    }
}

TEST_F(LoginTest, TheServerChooserStoresTheChoiceAndReconnects) {
    test_support::WsTestPeer otro;
    ASSERT_TRUE(otro.is_listening());
    iniciar(peer.url());
    // The chosen-server file, which --servidor would override.
    engine::OS::set_args_for_test({"--headless", "--", "--idioma=es"});
    // Stores the first peer as the chosen server, so the last step has a stored choice to remove.
    tolvane::GameConfig::get()->elegir_servidor(peer.url());
    tree->root()->add_child(std::make_unique<tolvane::Estilo>());
    Login* login = abrir();
    login->servidor()->pressed.emit();
    tree->frame(0.0);
    // The question is opened under the root, not necessarily inside the screen, so its field is
    // searched for by name from there.
    auto* campo = dynamic_cast<engine::LineEdit*>(tree->root()->find_child("Campo", true));
    ASSERT_NE(campo, nullptr) << "the question asks for the address";
    EXPECT_EQ(campo->get_placeholder(), std::string("wss://… o ") + Login::EJEMPLO_SERVIDOR);

    login->conectar_a(otro.url().substr(5));  // a bare host and port get the scheme
    EXPECT_EQ(estado(), "Conectando a " + otro.url() + "…");
    // The pump helper polls only the fixture's peer, so the second one is pumped directly.
    ASSERT_TRUE(
        otro.pump_until([&] { return otro.connection_count() == 1; }, [&] { tree->frame(0.0); }));
    // An empty answer deletes the stored choice and goes back to the built-in address.
    login->conectar_a("");
    EXPECT_FALSE(engine::FileAccess::exists(tolvane::GameConfig::ARCHIVO_SERVIDOR));
    EXPECT_EQ(estado(), std::string("Conectando a ") + tolvane::GameConfig::SERVER_URL + "…");
}

TEST_F(LoginTest, TheLanguageButtonsSwitchAndReloadOnlyForAnotherLanguage) {
    Login* login = abrir();
    ASSERT_EQ(login->idiomas().size(), tolvane::I18n::IDIOMAS.size());
    EXPECT_EQ(login->idiomas()[0]->get_text(), "ES");
    EXPECT_EQ(login->idiomas()[1]->get_text(), "EN");
    EXPECT_EQ(login->idiomas()[1]->get_tooltip_text(), "English");
    EXPECT_FALSE(login->idiomas()[0]->is_flat()) << "the current language is raised";
    EXPECT_TRUE(login->idiomas()[1]->is_flat());

    // Pressing the language already in use must keep the same instance, which the pointer
    // comparison shows.
    login->idiomas()[0]->pressed.emit();
    tree->frame(0.0);
    EXPECT_EQ(pantalla(), login) << "the language in use reloads nothing";

    login->idiomas()[1]->pressed.emit();
    tree->frame(0.0);
    ASSERT_NE(pantalla(), login);
    // The switch has replaced the screen, so login points to the old one and the texts are read
    // through pantalla().
    EXPECT_EQ(pantalla()->entrar()->get_text(), "Log in");
    EXPECT_EQ(pantalla()->usuario()->get_placeholder(), "Username");
    EXPECT_TRUE(pantalla()->idiomas()[0]->is_flat());
}

// --shot takes its picture and quits only with --quieto, after --shot-delay (3 s by default).
TEST_F(LoginTest, ShotWithQuietoQuitsAfterItsDelay) {
    // The rows with 2.9 and 3.1 s lie on either side of the default delay. A delay of "nan" falls
    // back to that default, and without --quieto even 5 s don't end the program.
    struct Caso {
        std::vector<std::string> opciones;
        double segundos;
        bool sale;
    } casos[] = {
        {{"--shot=x.png", "--quieto"}, 2.9, false},
        {{"--shot=x.png", "--quieto"}, 3.1, true},
        {{"--shot=x.png", "--quieto", "--shot-delay=0.5"}, 0.6, true},
        {{"--shot=x.png", "--quieto", "--shot-delay=nan"}, 3.1, true},
        {{"--shot=x.png"}, 5.0, false},
        // Outside the screenshots folder: refused, so the option stays off.
        {{"--shot=/tmp/x.png", "--quieto"}, 5.0, false},
        {{"--shot=../x.png", "--quieto"}, 5.0, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.opciones.back() + " " + std::to_string(c.segundos));
        tree.reset();
        engine::LogCapture log;
        iniciar(peer.url(), c.opciones);
        abrir();
        // Time passes only through these steps, so the delays are tested without waiting for them.
        // The clock and the frame get the same 0.1 s.
        for (double t = 0.0; t < c.segundos; t += 0.1) {
            engine::Clock::advance(0.1);
            tree->frame(0.1);
        }
        EXPECT_EQ(tree->quit_requested(), c.sale);
        // The message belongs to the moment of the picture, so it is expected exactly in the rows
        // that quit.
        EXPECT_EQ(log.contains("Sin ventana no hay captura"), c.sale) << "headless: no picture";
    }
}

// The live backdrop behind the form, without a figure: one left by the character screen goes.
TEST_F(LoginTest, ShowsTheBackdropWithoutAFigure) {
    iniciar(peer.url());
    // Added to the root and not to a scene, so it outlives the change to the login screen.
    auto* fondo =
        static_cast<tolvane::Fondo*>(tree->root()->add_child(std::make_unique<tolvane::Fondo>()));
    fondo->fijar_mapa(Dictionary());
    fondo->mostrar();
    tree->frame(0.0);
    fondo->personaje("tirador");
    // Shows that there is a figure to remove; otherwise the null check at the end would prove
    // nothing.
    ASSERT_NE(fondo->cuerpo(), nullptr);
    engine::Node3D* escena = fondo->escena();
    ASSERT_NE(abrir(), nullptr);
    EXPECT_EQ(fondo->escena(), escena);  // the same backdrop goes on
    EXPECT_EQ(fondo->cuerpo(), nullptr);
    // The key also has to be the one for no class, no equipment data and zero, so that it agrees
    // with the missing body.
    EXPECT_EQ(fondo->clave_cuerpo(), tolvane::Fondo::clave_de("", Dictionary(), 0));
}

}  // namespace

namespace {

// --escribir types into the user field as a player would: focus there, caret at the end.
TEST_F(LoginTest, EscribirTypesIntoTheUserField) {
    struct Caso {
        std::vector<std::string> opciones;
        const char* texto;
        // "Ñandú del sur" has 13 letters but 15 bytes in UTF-8, since Ñ and ú take two each; a
        // caret counted in bytes would fail here.
        int caret;  // in letters
        bool foco;
    } casos[] = {
        {{"--escribir=ana"}, "ana", 3, true},
        {{"--escribir=Ñandú del sur"}, "Ñandú del sur", 13, true},
        {{}, "", 0, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        tree.reset();
        iniciar(peer.url(), c.opciones);
        // Built after iniciar, which provides the tree, and before abrir, so that the field can
        // take focus as the screen opens. It is destroyed at the end of the pass, before the next
        // one resets the tree.
        engine::Gui gui(*tree);  // focus belongs to the tree's interface
        Login* login = abrir();
        ASSERT_NE(login, nullptr);
        EXPECT_EQ(login->usuario()->get_text(), c.texto);
        EXPECT_EQ(login->usuario()->get_caret_column(), c.caret);
        EXPECT_EQ(login->usuario()->has_focus(), c.foco);
        EXPECT_TRUE(received().empty()) << "typing sends nothing";
    }
}

}  // namespace

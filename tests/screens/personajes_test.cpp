// The character screen against a stand-in server: which view shows for which list, the pending
// creation, deletion and selection, the slot limit, and the entry's loading screen when the
// server refuses it, sends an empty zone or the connection drops.

#include "screens/personajes.h"

#include <gtest/gtest.h>

#include <chrono>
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
#include "engine/core/log.h"
#include "engine/gui/button.h"
#include "engine/gui/drag_area.h"
#include "engine/gui/label.h"
#include "engine/gui/line_edit.h"
#include "engine/scene/scene_registry.h"
#include "screens/carga.h"
#include "screens/fondo.h"
#include "tests/core/core_fixture.h"
#include "tests/support/ws_test_peer.h"

namespace {

using engine::Array;
using engine::Dictionary;
using tolvane::Carga;
using tolvane::GameClient;
using tolvane::MsgPack;
using tolvane::Personajes;
using tolvane::Protocol;

// No files: a preload has nothing to wait for.
class SinArchivos : public Carga::Fuente {
public:
    std::vector<std::string> modelos_de_zona(const std::string&) override { return {}; }
    std::vector<std::string> listar(const std::string&) override { return {}; }
    bool existe(const std::string&) override { return false; }
    bool en_cache(const std::string&) override { return false; }
};

// The level is always 3, which is the "nivel 3" that the subtitle checks expect. No look or
// equipment is set; a test that needs them adds them to the returned dictionary.
Dictionary pj(int64_t id, const std::string& nombre, const std::string& clase = "guardian") {
    return Dictionary{{"id", id}, {"name", nombre}, {"class", clase}, {"level", int64_t(3)}};
}

// Payload of a character list. The order of the classes matters: the screen starts on the first,
// guardian, and falls back to it for an unknown --clase. Only tirador has starter equipment, one
// weapon, so choosing it must give the figure exactly one piece.
Dictionary lista(const Array& chars, int64_t max = 4) {
    return Dictionary{
        {"chars", chars},
        {"classes", Array{"guardian", "tirador", "arcanista", "clerigo"}},
        {"starter", Dictionary{{"tirador", Dictionary{{"weapon", Array{"arco", 0}}}}}},
        {"max", max}};
}

// Depth first, the node itself before its children, so the first match in tree order wins and
// nullptr means that no button carries the text. The text is the translated one, so it depends on
// the language SetUp() fixes.
engine::Button* boton(engine::Node* n, const std::string& texto) {
    if (auto* b = dynamic_cast<engine::Button*>(n); b && b->get_text() == texto) return b;
    for (engine::Node* h : n->get_children())
        if (engine::Button* b = boton(h, texto)) return b;
    return nullptr;
}

// Sets up a connected client with its nodes in the tree and the peer as its server. A test opens
// the screen with abrir(), acts on it through signals or methods, then checks the messages the
// peer got and feeds the client further events with serve(). gtest builds a new fixture for each
// test, so message counts start at zero there, though they add up across the cases of a loop
// inside one test.
class PersonajesTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(peer.is_listening());
        Personajes::registrar();
        // A bare node is enough for the login scene; the sign-out test recognises it by its name.
        engine::SceneRegistry::register_scene(
            Personajes::LOGIN, [] { return std::make_unique<engine::Node>("Login"); });
        // The language is fixed because the tests compare the Spanish text on screen. The options
        // in mas are added before the nodes are created.
        std::vector<std::string> args = {"--servidor=" + peer.url(), "--idioma=es"};
        args.insert(args.end(), mas.begin(), mas.end());
        options(args);
        start_i18n();
        tree->root()->add_child(std::make_unique<Protocol>());
        tree->root()->add_child(std::make_unique<MsgPack>());
        // The tree owns these nodes; the members only point to them.
        client = static_cast<GameClient*>(tree->root()->add_child(std::make_unique<GameClient>()));
        session = static_cast<tolvane::Session*>(
            tree->root()->add_child(std::make_unique<tolvane::Session>()));
        tree->root()->add_child(std::make_unique<tolvane::Estilo>());
        carga = static_cast<Carga*>(tree->root()->add_child(std::make_unique<Carga>()));
        carga->fijar_fuente(std::make_unique<SinArchivos>());
        client->connect_to_server();
        // serve() addresses the newest connection, so the greeting has to wait until there is one.
        // Frames of 0.0 let the client work without moving the tree's time on.
        ASSERT_TRUE(peer.pump_until([&] { return peer.connection_count() > 0; },
                                    [&] { tree->frame(0.0); }));
        serve(Protocol::WELCOME, Dictionary{{"protocol", Protocol::VERSION}, {"id", 1}});
    }
    void TearDown() override {
        // Registrations are kept outside the fixture and would reach the next test if left in
        // place.
        engine::SceneRegistry::unregister_scene(Personajes::ESCENA);
        engine::SceneRegistry::unregister_scene(Personajes::LOGIN);
        engine::SceneRegistry::unregister_scene(Personajes::MUNDO);  // a test may register one
        CoreFixture::TearDown();
    }

    // The list is served before the scene changes, so the screen finds it in place when it opens.
    // Gives nullptr when the scene that came up is not a Personajes, which callers check first. A
    // loop over cases calls this again and must use the pointer it gets then.
    Personajes* abrir(const Dictionary& primera) {
        serve(Protocol::CHAR_LIST, primera);
        EXPECT_TRUE(tree->change_scene(Personajes::ESCENA));
        settle();
        return pantalla();
    }
    Personajes* pantalla() { return dynamic_cast<Personajes*>(tree->current_scene()); }

    void settle() {
        // Thirty frames of 1/60 s are half a second of tree time, though little more than 30 ms
        // may pass on the clock. The short sleep gives the sockets real time to carry data between
        // polls.
        for (int i = 0; i < 30; ++i) {
            peer.poll();
            tree->frame(1.0 / 60.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void serve(const std::string& event, const Dictionary& data = {}) {
        peer.send(peer.connection_count(),
                  MsgPack::get()->pack(Dictionary{{"event", event}, {"data", data}}));
        // A fatal check leaves only this function, not the test that called it. The settling
        // afterwards lets the client read the message and the screen react before the caller
        // looks.
        ASSERT_TRUE(peer.pump_until([&] { return peer.all_sent(); }));
        settle();
    }
    // The events the client sent, in order, with their payloads.
    std::vector<Dictionary> received() {
        std::vector<Dictionary> out;
        for (const auto& m : peer.messages())
            out.push_back(MsgPack::get()->unpack(m.data).to_dictionary());
        return out;
    }
    Dictionary last(const std::string& event) {
        // There is no early exit, so the latest match stays. An event that was not received gives
        // an empty dictionary, and the defaults the callers pass to get() then make their
        // comparison fail.
        Dictionary found;
        for (const Dictionary& m : received())
            if (m.get("event", "").to_string() == event)
                found = m.get("data", Dictionary()).to_dictionary();
        return found;
    }
    int count(const std::string& event) {
        int n = 0;
        // The comparison adds 1 or 0.
        for (const Dictionary& m : received()) n += m.get("event", "").to_string() == event;
        return n;
    }

    // Options of a test, set before SetUp.
    std::vector<std::string> mas;
    test_support::WsTestPeer peer;
    GameClient* client = nullptr;
    tolvane::Session* session = nullptr;
    Carga* carga = nullptr;
};

// --auto: what the screen sends by itself for a list, with the options given.
struct CasoAuto {
    // Becomes the suffix of the test's name, so it may hold letters, digits and underscores only.
    const char* nombre;
    std::vector<std::string> opciones;
    // Whether the list holds a character, with id 8, or is empty.
    bool con_personaje;
    const char* evento;  // "" when nothing is sent
    // Compared only when char_create is expected; the other cases leave it empty.
    const char* clase;   // of char_create
};

class PersonajesAutoTest : public PersonajesTest, public ::testing::WithParamInterface<CasoAuto> {
protected:
    void SetUp() override {
        // Has to come before the base SetUp(), which builds the command line from mas.
        mas = GetParam().opciones;
        PersonajesTest::SetUp();
    }
};

TEST_P(PersonajesAutoTest, CreatesOrEntersOnceAndNeverWhenQuiet) {
    const CasoAuto& c = GetParam();
    // The created name is built from this username: Pj plus its first 12 characters, exploradora_.
    serve(Protocol::AUTH_OK, Dictionary{{"username", "exploradora_del_norte"}, {"account_id", 4}});
    Personajes* p = abrir(lista(c.con_personaje ? Array{pj(8, "Nora")} : Array{}));
    ASSERT_NE(p, nullptr);
    settle();
    const std::string evento = c.evento;
    if (!evento.empty()) {
        ASSERT_TRUE(
            peer.pump_until([&] { return count(evento) == 1; }, [&] { tree->frame(1.0 / 60.0); }));
    }
    // Leaves time for a second message to turn up, so the counts below show that the event was
    // sent once, and in the quiet cases not at all.
    settle();
    // Both events are counted in every case, so sending the wrong one fails as well as sending
    // none.
    EXPECT_EQ(count(Protocol::CHAR_CREATE), evento == Protocol::CHAR_CREATE ? 1 : 0);
    EXPECT_EQ(count(Protocol::CHAR_ENTER), evento == Protocol::CHAR_ENTER ? 1 : 0);
    if (evento == Protocol::CHAR_CREATE) {
        EXPECT_EQ(last(evento).get("name", "").to_string(), "Pjexploradora_");  // 12 letters
        EXPECT_EQ(last(evento).get("class", "").to_string(), c.clase);
    }
    if (evento == Protocol::CHAR_ENTER) {
        EXPECT_EQ(last(evento).get("id", 0).to_int(), 8);
    }
}

// mago is not among the classes of lista(), so that case expects the first class instead. --quieto
// silences --auto, and without --auto a listed character is not entered by itself.
INSTANTIATE_TEST_SUITE_P(
    Casos, PersonajesAutoTest,
    ::testing::Values(
        CasoAuto{"crea", {"--auto"}, false, Protocol::CHAR_CREATE, "guardian"},
        CasoAuto{"clase", {"--auto", "--clase=clerigo"}, false, Protocol::CHAR_CREATE, "clerigo"},
        CasoAuto{
            "clase_ajena", {"--auto", "--clase=mago"}, false, Protocol::CHAR_CREATE, "guardian"},
        CasoAuto{"entra", {"--auto"}, true, Protocol::CHAR_ENTER, ""},
        CasoAuto{"quieto", {"--auto", "--quieto"}, false, "", ""},
        CasoAuto{"sin_auto", {}, true, "", ""}),
    [](const ::testing::TestParamInfo<CasoAuto>& i) { return std::string(i.param.nombre); });

TEST_F(PersonajesTest, TheLoadingTitleTurnsFromTheCharacterToTheZone) {
    Personajes* p = abrir(lista({pj(1, "Ana")}));
    ASSERT_NE(p, nullptr);
    // A double click both picks the character and enters with it.
    p->tarjetas()[0]->double_clicked.emit();
    ASSERT_TRUE(peer.pump_until([&] { return count(Protocol::CHAR_ENTER) == 1; },
                                [&] { tree->frame(1.0 / 60.0); }));
    EXPECT_EQ(carga->titulo()->get_text(), "Ana");
    // The title takes the zone's name, not its key bosque.
    serve(Protocol::ENTER_ZONE, Dictionary{{"zone", "bosque"}, {"name", "Bosque de Tolva"}});
    EXPECT_EQ(carga->titulo()->get_text(), "Bosque de Tolva");
    // Held for the world scene; without one the entry stops under the loading screen.
    EXPECT_TRUE(client->reteniendo());
    EXPECT_TRUE(carga->visible_ya());
    // No world scene is registered in this test, so the character screen stays current.
    EXPECT_EQ(tree->current_scene(), p);
}

// Which view a list leaves showing, from a given start: the user's own create view stays open.
TEST_F(PersonajesTest, ViewFollowsTheListAndKeepsAUserOpenedCreateView) {
    struct Caso {
        const char* nombre;
        Array primera;
        bool abrir_crear;  // the user opens the create view before the second list
        Array segunda;
        bool crear;
        // The create view was opened by an empty list, not by the user.
        bool por_vacio;
        // Whether the way back is offered while the create view shows.
        bool volver;
    };
    const Caso casos[] = {
        {"empty opens create", {}, false, {}, true, true, false},
        {"empty then listed returns to the list", {}, false, {pj(1, "Ana")}, false, false, true},
        {"user-opened create stays",
         {pj(1, "Ana")},
         true,
         {pj(1, "Ana"), pj(2, "Bea")},
         true,
         false,
         true},
        {"deleting the last opens create", {pj(1, "Ana")}, false, {}, true, true, false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Personajes* p = abrir(lista(c.primera));
        ASSERT_NE(p, nullptr);
        if (c.abrir_crear) p->nuevo()->pressed.emit();
        // This list reaches a screen that is already open, while the first one was there from the
        // start.
        serve(Protocol::CHAR_LIST, lista(c.segunda));
        EXPECT_EQ(p->crear_activo(), c.crear);
        EXPECT_EQ(p->crear_por_vacio(), c.por_vacio);
        EXPECT_EQ(p->vista_crear()->is_visible(), c.crear);
        EXPECT_EQ(p->vista_lista()->is_visible(), !c.crear);
        EXPECT_EQ(p->jugar()->is_visible(), !c.crear);
        // The back button belongs to the create view, so the second case expects it hidden
        // although its volver is true.
        EXPECT_EQ(p->volver()->is_visible(), c.crear && c.volver);
        EXPECT_EQ(p->tarjetas().size(), c.segunda.size());
    }
}

TEST_F(PersonajesTest, AnEmptyAccountOpensOnTheFirstClassAsAMan) {
    Personajes* p = abrir(lista({}));
    ASSERT_NE(p, nullptr);
    // Nothing has been chosen yet: the first class of the served list and gender 0 are the
    // defaults.
    EXPECT_EQ(p->clase(), "guardian");
    EXPECT_TRUE(p->generos()[0]->is_pressed());
    EXPECT_FALSE(p->generos()[1]->is_pressed());
    ASSERT_EQ(p->tarjetas_clase().size(), 4u);
    EXPECT_TRUE(p->tarjetas_clase()[0].second->is_pressed());
    p->elegir_clase("tirador");
    p->elegir_genero(1);
    EXPECT_EQ(p->figura().clase, "tirador");
    EXPECT_EQ(p->figura().genero, 1);
    EXPECT_EQ(p->figura().equipo.size(), 1u);  // the class's starter equipment
    p->elegir_genero(7);                       // refused with a warning
    // The refused value leaves the earlier choice standing.
    EXPECT_EQ(p->genero(), 1);
}

TEST_F(PersonajesTest, ShortNamesAreRefusedHereAndAPendingCreationIsEnteredInAnyCase) {
    Personajes* p = abrir(lista({}));
    ASSERT_NE(p, nullptr);
    // Length is measured after trimming: the five spaces leave 0 letters and " A " leaves 1,
    // though both have at least 3 characters before it. "Al" needs no trimming and is one letter
    // short.
    for (const char* corto : {"Al", "     ", " A "}) {
        p->campo()->set_text(corto);
        p->crear_personaje();
        EXPECT_EQ(p->estado()->get_text(), "Escribe un nombre (3-20 letras).") << corto;
    }
    // The refusal is local: no creation reached the server.
    EXPECT_EQ(count(Protocol::CHAR_CREATE), 0);
    EXPECT_EQ(p->campo()->get_max_length(), Personajes::MAX_NOMBRE);

    p->elegir_genero(1);
    p->campo()->set_text("  Ábaco  ");
    p->crear_personaje();
    ASSERT_TRUE(peer.pump_until([&] { return count(Protocol::CHAR_CREATE) == 1; },
                                [&] { tree->frame(0.0); }));
    const Dictionary enviado = last(Protocol::CHAR_CREATE);
    EXPECT_EQ(enviado.get("name", "").to_string(), "Ábaco");
    EXPECT_EQ(enviado.get("class", "").to_string(), "guardian");
    // The default of -1 keeps a missing gender from passing for a real one.
    EXPECT_EQ(enviado.get("look", Dictionary()).to_dictionary().get("genero", -1).to_int(), 1);
    // Blocked while the creation is pending; the list that holds the new character frees it again
    // below.
    EXPECT_TRUE(p->crear()->is_disabled());
    EXPECT_EQ(p->estado()->get_text(), "Creando a Ábaco…");

    // The server keeps its own spelling; names compare ignoring letter case.
    serve(Protocol::CHAR_LIST, lista({pj(5, "Otro"), pj(9, "ÁBACO")}));
    // The new id is unknown until the list comes, so the pending name is what finds it. Otro
    // stands first to show that id 9 is taken for its name, not for its place.
    EXPECT_TRUE(p->creando().empty());
    EXPECT_EQ(p->seleccionado(), 9);
    EXPECT_FALSE(p->crear()->is_disabled());
    EXPECT_TRUE(carga->visible_ya());
    // The entry follows by itself; no button was pressed for it.
    ASSERT_TRUE(peer.pump_until([&] { return count(Protocol::CHAR_ENTER) == 1; },
                                [&] { tree->frame(1.0 / 60.0); }));
    EXPECT_EQ(last(Protocol::CHAR_ENTER).get("id", 0).to_int(), 9);
    // The server's spelling, not the typed one.
    EXPECT_EQ(carga->titulo()->get_text(), "ÁBACO");
}

TEST_F(PersonajesTest, DeletingTheSelectedCharacterSelectsTheFirstRemainingOne) {
    Personajes* p = abrir(lista({pj(1, "Ana"), pj(2, "Bea", "clerigo"), pj(3, "Cid")}));
    ASSERT_NE(p, nullptr);
    // Opening the screen selects the first character of the list.
    EXPECT_EQ(p->seleccionado(), 1);
    p->tarjetas()[1]->pressed.emit();
    EXPECT_EQ(p->seleccionado(), 2);
    // Picking a card releases the one that was pressed before.
    EXPECT_TRUE(p->tarjetas()[1]->is_pressed());
    EXPECT_FALSE(p->tarjetas()[0]->is_pressed());
    EXPECT_EQ(p->nombre()->get_text(), "Bea");
    EXPECT_EQ(p->sub()->get_text(), "Clérigo  ·  nivel 3");
    EXPECT_EQ(p->figura().clase, "clerigo");

    p->borrar(2);
    // Searched from the root, not from the screen, so the confirming button is found wherever it
    // hangs in the tree.
    engine::Button* borrar = boton(tree->root(), "Borrar");
    ASSERT_NE(borrar, nullptr);
    borrar->pressed.emit();
    ASSERT_TRUE(peer.pump_until([&] { return count(Protocol::CHAR_DELETE) == 1; },
                                [&] { tree->frame(0.0); }));
    EXPECT_EQ(last(Protocol::CHAR_DELETE).get("id", 0).to_int(), 2);
    EXPECT_EQ(last(Protocol::CHAR_DELETE).get("name", "").to_string(), "Bea");
    // 0 means no selection. It is cleared before the server answers with a list; that list then
    // selects the first character left.
    EXPECT_EQ(p->seleccionado(), 0);
    serve(Protocol::CHAR_LIST, lista({pj(1, "Ana"), pj(3, "Cid")}));
    EXPECT_EQ(p->seleccionado(), 1);
    EXPECT_EQ(p->tarjetas().size(), 2u);
    EXPECT_TRUE(p->tarjetas()[0]->is_pressed());
    EXPECT_EQ(p->nombre()->get_text(), "Ana");
}

TEST_F(PersonajesTest, TheSlotLimitDisablesCreation) {
    struct Caso {
        int personajes;
        int64_t max;
        bool lleno;
        const char* texto;
    };
    // Full means at least max: 3 of 2 is refused like 2 of 2. The number in the text is the limit,
    // so it stays 2 for three characters.
    const Caso casos[] = {
        {1, 4, false, "+   Nuevo personaje"},
        {2, 2, true, "Máximo de personajes (2)"},
        {3, 2, true, "Máximo de personajes (2)"},
    };
    for (const Caso& c : casos) {
        Array chars;
        // Ids start at 1 because the screen drops an entry with id 0. The names come out as Pjbbb,
        // Pjccc and Pjddd.
        for (int i = 1; i <= c.personajes; ++i)
            chars.push_back(pj(i, "Pj" + std::string(3, char('a' + i))));
        Personajes* p = abrir(lista(chars, c.max));
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->nuevo()->is_disabled(), c.lleno) << c.personajes;
        EXPECT_EQ(p->nuevo()->get_text(), c.texto) << c.personajes;
    }
}

// After "Jugar", whatever ends the entry uncovers the screen and says why in the status line.
TEST_F(PersonajesTest, AFailedEntryHidesTheLoadingScreen) {
    struct Caso {
        const char* nombre;
        int como;  // 0: char_error busy, 1: an empty zone record, 2: the connection drops
        const char* estado;
    };
    // The dropped connection has to stay last: SetUp() connects once and the cases share that
    // connection.
    const Caso casos[] = {
        {"busy", 0, "Ya estás dentro del mundo."},
        {"empty zone", 1, "El servidor no envió la zona."},
        {"connection lost", 2, "Se perdió la conexión con el servidor."},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nombre);
        Personajes* p = abrir(lista({pj(1, "Ana")}));
        ASSERT_NE(p, nullptr);
        // Enters with Ana, the character selected on opening.
        p->jugar()->pressed.emit();
        settle();
        // Checked while the entry is under way, so that finding the loading screen gone later
        // means the failure hid it.
        ASSERT_TRUE(carga->visible_ya());
        EXPECT_EQ(carga->titulo()->get_text(), "Ana");
        if (c.como == 0) serve(Protocol::CHAR_ERROR, Dictionary{{"reason", "busy"}});
        if (c.como == 1) serve(Protocol::ENTER_ZONE, Dictionary());
        if (c.como == 2) {
            // 1001 is the WebSocket close code for an endpoint that is going away. The tree is
            // stepped while waiting so that the client can notice.
            peer.close(peer.connection_count(), 1001);
            ASSERT_TRUE(peer.pump_until([&] { return !client->is_online(); },
                                        [&] { tree->frame(1.0 / 60.0); }));
        }
        // 90 frames of 1/60 s are 1.5 s of tree time.
        for (int i = 0; i < 90; ++i) tree->frame(1.0 / 60.0);  // the half-second minimum, the fade
        EXPECT_FALSE(carga->visible_ya());
        EXPECT_EQ(p->estado()->get_text(), c.estado);
        // A failed entry must leave the client holding nothing, unlike one that waits for its
        // world scene.
        EXPECT_FALSE(client->reteniendo());
    }
}

TEST_F(PersonajesTest, UnknownRefusalsShowTheirCodeAndSignOutReturnsToLogin) {
    Personajes* p = abrir(lista({pj(1, "Ana")}));
    ASSERT_NE(p, nullptr);
    // A reason without a text of its own is shown as its raw code. No request is pending here; the
    // screen shows the refusal all the same.
    serve(Protocol::CHAR_ERROR, Dictionary{{"reason", "cosmic_ray"}});
    EXPECT_EQ(p->estado()->get_text(), "Error: cosmic_ray");
    p->cerrar()->pressed.emit();
    settle();
    EXPECT_EQ(tree->current_scene()->get_name(), "Login");
    // Signing out empties the session's list as well as leaving the screen.
    EXPECT_TRUE(session->personajes().empty());
    ASSERT_TRUE(
        peer.pump_until([&] { return count(Protocol::LOGOUT) == 1; }, [&] { tree->frame(0.0); }));
}

// Like boton(), but by type: the first T in depth-first order, the node itself included, or
// nullptr.
template <typename T>
T* primero(engine::Node* n) {
    if (auto* t = dynamic_cast<T*>(n)) return t;
    for (engine::Node* h : n->get_children())
        if (T* t = primero<T>(h)) return t;
    return nullptr;
}

// The backdrop behind the screen: the selected character's figure, turned by dragging on the
// preview, and taken away just before the world scene opens.
TEST_F(PersonajesTest, TheBackdropShowsTheSelectionTurnsWithTheDragAndGoesBeforeTheWorld) {
    auto* fondo =
        static_cast<tolvane::Fondo*>(tree->root()->add_child(std::make_unique<tolvane::Fondo>()));
    fondo->fijar_mapa(Dictionary());
    // With a world scene registered the entry can go through, which it cannot in the loading title
    // test. TearDown() removes it again.
    engine::SceneRegistry::register_scene(Personajes::MUNDO,
                                          [] { return std::make_unique<engine::Node>("Mundo"); });
    // Bea differs from Ana in class, equipment and gender, so each part of the body's key has to
    // follow the selection.
    Dictionary bea = pj(2, "Bea", "clerigo");
    bea.set("equip", Dictionary{{"weapon", Array{"maza", 1}}});
    bea.set("look", Dictionary{{"genero", 1}});
    Personajes* p = abrir(lista({pj(1, "Ana"), bea}));
    ASSERT_NE(p, nullptr);
    ASSERT_NE(fondo->escena(), nullptr);
    ASSERT_NE(fondo->cuerpo(), nullptr);
    // Ana's record has no look and no equip entry, which counts as gender 0 and no equipment.
    EXPECT_EQ(fondo->clave_cuerpo(), tolvane::Fondo::clave_de("guardian", Dictionary(), 0));
    p->tarjetas()[1]->pressed.emit();
    EXPECT_EQ(fondo->clave_cuerpo(),
              tolvane::Fondo::clave_de("clerigo", Dictionary{{"weapon", Array{"maza", 1}}}, 1));

    auto* vista = primero<engine::DragArea>(p);
    ASSERT_NE(vista, nullptr);
    // Only the sideways part turns the figure: 25 across gives a giro of 25.0 and the 3 down is
    // ignored. The body turns by 0.3 for it, a ratio of 0.012.
    vista->dragged.emit(engine::Vector2(25.0f, 3.0f));
    EXPECT_DOUBLE_EQ(p->giro(), 25.0);
    EXPECT_NEAR(fondo->giro_cuerpo(), 0.3, 1e-9);

    p->tarjetas()[1]->double_clicked.emit();
    ASSERT_TRUE(peer.pump_until([&] { return count(Protocol::CHAR_ENTER) == 1; },
                                [&] { tree->frame(1.0 / 60.0); }));
    EXPECT_NE(fondo->escena(), nullptr);  // still there under the loading screen
    serve(Protocol::ENTER_ZONE, Dictionary{{"zone", "bosque"}, {"name", "Bosque de Tolva"}});
    EXPECT_EQ(fondo->escena(), nullptr);
    // The node has to be gone from the tree as well, not just the backdrop's pointer cleared.
    EXPECT_EQ(tree->root()->find_child(tolvane::Fondo::ESCENA, false), nullptr);
}

}  // namespace

namespace {

// What a server may get wrong in a list: entries that are no character, repeated ids, classes
// the client does not know, names longer than any it gives. The screen shows what it can.
TEST_F(PersonajesTest, MalformedCharacterRecordsAreLeftOutAndLongNamesCut) {
    const std::string largo(300, 'x');
    // Three ids that are not integers: absent, the text "7" and the real 3.7. None is converted;
    // each of these entries is dropped.
    Dictionary sin_id = pj(0, "Nadie");
    sin_id.erase("id");
    Dictionary id_texto = pj(0, "Texto");
    id_texto.set("id", "7");
    Dictionary id_real = pj(0, "Real");
    id_real.set("id", 3.7);
    // Has to exist before abrir(), during which the warning is logged.
    engine::LogCapture log;
    // Ten entries, two kept. Dropped are the text, the number, the array, the three bad ids, the
    // id 0 and Doble, which repeats id 4: eight in all, the figure in the warning. Nigro comes
    // before Doble, so it is the one that keeps the id.
    Personajes* p =
        abrir(lista({"no es un mapa", int64_t(5), sin_id, id_texto, id_real, pj(0, "Cero"),
                     pj(4, "Nigro", "nigromante"), pj(4, "Doble"), pj(6, largo), Array{1, 2}}));
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->tarjetas().size(), 2u);
    EXPECT_EQ(p->seleccionado(), 4) << "the first entry that can be shown";
    EXPECT_FALSE(p->crear_activo());
    EXPECT_FALSE(p->nuevo()->is_disabled()) << "two characters of four slots";
    EXPECT_TRUE(log.contains("sin un id propio: 8;"));

    // An unknown class shows its key, in the dim colour.
    EXPECT_EQ(p->sub()->get_text(), "nigromante  ·  nivel 3");
    EXPECT_EQ(p->sub()->get_theme_color("font_color"), tolvane::Estilo::TENUE);
    // The figure gets the unknown key unchanged.
    EXPECT_EQ(p->figura().clase, "nigromante");

    p->tarjetas()[1]->pressed.emit();
    EXPECT_EQ(p->seleccionado(), 6);
    // The ellipsis comes on top of the MAX_MOSTRADO letters and is not counted among them.
    const std::string cortado = std::string(Personajes::MAX_MOSTRADO, 'x') + "…";
    EXPECT_EQ(p->nombre()->get_text(), cortado);
    p->jugar()->pressed.emit();
    ASSERT_TRUE(peer.pump_until([&] { return count(Protocol::CHAR_ENTER) == 1; },
                                [&] { tree->frame(1.0 / 60.0); }));
    EXPECT_EQ(last(Protocol::CHAR_ENTER).get("id", 0).to_int(), 6);
    EXPECT_EQ(carga->titulo()->get_text(), cortado);
    serve(Protocol::ENTER_ZONE, Dictionary{{"zone", "bosque"}, {"name", "Ñ" + largo}});
    // Ñ takes two bytes in UTF-8 but counts as one letter, so MAX_MOSTRADO - 1 letters follow it.
    // A cut by bytes would leave one fewer.
    EXPECT_EQ(carga->titulo()->get_text(),
              "Ñ" + std::string(Personajes::MAX_MOSTRADO - 1, 'x') + "…");
}

// A list of nothing but broken entries is an empty account: the create view, no way back.
TEST_F(PersonajesTest, AListOfBrokenEntriesOpensTheCreateView) {
    // Three entries against a limit of 2 would fill the account if raw entries were counted.
    Personajes* p = abrir(lista({"x", pj(0, "Cero"), pj(0, "Otro")}, 2));
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->tarjetas().empty());
    EXPECT_TRUE(p->crear_activo());
    EXPECT_TRUE(p->crear_por_vacio());
    EXPECT_FALSE(p->volver()->is_visible());
    EXPECT_FALSE(p->nuevo()->is_disabled()) << "three entries, no character: slots are free";
    EXPECT_EQ(p->seleccionado(), 0);
}

}  // namespace

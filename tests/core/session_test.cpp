/*
 * Runs a Session node against a real WebSocket peer, with both ends stepped by the test itself.
 * serve() packs an event with MsgPack and sends it through the peer; frames of the tree then let
 * GameClient hand it to the session, which updates its records and emits signals that the fixture
 * collects as short strings. In the other direction, sent() decodes what the client wrote to the
 * peer. The sign-in token lives in the user file sesion.cfg, which some tests overwrite directly.
 * serve() needs an open connection, so SetUp ends by waiting for one.
 */
#include "core/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/game_client.h"
#include "core/msg_pack.h"
#include "core/protocol.h"
#include "engine/core/log.h"
#include "tests/core/core_fixture.h"
#include "tests/support/ws_test_peer.h"

using engine::Array;
using engine::Dictionary;
using engine::Variant;
using test_support::WsTestPeer;
using tolvane::GameClient;
using tolvane::MsgPack;
using tolvane::Protocol;
using tolvane::Session;

namespace {

class SessionTest : public CoreFixture {
protected:
    // The order matters: the peer must listen before its address goes into the options, the
    // options must be set before the configuration starts, and the signals are connected before
    // the connection opens so that no early one is missed.
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(peer->is_listening());
        options({"--servidor=" + peer->url()});
        start_config();
        // The session goes in after the client, which puts its handlers behind the client's own
        // for the same event.
        tree->root()->add_child(std::make_unique<Protocol>());
        tree->root()->add_child(std::make_unique<MsgPack>());
        client = static_cast<GameClient*>(tree->root()->add_child(std::make_unique<GameClient>()));
        session = static_cast<Session*>(tree->root()->add_child(std::make_unique<Session>()));
        // Each signal becomes one string, so a single vector comparison checks which ones fired,
        // how often and in what order.
        session->personajes_cambiados.connect(nullptr, [this] { signals.push_back("personajes"); });
        session->error_personaje.connect(
            nullptr, [this](const std::string& r) { signals.push_back("error:" + r); });
        session->piedras_cambiadas.connect(nullptr, [this](bool abrir) {
            signals.push_back(abrir ? "piedras:abrir" : "piedras");
        });
        session->lfg_cambiado.connect(nullptr, [this] { signals.push_back("lfg"); });
        client->connect_to_server();
        // Waits for both ends, because serve() uses the peer's connection count as the number of
        // the connection to send to.
        ASSERT_TRUE(pump([&] { return client->is_online() && peer->connection_count() > 0; }));
    }

    // Steps peer and tree until the condition holds. The frames have a delta of 0, so waiting uses
    // up none of the time that nodes count by delta; tests that need the reconnection delay to
    // pass run longer frames themselves.
    bool pump(const std::function<bool()>& done) {
        return peer->pump_until(done, [&] { tree->frame(0.0); });
    }
    // For cases with no condition to wait for, such as checking that nothing was sent. The 1 ms
    // sleeps give the socket about 30 ms of real time to deliver.
    void settle() {
        for (int i = 0; i < 30; ++i) {
            peer->poll();
            tree->frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Sends to the newest connection, as connections are numbered from 1. all_sent() only tells
    // that the bytes left the peer; settle() then lets the client receive and handle them, so
    // callers can check the session right after.
    void serve(const std::string& event, const Dictionary& data = Dictionary()) {
        Dictionary message{{"event", event}, {"data", data}};
        peer->send(peer->connection_count(), MsgPack::get()->pack(message));
        ASSERT_TRUE(peer->pump_until([&] { return peer->all_sent(); }));
        settle();
    }
    // The messages the client sent, decoded.
    std::vector<Dictionary> sent() {
        // Holds everything received since the last clear_messages(), so loops that check message
        // counts must clear between rounds.
        std::vector<Dictionary> out;
        for (const auto& m : peer->messages())
            out.push_back(MsgPack::get()->unpack(m.data).to_dictionary());
        return out;
    }
    std::string file_text() { return read_user("sesion.cfg"); }

    // Captures from before SetUp, so the session's start is covered by the log checks too.
    engine::LogCapture logs;
    std::unique_ptr<WsTestPeer> peer = std::make_unique<WsTestPeer>();
    // The tree owns both nodes; these pointers are only for access.
    GameClient* client = nullptr;
    Session* session = nullptr;
    std::vector<std::string> signals;
};

TEST_F(SessionTest, StartsSignedOutWithTheDefaults) {
    EXPECT_FALSE(session->autenticada());
    EXPECT_EQ(session->account_id(), 0);
    EXPECT_EQ(session->max_personajes(), 4);
    EXPECT_EQ(Variant(session->lfg()), Variant(Dictionary{{"state", "idle"}}));
    EXPECT_EQ(session->token(), "");
    // Its handlers come right after the connection's own.
    EXPECT_EQ(client->handler_count(Protocol::WELCOME), 2u);
    // One handler here against two for WELCOME: the client handles the welcome itself but leaves
    // the sign-in answer to the session.
    EXPECT_EQ(client->handler_count(Protocol::AUTH_OK), 1u);
}

// Follows one token through storing, keeping, replacing and forgetting, then searches the whole
// captured log for it.
TEST_F(SessionTest, TheTokenIsStoredOwnerOnlyAndNeverLogged) {
    const std::string secret = "tok-3f9a7c1e5b";
    serve(Protocol::AUTH_OK,
          Dictionary{{"account_id", 12}, {"username", "ana"}, {"token", secret}});
    EXPECT_TRUE(session->autenticada());
    EXPECT_EQ(session->account_id(), 12);
    EXPECT_EQ(session->username(), "ana");
    EXPECT_EQ(session->token(), secret);
    EXPECT_NE(file_text().find("[cuenta]"), std::string::npos);

    struct stat st {};
    ASSERT_EQ(::stat((user.path() / "sesion.cfg").c_str(), &st), 0);
    // The mask drops the file type bits and keeps the permissions; 0600 is read and write for the
    // owner and nothing for group or others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Without "token" the stored one stays; a new one replaces it.
    serve(Protocol::AUTH_OK, Dictionary{{"account_id", 12}, {"username", "ana"}});
    EXPECT_EQ(session->token(), secret);
    // A missing field is not treated alike everywhere: without account_id the id falls back to 0
    // instead of staying 12, while a missing token, as above, leaves the stored one in place.
    serve(Protocol::AUTH_OK, Dictionary{{"username", "bea"}, {"token", "otro"}});
    EXPECT_EQ(session->token(), "otro");
    EXPECT_EQ(session->account_id(), 0);
    EXPECT_EQ(session->username(), "bea");

    session->olvidar();
    EXPECT_EQ(session->token(), "");
    EXPECT_FALSE(session->autenticada());
    EXPECT_EQ(session->username(), "bea");  // the name stays for the next form

    // Looks for the prefix alone, so a shortened form of the token in a log line would fail the
    // test as well.
    for (const auto& l : logs.texts()) EXPECT_EQ(l.find("tok-"), std::string::npos) << l;
    EXPECT_TRUE(logs.warnings().empty());
}

// token() follows the file as it is now: the text changes under a running session, with no message
// served, and the next call already gives the new result.
TEST_F(SessionTest, AnUnreadableTokenFileCountsAsNoToken) {
    struct Case {
        std::string text;
        std::string token;
    };
    // The token only counts beside the address of the current server, so the cases that differ in
    // the token alone carry this line. Without it the first case would give no token either.
    const std::string aqui = "servidor=\"" + peer->url() + "\"\n";
    const std::vector<Case> cases = {
        {"[cuenta]\ntoken=\"abc\"\n" + aqui, "abc"},
        {"[cuenta]\ntoken=42\n" + aqui, ""},
        {"[otra]\ntoken=\"abc\"\n", ""},
        {"basura sin sentido\n", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        write_user("sesion.cfg", c.text);
        EXPECT_EQ(session->token(), c.token);
    }
    // A file that is gone counts the same as one that cannot be read.
    engine::FileAccess::remove("user://sesion.cfg");
    EXPECT_EQ(session->token(), "");
}

TEST_F(SessionTest, ATokenGoesOnlyToTheServerThatIssuedIt) {
    serve(Protocol::AUTH_OK, Dictionary{{"account_id", 3}, {"username", "ana"}, {"token", "t"}});
    EXPECT_NE(file_text().find(peer->url()), std::string::npos) << "stored with its server";

    // A token of another server (a clone's settings point here), or of a file from before
    // tokens carried their server: this peer must never see it, even after a reconnection.
    const std::vector<std::string> files = {
        "[cuenta]\ntoken=\"ajeno\"\nservidor=\"wss://juego.otro.example/ws\"\n",
        "[cuenta]\ntoken=\"ajeno\"\n",
    };
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        write_user("sesion.cfg", f);
        EXPECT_EQ(session->token(), "");
        // The newest connection's number, kept to close exactly that one and to recognise its
        // successor as lost + 1.
        const int lost = peer->connection_count();
        peer->close(lost, 1001);
        ASSERT_TRUE(pump([&] { return !client->is_online(); }));
        // Four frames of 0.5 s give the client 2 s of tree time to start its reconnection; the
        // zero-length frames of pump() would not bring it closer.
        for (int i = 0; i < 4; ++i) tree->frame(0.5);
        ASSERT_TRUE(
            pump([&] { return client->is_online() && peer->connection_count() == lost + 1; }));
        // The welcome after a reconnection is the moment when the session would send login_token,
        // so the check means nothing before it.
        serve(Protocol::WELCOME, Dictionary{{"protocol", 27}});
        for (const Dictionary& m : sent()) EXPECT_NE(m.get("event", "").to_string(), "login_token");
        // The earlier sign-in does not survive the lost connection.
        EXPECT_FALSE(session->autenticada());
        // Signed back in for the next round.
        serve(Protocol::AUTH_OK, Dictionary{{"account_id", 3}, {"username", "ana"}});
        peer->clear_messages();
    }
}

TEST_F(SessionTest, RecordsAreStoredAsTheyArriveWithDefaults) {
    Dictionary lfg{{"state", "queued"}, {"role", "tank"}};
    serve(Protocol::LFG, lfg);
    EXPECT_EQ(session->lfg().get("state", ""), Variant("queued"));
    // An exact match is possible because the engine clock stands still unless it is advanced, even
    // while settle() sleeps.
    EXPECT_EQ(session->lfg_ms(), int64_t(engine::Clock::ticks_msec()));

    Array chars{Dictionary{{"id", 1}, {"name", "Pj"}}};
    serve(Protocol::CHAR_LIST, Dictionary{{"chars", chars},
                                          {"classes", Array{"guardian", "tirador"}},
                                          {"starter", Dictionary{{"guardian", Dictionary()}}},
                                          {"max", 6}});
    EXPECT_EQ(session->personajes().size(), 1u);
    EXPECT_EQ(session->clases().size(), 2u);
    EXPECT_TRUE(session->iniciales().has("guardian"));
    EXPECT_EQ(session->max_personajes(), 6);
    // Every list resets the group finder, even when a record was held.
    EXPECT_EQ(Variant(session->lfg()), Variant(Dictionary{{"state", "idle"}}));

    // The second list replaces the first completely: chars has the wrong type and becomes empty,
    // the missing classes become empty too, and max goes from 6 back to 4. Only the wrong type is
    // worth a warning, not the missing fields.
    serve(Protocol::CHAR_LIST, Dictionary{{"chars", "no es una lista"}});
    EXPECT_TRUE(session->personajes().empty());
    EXPECT_TRUE(session->clases().empty());
    EXPECT_EQ(session->max_personajes(), 4);
    EXPECT_EQ(logs.warnings(),
              (std::vector<std::string>{
                  "[Session] char_list: \"chars\" no tiene el tipo esperado; se ignora."}));

    serve(Protocol::CHAR_ERROR, Dictionary{{"reason", "name_taken"}});
    serve(Protocol::CHAR_ERROR);
    serve(Protocol::WAYSTONES, Dictionary{{"list", Array()}, {"open", true}});
    serve(Protocol::WAYSTONES, Dictionary{{"list", Array()}});
    // A single lfg entry, although both character lists reset the group finder: that reset does
    // not emit lfg_cambiado. An error without a reason still emits, with empty text.
    EXPECT_EQ(signals,
              (std::vector<std::string>{"lfg", "personajes", "personajes", "error:name_taken",
                                        "error:", "piedras:abrir", "piedras"}));
}

TEST_F(SessionTest, TheZoneRecordIsTheMapLaterHandlersGet) {
    engine::Object owner;
    client->on(Protocol::ENTER_ZONE, &owner, [](const Dictionary& d) {
        // Copying a Dictionary shares its contents, so this write shows up in the map the session
        // stored. The handler was added after the session's own and therefore runs later.
        Dictionary shared = d;
        shared["preparado"] = true;
    });
    serve(Protocol::ENTER_ZONE, Dictionary{{"zone", "ciudad"}});
    EXPECT_EQ(session->zona().get("zone", ""), Variant("ciudad"));
    EXPECT_EQ(session->zona().get("preparado", false), Variant(true));

    serve(Protocol::CHAR_LIST, Dictionary{{"chars", Array{Dictionary()}}});
    session->olvidar();
    EXPECT_TRUE(session->zona().empty());
    EXPECT_TRUE(session->personajes().empty());
}

// Ids may arrive as numbers or text and are compared as text: 7 matches "7" but not "7.0". An
// entry without "known" counts as unknown, one that is not a dictionary is skipped, and the second
// faro entry with known false does not undo the first.
TEST_F(SessionTest, KnownWaystonesAreFoundByTheirIdAsText) {
    session->poner_piedras(Dictionary{
        {"list", Array{Dictionary{{"id", 7}, {"known", true}}, Dictionary{{"id", "puerto"}},
                       "no es una entrada", Dictionary{{"id", "faro"}, {"known", true}},
                       Dictionary{{"id", "faro"}, {"known", false}}}}});
    struct Case {
        std::string id;
        bool known;
    };
    for (const Case& c : {Case{"7", true}, Case{"puerto", false}, Case{"faro", true},
                          Case{"nada", false}, Case{"7.0", false}}) {
        EXPECT_EQ(session->conoce_piedra(c.id), c.known) << c.id;
    }
    // A list of the wrong type empties what was known before and still emits the signal.
    session->poner_piedras(Dictionary{{"list", "roto"}});
    EXPECT_FALSE(session->conoce_piedra("7"));
    EXPECT_EQ(signals, (std::vector<std::string>{"piedras", "piedras"}));
}

// After a loss the client reconnects by itself; the session signs in again with its token.
TEST_F(SessionTest, AReconnectionSignsInAgainWithTheStoredToken) {
    struct Case {
        std::string token;
        std::string answer;  // what the server says to login_token
        bool signed_in;
    };
    const std::vector<Case> cases = {
        {"guardado", Protocol::AUTH_OK, true},
        {"caducado", Protocol::AUTH_ERROR, false},
        {"", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token);
        // Each round starts with a connection the test asks for, so that its first welcome is not
        // taken for a reconnection.
        client->disconnect_from_server();
        client->connect_to_server();
        ASSERT_TRUE(pump([&] { return client->is_online(); }));
        serve(Protocol::AUTH_OK,
              Dictionary{{"account_id", 3}, {"username", "ana"}, {"token", c.token}});
        ASSERT_TRUE(session->autenticada());
        // A first welcome of a connection the client asked for is the login screen's business.
        serve(Protocol::WELCOME, Dictionary{{"protocol", 27}});
        EXPECT_TRUE(peer->messages().empty());

        const int lost = peer->connection_count();
        peer->close(lost, 1001);
        ASSERT_TRUE(pump([&] { return !client->is_online(); }));
        for (int i = 0; i < 4; ++i) tree->frame(0.5);
        ASSERT_TRUE(
            pump([&] { return client->is_online() && peer->connection_count() == lost + 1; }));
        serve(Protocol::WELCOME, Dictionary{{"protocol", 27}});
        if (c.token.empty()) {
            EXPECT_TRUE(peer->messages().empty());
        } else {
            // Exactly one message: the welcome must trigger a single sign-in.
            ASSERT_TRUE(pump([&] { return peer->messages().size() == 1; }));
            EXPECT_EQ(Variant(sent()[0]),
                      Variant(Dictionary{{"event", "login_token"},
                                         {"data", Dictionary{{"token", c.token}}}}));
            // The accepting answer carries no token, so the stored one must stay. A refusal ends
            // with no token at all, so a later reconnection has nothing to repeat.
            serve(c.answer, c.answer == Protocol::AUTH_OK
                                ? Dictionary{{"account_id", 3}, {"username", "ana"}}
                                : Dictionary{{"reason", "bad_token"}});
        }
        EXPECT_EQ(session->autenticada(), c.signed_in);
        EXPECT_EQ(session->token(), c.signed_in ? c.token : "");
        // The next round begins by expecting no messages, so this round's login_token has to go.
        peer->clear_messages();
    }
}

}  // namespace

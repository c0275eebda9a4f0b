/*
 * Runs a GameClient node against a WebSocket peer that the test itself polls, and checks three
 * records: the signals raised, the log lines written and the messages the peer received. Two kinds
 * of time are kept apart: game time advances by the dt given to tree->frame, while the sockets
 * need real milliseconds, spent in frames of dt zero. A typical test opens the connection, queues
 * server messages, delivers them and then steps game time up to the edge of a timer and over it. A
 * second fixture reuses the records but talks to a raw peer, for byte sequences and silences that
 * the well-behaved peer does not produce.
 */
#include "core/game_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/msg_pack.h"
#include "core/protocol.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "tests/core/core_fixture.h"
#include "tests/support/ws_raw_peer.h"
#include "tests/support/ws_test_peer.h"

using engine::Array;
using engine::Bytes;
using engine::Dictionary;
using engine::Variant;
using test_support::WsRawPeer;
using test_support::WsTestPeer;
using tolvane::GameClient;
using tolvane::MsgPack;
using tolvane::Protocol;

namespace {

// An owner for handlers: it records what reached it.
struct Oyente : engine::Object {
    // One list for both events keeps their relative order. A payload without n leaves nothing
    // after the colon, so "chat:" stands for a message whose map was empty.
    std::vector<std::string> got;
    void on_chat(const Dictionary& d) { got.push_back("chat:" + d.get("n", "").to_string()); }
    void on_damage(const Dictionary& d) { got.push_back("damage:" + d.get("n", "").to_string()); }
};

// Base for the tests with the cooperative peer. A test leaves SetUp with a client that is
// configured but not connected, and calls open() or connect_to_server itself.
class GameClientTest : public CoreFixture {
protected:
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(peer->is_listening());
        start("--servidor=" + peer->url());
    }
    void TearDown() override {
        // The tree owns the client and this pointer does not, so it is cleared before the base
        // teardown runs.
        client = nullptr;
        CoreFixture::TearDown();
    }

    // The parameter is a whole command-line option, such as --servidor= followed by a URL, not a
    // bare address. A test that calls this again first clears client and resets tree, since the
    // old client belongs to the old tree. The signal recorders are attached before any connection
    // is asked for, so an early failure is recorded too.
    void start(const std::string& servidor) {
        options({servidor});
        start_config();
        tree->root()->add_child(std::make_unique<Protocol>());
        tree->root()->add_child(std::make_unique<MsgPack>());
        client = static_cast<GameClient*>(tree->root()->add_child(std::make_unique<GameClient>()));
        client->connected.connect(nullptr, [this] { signals.push_back("connected"); });
        client->disconnected.connect(nullptr, [this] { signals.push_back("disconnected"); });
        client->connection_failed.connect(nullptr, [this] { signals.push_back("failed"); });
        client->connection_rejected.connect(
            nullptr, [this](const std::string& r) { signals.push_back("rejected:" + r); });
    }

    // Frames that take no game time, with real time for the sockets, until done holds.
    bool pump(const std::function<bool()>& done) {
        // The result tells whether done came to hold, so callers assert it. Since dt is zero, the
        // heartbeat and retry timers stay where they were however long the sockets take.
        return peer->pump_until(done, [&] { tree->frame(0.0); });
    }
    // A few milliseconds of socket traffic without game time (refusals, closes, deliveries).
    void settle(int iterations = 30) {
        // The default of 30 rounds sleeps at least 30 ms of real time. It suits checks that
        // something did not happen, where there is no condition to wait for.
        for (int i = 0; i < iterations; ++i) {
            peer->poll();
            tree->frame(0.0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    void open() {
        client->connect_to_server();
        // Both ends are waited for, because serve() picks its target from the peer's connection
        // count. On a second opening with the same peer that count is already above zero, and the
        // settle below gives the peer time to take the new connection. A failed assertion here
        // ends this helper, not the test that called it.
        ASSERT_TRUE(pump([&] { return client->is_online() && peer->connection_count() > 0; }));
        settle();
    }
    // Game time in frames of dt, settling the sockets after each.
    void run(double seconds, double dt = 0.5) {
        // The small tolerance stops rounding from adding a frame: ten steps of 0.1 add up to
        // slightly less than 1.0 and would otherwise allow an eleventh. With the default dt,
        // run(9.5) is 19 frames and run(10.0) is 20. A length that is not a multiple of dt is
        // rounded up to a whole frame.
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            tree->frame(dt);
            settle(5);
        }
    }

    // Connections are numbered from 1 in order of arrival, which leaves 0 free to mean the latest
    // one. The message is only handed to the peer here: handlers run in a later frame, so a test
    // may still register them after serving.
    void serve(const std::string& event, const Variant& data = Dictionary(), int connection = 0) {
        Dictionary message{{"event", event}, {"data", data}};
        peer->send(connection ? connection : peer->connection_count(),
                   MsgPack::get()->pack(message));
    }
    void serve_raw(const Bytes& bytes) { peer->send(peer->connection_count(), bytes); }
    // Delivers what the peer sent and lets the client dispatch it.
    void deliver() {
        // The first wait runs no frames, so messages served together are all written before the
        // client gets its next frame. The settle after it is where they are read and dispatched.
        ASSERT_TRUE(peer->pump_until([&] { return peer->all_sent(); }));
        settle();
    }

    // Event names the peer received, in order.
    std::vector<std::string> received() {
        std::vector<std::string> out;
        MsgPack& codec = *MsgPack::get();
        for (const auto& m : peer->messages()) {
            Variant v = codec.unpack(m.data);
            // A message without an event name shows up as "?" instead of vanishing, so a stray one
            // still breaks the comparison.
            out.push_back(v.to_dictionary().get("event", "?").to_string());
        }
        return out;
    }
    // The connection's own lines (the socket's warnings are the engine's business).
    std::vector<std::string> lines() {
        std::vector<std::string> out;
        for (const auto& l : logs.lines())
            if (l.text.starts_with("[GameClient]")) out.push_back(l.text);
        return out;
    }

    engine::LogCapture logs;
    std::unique_ptr<WsTestPeer> peer = std::make_unique<WsTestPeer>();
    // Borrowed from the tree; it is valid from start() until the tree is reset or torn down.
    GameClient* client = nullptr;
    std::vector<std::string> signals;
};

// Spelled out as bytes rather than packed here, so the heartbeat test fails if the encoding
// changes, even when pack and unpack still agree with each other.
const Bytes HEARTBEAT_BYTES = {0x82, 0xA5, 0x65, 0x76, 0x65, 0x6E, 0x74, 0xA9,
                               0x68, 0x65, 0x61, 0x72, 0x74, 0x62, 0x65, 0x61,
                               0x74, 0xA4, 0x64, 0x61, 0x74, 0x61, 0x80};

// Four chat sends and one logout are tried, and just two messages may arrive: chat 2 and logout.
// Chats 0, 1 and 3 fall before the connection, during it and after the close. They are dropped and
// not queued, or they would turn up once the socket opens.
TEST_F(GameClientTest, SendsOnlyWhileOnlineAndFromTheMomentTheSocketOpens) {
    client->send("chat", Dictionary{{"n", 0}});
    client->connect_to_server();
    client->send("chat", Dictionary{{"n", 1}});  // still connecting
    ASSERT_TRUE(pump([&] { return client->is_online(); }));
    EXPECT_EQ(signals, (std::vector<std::string>{"connected"}));

    // No welcome has come: sending already works, and data defaults to an empty map.
    client->send("chat", Dictionary{{"n", 2}});
    client->send("logout");
    ASSERT_TRUE(pump([&] { return peer->messages().size() == 2; }));
    MsgPack& codec = *MsgPack::get();
    EXPECT_EQ(codec.unpack(peer->messages()[0].data).to_dictionary().get("data", 0),
              Variant(Dictionary{{"n", 2}}));
    // Comparing packed bytes also fixes the order of the keys, event before data, which a
    // comparison of unpacked maps might not show.
    EXPECT_EQ(peer->messages()[1].data,
              codec.pack(Dictionary{{"event", "logout"}, {"data", Dictionary()}}));
    EXPECT_FALSE(peer->messages()[0].text);

    client->disconnect_from_server();
    EXPECT_FALSE(client->is_online());
    client->send("chat", Dictionary{{"n", 3}});
    // Twelve seconds cover the whole retry cycle, whose last step comes at 12.0, and also the 10
    // second heartbeat. Either one would leave a trace in the three checks below.
    run(12.0);
    EXPECT_EQ(received(), (std::vector<std::string>{"chat", "logout"}));
    // A wanted close: no signal, no attempts.
    EXPECT_EQ(signals, (std::vector<std::string>{"connected"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"[GameClient] Conectado."}));
}

TEST_F(GameClientTest, SendsAHeartbeatEveryTenSecondsOfOpenTime) {
    open();
    // The timer is bracketed: nothing after 9.5 s, then one half-second frame reaches 10.0 and the
    // first heartbeat goes out.
    run(9.5);
    EXPECT_TRUE(peer->messages().empty());
    run(0.5);
    ASSERT_TRUE(pump([&] { return peer->messages().size() == 1; }));
    EXPECT_EQ(peer->messages()[0].data, HEARTBEAT_BYTES);
    run(10.0);
    ASSERT_TRUE(pump([&] { return peer->messages().size() == 2; }));

    // Time away does not count, and a reconnection does not restart the clock: 4 s counted
    // before the loss, 6 s after the new opening.
    run(4.0);
    peer->close(1, 1001);
    ASSERT_TRUE(pump([&] { return !client->is_online(); }));
    // The first retry comes 2 s after the loss, so this run ends just as the new attempt starts.
    run(2.0);
    ASSERT_TRUE(pump([&] { return client->is_online(); }));
    settle();
    run(5.5);
    // At this point 4 + 5.5 = 9.5 s of open time have been counted. Had the 2 s away counted as
    // well, the third heartbeat would already be here; had the clock restarted, it would be
    // missing after the next half second.
    EXPECT_EQ(received(), (std::vector<std::string>{"heartbeat", "heartbeat"}));
    run(0.5);
    ASSERT_TRUE(pump([&] { return peer->messages().size() == 3; }));
    EXPECT_EQ(peer->messages()[2].connection, 2);
}

TEST_F(GameClientTest, ReconnectsFiveTimesTwoSecondsApartThenGivesUp) {
    open();
    logs.clear();
    // Kept so that a new peer can later listen on the same port, the one the client was configured
    // with.
    const uint16_t port = peer->port();
    peer->close(1, 4000, "mantenimiento");
    peer->stop_listening();
    ASSERT_TRUE(pump([&] { return !client->is_online(); }));
    EXPECT_EQ(signals, (std::vector<std::string>{"connected", "disconnected"}));
    EXPECT_EQ(lines(), (std::vector<std::string>{"[GameClient] Desconectado (código 4000)."}));
    logs.clear();

    // Pairs the game time of a frame with a line logged by then. Because the log is cleared after
    // each reading, a line is recorded once, at the time it was found.
    std::vector<std::pair<double, std::string>> seen;
    double now = 0;
    // 32 frames of 0.5 s make 16 s. The cycle ends at 12.0, so the last 4 s show that neither an
    // attempt nor a second "failed" follows.
    for (int i = 0; i < 32; ++i) {
        tree->frame(0.5);
        now += 0.5;
        for (const std::string& l : lines()) seen.emplace_back(now, l);
        logs.clear();
        settle(10);
    }
    std::vector<std::pair<double, std::string>> expected = {
        {2.0, "[GameClient] Reconectando (1/5)…"},  {4.0, "[GameClient] Reconectando (2/5)…"},
        {6.0, "[GameClient] Reconectando (3/5)…"},  {8.0, "[GameClient] Reconectando (4/5)…"},
        {10.0, "[GameClient] Reconectando (5/5)…"}, {12.0, "[GameClient] Sin reintentos."},
    };
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(signals, (std::vector<std::string>{"connected", "disconnected", "failed"}));
    EXPECT_FALSE(client->is_online());

    // connect_to_server starts afresh.
    auto again = std::make_unique<WsTestPeer>(port);
    ASSERT_TRUE(again->is_listening());
    peer = std::move(again);
    open();
    EXPECT_TRUE(client->is_online());
    // This opening came from connect_to_server and not from a retry, so the flag is false even
    // though the client had been connected before.
    EXPECT_FALSE(client->reconectada());
}

TEST_F(GameClientTest, AFirstAttemptThatNeverOpensEntersTheCycle) {
    const uint16_t port = peer->port();
    const std::string url = peer->url();
    peer->stop_listening();
    client->connect_to_server();
    // No game time passes here: a refused first attempt is reported as soon as the socket learns
    // of it, and the 2 s wait starts from there.
    settle();
    EXPECT_EQ(lines(), (std::vector<std::string>{"[GameClient] No se pudo conectar a " + url +
                                                 " (error -1); se reintentará."}));
    logs.clear();

    // The server comes up; the first reconnection attempt opens and the count starts again.
    peer = std::make_unique<WsTestPeer>(port);
    ASSERT_TRUE(peer->is_listening());
    run(1.5);
    EXPECT_TRUE(lines().empty());
    run(0.5);
    ASSERT_TRUE(pump([&] { return client->is_online(); }));
    EXPECT_EQ(lines(), (std::vector<std::string>{"[GameClient] Reconectando (1/5)…",
                                                 "[GameClient] Conectado."}));
    // The flag follows the retry that opened the socket. It is true here although no earlier
    // connection had ever opened.
    EXPECT_TRUE(client->reconectada());
    // The failed first attempt raises no signal: "disconnected" belongs to a connection that was
    // open, and "failed" to the end of the five retries.
    EXPECT_EQ(signals, (std::vector<std::string>{"connected"}));
}

TEST_F(GameClientTest, AnOpeningThatFailsAtOnceRetriesWithTheSameWarning) {
    // The fixture has already built a client with a good address. It goes away with its tree
    // before start() builds another whose URL scheme is not a WebSocket one.
    client = nullptr;
    tree.reset();
    start("--servidor=nada://servidor");
    client->connect_to_server();
    const std::string warning =
        "[GameClient] No se pudo conectar a nada://servidor (error 2); se reintentará.";
    // Checked before any frame has run: the attempt fails inside connect_to_server itself, with
    // error 2 where a refused connection gives -1. The retry 2 s later repeats the same warning.
    EXPECT_EQ(logs.warnings(), (std::vector<std::string>{warning}));
    run(2.0);
    EXPECT_EQ(lines(),
              (std::vector<std::string>{warning, "[GameClient] Reconectando (1/5)…", warning}));
}

// A single client goes through the cases one after another, so each round begins with empty
// records and ends by disconnecting and removing its handlers. The matching version must keep the
// connection; the older one and the absent one must end it without a retry.
TEST_F(GameClientTest, WelcomeChecksTheProtocolVersion) {
    struct Case {
        Dictionary welcome;
        std::vector<std::string> lines;
        std::vector<std::string> signals;
    };
    const std::vector<Case> cases = {
        {Dictionary{{"id", 5}, {"server_name", "Prueba"}, {"protocol", 27}},
         {"[GameClient] Conectado a 'Prueba' (protocolo v27, id 5)."},
         {"connected"}},
        {Dictionary{{"id", 5}, {"server_name", "Vieja"}, {"protocol", 26}},
         {"[GameClient] Protocolo incompatible: servidor=26, cliente=27"},
         {"connected", "rejected:version_mismatch"}},
        // Nothing announced reads as -1, which is no version of ours.
        {Dictionary(),
         {"[GameClient] Protocolo incompatible: servidor=-1, cliente=27"},
         {"connected", "rejected:version_mismatch"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Variant(c.welcome).to_string());
        signals.clear();
        peer->clear_messages();
        open();
        // Cleared after the opening, so the "Conectado." line is not among the expected ones.
        logs.clear();
        Oyente otro;
        // A later welcome handler still runs; what it sends after a mismatch is dropped.
        client->on(Protocol::WELCOME, &otro, [&](const Dictionary&) {
            otro.got.push_back("welcome");
            // The connection's own welcome handler was registered first and has already judged the
            // version when this runs. With version 26 the client is no longer online by now, so
            // this send goes nowhere.
            client->send("login_token", Dictionary{{"token", "x"}});
        });
        serve(Protocol::WELCOME, c.welcome);
        // Travels right behind the welcome. After a mismatch it must not be dispatched, even
        // though its bytes were sent before the client closed.
        serve("chat", Dictionary{{"n", 1}});
        client->on("chat", &otro, &Oyente::on_chat);
        deliver();
        // On a good connection 12 s bring exactly one heartbeat, the one due at 10. On a rejected
        // one they cover the whole retry cycle and show that no attempt is made.
        run(12.0);
        EXPECT_EQ(lines(), c.lines);
        EXPECT_EQ(signals, c.signals);
        const bool mismatch = c.signals.size() > 1;
        const std::vector<std::string> got = mismatch
                                                 ? std::vector<std::string>{"welcome"}
                                                 : std::vector<std::string>{"welcome", "chat:1"};
        EXPECT_EQ(otro.got, got);
        EXPECT_EQ(client->is_online(), !mismatch);
        const std::vector<std::string> sent =
            mismatch ? std::vector<std::string>{}
                     : std::vector<std::string>{"login_token", "heartbeat"};
        EXPECT_EQ(received(), sent);
        // The id is kept even from a welcome that is turned down: the version 26 case still reads
        // 5. Without an id in the message it reads -1.
        EXPECT_EQ(client->client_id(), c.welcome.get("id", -1).to_int());
        if (mismatch) {
            // The close is checked from the server's side too, so the client must really end the
            // connection and not just report itself offline.
            EXPECT_TRUE(peer->pump_until([&] { return !peer->is_open(peer->connection_count()); }));
        }
        client->disconnect_from_server();
        client->off_all(&otro);
    }
}

// A refusal by itself does not take the client offline. It reports the reason, with "rejected"
// when none is given, and marks the coming loss as one not to retry; the server does the closing.
TEST_F(GameClientTest, ARefusalIsReportedAndNotRetried) {
    struct Case {
        Dictionary data;
        std::string reason;
    };
    for (const Case& c :
         {Case{Dictionary{{"reason", "banned"}}, "banned"}, Case{Dictionary(), "rejected"}}) {
        SCOPED_TRACE(c.reason);
        signals.clear();
        open();
        logs.clear();
        serve(Protocol::REJECTED, c.data);
        deliver();
        EXPECT_EQ(signals, (std::vector<std::string>{"connected", "rejected:" + c.reason}));
        // The server closes; that loss is reported, and no attempt follows.
        EXPECT_TRUE(client->is_online());
        peer->close(peer->connection_count(), 1008, "rejected");
        ASSERT_TRUE(pump([&] { return !client->is_online(); }));
        // Long enough for all five retries and the giving up at 12 s, so the exact lists below
        // rule out both a "Reconectando" line and a "failed" signal.
        run(12.0);
        EXPECT_EQ(lines(), (std::vector<std::string>{
                               "[GameClient] El servidor rechazó la conexión: " + c.reason,
                               "[GameClient] Desconectado (código 1008)."}));
        EXPECT_EQ(signals,
                  (std::vector<std::string>{"connected", "rejected:" + c.reason, "disconnected"}));
    }
}

// Covers the order within one dispatch: the observer first, then the handlers as they were
// registered. Three messages are sent, and the middle one has no handler, so the observer alone
// sees it.
TEST_F(GameClientTest, HandlersRunInOrderOnOneSharedPayload) {
    open();
    Oyente a, b, c;
    std::vector<std::string> order;
    client->observe(GameClient::Observer(&c, [&](const std::string& event, const Dictionary& d) {
        order.push_back("observer:" + event + ":" + d.get("n", "").to_string());
    }));
    auto first = GameClient::Handler(&a, [&](const Dictionary& d) {
        order.push_back("a:" + d.get("n", "").to_string());
        // Copying the Dictionary copies a reference to the same contents. The mark set through the
        // copy is what handler b reads as "b:true", so a handler that writes to its payload
        // changes it for those after it.
        Dictionary shared = d;
        shared["visto"] = true;
        // Changes to the registry wait for the next message.
        client->off("chat", &b, &Oyente::on_chat);
        // This runs in both chat messages. In the first it takes out one of b's two on_chat
        // registrations and adds c's; in the second it takes out the other and adds c's again.
        // Since a change waits for the next message, b hears 2 + 1 calls and c hears one.
        client->on("chat", &c, &Oyente::on_chat);
    });
    client->on("chat", first);
    client->on("chat", GameClient::Handler(&b, [&](const Dictionary& d) {
                   order.push_back("b:" + d.get("visto", false).to_string());
               }));
    client->on("chat", &b, &Oyente::on_chat);
    client->on("chat", &b, &Oyente::on_chat);  // twice: called twice

    serve("chat", Dictionary{{"n", 1}});
    serve("nadie_escucha", Dictionary{{"n", 2}});
    serve("chat", Array{1, 2});  // data that is not a map reads as an empty one
    deliver();
    EXPECT_EQ(order, (std::vector<std::string>{"observer:chat:1", "a:1", "b:true",
                                               "observer:nadie_escucha:2",
                                               "observer:chat:", "a:", "b:true"}));
    // The first on_chat went in the first message; the second went in the next one.
    EXPECT_EQ(b.got, (std::vector<std::string>{"chat:1", "chat:1", "chat:"}));
    EXPECT_EQ(c.got, (std::vector<std::string>{"chat:"}));
    EXPECT_TRUE(logs.warnings().empty());
}

// Checks that the client's events and engine::Signal treat changes made during a dispatch alike:
// the list in use is the one that stood when the dispatch began.
TEST_F(GameClientTest, ChangesDuringADispatchFollowTheSignalRule) {
    open();
    enum Cambio { QUITA, PONE };
    struct Case {
        const char* name;
        int quien;  // the handler that changes the list, on its first call
        Cambio cambio;
        // An index into the handlers h of the test. For QUITA it names one of the two registered
        // ones.
        int objetivo;                    // handler 2 is registered only by PONE
        std::vector<std::string> calls;  // over two messages, "|" between them
    };
    // In the first row handler 0 removes 1 during the first message. Handler 1 is still called in
    // that message, giving 0, 1, and is absent from the second, giving 0 alone. In the last row
    // handler 2, added during the first message, is first called in the second.
    const std::vector<Case> cases = {
        {"removes a later one", 0, QUITA, 1, {"0", "1", "|", "0"}},
        {"removes itself", 0, QUITA, 0, {"0", "1", "|", "1"}},
        {"removes an earlier one", 1, QUITA, 0, {"0", "1", "|", "1"}},
        {"adds one", 0, PONE, 2, {"0", "1", "|", "0", "1", "2"}},
    };
    // The same script on an event of the client and on a plain Signal.
    struct Lista {
        // A common face for the two kinds of list, so that one script runs on both.
        std::function<void(const GameClient::Handler&)> on, off;
        std::function<void()> emit;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string event = std::string("cambio:") + c.name;
        engine::Signal<const Dictionary&> signal;
        const std::vector<Lista> listas = {
            {[&](const auto& h) { client->on(event, h); },
             [&](const auto& h) { client->off(event, h); },
             [&] {
                 // An event of the client needs the trip through the socket before its handlers
                 // run, whereas the signal's emit calls them directly. Both are finished when emit
                 // returns.
                 serve(event);
                 deliver();
             }},
            {[&](const auto& h) { signal.connect(h); },
             [&](const auto& h) { signal.disconnect(h); }, [&] { signal.emit(Dictionary()); }},
        };
        for (const Lista& lista : listas) {
            Oyente owner;
            std::vector<std::string> calls;
            bool hecho = false;
            // The handlers are kept in an array because removal needs the same Handler value that
            // was registered, and because one handler must be able to name another.
            GameClient::Handler h[3];
            for (int i = 0; i < 3; ++i) {
                h[i] = GameClient::Handler(&owner, [&, i](const Dictionary&) {
                    calls.push_back(std::to_string(i));
                    // The change is made once per list. Without hecho the adding case would add
                    // handler 2 again in the second message.
                    if (hecho || i != c.quien) return;
                    hecho = true;
                    (c.cambio == QUITA ? lista.off : lista.on)(h[c.objetivo]);
                });
            }
            lista.on(h[0]);
            lista.on(h[1]);
            lista.emit();
            calls.push_back("|");
            lista.emit();
            EXPECT_EQ(calls, c.calls);
        }
    }
}

// Two ways for handlers to go: the owner is destroyed, which needs no call to the client, or
// off_all removes everything one living object registered.
TEST_F(GameClientTest, HandlersOfFreedOwnersAreDroppedAndOffAllClearsAnObject) {
    open();
    auto gone = std::make_unique<Oyente>();
    Oyente kept;
    client->on("chat", gone.get(), &Oyente::on_chat);
    client->on("chat", &kept, &Oyente::on_chat);
    client->on("damage", &kept, &Oyente::on_damage);
    bool observed = false;
    auto watcher = std::make_unique<Oyente>();
    client->observe(GameClient::Observer(
        watcher.get(), [&](const std::string&, const Dictionary&) { observed = true; }));
    EXPECT_EQ(client->handler_count("chat"), 2u);
    gone.reset();
    watcher.reset();
    // The count falls as soon as the owner is gone, before any message is dispatched.
    EXPECT_EQ(client->handler_count("chat"), 1u);
    serve("chat", Dictionary{{"n", 1}});
    deliver();
    EXPECT_EQ(kept.got, (std::vector<std::string>{"chat:1"}));
    EXPECT_FALSE(observed);

    // One call clears both events that kept had registered, chat and damage.
    client->off_all(&kept);
    EXPECT_EQ(client->handler_count("chat"), 0u);
    EXPECT_EQ(client->handler_count("damage"), 0u);
    EXPECT_EQ(client->handler_count(Protocol::WELCOME), 1u);  // the connection's own stay
    serve("damage", Dictionary{{"n", 2}});
    deliver();
    EXPECT_EQ(kept.got, (std::vector<std::string>{"chat:1"}));
}

// While holding, arriving messages are stored as raw bytes and neither decoded nor dispatched.
// Releasing replays them at once in order of arrival, and a handler may start holding again
// halfway through.
TEST_F(GameClientTest, HeldMessagesWaitUndecodedAndReplayInOrder) {
    open();
    Oyente o;
    std::vector<std::string> order;
    client->on(Protocol::WELCOME, &o, [&](const Dictionary&) { order.push_back("welcome"); });
    client->on("damage", &o, [&](const Dictionary& d) {
        const std::string n = d.get("n", "").to_string();
        order.push_back(n);
        // Taking hold inside the replay stops it after the current message. Numbers 4 and 5 and
        // the malformed frame stay stored for the next release.
        if (n == "3") client->retener();  // a zone change while replaying
    });

    client->retener();
    serve(Protocol::WELCOME, Dictionary{{"protocol", 27}});
    for (int n = 1; n <= 5; ++n) serve("damage", Dictionary{{"n", n}});
    serve_raw(Bytes{0xC1});  // held undecoded: its warning waits for the replay
    deliver();
    run(10.0);
    EXPECT_TRUE(order.empty());
    // The heartbeat due at 10 s goes out while messages are held, so holding affects what comes in
    // and not what the client sends.
    EXPECT_EQ(received(), (std::vector<std::string>{"heartbeat"}));  // held, yet still alive
    EXPECT_TRUE(logs.warnings().empty());

    client->soltar();
    // Checked with no frame in between, because the replay happens inside soltar itself.
    EXPECT_EQ(order, (std::vector<std::string>{"welcome", "1", "2", "3"}));
    EXPECT_TRUE(client->reteniendo());
    // Arrives while the rest is still held, so it has to line up behind 4, 5 and the bad frame
    // instead of overtaking them.
    serve("damage", Dictionary{{"n", 6}});
    deliver();
    client->soltar();
    EXPECT_EQ(order, (std::vector<std::string>{"welcome", "1", "2", "3", "4", "5", "6"}));
    EXPECT_EQ(logs.warnings(),
              (std::vector<std::string>{"[MsgPack] Trama mal formada (1 bytes)."}));

    serve("damage", Dictionary{{"n", 7}});
    // Nothing is held any more after the complete replay, so this one is dispatched as it arrives.
    deliver();
    EXPECT_EQ(order.back(), "7");
}

TEST_F(GameClientTest, RegistroTimesDispatchesWhileRegistrarIsOn) {
    open();
    Oyente o;
    client->on("damage", &o, [](const Dictionary& d) {
        // The handler moves the engine clock forward by the amount in its payload, so the measured
        // duration is exact and does not depend on the speed of the machine.
        engine::Clock::advance_usec(uint64_t(d.get("usec", 0).to_int()));
    });
    struct Case {
        int64_t usec;
        std::string entry;
    };
    // The duration is added from 2000 microseconds upwards; 1999 gives the bare name. It is
    // rounded to the nearest millisecond: 3400 reads 3ms and 12600 reads 13ms.
    const std::vector<Case> cases = {{0, "damage"},         {1500, "damage"},
                                     {1999, "damage"},      {2000, "damage(2ms)"},
                                     {3400, "damage(3ms)"}, {12600, "damage(13ms)"}};
    // Takes 5 ms, yet leaves no entry because recording is still off.
    serve("damage", Dictionary{{"usec", 5000}});
    deliver();
    EXPECT_TRUE(client->registro().empty());
    client->set_registrar(true);
    for (const Case& c : cases) serve("damage", Dictionary{{"usec", c.usec}});
    // An event that nobody handles leaves no entry, even with recording on.
    serve("sin_manejador");
    deliver();
    std::vector<std::string> expected;
    for (const Case& c : cases) expected.push_back(c.entry);
    EXPECT_EQ(client->registro(), expected);
}

TEST_F(GameClientTest, BadFramesAreDroppedWithOnlyTheCodecsWarning) {
    open();
    Oyente o;
    std::vector<std::string> seen;
    client->observe(GameClient::Observer(
        &o, [&](const std::string& e, const Dictionary&) { seen.push_back(e); }));
    MsgPack& codec = *MsgPack::get();
    // This one fails in the codec and accounts for the single warning expected below. The others
    // decode to something unusable, or are text or empty, and are dropped without a line.
    serve_raw(Bytes{0xA5, 0x65, 0x76});
    serve_raw(codec.pack(Array{1, 2}));
    serve_raw(codec.pack(Dictionary{{"data", Dictionary()}}));
    serve_raw(codec.pack(Dictionary{{"event", ""}}));
    serve_raw(codec.pack(Dictionary{{"event", 7}}));
    peer->send_text(peer->connection_count(), "hola");
    serve_raw(Bytes{});
    // Sent last, so its arrival shows that the bad frames before it neither closed the connection
    // nor blocked the dispatch.
    serve("chat");
    deliver();
    EXPECT_EQ(seen, (std::vector<std::string>{"chat"}));
    EXPECT_EQ(logs.warnings(),
              (std::vector<std::string>{"[MsgPack] Trama mal formada (3 bytes)."}));
    EXPECT_TRUE(client->is_online());
}

TEST_F(GameClientTest, AMessageOverTheInboundLimitClosesAndTheCycleApplies) {
    open();
    logs.clear();
    // The filler alone is as large as the inbound limit, so with the event name and the map around
    // it the message is sure to exceed it.
    serve("zona", Dictionary{{"relleno", Bytes(GameClient::INBOUND_BUFFER, 0)}});
    ASSERT_TRUE(pump([&] { return !client->is_online(); }));
    EXPECT_EQ(lines(), (std::vector<std::string>{"[GameClient] Desconectado (código 1009)."}));
    EXPECT_FALSE(logs.warnings().empty());
    // The loss counts as an ordinary one: nothing at 1.5 s, the first retry at 2.0 s and a normal
    // opening after it.
    run(1.5);
    EXPECT_EQ(lines().size(), 1u);
    run(0.5);
    ASSERT_TRUE(pump([&] { return client->is_online(); }));
    EXPECT_EQ(lines(), (std::vector<std::string>{"[GameClient] Desconectado (código 1009).",
                                                 "[GameClient] Reconectando (1/5)…",
                                                 "[GameClient] Conectado."}));
}

TEST_F(GameClientTest, DebugNetLogsInboundMessagesWithSecretsMasked) {
    open();
    client->set_debug_net(true);
    // The password sits in a map inside an array, so masking has to walk down through nested
    // values. The username shows that other fields are printed as they are.
    serve("auth_ok", Dictionary{{"username", "ana"},
                                {"token", "s3cr3t-token"},
                                {"nested", Array{Dictionary{{"password", "hunter22"}}}}});
    deliver();
    EXPECT_EQ(lines(), (std::vector<std::string>{
                           "[GameClient] Conectado.",
                           "[GameClient] <- auth_ok {\"username\": \"ana\", \"token\": \"***\", "
                           "\"nested\": [{\"password\": \"***\"}]}"}));
    // Goes through all captured texts, not just the client's own lines, so a secret printed by
    // another part of the program would fail here as well.
    for (const auto& l : logs.texts()) {
        EXPECT_EQ(l.find("s3cr3t"), std::string::npos);
        EXPECT_EQ(l.find("hunter22"), std::string::npos);
    }
}

// Server text containing line breaks could otherwise pass for separate log lines. Escaping is
// applied to what is logged, while the stored server name keeps its characters.
TEST_F(GameClientTest, ServerTextIsLoggedWithItsControlCharactersEscaped) {
    open();
    logs.clear();
    serve(Protocol::WELCOME,
          Dictionary{{"id", 3},
                     {"server_name", "Falso'\nWARNING: [GameClient] Protocolo incompatible\x1b[2J"},
                     {"protocol", 27}});
    serve(Protocol::REJECTED, Dictionary{{"reason", "fuera\r\n[GameClient] Conectado."}});
    deliver();
    EXPECT_EQ(
        lines(),
        (std::vector<std::string>{
            "[GameClient] Conectado a 'Falso'\\nWARNING: [GameClient] Protocolo "
            "incompatible\\x1b[2J' (protocolo v27, id 3).",
            "[GameClient] El servidor rechazó la conexión: fuera\\r\\n[GameClient] Conectado."}));
    for (const auto& l : logs.texts()) EXPECT_EQ(l.find_first_of("\r\n\x1b"), std::string::npos);
    // What the game keeps is the server's own text.
    EXPECT_EQ(client->server_name(), "Falso'\nWARNING: [GameClient] Protocolo incompatible\x1b[2J");
}

// Against a game server that writes whatever it likes and never ends TCP on its own.
class GameClientHostileTest : public GameClientTest {
protected:
    // Skips the parent's SetUp, which would point the client at peer. Helpers that go through
    // peer, such as serve, deliver and open, therefore do not reach this client; the raw versions
    // below take their place.
    void SetUp() override {
        CoreFixture::SetUp();
        ASSERT_TRUE(raw->is_listening());
        start("--servidor=" + raw->url());
    }
    bool pump_raw(const std::function<bool()>& done) {
        return raw->pump_until(done, [&] { tree->frame(0.0); });
    }
    void settle_raw(int iterations = 30) {
        // The condition never holds, so the wait uses up its iterations, a fixed stretch of socket
        // traffic.
        raw->pump_until([] { return false; }, [&] { tree->frame(0.0); }, iterations);
    }
    // extra comes in the same write as the upgrade reply.
    void open_raw(const std::string& extra = {}) {
        client->connect_to_server();
        ASSERT_TRUE(pump_raw([&] { return raw->got_request(); }));
        raw->accept_upgrade(extra);
        ASSERT_TRUE(pump_raw([&] { return client->is_online(); }));
    }
    static std::string event_frame(const std::string& event, const Dictionary& data) {
        Bytes b = MsgPack::get()->pack(Dictionary{{"event", event}, {"data", data}});
        // Packed like a normal server message but wrapped into a frame by hand, so a test can join
        // it to other bytes and send them in one write.
        return WsRawPeer::frame(WsRawPeer::BINARY, std::string(b.begin(), b.end()));
    }
    // Game time in frames of dt, the engine clock moving with it.
    void run_clock(double seconds, double dt = 0.5) {
        for (double t = 0; t < seconds - 1e-9; t += dt) {
            // The engine clock moves before the frame, so code reading it during the frame sees
            // the new time. Both receive the same dt, and a wait measured by either one lasts
            // equally long.
            engine::Clock::advance(dt);
            tree->frame(dt);
            settle_raw(5);
        }
    }

    std::unique_ptr<WsRawPeer> raw = std::make_unique<WsRawPeer>();
};

// The client may not wait for ever for a server that leaves TCP open after the closing handshake,
// or one whose frame forced the close. In both cases it ends the connection itself after 3 s, and
// the normal retry follows 2 s later.
TEST_F(GameClientHostileTest, ACloseTheServerNeverEndsIsALossAfterThreeSeconds) {
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    // The reported code is the one the server sent in its close frame, 4000. With invalid text
    // there is no such frame, and the loss reads -1.
    const Case cases[] = {
        {"the server's close, TCP kept", WsRawPeer::close_frame(4000, "mantenimiento"), 4000},
        {"text that is not UTF-8", WsRawPeer::frame(WsRawPeer::TEXT, "\xc3\x28"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raw = std::make_unique<WsRawPeer>();
        client = nullptr;
        tree.reset();
        signals.clear();
        start("--servidor=" + raw->url());
        open_raw();
        logs.clear();
        Oyente oyente;
        client->on("chat", &oyente, &Oyente::on_chat);
        // A message in the same write as the close is still handled.
        raw->write(event_frame("chat", Dictionary{{"n", 1}}) + c.bytes);
        // The client writes one close frame in both cases: in reply to the server's, or on its own
        // account because of the invalid text.
        ASSERT_TRUE(pump_raw([&] { return raw->count(WsRawPeer::CLOSE) == 1; }));
        EXPECT_EQ(oyente.got, (std::vector<std::string>{"chat:1"}));
        // At 2.5 s the client is still waiting and has logged nothing; the next half second
        // completes the 3 s and the loss is reported.
        run_clock(2.5);
        EXPECT_TRUE(lines().empty());
        run_clock(0.5);
        EXPECT_FALSE(client->is_online());
        EXPECT_EQ(signals, (std::vector<std::string>{"connected", "disconnected"}));
        run_clock(2.0);
        EXPECT_EQ(lines(), (std::vector<std::string>{
                               "[GameClient] Desconectado (código " + std::to_string(c.code) + ").",
                               "[GameClient] Reconectando (1/5)…"}));
        EXPECT_TRUE(raw->client_gone());
    }
}

TEST_F(GameClientHostileTest, AFirstAttemptLeftUnansweredSaysItIsWaiting) {
    client->connect_to_server();
    ASSERT_TRUE(pump_raw([&] { return raw->got_request(); }));
    // The notice comes at 5 s, not at 4.5. It is printed once: the further 5 s below add no second
    // line, and the attempt itself goes on.
    run_clock(4.5);
    EXPECT_TRUE(lines().empty());
    run_clock(0.5);
    const std::vector<std::string> waiting = {"[GameClient] Sin respuesta de " + raw->url() +
                                              "; se sigue esperando…"};
    EXPECT_EQ(lines(), waiting);
    run_clock(5.0);
    EXPECT_EQ(lines(), waiting);
}

TEST_F(GameClientHostileTest, AServerSilentAfterTheUpgradeIsPingedThenLost) {
    open_raw();
    logs.clear();
    // Thirty seconds without a byte from the server bring a ping. The client's own heartbeats
    // during that time do not count as a sign of life. Ten more seconds without an answer end the
    // connection with code -1.
    run_clock(30.0);
    ASSERT_TRUE(pump_raw([&] { return raw->count(WsRawPeer::PING) == 1; }));
    EXPECT_TRUE(client->is_online());
    run_clock(10.0);
    EXPECT_FALSE(client->is_online());
    EXPECT_EQ(lines(), (std::vector<std::string>{"[GameClient] Desconectado (código -1)."}));
    EXPECT_EQ(signals, (std::vector<std::string>{"connected", "disconnected"}));
}

TEST_F(GameClientHostileTest, AWelcomeInTheUpgradeReplysWriteIsHandledInTheOpeningFrame) {
    client->connect_to_server();
    ASSERT_TRUE(pump_raw([&] { return raw->got_request(); }));
    raw->accept_upgrade(event_frame(
        Protocol::WELCOME, Dictionary{{"id", 9}, {"server_name", "Uno"}, {"protocol", 27}}));
    // Waits without running frames, so the upgrade reply and the welcome are both written before
    // the client looks at its socket again.
    ASSERT_TRUE(raw->pump_until([&] { return raw->all_written(); }));
    // Stops at the first frame that finds the client online. Since no further frame runs before
    // the check, the welcome must have been handled in that same one.
    ASSERT_TRUE(raw->pump_until([&] {
        tree->frame(0.0);
        return client->is_online();
    }));
    EXPECT_EQ(lines(),
              (std::vector<std::string>{"[GameClient] Conectado.",
                                        "[GameClient] Conectado a 'Uno' (protocolo v27, id 9)."}));
}

TEST_F(GameClientHostileTest, ARefusalAndItsCloseInTheUpgradeReplysWriteAreNotRetried) {
    // Opening, refusal and close all read in one poll: the opening still counts, the refusal is
    // heard, and the loss that follows is not a failed attempt to retry.
    std::vector<std::string> signals;
    // The local list hides the fixture's member of the same name, and here the reason is recorded
    // without the "rejected:" prefix.
    client->connected.connect(client, [&] { signals.push_back("connected"); });
    client->disconnected.connect(client, [&] { signals.push_back("disconnected"); });
    client->connection_rejected.connect(client,
                                        [&](const std::string& r) { signals.push_back(r); });
    client->connect_to_server();
    ASSERT_TRUE(pump_raw([&] { return raw->got_request(); }));
    raw->accept_upgrade(event_frame(Protocol::REJECTED, Dictionary{{"reason", "maintenance"}}) +
                        WsRawPeer::close_frame(1008, "rejected"));
    ASSERT_TRUE(raw->pump_until([&] { return raw->all_written(); }));
    // Ends TCP as well, so on its next poll the client finds the opening, the refusal, the close
    // and the end of the connection together.
    raw->drop();
    // Everything is in the client's socket before its next poll.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(raw->pump_until([&] {
        tree->frame(0.0);
        return !signals.empty() && signals.back() == "disconnected";
    }));
    EXPECT_EQ(signals, (std::vector<std::string>{"connected", "maintenance", "disconnected"}));
    // Covers the whole retry cycle; the loop below looks for the retry line itself, because being
    // offline would also be true between two attempts.
    run_clock(12.0);
    EXPECT_FALSE(client->is_online());
    for (const std::string& l : lines()) EXPECT_EQ(l.find("Reconectando"), std::string::npos) << l;
}

}  // namespace

#include "engine/net/web_socket.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "tests/support/ws_raw_peer.h"
#include "tests/support/ws_test_peer.h"

using engine::Bytes;
using engine::WebSocket;
using test_support::WsRawPeer;
using test_support::WsTestPeer;

namespace {

std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

class WebSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::Clock::use_manual();
        ASSERT_TRUE(peer.is_listening());
    }
    void TearDown() override { engine::Clock::use_real(); }

    bool pump(const std::function<bool()>& done) {
        return peer.pump_until(done, [&] { ws.poll(); });
    }
    bool pump_until_state(WebSocket::State s) {
        return pump([&] { return ws.get_ready_state() == s; });
    }
    // Opens ws on the peer and answers the peer's number for the connection.
    int open(const std::string& path = "/") {
        EXPECT_EQ(ws.connect_to_url(peer.url(path)), WebSocket::CONNECT_OK);
        EXPECT_TRUE(pump([&] {
            return ws.get_ready_state() == WebSocket::STATE_OPEN && peer.connection_count() > 0;
        }));
        return peer.connection_count();
    }

    engine::LogCapture logs;
    WsTestPeer peer;
    WebSocket ws;
};

TEST_F(WebSocketTest, OpensThroughConnectingAndExchangesMessagesInOrder) {
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CLOSED);
    ASSERT_EQ(ws.connect_to_url(peer.url("/game?v=1")), WebSocket::CONNECT_OK);
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CONNECTING);
    ASSERT_TRUE(pump_until_state(WebSocket::STATE_OPEN));
    ASSERT_TRUE(pump([&] { return peer.connection_count() == 1; }));
    EXPECT_EQ(peer.request_target(1), "/game?v=1");

    Bytes all_bytes;
    for (int i = 0; i < 256; ++i) all_bytes.push_back(uint8_t(i));
    EXPECT_TRUE(ws.send(Bytes{1, 2, 3}));
    EXPECT_TRUE(ws.send_text("hola"));
    EXPECT_TRUE(ws.send(Bytes{}));
    EXPECT_TRUE(ws.send(all_bytes));
    ASSERT_TRUE(pump([&] { return peer.messages().size() == 4; }));
    const auto& got = peer.messages();
    EXPECT_EQ(got[0].data, (Bytes{1, 2, 3}));
    EXPECT_FALSE(got[0].text);
    EXPECT_EQ(got[1].str(), "hola");
    EXPECT_TRUE(got[1].text);
    EXPECT_TRUE(got[2].data.empty());
    EXPECT_EQ(got[3].data, all_bytes);

    peer.send_text(1, "uno");
    peer.send(1, Bytes{0, 255});
    peer.send_text(1, "");
    ASSERT_TRUE(pump([&] { return ws.get_available_packet_count() == 3; }));
    EXPECT_EQ(as_text(ws.get_packet()), "uno");
    EXPECT_TRUE(ws.was_string_packet());
    EXPECT_EQ(ws.get_packet(), (Bytes{0, 255}));
    EXPECT_FALSE(ws.was_string_packet());
    EXPECT_TRUE(ws.get_packet().empty());
    EXPECT_TRUE(ws.was_string_packet());
    EXPECT_EQ(ws.get_available_packet_count(), 0);
    EXPECT_TRUE(ws.get_packet().empty());
    EXPECT_TRUE(logs.warnings().empty());
}

TEST_F(WebSocketTest, ResolvesHostNames) {
    // localhost may resolve to ::1 first, where nobody listens: the next address must be tried.
    ASSERT_EQ(ws.connect_to_url("ws://localhost:" + std::to_string(peer.port()) + "/"),
              WebSocket::CONNECT_OK);
    EXPECT_TRUE(pump_until_state(WebSocket::STATE_OPEN));
}

TEST_F(WebSocketTest, ManyWaitingMessagesArriveInFewPolls) {
    const int n = 1000;
    int c = open();
    for (int i = 0; i < n; ++i) peer.send_text(c, std::to_string(i));
    ASSERT_TRUE(peer.pump_until([&] { return peer.all_sent(); }));

    // Everything already written is read by the same poll, not one message per call.
    int polls = 0;
    ASSERT_TRUE(peer.pump_until([&] { return ws.get_available_packet_count() == n; },
                                [&] {
                                    ws.poll();
                                    ++polls;
                                }));
    EXPECT_LT(polls, n / 10);
    for (int i = 0; i < n; ++i) ASSERT_EQ(as_text(ws.get_packet()), std::to_string(i));
}

TEST_F(WebSocketTest, MessageOverTheInboundLimitClosesWith1009) {
    struct Case {
        size_t size;
        bool stays_open;
    };
    for (Case k : {Case{1024, true}, Case{1025, false}}) {
        SCOPED_TRACE(k.size);
        logs.clear();
        ws.set_inbound_buffer_size(1024);
        int c = open();
        peer.send_text(c, "before");
        peer.send(c, Bytes(k.size, 7));
        if (k.stays_open) {
            ASSERT_TRUE(pump([&] { return ws.get_available_packet_count() == 2; }));
            EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_OPEN);
            EXPECT_TRUE(logs.warnings().empty());
        } else {
            ASSERT_TRUE(pump_until_state(WebSocket::STATE_CLOSED));
            EXPECT_EQ(ws.get_close_code(), 1009);
            // What came before the oversized message is still there to take.
            EXPECT_EQ(ws.get_available_packet_count(), 1);
            EXPECT_EQ(as_text(ws.get_packet()), "before");
            EXPECT_TRUE(logs.contains("Message over 1024 bytes"));
            EXPECT_TRUE(pump([&] { return peer.close_code(c) == 1009; }));
        }
        ws.close();
    }
}

TEST_F(WebSocketTest, TooManyWaitingMessagesCloseWith1009) {
    ws.set_max_queued_packets(3);
    int c = open();
    for (int i = 0; i < 4; ++i) peer.send_text(c, std::to_string(i));
    ASSERT_TRUE(pump_until_state(WebSocket::STATE_CLOSED));
    EXPECT_EQ(ws.get_close_code(), 1009);
    EXPECT_EQ(ws.get_available_packet_count(), 3);
    EXPECT_TRUE(logs.contains("received messages waiting"));
}

TEST_F(WebSocketTest, TooManyMessagesToSendCloseWith1009) {
    ws.set_max_queued_packets(2);
    int c = open();
    // The first goes straight into the socket; two more may wait behind it.
    EXPECT_TRUE(ws.send_text("a"));
    EXPECT_TRUE(ws.send_text("b"));
    EXPECT_TRUE(ws.send_text("c"));
    EXPECT_FALSE(ws.send_text("d"));
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CLOSING);
    EXPECT_TRUE(logs.contains("waiting to be sent"));
    ASSERT_TRUE(pump([&] { return peer.close_code(c) == 1009; }));
    ASSERT_TRUE(pump_until_state(WebSocket::STATE_CLOSED));
    EXPECT_EQ(ws.get_close_code(), 1009);
    // The waiting ones were dropped; only the one already being written got through.
    ASSERT_EQ(peer.messages().size(), 1u);
    EXPECT_EQ(peer.messages()[0].str(), "a");
}

TEST_F(WebSocketTest, ServerCloseGivesItsCodeAndReason) {
    struct Case {
        int code;  // 0: a close frame without a code
        const char* reason;
        int expected;
    };
    for (Case k : {Case{4001, "expulsado", 4001}, Case{1000, "", 1000}, Case{0, "", -1}}) {
        SCOPED_TRACE(k.code);
        int c = open();
        peer.send_text(c, "last words");
        peer.close(c, k.code, k.reason);
        ASSERT_TRUE(pump_until_state(WebSocket::STATE_CLOSED));
        EXPECT_EQ(ws.get_close_code(), k.expected);
        EXPECT_EQ(ws.get_close_reason(), k.reason);
        EXPECT_EQ(ws.get_available_packet_count(), 1);
        EXPECT_FALSE(ws.send_text("too late"));
        EXPECT_TRUE(pump([&] { return !peer.is_open(c); }));
    }
    EXPECT_TRUE(logs.warnings().empty());
}

TEST_F(WebSocketTest, ClientCloseSendsWhatWasQueuedFirst) {
    int c = open();
    ws.send_text("a");
    ws.send_text("b");
    ws.close(4000, "bye");
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CLOSING);
    EXPECT_FALSE(ws.send_text("after close"));
    ASSERT_TRUE(pump_until_state(WebSocket::STATE_CLOSED));
    EXPECT_EQ(ws.get_close_code(), 4000);
    EXPECT_EQ(ws.get_close_reason(), "bye");
    ASSERT_TRUE(pump([&] { return peer.close_code(c) == 4000; }));
    ASSERT_EQ(peer.messages().size(), 2u);
    EXPECT_EQ(peer.messages()[1].str(), "b");

    // A code that may not go on the wire is replaced by a normal close.
    int c2 = open();
    ws.close(1005);
    ASSERT_TRUE(pump([&] { return peer.close_code(c2) == 1000; }));
    EXPECT_TRUE(logs.contains("Close code 1005 cannot be sent"));
}

TEST_F(WebSocketTest, AbruptDropClosesWithoutCode) {
    int c = open();
    peer.drop(c);
    ASSERT_TRUE(pump_until_state(WebSocket::STATE_CLOSED));
    EXPECT_EQ(ws.get_close_code(), -1);
    EXPECT_EQ(ws.get_close_reason(), "");
    EXPECT_TRUE(logs.contains("lost"));
}

TEST_F(WebSocketTest, NobodyListeningEndsClosed) {
    std::string url = peer.url();
    peer.stop_listening();
    ASSERT_EQ(ws.connect_to_url(url), WebSocket::CONNECT_OK);
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CONNECTING);
    ASSERT_TRUE(pump_until_state(WebSocket::STATE_CLOSED));
    EXPECT_EQ(ws.get_close_code(), -1);
    EXPECT_TRUE(logs.contains("Could not connect to 127.0.0.1:"));
}

TEST_F(WebSocketTest, BadAddressesFailAtOnceAndChangeNothing) {
    struct Case {
        const char* url;
        int error;
    };
    const Case cases[] = {
        {"", WebSocket::ERR_MALFORMED_URL},
        {"127.0.0.1:27010", WebSocket::ERR_MALFORMED_URL},
        {"ws://127.0.0.1:99999/", WebSocket::ERR_MALFORMED_URL},
        {"ws:// 127.0.0.1/", WebSocket::ERR_MALFORMED_URL},
        {"http://127.0.0.1/", WebSocket::ERR_UNSUPPORTED_SCHEME},
        {"ftp://127.0.0.1/", WebSocket::ERR_UNSUPPORTED_SCHEME},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.url);
        WebSocket fresh;
        EXPECT_EQ(fresh.connect_to_url(k.url), k.error);
        EXPECT_EQ(fresh.get_ready_state(), WebSocket::STATE_CLOSED);
    }
    // An open connection survives a bad request to open another.
    open();
    EXPECT_EQ(ws.connect_to_url("ws://"), WebSocket::ERR_MALFORMED_URL);
    ws.poll();
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_OPEN);
}

TEST_F(WebSocketTest, PollOnAnIdleSocketReturnsAtOnce) {
    // Each call must return without waiting for I/O; a blocking poll would hang here.
    int calls = 0;
    for (int i = 0; i < 1000; ++i, ++calls) ws.poll();
    open();
    for (int i = 0; i < 1000; ++i, ++calls) ws.poll();
    EXPECT_EQ(calls, 2000);
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_OPEN);
    EXPECT_EQ(ws.get_available_packet_count(), 0);
}

TEST_F(WebSocketTest, CloseWhileConnectingEndsAtOnceAndStaysClosed) {
    ASSERT_EQ(ws.connect_to_url(peer.url()), WebSocket::CONNECT_OK);
    ws.close();
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CLOSED);
    EXPECT_EQ(ws.get_close_code(), -1);
    // The abandoned attempt must not come back to life when its handlers run.
    for (int i = 0; i < 50; ++i) {
        peer.poll();
        ws.poll();
    }
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CLOSED);
}

TEST_F(WebSocketTest, ReconnectingDropsTheOldConnection) {
    int first = open();
    peer.send_text(first, "old");
    ASSERT_TRUE(pump([&] { return ws.get_available_packet_count() == 1; }));
    int second = open();
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(ws.get_available_packet_count(), 0);
    EXPECT_TRUE(pump([&] { return !peer.is_open(first); }));
    ws.send_text("new");
    ASSERT_TRUE(pump([&] { return peer.messages().size() == 1; }));
    EXPECT_EQ(peer.messages()[0].connection, second);
}

// Against a server that writes whatever it likes and never ends TCP on its own.
class WebSocketHostileTest : public WebSocketTest {
protected:
    bool pump_raw(const std::function<bool()>& done) {
        return raw->pump_until(done, [&] { ws.poll(); });
    }
    // Opens ws on the raw peer; extra comes in the same write as the upgrade reply.
    void open_raw(const std::string& extra = {}) {
        ASSERT_EQ(ws.connect_to_url(raw->url()), WebSocket::CONNECT_OK);
        ASSERT_TRUE(pump_raw([&] { return raw->got_request(); }));
        raw->accept_upgrade(extra);
        ASSERT_TRUE(pump_raw([&] { return ws.get_ready_state() == WebSocket::STATE_OPEN; }));
    }
    // Real time for the sockets, the engine clock standing still.
    void settle_raw(int iterations = 50) {
        raw->pump_until([] { return false; }, [&] { ws.poll(); }, iterations);
    }

    std::unique_ptr<WsRawPeer> raw = std::make_unique<WsRawPeer>();
};

TEST_F(WebSocketHostileTest, AClosingHandshakeThePeerNeverEndsIsDroppedAfterThreeSeconds) {
    struct Case {
        const char* what;
        std::function<void(WebSocket&, WsRawPeer&)> act;
        int code;
    };
    const Case cases[] = {
        {"the peer's close, TCP kept",
         [](WebSocket&, WsRawPeer& r) { r.write(WsRawPeer::close_frame(4000, "adiós")); }, 4000},
        {"our close, never answered", [](WebSocket& w, WsRawPeer&) { w.close(1000); }, 1000},
        {"text that is not UTF-8",
         [](WebSocket&, WsRawPeer& r) { r.write(WsRawPeer::frame(WsRawPeer::TEXT, "\xff\xfe")); },
         -1},
        {"a reserved opcode", [](WebSocket&, WsRawPeer& r) { r.write(WsRawPeer::frame(0x3, "")); },
         -1},
        {"too many waiting messages",
         [](WebSocket& w, WsRawPeer& r) {
             w.set_max_queued_packets(1);
             r.write(WsRawPeer::frame(WsRawPeer::BINARY, "a") +
                     WsRawPeer::frame(WsRawPeer::BINARY, "b"));
         },
         WebSocket::CLOSE_TOO_BIG},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        raw = std::make_unique<WsRawPeer>();
        open_raw();
        c.act(ws, *raw);
        settle_raw();
        // The client has said goodbye and waits for the end of TCP, which never comes.
        EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CLOSING);
        EXPECT_TRUE(pump_raw([&] { return raw->count(WsRawPeer::CLOSE) == 1; }));
        EXPECT_FALSE(raw->client_gone());

        engine::Clock::advance(2.9);
        settle_raw(5);
        EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CLOSING);
        engine::Clock::advance(0.1);
        ws.poll();
        EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CLOSED);
        EXPECT_EQ(ws.get_close_code(), c.code);
        EXPECT_TRUE(pump_raw([&] { return raw->client_gone(); }));
        ws.set_max_queued_packets(WebSocket::DEFAULT_MAX_QUEUED_PACKETS);
    }
}

TEST_F(WebSocketHostileTest, AFloodOfPingsIsAnsweredOverSeveralPolls) {
    const int n = 20000;
    open_raw();
    std::string flood;
    for (int i = 0; i < n; ++i) flood += WsRawPeer::frame(WsRawPeer::PING, "");
    raw->write(flood + WsRawPeer::frame(WsRawPeer::BINARY, "after"));
    ASSERT_TRUE(raw->pump_until([&] { return raw->all_written(); }));

    // One poll does a bounded share of the work, so the caller's frame goes on.
    ws.poll();
    EXPECT_EQ(ws.get_available_packet_count(), 0);
    ASSERT_TRUE(pump_raw([&] { return ws.get_available_packet_count() == 1; }));
    EXPECT_TRUE(pump_raw([&] { return raw->count(WsRawPeer::PONG) == n; }));
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_OPEN);
}

TEST_F(WebSocketTest, TheInboundLimitCountsTheBytesOfEveryWaitingMessage) {
    ws.set_inbound_buffer_size(1024);
    int c = open();
    for (int i = 0; i < 5; ++i) peer.send(c, Bytes(1000, uint8_t(i)));
    ASSERT_TRUE(pump_until_state(WebSocket::STATE_CLOSED));
    EXPECT_EQ(ws.get_close_code(), 1009);
    // The message that found the limit full was refused; those before it stay.
    EXPECT_EQ(ws.get_available_packet_count(), 2);
    EXPECT_TRUE(logs.contains("More than 1024 bytes of received messages waiting"));
}

TEST_F(WebSocketHostileTest, ASilentPeerIsPingedAndLostWhenItDoesNotAnswer) {
    open_raw();
    engine::Clock::advance(29.9);
    settle_raw();
    EXPECT_EQ(raw->count(WsRawPeer::PING), 0);
    engine::Clock::advance(0.1);
    ASSERT_TRUE(pump_raw([&] { return raw->count(WsRawPeer::PING) == 1; }));
    engine::Clock::advance(9.9);
    settle_raw();
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_OPEN);
    EXPECT_EQ(raw->count(WsRawPeer::PING), 1);
    engine::Clock::advance(0.1);
    ws.poll();
    EXPECT_EQ(ws.get_ready_state(), WebSocket::STATE_CLOSED);
    EXPECT_EQ(ws.get_close_code(), -1);
    EXPECT_TRUE(logs.contains("No answer to a ping in 10 s"));
    EXPECT_TRUE(pump_raw([&] { return raw->client_gone(); }));
}

TEST_F(WebSocketTest, AQuietPeerThatAnswersPingsStaysOpen) {
    open();
    for (int i = 0; i < 3; ++i) {
        engine::Clock::advance(30.0);
        // The test peer answers the ping with a pong.
        peer.pump_until([] { return false; }, [&] { ws.poll(); }, 50);
        engine::Clock::advance(10.0);
        ws.poll();
        ASSERT_EQ(ws.get_ready_state(), WebSocket::STATE_OPEN) << i;
    }
    EXPECT_TRUE(logs.warnings().empty());
}

TEST_F(WebSocketHostileTest, AFrameInTheUpgradeReplysWriteIsReadByTheSamePoll) {
    ASSERT_EQ(ws.connect_to_url(raw->url()), WebSocket::CONNECT_OK);
    ASSERT_TRUE(pump_raw([&] { return raw->got_request(); }));
    raw->accept_upgrade(WsRawPeer::frame(WsRawPeer::BINARY, "welcome"));
    ASSERT_TRUE(raw->pump_until([&] { return raw->all_written(); }));
    ASSERT_TRUE(raw->pump_until([&] {
        ws.poll();
        return ws.get_ready_state() == WebSocket::STATE_OPEN;
    }));
    ASSERT_EQ(ws.get_available_packet_count(), 1);
    EXPECT_EQ(as_text(ws.get_packet()), "welcome");
}

}  // namespace

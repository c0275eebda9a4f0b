/*
 * Connects a WebSocket client over TLS to a test peer and checks which certificates it accepts.
 * Each case makes a certificate, starts a peer with it, adds it to the client's trust if the case
 * says so, and then connects. The client advances only through ws.poll(), which is handed to the
 * peer's pump_until as its step, so both ends move inside one wait. Accepted connections go on to
 * exchange text and close; refused ones are judged by close code and log.
 */
#include <gtest/gtest.h>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/net/web_socket.h"
#include "tests/support/ws_test_peer.h"

using engine::WebSocket;
using test_support::WsTestPeer;

namespace {

// wss:// against a peer with a freshly made self-signed certificate. Trusting it explicitly lets
// the host name check be seen on its own.
TEST(WebSocketTls, CertificateMustBeTrustedAndMatchTheHost) {
    struct Case {
        const char* name;
        const char* subject_alt_name;
        const char* host;
        bool trusted;
        bool opens;
        // Read only when opens is false, so a case that must fail needs a text here, while an
        // opening one can leave it null.
        const char* warning;
    };
    const Case cases[] = {
        {"untrusted", "IP:127.0.0.1", "127.0.0.1", false, false, "self-signed"},
        {"trusted address", "IP:127.0.0.1", "127.0.0.1", true, true, nullptr},
        {"trusted name", "DNS:localhost", "localhost", true, true, nullptr},
        {"address mismatch", "DNS:other.test", "127.0.0.1", true, false, "IP address mismatch"},
        {"name mismatch", "IP:127.0.0.1", "localhost", true, false, "hostname mismatch"},
    };
    engine::Clock::use_manual();
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        engine::LogCapture logs;
        auto cert = WsTestPeer::make_certificate(k.subject_alt_name);
        ASSERT_FALSE(cert.cert_pem.empty());
        WsTestPeer peer(cert);
        ASSERT_TRUE(peer.is_listening());
        WebSocket ws;
        if (k.trusted) {
            // The certificate is self-signed, so it serves as its own root. It has to be added
            // before connect_to_url for the handshake to count it.
            ASSERT_TRUE(ws.add_trusted_certificate(cert.cert_pem));
        }
        std::string url = std::string("wss://") + k.host + ":" + std::to_string(peer.port()) + "/";
        // Refused cases expect CONNECT_OK too: it covers the start of the attempt, and the
        // certificate is judged later, while polling.
        ASSERT_EQ(ws.connect_to_url(url), WebSocket::CONNECT_OK);
        auto step = [&] { ws.poll(); };
        // Waiting for either end state lets a refused handshake finish the wait as well; the
        // branches below check which one came.
        ASSERT_TRUE(peer.pump_until(
            [&] {
                auto s = ws.get_ready_state();
                return s == WebSocket::STATE_OPEN || s == WebSocket::STATE_CLOSED;
            },
            step));
        if (k.opens) {
            ASSERT_EQ(ws.get_ready_state(), WebSocket::STATE_OPEN);
            // The client's open state and the peer's count are separate facts, so the count is
            // awaited before the peer addresses connection 1.
            ASSERT_TRUE(peer.pump_until([&] { return peer.connection_count() == 1; }, step));
            ws.send_text("hola");
            peer.send_text(1, "adios");
            ASSERT_TRUE(peer.pump_until(
                [&] { return peer.messages().size() == 1 && ws.get_available_packet_count() == 1; },
                step));
            EXPECT_EQ(peer.messages()[0].str(), "hola");
            ws.close();
            EXPECT_TRUE(peer.pump_until(
                [&] { return ws.get_ready_state() == WebSocket::STATE_CLOSED; }, step));
            EXPECT_EQ(ws.get_close_code(), 1000);
        } else {
            // No closing handshake took place, so there is no code from the peer, unlike the 1000
            // of the orderly close above.
            EXPECT_EQ(ws.get_close_code(), -1);
            EXPECT_TRUE(logs.contains("not accepted")) << ::testing::PrintToString(logs.texts());
            EXPECT_TRUE(logs.contains(k.warning)) << ::testing::PrintToString(logs.texts());
            EXPECT_EQ(peer.connection_count(), 0);
        }
    }
    engine::Clock::use_real();
}

TEST(WebSocketTls, RejectsTextThatIsNotACertificate) {
    engine::LogCapture logs;
    WebSocket ws;
    EXPECT_FALSE(ws.add_trusted_certificate("-----BEGIN CERTIFICATE-----\nnope\n"));
    EXPECT_FALSE(ws.add_trusted_certificate(""));
    // One warning for each refused text, the malformed one and the empty one.
    EXPECT_EQ(logs.warnings().size(), 2u);
}

}  // namespace

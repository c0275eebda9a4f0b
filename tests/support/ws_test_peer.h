#pragma once
// An in-process WebSocket server on 127.0.0.1 for network tests. It runs on the test's thread:
// poll it (or pump_until) between the client's own polls; nothing here starts a thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/variant.h"

namespace test_support {

class WsTestPeer {
public:
    struct Message {
        int connection = 0;
        engine::Bytes data;
        bool text = false;
        std::string str() const { return std::string(data.begin(), data.end()); }
    };

    // A self-signed certificate and its private key, both PEM.
    struct Certificate {
        std::string cert_pem;
        std::string key_pem;
    };
    // A certificate for one subject alternative name ("IP:127.0.0.1", "DNS:game.test");
    // empty texts on failure.
    static Certificate make_certificate(const std::string& subject_alt_name);

    // Listens on 127.0.0.1 at port (0: a free one). With a certificate it speaks wss://.
    explicit WsTestPeer(uint16_t port = 0);
    explicit WsTestPeer(const Certificate& tls, uint16_t port = 0);
    ~WsTestPeer();
    WsTestPeer(const WsTestPeer&) = delete;
    WsTestPeer& operator=(const WsTestPeer&) = delete;

    bool is_listening() const;
    uint16_t port() const;
    // "ws://127.0.0.1:<port><path>", or wss:// with a certificate.
    std::string url(const std::string& path = "/") const;
    // Later connection attempts are refused; open connections stay.
    void stop_listening();

    // Runs whatever I/O is ready, without blocking.
    void poll();
    // Repeats poll(), step() and done() until done() holds, at most max_iterations times with a
    // millisecond's sleep between; answers done().
    bool pump_until(const std::function<bool()>& done, const std::function<void()>& step = {},
                    int max_iterations = 5000);

    // Connections are numbered from 1, in the order their WebSocket handshake completed; the
    // newest is connection_count().
    int connection_count() const;
    bool is_open(int connection) const;
    // The path and query the client asked for.
    std::string request_target(int connection) const;
    // The code of the client's close frame: -1 while none came (or it had no code).
    int close_code(int connection) const;

    // Every message received, from every connection, in arrival order.
    const std::vector<Message>& messages() const;
    void clear_messages();

    // Queued and written in order; ignored for a connection that is not open.
    void send(int connection, const engine::Bytes& data);
    void send_text(int connection, const std::string& text);
    // Closing handshake after the queued messages; code 0 sends a close frame with no code.
    void close(int connection, int code, const std::string& reason = "");
    // Closes the TCP connection at once, with no close frame.
    void drop(int connection);
    // Nothing is waiting to be written on any connection.
    bool all_sent() const;

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

}  // namespace test_support

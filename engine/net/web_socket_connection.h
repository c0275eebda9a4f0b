#pragma once
// The inside of a WebSocket: one opening, as web_socket.cpp drives it. Free of Boost, so that
// only the link files (web_socket_plain.cpp, web_socket_tls.cpp) compile Beast's templates.

#include <memory>
#include <string>

#include "engine/core/log.h"
#include "engine/net/web_socket.h"
#include "engine/net/web_socket_url.h"

namespace engine {

// One opening: its own I/O context, so that dropping it drops every pending handler with it.
// Handlers run only inside run(), called from WebSocket::poll() on the caller's thread.
struct WebSocket::Connection {
    // A TLS client context. Made before an opening drops the current connection, so that a
    // failure to set TLS up changes nothing.
    struct Tls {
        virtual ~Tls() = default;
    };
    struct TlsContext;

    explicit Connection(WebSocket& owner) : owner(owner) {}
    virtual ~Connection() = default;

    // nullptr, with a warning, when TLS is not available (web_socket_tls.cpp).
    static std::unique_ptr<Tls> make_tls(const std::string& trusted_pem);
    // Both may throw: the I/O objects are made here.
    static std::unique_ptr<Connection> make_plain(WebSocket& owner, WebSocketUrl url);
    static std::unique_ptr<Connection> make_secure(WebSocket& owner, WebSocketUrl url,
                                                   std::unique_ptr<Tls> tls);

    virtual void start() = 0;
    // Runs the handlers that are ready, within the owner's per-poll budget; may throw.
    virtual void run() = 0;
    // The stream left its open state on its own (see WebSocket::_peer_closing): the peer's close
    // code (-1 when none came) and reason.
    virtual bool stream_closing(int& code, std::string& reason) const = 0;
    // Sends a ping; one at a time.
    virtual void ping() = 0;
    // Writes the next queued message, or the close frame once everything asked for is out.
    virtual void flush() = 0;
    // Stops everything at once, without a close frame.
    virtual void abort() = 0;

    void request_close(int code, const std::string& reason) {
        close_wanted = true;
        close_code = code;
        close_reason = reason;
        flush();
    }

    static void warn(const std::string& text) { log_warning("[WebSocket] " + text); }

    WebSocket& owner;
    bool close_wanted = false;
    int close_code = 1000;
    std::string close_reason;
};

}  // namespace engine

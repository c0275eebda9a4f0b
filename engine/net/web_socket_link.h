#pragma once
// WebSocket::Link: one opening over Beast, plain or over TLS. Its members are defined in
// web_socket_link_open.h and web_socket_link_stream.h, so that the heavy instantiations can be
// spread over files that build side by side: web_socket_plain.cpp (all of the plain link),
// web_socket_tls.cpp (the secure opening) and web_socket_tls_stream.cpp (the secure stream).

#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/net/web_socket_connection.h"

namespace engine {

namespace web_socket_link {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// Only the TCP connect is bounded here; the WebSocket handshakes use Beast's suggested timeouts,
// and WebSocket::poll() bounds the closing handshake on the engine clock.
inline constexpr auto CONNECT_TIMEOUT = std::chrono::seconds(30);

}  // namespace web_socket_link

using namespace web_socket_link;

template <bool SECURE>
struct WebSocket::Link final : WebSocket::Connection {
    using Next =
        std::conditional_t<SECURE, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

    // context is null for a plain link.
    Link(WebSocket& owner, WebSocketUrl url, std::unique_ptr<ssl::context> context)
        : Connection(owner), _tls(std::move(context)), _url(std::move(url)), _resolver(_io) {
        if constexpr (SECURE)
            _ws.emplace(_io, *_tls);
        else
            _ws.emplace(_io);
    }

    // web_socket_link_open.h: the connect and the TLS and WebSocket handshakes.
    void start() override;
    void run() override {
        // poll() stops the context once it runs out of work; it must be restarted to run again.
        if (_io.stopped()) _io.restart();
        for (int i = 0; i < MAX_HANDLERS_PER_POLL && owner._may_read_more(); ++i)
            if (_io.poll_one() == 0) break;
    }
    bool stream_closing(int& code, std::string& reason) const override {
        if (!_ws || _ws->is_open()) return false;
        const auto& cr = _ws->reason();
        code = cr.code == websocket::close_code::none ? -1 : int(cr.code);
        reason = std::string(cr.reason.c_str());
        return true;
    }
    void ping() override;

    // web_socket_link_stream.h: writing, reading and the close handshake.
    void flush() override;
    void abort() override {
        beast::error_code ec;
        _resolver.cancel();
        tcp_layer().socket().close(ec);
    }

private:
    beast::tcp_stream& tcp_layer() { return beast::get_lowest_layer(*_ws); }
    // Handlers still queued after the end (an abort, a close while connecting) do nothing.
    bool ended() const { return owner._state == STATE_CLOSED; }

    void fail_open(const std::string& warning) {
        abort();
        owner._finish(-1, "", warning);
    }

    void on_connect(beast::error_code ec);
    void on_tls(beast::error_code ec);
    void upgrade();

    void read();
    void on_read(beast::error_code ec);
    // The end of a write or of our close handshake; any error there means the connection is gone.
    void on_lost(beast::error_code ec);

    // Declared before the I/O objects, so they outlive them.
    asio::io_context _io;
    std::unique_ptr<ssl::context> _tls;
    WebSocketUrl _url;
    tcp::resolver _resolver;
    std::optional<websocket::stream<Next>> _ws;
    beast::flat_buffer _buffer;
    Packet _in_flight;
    bool _writing = false;
    bool _close_sent = false;
    bool _pinging = false;
};

}  // namespace engine

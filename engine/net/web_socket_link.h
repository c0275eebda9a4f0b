#pragma once
// WebSocket::Link: one opening over Beast, plain or over TLS. Included only by
// web_socket_plain.cpp and web_socket_tls.cpp, each of which instantiates one of the two, so
// the heavy templates compile in two files that build side by side.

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

// Only the TCP connect is bounded here; the WebSocket handshakes use Beast's suggested timeouts.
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
        if constexpr (SECURE) _ws.emplace(_io, *_tls);
        else _ws.emplace(_io);
    }

    void start() override {
        beast::error_code ec;
        auto address = asio::ip::make_address(_url.host, ec);
        tcp_layer().expires_after(CONNECT_TIMEOUT);
        if (!ec) {
            // A literal address needs no lookup (and no resolver thread).
            tcp_layer().async_connect(tcp::endpoint(address, _url.port),
                                      [this](beast::error_code e) { on_connect(e); });
            return;
        }
        _resolver.async_resolve(
            _url.host, std::to_string(_url.port),
            [this](beast::error_code e, tcp::resolver::results_type results) {
                if (ended()) return;
                if (e) return fail_open("Could not resolve " + _url.host + ": " + e.message());
                tcp_layer().async_connect(
                    results, [this](beast::error_code e2, const tcp::endpoint&) { on_connect(e2); });
            });
    }

    void run() override {
        // poll() stops the context once it runs out of work; it must be restarted to run again.
        if (_io.stopped()) _io.restart();
        _io.poll();
    }

    void flush() override {
        if (_writing || _close_sent || owner._state == STATE_CONNECTING ||
            owner._state == STATE_CLOSED)
            return;
        if (!owner._outbound.empty()) {
            // The message in flight lives here, so the queue may be cleared meanwhile.
            _in_flight = std::move(owner._outbound.front());
            owner._outbound.pop_front();
            _writing = true;
            _ws->text(_in_flight.text);
            _ws->async_write(asio::buffer(_in_flight.data),
                             [this](beast::error_code ec, size_t) {
                                 _writing = false;
                                 _in_flight = {};
                                 if (ec) return on_lost(ec);
                                 flush();
                             });
            return;
        }
        if (close_wanted) {
            _close_sent = true;
            _ws->async_close(websocket::close_reason(websocket::close_code(close_code), close_reason),
                             [this](beast::error_code ec) { on_lost(ec); });
        }
    }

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

    void on_connect(beast::error_code ec) {
        if (ended()) return;
        if (ec) {
            return fail_open("Could not connect to " + _url.host_header() + ": " + ec.message());
        }
        tcp_layer().expires_never();
        // Game messages are small and want to leave at once, not wait for the previous ACK.
        beast::error_code opt_ec;
        tcp_layer().socket().set_option(tcp::no_delay(true), opt_ec);
        if constexpr (SECURE) {
            SSL* ssl_handle = _ws->next_layer().native_handle();
            beast::error_code addr_ec;
            asio::ip::make_address(_url.host, addr_ec);
            if (addr_ec) {
                // A name: send it for SNI and check the certificate against it.
                SSL_set_tlsext_host_name(ssl_handle, _url.host.c_str());
                SSL_set1_host(ssl_handle, _url.host.c_str());
            } else {
                X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_handle), _url.host.c_str());
            }
            _ws->next_layer().async_handshake(ssl::stream_base::client,
                                              [this](beast::error_code e) { on_tls(e); });
        } else {
            upgrade();
        }
    }

    void on_tls(beast::error_code ec) {
        if (ended()) return;
        if (!ec) return upgrade();
        long verify = SSL_get_verify_result(_ws->next_layer().native_handle());
        if (verify != X509_V_OK) {
            return fail_open("Certificate of " + _url.host + " not accepted: " +
                             X509_verify_cert_error_string(verify));
        }
        fail_open("TLS handshake with " + _url.host_header() + " failed: " + ec.message());
    }

    void upgrade() {
        _ws->set_option(
            websocket::stream_base::timeout::suggested(beast::role_type::client));
        _ws->set_option(websocket::stream_base::decorator([](websocket::request_type& req) {
            req.set(beast::http::field::user_agent, "tolvane-client");
        }));
        _ws->async_handshake(_url.host_header(), _url.target, [this](beast::error_code ec) {
            if (ended()) return;
            if (ec) {
                return fail_open("WebSocket handshake with " + _url.host_header() +
                                 " failed: " + ec.message());
            }
            owner._state = STATE_OPEN;
            read();
            flush();
        });
    }

    void read() {
        _ws->read_message_max(owner._inbound_limit);
        _ws->async_read(_buffer, [this](beast::error_code ec, size_t) { on_read(ec); });
    }

    void on_read(beast::error_code ec) {
        if (ended()) return;
        if (ec == websocket::error::message_too_big) {
            // Beast has already answered with a 1009 close frame.
            return owner._finish(CLOSE_TOO_BIG, "",
                                 "Message over " + std::to_string(owner._inbound_limit) +
                                     " bytes from " + _url.host_header() + ": closing");
        }
        if (ec == websocket::error::closed) {
            if (owner._closing_locally) return owner._finish(owner._close_code, owner._close_reason, "");
            const auto& cr = _ws->reason();
            int code = cr.code == websocket::close_code::none ? -1 : int(cr.code);
            return owner._finish(code, std::string(cr.reason.c_str()), "");
        }
        if (ec) return on_lost(ec);
        Packet packet;
        packet.text = _ws->got_text();
        packet.data.resize(_buffer.size());
        asio::buffer_copy(asio::buffer(packet.data), _buffer.data());
        _buffer.consume(_buffer.size());
        owner._receive(std::move(packet));
        read();
    }

    // The end of a write or of our close handshake; any error there means the connection is gone.
    void on_lost(beast::error_code ec) {
        if (ended()) return;
        if (owner._closing_locally) {
            abort();
            return owner._finish(owner._close_code, owner._close_reason, "");
        }
        if (!ec) return;
        abort();
        owner._finish(-1, "", "Connection to " + _url.host_header() + " lost: " + ec.message());
    }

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
};

}  // namespace engine

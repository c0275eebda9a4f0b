/*
 * Each step starts one asynchronous operation and returns; its completion handler, run when run()
 * polls the io_context, starts the next step or ends the attempt through fail_open(). The
 * completion handlers check ended() first, because the owner may have been closed while the
 * operation was pending. The chain finishes in upgrade(), which marks the owner open and hands
 * over to read() and flush().
 */
#pragma once
// WebSocket::Link's opening: the TCP connect, the TLS handshake and the WebSocket upgrade.

#include "engine/net/web_socket_link.h"

namespace engine {

template <bool SECURE>
void WebSocket::Link<SECURE>::start() {
    beast::error_code ec;
    auto address = asio::ip::make_address(_url.host, ec);
    // Set ahead of the branch, so that both connects below run under it; on_connect() lifts it.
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

template <bool SECURE>
void WebSocket::Link<SECURE>::on_connect(beast::error_code ec) {
    if (ended()) return;
    if (ec) {
        return fail_open("Could not connect to " + _url.host_header() + ": " + ec.message());
    }
    // Left armed, the connect deadline would also cut off the reads and writes that follow.
    tcp_layer().expires_never();
    // Game messages are small and want to leave at once, not wait for the previous ACK.
    beast::error_code opt_ec;
    // The result is not looked at: without the option the link still works, only with more delay.
    tcp_layer().socket().set_option(tcp::no_delay(true), opt_ec);
    if constexpr (SECURE) {
        SSL* ssl_handle = _ws->next_layer().native_handle();
        beast::error_code addr_ec;
        // Parsed only to tell a literal address from a name; the address itself is dropped.
        asio::ip::make_address(_url.host, addr_ec);
        if (addr_ec) {
            // A name: send it for SNI and check the certificate against it.
            SSL_set_tlsext_host_name(ssl_handle, _url.host.c_str());
            SSL_set1_host(ssl_handle, _url.host.c_str());
        } else {
            // A literal is matched against the certificate's IP entries. No SNI goes out, as that
            // extension carries host names only.
            X509_VERIFY_PARAM_set1_ip_asc(SSL_get0_param(ssl_handle), _url.host.c_str());
        }
        _ws->next_layer().async_handshake(ssl::stream_base::client,
                                          [this](beast::error_code e) { on_tls(e); });
    } else {
        upgrade();
    }
}

template <bool SECURE>
void WebSocket::Link<SECURE>::on_tls(beast::error_code ec) {
    if (ended()) return;
    if (!ec) return upgrade();
    // A refused certificate arrives as a general handshake error, so the verify result is read to
    // report the real cause.
    long verify = SSL_get_verify_result(_ws->next_layer().native_handle());
    if (verify != X509_V_OK) {
        return fail_open("Certificate of " + _url.host +
                         " not accepted: " + X509_verify_cert_error_string(verify));
    }
    fail_open("TLS handshake with " + _url.host_header() + " failed: " + ec.message());
}

template <bool SECURE>
void WebSocket::Link<SECURE>::upgrade() {
    _ws->set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    _ws->set_option(websocket::stream_base::decorator([](websocket::request_type& req) {
        req.set(beast::http::field::user_agent, "tolvane-client");
    }));
    // Pings, pongs and close frames are signs of life too.
    _ws->control_callback([this](websocket::frame_type, beast::string_view) { owner._heard(); });
    _ws->async_handshake(_url.host_header(), _url.target, [this](beast::error_code ec) {
        if (ended()) return;
        if (ec) {
            return fail_open("WebSocket handshake with " + _url.host_header() +
                             " failed: " + ec.message());
        }
        // The state must change before flush(), which returns at once while it is
        // STATE_CONNECTING; messages already queued then leave right after the handshake.
        owner._state = STATE_OPEN;
        owner._opened = true;
        owner._heard();
        read();
        flush();
    });
}

}  // namespace engine

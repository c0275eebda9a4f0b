#pragma once
// WebSocket::Link's open stream: queued writes, the read loop and the close handshake.

#include "engine/net/web_socket_link.h"

namespace engine {

template <bool SECURE>
void WebSocket::Link<SECURE>::flush() {
    if (_writing || _close_sent || owner._state == STATE_CONNECTING || owner._state == STATE_CLOSED)
        return;
    if (!owner._outbound.empty()) {
        // The message in flight lives here, so the queue may be cleared meanwhile.
        _in_flight = std::move(owner._outbound.front());
        owner._outbound.pop_front();
        _writing = true;
        _ws->text(_in_flight.text);
        _ws->async_write(asio::buffer(_in_flight.data), [this](beast::error_code ec, size_t) {
            _writing = false;
            _in_flight = {};
            if (ec) return on_lost(ec);
            flush();
        });
        return;
    }
    // Beast takes one ping or close at a time: the close follows the ping's end.
    if (close_wanted && !_pinging) {
        _close_sent = true;
        _ws->async_close(websocket::close_reason(websocket::close_code(close_code), close_reason),
                         [this](beast::error_code ec) { on_lost(ec); });
    }
}

template <bool SECURE>
void WebSocket::Link<SECURE>::ping() {
    if (_pinging || _close_sent) return;
    _pinging = true;
    _ws->async_ping({}, [this](beast::error_code ec) {
        _pinging = false;
        // A stream already closing ends through its read, with the peer's code.
        if (ec && _ws->is_open()) return on_lost(ec);
        flush();
    });
}

template <bool SECURE>
void WebSocket::Link<SECURE>::read() {
    _ws->read_message_max(owner._inbound_limit);
    _ws->async_read(_buffer, [this](beast::error_code ec, size_t) { on_read(ec); });
}

template <bool SECURE>
void WebSocket::Link<SECURE>::on_read(beast::error_code ec) {
    if (ended()) return;
    if (ec == websocket::error::message_too_big) {
        // Beast has already answered with a 1009 close frame.
        return owner._finish(CLOSE_TOO_BIG, "",
                             "Message over " + std::to_string(owner._inbound_limit) +
                                 " bytes from " + _url.host_header() + ": closing");
    }
    if (ec == websocket::error::closed) {
        if (owner._closing_locally)
            return owner._finish(owner._close_code, owner._close_reason, "");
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
    owner._heard();
    owner._receive(std::move(packet));
    read();
}

template <bool SECURE>
void WebSocket::Link<SECURE>::on_lost(beast::error_code ec) {
    if (ended()) return;
    if (owner._closing_locally) {
        abort();
        return owner._finish(owner._close_code, owner._close_reason, "");
    }
    if (!ec) return;
    abort();
    owner._finish(-1, "", "Connection to " + _url.host_header() + " lost: " + ec.message());
}

}  // namespace engine

/*
 * Drives one WebSocket client connection through connecting, open, closing and closed, on top of a
 * Connection object that does the I/O. Outgoing messages wait in _outbound and each new one
 * triggers a flush; incoming ones pass through _receive() into _inbound until get_packet() takes
 * them. poll() must keep being called: it runs the I/O, then checks for a close begun by the
 * stream, a silent peer and an overdue closing handshake. Exceeding a queue limit starts a close
 * through _fail(), while a broken connection goes through abort() and then _finish(), which
 * settles the final code and reason.
 */
#include "engine/net/web_socket.h"

#include <openssl/pem.h>

#include <algorithm>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/net/web_socket_connection.h"
#include "engine/net/web_socket_url.h"

namespace engine {

namespace {

// A close frame holds at most 125 bytes: two for the code, the rest for the reason.
constexpr size_t MAX_CLOSE_REASON = 123;

const char* const LOG_PREFIX = "[WebSocket] ";

void warn(const std::string& text) {
    log_warning(LOG_PREFIX + text);
}

// The gaps are deliberate: 1004 to 1006 and 1012 to 2999 are refused, so close(1006) goes out as
// 1000.
bool is_sendable_close_code(int code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) ||
           (code >= 3000 && code <= 4999);
}

// Cuts to at most max bytes without splitting a UTF-8 sequence.
std::string clamp_utf8(const std::string& s, size_t max) {
    if (s.size() <= max) return s;
    // s[n] is the first byte cut off, so a continuation byte there means the cut falls inside a
    // character. With 122 ASCII bytes and then a three-byte character, n goes from 123 to 122 and
    // the whole character is dropped.
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

}  // namespace

WebSocket::WebSocket() = default;

// Defined here, where Connection is a complete type; the header only declares it, and unique_ptr
// cannot delete an incomplete type.
WebSocket::~WebSocket() = default;

int WebSocket::connect_to_url(const std::string& url) {
    WebSocketUrl parsed;
    if (!WebSocketUrl::parse(url, parsed)) return ERR_MALFORMED_URL;
    if (!parsed.is_supported()) return ERR_UNSUPPORTED_SCHEME;

    std::unique_ptr<Connection::Tls> tls;
    if (parsed.is_secure()) {
        tls = Connection::make_tls(_trusted_pem);
        if (!tls) return ERR_SETUP_FAILED;
    }

    // The returns above leave the current connection and its waiting messages untouched. From here
    // both are gone, while the limits and trusted certificates carry over.
    _connection.reset();
    _inbound.clear();
    _inbound_bytes = 0;
    _outbound.clear();
    _ping_pending = false;
    _last_was_text = false;
    _opened = false;
    _closing_locally = false;
    _close_code = -1;
    _close_reason.clear();
    try {
        if (parsed.is_secure())
            _connection = Connection::make_secure(*this, std::move(parsed), std::move(tls));
        else
            _connection = Connection::make_plain(*this, std::move(parsed));
        _state = STATE_CONNECTING;
        _connection->start();
    } catch (const std::exception& e) {
        warn(std::string("Could not start a connection: ") + e.what());
        _connection.reset();
        _state = STATE_CLOSED;
        return ERR_SETUP_FAILED;
    }
    return CONNECT_OK;
}

void WebSocket::poll() {
    if (!_connection) return;
    _received_this_poll = 0;
    try {
        _connection->run();
        int code = -1;
        std::string reason;
        // Checked after run(), whose handlers may have changed the state. Requiring STATE_OPEN
        // keeps a close we began from having its code and reason overwritten.
        if (_state == STATE_OPEN && _connection->stream_closing(code, reason))
            _peer_closing(code, reason);
        _keep_alive();
    } catch (const std::exception& e) {
        if (_connection) _connection->abort();
        _finish(-1, "", std::string("Connection failed: ") + e.what());
    }
    // Outside the try block so it also runs after a failure; _finish() has set STATE_CLOSED by
    // then, which makes it a no-op.
    _bound_closing();
}

void WebSocket::_peer_closing(int code, const std::string& reason) {
    _state = STATE_CLOSING;
    _closing_since = Clock::ticks_usec();
    _close_code = code;
    _close_reason = reason;
    _outbound.clear();
}

void WebSocket::_heard() {
    _last_heard = Clock::ticks_usec();
    _ping_pending = false;
}

void WebSocket::_keep_alive() {
    if (_state != STATE_OPEN) return;
    const uint64_t now = Clock::ticks_usec();
    // One ping is outstanding at a time, and _heard() withdraws it. A peer that goes silent is
    // pinged after 30 s and given up 10 s later, about 40 s in all.
    if (!_ping_pending) {
        if (now - _last_heard < IDLE_PING_USEC) return;
        _ping_pending = true;
        _ping_sent_at = now;
        _connection->ping();
        return;
    }
    if (now - _ping_sent_at < PONG_TIMEOUT_USEC) return;
    _connection->abort();
    _finish(-1, "",
            "No answer to a ping in " + std::to_string(PONG_TIMEOUT_USEC / 1'000'000) +
                " s: connection lost");
}

void WebSocket::_bound_closing() {
    if (_state != STATE_CLOSING) return;
    if (Clock::ticks_usec() - _closing_since < CLOSE_TIMEOUT_USEC) return;
    _connection->abort();
    _finish(_close_code, _close_reason,
            "Closing handshake not finished in " + std::to_string(CLOSE_TIMEOUT_USEC / 1'000'000) +
                " s: connection dropped");
}

bool WebSocket::send(const Bytes& data) {
    return _queue({data, false});
}

bool WebSocket::send_text(const std::string& text) {
    return _queue({Bytes(text.begin(), text.end()), true});
}

bool WebSocket::_queue(Packet packet) {
    if (_state != STATE_OPEN) return false;
    // With the default of 4096, a send that finds 4096 messages waiting is refused and closes the
    // connection, which also discards those waiting.
    if (_outbound.size() >= _max_queued) {
        _fail("More than " + std::to_string(_max_queued) + " messages waiting to be sent: closing");
        return false;
    }
    _outbound.push_back(std::move(packet));
    try {
        _connection->flush();
    } catch (const std::exception& e) {
        _connection->abort();
        _finish(-1, "", std::string("Send failed: ") + e.what());
        return false;
    }
    return true;
}

void WebSocket::_receive(Packet packet) {
    // While closing, only the peer's close frame still matters.
    if (_state != STATE_OPEN) return;
    if (_inbound.size() >= _max_queued) {
        _fail("More than " + std::to_string(_max_queued) + " received messages waiting: closing");
        return;
    }
    // Each message is at most the inbound size (the stream checks it), so what waits stays under
    // twice that.
    if (_inbound_bytes >= _inbound_limit) {
        _fail("More than " + std::to_string(_inbound_limit) +
              " bytes of received messages waiting: closing");
        return;
    }
    _inbound_bytes += packet.data.size();
    _received_this_poll += packet.data.size();
    _inbound.push_back(std::move(packet));
}

Bytes WebSocket::get_packet() {
    // A zero-length message also comes back as empty bytes, so only get_available_packet_count()
    // tells the two apart. The text flag keeps its earlier value here.
    if (_inbound.empty()) return {};
    Packet p = std::move(_inbound.front());
    _inbound.pop_front();
    // Must come before the return moves the data out, or the size subtracted would no longer be
    // the message's.
    _inbound_bytes -= p.data.size();
    _last_was_text = p.text;
    return std::move(p.data);
}

void WebSocket::close(int code, const std::string& reason) {
    if (_state == STATE_CLOSING || _state == STATE_CLOSED) return;
    if (_state == STATE_CONNECTING) {
        // Nothing was said yet, so there is nobody to say goodbye to.
        _connection->abort();
        _outbound.clear();
        _state = STATE_CLOSED;
        _close_code = -1;
        _close_reason.clear();
        return;
    }
    if (!is_sendable_close_code(code)) {
        warn("Close code " + std::to_string(code) + " cannot be sent; using 1000.");
        code = 1000;
    }
    _closing_locally = true;
    _close_code = code;
    _close_reason = clamp_utf8(reason, MAX_CLOSE_REASON);
    // Set before request_close(), which flushes at once. From here _queue() refuses new messages,
    // but _outbound is kept so that those already accepted go out ahead of the close frame.
    _state = STATE_CLOSING;
    _closing_since = Clock::ticks_usec();
    try {
        _connection->request_close(_close_code, _close_reason);
    } catch (const std::exception& e) {
        _connection->abort();
        _finish(_close_code, _close_reason, std::string("Close failed: ") + e.what());
    }
}

void WebSocket::_fail(const std::string& warning) {
    if (_state != STATE_OPEN) return;
    warn(warning);
    _outbound.clear();
    _closing_locally = true;
    _close_code = CLOSE_TOO_BIG;
    _close_reason.clear();
    _state = STATE_CLOSING;
    _closing_since = Clock::ticks_usec();
    _connection->request_close(CLOSE_TOO_BIG, "");
}

void WebSocket::_finish(int code, const std::string& reason, const std::string& warning) {
    // The first ending wins, so a later report cannot replace its code and reason. _inbound is
    // left alone, and its messages can still be taken after the close.
    if (_state == STATE_CLOSED) return;
    if (!warning.empty()) warn(warning);
    _state = STATE_CLOSED;
    _close_code = code;
    _close_reason = reason;
    _outbound.clear();
}

void WebSocket::set_inbound_buffer_size(size_t bytes) {
    _inbound_limit = std::max<size_t>(bytes, 1);
}

void WebSocket::set_max_queued_packets(size_t count) {
    // At zero the size checks would always hold, and the first message either way would close the
    // connection.
    _max_queued = std::max<size_t>(count, 1);
}

bool WebSocket::add_trusted_certificate(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!cert) {
        warn("Not a PEM certificate; not trusted.");
        return false;
    }
    X509_free(cert);
    _trusted_pem += pem;
    // Keeps the next certificate's BEGIN line on a line of its own. The text cannot be empty here,
    // since a certificate was read from it.
    if (_trusted_pem.back() != '\n') _trusted_pem += '\n';
    return true;
}

}  // namespace engine

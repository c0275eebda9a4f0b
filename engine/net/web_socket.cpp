#include "engine/net/web_socket.h"

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <algorithm>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <optional>
#include <type_traits>

#include "engine/core/log.h"
#include "engine/net/web_socket_url.h"

namespace engine {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

// Only the TCP connect is bounded here; the WebSocket handshakes use Beast's suggested timeouts.
constexpr auto CONNECT_TIMEOUT = std::chrono::seconds(30);
// A close frame holds at most 125 bytes: two for the code, the rest for the reason.
constexpr size_t MAX_CLOSE_REASON = 123;

const char* const LOG_PREFIX = "[WebSocket] ";

void warn(const std::string& text) { log_warning(LOG_PREFIX + text); }

bool is_sendable_close_code(int code) {
    return (code >= 1000 && code <= 1003) || (code >= 1007 && code <= 1011) ||
           (code >= 3000 && code <= 4999);
}

// Cuts to at most max bytes without splitting a UTF-8 sequence.
std::string clamp_utf8(const std::string& s, size_t max) {
    if (s.size() <= max) return s;
    size_t n = max;
    while (n > 0 && (static_cast<unsigned char>(s[n]) & 0xC0) == 0x80) --n;
    return s.substr(0, n);
}

std::unique_ptr<ssl::context> make_tls_context(const std::string& trusted_pem) {
    try {
        auto ctx = std::make_unique<ssl::context>(ssl::context::tls_client);
        SSL_CTX_set_min_proto_version(ctx->native_handle(), TLS1_2_VERSION);
        beast::error_code ec;
        ctx->set_default_verify_paths(ec);
        if (ec) warn("No system certificate store: " + ec.message());
        if (!trusted_pem.empty()) {
            ctx->add_certificate_authority(asio::buffer(trusted_pem), ec);
            if (ec) warn("Extra trusted certificate rejected: " + ec.message());
        }
        ctx->set_verify_mode(ssl::verify_peer, ec);
        if (ec) return nullptr;
        return ctx;
    } catch (const std::exception& e) {
        warn(std::string("TLS is not available: ") + e.what());
        return nullptr;
    }
}

}  // namespace

// One opening: its own I/O context, so that dropping it drops every pending handler with it.
// Handlers run only inside WebSocket::poll(), on the caller's thread.
struct WebSocket::Connection {
    explicit Connection(WebSocket& owner) : owner(owner) {}
    virtual ~Connection() = default;

    virtual void start() = 0;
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

    WebSocket& owner;
    // Declared before the I/O objects of the derived link, so it outlives them.
    asio::io_context io;
    std::unique_ptr<ssl::context> tls;
    bool close_wanted = false;
    int close_code = 1000;
    std::string close_reason;
};

template <bool SECURE>
struct WebSocket::Link final : WebSocket::Connection {
    using Next =
        std::conditional_t<SECURE, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

    Link(WebSocket& owner, WebSocketUrl url, std::unique_ptr<ssl::context> context)
        : Connection(owner), _url(std::move(url)), _resolver(io) {
        tls = std::move(context);
        if constexpr (SECURE) _ws.emplace(io, *tls);
        else _ws.emplace(io);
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

    WebSocketUrl _url;
    tcp::resolver _resolver;
    std::optional<websocket::stream<Next>> _ws;
    beast::flat_buffer _buffer;
    Packet _in_flight;
    bool _writing = false;
    bool _close_sent = false;
};

WebSocket::WebSocket() = default;

WebSocket::~WebSocket() = default;

int WebSocket::connect_to_url(const std::string& url) {
    WebSocketUrl parsed;
    if (!WebSocketUrl::parse(url, parsed)) return ERR_MALFORMED_URL;
    if (!parsed.is_supported()) return ERR_UNSUPPORTED_SCHEME;

    std::unique_ptr<ssl::context> tls;
    if (parsed.is_secure()) {
        tls = make_tls_context(_trusted_pem);
        if (!tls) return ERR_SETUP_FAILED;
    }

    _connection.reset();
    _inbound.clear();
    _outbound.clear();
    _last_was_text = false;
    _closing_locally = false;
    _close_code = -1;
    _close_reason.clear();
    try {
        if (parsed.is_secure())
            _connection = std::make_unique<Link<true>>(*this, std::move(parsed), std::move(tls));
        else
            _connection = std::make_unique<Link<false>>(*this, std::move(parsed), nullptr);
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
    try {
        // poll() stops the context once it runs out of work; it must be restarted to run again.
        if (_connection->io.stopped()) _connection->io.restart();
        _connection->io.poll();
    } catch (const std::exception& e) {
        if (_connection) _connection->abort();
        _finish(-1, "", std::string("Connection failed: ") + e.what());
    }
}

bool WebSocket::send(const Bytes& data) { return _queue({data, false}); }

bool WebSocket::send_text(const std::string& text) {
    return _queue({Bytes(text.begin(), text.end()), true});
}

bool WebSocket::_queue(Packet packet) {
    if (_state != STATE_OPEN) return false;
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
    _inbound.push_back(std::move(packet));
}

Bytes WebSocket::get_packet() {
    if (_inbound.empty()) return {};
    Packet p = std::move(_inbound.front());
    _inbound.pop_front();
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
        warn("Close code " + std::to_string(code) + " cannot be sent; using 1000");
        code = 1000;
    }
    _closing_locally = true;
    _close_code = code;
    _close_reason = clamp_utf8(reason, MAX_CLOSE_REASON);
    _state = STATE_CLOSING;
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
    _connection->request_close(CLOSE_TOO_BIG, "");
}

void WebSocket::_finish(int code, const std::string& reason, const std::string& warning) {
    if (_state == STATE_CLOSED) return;
    if (!warning.empty()) warn(warning);
    _state = STATE_CLOSED;
    _close_code = code;
    _close_reason = reason;
    _outbound.clear();
}

void WebSocket::set_inbound_buffer_size(size_t bytes) { _inbound_limit = std::max<size_t>(bytes, 1); }

void WebSocket::set_max_queued_packets(size_t count) { _max_queued = std::max<size_t>(count, 1); }

bool WebSocket::add_trusted_certificate(const std::string& pem) {
    BIO* bio = BIO_new_mem_buf(pem.data(), int(pem.size()));
    X509* cert = bio ? PEM_read_bio_X509(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!cert) {
        warn("Not a PEM certificate; not trusted");
        return false;
    }
    X509_free(cert);
    _trusted_pem += pem;
    if (_trusted_pem.back() != '\n') _trusted_pem += '\n';
    return true;
}

}  // namespace engine

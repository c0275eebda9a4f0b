/*
 * Serves WebSocket connections, plain or TLS, with Boost.Beast on one io_context that runs only
 * inside poll(). Accepting creates a Link kept in conns; its handlers chain the TLS handshake if
 * there is one, the HTTP request, the WebSocket accept and then one read after another. An
 * accepted Link gets its number through by_id, and its messages go to the list shared by the
 * connections. Outgoing messages wait in the Link's queue, and flush() writes them one at a time.
 * Links are kept until the peer is destroyed, so numbers and pointers stay valid after a
 * connection ends.
 */
#include "tests/support/ws_test_peer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <chrono>
#include <deque>
#include <optional>
#include <thread>
#include <type_traits>

namespace test_support {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = boost::beast::http;
namespace ssl = boost::asio::ssl;
namespace websocket = boost::beast::websocket;
using tcp = boost::asio::ip::tcp;

std::string bio_text(BIO* bio) {
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    return n > 0 ? std::string(data, size_t(n)) : std::string();
}

}  // namespace

struct WsTestPeer::Impl {
    // One accepted TCP connection, from before its handshake until the peer goes away.
    struct Conn {
        // The virtual functions let plain and TLS links, built on different stream types, share
        // one list.
        virtual ~Conn() = default;
        virtual void start() = 0;
        virtual void flush() = 0;
        virtual void drop() = 0;

        int id = 0;  // 0 until the WebSocket handshake is done
        bool open = false;
        int close_code = -1;
        std::string target;
        std::deque<Message> outbound;
        bool writing = false;
        bool close_wanted = false;
        int code = 1000;
        std::string reason;
    };

    template <bool SECURE>
    struct Link;

    void accept_next();

    // Declared first so that it outlives every I/O object below.
    asio::io_context io;
    std::optional<ssl::context> tls;
    tcp::acceptor acceptor{io};
    std::vector<std::unique_ptr<Conn>> conns;
    // Borrowed from conns; grows at each finished handshake and never shrinks.
    std::vector<Conn*> by_id;  // index id - 1
    std::vector<Message> messages;

    // Id 1 is by_id[0]; 0, negative ids and ids past the end give null.
    Conn* find(int id) const {
        return id >= 1 && size_t(id) <= by_id.size() ? by_id[size_t(id - 1)] : nullptr;
    }
};

// The if constexpr branches keep TLS calls out of the plain link, whose next layer is a tcp_stream
// with no handshake.
template <bool SECURE>
struct WsTestPeer::Impl::Link final : WsTestPeer::Impl::Conn {
    using Next =
        std::conditional_t<SECURE, beast::ssl_stream<beast::tcp_stream>, beast::tcp_stream>;

    Link(Impl& peer, tcp::socket socket) : _peer(peer) {
        if constexpr (SECURE)
            _ws.emplace(std::move(socket), *peer.tls);
        else
            _ws.emplace(std::move(socket));
        // 64 MiB per message; a larger one fails the read, and read() then drops the connection.
        _ws->read_message_max(64u << 20);
    }

    void start() override {
        beast::error_code ec;
        beast::get_lowest_layer(*_ws).socket().set_option(tcp::no_delay(true), ec);
        if constexpr (SECURE) {
            _ws->next_layer().async_handshake(ssl::stream_base::server,
                                              [this](beast::error_code ec) {
                                                  if (ec) return drop();
                                                  read_request();
                                              });
        } else {
            read_request();
        }
    }

    // Beast allows one write at a time, so writing guards the stream and the completion handler
    // calls back here for the next message. With two messages queued and a close wanted, the order
    // is first message, second message, close frame. Once _close_sent is set, nothing more is
    // written.
    void flush() override {
        if (writing || _close_sent || !open) return;
        if (!outbound.empty()) {
            // The bytes must live until the write completes, so the message moves to a member
            // first.
            _in_flight = std::move(outbound.front());
            outbound.pop_front();
            writing = true;
            _ws->text(_in_flight.text);
            _ws->async_write(asio::buffer(_in_flight.data), [this](beast::error_code ec, size_t) {
                writing = false;
                if (ec) return drop();
                flush();
            });
            return;
        }
        if (close_wanted) {
            _close_sent = true;
            _ws->async_close(websocket::close_reason(websocket::close_code(code), reason),
                             [this](beast::error_code) { drop(); });
        }
    }

    // Closing the socket makes pending operations complete with an error, and their handlers may
    // call this again; a second close only sets ec. The Link is not freed here, because those
    // handlers hold a pointer to it.
    void drop() override {
        open = false;
        outbound.clear();
        beast::error_code ec;
        beast::get_lowest_layer(*_ws).socket().close(ec);
    }

private:
    // _buffer and _request are members because the asynchronous read fills them after this call
    // has returned.
    void read_request() {
        http::async_read(_ws->next_layer(), _buffer, _request,
                         [this](beast::error_code ec, size_t) {
                             if (ec) return drop();
                             target = std::string(_request.target());
                             _ws->async_accept(_request, [this](beast::error_code e) {
                                 if (e) return drop();
                                 open = true;
                                 // The number is given only here, so a connection that fails an
                                 // earlier step is never counted.
                                 _peer.by_id.push_back(this);
                                 id = int(_peer.by_id.size());
                                 read();
                             });
                         });
    }

    void read() {
        _ws->async_read(_buffer, [this](beast::error_code ec, size_t) {
            if (ec) {
                // Beast reports a received close frame as error::closed. A frame without a code
                // leaves close_code at -1.
                if (ec == websocket::error::closed &&
                    _ws->reason().code != websocket::close_code::none)
                    close_code = int(_ws->reason().code);
                return drop();
            }
            Message m;
            m.connection = id;
            m.text = _ws->got_text();
            m.data.resize(_buffer.size());
            asio::buffer_copy(asio::buffer(m.data), _buffer.data());
            // Without this, the next message would be appended to the bytes of this one.
            _buffer.consume(_buffer.size());
            _peer.messages.push_back(std::move(m));
            read();
        });
    }

    Impl& _peer;
    std::optional<websocket::stream<Next>> _ws;
    beast::flat_buffer _buffer;
    http::request<http::empty_body> _request;
    Message _in_flight;
    bool _close_sent = false;
};

void WsTestPeer::Impl::accept_next() {
    acceptor.async_accept([this](beast::error_code ec, tcp::socket socket) {
        if (ec) return;  // closed by stop_listening()
        std::unique_ptr<Conn> conn;
        if (tls)
            conn = std::make_unique<Link<true>>(*this, std::move(socket));
        else
            conn = std::make_unique<Link<false>>(*this, std::move(socket));
        // Stored before start(), whose handlers keep a pointer to the Link. The vector may move
        // its elements as it grows, but the unique_ptr keeps the object in place.
        conns.push_back(std::move(conn));
        conns.back()->start();
        accept_next();
    });
}

// A failed step clears ok rather than returning, so the frees at the end are still reached; they
// accept null.
WsTestPeer::Certificate WsTestPeer::make_certificate(const std::string& subject_alt_name) {
    Certificate out;
    EVP_PKEY* key = EVP_EC_gen("P-256");
    X509* cert = X509_new();
    BIO* cert_bio = BIO_new(BIO_s_mem());
    BIO* key_bio = BIO_new(BIO_s_mem());
    bool ok = key && cert && cert_bio && key_bio;
    if (ok) {
        // Version numbers start at 0, so 2 means X.509 v3, which extensions need.
        X509_set_version(cert, 2);
        ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
        // Valid from an hour ago, so a clock slightly behind still accepts it, until a day from
        // now.
        X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
        X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
        X509_set_pubkey(cert, key);
        X509_NAME* name = X509_get_subject_name(cert);
        X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("tolvane test peer"), -1,
                                   -1, 0);
        X509_set_issuer_name(cert, name);
        X509V3_CTX ctx;
        X509V3_set_ctx_nodb(&ctx);
        X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
        X509_EXTENSION* san =
            X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, subject_alt_name.c_str());
        // X509_add_ext() adds a copy, so san is freed here whether or not that worked. Signing
        // comes after it, as the signature covers the extension too.
        ok = san && X509_add_ext(cert, san, -1) == 1;
        X509_EXTENSION_free(san);
        ok = ok && X509_sign(cert, key, EVP_sha256()) > 0 && PEM_write_bio_X509(cert_bio, cert) &&
             PEM_write_bio_PrivateKey(key_bio, key, nullptr, nullptr, 0, nullptr, nullptr);
    }
    if (ok) {
        out.cert_pem = bio_text(cert_bio);
        out.key_pem = bio_text(key_bio);
    }
    BIO_free(key_bio);
    BIO_free(cert_bio);
    X509_free(cert);
    EVP_PKEY_free(key);
    return out;
}

WsTestPeer::WsTestPeer(uint16_t port) : WsTestPeer(Certificate{}, port) {}

WsTestPeer::WsTestPeer(const Certificate& tls, uint16_t port) : _impl(std::make_unique<Impl>()) {
    beast::error_code ec;
    if (!tls.cert_pem.empty()) {
        _impl->tls.emplace(ssl::context::tls_server);
        _impl->tls->use_certificate_chain(asio::buffer(tls.cert_pem), ec);
        if (!ec) _impl->tls->use_private_key(asio::buffer(tls.key_pem), ssl::context::pem, ec);
        if (ec) return;
    }
    tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
    auto& acceptor = _impl->acceptor;
    acceptor.open(at.protocol(), ec);
    if (!ec) acceptor.set_option(tcp::acceptor::reuse_address(true), ec);
    if (!ec) acceptor.bind(at, ec);
    if (!ec) acceptor.listen(asio::socket_base::max_listen_connections, ec);
    // Closing after a failed step is what makes is_listening() answer false.
    if (ec) {
        acceptor.close(ec);
        return;
    }
    _impl->accept_next();
}

WsTestPeer::~WsTestPeer() = default;

bool WsTestPeer::is_listening() const {
    return _impl->acceptor.is_open();
}

// Gives 0 once the acceptor is closed, so take url() before stop_listening().
uint16_t WsTestPeer::port() const {
    beast::error_code ec;
    auto ep = _impl->acceptor.local_endpoint(ec);
    return ec ? 0 : ep.port();
}

std::string WsTestPeer::url(const std::string& path) const {
    return std::string(_impl->tls ? "wss" : "ws") + "://127.0.0.1:" + std::to_string(port()) + path;
}

void WsTestPeer::stop_listening() {
    beast::error_code ec;
    // The pending accept ends with an error in a later poll(), and accept_next() then stops
    // renewing itself.
    _impl->acceptor.close(ec);
}

void WsTestPeer::poll() {
    // An io_context stops itself when it runs out of work, and a stopped one runs nothing until
    // restarted.
    if (_impl->io.stopped()) _impl->io.restart();
    beast::error_code ec;
    _impl->io.poll(ec);
}

bool WsTestPeer::pump_until(const std::function<bool()>& done, const std::function<void()>& step,
                            int max_iterations) {
    for (int i = 0; i < max_iterations; ++i) {
        poll();
        if (step) step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

int WsTestPeer::connection_count() const {
    return int(_impl->by_id.size());
}

bool WsTestPeer::is_open(int connection) const {
    auto* c = _impl->find(connection);
    return c && c->open;
}

std::string WsTestPeer::request_target(int connection) const {
    auto* c = _impl->find(connection);
    return c ? c->target : std::string();
}

int WsTestPeer::close_code(int connection) const {
    auto* c = _impl->find(connection);
    return c ? c->close_code : -1;
}

const std::vector<WsTestPeer::Message>& WsTestPeer::messages() const {
    return _impl->messages;
}

void WsTestPeer::clear_messages() {
    _impl->messages.clear();
}

void WsTestPeer::send(int connection, const engine::Bytes& data) {
    auto* c = _impl->find(connection);
    if (!c || !c->open) return;
    // Queued even while another message is being written: flush() then returns at once, and the
    // completion handler of that write picks this one up.
    c->outbound.push_back({connection, data, false});
    c->flush();
}

void WsTestPeer::send_text(int connection, const std::string& text) {
    auto* c = _impl->find(connection);
    if (!c || !c->open) return;
    c->outbound.push_back({connection, engine::Bytes(text.begin(), text.end()), true});
    c->flush();
}

void WsTestPeer::close(int connection, int code, const std::string& reason) {
    auto* c = _impl->find(connection);
    if (!c || !c->open) return;
    c->close_wanted = true;
    c->code = code;
    c->reason = reason;
    c->flush();
}

void WsTestPeer::drop(int connection) {
    if (auto* c = _impl->find(connection)) c->drop();
}

// writing covers the message already taken off the queue. A closing handshake under way does not
// count as unsent.
bool WsTestPeer::all_sent() const {
    for (const auto& c : _impl->conns)
        if (c->writing || !c->outbound.empty()) return false;
    return true;
}

}  // namespace test_support

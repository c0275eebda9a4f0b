// wss:// openings: the TLS context and the secure WebSocket::Link up to the open stream, which
// web_socket_tls_stream.cpp instantiates.
#include "engine/net/web_socket_link_open.h"

namespace engine {

// Carries the context from make_tls(), which fills it, to make_secure(), which takes it out.
struct WebSocket::Connection::TlsContext final : Tls {
    explicit TlsContext(std::unique_ptr<ssl::context> c) : context(std::move(c)) {}
    std::unique_ptr<ssl::context> context;
};

// Null means no secure link can be made. A missing system store or a rejected extra certificate
// only warns: the context then knows fewer roots, and a server that needs them fails later, in
// on_tls().
std::unique_ptr<WebSocket::Connection::Tls> WebSocket::Connection::make_tls(
    const std::string& trusted_pem) {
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
        // Without verify_peer an OpenSSL client completes the handshake whatever certificate it is
        // shown, so failing to set it gives up the context.
        ctx->set_verify_mode(ssl::verify_peer, ec);
        if (ec) return nullptr;
        return std::make_unique<TlsContext>(std::move(ctx));
    } catch (const std::exception& e) {
        warn(std::string("TLS is not available: ") + e.what());
        return nullptr;
    }
}

template void WebSocket::Link<true>::start();
template void WebSocket::Link<true>::on_connect(beast::error_code ec);
template void WebSocket::Link<true>::on_tls(beast::error_code ec);
template void WebSocket::Link<true>::upgrade();

std::unique_ptr<WebSocket::Connection> WebSocket::Connection::make_secure(
    WebSocket& owner, WebSocketUrl url, std::unique_ptr<Tls> tls) {
    // The cast needs a non-null tls that came from make_tls(). The context is moved out, so each
    // Tls serves one link.
    auto context = std::move(static_cast<TlsContext&>(*tls).context);
    return std::make_unique<Link<true>>(owner, std::move(url), std::move(context));
}

}  // namespace engine

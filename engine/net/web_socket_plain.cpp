// ws:// openings: all of the plain WebSocket::Link.
#include "engine/net/web_socket_link_open.h"
#include "engine/net/web_socket_link_stream.h"

namespace engine {

std::unique_ptr<WebSocket::Connection> WebSocket::Connection::make_plain(WebSocket& owner,
                                                                         WebSocketUrl url) {
    return std::make_unique<Link<false>>(owner, std::move(url), nullptr);
}

}  // namespace engine

// wss:// streams: the secure WebSocket::Link's writes, pings, reads and close, instantiated here so
// that they build beside its opening (web_socket_tls.cpp).
#include "engine/net/web_socket_link_stream.h"

namespace engine {

template void WebSocket::Link<true>::flush();
template void WebSocket::Link<true>::ping();
template void WebSocket::Link<true>::read();
template void WebSocket::Link<true>::on_read(beast::error_code ec);
template void WebSocket::Link<true>::on_lost(beast::error_code ec);

}  // namespace engine

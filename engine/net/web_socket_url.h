#pragma once
// A WebSocket address split into the parts a connection needs: scheme, host, port and the
// request target. Parsing is strict, since addresses come from settings files and the user.

#include <cstdint>
#include <string>
#include <string_view>

namespace engine {

struct WebSocketUrl {
    std::string scheme;        // lower case: "ws", "wss", or whatever else was written
    std::string host;          // an IPv6 literal without its brackets
    uint16_t port = 0;         // the scheme's default when none was written (0 for unknown schemes)
    std::string target = "/";  // path and query, always starting with '/'; no fragment

    bool is_secure() const { return scheme == "wss"; }
    bool is_supported() const { return scheme == "ws" || scheme == "wss"; }
    // host[:port] as the Host header wants it: the port only when it is not the default.
    std::string host_header() const;

    // Reads scheme://host[:port][/path][?query][#fragment]. False for anything malformed:
    // no "://", an empty or invalid host, user info, a bad port, spaces or control characters.
    static bool parse(std::string_view text, WebSocketUrl& out);
};

}  // namespace engine

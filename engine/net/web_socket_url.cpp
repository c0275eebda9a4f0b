/*
 * Splits an address from left to right: scheme, authority up to the first '/', '?' or '#', then
 * the request target. The parts gather in a local WebSocketUrl that is assigned to the caller's
 * only at the end, so a failed parse leaves that one untouched. Any well-formed scheme is accepted
 * here; is_supported() is the separate test for ws and wss. Hosts are stored without IPv6
 * brackets, and host_header() puts them back.
 */
#include "engine/net/web_socket_url.h"

#include <cctype>

namespace engine {

namespace {

// The cast matters in these helpers: the cctype functions are undefined for negative values, which
// a plain char can hold.
bool is_scheme_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

bool is_host_char(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '.' || c == '_';
}

bool is_ipv6_char(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) || c == ':' || c == '.';
}

// 1..65535 written with digits only.
bool parse_port(std::string_view s, uint16_t& out) {
    // Five digits reach 99999 at most, so the sum below cannot overflow 32 bits.
    if (s.empty() || s.size() > 5) return false;
    uint32_t value = 0;
    for (char c : s) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + uint32_t(c - '0');
    }
    if (value == 0 || value > 65535) return false;
    out = uint16_t(value);
    return true;
}

uint16_t default_port(const std::string& scheme) {
    if (scheme == "ws") return 80;
    if (scheme == "wss") return 443;
    return 0;
}

}  // namespace

std::string WebSocketUrl::host_header() const {
    // A colon can only come from an IPv6 literal, since parse() refuses it in names. With scheme
    // ws, host "::1" and port 9000 give "[::1]:9000", while port 80 gives "[::1]".
    std::string h = host.find(':') != std::string::npos ? "[" + host + "]" : host;
    if (port != default_port(scheme)) h += ":" + std::to_string(port);
    return h;
}

bool WebSocketUrl::parse(std::string_view text, WebSocketUrl& out) {
    // Only printable ASCII: a request line cannot carry anything else unescaped.
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (u <= 0x20 || u >= 0x7f) return false;
    }
    size_t sep = text.find("://");
    if (sep == std::string_view::npos || sep == 0) return false;
    WebSocketUrl url;
    for (size_t i = 0; i < sep; ++i) {
        char c = text[i];
        // The first character must be a letter: "WSS" is stored as "wss", but "1ws" is refused.
        if (!is_scheme_char(c) || (i == 0 && !std::isalpha(static_cast<unsigned char>(c))))
            return false;
        url.scheme += char(std::tolower(static_cast<unsigned char>(c)));
    }

    std::string_view rest = text.substr(sep + 3);
    size_t auth_end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, auth_end);
    std::string_view tail = auth_end == std::string_view::npos ? "" : rest.substr(auth_end);
    if (authority.empty() || authority.find('@') != std::string_view::npos) return false;

    std::string_view host, port;
    bool has_port = false;
    if (authority.front() == '[') {
        size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        // For "[::1]:9000" close is 4, host becomes "::1" and the text after the bracket is
        // ":9000".
        host = authority.substr(1, close - 1);
        if (host.find(':') == std::string_view::npos) return false;
        for (char c : host)
            if (!is_ipv6_char(c)) return false;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            port = after.substr(1);
            has_port = true;
        }
    } else {
        // An IPv6 literal without brackets fails: "::1" splits at its first colon and leaves an
        // empty host.
        size_t colon = authority.find(':');
        host = authority.substr(0, colon);
        if (colon != std::string_view::npos) {
            port = authority.substr(colon + 1);
            has_port = true;
        }
        for (char c : host)
            if (!is_host_char(c)) return false;
    }
    if (host.empty() || host.size() > 253) return false;
    url.host = std::string(host);
    url.port = default_port(url.scheme);
    if (has_port && !parse_port(port, url.port)) return false;

    // The fragment is for the client alone; it never goes on the wire.
    std::string_view target = tail.substr(0, tail.find('#'));
    // "?x=1" becomes "/?x=1", and an empty target becomes "/".
    if (target.empty() || target.front() != '/')
        url.target = "/" + std::string(target);
    else
        url.target = std::string(target);

    out = std::move(url);
    return true;
}

}  // namespace engine

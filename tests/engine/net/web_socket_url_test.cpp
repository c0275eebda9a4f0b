#include "engine/net/web_socket_url.h"

#include <gtest/gtest.h>

using engine::WebSocketUrl;

TEST(WebSocketUrl, SplitsWellFormedAddresses) {
    struct Case {
        const char* text;
        const char* scheme;
        const char* host;
        uint16_t port;
        const char* target;
        const char* host_header;
    };
    const Case cases[] = {
        {"ws://127.0.0.1:27010", "ws", "127.0.0.1", 27010, "/", "127.0.0.1:27010"},
        {"wss://game.example.org/socket?v=2#top", "wss", "game.example.org", 443, "/socket?v=2",
         "game.example.org"},
        {"WS://Host:80?x=1", "ws", "Host", 80, "/?x=1", "Host"},
        {"wss://h:80/", "wss", "h", 80, "/", "h:80"},
        {"ws://[::1]:9000/a/b", "ws", "::1", 9000, "/a/b", "[::1]:9000"},
        {"http://example.org", "http", "example.org", 0, "/", "example.org"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        WebSocketUrl url;
        ASSERT_TRUE(WebSocketUrl::parse(c.text, url));
        EXPECT_EQ(url.scheme, c.scheme);
        EXPECT_EQ(url.host, c.host);
        EXPECT_EQ(url.port, c.port);
        EXPECT_EQ(url.target, c.target);
        EXPECT_EQ(url.host_header(), c.host_header);
    }
}

TEST(WebSocketUrl, RejectsMalformedAddressesAndLeavesTheOutputAlone) {
    const char* bad[] = {
        "",
        "127.0.0.1:27010",   // no scheme
        "1ws://host",        // scheme must start with a letter
        "ws://",             // no host
        "ws://:80/",         // empty host
        "ws://host:",        // empty port
        "ws://host:0",       // port out of range
        "ws://host:65536",   //
        "ws://host:12ab",    //
        "ws://a:b:c",        // colons outside brackets
        "ws://user@host",    // user info is not accepted
        "ws://ho st",        // spaces
        "ws://host/pa th",   //
        "ws://host/\n",      // control characters
        "ws://h\xc3\xb3st",  // non-ASCII
        "ws://[::1",         // unclosed bracket
        "ws://[zz]",         // not an IPv6 literal
        "ws://[::1]x",       // junk after the bracket
        "ws://bad!host/",    // invalid host character
    };
    for (const char* text : bad) {
        SCOPED_TRACE(text);
        WebSocketUrl url;
        url.host = "kept";
        EXPECT_FALSE(WebSocketUrl::parse(text, url));
        EXPECT_EQ(url.host, "kept");
    }
}

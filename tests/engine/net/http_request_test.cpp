#include "engine/net/http_request.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/core/log.h"
#include "tests/support/http_test_peer.h"
#include "tests/support/ws_test_peer.h"

namespace {

using engine::HttpRequest;
using engine::HttpResponse;
using test_support::HttpTestPeer;
using Mode = HttpTestPeer::Mode;

// Polls like a frame loop would, up to a wall-clock deadline (the transfer runs on a real
// socket).
HttpResponse wait(HttpRequest& http, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        if (auto r = http.poll()) return *r;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "no answer in time";
    return {};
}

std::string text(const HttpResponse& r) {
    return std::string(r.body.begin(), r.body.end());
}

TEST(HttpRequest, GetsBodyStatusAndHeaders) {
    HttpTestPeer peer;
    peer.serve("manifest.json", "{\"build\": 3}");
    HttpRequest http;
    ASSERT_EQ(http.request(peer.url("manifest.json")), HttpRequest::OK);
    EXPECT_TRUE(http.is_busy());
    HttpResponse r = wait(http);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(text(r), "{\"build\": 3}");
    EXPECT_EQ(r.header("content-length"), "12");
    EXPECT_EQ(http.get_downloaded_bytes(), 12);
    EXPECT_FALSE(http.is_busy());
    EXPECT_FALSE(http.poll().has_value()) << "a result is handed over once";

    // The same requester serves the next request; a missing file is an answer, not a failure.
    ASSERT_EQ(http.request(peer.url("nada")), HttpRequest::OK);
    r = wait(http);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.status, 404);
}

TEST(HttpRequest, SendsExtraHeadersAndGetsTheRange) {
    HttpTestPeer peer;
    peer.serve("p.pck", "0123456789");
    HttpRequest http;
    ASSERT_EQ(http.request(peer.url("p.pck"), {"Range: bytes=3-6"}), HttpRequest::OK);
    HttpResponse r = wait(http);
    EXPECT_EQ(r.status, 206);
    EXPECT_EQ(text(r), "3456");
    EXPECT_EQ(r.header("Content-Range"), "bytes 3-6/10");
    ASSERT_EQ(peer.requests().size(), 1u);
    EXPECT_EQ(peer.requests()[0].range, "bytes=3-6");
}

TEST(HttpRequest, RefusesWhatItCannotStart) {
    engine::LogCapture log;
    HttpRequest http;
    struct Case {
        std::string url;
        std::vector<std::string> headers;
        int error;
    } cases[] = {
        {"ftp://127.0.0.1/x", {}, HttpRequest::ERR_INVALID_URL},
        {"file:///etc/passwd", {}, HttpRequest::ERR_INVALID_URL},
        {"http://127.0.0.1/a b", {}, HttpRequest::ERR_INVALID_URL},
        {"http://127.0.0.1/\r\nX: y", {}, HttpRequest::ERR_INVALID_URL},
        {"http://127.0.0.1/", {"Range: bytes=0-1\r\nX-Evil: 1"}, HttpRequest::ERR_INVALID_HEADER},
        {"http://127.0.0.1/", {"no colon"}, HttpRequest::ERR_INVALID_HEADER},
    };
    for (const auto& c : cases) EXPECT_EQ(http.request(c.url, c.headers), c.error) << c.url;
    EXPECT_FALSE(http.is_busy());

    HttpTestPeer peer;
    peer.set_mode(Mode::STALL);
    ASSERT_EQ(http.request(peer.url("x")), HttpRequest::OK);
    EXPECT_EQ(http.request(peer.url("y")), HttpRequest::ERR_BUSY);
    http.cancel();
    EXPECT_EQ(wait(http).result, HttpResponse::RESULT_CANCELLED);
}

TEST(HttpRequest, FailuresAreReportedNotThrown) {
    HttpTestPeer peer;
    peer.serve("big", std::string(5000, 'x'));
    peer.serve("short", "abcdef");

    struct Case {
        const char* name;
        Mode mode;
        std::string path;
        int64_t limit;
        HttpResponse::Result result;
    } cases[] = {
        {"stall past the limit", Mode::STALL, "big", 0, HttpResponse::RESULT_TIMEOUT},
        {"body over the limit", Mode::NORMAL, "big", 4096, HttpResponse::RESULT_BODY_TOO_BIG},
        {"body at the limit", Mode::NORMAL, "big", 5000, HttpResponse::RESULT_SUCCESS},
    };
    for (const auto& c : cases) {
        HttpRequest http;
        http.set_timeout(0.5);
        if (c.limit > 0) http.set_body_size_limit(c.limit);
        peer.set_mode(c.mode, 1);
        ASSERT_EQ(http.request(peer.url(c.path)), HttpRequest::OK) << c.name;
        HttpResponse r = wait(http);
        EXPECT_EQ(r.result, c.result) << c.name;
        if (!r.ok()) {
            EXPECT_TRUE(r.body.empty()) << c.name;
        }
    }

    // Nothing listens on a closed port.
    int closed_port;
    {
        HttpTestPeer gone;
        closed_port = gone.port();
    }
    HttpRequest http;
    ASSERT_EQ(http.request("http://127.0.0.1:" + std::to_string(closed_port) + "/"),
              HttpRequest::OK);
    EXPECT_EQ(wait(http).result, HttpResponse::RESULT_CANT_CONNECT);
}

TEST(HttpRequest, HttpsRefusesAPeerItCannotVerify) {
    auto cert = test_support::WsTestPeer::make_certificate("IP:127.0.0.1");
    test_support::WsTestPeer tls(cert);
    ASSERT_TRUE(tls.is_listening());
    HttpRequest http;
    http.set_timeout(5);
    ASSERT_EQ(http.request("https://127.0.0.1:" + std::to_string(tls.port()) + "/"),
              HttpRequest::OK);
    // The TLS peer needs its own polling to get through the handshake.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::optional<HttpResponse> r;
    while (!r && std::chrono::steady_clock::now() < end) {
        tls.poll();
        r = http.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->result, HttpResponse::RESULT_CANT_CONNECT);
}

TEST(HttpRequest, CountsBytesWhileTheBodyArrivesAndDropsWithItsOwner) {
    HttpTestPeer peer;
    const std::string body(3 * 1024 * 1024, 'z');
    peer.serve("p", body);
    HttpRequest http;
    ASSERT_EQ(http.request(peer.url("p")), HttpRequest::OK);
    int64_t last = 0;
    bool monotonic = true;
    std::optional<HttpResponse> r;
    while (!(r = http.poll())) {
        const int64_t now = http.get_downloaded_bytes();
        monotonic = monotonic && now >= last;
        last = now;
    }
    EXPECT_TRUE(monotonic);
    EXPECT_EQ(http.get_downloaded_bytes(), int64_t(body.size()));
    EXPECT_EQ(r->body.size(), body.size());

    // Going away mid-request returns promptly and leaves nothing behind.
    peer.set_mode(Mode::STALL);
    auto owner = std::make_unique<HttpRequest>();
    ASSERT_EQ(owner->request(peer.url("p")), HttpRequest::OK);
    const auto start = std::chrono::steady_clock::now();
    owner.reset();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

}  // namespace

// Bodies written straight to a download file: appended as they come, and the file put back as it
// was when the request fails.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/net/http_request.h"
#include "tests/support/http_test_peer.h"
#include "tests/support/test_env.h"

namespace {

using engine::HttpRequest;
using engine::HttpResponse;
using test_support::HttpTestPeer;

HttpResponse wait(HttpRequest& http) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < end) {
        if (auto r = http.poll()) return *r;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ADD_FAILURE() << "no answer in time";
    return {};
}

std::string read(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(HttpRequestFile, AppendsTheBodyOrLeavesTheFileAsItWas) {
    HttpTestPeer peer;
    peer.serve("p.pck", "0123456789");
    const std::string big(3 * 1024 * 1024, 'z');
    peer.serve("big.pck", big);
    test_support::TempDir dir;

    struct Case {
        const char* name;
        std::string path;
        std::string range;
        int64_t limit;  // 0: the default
        double timeout;
        HttpTestPeer::Mode mode;
        HttpResponse::Result result;
        std::string file_after;  // the file started as "abc"
    } cases[] = {
        {"a range is appended", "p.pck", "bytes=3-6", 0, 5.0, HttpTestPeer::Mode::NORMAL,
         HttpResponse::RESULT_SUCCESS, "abc3456"},
        {"an error page is an answer", "p.pck", "", 0, 5.0, HttpTestPeer::Mode::ERROR_500,
         HttpResponse::RESULT_SUCCESS, ""},
        {"a body of many blocks is appended whole", "big.pck", "", 0, 5.0,
         HttpTestPeer::Mode::NORMAL, HttpResponse::RESULT_SUCCESS, "abc" + big},
        // The body arrives in many pieces, so some were written before the limit stopped it.
        {"over the limit midway", "big.pck", "", 2 * 1024 * 1024, 5.0, HttpTestPeer::Mode::NORMAL,
         HttpResponse::RESULT_BODY_TOO_BIG, "abc"},
        {"no answer in time", "p.pck", "", 0, 0.3, HttpTestPeer::Mode::STALL,
         HttpResponse::RESULT_TIMEOUT, "abc"},
    };
    for (const Case& c : cases) {
        const auto file = dir.path() / "bajada.part";
        std::ofstream(file, std::ios::binary) << "abc";
        HttpRequest http;
        http.set_timeout(c.timeout);
        if (c.limit > 0) http.set_body_size_limit(c.limit);
        http.set_download_file(file.string());
        peer.set_mode(c.mode, 1);
        std::vector<std::string> headers;
        if (!c.range.empty()) headers.push_back("Range: " + c.range);
        ASSERT_EQ(http.request(peer.url(c.path), headers), HttpRequest::OK) << c.name;
        const HttpResponse r = wait(http);
        EXPECT_EQ(r.result, c.result) << c.name;
        EXPECT_TRUE(r.body.empty()) << c.name;
        const std::string after = read(file);
        if (c.mode == HttpTestPeer::Mode::ERROR_500) {
            // Whatever the error page said follows; judging the status is the caller's part.
            EXPECT_EQ(r.status, 500);
            EXPECT_EQ(after.substr(0, 3), "abc");
            EXPECT_EQ(int64_t(after.size()), 3 + r.body_size) << c.name;
            continue;
        }
        EXPECT_EQ(after, c.file_after) << c.name;
        EXPECT_EQ(r.body_size, r.ok() ? int64_t(after.size()) - 3 : 0) << c.name;
    }
}

TEST(HttpRequestFile, AFileThatCannotBeOpenedFailsAndMemoryBodiesComeBack) {
    HttpTestPeer peer;
    peer.serve("p.pck", "0123456789");
    test_support::TempDir dir;
    const auto missing = dir.path() / "no-such-folder" / "p.part";

    HttpRequest http;
    http.set_download_file(missing.string());
    ASSERT_EQ(http.request(peer.url("p.pck")), HttpRequest::OK);
    EXPECT_EQ(wait(http).result, HttpResponse::RESULT_FILE_ERROR);
    EXPECT_FALSE(std::filesystem::exists(missing));
    EXPECT_TRUE(peer.requests().empty()) << "nothing is asked for that cannot be kept";

    // A new file is created; then "" keeps bodies in memory again.
    const auto fresh = dir.path() / "p.part";
    http.set_download_file(fresh.string());
    ASSERT_EQ(http.request(peer.url("p.pck")), HttpRequest::OK);
    HttpResponse r = wait(http);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(read(fresh), "0123456789");
    EXPECT_EQ(http.get_downloaded_bytes(), 10);

    http.set_download_file("");
    ASSERT_EQ(http.request(peer.url("p.pck")), HttpRequest::OK);
    r = wait(http);
    EXPECT_EQ(std::string(r.body.begin(), r.body.end()), "0123456789");
    EXPECT_EQ(r.body_size, 10);
    EXPECT_EQ(read(fresh), "0123456789");
}

TEST(HttpRequestFile, AWriteThatFailsIsAFileErrorNotAnAnswer) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    HttpTestPeer peer;
    peer.serve("p.pck", "0123456789");
    HttpRequest http;
    http.set_download_file("/dev/full");
    ASSERT_EQ(http.request(peer.url("p.pck")), HttpRequest::OK);
    const HttpResponse r = wait(http);
    EXPECT_EQ(r.result, HttpResponse::RESULT_FILE_ERROR);
    EXPECT_EQ(r.body_size, 0);
}

}  // namespace

#pragma once
// An in-process HTTP/1.1 server on 127.0.0.1 for tests of the HTTP client: it serves byte
// strings by path, answers "Range: bytes=a-b" with 206 and can misbehave on purpose (ignore
// ranges, send a short body, answer an error, never answer, never end, crawl). It runs on threads
// of its own.

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

class HttpTestPeer {
public:
    enum class Mode {
        NORMAL,
        IGNORE_RANGES,  // 200 with the whole body, whatever the range
        SHORT_BODY,     // a complete answer whose body lacks its last byte
        ERROR_500,      // status 500
        STALL,          // reads the request and never answers
        ENDLESS,        // 200 without a length, and a body that never ends
        TRICKLE,        // 200 with the right length, one byte of the body every 50 ms
    };
    struct Seen {
        std::string path;
        std::string range;  // the Range header's value, "" without one
    };

    HttpTestPeer();
    ~HttpTestPeer();
    HttpTestPeer(const HttpTestPeer&) = delete;
    HttpTestPeer& operator=(const HttpTestPeer&) = delete;

    int port() const { return _port; }
    // "http://127.0.0.1:<port>/" followed by path.
    std::string url(const std::string& path = "") const;

    // path without the leading "/": "manifest.json".
    void serve(const std::string& path, const std::string& body);
    void remove(const std::string& path);
    // The next `count` requests (all of them with -1) get this behaviour, then NORMAL again.
    // With `only_path`, only requests for that path get it (and count).
    void set_mode(Mode mode, int count = -1, const std::string& only_path = "");
    std::vector<Seen> requests() const;
    void clear_requests();

private:
    void _accept_loop();
    void _handle(int fd);
    Mode _take_mode(const std::string& path);

    int _listen_fd = -1;
    int _port = 0;
    std::atomic<bool> _stop{false};
    std::thread _acceptor;
    mutable std::mutex _mutex;
    std::vector<std::thread> _connections;
    std::map<std::string, std::string> _files;
    Mode _mode = Mode::NORMAL;
    int _mode_count = 0;
    std::string _mode_path;
    std::vector<Seen> _seen;
};

}  // namespace test_support

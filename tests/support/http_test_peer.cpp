/*
 * Answers HTTP requests on the loopback interface from threads of its own, with a chosen kind of
 * misbehaviour when a test wants one. One thread accepts connections and gives each a thread that
 * reads a single request, notes it, takes the mode and a copy of the body, then replies and
 * closes. The test's thread sets files and modes and reads the noted requests through the same
 * mutex. Waiting loops wake regularly to look at the stop flag, which the destructor raises before
 * it joins the threads.
 */
#include "tests/support/http_test_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace test_support {

namespace {

// False once the client has gone.
bool send_all(int fd, const std::string& data) {
    // A send may take only part of the data, so the loop goes on from the offset reached.
    // MSG_NOSIGNAL turns a closed connection into an error return instead of a signal that would
    // end the process.
    size_t off = 0;
    while (off < data.size()) {
        const ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
        if (n <= 0) return false;
        off += size_t(n);
    }
    return true;
}

// Keeps the length, so an offset found in the lowered copy also fits the original text.
std::string lower(std::string s) {
    for (char& c : s) c = char(std::tolower((unsigned char)c));
    return s;
}

}  // namespace

HttpTestPeer::HttpTestPeer() {
    _listen_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    ::setsockopt(_listen_fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free one; getsockname below reads it back for url().
    addr.sin_port = 0;
    ::bind(_listen_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::listen(_listen_fd, 16);
    socklen_t len = sizeof addr;
    ::getsockname(_listen_fd, reinterpret_cast<sockaddr*>(&addr), &len);
    _port = ntohs(addr.sin_port);
    _acceptor = std::thread([this] { _accept_loop(); });
}

HttpTestPeer::~HttpTestPeer() {
    _stop = true;
    // With the acceptor gone, nothing adds to _connections any more.
    _acceptor.join();
    std::vector<std::thread> connections;
    {
        // The threads are joined outside the lock: a handler takes the same mutex, and joining it
        // while holding that would deadlock.
        std::lock_guard lock(_mutex);
        connections.swap(_connections);
    }
    for (auto& t : connections) t.join();
    ::close(_listen_fd);
}

std::string HttpTestPeer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(_port) + "/" + path;
}

void HttpTestPeer::serve(const std::string& path, const std::string& body) {
    std::lock_guard lock(_mutex);
    // Keys carry no leading slash, as _handle() strips it from the request.
    _files[path] = body;
}

void HttpTestPeer::remove(const std::string& path) {
    std::lock_guard lock(_mutex);
    _files.erase(path);
}

void HttpTestPeer::set_mode(Mode mode, int count, const std::string& only_path) {
    std::lock_guard lock(_mutex);
    _mode = mode;
    _mode_count = count;
    _mode_path = only_path;
}

std::vector<HttpTestPeer::Seen> HttpTestPeer::requests() const {
    std::lock_guard lock(_mutex);
    return _seen;
}

void HttpTestPeer::clear_requests() {
    std::lock_guard lock(_mutex);
    _seen.clear();
}

// The caller holds _mutex. A count of 2 serves the mode twice: the first request leaves 1, the
// second reaches 0 and restores NORMAL after taking its mode. A count of 0 keeps the mode on, and
// a request for another path spends nothing.
HttpTestPeer::Mode HttpTestPeer::_take_mode(const std::string& path) {
    if (!_mode_path.empty() && path != _mode_path) return Mode::NORMAL;
    const Mode mode = _mode;
    if (_mode_count > 0 && --_mode_count == 0) _mode = Mode::NORMAL;
    return mode;
}

void HttpTestPeer::_accept_loop() {
    while (!_stop) {
        pollfd p{_listen_fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const int fd = ::accept4(_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(_mutex);
        _connections.emplace_back([this, fd] {
            _handle(fd);
            ::close(fd);
        });
    }
}

void HttpTestPeer::_handle(int fd) {
    // One request per connection: read up to the blank line.
    std::string in;
    char buf[4096];
    while (in.find("\r\n\r\n") == std::string::npos && in.size() < 65536 && !_stop) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return;
        in.append(buf, size_t(n));
    }
    const size_t sp1 = in.find(' ');
    const size_t sp2 = in.find(' ', sp1 + 1);
    if (sp1 == std::string::npos || sp2 == std::string::npos) return;
    std::string path = in.substr(sp1 + 1, sp2 - sp1 - 1);
    if (!path.empty() && path[0] == '/') path.erase(0, 1);
    std::string range;
    const std::string low = lower(in);
    // The line break in the pattern ties the match to the start of a header line. The pattern is 8
    // characters long, hence the offset below.
    const size_t r = low.find("\r\nrange:");
    if (r != std::string::npos) {
        size_t start = r + 8;
        while (start < in.size() && in[start] == ' ') ++start;
        range = in.substr(start, in.find("\r\n", start) - start);
    }

    Mode mode;
    std::string body;
    bool found;
    {
        // Noted and decided in one locked step, then answered without the lock, so a slow mode
        // holds up neither the test nor other connections.
        std::lock_guard lock(_mutex);
        _seen.push_back({path, range});
        mode = _take_mode(path);
        auto it = _files.find(path);
        found = it != _files.end();
        if (found) body = it->second;
    }
    if (mode == Mode::STALL) {
        while (!_stop) ::usleep(10000);
        return;
    }
    auto answer = [&](int status, const std::string& reason, const std::string& payload,
                      const std::string& extra = "") {
        send_all(fd, "HTTP/1.1 " + std::to_string(status) + " " + reason +
                         "\r\nContent-Length: " + std::to_string(payload.size()) +
                         "\r\nConnection: close\r\n" + extra + "\r\n" + payload);
    };
    if (mode == Mode::ERROR_500) return answer(500, "Internal Server Error", "fallo");
    if (mode == Mode::ENDLESS) {
        // Until the client hangs up (or the peer stops).
        const std::string chunk(64 * 1024, '{');
        if (!send_all(fd, "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n")) return;
        // Never blocked in a send: a client that stops reading must not hold the peer's end.
        while (!_stop) {
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 20) <= 0) continue;
            if (p.revents & (POLLERR | POLLHUP)) return;
            if (::send(fd, chunk.data(), chunk.size(), MSG_NOSIGNAL | MSG_DONTWAIT) < 0 &&
                errno != EAGAIN && errno != EWOULDBLOCK)
                return;
        }
        return;
    }
    if (mode == Mode::TRICKLE) {
        if (!send_all(fd, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) +
                              "\r\nConnection: close\r\n\r\n"))
            return;
        // One byte every 50 ms: a body of 20 bytes takes about a second.
        for (size_t i = 0; i < body.size() && !_stop; ++i) {
            if (!send_all(fd, body.substr(i, 1))) return;
            ::usleep(50000);
        }
        return;
    }
    if (!found) return answer(404, "Not Found", "no");

    // Only a range with both ends is honoured; "bytes=5-" yields one number and gets the whole
    // body. For a body of 10 bytes, 4-99 is trimmed to 4-9 and gives 6 bytes.
    long long a = -1, b = -1;
    if (!range.empty() && mode != Mode::IGNORE_RANGES &&
        std::sscanf(range.c_str(), "bytes=%lld-%lld", &a, &b) == 2 && a >= 0 && b >= a) {
        if (a >= (long long)body.size()) return answer(416, "Range Not Satisfiable", "");
        b = std::min<long long>(b, (long long)body.size() - 1);
        std::string part = body.substr(size_t(a), size_t(b - a + 1));
        // Content-Length follows the shortened part, while Content-Range still names the full one.
        if (mode == Mode::SHORT_BODY && !part.empty()) part.pop_back();
        return answer(206, "Partial Content", part,
                      "Content-Range: bytes " + std::to_string(a) + "-" + std::to_string(b) + "/" +
                          std::to_string(body.size()) + "\r\n");
    }
    if (mode == Mode::SHORT_BODY && !body.empty()) body.pop_back();
    answer(200, "OK", body);
}

}  // namespace test_support

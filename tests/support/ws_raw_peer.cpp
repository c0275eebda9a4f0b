/*
 * Plays the server side of one WebSocket connection on nonblocking sockets, with the protocol done
 * by hand. Each poll() accepts if there is no connection yet, sends what is left in _pending, then
 * reads into _in and cuts it into the upgrade request and whole frames. A test waits for
 * got_request(), answers with accept_upgrade(), then sends bytes built by frame(), or any others,
 * through write().
 */
#include "tests/support/ws_raw_peer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/evp.h>
#include <openssl/sha.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace test_support {

namespace {

void set_nonblocking(int fd) {
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL, 0) | O_NONBLOCK);
}

std::string accept_key(const std::string& key) {
    const std::string joined = key + "258EAFA5-E914-47DA-95CA-C5AB0DC85B11";
    unsigned char digest[SHA_DIGEST_LENGTH];
    SHA1(reinterpret_cast<const unsigned char*>(joined.data()), joined.size(), digest);
    unsigned char out[64];
    int n = EVP_EncodeBlock(out, digest, SHA_DIGEST_LENGTH);
    return std::string(reinterpret_cast<char*>(out), size_t(n));
}

// Looks only at text after a CRLF, so the request line is skipped; the name must match in case.
// The caller keeps the last header's CRLF in request, because that is what ends its value.
std::string header_value(const std::string& request, const std::string& name) {
    size_t at = 0;
    while ((at = request.find("\r\n", at)) != std::string::npos) {
        at += 2;
        if (request.compare(at, name.size(), name) != 0) continue;
        size_t start = request.find_first_not_of(" :", at + name.size());
        size_t end = request.find("\r\n", start);
        return request.substr(start, end - start);
    }
    return {};
}

}  // namespace

WsRawPeer::WsRawPeer() {
    _listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof at;
    // Port 0 from the zeroed address lets the kernel choose a free port, and getsockname() reads
    // it back for url().
    if (_listener < 0 || ::bind(_listener, reinterpret_cast<sockaddr*>(&at), sizeof at) != 0 ||
        ::listen(_listener, 4) != 0 ||
        ::getsockname(_listener, reinterpret_cast<sockaddr*>(&at), &len) != 0) {
        if (_listener >= 0) ::close(_listener);
        _listener = -1;
        return;
    }
    _port = ntohs(at.sin_port);
    set_nonblocking(_listener);
}

WsRawPeer::~WsRawPeer() {
    if (_conn >= 0) ::close(_conn);
    if (_listener >= 0) ::close(_listener);
}

std::string WsRawPeer::url() const {
    return "ws://127.0.0.1:" + std::to_string(_port) + "/";
}

void WsRawPeer::poll() {
    // _gone bars a second accept: one peer serves one client in its lifetime.
    if (_conn < 0 && !_gone && _listener >= 0) {
        _conn = ::accept(_listener, nullptr, nullptr);
        if (_conn < 0) return;
        set_nonblocking(_conn);
        int one = 1;
        ::setsockopt(_conn, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    if (_conn < 0) return;
    _flush();
    _read();
}

bool WsRawPeer::pump_until(const std::function<bool()>& done, const std::function<void()>& step,
                           int max_iterations) {
    for (int i = 0; i < max_iterations; ++i) {
        poll();
        if (step) step();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}

void WsRawPeer::_read() {
    char buf[65536];
    for (;;) {
        ssize_t n = ::recv(_conn, buf, sizeof buf, 0);
        if (n > 0) {
            _in.append(buf, size_t(n));
            continue;
        }
        // No data yet is the normal way out. An orderly end (0) or another error marks the client
        // gone, yet bytes already read are still parsed below.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) _gone = true;
        break;
    }
    if (!_request_done) {
        size_t end = _in.find("\r\n\r\n");
        if (end == std::string::npos) return;
        _key = header_value(_in.substr(0, end + 2), "Sec-WebSocket-Key");
        _in.erase(0, end + 4);
        _request_done = true;
    }
    // Client frames: always masked, short or 16-bit or 64-bit lengths.
    for (;;) {
        if (_in.size() < 2) return;
        const auto b = [&](size_t i) { return static_cast<unsigned char>(_in[i]); };
        size_t len = b(1) & 0x7F;
        size_t at = 2;
        if (len == 126) {
            if (_in.size() < 4) return;
            len = (size_t(b(2)) << 8) | b(3);
            at = 4;
        } else if (len == 127) {
            if (_in.size() < 10) return;
            len = 0;
            for (size_t i = 2; i < 10; ++i) len = (len << 8) | b(i);
            at = 10;
        }
        // A frame stays in _in until it is whole. A masked "hi" has at = 2 and len = 2, so it
        // needs 2 + 4 + 2 = 8 bytes.
        if (_in.size() < at + 4 + len) return;
        Frame f;
        // The FIN bit is dropped, so a fragment is stored as a frame of its own.
        f.opcode = b(0) & 0x0F;
        f.payload = _in.substr(at + 4, len);
        for (size_t i = 0; i < len; ++i) f.payload[i] = char(f.payload[i] ^ _in[at + (i % 4)]);
        _frames.push_back(std::move(f));
        _in.erase(0, at + 4 + len);
    }
}

void WsRawPeer::_flush() {
    while (!_pending.empty()) {
        // Without MSG_NOSIGNAL, sending to a closed connection would raise SIGPIPE and end the
        // test process.
        ssize_t n = ::send(_conn, _pending.data(), _pending.size(), MSG_NOSIGNAL);
        if (n <= 0) return;
        _pending.erase(0, size_t(n));
    }
}

// Call it after got_request(), since _key is filled while the request is parsed.
void WsRawPeer::accept_upgrade(const std::string& extra) {
    write(
        "HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
        "Sec-WebSocket-Accept: " +
        accept_key(_key) + "\r\n\r\n" + extra);
}

// Bytes written before a client connects wait in _pending until poll() accepts one.
void WsRawPeer::write(const std::string& bytes) {
    _pending += bytes;
    if (_conn >= 0) _flush();
}

// FIN is set. A payload of 300 bytes gives the length bytes 126, 1, 44; one of 65536 gives 127 and
// eight bytes. Opcode and size are not checked against the protocol, so a test can build frames a
// proper server would not send.
std::string WsRawPeer::frame(int opcode, const std::string& payload) {
    std::string out(1, char(0x80 | opcode));
    const size_t n = payload.size();
    if (n < 126) {
        out += char(n);
    } else if (n <= 0xFFFF) {
        out += char(126);
        out += char(n >> 8);
        out += char(n & 0xFF);
    } else {
        out += char(127);
        for (int i = 7; i >= 0; --i) out += char((uint64_t(n) >> (8 * i)) & 0xFF);
    }
    return out + payload;
}

std::string WsRawPeer::close_frame(int code, const std::string& reason) {
    return frame(CLOSE, std::string{char(code >> 8), char(code & 0xFF)} + reason);
}

int WsRawPeer::count(int opcode) const {
    int n = 0;
    for (const Frame& f : _frames) n += f.opcode == opcode;
    return n;
}

void WsRawPeer::drop() {
    if (_conn >= 0) ::close(_conn);
    _conn = -1;
    // Also makes client_gone() true and keeps poll() from accepting again.
    _gone = true;
}

}  // namespace test_support

#pragma once
// A hostile WebSocket server for network tests: plain TCP on 127.0.0.1 where the test decides
// every byte. It answers the upgrade only when told, never pongs, never closes on its own and
// never ends TCP unless drop() is called. It runs on the test's thread, like WsTestPeer.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

class WsRawPeer {
public:
    // One frame the client sent, unmasked.
    struct Frame {
        int opcode = 0;
        std::string payload;
    };
    enum Opcode { TEXT = 0x1, BINARY = 0x2, CLOSE = 0x8, PING = 0x9, PONG = 0xA };

    WsRawPeer();
    ~WsRawPeer();
    WsRawPeer(const WsRawPeer&) = delete;
    WsRawPeer& operator=(const WsRawPeer&) = delete;

    bool is_listening() const { return _listener >= 0; }
    std::string url() const;

    // Accepts, reads and writes whatever is ready, without blocking.
    void poll();
    // Like WsTestPeer::pump_until.
    bool pump_until(const std::function<bool()>& done, const std::function<void()>& step = {},
                    int max_iterations = 5000);

    // The client's upgrade request has come whole.
    bool got_request() const { return _request_done; }
    // Writes the upgrade reply, and extra in the same write.
    void accept_upgrade(const std::string& extra = {});
    // Raw bytes, written in order as the socket takes them.
    void write(const std::string& bytes);
    bool all_written() const { return _pending.empty(); }
    // A server frame (unmasked) of any size.
    static std::string frame(int opcode, const std::string& payload);
    static std::string close_frame(int code, const std::string& reason = {});

    const std::vector<Frame>& frames() const { return _frames; }
    int count(int opcode) const;
    // The client ended TCP.
    bool client_gone() const { return _gone; }
    // Ends TCP at once.
    void drop();

private:
    void _read();
    void _flush();

    int _listener = -1;
    int _conn = -1;
    uint16_t _port = 0;
    std::string _in;
    std::string _pending;
    bool _request_done = false;
    std::string _key;
    std::vector<Frame> _frames;
    bool _gone = false;
};

}  // namespace test_support

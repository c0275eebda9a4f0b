#pragma once
// A WebSocket client (ws:// and wss://) driven from the main loop: poll() advances its I/O
// without blocking, so nothing here needs a lock. One instance is one connection at a time.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "engine/core/variant.h"

namespace engine {

class WebSocket {
public:
    enum State { STATE_CONNECTING, STATE_OPEN, STATE_CLOSING, STATE_CLOSED };

    // What connect_to_url() answers when it cannot even start.
    enum ConnectError {
        CONNECT_OK = 0,
        ERR_MALFORMED_URL = 1,
        ERR_UNSUPPORTED_SCHEME = 2,
        ERR_SETUP_FAILED = 3,  // TLS or the socket itself could not be set up
    };

    static constexpr size_t DEFAULT_INBOUND_BUFFER_SIZE = 1 << 20;
    static constexpr size_t DEFAULT_MAX_QUEUED_PACKETS = 4096;
    // Sent when a limit is exceeded, and reported by get_close_code().
    static constexpr int CLOSE_TOO_BIG = 1009;

    WebSocket();
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Starts connecting (ws://host[:port][/path] or wss://...). CONNECT_OK means the attempt is
    // under way: follow it with poll() and get_ready_state(). Any current connection is dropped
    // first, without a close frame; on an error at once nothing changes.
    int connect_to_url(const std::string& url);
    // Runs whatever I/O is ready and returns at once.
    void poll();
    State get_ready_state() const { return _state; }

    // Queue one message; false (nothing queued) unless the connection is open. Messages go out
    // one at a time, in order.
    bool send(const Bytes& data);
    bool send_text(const std::string& text);

    // Received messages wait here in arrival order.
    int get_available_packet_count() const { return int(_inbound.size()); }
    // The oldest waiting message, or empty bytes when there is none.
    Bytes get_packet();
    // Whether the message last taken by get_packet() was a text message.
    bool was_string_packet() const { return _last_was_text; }

    // Closing handshake: messages already queued are sent first, then the close frame. While
    // connecting, the attempt is dropped at once (state CLOSED, code -1).
    void close(int code = 1000, const std::string& reason = "");
    // The close frame's code: the peer's when the peer closed, ours when we did; -1 when there was
    // none (the connection dropped, failed or never opened, or the frame had no code).
    int get_close_code() const { return _close_code; }
    const std::string& get_close_reason() const { return _close_reason; }

    // Limits on what the peer may pile up. A message longer than the inbound size, or one arriving
    // while the maximum number of messages already waits (received and not taken, or queued to
    // send and not written), closes the connection with CLOSE_TOO_BIG and a warning; messages
    // already received stay available. Values below 1 count as 1.
    void set_inbound_buffer_size(size_t bytes);
    void set_max_queued_packets(size_t count);
    size_t get_inbound_buffer_size() const { return _inbound_limit; }
    size_t get_max_queued_packets() const { return _max_queued; }

    // For wss://: one more certificate (PEM) to trust besides the system's, such as a development
    // server's own. False, with a warning, when the text is not a certificate.
    bool add_trusted_certificate(const std::string& pem);

private:
    struct Connection;
    template <bool SECURE>
    struct Link;
    struct Packet {
        Bytes data;
        bool text = false;
    };

    bool _queue(Packet packet);
    void _receive(Packet packet);
    // A limit was exceeded: warn, drop what waits to be sent and close with CLOSE_TOO_BIG.
    void _fail(const std::string& warning);
    // The connection is over; later reports of the same end are ignored.
    void _finish(int code, const std::string& reason, const std::string& warning);

    std::unique_ptr<Connection> _connection;
    State _state = STATE_CLOSED;
    int _close_code = -1;
    std::string _close_reason;
    std::deque<Packet> _inbound;
    std::deque<Packet> _outbound;
    bool _last_was_text = false;
    bool _closing_locally = false;
    size_t _inbound_limit = DEFAULT_INBOUND_BUFFER_SIZE;
    size_t _max_queued = DEFAULT_MAX_QUEUED_PACKETS;
    std::string _trusted_pem;
};

}  // namespace engine

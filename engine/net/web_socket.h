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
    // A closing handshake the peer does not finish (no close frame back, or TCP kept open after
    // it) ends this long after it began, by dropping the socket.
    static constexpr uint64_t CLOSE_TIMEOUT_USEC = 3'000'000;
    // An open connection that hears nothing this long is asked for a pong; no byte within
    // PONG_TIMEOUT_USEC after that and the connection counts as lost. Engine clock time.
    static constexpr uint64_t IDLE_PING_USEC = 30'000'000;
    static constexpr uint64_t PONG_TIMEOUT_USEC = 10'000'000;
    // What one poll() may do, so that a peer that floods cannot stall the caller's frame: at most
    // this many I/O handlers, and no more reading once half the inbound size came in it.
    static constexpr int MAX_HANDLERS_PER_POLL = 256;

    WebSocket();
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Starts connecting (ws://host[:port][/path] or wss://...). CONNECT_OK means the attempt is
    // under way: follow it with poll() and get_ready_state(). Any current connection is dropped
    // first, without a close frame; on an error at once nothing changes.
    int connect_to_url(const std::string& url);
    // Runs the I/O that is ready, within the per-poll budget, and returns at once. Also ends a
    // closing handshake that overran CLOSE_TIMEOUT_USEC and pings a silent peer.
    void poll();
    State get_ready_state() const { return _state; }
    // Whether this connection got through its opening handshake, even if it has closed since:
    // one poll may carry the opening, messages and the close together.
    bool was_opened() const { return _opened; }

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

    // Limits on what the peer may pile up. A message longer than the inbound size, one arriving
    // while the received and not taken messages already hold the inbound size in bytes, or one
    // arriving while the maximum number of messages already waits (received and not taken, or
    // queued to send and not written), closes the connection with CLOSE_TOO_BIG and a warning;
    // messages already received stay available. Values below 1 count as 1.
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
    // The stream went into its closing handshake without us asking: the peer's close frame, or
    // the stream failing the connection (a protocol error, text that is not UTF-8).
    void _peer_closing(int code, const std::string& reason);
    // Something came from the peer: it is alive.
    void _heard();
    void _keep_alive();
    void _bound_closing();
    bool _may_read_more() const { return _received_this_poll < _inbound_limit / 2; }

    std::unique_ptr<Connection> _connection;
    State _state = STATE_CLOSED;
    int _close_code = -1;
    std::string _close_reason;
    std::deque<Packet> _inbound;
    size_t _inbound_bytes = 0;
    size_t _received_this_poll = 0;
    std::deque<Packet> _outbound;
    bool _last_was_text = false;
    bool _opened = false;
    bool _closing_locally = false;
    uint64_t _closing_since = 0;
    uint64_t _last_heard = 0;
    bool _ping_pending = false;
    uint64_t _ping_sent_at = 0;
    size_t _inbound_limit = DEFAULT_INBOUND_BUFFER_SIZE;
    size_t _max_queued = DEFAULT_MAX_QUEUED_PACKETS;
    std::string _trusted_pem;
};

}  // namespace engine

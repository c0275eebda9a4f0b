#pragma once
// One HTTP(S) request at a time, run on a worker thread of its own (libcurl). The main thread
// starts a request, then polls each frame for its result and reads the bytes received so far; it
// never takes a lock: the two threads meet only through atomics. Destroying the requester (its
// owner went away) cancels what is under way.

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/variant.h"

namespace engine {

struct HttpResponse {
    enum Result {
        RESULT_SUCCESS,       // an answer came, whatever its status
        RESULT_CANT_CONNECT,  // no connection, name not found, TLS or peer not trusted
        RESULT_TIMEOUT,       // the time limit passed, body included
        RESULT_BODY_TOO_BIG,  // more bytes than the body limit
        RESULT_CANCELLED,
        RESULT_REQUEST_FAILED,  // anything else: a connection cut short, a malformed answer
        RESULT_FILE_ERROR       // the download file could not be opened or written
    };
    Result result = RESULT_REQUEST_FAILED;
    int status = 0;
    // "Name: value" lines of the final answer, in order.
    std::vector<std::string> headers;
    // Empty when the body went to a download file.
    Bytes body;
    // Bytes of the body, in memory or written to the download file.
    int64_t body_size = 0;

    bool ok() const { return result == RESULT_SUCCESS; }
    // The value of the first header with this name (any case), or "".
    std::string header(const std::string& name) const;
};

class HttpRequest {
public:
    enum Error {
        OK = 0,
        ERR_BUSY = 1,
        ERR_INVALID_URL = 2,
        ERR_INVALID_HEADER = 3,
        ERR_NO_WORKER = 4
    };

    static constexpr double DEFAULT_TIMEOUT = 30.0;
    static constexpr int64_t DEFAULT_BODY_LIMIT = 64 * 1024 * 1024;

    HttpRequest();
    ~HttpRequest();
    HttpRequest(const HttpRequest&) = delete;
    HttpRequest& operator=(const HttpRequest&) = delete;

    // A GET of an http:// or https:// address with extra "Name: value" headers (such as a byte
    // range). OK means it is under way; anything else means nothing was started.
    int request(const std::string& url, const std::vector<std::string>& headers = {});
    // The finished request's response, once; nothing while it runs or when idle.
    std::optional<HttpResponse> poll();
    bool is_busy() const;
    // Drops the request under way; poll() then reports RESULT_CANCELLED.
    void cancel();

    // Body bytes received so far by the current (or last) request.
    int64_t get_downloaded_bytes() const;

    // Applies to requests started afterwards. The limit covers connecting and the whole body.
    void set_timeout(double seconds);
    double get_timeout() const { return _timeout; }
    void set_body_size_limit(int64_t bytes);
    int64_t get_body_size_limit() const { return _body_limit; }
    // Requests started afterwards append their body to this file (created when missing) as it
    // arrives, on the worker thread, instead of keeping it in memory; "" keeps it in memory. A
    // request that does not succeed leaves the file as long as it was before; what to keep of a
    // successful one (its status, its size) is the caller's to judge.
    void set_download_file(const std::string& path) { _download_file = path; }
    const std::string& get_download_file() const { return _download_file; }

private:
    struct Shared;
    std::shared_ptr<Shared> _shared;
    double _timeout = DEFAULT_TIMEOUT;
    int64_t _body_limit = DEFAULT_BODY_LIMIT;
    std::string _download_file;
    bool _in_flight = false;
};

}  // namespace engine

/*
 * Runs HTTP downloads on a worker thread owned by each HttpRequest, one transfer at a time,
 * through a libcurl multi handle. request() checks its input, fills the job and raises a counter;
 * the worker's loop() sees the new number, performs the transfer in run() and raises a second
 * counter, which poll() compares to hand the response over. The counters decide which thread may
 * touch the job and the response, as neither has a lock. A cancelled request still ends with a
 * response, so poll() must collect it before the next request() is accepted.
 */
#include "engine/net/http_request.h"

#include <curl/curl.h>

#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "engine/core/log.h"

namespace engine {

namespace {

// Only s is lowered, so prefix must be given in lower case.
bool starts_with_no_case(const std::string& s, const char* prefix) {
    for (size_t i = 0; prefix[i]; ++i)
        if (i >= s.size() || std::tolower((unsigned char)s[i]) != prefix[i]) return false;
    return true;
}

// Bytes from 0x80 up pass. Refusing CR and LF matters most: in a header value they would start
// another header line.
bool printable(const std::string& s) {
    return std::none_of(s.begin(), s.end(), [](char c) {
        const auto u = (unsigned char)c;
        return u < 0x20 || u == 0x7f;
    });
}

// Judges the transfer, not the answer: a 404 that arrives whole is CURLE_OK and so a success here,
// with the 404 left in the response's status.
HttpResponse::Result result_of(CURLcode code) {
    switch (code) {
        case CURLE_OK:
            return HttpResponse::RESULT_SUCCESS;
        case CURLE_OPERATION_TIMEDOUT:
            return HttpResponse::RESULT_TIMEOUT;
        case CURLE_COULDNT_CONNECT:
        case CURLE_COULDNT_RESOLVE_HOST:
        case CURLE_COULDNT_RESOLVE_PROXY:
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CACERT_BADFILE:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_UNSUPPORTED_PROTOCOL:
            return HttpResponse::RESULT_CANT_CONNECT;
        default:
            return HttpResponse::RESULT_REQUEST_FAILED;
    }
}

}  // namespace

std::string HttpResponse::header(const std::string& name) const {
    for (const std::string& line : headers) {
        const size_t colon = line.find(':');
        // Comparing lengths first also skips lines without a colon, as npos matches no name. For
        // "Content-Type: text/html" and "content-type" the colon is at 12, and the value starts at
        // 14 after the space. The first matching line wins.
        if (colon != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < colon && same; ++i)
            same = std::tolower((unsigned char)line[i]) == std::tolower((unsigned char)name[i]);
        if (!same) continue;
        size_t start = colon + 1;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t')) ++start;
        return line.substr(start);
    }
    return "";
}

// What the two threads share. The main thread writes `job` only while no request is under way,
// then publishes it by raising `submitted`; the worker writes `response` and publishes it by
// raising `finished` to the same number.
struct HttpRequest::Shared {
    struct Job {
        std::string url;
        std::vector<std::string> headers;
        double timeout = DEFAULT_TIMEOUT;
        int64_t body_limit = DEFAULT_BODY_LIMIT;
        std::string file;
    };

    CURLM* multi = nullptr;
    std::thread worker;
    Job job;
    HttpResponse response;
    // Requests are numbered from 1, so the starting 0 in the other counters matches no request.
    std::atomic<uint64_t> submitted{0};
    std::atomic<uint64_t> finished{0};
    std::atomic<uint64_t> cancelled{0};
    std::atomic<bool> quit{false};
    std::atomic<int64_t> downloaded{0};
    // libcurl hands the body over 16 KiB at a time; the file gets it in blocks of this size.
    static constexpr size_t FILE_BLOCK = 1 << 20;
    std::vector<char> file_block;  // the worker's, kept between requests

    // Worker side of the transfer under way.
    struct Transfer {
        Shared* shared;
        HttpResponse* out;
        int64_t limit;
        int fd = -1;  // the download file, or -1 for a body in memory
        int64_t received = 0;
        bool too_big = false;
        bool write_failed = false;

        bool flush() {
            std::vector<char>& block = shared->file_block;
            const bool ok = write_all(fd, block.data(), block.size());
            block.clear();
            return ok;
        }
    };

    // write() may take only part of the data, so the loop goes on from where it stopped. EINTR is
    // retried, and a result of 0 counts as failure, which avoids looping forever.
    static bool write_all(int fd, const char* data, size_t n) {
        while (n > 0) {
            const ssize_t w = ::write(fd, data, n);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            data += w;
            n -= size_t(w);
        }
        return true;
    }

    static size_t on_body(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        // Checked before anything is stored, so neither the memory body nor the file grows past
        // the limit, whatever length the server announced.
        if (t->received + int64_t(n) > t->limit) {
            t->too_big = true;
            return 0;  // aborts the transfer
        }
        // Straight to the file: a pack never sits in memory on its way to the disk.
        if (t->fd >= 0) {
            std::vector<char>& block = t->shared->file_block;
            // With 16 KiB pieces, 64 of them fill the 1 MiB block exactly and the 65th causes the
            // write. Flushing before the insert keeps the block within the capacity that run()
            // reserved.
            if (block.size() + n > FILE_BLOCK && !t->flush()) {
                t->write_failed = true;
                return 0;
            }
            block.insert(block.end(), data, data + n);
        } else {
            t->out->body.insert(t->out->body.end(), data, data + n);
        }
        t->received += int64_t(n);
        // Relaxed is enough: the number only shows progress, and no other data is read on the
        // strength of it.
        t->shared->downloaded.fetch_add(int64_t(n), std::memory_order_relaxed);
        return n;
    }

    static size_t on_header(char* data, size_t size, size_t count, void* user) {
        auto* t = static_cast<Transfer*>(user);
        const size_t n = size * count;
        std::string line(data, n);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        // A new status line (after "100 Continue") starts the final answer's headers afresh.
        if (line.rfind("HTTP/", 0) == 0) {
            t->out->headers.clear();
        } else if (!line.empty()) {
            // A body of announced length is received in place, without regrowing.
            if (t->fd < 0 && line.size() > 15 &&
                strncasecmp(line.c_str(), "content-length:", 15) == 0) {
                const long long announced = std::atoll(line.c_str() + 15);
                // An announced length above the limit is ignored, so a header alone cannot make
                // the program reserve a huge buffer.
                if (announced > 0 && announced <= t->limit) t->out->body.reserve(size_t(announced));
            }
            t->out->headers.push_back(std::move(line));
        }
        // libcurl treats any count other than the one it passed in as an error, so the full length
        // is returned even for blank lines.
        return n;
    }

    // Carries out one request on the worker thread. The callbacks get a pointer to the local
    // Transfer, so the easy handle has to be cleaned up before this returns.
    HttpResponse run(uint64_t id, const Job& job) {
        HttpResponse out;
        Transfer t{this, &out, job.body_limit};
        off_t file_start = 0;
        if (!job.file.empty()) {
            t.fd = ::open(job.file.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
            struct stat st {};
            if (t.fd < 0 || ::fstat(t.fd, &st) != 0) {
                if (t.fd >= 0) ::close(t.fd);
                out.result = HttpResponse::RESULT_FILE_ERROR;
                return out;
            }
            // O_APPEND adds the body after what the file already holds. The old size is kept so
            // that a failure can undo it: a 500-byte file is cut back to 500 bytes, and a newly
            // created one to 0.
            file_start = st.st_size;
        }
        file_block.clear();
        if (t.fd >= 0) file_block.reserve(FILE_BLOCK);
        CURL* easy = curl_easy_init();
        if (!easy) {
            if (t.fd >= 0) ::close(t.fd);
            return out;
        }
        curl_slist* list = nullptr;
        for (const std::string& h : job.headers) list = curl_slist_append(list, h.c_str());
        curl_easy_setopt(easy, CURLOPT_URL, job.url.c_str());
        curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
        // Without this, libcurl may use signals for timeouts during name lookup, which is unsafe
        // in a program with several threads.
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 256L * 1024L);
        // A redirect is not followed: the 3xx answer itself comes back, with its Location header
        // for the caller to read.
        curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
        curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
        // Limits the whole transfer, body included. libcurl takes 0 as no limit, so a tiny value
        // is raised: 0.0004 s would be cut to 0 ms and becomes 1, while 2.5 s gives 2500.
        curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, std::max(1L, long(job.timeout * 1000.0)));
        curl_easy_setopt(easy, CURLOPT_HTTPHEADER, list);
        curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Shared::on_body);
        curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
        curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Shared::on_header);
        curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
        curl_multi_add_handle(multi, easy);

        CURLcode code = CURLE_OK;
        bool done = false, dropped = false;
        while (!done) {
            // Comparing numbers rather than using a flag means an old cancel() cannot stop a later
            // request.
            if (quit.load() || cancelled.load() == id) {
                dropped = true;
                break;
            }
            int running = 0;
            if (curl_multi_perform(multi, &running) != CURLM_OK) {
                code = CURLE_FAILED_INIT;
                break;
            }
            int left = 0;
            // The message queue is emptied completely, and the transfer's own result is taken from
            // its DONE message.
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    code = msg->data.result;
                    done = true;
                }
            }
            // Sleeps until there is traffic, a wakeup, or 200 ms have gone by, so quit and cancel
            // are noticed soon.
            if (!done) curl_multi_poll(multi, nullptr, 0, 200, nullptr);
        }
        long status = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
        // The order counts: the status is read while the handle lives, the handle leaves the multi
        // before it is destroyed, and the header list goes last because libcurl does not copy it.
        // The multi handle stays, so later requests can reuse open connections.
        curl_multi_remove_handle(multi, easy);
        curl_easy_cleanup(easy);
        curl_slist_free_all(list);

        out.status = int(status);
        // The last block reaches the file before the answer counts as received.
        if (t.fd >= 0 && !dropped && !t.too_big && !t.write_failed && code == CURLE_OK &&
            !t.flush())
            t.write_failed = true;
        // Our own reasons come before libcurl's code: a callback that returns 0 shows up there
        // only as a general write error, which would hide the body limit or the failed file.
        if (dropped)
            out.result = HttpResponse::RESULT_CANCELLED;
        else if (t.too_big)
            out.result = HttpResponse::RESULT_BODY_TOO_BIG;
        else if (t.write_failed)
            out.result = HttpResponse::RESULT_FILE_ERROR;
        else
            out.result = result_of(code);
        out.body_size = t.received;
        if (!out.ok()) {
            out.body.clear();
            out.body_size = 0;
        }
        if (t.fd >= 0) {
            // Half a body is no use to anyone: the file goes back to what it was.
            if (!out.ok() && ::ftruncate(t.fd, file_start) != 0)
                out.result = HttpResponse::RESULT_FILE_ERROR;
            ::close(t.fd);
        }
        return out;
    }

    void loop() {
        uint64_t taken = 0;
        while (!quit.load()) {
            // Acquire pairs with the release in request(): once the new number is seen, the job
            // written before it is visible too.
            const uint64_t wanted = submitted.load(std::memory_order_acquire);
            if (wanted == taken) {
                // A wakeup sent just before this call is not lost, as libcurl then makes the next
                // poll return at once. The second is only an upper limit on idle waiting.
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
                continue;
            }
            taken = wanted;
            const Job copy = job;
            response = run(taken, copy);
            finished.store(taken, std::memory_order_release);
        }
    }
};

HttpRequest::HttpRequest() : _shared(std::make_shared<Shared>()) {
    static std::once_flag global;
    // libcurl's global setup has to come before any handle is made, and runs once however many
    // HttpRequest objects there are.
    std::call_once(global, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    _shared->multi = curl_multi_init();
    if (!_shared->multi) {
        log_warning("[HttpRequest] Cannot set up the transfer engine.");
        return;
    }
    // A plain pointer is enough, because the destructor joins the worker before it lets go of
    // _shared.
    _shared->worker = std::thread([s = _shared.get()] { s->loop(); });
}

HttpRequest::~HttpRequest() {
    if (!_shared->multi) return;
    // Quit is raised before the wakeup so that the woken worker sees it. The multi handle may be
    // freed only after the join, since the worker uses it until then. A running transfer is
    // dropped, not completed.
    _shared->quit.store(true);
    curl_multi_wakeup(_shared->multi);
    if (_shared->worker.joinable()) _shared->worker.join();
    curl_multi_cleanup(_shared->multi);
}

int HttpRequest::request(const std::string& url, const std::vector<std::string>& headers) {
    if (!_shared->multi) return ERR_NO_WORKER;
    // Stays so until poll() has handed over the last response. This is what makes it legal to
    // write the job below without a lock.
    if (_in_flight) return ERR_BUSY;
    const bool web = starts_with_no_case(url, "http://") || starts_with_no_case(url, "https://");
    if (!web || url.size() > 8192 || !printable(url) || url.find(' ') != std::string::npos) {
        log_warning("[HttpRequest] Refusing an address that is not a plain http or https one.");
        return ERR_INVALID_URL;
    }
    for (const std::string& h : headers) {
        if (h.find(':') == std::string::npos || !printable(h)) {
            log_warning("[HttpRequest] Refusing a malformed header.");
            return ERR_INVALID_HEADER;
        }
    }
    Shared& s = *_shared;
    // The settings are copied here, so changing the timeout, limit or file afterwards affects only
    // the next request.
    s.job = Shared::Job{url, headers, _timeout, _body_limit, _download_file};
    s.downloaded.store(0, std::memory_order_relaxed);
    _in_flight = true;
    // Must follow the writes to the job: the release publishes them to the worker.
    s.submitted.fetch_add(1, std::memory_order_release);
    curl_multi_wakeup(s.multi);
    return OK;
}

std::optional<HttpResponse> HttpRequest::poll() {
    if (!_in_flight) return std::nullopt;
    const uint64_t id = _shared->submitted.load(std::memory_order_relaxed);
    // Acquire pairs with the worker's release, so the response is complete before it is moved out.
    if (_shared->finished.load(std::memory_order_acquire) != id) return std::nullopt;
    _in_flight = false;
    return std::move(_shared->response);
}

bool HttpRequest::is_busy() const {
    return _in_flight;
}

void HttpRequest::cancel() {
    if (!_in_flight) return;
    // Only asks the worker to stop. If the transfer has already finished, its real result stands
    // and poll() returns that.
    _shared->cancelled.store(_shared->submitted.load());
    curl_multi_wakeup(_shared->multi);
}

int64_t HttpRequest::get_downloaded_bytes() const {
    return _shared->downloaded.load(std::memory_order_relaxed);
}

void HttpRequest::set_timeout(double seconds) {
    _timeout = seconds > 0.0 ? seconds : DEFAULT_TIMEOUT;
}

void HttpRequest::set_body_size_limit(int64_t bytes) {
    _body_limit = bytes > 0 ? bytes : DEFAULT_BODY_LIMIT;
}

}  // namespace engine

// Update figures: a 64 MiB pack fetched in 8 MiB ranges from the development update service and
// appended to a file as it arrives (as the boot flow keeps a pack), against a plain `curl` of the
// same file from the same server into a file; the same fetch with each range's body kept in
// memory, against `curl` into /dev/null; and the pack's SHA-256 against `sha256sum`. The counters
// "vs_curl" and "vs_sha256sum" are the tool's time over ours (1.0 means as fast; the aim is at
// least 0.9). The downloads take the median of runs that alternate with the tool's, after one
// untimed run of each, so a busy machine or a server still warming up weighs on both alike.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "engine/core/text_format.h"
#include "engine/crypto/crypto.h"
#include "engine/net/http_request.h"
#include "engine/platform/os.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int64_t SIZE = 64 * 1024 * 1024;
constexpr int64_t CHUNK = 8 * 1024 * 1024;

// A 64 MiB file of noise in a folder of its own, made once and removed at exit.
struct TempFolder {
    fs::path path;
    ~TempFolder() {
        std::error_code ec;
        if (!path.empty()) fs::remove_all(path, ec);
    }
};

const fs::path& pack_dir() {
    static const TempFolder dir{[] {
        fs::path d =
            fs::temp_directory_path() / ("tolvane-update-bench-" + std::to_string(::getpid()));
        fs::create_directories(d / "windows");
        std::ofstream out(d / "windows" / "mundo-0000000000000000.pck", std::ios::binary);
        std::string block(1 << 20, '\0');
        uint32_t x = 2463534242u;
        for (int64_t i = 0; i < SIZE / int64_t(block.size()); ++i) {
            for (char& c : block) {
                x ^= x << 13, x ^= x >> 17, x ^= x << 5;
                c = char(x);
            }
            out.write(block.data(), std::streamsize(block.size()));
        }
        return d;
    }()};
    return dir.path;
}
fs::path pack_file() {
    return pack_dir() / "windows" / "mundo-0000000000000000.pck";
}

double seconds_since(Clock::time_point t) {
    return std::chrono::duration<double>(Clock::now() - t).count();
}

double run_tool(const std::string& program, const std::vector<std::string>& args) {
    const auto start = Clock::now();
    engine::OS::wait_process(engine::OS::create_process(program, args));
    return seconds_since(start);
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : v[v.size() / 2];
}

int free_port() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    ::close(fd);
    return ntohs(a.sin_port);
}

void BM_Sha256Pack(benchmark::State& state) {
    const std::string file = pack_file().string();
    double ours = 0, tool = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(engine::Crypto::sha256_file(file));
        ours += seconds_since(start);
        state.PauseTiming();
        tool += run_tool("sh", {"-c", "sha256sum \"$0\" >/dev/null", file});
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SIZE);
    state.counters["vs_sha256sum"] = tool / ours;
}
BENCHMARK(BM_Sha256Pack)->Unit(benchmark::kMillisecond)->Iterations(3);

// to_file: each range goes straight into a file; otherwise its body is kept in memory.
void download_in_ranges(benchmark::State& state, bool to_file) {
    const std::string script =
        (fs::path(__FILE__).parent_path().parent_path() / "tools" / "update" / "update.js")
            .string();
    const int port = free_port();
    const int server = engine::OS::create_process(
        "node", {script, "serve", "--dir", pack_dir().string(), "--port", std::to_string(port)});
    const std::string url =
        "http://127.0.0.1:" + std::to_string(port) + "/windows/mundo-0000000000000000.pck";
    engine::HttpRequest http;
    // Wait for the server to listen.
    for (int i = 0; i < 200; ++i) {
        http.request(url, {"Range: bytes=0-0"});
        std::optional<engine::HttpResponse> r;
        while (!(r = http.poll())) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (r->status == 206) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    http.set_body_size_limit(CHUNK);
    const fs::path out = pack_dir() / "bajado.part";
    const std::string sink = to_file ? out.string() : "/dev/null";
    // Dropping the last copy is no part of either timing.
    auto clear = [&]() {
        std::error_code ec;
        fs::remove(out, ec);
    };
    // One pack in ranges, as the boot flow fetches it; false when it came short.
    auto ours = [&]() {
        std::error_code ec;
        http.set_download_file(to_file ? out.string() : "");
        int64_t got = 0;
        for (int64_t pos = 0; pos < SIZE; pos += CHUNK) {
            http.request(url, {engine::vformat("Range: bytes=%d-%d", pos, pos + CHUNK - 1)});
            std::optional<engine::HttpResponse> r;
            // Polled as a frame loop would, at about 1 kHz.
            while (!(r = http.poll())) std::this_thread::sleep_for(std::chrono::microseconds(500));
            got += r->body_size;
        }
        return got == SIZE && (!to_file || int64_t(fs::file_size(out, ec)) == SIZE);
    };
    auto tool = [&]() { return run_tool("curl", {"-s", "-o", sink, url}); };
    clear();
    ours();
    clear();
    tool();
    std::vector<double> our_times, tool_times;
    for (auto _ : state) {
        clear();
        const auto start = Clock::now();
        const bool whole = ours();
        our_times.push_back(seconds_since(start));
        state.SetIterationTime(our_times.back());
        if (!whole) state.SkipWithError("short download");
        clear();
        tool_times.push_back(tool());
    }
    if (server > 0) {
        ::kill(server, SIGTERM);
        engine::OS::wait_process(server);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * SIZE);
    state.counters["vs_curl"] = median(tool_times) / median(our_times);
}
void BM_DownloadPackInRanges(benchmark::State& state) {
    download_in_ranges(state, true);
}
BENCHMARK(BM_DownloadPackInRanges)->Unit(benchmark::kMillisecond)->Iterations(9)->UseManualTime();

void BM_DownloadPackInRangesToMemory(benchmark::State& state) {
    download_in_ranges(state, false);
}
BENCHMARK(BM_DownloadPackInRangesToMemory)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(9)
    ->UseManualTime();

}  // namespace

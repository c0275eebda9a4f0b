#pragma once
// What the end-to-end tests share: the development server as a child process on a free port.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/support/test_env.h"
#include "tests/support/update_service.h"

namespace test_support {

inline std::string devserver_script() {
    return (source_dir() / "tools/devserver/server.js").string();
}

// Why the development server cannot run here, or "" when it can.
inline std::string devserver_missing() {
    if (!std::filesystem::exists(NODE_EXECUTABLE)) return "node is not installed";
    if (!std::filesystem::exists(source_dir() / "tools/devserver/node_modules/ws"))
        return "the development server's packages are not installed (tools/setup.sh)";
    return "";
}

class DevServer {
public:
    // Starts on a free port of 127.0.0.1 with its own data folder; port() is 0 when it did not.
    explicit DevServer(const std::vector<std::string>& switches = {}) {
        std::vector<std::string> argv = {NODE_EXECUTABLE, devserver_script(), "--port", "0",
                                         "--data",        _data.str()};
        argv.insert(argv.end(), switches.begin(), switches.end());
        _process = std::make_unique<ChildProcess>(argv);
        const std::regex listening(R"(listening on ws://127\.0\.0\.1:(\d+))");
        std::smatch m;
        _process->wait_for(
            [&](const std::string& line) {
                if (!std::regex_search(line, m, listening)) return false;
                _port = std::stoi(m[1]);
                return true;
            },
            std::chrono::seconds(15));
    }

    int port() const { return _port; }
    // Its data folder: accounts.json holds the accounts and their characters.
    const std::filesystem::path& data_dir() const { return _data.path(); }
    std::string url() const { return "ws://127.0.0.1:" + std::to_string(_port); }
    ChildProcess& process() { return *_process; }
    // Gone at once, as a crash would take it: connections drop without a closing handshake.
    void kill() {
        _process->signal(SIGKILL);
        _process->wait_exit(std::chrono::seconds(5));
    }

private:
    TempDir _data;
    std::unique_ptr<ChildProcess> _process;
    int _port = 0;
};

// The update service a real client's boot screen asks first: the packaged build (nothing to
// restart into) and resource groups of one small file each, so the boot goes straight on to the
// login screen. url() is "" when it cannot run here (no Node, or a client that embeds a
// deployment's key, which no test can sign for).
class BootUpdates {
public:
    BootUpdates() {
#ifdef TOLVANE_DEV_UPDATE_KEYS
        if (!_service.available()) return;
        const std::filesystem::path src = _work.path() / "src";
        std::filesystem::create_directories(src / "codigo");
        std::filesystem::copy_file(source_dir() / "assets" / "version.json",
                                   src / "codigo" / "version.json");
        for (const char* g : {"criaturas", "equipo", "personajes", "mundo"}) {
            std::filesystem::create_directories(src / g / g);
            std::ofstream(src / g / g / "prueba.json") << "{}";
        }
        if (_service.build(src, _work.path() / "www", TOLVANE_DEV_UPDATE_KEYS))
            _service.serve(_work.path() / "www");
#endif
    }
    const std::string& url() const {
        return _service.url();
    }

private:
    TempDir _work;
    UpdateService _service;
};

// A line of the development server's --log: "-> event" for what it sent, "<- event" for what it
// received, each followed by the payload as JSON.
inline bool devserver_line(const std::string& line, const std::string& arrow,
                           const std::string& event) {
    return line.find("[devserver] #") != std::string::npos &&
           line.find(" " + arrow + " " + event + " ") != std::string::npos;
}

// The development password the runs sign in with, in its environment variable for the scope.
class ConClave {
public:
    ConClave() { ::setenv("TOLVANE_CLAVE_DESARROLLO", "clave-de-prueba-larga", 1); }
    ~ConClave() { ::unsetenv("TOLVANE_CLAVE_DESARROLLO"); }
};

// Width and height from a PNG file's header; 0, 0 when it is not one.
inline std::pair<uint32_t, uint32_t> medidas_png(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    unsigned char h[24] = {};
    in.read(reinterpret_cast<char*>(h), sizeof h);
    const unsigned char firma[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (!in || !std::equal(firma, firma + 8, h)) return {0, 0};
    auto be = [&](int at) {
        return uint32_t(h[at]) << 24 | uint32_t(h[at + 1]) << 16 | uint32_t(h[at + 2]) << 8 |
               uint32_t(h[at + 3]);
    };
    return {be(16), be(20)};
}

}  // namespace test_support

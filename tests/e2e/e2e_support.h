#pragma once
// What the end-to-end tests share: the development server as a child process on a free port.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/support/test_env.h"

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

}  // namespace test_support

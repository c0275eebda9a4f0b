#pragma once
// The development update service (tools/update/update.js) driven by a test: builds a signed update
// from a source folder and serves it on a free port of 127.0.0.1. Needs Node on the PATH.

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/child_process.h"
#include "tests/support/test_env.h"

namespace test_support {

// The node program on the PATH, or "".
inline std::string find_node() {
    const char* env = std::getenv("PATH");
    std::stringstream path(env ? env : "");
    for (std::string dir; std::getline(path, dir, ':');) {
        const std::filesystem::path node = std::filesystem::path(dir) / "node";
        if (!dir.empty() && ::access(node.c_str(), X_OK) == 0) return node.string();
    }
    return "";
}

class UpdateService {
public:
    UpdateService()
        : _node(find_node()), _script((source_dir() / "tools" / "update" / "update.js").string()) {}

    bool available() const { return !_node.empty(); }

    // `update.js build`: packs of src's group folders, manifest.json and its signature into out,
    // signed by the key pair in keys (made there on first use). Its lines are kept in log().
    bool build(const std::filesystem::path& src, const std::filesystem::path& out,
               const std::filesystem::path& keys, const std::vector<std::string>& extra = {}) {
        std::vector<std::string> argv = {_node,        _script,      "build",
                                         "--src",      src.string(), "--out",
                                         out.string(), "--keys",     keys.string()};
        argv.insert(argv.end(), extra.begin(), extra.end());
        ChildProcess tool(argv);
        const bool ok = tool.wait_for_text("[update] build", std::chrono::seconds(30));
        tool.wait_exit(std::chrono::seconds(10));
        _log = tool.lines();
        return ok;
    }

    // `update.js serve` of dir on a free port, with the test switches in extra; a server already
    // running is stopped first. url() is "" when it did not start.
    bool serve(const std::filesystem::path& dir, const std::vector<std::string>& extra = {}) {
        stop();
        std::vector<std::string> argv = {_node,        _script,  "serve", "--dir",
                                         dir.string(), "--port", "0"};
        argv.insert(argv.end(), extra.begin(), extra.end());
        _server = std::make_unique<ChildProcess>(argv);
        if (!_server->wait_for_text("[update] serving", std::chrono::seconds(30))) return false;
        for (const std::string& line : _server->lines()) {
            const size_t at = line.find("http://127.0.0.1:");
            if (at != std::string::npos) _url = line.substr(at);
        }
        return !_url.empty();
    }
    void stop() {
        _server.reset();
        _url.clear();
    }

    // "http://127.0.0.1:<port>/" while serving.
    const std::string& url() const { return _url; }
    const std::vector<std::string>& log() const { return _log; }

private:
    std::string _node, _script, _url;
    std::unique_ptr<ChildProcess> _server;
    std::vector<std::string> _log;
};

}  // namespace test_support

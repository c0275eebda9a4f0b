#pragma once
// A program started by a test, its standard output and error read line by line as they come.
// The process is killed when the object goes away, so a failing test leaves nothing running.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

extern char** environ;

namespace test_support {

class ChildProcess {
public:
    explicit ChildProcess(const std::vector<std::string>& argv) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        if (::posix_spawn(&_pid, args[0], &actions, nullptr, args.data(), environ) != 0) _pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        _out = fds[0];
    }
    ~ChildProcess() {
        if (running()) {
            ::kill(_pid, SIGKILL);
            ::waitpid(_pid, nullptr, 0);
        }
        if (_out >= 0) ::close(_out);
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool started() const { return _pid > 0; }
    bool running() {
        if (_pid <= 0 || _exited) return false;
        if (::waitpid(_pid, &_status, WNOHANG) == _pid) _exited = true;
        return !_exited;
    }
    void signal(int sig) {
        if (running()) ::kill(_pid, sig);
    }
    // Waits for the process to end (killing it after the timeout).
    void wait_exit(std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (running() && std::chrono::steady_clock::now() < end)
            read_for(std::chrono::milliseconds(20));
        if (running()) signal(SIGKILL);
        if (!_exited && _pid > 0) {
            ::waitpid(_pid, &_status, 0);
            _exited = true;
        }
        read_for(std::chrono::milliseconds(0));
    }

    // The exit code of a process that ended by itself; -1 while it runs or when a signal ended it.
    int exit_code() const { return _exited && WIFEXITED(_status) ? WEXITSTATUS(_status) : -1; }

    // Every complete line so far.
    const std::vector<std::string>& lines() const { return _lines; }
    // Reads until a line (new or already read, from index from) satisfies match, or the timeout
    // runs out; answers whether one did. The timeout is only a guard against a hung run.
    bool wait_for(const std::function<bool(const std::string&)>& match,
                  std::chrono::milliseconds timeout, size_t from = 0) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        size_t checked = from;
        while (true) {
            for (; checked < _lines.size(); ++checked)
                if (match(_lines[checked])) return true;
            const auto now = std::chrono::steady_clock::now();
            if (now >= end) return false;
            // The end of its output: only what was read can still match.
            if (!read_for(std::chrono::duration_cast<std::chrono::milliseconds>(end - now))) {
                for (; checked < _lines.size(); ++checked)
                    if (match(_lines[checked])) return true;
                return false;
            }
        }
    }
    bool wait_for_text(const std::string& text, std::chrono::milliseconds timeout) {
        return wait_for([&](const std::string& l) { return l.find(text) != std::string::npos; },
                        timeout);
    }
    // Reads whatever comes within the time; false at end of output.
    bool read_for(std::chrono::milliseconds time) {
        if (_out < 0) return false;
        pollfd p{_out, POLLIN, 0};
        if (::poll(&p, 1, int(time.count())) <= 0) return true;
        char buffer[4096];
        ssize_t n = ::read(_out, buffer, sizeof buffer);
        if (n <= 0) return false;
        _partial.append(buffer, size_t(n));
        for (size_t nl; (nl = _partial.find('\n')) != std::string::npos;) {
            _lines.push_back(_partial.substr(0, nl));
            _partial.erase(0, nl + 1);
        }
        return true;
    }

private:
    pid_t _pid = -1;
    bool _exited = false;
    int _status = 0;  // as waitpid gives it, once exited
    int _out = -1;
    std::string _partial;
    std::vector<std::string> _lines;
};

}  // namespace test_support

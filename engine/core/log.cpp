/*
 * Sends log lines to standard output or, while a LogCapture lives, to the newest one, whichever
 * thread writes them. Captures form a stack linked through _previous: the constructor pushes and
 * the destructor restores the one before, so they must end in reverse order of creation.
 */
#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace engine {

namespace {
// Guards the current capture, every capture's lines and standard output.
std::mutex log_mutex;
LogCapture* current_capture = nullptr;
thread_local size_t warnings_of_thread = 0;
// The variable is read once, at the first captured line, so later changes have no effect. Unset,
// empty or starting with 0 means no echo.
bool echo_captured() {
    static const bool echo = [] {
        const char* e = std::getenv("TOLVANE_LOG_ECHO");
        return e && *e && *e != '0';
    }();
    return echo;
}
}  // namespace

void write_line(LogLevel level, std::string_view line) {
    // Needs no lock, as each thread has its own counter; errors count too, captured or not.
    if (level != LogLevel::INFO) ++warnings_of_thread;
    std::lock_guard lock(log_mutex);
    if (current_capture) {
        current_capture->_lines.push_back({level, std::string(line)});
        if (!echo_captured()) return;
    }
    const char* prefix = level == LogLevel::WARNING ? "WARNING: "
                         : level == LogLevel::ERROR ? "ERROR: "
                                                    : "";
    // A string_view need not end in a null, so its length goes in as the precision.
    std::fprintf(stdout, "%s%.*s\n", prefix, int(line.size()), line.data());
    std::fflush(stdout);
}

void log(std::string_view line) {
    write_line(LogLevel::INFO, line);
}
void log_warning(std::string_view line) {
    write_line(LogLevel::WARNING, line);
}
void log_error(std::string_view line) {
    write_line(LogLevel::ERROR, line);
}
size_t thread_warning_count() {
    return warnings_of_thread;
}

LogCapture::LogCapture() {
    std::lock_guard lock(log_mutex);
    _previous = current_capture;
    current_capture = this;
}
LogCapture::~LogCapture() {
    std::lock_guard lock(log_mutex);
    current_capture = _previous;
}

void LogCapture::clear() {
    std::lock_guard lock(log_mutex);
    _lines.clear();
}
// Returns copies made under the lock, so the result holds while other threads keep logging.
std::vector<std::string> LogCapture::texts() const {
    std::lock_guard lock(log_mutex);
    std::vector<std::string> out;
    for (const auto& l : _lines) out.push_back(l.text);
    return out;
}
std::vector<std::string> LogCapture::warnings() const {
    std::lock_guard lock(log_mutex);
    std::vector<std::string> out;
    for (const auto& l : _lines)
        if (l.level != LogLevel::INFO) out.push_back(l.text);
    return out;
}
bool LogCapture::contains(std::string_view text) const {
    std::lock_guard lock(log_mutex);
    for (const auto& l : _lines)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}
// Matches whole lines, unlike contains(): for the line "a b", contains("a") is true but count("a")
// is 0.
size_t LogCapture::count(std::string_view text) const {
    std::lock_guard lock(log_mutex);
    size_t n = 0;
    for (const auto& l : _lines)
        if (l.text == text) ++n;
    return n;
}

}  // namespace engine

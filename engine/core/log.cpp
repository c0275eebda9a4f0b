#include "engine/core/log.h"

#include <cstdio>
#include <cstdlib>

namespace engine {

namespace {
LogCapture* current_capture = nullptr;
bool echo_captured() {
    static const bool echo = [] {
        const char* e = std::getenv("TOLVANE_LOG_ECHO");
        return e && *e && *e != '0';
    }();
    return echo;
}
}  // namespace

void write_line(LogLevel level, std::string_view line) {
    if (current_capture) {
        current_capture->_lines.push_back({level, std::string(line)});
        if (!echo_captured()) return;
    }
    const char* prefix = level == LogLevel::WARNING ? "WARNING: "
                         : level == LogLevel::ERROR ? "ERROR: "
                                                    : "";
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

LogCapture::LogCapture() : _previous(current_capture) {
    current_capture = this;
}
LogCapture::~LogCapture() {
    current_capture = _previous;
}

std::vector<std::string> LogCapture::texts() const {
    std::vector<std::string> out;
    for (const auto& l : _lines) out.push_back(l.text);
    return out;
}
std::vector<std::string> LogCapture::warnings() const {
    std::vector<std::string> out;
    for (const auto& l : _lines)
        if (l.level != LogLevel::INFO) out.push_back(l.text);
    return out;
}
bool LogCapture::contains(std::string_view text) const {
    for (const auto& l : _lines)
        if (l.text.find(text) != std::string::npos) return true;
    return false;
}
size_t LogCapture::count(std::string_view text) const {
    size_t n = 0;
    for (const auto& l : _lines)
        if (l.text == text) ++n;
    return n;
}

}  // namespace engine

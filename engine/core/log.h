#pragma once
// The one way log lines leave the program: standard output, one line each. Tests capture them
// with LogCapture to assert exact lines. Safe from any thread: lines never interleave and each
// thread's lines keep their order.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class LogLevel { INFO, WARNING, ERROR };

void log(std::string_view line);
// Printed with a "WARNING: " prefix; captured without it.
void log_warning(std::string_view line);
void log_error(std::string_view line);
// Warnings and errors the calling thread has written so far: a caller that must warn once can
// tell whether the code it ran has warned already.
size_t thread_warning_count();

struct LogLine {
    LogLevel level;
    std::string text;
};

// While alive, lines are recorded here instead of printed (set TOLVANE_LOG_ECHO=1 to print them
// too). Captures nest; the newest one records, whichever thread writes. Its readers are safe
// while other threads write, except lines(), which is for after they are done.
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<LogLine>& lines() const { return _lines; }
    std::vector<std::string> texts() const;
    std::vector<std::string> warnings() const;
    // Whether any line contains the text.
    bool contains(std::string_view text) const;
    // How many lines are exactly this text.
    size_t count(std::string_view text) const;
    void clear();

private:
    friend void write_line(LogLevel, std::string_view);
    std::vector<LogLine> _lines;
    LogCapture* _previous = nullptr;
};

}  // namespace engine

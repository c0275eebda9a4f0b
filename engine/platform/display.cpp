/*
 * Holds the current Display and the setters that check their input: an unusable scale or size is
 * logged and dropped, so the last good value stays. Headless events wait in _pending until polled,
 * in the order they were pushed.
 */
#include "engine/platform/display.h"

#include <cmath>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

namespace {
std::unique_ptr<Display>& current() {
    static std::unique_ptr<Display> display;
    return display;
}
}  // namespace

void Display::set_content_scale(float scale) {
    if (!std::isfinite(scale) || scale <= 0.0f) {
        log_warning(vformat("[Display] Ignoring content scale %f.", double(scale)));
        return;
    }
    _content_scale = scale;
}

Display* Display::get() {
    return current().get();
}
void Display::set(std::unique_ptr<Display> display) {
    // The previous display is destroyed here, so pointers obtained earlier from get() no longer
    // hold.
    current() = std::move(display);
}

// set_size() may refuse the argument, so _size needs a valid value first.
HeadlessDisplay::HeadlessDisplay(Vector2i size) : _size(1280, 720) {
    set_size(size);
}

void HeadlessDisplay::set_size(Vector2i size) {
    if (size.x < 1 || size.y < 1) {
        log_warning(vformat("[Display] Ignoring size %dx%d.", size.x, size.y));
        return;
    }
    _size = size;
}

bool HeadlessDisplay::poll_events(std::vector<InputEventRef>& events) {
    while (!_pending.empty()) {
        events.push_back(std::move(_pending.front()));
        _pending.pop_front();
    }
    // _quit is not cleared: after request_quit() each poll returns true.
    return _quit;
}

void HeadlessDisplay::push_event(InputEventRef event) {
    if (event) _pending.push_back(std::move(event));
}

}  // namespace engine

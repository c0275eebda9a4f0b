/*
 * Validates the size and sample count of an off-screen view and decides whether it is drawn, with
 * set_size and is_drawn sharing a flag that limits the empty-size warning.
 */
#include "engine/3d/sub_viewport.h"

#include <algorithm>
#include <string>

#include "engine/core/log.h"

namespace engine {

void SubViewport::set_size(Vector2i size) {
    // Each side is clamped alone: 9000x-5 becomes 8192x0, which is_drawn then treats as empty.
    const Vector2i clamped{std::clamp(size.x, 0, MAX_SIZE), std::clamp(size.y, 0, MAX_SIZE)};
    if (clamped != size)
        log_warning("[SubViewport] A size of " + std::to_string(size.x) + "x" +
                    std::to_string(size.y) + " is out of range; using " +
                    std::to_string(clamped.x) + "x" + std::to_string(clamped.y) + ".");
    if (clamped.x > 0 && clamped.y > 0) _warned_empty = false;
    _size = clamped;
}

void SubViewport::set_msaa(int samples) {
    int n = 0;
    // Keeps the largest valid count not above the request: 6 gives 4, 16 gives 8, and 1 or a
    // negative count gives 0.
    for (int valid : {2, 4, 8})
        if (samples >= valid) n = valid;
    if (n != samples && samples != 1)
        log_warning("[SubViewport] " + std::to_string(samples) + " samples per pixel is not " +
                    "0, 2, 4 or 8; using " + std::to_string(n) + ".");
    _msaa = n;
}

bool SubViewport::is_drawn() const {
    if (!_visible) return false;
    if (_size.x > 0 && _size.y > 0) return true;
    if (!_warned_empty) {
        _warned_empty = true;
        log_warning("[SubViewport] '" + get_name() + "' has no size; nothing is drawn.");
    }
    return false;
}

}  // namespace engine

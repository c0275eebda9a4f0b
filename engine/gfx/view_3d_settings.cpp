/*
 * Keeps one process-wide settings value beside a change counter, both function-local statics built
 * on first use. set corrects the request into a copy of the stored value, then stores it and
 * raises the counter only when something differs. A reader can therefore remember version and act
 * only when it moves.
 */
#include "engine/gfx/view_3d_settings.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

namespace {

View3DSettings& current() {
    static View3DSettings s;
    return s;
}

unsigned& version_counter() {
    static unsigned v = 0;
    return v;
}

int valid_samples(int samples) {
    if (samples >= 8) return 8;
    if (samples >= 4) return 4;
    if (samples >= 2) return 2;
    return 0;
}

}  // namespace

void View3DSettings::set(const View3DSettings& settings) {
    View3DSettings next = current();
    next.msaa_samples = valid_samples(settings.msaa_samples);
    // A request for 1 is stored as 0 without a warning, since both mean no multisampling.
    if (next.msaa_samples != settings.msaa_samples && settings.msaa_samples != 1)
        log_warning("[View3D] Multisampling takes 0, 2, 4 or 8 samples; " +
                    std::to_string(settings.msaa_samples) + " gives " +
                    std::to_string(next.msaa_samples) + ".");
    const float scale = settings.render_scale;
    // Tested before the clamp because NaN compares false with both bounds: std::clamp would return
    // it, and as NaN differs from itself the counter would then rise at every set.
    if (!std::isfinite(scale)) {
        log_warning("[View3D] Render scale is not a finite number; keeping the current one.");
    } else {
        next.render_scale = std::clamp(scale, MIN_RENDER_SCALE, 1.0f);
        if (next.render_scale != scale)
            log_warning(vformat("[View3D] Render scale %g is outside [%g, 1]; drawing at %g.",
                                double(scale), double(MIN_RENDER_SCALE),
                                double(next.render_scale)));
    }
    View3DSettings& cur = current();
    if (next.msaa_samples != cur.msaa_samples || next.render_scale != cur.render_scale) {
        cur = next;
        ++version_counter();
    }
}

const View3DSettings& View3DSettings::get() {
    return current();
}

unsigned View3DSettings::version() {
    return version_counter();
}

}  // namespace engine

#pragma once
// GuiHost: what the interface needs of the window it is shown in. The toolkit knows no window
// system; whoever owns both sides hands the Gui one (engine/platform/gui_window.h does it for
// the Display). Without one the Gui keeps its own size, scale and clipboard.

#include <string>

#include "engine/core/math.h"

namespace engine {

class GuiHost {
public:
    virtual ~GuiHost() = default;
    // In window pixels.
    virtual Vector2i window_size() const = 0;
    virtual float content_scale() const = 0;
    // Not positive or not finite: ignored.
    virtual void set_content_scale(float scale) = 0;
    virtual std::string clipboard_get() const = 0;
    virtual void clipboard_set(const std::string& text) = 0;
};

}  // namespace engine

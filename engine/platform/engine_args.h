#pragma once
// The engine's own command-line arguments (the ones before the lone "--"), read once at start.

#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/math.h"

namespace engine {

struct EngineArgs {
    bool headless = false;      // no window, no GL, dummy audio
    int fixed_fps = 0;          // > 0: every frame advances the clock by exactly 1/N s
    Vector2i resolution{0, 0};  // 0x0: the display's own size
    std::string user_dir;       // empty: the default per-user folder
    std::string main_pack;      // empty: none
    int64_t quit_after = 0;     // > 0: stop after this many frames
    std::string screenshot;     // PNG of the last frame (--quit-after's, or the quitting one)
};

// Parses --headless, --fixed-fps=N, --resolution=WxH, --user-dir=PATH, --main-pack PATH (or
// =PATH), --quit-after=N and --screenshot=PATH; stops at a lone "--". Anything unknown or malformed
// is skipped with a warning that names it; a repeated argument takes its last value.
EngineArgs parse_engine_args(const std::vector<std::string>& args);

}  // namespace engine

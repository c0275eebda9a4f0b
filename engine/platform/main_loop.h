#pragma once
// The frame loop of a run: the window's events into input, the tree's frame, present, the
// frame-rate cap; until the tree or the window asks to quit, or --quit-after frames are done.
// With a window, each frame is drawn between the tree's frame and present.

#include "engine/platform/engine_args.h"
#include "engine/scene/node.h"

namespace engine {

class SceneTree;

// Sent to every node when the window is closed, in the last moment of the run (to save
// settings, say).
constexpr int NOTIFICATION_WM_CLOSE_REQUEST = Node::NOTIFICATION_PLATFORM;

// Uses the display that is set (a headless one when none is). With --fixed-fps=N the engine
// clock is manual and moves by exactly 1/N s per frame. Returns the tree's exit code when the
// tree asked to quit, 0 otherwise.
int run_main_loop(SceneTree& tree, const EngineArgs& args);

}  // namespace engine

#pragma once
// Screenshots on request of the game: the window's next frame, 3D and interface together, as a
// PNG file (the renderer's request), and optionally the end of the run once it is written.

#include <string>

namespace engine {

class SceneTree;

// The next frame drawn is saved at path (user://, res:// or a filesystem path). False, with a
// warning, when no window is shown or the path is empty.
bool save_window_screenshot(const std::string& path);
// The same, and the tree quits with exit_code in this frame, so the main loop draws and saves
// it and ends. Without a window the run still ends, after the warning.
void save_window_screenshot_and_quit(const std::string& path, int exit_code = 0);

}  // namespace engine

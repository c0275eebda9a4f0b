/*
 * Passes the game's screenshot requests to the window's renderer, which the main loop runs after
 * the tree's frame.
 */
#include "engine/platform/screenshot.h"

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/platform/display.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

namespace engine {

bool save_window_screenshot(const std::string& path) {
    if (path.empty()) {
        log_warning("[Screenshot] No file named; nothing is saved.");
        return false;
    }
    Display* display = Display::get();
    Renderer* renderer = display ? display->renderer() : nullptr;
    if (!renderer) {
        log_warning("[Screenshot] No window to take a picture of; " + escape_controls(path) +
                    " is not written.");
        return false;
    }
    // True means the request was handed over; the file does not exist yet.
    renderer->request_screenshot(path);
    return true;
}

// The quit does not depend on the request succeeding. Without a tree nothing quits.
void save_window_screenshot_and_quit(const std::string& path, int exit_code) {
    save_window_screenshot(path);
    if (SceneTree* tree = SceneTree::get()) tree->quit(exit_code);
}

}  // namespace engine

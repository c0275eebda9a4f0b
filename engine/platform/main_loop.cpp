#include "engine/platform/main_loop.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/platform/display.h"
#include "engine/platform/engine.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace {

// A stall (a debugger, a slow disk) must not turn into one huge step for the game.
constexpr double MAX_DELTA = 0.25;

// Microseconds from the start of the run to the end of frame n at a fixed rate, rounded: whole
// offsets from the start keep N frames at exactly N/fps with no drift from rounding each step.
uint64_t fixed_offset_usec(uint64_t frames, uint64_t fps) {
    return (frames * 2000000ULL + fps) / (2 * fps);
}

void honour_frame_cap(uint64_t frame_start_usec) {
    const int cap = Engine::max_fps();
    if (cap <= 0 || Clock::is_manual()) return;
    const uint64_t end = frame_start_usec + 1000000ULL / uint64_t(cap);
    const uint64_t now = Clock::ticks_usec();
    if (now < end) std::this_thread::sleep_for(std::chrono::microseconds(end - now));
}

volatile std::sig_atomic_t g_stop_signal = 0;

extern "C" void on_stop_signal(int) {
    g_stop_signal = 1;
}

// Ctrl+C or a kill ends the run as closing the window does, so the game saves and says goodbye.
// It replaces SDL's own handler, which only queues a quit event that a headless run never reads.
void catch_stop_signals() {
    for (int sig : {SIGINT, SIGTERM}) {
        struct sigaction sa {};
        sa.sa_handler = on_stop_signal;
        sigemptyset(&sa.sa_mask);
        sigaction(sig, &sa, nullptr);
    }
}

}  // namespace

int run_main_loop(SceneTree& tree, const EngineArgs& args) {
    if (!Display::get()) Display::set(std::make_unique<HeadlessDisplay>());
    Display& display = *Display::get();
    if (args.resolution.x > 0 && args.resolution.y > 0) display.set_size(args.resolution);
    Renderer* renderer = display.renderer();
    if (!args.screenshot.empty() && !renderer)
        log_warning("[MainLoop] No window to take a screenshot of: " + args.screenshot +
                    " is not written.");

    const bool fixed = args.fixed_fps > 0;
    if (fixed && !Clock::is_manual()) Clock::use_manual(Clock::ticks_usec());
    const uint64_t start = Clock::ticks_usec();
    uint64_t last = start;

    g_stop_signal = 0;
    catch_stop_signals();
    Input::set_event_sink([&tree](InputEventRef event) { tree.push_input(std::move(event)); });
    std::vector<InputEventRef> events;
    uint64_t frames = 0;
    while (true) {
        const uint64_t frame_start = Clock::ticks_usec();
        // The frame about to run, numbered as the tree numbers it.
        Input::begin_frame(tree.get_frame() + 1);
        events.clear();
        const bool window_quit = display.poll_events(events) || g_stop_signal;
        for (const auto& e : events) Input::inject(e);
        if (window_quit) {
            tree.propagate_notification(NOTIFICATION_WM_CLOSE_REQUEST);
            break;
        }

        double delta;
        if (fixed) {
            const uint64_t target = start + fixed_offset_usec(frames + 1, uint64_t(args.fixed_fps));
            const uint64_t now = Clock::ticks_usec();
            // Someone may have moved the manual clock during the frame: never step back.
            if (target > now) Clock::advance_usec(target - now);
            delta = 1.0 / double(args.fixed_fps);
        } else {
            const uint64_t now = Clock::ticks_usec();
            delta = std::min(double(now - last) / 1e6, MAX_DELTA);
            last = now;
        }

        tree.frame(delta);
        if (renderer) {
            // The run's last frame is known before it is drawn: the tree asked to quit in it,
            // or it is the --quit-after one.
            const bool last = tree.quit_requested() ||
                              (args.quit_after > 0 && frames + 1 >= uint64_t(args.quit_after));
            if (last && !args.screenshot.empty()) renderer->request_screenshot(args.screenshot);
            renderer->render_frame(tree);
        }
        display.present();
        Engine::notify_frame_drawn();
        ++frames;
        if (tree.quit_requested()) break;
        if (args.quit_after > 0 && frames >= uint64_t(args.quit_after)) break;
        honour_frame_cap(frame_start);
    }
    Input::set_event_sink(nullptr);
    return tree.quit_requested() ? tree.exit_code() : 0;
}

}  // namespace engine

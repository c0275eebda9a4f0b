/*
 * Runs the whole main loop on a headless display and checks what reaches the scene, how the clock
 * moves and what ends the run. The fixture builds a display, a scene tree and a recording node for
 * each test, and run() starts the loop with arguments in their command-line form. Tests act on a
 * run in two ways: they prepare the display or input beforehand, or set a hook that the recorder
 * calls in each frame. Clock, Engine, Input, InputMap and Display are shared by the whole process,
 * so the fixture sets them up again each time.
 */
#include "engine/platform/main_loop.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "engine/input/input.h"
#include "engine/input/input_map.h"
#include "engine/platform/display.h"
#include "engine/platform/engine.h"
#include "engine/scene/scene_tree.h"

using namespace engine;

namespace {

// Writes down what the loop gives the scene, frame by frame.
class Recorder : public Node {
public:
    std::vector<double> deltas;
    std::vector<std::string> inputs;  // "frame:what"
    std::vector<uint64_t> just_pressed_frames;
    int close_requests = 0;
    // Lets a test act in the middle of a run. Empty by default, in which case _process skips it.
    std::function<void(uint64_t frame)> on_frame;

    // The hook runs last, so what it injects or asks for cannot change what was recorded for the
    // same frame.
    void _process(double delta) override {
        deltas.push_back(delta);
        const uint64_t frame = get_tree()->get_frame();
        if (Input::is_action_just_pressed("up")) just_pressed_frames.push_back(frame);
        if (on_frame) on_frame(frame);
    }
    // Actions are noted by their own name, keys as "key" and the rest as "other". The cast is
    // valid only because the kind was checked first.
    void _input(const InputEvent& event) override {
        std::string what = event.kind() == InputEvent::KEY ? "key" : "other";
        if (event.kind() == InputEvent::ACTION)
            what = static_cast<const InputEventAction&>(event).action;
        inputs.push_back(std::to_string(get_tree()->get_frame()) + ":" + what);
    }
    void _notification(int what) override {
        if (what == NOTIFICATION_WM_CLOSE_REQUEST) ++close_requests;
    }
};

class MainLoopTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock does not start at zero, so tests measure time as a difference from the start.
        Clock::use_manual(1000);
        Engine::reset();
        Input::reset();
        InputMap::clear();
        auto display = std::make_unique<HeadlessDisplay>();
        // Taken before the move below, which leaves display empty. Display owns the object from
        // then on, and the pointer is good until TearDown clears it.
        _display = display.get();
        Display::set(std::move(display));
        _tree = std::make_unique<SceneTree>();
        // The tree owns the recorder, so this pointer ends with _tree and fresh() replaces it.
        _recorder = _tree->root()->add_child<Recorder>();
    }
    // The tree goes first, so its nodes are destroyed while the display and input state are still
    // in place.
    void TearDown() override {
        _tree.reset();
        Display::set(nullptr);
        Input::reset();
        InputMap::clear();
        Engine::reset();
    }
    // For the tables: each case starts with its own tree, display and figures.
    void fresh() {
        // The framework has already called SetUp for the test, so that state is taken down before
        // it is built again.
        TearDown();
        SetUp();
    }
    int run(const std::vector<std::string>& args) {
        return run_main_loop(*_tree, parse_engine_args(args));
    }

    HeadlessDisplay* _display = nullptr;
    std::unique_ptr<SceneTree> _tree;
    Recorder* _recorder = nullptr;
};

// The clock must not gather rounding errors. Ten frames at 60 make 166666.67 usec, rounded to
// 166667; adding a truncated 16666 each time would give 166660. Twenty frames at 7 make
// 2857142.86, rounded to 2857143.
TEST_F(MainLoopTest, FixedRateRunsAdvanceTheClockExactly) {
    struct Case {
        const char* fps;
        int frames;
        uint64_t elapsed_usec;
        double measured_fps;  // fewer than the rate before a whole second has passed
    };
    const Case cases[] = {
        {"60", 10, 166667, 10.0},
        {"60", 120, 2000000, 60.0},
        {"7", 20, 2857143, 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frames);
        fresh();
        const uint64_t start = Clock::ticks_usec();
        EXPECT_EQ(run({"--headless", std::string("--fixed-fps=") + c.fps,
                       "--quit-after=" + std::to_string(c.frames)}),
                  0);
        EXPECT_EQ(Clock::ticks_usec() - start, c.elapsed_usec);
        ASSERT_EQ(_recorder->deltas.size(), size_t(c.frames));
        // The scene gets the exact fraction of a second, not the clock's step in whole
        // microseconds.
        for (double d : _recorder->deltas) EXPECT_EQ(d, 1.0 / std::stod(c.fps));
        EXPECT_EQ(_display->presented_frames(), uint64_t(c.frames));
        EXPECT_EQ(Engine::frames_drawn(), uint64_t(c.frames));
        EXPECT_EQ(Engine::frames_per_second(), c.measured_fps);
    }
}

TEST_F(MainLoopTest, WindowEventsAndInjectedOnesReachInputAndTheScene) {
    InputMap::add_action("up");
    InputMap::action_add_key("up", Key::W);
    auto w = std::make_shared<InputEventKey>();
    w->physical_key = Key::W;
    w->pressed = true;
    _display->push_event(w);
    _recorder->on_frame = [](uint64_t frame) {
        if (frame != 2) return;
        auto jump = std::make_shared<InputEventAction>();
        jump->action = "jump";
        jump->pressed = true;
        Input::inject(jump);
    };

    EXPECT_EQ(run({"--fixed-fps=60", "--quit-after=4"}), 0);
    // The key is never released, so the action counts as just pressed in frame 1 only, yet is
    // still held after the run.
    EXPECT_EQ(_recorder->just_pressed_frames, std::vector<uint64_t>{1});
    EXPECT_TRUE(Input::is_action_pressed("up"));
    EXPECT_TRUE(Input::is_action_pressed("jump"));
    // Injected during frame 2, the scene gets it with the next frame's input.
    EXPECT_EQ(_recorder->inputs, (std::vector<std::string>{"1:key", "3:jump"}));
}

TEST_F(MainLoopTest, StopsWhenTheSceneOrTheWindowAsks) {
    struct Case {
        const char* what;
        // Frames count from 1, so -1 matches none and means that this never happens.
        int quit_at_frame;   // the scene quits with code 3
        int close_at_frame;  // the user closes the window (0: before the first frame)
        int frames, exit_code, close_requests;
    };
    const Case cases[] = {
        {"scene quits", 4, -1, 4, 3, 0},
        {"window closed during a frame", -1, 2, 2, 0, 1},
        {"window closed at once", -1, 0, 0, 0, 1},
        {"quit-after comes first", 50, -1, 30, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        // No frame has the number 0, so the hook could not make this request; it has to come
        // before the run.
        if (c.close_at_frame == 0) _display->request_quit();
        _recorder->on_frame = [this, c](uint64_t frame) {
            if (int(frame) == c.quit_at_frame) _tree->quit(3);
            if (int(frame) == c.close_at_frame) _display->request_quit();
        };
        EXPECT_EQ(run({"--fixed-fps=60", "--quit-after=30"}), c.exit_code);
        // The frame in which the stop is asked for is still drawn: quitting in frame 4 gives 4
        // frames. A window closed before the run gives none, though the scene is still told of the
        // request.
        EXPECT_EQ(Engine::frames_drawn(), uint64_t(c.frames));
        EXPECT_EQ(_recorder->close_requests, c.close_requests);
    }
}

TEST_F(MainLoopTest, TakesTheResolutionAndRunsOnTheRealClock) {
    // SetUp chose the manual clock, and without --fixed-fps this run is to be timed by the real
    // one.
    Clock::use_real();
    EXPECT_EQ(run({"--resolution=640x480", "--quit-after=3"}), 0);
    EXPECT_EQ(_display->size(), Vector2i(640, 480));
    ASSERT_EQ(_recorder->deltas.size(), 3u);
    // Real frame times vary, so only their range can be checked.
    for (double d : _recorder->deltas) {
        EXPECT_GE(d, 0.0);
        EXPECT_LE(d, 0.25);
    }
    // TearDown leaves the clock alone, so the test puts the manual one back itself.
    Clock::use_manual();
}

TEST_F(MainLoopTest, AHeadlessRunHasNoScreenshotToTake) {
    LogCapture log;
    // The missing window costs only a warning: both frames are drawn and the exit code stays 0.
    EXPECT_EQ(run({"--fixed-fps=60", "--quit-after=2", "--screenshot=user://s.png"}), 0);
    EXPECT_EQ(Engine::frames_drawn(), 2u);
    EXPECT_EQ(log.warnings(),
              std::vector<std::string>{
                  "[MainLoop] No window to take a screenshot of: user://s.png is not written."});
}

}  // namespace

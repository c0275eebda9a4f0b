#pragma once
// Shared by the scene tests: a tree on the manual clock, and a node that writes its hooks down.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/core/clock.h"
#include "engine/input/input_event.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace scene_test {

using Trace = std::vector<std::string>;

// Appends "<hook>:<name>" to a shared trace for every hook in `hooks` (a set of letters:
// e enter, r ready, x exit, p process, f physics, i input, u unhandled input).
class Probe : public engine::Node {
public:
    Probe(std::string name, Trace* trace, std::string hooks = "erxpfiu")
        : Node(std::move(name)), _trace(trace), _hooks(std::move(hooks)) {}

    // Marks events handled in _input / _unhandled_input.
    bool eat_input = false;
    bool eat_unhandled = false;
    int process_calls = 0;
    int physics_calls = 0;

protected:
    void _enter_tree() override { note('e', "enter"); }
    void _ready() override { note('r', "ready"); }
    void _exit_tree() override { note('x', "exit"); }
    void _process(double) override {
        ++process_calls;
        note('p', "process");
    }
    void _physics_process(double) override {
        ++physics_calls;
        note('f', "physics");
    }
    void _input(const engine::InputEvent& e) override {
        note('i', "input");
        if (eat_input) e.handled = true;
    }
    void _unhandled_input(const engine::InputEvent& e) override {
        note('u', "unhandled");
        if (eat_unhandled) e.handled = true;
    }

private:
    void note(char hook, const char* what) {
        if (_trace && _hooks.find(hook) != std::string::npos)
            _trace->push_back(std::string(what) + ":" + get_name());
    }
    Trace* _trace;
    std::string _hooks;
};

class SceneTest : public ::testing::Test {
protected:
    SceneTest() { engine::Clock::use_manual(); }

    // One frame of delta seconds on the manual clock.
    void step(double delta) {
        engine::Clock::advance(delta);
        tree.frame(delta);
    }
    void steps(int n, double delta) {
        for (int i = 0; i < n; ++i) step(delta);
    }

    Trace trace;  // before the tree: probes still write to it while the tree tears down
    engine::SceneTree tree;
};

}  // namespace scene_test

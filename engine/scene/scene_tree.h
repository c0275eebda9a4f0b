#pragma once
// SceneTree: the root of every node and the frame that drives them. One live tree at a time
// (SceneTree::get()); tests make and destroy their own.
//
// One frame(delta), in this order:
//   1. queued input: the interface handler, then _input (reverse tree order), then
//      _unhandled_input, each stage stopping once the event is handled;
//   2. fixed physics ticks at PHYSICS_HZ from an accumulator, at most MAX_PHYSICS_TICKS per frame
//      (the excess time is dropped);
//   3. _process(delta) in tree order, lower process priority first;
//   4. timers, then waiting flows, then tweens;
//   5. deferred calls (node additions asked with add_child_deferred among them), frees, the
//      scene change, then what waits for those removals (post_after_removals).
// Timers and tweens made during a frame start counting in the next one, so they never end early.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/callback.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/input/input_event.h"
#include "engine/scene/flow.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree_timer.h"

namespace engine {

class Timer;
class Tween;

// The interface over a tree (the toolkit's Gui), opaque to the scene: its controls find their
// interface through their tree, so two trees never share one.
class InterfaceStage {
protected:
    InterfaceStage() = default;
    ~InterfaceStage() = default;
};

class SceneTree {
public:
    static constexpr int PHYSICS_HZ = 60;
    static constexpr int MAX_PHYSICS_TICKS = 8;
    static constexpr int physics_ticks_per_second() { return PHYSICS_HZ; }

    SceneTree();
    ~SceneTree();
    SceneTree(const SceneTree&) = delete;
    SceneTree& operator=(const SceneTree&) = delete;

    // The live tree, or nullptr.
    static SceneTree* get();

    // Named "root". Long-lived services go under it first; the current scene is added last.
    Node* root() const { return _root.get(); }
    Node* current_scene() const { return _current.get(); }
    // The registry name of the current scene ("" when it was given as an instance).
    const std::string& current_scene_name() const { return _current_name; }
    // Builds a fresh instance from the SceneRegistry and swaps it in at the end of this frame.
    // False (with a warning) for a name the registry does not know.
    bool change_scene(const std::string& name);
    bool change_scene_to(std::unique_ptr<Node> scene);
    bool reload_current_scene();

    void frame(double delta);
    // Frames started so far; inside a frame, its own number (the first frame is 1).
    uint64_t get_frame() const { return _frame; }
    bool is_in_frame() const { return _in_frame; }

    // Queued for the next frame's input step.
    void push_input(InputEventRef event);
    // Delivers now, through the same stages.
    void deliver_input(const InputEvent& event);
    // The interface sees each event first; returning true consumes it.
    void set_gui_input_handler(std::function<bool(const InputEvent&)> handler);
    void set_interface_stage(InterfaceStage* stage) { _interface_stage = stage; }
    InterfaceStage* get_interface_stage() const { return _interface_stage; }

    void set_pause(bool paused);
    bool is_paused() const { return _paused; }

    std::shared_ptr<SceneTreeTimer> create_timer(double seconds, bool process_always = true);
    // A tween bound to no node.
    std::shared_ptr<Tween> create_tween();
    // owner nullptr: the root owns the flow.
    FlowHandle start_flow(Node* owner, Flow flow);
    // Runs cb at the end of this frame (or the next one, between frames).
    void call_deferred(Callback<void()> cb);
    // Runs fn in the flow step (after the timers) of this frame if it is still to come, otherwise
    // of the next one; with next_frame, always in a later frame's.
    void post_to_flow_step(std::function<void()> fn, bool next_frame = false);
    // Runs fn at the end of this frame (or the next one, between frames), once its frees and
    // scene change are done; what it posts in turn waits for the next frame's end.
    void post_after_removals(std::function<void()> fn);

    // Members inside the tree, in tree order.
    std::vector<Node*> get_nodes_in_group(const std::string& group);
    Node* get_first_node_in_group(const std::string& group);
    bool has_group(const std::string& group) const;
    // fn for each member; members freed along the way are skipped.
    void call_group(const std::string& group, const std::function<void(Node*)>& fn);

    void quit(int exit_code = 0);
    bool quit_requested() const { return _quit; }
    int exit_code() const { return _exit_code; }

    int get_node_count() const { return _node_count; }
    void propagate_notification(int what);

    Signal<> process_frame;  // before the nodes' _process
    Signal<> physics_frame;  // before each physics tick
    Signal<> scene_changed;
    // Each node as it enters the tree (also on re-entry), before its own enter hooks run.
    Signal<Node*> node_added;

private:
    friend class Node;
    friend class Timer;

    struct Entry {
        Node* node;
        ObjectID id;
    };
    struct Post {
        uint64_t frame;
        std::function<void()> fn;
    };
    struct PendingScene {
        bool active = false;
        std::string name;
        std::unique_ptr<Node> instance;
    };

    // Called by nodes as they enter and leave.
    void _node_entered(Node* n);
    void _node_exited(Node* n);
    void _group_add(const std::string& group, Node* n);
    void _group_remove(const std::string& group, Node* n);
    void _queue_free(Node* n);
    void _add_tween(const std::shared_ptr<Tween>& tw);
    void _add_timer_node(Timer* t);

    void _refresh_lists();
    bool _entry_live(const Entry& e, uint64_t exits_before) const;
    void _run_input();
    void _run_physics(double delta);
    void _run_process(double delta);
    void _run_timers(double delta);
    void _run_flow_posts();
    void _run_tweens(double delta);
    void _end_of_frame();
    void _apply_scene_change();

    std::unique_ptr<Node> _root;
    Weak<Node> _current;
    std::string _current_name;
    PendingScene _pending;

    uint64_t _frame = 0;
    bool _in_frame = false;
    bool _paused = false;
    bool _quit = false;
    int _exit_code = 0;
    bool _tearing_down = false;
    int64_t _physics_acc = 0;  // in millionths of a tick
    int _node_count = 0;

    // Hook lists in tree order, rebuilt when the tree changes; entries are checked against
    // _exit_serial because nodes may leave (or die) while a list is walked.
    bool _lists_dirty = true;
    uint64_t _exit_serial = 0;
    std::shared_ptr<const std::vector<Entry>> _process_list;
    std::shared_ptr<const std::vector<Entry>> _physics_list;
    std::shared_ptr<const std::vector<Entry>> _input_list;
    std::shared_ptr<const std::vector<Entry>> _unhandled_list;

    std::vector<InputEventRef> _input_queue;
    std::function<bool(const InputEvent&)> _gui_handler;
    InterfaceStage* _interface_stage = nullptr;
    std::vector<std::shared_ptr<SceneTreeTimer>> _timers;
    std::vector<Weak<Timer>> _timer_nodes;
    std::vector<std::shared_ptr<Tween>> _tweens;
    std::vector<Post> _posts;
    std::vector<Callback<void()>> _deferred;
    std::vector<std::function<void()>> _after_removals;
    std::vector<ObjectID> _free_queue;
    std::unordered_map<std::string, std::vector<Node*>> _groups;
};

}  // namespace engine

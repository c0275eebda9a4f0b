/*
 * Drives the nodes under one root and runs, frame by frame, the work queued for them. frame()
 * calls the steps in a fixed order, and _end_of_frame() makes the changes that were put off:
 * deferred calls, frees and the scene swap. Input, posts, deferred calls and frees are moved into
 * a local batch before they run, so a callback can queue more without disturbing the loop. Nodes
 * report entering and leaving, which marks the hook lists dirty; exits are also counted, and the
 * walks use that count to tell whether a stored pointer may still be followed.
 */
#include "engine/scene/scene_tree.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/scene/scene_registry.h"
#include "engine/scene/timer.h"
#include "engine/scene/tween.h"

namespace engine {

namespace {
SceneTree* live_tree = nullptr;
// Repeated subtraction leaves rounding dust: ten steps of 0.1 taken from 1.0 leave about 1.4e-16,
// not zero. Without this margin such a timer would fire a frame late.
constexpr double EPS = 1e-9;
constexpr int64_t TICK_UNITS = 1'000'000;  // the physics accumulator counts millionths of a tick
constexpr double MAX_FRAME_DELTA = 3600.0;
// Deferred calls that queue more deferred calls get this many rounds in one frame.
constexpr int MAX_DEFERRED_ROUNDS = 16;
}  // namespace

SceneTree::SceneTree() {
    if (live_tree)
        log_warning("[SceneTree] One already exists; SceneTree::get() keeps answering the first.");
    else
        live_tree = this;
    // live_tree is settled before the root enters, so code that runs on entry can already call
    // get().
    _root = std::make_unique<Node>("root");
    _root->_propagate_enter(this);
    _root->_propagate_ready();
}

SceneTree::~SceneTree() {
    // Set before the exit hooks run, so what they post, defer or queue for freeing is refused.
    _tearing_down = true;
    _pending = PendingScene{};
    // Every node sees _exit_tree while the tree is whole; only then is anything destroyed.
    if (_root->_inside) _root->_propagate_exit();
    _root.reset();
    _timers.clear();
    _timer_nodes.clear();
    _tweens.clear();
    _posts.clear();
    _deferred.clear();
    _after_removals.clear();
    _free_queue.clear();
    _input_queue.clear();
    _groups.clear();
    // A second tree that dies must not clear the pointer to the first.
    if (live_tree == this) live_tree = nullptr;
}

SceneTree* SceneTree::get() {
    return live_tree;
}

// --- scenes -------------------------------------------------------------------------------------

bool SceneTree::change_scene(const std::string& name) {
    if (!SceneRegistry::has(name)) {
        log_warning(vformat("[SceneTree] change_scene: no scene named '%s'.", name));
        return false;
    }
    // A later request in the same frame replaces this one. The name is checked again when the
    // change is applied, as it may be unregistered by then.
    _pending = PendingScene{true, name, nullptr};
    return true;
}

bool SceneTree::change_scene_to(std::unique_ptr<Node> scene) {
    if (!scene) {
        log_warning("[SceneTree] change_scene_to: no scene given.");
        return false;
    }
    _pending = PendingScene{true, "", std::move(scene)};
    return true;
}

bool SceneTree::reload_current_scene() {
    // Empty before the first scene as well as after change_scene_to.
    if (_current_name.empty()) {
        log_warning("[SceneTree] reload_current_scene: the current scene has no registered name.");
        return false;
    }
    return change_scene(_current_name);
}

void SceneTree::_apply_scene_change() {
    if (!_pending.active) return;
    PendingScene p = std::move(_pending);
    // Moving leaves the active flag set, so it is cleared by hand. Doing it before the swap means
    // a change requested while scenes leave and enter is kept for the next frame's end.
    _pending = PendingScene{};
    // The new scene is built before the old one is touched, so a failed build leaves the current
    // scene running.
    std::unique_ptr<Node> next = p.instance ? std::move(p.instance) : SceneRegistry::create(p.name);
    if (!next) {
        log_warning(
            vformat("[SceneTree] change_scene: '%s' could not be built; the scene stays.", p.name));
        return;
    }
    if (next->get_name().empty()) {
        // A scene without a node name takes the last part of its path: "scenes/ui/Login" becomes
        // "Login".
        const size_t slash = p.name.find_last_of('/');
        next->set_name(slash == std::string::npos ? p.name : p.name.substr(slash + 1));
    }
    // _current is a weak reference, so it gives null when the old scene was already freed.
    // Resetting what remove_child returns destroys the old scene before the new one is added.
    if (Node* old = _current.get()) {
        if (Node* parent = old->get_parent()) parent->remove_child(old).reset();
    }
    Node* added = _root->add_child(std::move(next));
    _current = Weak<Node>(added);
    _current_name = p.name;
    // Emitted last, so listeners already see the new scene and its name.
    scene_changed.emit();
}

// --- frame --------------------------------------------------------------------------------------

void SceneTree::frame(double delta) {
    if (_in_frame) {
        log_warning("[SceneTree] frame() inside a frame is ignored.");
        return;
    }
    // A NaN, infinite or negative delta counts as zero; the frame still runs all its steps.
    if (!std::isfinite(delta) || delta < 0.0) delta = 0.0;
    // The cap also bounds the physics sum: 3600 s * 60 * 1,000,000 is 2.16e11 units, far within
    // int64_t.
    delta = std::min(delta, MAX_FRAME_DELTA);
    ++_frame;
    _in_frame = true;
    _run_input();
    _run_physics(delta);
    _run_process(delta);
    _run_timers(delta);
    _run_flow_posts();
    _run_tweens(delta);
    _end_of_frame();
    _in_frame = false;
}

// Numbers every node depth first and rebuilds the four hook lists. Group queries rely on the same
// numbers, so they call this before sorting.
void SceneTree::_refresh_lists() {
    if (!_lists_dirty) return;
    _lists_dirty = false;
    // New vectors, so a walk still holding the old ones is not disturbed.
    auto process = std::make_shared<std::vector<Entry>>();
    auto physics = std::make_shared<std::vector<Entry>>();
    auto input = std::make_shared<std::vector<Entry>>();
    auto unhandled = std::make_shared<std::vector<Entry>>();
    process->reserve(size_t(_node_count));
    uint32_t order = 0;
    std::vector<Node*> stack{_root.get()};
    while (!stack.empty()) {
        Node* n = stack.back();
        stack.pop_back();
        n->_tree_order = order++;
        // The id is stored beside the pointer so that liveness can be checked without touching the
        // node.
        const Entry e{n, n->get_instance_id()};
        if (n->_process_on) process->push_back(e);
        if (n->_physics_on) physics->push_back(e);
        if (n->_input_on) input->push_back(e);
        if (n->_unhandled_on) unhandled->push_back(e);
        // Pushed in reverse so the first child is popped first. A root with children A and B,
        // where A has a child A1, is numbered root 0, A 1, A1 2, B 3.
        for (auto it = n->_children.rbegin(); it != n->_children.rend(); ++it)
            stack.push_back(it->get());
    }
    auto by_priority = [](const Entry& a, const Entry& b) {
        return a.node->_priority < b.node->_priority;
    };
    // The stable sort keeps tree order between equal priorities. The input lists are left in plain
    // tree order.
    std::stable_sort(process->begin(), process->end(), by_priority);
    std::stable_sort(physics->begin(), physics->end(), by_priority);
    _process_list = std::move(process);
    _physics_list = std::move(physics);
    _input_list = std::move(input);
    _unhandled_list = std::move(unhandled);
}

bool SceneTree::_entry_live(const Entry& e, uint64_t exits_before) const {
    // Nodes only die after leaving the tree, so while nobody has left every pointer is good.
    if (_exit_serial != exits_before && !ObjectDB::is_alive(e.id)) return false;
    // Reached only once the pointer is known to be good. A live node may still have left, or moved
    // to another tree.
    return e.node->_inside && e.node->_tree == this;
}

void SceneTree::push_input(InputEventRef event) {
    if (event) _input_queue.push_back(std::move(event));
}

void SceneTree::set_gui_input_handler(std::function<bool(const InputEvent&)> handler) {
    _gui_handler = std::move(handler);
}

void SceneTree::_run_input() {
    if (_input_queue.empty()) return;
    std::vector<InputEventRef> events = std::move(_input_queue);
    _input_queue.clear();
    for (const InputEventRef& ev : events) deliver_input(*ev);
}

void SceneTree::deliver_input(const InputEvent& event) {
    // handled can be set through the const reference. An event that arrives handled skips the
    // interface too, and a handler may set the flag itself and return false.
    if (!event.handled && _gui_handler && _gui_handler(event)) event.handled = true;
    if (event.handled) return;
    _refresh_lists();
    // This copy keeps the list alive if a callback causes a rebuild. The exit count is read right
    // after the refresh, when every entry is still in the tree.
    std::shared_ptr<const std::vector<Entry>> list = _input_list;
    uint64_t serial = _exit_serial;
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        if (!_entry_live(*it, serial)) continue;
        Node* n = it->node;
        // Checked again because an earlier callback may have switched the hook off since the list
        // was built.
        if (!n->_input_on || !n->can_process()) continue;
        n->_input(event);
        if (event.handled) return;
    }
    // _input calls may have changed the tree, so the second stage starts from a new list and a new
    // exit count.
    _refresh_lists();
    list = _unhandled_list;
    serial = _exit_serial;
    for (auto it = list->rbegin(); it != list->rend(); ++it) {
        if (!_entry_live(*it, serial)) continue;
        Node* n = it->node;
        if (!n->_unhandled_on || !n->can_process()) continue;
        n->_unhandled_input(event);
        if (event.handled) return;
    }
}

void SceneTree::_run_physics(double delta) {
    // Whole units keep the remainder exact between frames. A delta of 0.025 s adds 1,500,000
    // units: one tick runs and 500,000 stay. The same delta again makes 2,000,000, so two ticks
    // run and nothing is left.
    _physics_acc += int64_t(std::llround(delta * PHYSICS_HZ * double(TICK_UNITS)));
    int64_t ticks = _physics_acc / TICK_UNITS;
    _physics_acc %= TICK_UNITS;
    // The remainder was taken before this cap, so only whole ticks are lost: one second gives 60
    // ticks, of which 8 run and 52 are dropped.
    ticks = std::min<int64_t>(ticks, MAX_PHYSICS_TICKS);  // a long stall is not replayed
    const double step = 1.0 / PHYSICS_HZ;
    for (int64_t i = 0; i < ticks; ++i) {
        physics_frame.emit();
        // Refreshed for each tick, after the signal, so nodes added by a listener or an earlier
        // tick take part.
        _refresh_lists();
        std::shared_ptr<const std::vector<Entry>> list = _physics_list;
        const uint64_t serial = _exit_serial;
        for (const Entry& e : *list) {
            if (!_entry_live(e, serial)) continue;
            if (!e.node->_physics_on || !e.node->can_process()) continue;
            e.node->_physics_process(step);
        }
    }
}

void SceneTree::_run_process(double delta) {
    process_frame.emit();
    _refresh_lists();
    std::shared_ptr<const std::vector<Entry>> list = _process_list;
    const uint64_t serial = _exit_serial;
    for (const Entry& e : *list) {
        if (!_entry_live(e, serial)) continue;
        if (!e.node->_process_on || !e.node->can_process()) continue;
        e.node->_process(delta);
    }
}

// --- timers, flows, tweens ----------------------------------------------------------------------

std::shared_ptr<SceneTreeTimer> SceneTree::create_timer(double seconds, bool process_always) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    // Made between frames, a timer carries the number of the last frame, so the next frame()
    // already counts it down. Zero seconds therefore fires in the next frame.
    auto t = std::make_shared<SceneTreeTimer>(seconds, process_always, _frame);
    _timers.push_back(t);
    return t;
}

void SceneTree::_add_timer_node(Timer* t) {
    _timer_nodes.push_back(Weak<Timer>(t));
    t->_registered = true;
}

void SceneTree::_run_timers(double delta) {
    // Indexed, with the size read each time, because a timeout may grow the vector and invalidate
    // iterators.
    for (size_t i = 0; i < _timers.size(); ++i) {
        std::shared_ptr<SceneTreeTimer> t = _timers[i];  // a timeout may add timers
        if (t->_fired || t->_created == _frame) continue;
        if (_paused && !t->_always) continue;
        t->_left -= delta;
        if (t->_left <= EPS) {
            t->_left = 0.0;
            // Set before emitting, so a listener sees has_fired() as true and cannot bring the
            // timer back with set_time_left.
            t->_fired = true;
            t->timeout.emit();
        }
    }
    // A use count of one means only this list holds the timer; with no listener either, nobody
    // could notice it fire.
    std::erase_if(_timers, [](const std::shared_ptr<SceneTreeTimer>& t) {
        return t->_fired || (t.use_count() == 1 && t->timeout.connection_count() == 0);
    });

    for (size_t i = 0; i < _timer_nodes.size(); ++i) {
        Timer* t = _timer_nodes[i].get();
        if (!t) continue;
        // A stopped or departed timer gives up its entry. Clearing _registered lets a later start
        // or re-entry add it again.
        if (!t->_inside || t->_tree != this || !t->_running) {
            t->_registered = false;
            _timer_nodes[i].reset();
            continue;
        }
        if (t->_started_frame == _frame || t->_paused || !t->can_process()) continue;
        // The timeout may destroy the timer, so t is not used after this call.
        t->_tick(delta);
    }
    std::erase_if(_timer_nodes, [](const Weak<Timer>& w) { return !w.is_valid(); });
}

// A post carries the first frame it may run in. Made in frame 7 with next_frame, it is stamped 8,
// and the flow step of frame 7 holds it back.
void SceneTree::post_to_flow_step(std::function<void()> fn, bool next_frame) {
    if (!fn || _tearing_down) return;
    // Posts made while the step runs land in the next frame's step, as it has taken its batch.
    _posts.push_back({next_frame ? _frame + 1 : _frame, std::move(fn)});
}

void SceneTree::_run_flow_posts() {
    if (_posts.empty()) return;
    std::vector<Post> batch = std::move(_posts);
    _posts.clear();
    std::vector<Post> later;
    for (Post& p : batch) {
        if (p.frame <= _frame)
            p.fn();
        else
            later.push_back(std::move(p));
    }
    // Held-back posts go ahead of those made while the batch ran, which keeps the order of
    // posting.
    for (Post& p : _posts) later.push_back(std::move(p));
    _posts = std::move(later);
}

std::shared_ptr<Tween> SceneTree::create_tween() {
    auto tw = std::make_shared<Tween>();
    _add_tween(tw);
    return tw;
}

void SceneTree::_add_tween(const std::shared_ptr<Tween>& tw) {
    // The flag keeps a tween from being listed, and so stepped, twice. _run_tweens clears it when
    // the tween is dropped.
    if (_tearing_down || tw->_registered) return;
    tw->_registered = true;
    tw->_created_frame = _frame;
    _tweens.push_back(tw);
}

void SceneTree::_run_tweens(double delta) {
    for (size_t i = 0; i < _tweens.size(); ++i) {
        std::shared_ptr<Tween> tw = _tweens[i];  // a step may create tweens
        if (tw->_created_frame == _frame) continue;
        tw->_step(delta, _paused);
    }
    std::erase_if(_tweens, [](const std::shared_ptr<Tween>& tw) {
        if (tw->is_valid()) return false;
        tw->_registered = false;
        return true;
    });
}

FlowHandle SceneTree::start_flow(Node* owner, Flow flow) {
    return (owner ? owner : _root.get())->start_flow(std::move(flow));
}

// --- end of frame -------------------------------------------------------------------------------

void SceneTree::call_deferred(Callback<void()> cb) {
    if (_tearing_down || cb.is_null()) return;
    _deferred.push_back(std::move(cb));
}

void SceneTree::_queue_free(Node* n) {
    // An id rather than a pointer, since the node may be destroyed before the queue is read.
    if (!_tearing_down) _free_queue.push_back(n->get_instance_id());
}

void SceneTree::_end_of_frame() {
    // Each round takes what the previous one queued. A callback that always queues itself again
    // runs 16 times, and its next call stays for the following frame.
    for (int round = 0; round < MAX_DEFERRED_ROUNDS && !_deferred.empty(); ++round) {
        std::vector<Callback<void()>> batch = std::move(_deferred);
        _deferred.clear();
        for (const auto& cb : batch) cb.call();
    }
    if (!_deferred.empty())
        log_warning("[SceneTree] Deferred calls keep queueing more; the rest wait a frame.");

    // Repeats until empty, because a node being destroyed may cause others to be queued.
    while (!_free_queue.empty()) {
        std::vector<ObjectID> batch = std::move(_free_queue);
        _free_queue.clear();
        for (ObjectID id : batch) {
            Node* n = dynamic_cast<Node*>(ObjectDB::get(id));
            if (!n) continue;  // already gone with an ancestor
            // Only a parent's child can be destroyed here. A node without a parent, such as the
            // root, just loses its mark so it can be queued again.
            if (Node* parent = n->get_parent())
                parent->remove_child(n).reset();
            else
                n->_queued_free = false;
        }
    }
    // Runs after the frees, so a current scene that was queued for freeing is already gone. Calls
    // deferred from here on wait for the next frame's end.
    _apply_scene_change();
    if (!_after_removals.empty()) {
        std::vector<std::function<void()>> batch = std::move(_after_removals);
        _after_removals.clear();
        for (auto& fn : batch) fn();
    }
}

void SceneTree::post_after_removals(std::function<void()> fn) {
    if (fn && !_tearing_down) _after_removals.push_back(std::move(fn));
}

// --- groups and the rest ------------------------------------------------------------------------

void SceneTree::_node_entered(Node* n) {
    ++_node_count;
    _lists_dirty = true;
    for (const std::string& g : n->_groups) _group_add(g, n);
    // Groups are filled first, so a listener can already find the node in them.
    node_added.emit(n);
}

void SceneTree::_node_exited(Node* n) {
    --_node_count;
    // Only exits are counted: an added node makes the lists stale but leaves their pointers good.
    ++_exit_serial;
    _lists_dirty = true;
    for (const std::string& g : n->_groups) _group_remove(g, n);
}

void SceneTree::_group_add(const std::string& group, Node* n) {
    _groups[group].push_back(n);
}

void SceneTree::_group_remove(const std::string& group, Node* n) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return;
    std::vector<Node*>& v = it->second;
    auto at = std::find(v.begin(), v.end(), n);
    if (at != v.end()) {
        *at = v.back();  // order is restored when the group is read
        v.pop_back();
    }
    // An empty group is never kept. has_group relies on this, and so does get_first_node_in_group,
    // which dereferences the smallest element without checking for an empty range.
    if (v.empty()) _groups.erase(it);
}

std::vector<Node*> SceneTree::get_nodes_in_group(const std::string& group) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return {};
    _refresh_lists();
    std::vector<Node*> out = it->second;
    std::sort(out.begin(), out.end(),
              [](const Node* a, const Node* b) { return a->_tree_order < b->_tree_order; });
    return out;
}

Node* SceneTree::get_first_node_in_group(const std::string& group) {
    auto it = _groups.find(group);
    if (it == _groups.end()) return nullptr;
    _refresh_lists();
    return *std::min_element(
        it->second.begin(), it->second.end(),
        [](const Node* a, const Node* b) { return a->_tree_order < b->_tree_order; });
}

bool SceneTree::has_group(const std::string& group) const {
    return _groups.count(group) != 0;
}

void SceneTree::call_group(const std::string& group, const std::function<void(Node*)>& fn) {
    std::vector<Node*> nodes = get_nodes_in_group(group);
    // The ids are read before the first call to fn, as reading one from a node that fn had freed
    // would touch dead memory. Members that merely left the tree are still called.
    std::vector<ObjectID> ids;
    ids.reserve(nodes.size());
    for (Node* n : nodes) ids.push_back(n->get_instance_id());
    for (size_t i = 0; i < nodes.size(); ++i)
        if (ObjectDB::is_alive(ids[i])) fn(nodes[i]);
}

void SceneTree::set_pause(bool paused) {
    if (paused == _paused) return;
    // Stored before the notification goes out, so nodes that ask is_paused() get the new state.
    _paused = paused;
    _root->propagate_notification(paused ? Node::NOTIFICATION_PAUSED : Node::NOTIFICATION_UNPAUSED);
}

// Only records the request; frame() does not look at it, so the caller's loop must check
// quit_requested().
void SceneTree::quit(int exit_code) {
    _quit = true;
    _exit_code = exit_code;
}

void SceneTree::propagate_notification(int what) {
    _root->propagate_notification(what);
}

}  // namespace engine

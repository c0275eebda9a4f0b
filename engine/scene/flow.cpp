/*
 * Runs coroutines across frames on behalf of nodes. Each wait first asks whether it can suspend,
 * then leaves a callback with the scene tree or a timer, holding the flow weakly together with the
 * raw coroutine handle. When the callback fires, it goes back through FlowState::resume, which
 * marks the flow as current while its code runs and frees the frame once it has finished or been
 * cancelled.
 */
#include "engine/scene/flow.h"

#include <exception>

#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/scene/node.h"
#include "engine/scene/scene_tree.h"

namespace engine {

namespace {
// Set only for the duration of a resume; the waits read it to learn which flow is suspending.
FlowState* running_flow = nullptr;
}  // namespace

// Rethrows the active exception to reach its message. Returning normally lets the coroutine go on
// to its final suspend point, so the flow then counts as done.
void Flow::promise_type::unhandled_exception() {
    try {
        throw;
    } catch (const std::exception& e) {
        log_warning(vformat("[Flow] Ended by an exception: %s.", e.what()));
    } catch (...) {
        log_warning("[Flow] Ended by an exception.");
    }
}

Flow& Flow::operator=(Flow&& o) noexcept {
    if (this != &o) {
        if (_h) _h.destroy();
        _h = std::exchange(o._h, {});
    }
    return *this;
}

Flow::~Flow() {
    if (_h) _h.destroy();
}

// The id is kept beside the pointer because it can still be looked up after the pointer is
// cleared.
FlowState::FlowState(std::coroutine_handle<> root, Node* owner)
    : _root(root), _owner(owner), _owner_id(owner ? owner->get_instance_id() : 0) {}

FlowState::~FlowState() {
    _destroy_frame();
}

FlowState* FlowState::current() {
    return running_flow;
}

// Callbacks must come through here rather than call h.resume() themselves: after a cancel h may
// point to a destroyed frame, and this check is what stops its use.
void FlowState::resume(std::coroutine_handle<> h) {
    if (_cancelled || is_done() || !h) return;
    std::shared_ptr<FlowState> keep = shared_from_this();  // finishing drops the owner's reference
    // Resumes can nest, for example when one flow emits a signal another awaits, so the previous
    // flow is put back afterwards.
    FlowState* outer = running_flow;
    running_flow = this;
    ++_running;
    h.resume();
    --_running;
    running_flow = outer;
    // Only the outermost resume may free the frame, since destroying a coroutine that is still
    // executing is undefined.
    if (_running == 0 && (_cancelled || is_done())) {
        _destroy_frame();
        _detach_from_owner();
    }
}

void FlowState::cancel() {
    if (_cancelled) return;
    // Set before the frame is destroyed, so a local's destructor that cancels again returns at
    // once.
    _cancelled = true;
    if (_running) return;  // resume() destroys the frame once the flow's code has stepped out
    std::shared_ptr<FlowState> keep = shared_from_this();
    _destroy_frame();
    _detach_from_owner();
}

void FlowState::_destroy_frame() {
    // The member is emptied before destroy(), so code run by the frame's destructors cannot
    // destroy it a second time.
    if (std::coroutine_handle<> h = std::exchange(_root, {})) h.destroy();
}

void FlowState::_detach_from_owner() {
    if (Node* owner = std::exchange(_owner, nullptr)) owner->_forget_flow(this);
}

bool FlowHandle::is_running() const {
    std::shared_ptr<FlowState> s = _s.lock();
    return s && !s->is_cancelled() && !s->is_done();
}

void FlowHandle::cancel() {
    if (std::shared_ptr<FlowState> s = _s.lock()) s->cancel();
}

// On false the awaiting code carries on without suspending, so a wait that cannot work is skipped
// with a warning instead of hanging.
bool flow_detail::can_wait(const char* what, bool needs_tree) {
    if (!FlowState::current()) {
        log_warning(vformat("[Flow] %s was awaited outside a flow; not waiting.", what));
        return false;
    }
    if (needs_tree && !SceneTree::get()) {
        log_warning(vformat("[Flow] %s needs a scene tree; not waiting.", what));
        return false;
    }
    return true;
}

bool NextFrame::await_ready() const {
    return !flow_detail::can_wait("next_frame", true);
}

void NextFrame::await_suspend(std::coroutine_handle<> h) const {
    // current() is not null here: await_ready has already checked it, and the coroutine suspends
    // only if that check passed.
    std::weak_ptr<FlowState> weak = FlowState::current()->weak_from_this();
    SceneTree::get()->post_to_flow_step(
        [weak, h] {
            if (std::shared_ptr<FlowState> s = weak.lock()) s->resume(h);
        },
        true);
}

NextFrame next_frame() {
    return {};
}

bool WaitFrames::await_ready() const {
    // The count is tested first, so a wait of zero or fewer frames passes silently even outside a
    // flow.
    return frames < 1 || !flow_detail::can_wait("wait_frames", true);
}

namespace {
// One post per frame until the count is used up, so the wait follows the tree's own frames.
void post_frames_left(std::weak_ptr<FlowState> weak, std::coroutine_handle<> h, int left) {
    SceneTree::get()->post_to_flow_step(
        [weak, h, left] {
            std::shared_ptr<FlowState> s = weak.lock();
            if (!s || s->is_cancelled()) return;
            // With left = 3, the first two callbacks post again with 2 and then 1, and the third
            // resumes. If the tree has gone, the flow resumes early rather than never.
            if (left > 1 && SceneTree::get())
                post_frames_left(weak, h, left - 1);
            else
                s->resume(h);
        },
        true);
}
}  // namespace

void WaitFrames::await_suspend(std::coroutine_handle<> h) const {
    post_frames_left(FlowState::current()->weak_from_this(), h, frames);
}

WaitFrames wait_frames(int frames) {
    return {frames};
}

bool AfterRemovals::await_ready() const {
    return !flow_detail::can_wait("after_removals", true);
}

void AfterRemovals::await_suspend(std::coroutine_handle<> h) const {
    std::weak_ptr<FlowState> weak = FlowState::current()->weak_from_this();
    SceneTree::get()->post_after_removals([weak, h] {
        if (std::shared_ptr<FlowState> s = weak.lock()) s->resume(h);
    });
}

AfterRemovals after_removals() {
    return {};
}

bool WaitSeconds::await_ready() const {
    return !flow_detail::can_wait("wait_seconds", true);
}

void WaitSeconds::await_suspend(std::coroutine_handle<> h) const {
    FlowState* flow = FlowState::current();
    Object* owner = ObjectDB::get(flow->owner_id());
    // The coroutine stays suspended with nothing left to resume it; its frame is freed along with
    // its FlowState.
    if (!owner) return;  // being cancelled
    std::weak_ptr<FlowState> weak = flow->weak_from_this();
    // Bound to the flow's node, so the timer has no listener left (and is dropped) once it goes.
    SceneTree::get()
        ->create_timer(seconds, process_always)
        ->timeout.connect(
            owner,
            [weak, h] {
                if (std::shared_ptr<FlowState> s = weak.lock()) s->resume(h);
            },
            CONNECT_ONE_SHOT);
}

WaitSeconds wait_seconds(double seconds, bool process_always) {
    return {seconds, process_always};
}

}  // namespace engine

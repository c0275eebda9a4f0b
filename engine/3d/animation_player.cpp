/*
 * Plays one clip, or two during a fade, by stepping their times and posing the skeleton from them.
 * play() only sets state; the bones move at the next advance() or seek(), through _apply. That
 * call refreshes the caches tied to the skeleton, binds tracks to bone indices, samples each clip
 * into its own side buffer and writes the mix. Playing::binding is an index into _bindings, so
 * whatever clears that list must also reset the bindings of both clips.
 */
#include "engine/3d/animation_player.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

namespace {

bool loops(const Animation& a) {
    return a.get_loop_mode() == Animation::LOOP_LINEAR;
}

// The fade's weight moves every frame, so plain normalised interpolation is enough.
Quaternion mix_rotation(const Quaternion& a, const Quaternion& b, float w) {
    // The sign of the dot product flips b when needed, so the fade turns the shorter way.
    const float d = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float wa = 1.0f - w;
    const float wb = std::copysign(w, d);
    const Quaternion q(a.w * wa + b.w * wb, a.x * wa + b.x * wb, a.y * wa + b.y * wb,
                       a.z * wa + b.z * wb);
    return q * (1.0f / std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w));
}

}  // namespace

AnimationPlayer::AnimationPlayer(std::string name) : Node(std::move(name)) {
    set_process_priority(PROCESS_PRIORITY);
}

void AnimationPlayer::set_skeleton(Skeleton3D* skeleton) {
    _skeleton = skeleton;
}

// Stopping first drops the two Playing entries, whose binding indices would be stale once the list
// is cleared.
void AnimationPlayer::set_library(AnimationLibraryRef library) {
    stop();
    _library = std::move(library);
    _bindings.clear();
}

bool AnimationPlayer::has_animation(std::string_view name) const {
    return _library && _library->has_animation(name);
}

AnimationRef AnimationPlayer::get_animation(std::string_view name) const {
    return _library ? _library->get_animation(name) : nullptr;
}

void AnimationPlayer::play(std::string_view name, double blend, double speed) {
    if (!std::isfinite(blend) || blend < 0.0 || !std::isfinite(speed) || speed < 0.0) {
        log_warning(
            vformat("[AnimationPlayer] Clip '%s' asked with blend %s and speed %s; it "
                    "does not start.",
                    escape_controls(name), blend, speed));
        return;
    }
    AnimationRef clip = get_animation(name);
    if (!clip) {
        log_warning(vformat("[AnimationPlayer] '%s' has no clip '%s'; nothing changes.",
                            escape_controls(get_name()), escape_controls(name)));
        return;
    }
    // The outgoing clip keeps its time and binding and goes on moving during the fade. Only one is
    // kept: a play() in the middle of a fade drops the older clip. With no current clip or a blend
    // of 0 the change is a cut.
    if (_current.clip && blend > 0.0) {
        _previous = std::move(_current);
        _blend = blend;
        _blend_elapsed = 0.0;
    } else {
        _previous = Playing{};
    }
    _current = Playing{};
    _current.clip = std::move(clip);
    // name may be a view of _current_name itself, as in play(get_current_animation()), so the
    // string must not be cleared before this.
    _current_name.assign(name);
    _speed = speed;
    _paused = false;
}

// Speed, pause state and bindings stay, so a later play() of the same clip need not resolve its
// bones again.
void AnimationPlayer::stop() {
    _current = Playing{};
    _previous = Playing{};
    _current_name.clear();
}

bool AnimationPlayer::is_playing() const {
    return _current.clip && !_paused && !_current.finished;
}

void AnimationPlayer::set_speed_scale(double speed) {
    if (!std::isfinite(speed) || speed < 0.0) {
        log_warning(
            vformat("[AnimationPlayer] Speed %s is not a speed; it stays %s.", speed, _speed));
        return;
    }
    _speed = speed;
}

double AnimationPlayer::get_current_animation_length() const {
    return _current.clip ? _current.clip->get_length() : 0.0;
}

double AnimationPlayer::get_blend_weight() const {
    // Also keeps a blend of 0 out of the division. With a blend of 0.4 s, 0.1 s into the fade
    // gives 0.25.
    if (!_previous.clip || _blend <= 0.0) return 1.0;
    return std::min(1.0, _blend_elapsed / _blend);
}

// Poses even while paused, and leaves the fade's clock and the previous clip's time alone.
void AnimationPlayer::seek(double seconds) {
    if (!std::isfinite(seconds)) {
        log_warning("[AnimationPlayer] A seek to a time that is not finite is ignored.");
        return;
    }
    if (!_current.clip) return;
    const double length = _current.clip->get_length();
    double t = std::clamp(seconds, 0.0, length);
    if (loops(*_current.clip) && length > 0.0) {
        // fmod keeps the sign of its first argument, hence the added length: in a 2 s loop, 5
        // becomes 1 and -0.5 becomes 1.5.
        t = std::fmod(seconds, length);
        if (t < 0.0) t += length;
    }
    _current.time = t;
    if (t < length) _current.finished = false;
    if (Skeleton3D* s = _skeleton.get()) _apply(*s);
}

void AnimationPlayer::_step_time(Playing& p, double delta) const {
    const double length = p.clip->get_length();
    if (loops(*p.clip)) {
        // A loop of length 0 stays at 0, since fmod by zero gives NaN. At length 2, stepping 1.9
        // by 0.2 gives 0.1 here; without a loop it stops at 2.
        p.time = length > 0.0 ? std::fmod(p.time + delta, length) : 0.0;
        return;
    }
    p.time = std::min(p.time + delta, length);
}

void AnimationPlayer::advance(double delta) {
    if (!std::isfinite(delta) || delta < 0.0) {
        log_warning(vformat("[AnimationPlayer] A step of %s s is ignored.", delta));
        return;
    }
    // While paused nothing is written to the skeleton. A finished clip, by contrast, still gets
    // past this and is posed each time.
    if (!_current.clip || _paused) return;
    _step_time(_current, delta * _speed);
    if (_previous.clip) {
        _step_time(_previous, delta * _speed);
        // The fade runs on unscaled time, so it completes even at speed 0.
        _blend_elapsed += delta;
    }
    if (Skeleton3D* s = _skeleton.get()) _apply(*s);
    // Dropped only after the fade's last frame is posed at full weight, so a part that only the
    // previous clip animated comes all the way back to rest.
    if (_previous.clip && _blend_elapsed >= _blend) _previous = Playing{};
    Animation& clip = *_current.clip;
    if (!loops(clip) && !_current.finished && _current.time >= clip.get_length()) {
        // Set before the signal: a handler may call play(), and setting it afterwards would mark
        // the new clip as finished. For the same reason nothing after the emit may use clip.
        _current.finished = true;
        // A copy: a handler may start another clip.
        animation_finished.emit(std::string(_current_name));
    }
}

// Bone indices and buffer sizes hold for one skeleton and one version of its bones; when either
// changes, all of them are rebuilt.
void AnimationPlayer::_check_skeleton(const Skeleton3D& skeleton) {
    if (skeleton.get_instance_id() == _bound_skeleton &&
        skeleton.bones_version() == _bound_bones_version)
        return;
    _bound_skeleton = skeleton.get_instance_id();
    _bound_bones_version = skeleton.bones_version();
    _bindings.clear();
    _current.binding = -1;
    _previous.binding = -1;
    const size_t n = size_t(skeleton.get_bone_count());
    for (auto& side : _side) side.assign(n, Skeleton3D::Pose{});
    _written.assign(n, 0);
    _touched.clear();
    // A bone enters the list at most once per pose, so this capacity is enough and later frames do
    // not allocate.
    _touched.reserve(n);
}

// Returns an index rather than a reference, because binding another clip can move the vector's
// elements. A clip whose tracks changed is resolved again in its old slot, so its index stays the
// same.
int AnimationPlayer::_bind(const AnimationRef& ref, const Skeleton3D& skeleton) {
    const Animation& clip = *ref;
    size_t i = 0;
    while (i < _bindings.size() && _bindings[i].clip != ref) ++i;
    if (i == _bindings.size()) {
        _bindings.push_back(Binding{});
        _bindings[i].clip = ref;
    } else if (_bindings[i].tracks_version == clip.tracks_version()) {
        return int(i);
    }
    Binding& b = _bindings[i];
    b.tracks_version = clip.tracks_version();
    b.bones.resize(size_t(clip.get_track_count()));
    for (int t = 0; t < clip.get_track_count(); ++t) {
        const std::string_view node = clip.get_track_node(t);
        b.bones[size_t(t)] = node.empty() || node == skeleton.get_name()
                                 ? skeleton.find_bone(clip.get_track_bone(t))
                                 : -1;
    }
    return int(i);
}

void AnimationPlayer::_gather(const Playing& p, const Skeleton3D& skeleton, int side) {
    const Animation& clip = *p.clip;
    const std::vector<int>& bones = _bindings[size_t(p.binding)].bones;
    const float t = float(p.time);
    // Scales position tracks only; rotations and scales are used as sampled.
    const float motion = skeleton.get_motion_scale();
    std::vector<Skeleton3D::Pose>& out = _side[side];
    for (size_t i = 0; i < bones.size(); ++i) {
        const int b = bones[i];
        if (b < 0) continue;
        const size_t bi = size_t(b);
        // The first track to reach a bone fills both sides with its rest pose, and tracks then
        // overwrite single parts. A bone only the previous clip moves therefore fades to its rest,
        // and one only the current clip moves fades from it.
        if (_written[bi] == 0) {
            // A part one side does not animate blends from the rest.
            _touched.push_back(b);
            _side[0][bi] = _side[1][bi] = skeleton._rests[bi];
        }
        switch (clip.get_track_type(int(i))) {
            case Animation::TRACK_POSITION:
                out[bi].position = clip.sample_vector(int(i), t) * motion;
                // Both sides share these bits, so a part that either clip animates gets written.
                _written[bi] |= Skeleton3D::POSE_POSITION;
                break;
            case Animation::TRACK_ROTATION:
                out[bi].rotation = clip.sample_rotation(int(i), t);
                _written[bi] |= Skeleton3D::POSE_ROTATION;
                break;
            case Animation::TRACK_SCALE:
                out[bi].scale = clip.sample_vector(int(i), t);
                _written[bi] |= Skeleton3D::POSE_SCALE;
                break;
        }
    }
}

void AnimationPlayer::_apply(Skeleton3D& skeleton) {
    _check_skeleton(skeleton);
    // A clip whose tracks changed since it was bound is bound again.
    const auto bound = [&](Playing& p) {
        if (!p.clip) return false;
        // The negative test has to come first, as -1 must not be used as an index.
        if (p.binding < 0 ||
            _bindings[size_t(p.binding)].tracks_version != p.clip->tracks_version())
            p.binding = _bind(p.clip, skeleton);
        return true;
    };
    const bool fading = bound(_previous);
    if (!bound(_current)) return;
    if (fading) _gather(_previous, skeleton, 0);
    _gather(_current, skeleton, 1);
    const float w = float(get_blend_weight());
    Skeleton3D::Pose mixed;
    for (const int b : _touched) {
        const size_t bi = size_t(b);
        const uint8_t parts = _written[bi];
        // Clearing just the touched bones leaves the whole buffer at zero for the next pose
        // without a pass over every bone.
        _written[bi] = 0;
        const Skeleton3D::Pose& from = _side[0][bi];
        const Skeleton3D::Pose& to = _side[1][bi];
        if (!fading) {
            skeleton._write_pose(bi, parts, to);
            continue;
        }
        // All three parts are mixed, but the bits in parts tell _write_pose which of them the
        // clips animate.
        mixed.position = from.position + (to.position - from.position) * w;
        mixed.rotation = mix_rotation(from.rotation, to.rotation, w);
        mixed.scale = from.scale + (to.scale - from.scale) * w;
        skeleton._write_pose(bi, parts, mixed);
    }
    // Called once after all the bones, and not at all when no track found a bone.
    if (!_touched.empty()) skeleton._pose_written();
    _touched.clear();
}

}  // namespace engine

/*
 * Keeps each track's keyframes sorted by time and turns a time into a value between two of them.
 * The methods that add keys all end in _add_key, which validates a key and keeps the track's
 * parallel arrays in step. The samplers ask _locate for a key and a fraction, then hold, blend or
 * run the spline. Getters and samplers index the tracks unchecked, so their index must lie between
 * 0 and get_track_count() - 1.
 */
#include "engine/3d/animation.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

namespace {

const char* type_name(Animation::TrackType t) {
    switch (t) {
        case Animation::TRACK_POSITION:
            return "position";
        case Animation::TRACK_ROTATION:
            return "rotation";
        case Animation::TRACK_SCALE:
            return "scale";
    }
    return "unknown";
}

bool finite(const glm::vec4& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z) && std::isfinite(v.w);
}

}  // namespace

void Animation::set_length(float seconds) {
    if (!std::isfinite(seconds) || seconds < 0.0f) {
        log_warning(vformat("[Animation] Length %s of clip '%s' is not a time; it is ignored.",
                            seconds, escape_controls(_name)));
        return;
    }
    _length = seconds;
}

float Animation::get_length() const {
    // A length of 0 counts as set; only the negative initial value falls back. With keys up to 1.5
    // s the result is 1.5, until set_length(2) makes it 2.
    return _length >= 0.0f ? _length : _last_key;
}

int Animation::add_track(TrackType type, std::string path, Interpolation interpolation) {
    Track t;
    t.type = type;
    t.interpolation = interpolation;
    t.path = std::move(path);
    _tracks.push_back(std::move(t));
    // Adding keys does not bump this: players cache bone indices, which depend on the paths and
    // not on the keys.
    ++_tracks_version;
    return int(_tracks.size()) - 1;
}

// Later tracks move down by one index, so a loop that removes several has to run from the last to
// the first.
void Animation::remove_track(int track) {
    if (track < 0 || track >= int(_tracks.size())) return;
    _tracks.erase(_tracks.begin() + track);
    ++_tracks_version;
    // The removed track may have held the latest key, so the maximum is taken again from what is
    // left.
    _last_key = 0.0f;
    for (const Track& t : _tracks)
        if (!t.times.empty()) _last_key = std::max(_last_key, t.times.back());
}

std::string_view Animation::get_track_bone(int track) const {
    // The view points into the track's own path, so it must not be kept across a change of the
    // tracks. "Skeleton3D:Hips" has its colon at 10 and gives "Hips".
    std::string_view p = _tracks[size_t(track)].path;
    const size_t colon = p.rfind(':');
    return colon == std::string_view::npos ? p : p.substr(colon + 1);
}

std::string_view Animation::get_track_node(int track) const {
    std::string_view p = _tracks[size_t(track)].path;
    const size_t colon = p.rfind(':');
    return colon == std::string_view::npos ? std::string_view() : p.substr(0, colon);
}

// ok is false when the caller could not normalise a rotation; such a key is dropped like one that
// is not finite.
void Animation::_add_key(int track, TrackType type, float time, const glm::vec4& value, bool ok,
                         const glm::vec4* tangents) {
    if (track < 0 || track >= int(_tracks.size())) {
        log_warning(vformat("[Animation] Clip '%s' has no track %s; the keyframe is ignored.",
                            escape_controls(_name), track));
        return;
    }
    Track& t = _tracks[size_t(track)];
    if (type != t.type && tangents) type = t.type;  // a cubic key fits any kind of track
    if (t.type != type) {
        log_warning(vformat(
            "[Animation] Track '%s' of clip '%s' holds %s keys, not %s; the "
            "keyframe is ignored.",
            escape_controls(t.path), escape_controls(_name), type_name(t.type), type_name(type)));
        return;
    }
    // This has to come before the search: a NaN time compares false with everything and would
    // break the order lower_bound relies on.
    if (!ok || !std::isfinite(time) || !finite(value) ||
        (tangents && (!finite(tangents[0]) || !finite(tangents[1])))) {
        if (!_warned_bad_key)
            log_warning(
                vformat("[Animation] Clip '%s' has keyframes that are not finite; "
                        "they are ignored.",
                        escape_controls(_name)));
        _warned_bad_key = true;
        return;
    }
    // One index serves all the arrays: with times {0, 1, 2}, a key at 1.5 gets i = 2, and its
    // tangents go in at 4 and 5.
    const auto at = std::lower_bound(t.times.begin(), t.times.end(), time);
    const size_t i = size_t(at - t.times.begin());
    const bool cubic = t.interpolation == INTERPOLATION_CUBIC;
    const glm::vec4 in = cubic && tangents ? tangents[0] : glm::vec4(0.0f);
    const glm::vec4 out = cubic && tangents ? tangents[1] : glm::vec4(0.0f);
    // Replacing keeps the times strictly increasing, so the span _locate divides by is never zero.
    if (at != t.times.end() && *at == time) {
        t.values[i] = value;
        if (cubic) {
            t.tangents[2 * i] = in;
            t.tangents[2 * i + 1] = out;
        }
        return;
    }
    _last_key = std::max(_last_key, time);
    t.times.insert(at, time);
    t.values.insert(t.values.begin() + std::ptrdiff_t(i), value);
    if (cubic) t.tangents.insert(t.tangents.begin() + std::ptrdiff_t(2 * i), {in, out});
}

void Animation::add_cubic_key(int track, float time, const glm::vec4& in_tangent,
                              const glm::vec4& value, const glm::vec4& out_tangent) {
    const glm::vec4 tangents[] = {in_tangent, out_tangent};
    glm::vec4 v = value;
    bool ok = true;
    // An unknown track skips this and still reaches _add_key, which gives the warning. Only the
    // value is normalised; the tangents are stored as given.
    if (track >= 0 && track < int(_tracks.size()) &&
        _tracks[size_t(track)].type == TRACK_ROTATION) {
        const float len = glm::length(v);
        ok = std::isfinite(len) && len > 1e-6f;
        if (ok) v /= len;
    }
    // The type is a placeholder: with tangents present, _add_key takes the track's own type.
    _add_key(track, TRACK_POSITION, time, v, ok, tangents);
}

void Animation::add_position_key(int track, float time, const Vector3& v) {
    _add_key(track, TRACK_POSITION, time, glm::vec4(v, 0.0f), true);
}

void Animation::add_scale_key(int track, float time, const Vector3& v) {
    _add_key(track, TRACK_SCALE, time, glm::vec4(v, 0.0f), true);
}

void Animation::add_rotation_key(int track, float time, const Quaternion& q) {
    // Keys hold w last while the Quaternion constructor takes it first; sample_rotation swaps the
    // order back.
    const glm::vec4 v(q.x, q.y, q.z, q.w);
    const float len = glm::length(v);
    const bool ok = std::isfinite(len) && len > 1e-6f;
    _add_key(track, TRACK_ROTATION, time, ok ? v / len : v, ok);
}

// An empty track also gives key 0, so callers must test for that first. With times {0, 1, 3}, time
// 2 gives key 1 and fraction 0.5.
void Animation::_locate(const Track& t, float time, size_t& key, float& fraction) {
    fraction = 0.0f;
    const size_t n = t.times.size();
    // Written as a negation so that a NaN time lands on the first key too.
    if (n < 2 || !(time > t.times.front())) {
        key = 0;
        return;
    }
    if (time >= t.times.back()) {
        key = n - 1;
        return;
    }
    // The first key after time; the one before it starts the span.
    const size_t next =
        size_t(std::upper_bound(t.times.begin(), t.times.end(), time) - t.times.begin());
    key = next - 1;
    // A step track keeps fraction 0, which makes the samplers hold the key until the next one.
    if (t.interpolation != INTERPOLATION_STEP)
        fraction = (time - t.times[key]) / (t.times[next] - t.times[key]);
}

glm::vec4 Animation::_hermite(const Track& t, size_t k, float s) {
    const float span = t.times[k + 1] - t.times[k];
    const float s2 = s * s;
    const float s3 = s2 * s;
    return (2.0f * s3 - 3.0f * s2 + 1.0f) * t.values[k] +
           span * (s3 - 2.0f * s2 + s) * t.tangents[2 * k + 1] +
           (3.0f * s2 - 2.0f * s3) * t.values[k + 1] + span * (s3 - s2) * t.tangents[2 * k + 2];
}

Vector3 Animation::sample_vector(int track, float time) const {
    const Track& t = _tracks[size_t(track)];
    if (t.times.empty()) return t.type == TRACK_SCALE ? Vector3(1.0f) : Vector3(0.0f);
    size_t k;
    float f;
    _locate(t, time, k, f);
    const Vector3 a(t.values[k]);
    // Fraction 0 must return here: at the last key there is no k + 1 to read.
    if (f <= 0.0f) return a;
    if (t.interpolation == INTERPOLATION_CUBIC) return Vector3(_hermite(t, k, f));
    return a + (Vector3(t.values[k + 1]) - a) * f;
}

Quaternion Animation::sample_rotation(int track, float time) const {
    const Track& t = _tracks[size_t(track)];
    if (t.times.empty()) return Quaternion(1.0f, 0.0f, 0.0f, 0.0f);
    size_t k;
    float f;
    _locate(t, time, k, f);
    const glm::vec4& a = t.values[k];
    const Quaternion qa(a.w, a.x, a.y, a.z);
    if (f <= 0.0f) return qa;
    if (t.interpolation == INTERPOLATION_CUBIC) {
        const glm::vec4 v = _hermite(t, k, f);
        const float len = glm::length(v);
        // A spline through unit quaternions leaves unit length. If it passes too near zero to be
        // normalised, the earlier key is held.
        return len > 1e-6f ? Quaternion(v.w, v.x, v.y, v.z) / len : qa;
    }
    const glm::vec4& b = t.values[k + 1];
    return interpolate_rotation(qa, Quaternion(b.w, b.x, b.y, b.z), f);
}

// Expects unit quaternions and f from 0 to 1.
Quaternion Animation::interpolate_rotation(const Quaternion& a, Quaternion b, float f) {
    // Plain floats: this runs for every bone of every body each frame.
    const float dot = a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
    const float d = std::abs(dot);
    // Normalised interpolation with its fraction corrected toward slerp's (after A. Kapoulkine,
    // "Approximating slerp"): within a hundredth of a degree, at the cost of a few products.
    const float ka = 1.0904f + d * (-3.2452f + d * (3.55645f - d * 1.43519f));
    const float kb = 0.848013f + d * (-1.06021f + d * 0.215638f);
    const float k = ka * (f - 0.5f) * (f - 0.5f) + kb;
    // The correction vanishes at f = 0, 0.5 and 1. For d = 0 and f = 0.25, k is about 0.916 and g
    // about 0.293, where slerp's normalised weight is also 0.293.
    const float g = f + f * (f - 0.5f) * (f - 1.0f) * k;
    const float wa = 1.0f - g;
    // q and -q are the same rotation, so giving b's weight the sign of the dot product takes the
    // shorter arc. The sum then cannot cancel to zero before the square root below.
    const float wb = std::copysign(g, dot);
    const float x = a.x * wa + b.x * wb;
    const float y = a.y * wa + b.y * wb;
    const float z = a.z * wa + b.z * wb;
    const float w = a.w * wa + b.w * wb;
    const float inv = 1.0f / std::sqrt(x * x + y * y + z * z + w * w);
    return Quaternion(w * inv, x * inv, y * inv, z * inv);
}

}  // namespace engine

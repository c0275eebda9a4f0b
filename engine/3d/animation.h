#pragma once
// Animation: a clip of keyframed tracks (position, rotation or scale of one bone each), its
// length and its loop mode. Clips are shared by every player that uses them, so the loop mode
// is data of the clip: set it once and every body on the same library sees it.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/io/resource.h"

namespace engine {

class Animation : public Resource {
public:
    enum TrackType : uint8_t { TRACK_POSITION, TRACK_ROTATION, TRACK_SCALE };
    // CUBIC is glTF's cubic spline: each key has an in and an out tangent (per second).
    enum Interpolation : uint8_t { INTERPOLATION_STEP, INTERPOLATION_LINEAR, INTERPOLATION_CUBIC };
    enum LoopMode : uint8_t { LOOP_NONE, LOOP_LINEAR };

    explicit Animation(std::string name = "") : _name(std::move(name)) {}
    static std::shared_ptr<Animation> create(std::string name = "") {
        return std::make_shared<Animation>(std::move(name));
    }
    // A copy with tracks of its own, so removing one leaves this clip whole.
    std::shared_ptr<Animation> duplicate() const { return std::make_shared<Animation>(*this); }

    const std::string& get_name() const { return _name; }

    // The seconds a player runs it for. Until one is set, the time of the last keyframe.
    // Negative or not finite: a warning and no change.
    void set_length(float seconds);
    float get_length() const;
    void set_loop_mode(LoopMode mode) { _loop = mode; }
    LoopMode get_loop_mode() const { return _loop; }

    // The path names the bone: "Bone", or "Skeleton3D:Bone" where the part before ':' is the
    // skeleton node's name. Returns the track's index.
    int add_track(TrackType type, std::string path,
                  Interpolation interpolation = INTERPOLATION_LINEAR);
    void remove_track(int track);
    int get_track_count() const { return int(_tracks.size()); }
    TrackType get_track_type(int track) const { return _tracks[size_t(track)].type; }
    const std::string& get_track_path(int track) const { return _tracks[size_t(track)].path; }
    // The part of the path after the last ':'.
    std::string_view get_track_bone(int track) const;
    // The part before it ("" for none).
    std::string_view get_track_node(int track) const;
    Interpolation get_track_interpolation(int track) const {
        return _tracks[size_t(track)].interpolation;
    }
    int get_key_count(int track) const { return int(_tracks[size_t(track)].times.size()); }
    // Bumped when tracks are added or removed: players resolve their bones again.
    uint64_t tracks_version() const { return _tracks_version; }

    // Keys stay sorted by time; a key at the time of another replaces it. A key whose time or
    // value is not finite (or a zero rotation) is ignored, with one warning per clip; a key of
    // the wrong kind for its track or an unknown track, with a warning each.
    void add_position_key(int track, float time, const Vector3& value);
    void add_scale_key(int track, float time, const Vector3& value);
    void add_rotation_key(int track, float time, const Quaternion& value);
    // With tangents, for a cubic track (elsewhere they are dropped); plain keys of a cubic track
    // have zero tangents. A rotation's tangents are (x, y, z, w).
    void add_cubic_key(int track, float time, const glm::vec4& in_tangent, const glm::vec4& value,
                       const glm::vec4& out_tangent);

    // The value at a time, held at the first and last keys; a track without keys gives
    // position 0, scale 1 or no rotation.
    Vector3 sample_vector(int track, float time) const;
    Quaternion sample_rotation(int track, float time) const;

    // From a toward b along the shorter arc, close to a slerp at a fraction of its cost.
    static Quaternion interpolate_rotation(const Quaternion& a, Quaternion b, float f);

private:
    struct Track {
        TrackType type = TRACK_POSITION;
        Interpolation interpolation = INTERPOLATION_LINEAR;
        std::string path;
        std::vector<float> times;
        std::vector<glm::vec4> values;    // xyz, or a rotation as x, y, z, w
        std::vector<glm::vec4> tangents;  // cubic tracks only: in and out per key
    };

    void _add_key(int track, TrackType type, float time, const glm::vec4& value, bool finite,
                  const glm::vec4* tangents = nullptr);
    // The key at or before time and the fraction toward the next one.
    static void _locate(const Track& t, float time, size_t& key, float& fraction);
    // The cubic spline between key k and the next at fraction s.
    static glm::vec4 _hermite(const Track& t, size_t k, float s);

    std::string _name;
    std::vector<Track> _tracks;
    float _length = -1.0f;  // unset
    float _last_key = 0.0f;
    LoopMode _loop = LOOP_NONE;
    uint64_t _tracks_version = 0;
    bool _warned_bad_key = false;
};

using AnimationRef = std::shared_ptr<Animation>;

}  // namespace engine

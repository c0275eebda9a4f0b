#pragma once
// AnimationPlayer: plays clips of a library on one Skeleton3D, cross-fading from the clip that
// played before, at a speed factor that can change without a restart. It runs before other
// nodes in the frame (PROCESS_PRIORITY), so bone attachments and game code see this frame's
// pose. Bone indices are resolved once per clip and skeleton; a frame allocates nothing.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/3d/animation.h"
#include "engine/3d/animation_library.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/object.h"
#include "engine/core/signal.h"
#include "engine/scene/node.h"

namespace engine {

class AnimationPlayer : public Node {
    ENGINE_NODE_KIND(AnimationPlayer, ANIMATION_PLAYER)

public:
    static constexpr int PROCESS_PRIORITY = -100;

    explicit AnimationPlayer(std::string name = "AnimationPlayer");

    // The skeleton the tracks move. A track's path names a bone of it, alone or after the
    // skeleton's node name ("Skeleton3D:Hips"); a track for another node or a missing bone
    // moves nothing, silently.
    void set_skeleton(Skeleton3D* skeleton);
    Skeleton3D* get_skeleton() const { return _skeleton.get(); }

    // Stops what plays (the pose stays) and takes the library's clips.
    void set_library(AnimationLibraryRef library);
    const AnimationLibraryRef& get_library() const { return _library; }
    bool has_animation(std::string_view name) const;
    AnimationRef get_animation(std::string_view name) const;

    // Starts the clip from its beginning (also the clip that plays now), fading from the clip
    // that played over `blend` seconds, with `speed` as the player's speed factor. An unknown
    // clip, a blend or speed that is negative or not finite: a warning and nothing changes.
    void play(std::string_view name, double blend = 0.0, double speed = 1.0);
    // Forgets the clips; the bones keep their pose.
    void stop();
    // Time stands still for both clips and the fade.
    void pause() { _paused = true; }
    void resume() { _paused = false; }
    bool is_paused() const { return _paused; }
    // A clip is set, not paused and, for a clip that does not loop, not at its end yet.
    bool is_playing() const;

    // The factor on the clips' time (not on the fade's): 0 freezes the motion.
    void set_speed_scale(double speed);
    double get_speed_scale() const { return _speed; }

    // Moves the current clip to a time (held within its length) and poses the bones now.
    // Before the end, a clip that does not loop may finish (and signal) again.
    void seek(double seconds);
    double get_current_time() const { return _current.time; }
    // The last clip started, even once it has ended; "" after stop().
    const std::string& get_current_animation() const { return _current_name; }
    double get_current_animation_length() const;
    // The weight of the current clip in its fade, 1 once it is over.
    double get_blend_weight() const;

    // Steps the clips by delta seconds and poses the skeleton; the tree calls it every frame.
    void advance(double delta);

    // Once per play, when a clip that does not loop reaches its end; the argument is its name.
    // It holds its last pose.
    Signal<std::string> animation_finished;

protected:
    void _process(double delta) override { advance(delta); }

private:
    // Bone index per track of one clip on the bound skeleton, -1 for none.
    struct Binding {
        AnimationRef clip;  // held, so a freed clip's address never matches a new one
        uint64_t tracks_version = 0;
        std::vector<int> bones;
    };
    struct Playing {
        AnimationRef clip;
        double time = 0.0;
        int binding = -1;
        bool finished = false;
    };

    int _bind(const AnimationRef& clip, const Skeleton3D& skeleton);
    void _check_skeleton(const Skeleton3D& skeleton);
    void _step_time(Playing& p, double delta) const;
    void _apply(Skeleton3D& skeleton);
    // Writes one clip's samples into the blend buffers of side 0 (previous) or 1 (current).
    void _gather(const Playing& p, const Skeleton3D& skeleton, int side);

    Weak<Skeleton3D> _skeleton;
    AnimationLibraryRef _library;
    Playing _current;
    Playing _previous;
    std::string _current_name;
    double _speed = 1.0;
    double _blend = 0.0;
    double _blend_elapsed = 0.0;
    bool _paused = false;

    std::vector<Binding> _bindings;
    ObjectID _bound_skeleton = 0;
    uint64_t _bound_bones_version = 0;

    // Per bone of the skeleton, reused every frame: the two sides' poses, which parts either
    // side wrote (bits: position 1, rotation 2, scale 4), and the bones written this frame.
    std::vector<Skeleton3D::Pose> _side[2];
    std::vector<uint8_t> _written;
    std::vector<int> _touched;
};

}  // namespace engine

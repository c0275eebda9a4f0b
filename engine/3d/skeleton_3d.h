#pragma once
// Skeleton3D: the bones of a skinned body. Each bone has a name, a parent, a rest transform and
// the inverse bind an importer gives it; its current local pose (position, rotation, scale) is
// written by an animation player or by code. Global poses and skinning matrices are computed on
// request, once per change of the pose, so many readers in a frame cost one pass.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/3d/node_3d.h"

namespace engine {

class Skeleton3D : public Node3D {
    ENGINE_NODE_KIND(Skeleton3D, SKELETON_3D)

public:
    struct Pose {
        Vector3 position{0.0f};
        Quaternion rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vector3 scale{1.0f};
    };

    explicit Skeleton3D(std::string name = "Skeleton3D") : Node3D(std::move(name)) {}

    // Returns the new bone's index, or -1 with a warning: an empty or taken name, a parent that
    // is not an earlier bone (so parents always come first), a rest that is not finite. The
    // pose starts at rest; the inverse bind at the inverse of the global rest.
    int add_bone(std::string name, int parent, const Transform3D& rest);
    int get_bone_count() const { return int(_bones.size()); }
    // -1 when there is no such bone.
    int find_bone(std::string_view name) const;
    const std::string& get_bone_name(int bone) const;
    int get_bone_parent(int bone) const;
    // Bumped when bones are added: players bound by index resolve their tracks again.
    uint64_t bones_version() const { return _bones_version; }

    // Relative to the parent bone (the skeleton for a root bone).
    Transform3D get_bone_rest(int bone) const;
    const Pose& get_bone_rest_pose(int bone) const;
    // Relative to the skeleton.
    Transform3D get_bone_global_rest(int bone) const;
    void set_bone_inverse_bind(int bone, const Transform3D& inverse_bind);
    Transform3D get_bone_inverse_bind(int bone) const;

    // The local pose. Values that are not finite give a warning and change nothing.
    void set_bone_pose_position(int bone, const Vector3& p);
    void set_bone_pose_rotation(int bone, const Quaternion& q);
    void set_bone_pose_scale(int bone, const Vector3& s);
    const Pose& get_bone_pose(int bone) const;
    // Every bone back to rest (overrides stay).
    void reset_bone_poses();

    // A rotation that replaces the posed one until cleared, whatever animations write: a hand
    // closed into a fist stays closed while the arm swings.
    void set_bone_pose_rotation_override(int bone, const Quaternion& q);
    void clear_bone_pose_rotation_override(int bone);
    bool has_bone_pose_rotation_override(int bone) const;

    // The local pose as a matrix, with the override applied.
    Transform3D get_bone_pose_transform(int bone) const;
    // Relative to the skeleton; cached until the pose changes.
    Transform3D get_bone_global_pose(int bone) const;

    // The factor an animation player applies to the positions its tracks write into this
    // skeleton: one library written in hip heights drives skeletons of any size. Positive and
    // finite, else a warning and no change.
    void set_motion_scale(float scale);
    float get_motion_scale() const { return _motion_scale; }

    // Global pose x inverse bind per bone, for the renderer; recomputed only when the pose
    // changed since the last call.
    std::span<const Transform3D> get_skin_matrices() const;
    // Bumped by every change of a pose or override.
    uint64_t pose_version() const { return _pose_version; }

private:
    friend class AnimationPlayer;
    enum : uint8_t { POSE_POSITION = 1, POSE_ROTATION = 2, POSE_SCALE = 4 };
    // The player's write of a bone it resolved itself, with values it made finite and unit.
    void _write_pose(size_t bone, uint8_t parts, const Pose& pose) {
        Pose& to = _poses[bone];
        if (parts & POSE_POSITION) to.position = pose.position;
        if (parts & POSE_ROTATION) to.rotation = pose.rotation;
        if (parts & POSE_SCALE) to.scale = pose.scale;
    }
    void _pose_written() { _pose_changed(); }

    struct Bone {
        std::string name;
        int parent = -1;
        Transform3D rest_matrix{1.0f};
        Transform3D global_rest{1.0f};
        Transform3D inverse_bind{1.0f};
        Quaternion rotation_override{1.0f, 0.0f, 0.0f, 0.0f};
        bool has_override = false;
    };

    bool _check(int bone, const char* what) const;
    void _pose_changed() {
        ++_pose_version;
        _globals_dirty = true;
    }
    void _update_globals() const;

    std::vector<Bone> _bones;
    // Apart from the bones, so the player's writes and the pose pass touch little memory.
    std::vector<Pose> _poses;
    std::vector<Pose> _rests;
    float _motion_scale = 1.0f;
    uint64_t _bones_version = 0;
    uint64_t _pose_version = 1;
    mutable bool _globals_dirty = true;
    mutable std::vector<Transform3D> _globals;
    mutable std::vector<Transform3D> _skin;
    mutable uint64_t _skin_version = 0;
};

}  // namespace engine

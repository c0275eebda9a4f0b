/*
 * Turns the local position, rotation and scale of each bone into skeleton-space matrices and
 * skinning matrices, putting the matrix work off until a reader asks for it. add_bone grows
 * _bones, _rests, _poses and both caches together, so one index is valid in all of them. Pose and
 * override setters check their input, store it and call _pose_changed, which raises _pose_version
 * and marks the globals dirty. Readers then pull: get_skin_matrices runs _update_globals and
 * multiplies its result by the inverse binds. A bad bone index ends in a warning and a neutral
 * result.
 */
#include "engine/3d/skeleton_3d.h"

#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtx/matrix_decompose.hpp>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

namespace {

bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool finite(const Quaternion& q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

bool finite(const Transform3D& m) {
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (!std::isfinite(m[c][r])) return false;
    return true;
}

// Builds translation * rotation * scale without full matrix products: scaling the columns applies
// the scale before the rotation, and the last column holds the translation. With no rotation,
// scale (2, 1, 1) and position (5, 0, 0), the point (1, 0, 0) lands on (7, 0, 0).
Transform3D compose(const Vector3& p, const Quaternion& q, const Vector3& s) {
    Transform3D m = glm::mat4_cast(q);
    m[0] *= s.x;
    m[1] *= s.y;
    m[2] *= s.z;
    m[3] = glm::vec4(p, 1.0f);
    return m;
}

// Getters that return references need an object that outlives the call when the index is bad,
// hence these two constants instead of temporaries.
const Skeleton3D::Pose REST_NONE{};
const std::string NO_NAME;

}  // namespace

bool Skeleton3D::_check(int bone, const char* what) const {
    if (bone >= 0 && bone < int(_bones.size())) return true;
    log_warning(
        vformat("[Skeleton3D] %s asked for bone %s of '%s', which has %s bones; nothing "
                "is done.",
                what, bone, escape_controls(get_name()), _bones.size()));
    return false;
}

int Skeleton3D::add_bone(std::string name, int parent, const Transform3D& rest) {
    const char* fault = nullptr;
    if (name.empty())
        fault = "has no name";
    else if (find_bone(name) >= 0)
        fault = "has the name of another bone";
    else if (parent < -1 || parent >= int(_bones.size()))
        fault = "names a parent that is not an earlier bone";
    else if (!finite(rest))
        fault = "has a rest that is not finite";
    Pose pose;
    Vector3 skew;
    glm::vec4 persp;
    // Runs only when no earlier test failed, so the first fault found is the one reported. Nothing
    // has been stored yet, and a refused bone leaves the skeleton unchanged.
    if (!fault && !glm::decompose(rest, pose.scale, pose.rotation, pose.position, skew, persp))
        fault = "has a rest that cannot be split into position, rotation and scale";
    if (fault) {
        log_warning(vformat("[Skeleton3D] Bone '%s' of '%s' %s; it is not added.",
                            escape_controls(name), escape_controls(get_name()), fault));
        return -1;
    }
    Bone b;
    b.name = std::move(name);
    b.parent = parent;
    pose.rotation = glm::normalize(pose.rotation);
    _rests.push_back(pose);
    _poses.push_back(pose);
    b.rest_matrix = rest;
    // The parent's global rest is already final, since a parent always has a lower index. A root
    // at height 1 with a child rest of 0.5 gives the child a global rest of 1.5 and an inverse
    // bind that moves down by 1.5.
    b.global_rest = parent < 0 ? rest : _bones[size_t(parent)].global_rest * rest;
    b.inverse_bind = glm::inverse(b.global_rest);
    _bones.push_back(std::move(b));
    // Both caches are sized here because the later passes write into them by index. Growing may
    // move the storage, so a span from get_skin_matrices must not be kept across add_bone.
    _globals.resize(_bones.size());
    _skin.resize(_bones.size());
    ++_bones_version;
    _pose_changed();
    return int(_bones.size()) - 1;
}

// Linear search. Names are unique and never empty, so there is at most one match and an empty name
// finds nothing.
int Skeleton3D::find_bone(std::string_view name) const {
    for (size_t i = 0; i < _bones.size(); ++i)
        if (_bones[i].name == name) return int(i);
    return -1;
}

const std::string& Skeleton3D::get_bone_name(int bone) const {
    return _check(bone, "get_bone_name") ? _bones[size_t(bone)].name : NO_NAME;
}

int Skeleton3D::get_bone_parent(int bone) const {
    return _check(bone, "get_bone_parent") ? _bones[size_t(bone)].parent : -1;
}

Transform3D Skeleton3D::get_bone_rest(int bone) const {
    return _check(bone, "get_bone_rest") ? _bones[size_t(bone)].rest_matrix : Transform3D(1.0f);
}

const Skeleton3D::Pose& Skeleton3D::get_bone_rest_pose(int bone) const {
    return _check(bone, "get_bone_rest_pose") ? _rests[size_t(bone)] : REST_NONE;
}

Transform3D Skeleton3D::get_bone_global_rest(int bone) const {
    return _check(bone, "get_bone_global_rest") ? _bones[size_t(bone)].global_rest
                                                : Transform3D(1.0f);
}

void Skeleton3D::set_bone_inverse_bind(int bone, const Transform3D& inverse_bind) {
    if (!_check(bone, "set_bone_inverse_bind")) return;
    if (!finite(inverse_bind)) {
        log_warning(
            vformat("[Skeleton3D] Inverse bind of bone '%s' is not finite; it is "
                    "ignored.",
                    escape_controls(_bones[size_t(bone)].name)));
        return;
    }
    _bones[size_t(bone)].inverse_bind = inverse_bind;
    // The inverse bind leaves the global poses alone, but the skin matrices are refreshed only
    // when _pose_version moves.
    _pose_changed();
}

Transform3D Skeleton3D::get_bone_inverse_bind(int bone) const {
    return _check(bone, "get_bone_inverse_bind") ? _bones[size_t(bone)].inverse_bind
                                                 : Transform3D(1.0f);
}

void Skeleton3D::set_bone_pose_position(int bone, const Vector3& p) {
    if (!_check(bone, "set_bone_pose_position")) return;
    if (!finite(p)) {
        log_warning("[Skeleton3D] A bone position that is not finite is ignored.");
        return;
    }
    _poses[size_t(bone)].position = p;
    _pose_changed();
}

void Skeleton3D::set_bone_pose_rotation(int bone, const Quaternion& q) {
    if (!_check(bone, "set_bone_pose_rotation")) return;
    // A quaternion this short holds no usable direction. Longer ones are scaled to unit length,
    // which compose relies on: w = 2 with x, y and z at 0 is stored as w = 1.
    if (!finite(q) || glm::length(q) < 1e-6f) {
        log_warning("[Skeleton3D] A bone rotation that is not finite or zero is ignored.");
        return;
    }
    _poses[size_t(bone)].rotation = glm::normalize(q);
    _pose_changed();
}

void Skeleton3D::set_bone_pose_scale(int bone, const Vector3& s) {
    if (!_check(bone, "set_bone_pose_scale")) return;
    if (!finite(s)) {
        log_warning("[Skeleton3D] A bone scale that is not finite is ignored.");
        return;
    }
    _poses[size_t(bone)].scale = s;
    _pose_changed();
}

const Skeleton3D::Pose& Skeleton3D::get_bone_pose(int bone) const {
    return _check(bone, "get_bone_pose") ? _poses[size_t(bone)] : REST_NONE;
}

void Skeleton3D::reset_bone_poses() {
    // Overrides live in _bones, not in _poses, which is why this copy does not touch them.
    _poses = _rests;
    _pose_changed();
}

void Skeleton3D::set_bone_pose_rotation_override(int bone, const Quaternion& q) {
    if (!_check(bone, "set_bone_pose_rotation_override")) return;
    if (!finite(q) || glm::length(q) < 1e-6f) {
        log_warning("[Skeleton3D] A rotation override that is not finite or zero is ignored.");
        return;
    }
    // Kept beside the pose rather than written over it: pose rotations set meanwhile are still
    // stored, and show again once the override is cleared.
    Bone& b = _bones[size_t(bone)];
    b.rotation_override = glm::normalize(q);
    b.has_override = true;
    _pose_changed();
}

void Skeleton3D::clear_bone_pose_rotation_override(int bone) {
    if (!_check(bone, "clear_bone_pose_rotation_override")) return;
    _bones[size_t(bone)].has_override = false;
    _pose_changed();
}

bool Skeleton3D::has_bone_pose_rotation_override(int bone) const {
    return _check(bone, "has_bone_pose_rotation_override") && _bones[size_t(bone)].has_override;
}

Transform3D Skeleton3D::get_bone_pose_transform(int bone) const {
    if (!_check(bone, "get_bone_pose_transform")) return Transform3D(1.0f);
    const Bone& b = _bones[size_t(bone)];
    const Pose& p = _poses[size_t(bone)];
    // Composed straight from the stored pose, so it is current without _update_globals.
    return compose(p.position, b.has_override ? b.rotation_override : p.rotation, p.scale);
}

void Skeleton3D::_update_globals() const {
    if (!_globals_dirty) return;
    // Parents come first, so one pass in index order is enough.
    for (size_t i = 0; i < _bones.size(); ++i) {
        const Bone& b = _bones[i];
        const Pose& p = _poses[i];
        const Transform3D local =
            compose(p.position, b.has_override ? b.rotation_override : p.rotation, p.scale);
        // Extends the parent's finished global matrix by the local one. A root posed at height 1
        // and a child at 0.5 above it give the child 1.5; raising the root to 2 gives 2.5.
        _globals[i] = b.parent < 0 ? local : _globals[size_t(b.parent)] * local;
    }
    _globals_dirty = false;
}

Transform3D Skeleton3D::get_bone_global_pose(int bone) const {
    if (!_check(bone, "get_bone_global_pose")) return Transform3D(1.0f);
    _update_globals();
    return _globals[size_t(bone)];
}

void Skeleton3D::set_motion_scale(float scale) {
    // The finite test is needed beside the comparison, because NaN <= 0 is false and would pass.
    if (!std::isfinite(scale) || scale <= 0.0f) {
        log_warning(
            vformat("[Skeleton3D] Motion scale %s of '%s' is not a positive number; it "
                    "stays %s.",
                    scale, escape_controls(get_name()), _motion_scale));
        return;
    }
    // No _pose_changed here: the factor enters none of the matrices computed in this class.
    _motion_scale = scale;
}

std::span<const Transform3D> Skeleton3D::get_skin_matrices() const {
    // Compares versions instead of testing _globals_dirty, because get_bone_global_pose may
    // already have cleared that flag while the skin is still old. The versions start at 0 and 1,
    // so the first call computes.
    if (_skin_version != _pose_version) {
        _update_globals();
        // At rest with the default inverse bind the product is the identity, up to rounding, and
        // vertices stay put. A bone bound at height 1.5 and posed at 2 moves its vertices up by
        // 0.5.
        for (size_t i = 0; i < _bones.size(); ++i) _skin[i] = _globals[i] * _bones[i].inverse_bind;
        _skin_version = _pose_version;
    }
    return _skin;
}

}  // namespace engine

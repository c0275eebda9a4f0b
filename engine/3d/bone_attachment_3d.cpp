/*
 * Follows a bone by copying its pose onto the node at each update, through a bone index looked up
 * by name and cached. The setters only clear the cache; the next get_bone_index searches again.
 */
#include "engine/3d/bone_attachment_3d.h"

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

void BoneAttachment3D::set_bone_name(std::string bone) {
    _bone_name = std::move(bone);
    _resolved = false;
}

void BoneAttachment3D::set_skeleton(Skeleton3D* skeleton) {
    _explicit = skeleton;
    _resolved = false;
}

Skeleton3D* BoneAttachment3D::get_skeleton() const {
    if (_explicit.id()) return _explicit.get();
    return dynamic_cast<Skeleton3D*>(get_parent());
}

int BoneAttachment3D::get_bone_index() {
    Skeleton3D* s = get_skeleton();
    if (!s) return -1;
    // A cached -1 counts as well, so a missing bone is not searched for or warned about again
    // until the name, skeleton or bones version changes.
    if (_resolved && _resolved_for == s->get_instance_id() &&
        _resolved_version == s->bones_version())
        return _bone;
    _resolved = true;
    _resolved_for = s->get_instance_id();
    _resolved_version = s->bones_version();
    _bone = s->find_bone(_bone_name);
    if (_bone < 0)
        log_warning(vformat("[BoneAttachment3D] '%s' has no bone '%s'; '%s' stays where it is.",
                            escape_controls(s->get_name()), escape_controls(_bone_name),
                            escape_controls(get_name())));
    return _bone;
}

void BoneAttachment3D::update() {
    Skeleton3D* s = get_skeleton();
    const int bone = s ? get_bone_index() : -1;
    if (bone < 0) return;
    const Transform3D pose = s->get_bone_global_pose(bone);
    // A child of the skeleton already inherits its transform; multiplying it in here would apply
    // it twice.
    if (get_parent() == s)
        set_transform(pose);
    else
        set_global_transform(s->get_global_transform() * pose);
}

}  // namespace engine

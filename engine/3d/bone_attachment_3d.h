#pragma once
// BoneAttachment3D: a node that follows one bone of a skeleton every frame, so what hangs under
// it (a weapon in the hand, a shield on the arm) moves with the animation. The skeleton is its
// parent unless one is set.

#include <cstdint>
#include <string>

#include "engine/3d/node_3d.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/object.h"

namespace engine {

class BoneAttachment3D : public Node3D {
    ENGINE_NODE_KIND(BoneAttachment3D, BONE_ATTACHMENT_3D)

public:
    explicit BoneAttachment3D(std::string name = "BoneAttachment3D", std::string bone = "")
        : Node3D(std::move(name)), _bone_name(std::move(bone)) {}

    void set_bone_name(std::string bone);
    const std::string& get_bone_name() const { return _bone_name; }
    // nullptr: the parent, when it is a skeleton.
    void set_skeleton(Skeleton3D* skeleton);
    Skeleton3D* get_skeleton() const;
    // -1 while the skeleton lacks the bone (warned once per name and skeleton).
    int get_bone_index();

    // Takes the bone's pose now; the tree calls it every frame and when the node enters.
    void update();

protected:
    void _enter_tree() override { update(); }
    void _process(double) override { update(); }

private:
    std::string _bone_name;
    Weak<Skeleton3D> _explicit;
    ObjectID _resolved_for = 0;
    uint64_t _resolved_version = 0;
    int _bone = -1;
    bool _resolved = false;
};

}  // namespace engine

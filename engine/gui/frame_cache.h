#pragma once
// FrameCache: the interface's frame kept from one frame to the next. Told what each visible
// control adds to the new frame, it keeps the last list where nothing changed, rewrites a
// control's triangles where they lie when they still fit, and otherwise puts the list together
// again from runs of the old one and what changed. The Gui owns one; tests use it alone.

#include <cstdint>
#include <vector>

#include "engine/core/math.h"
#include "engine/gfx/draw_list.h"

namespace engine {

struct CanvasMesh;

class FrameCache {
public:
    // What one control adds to a frame; equal keys mean an equal frame.
    struct Key {
        const CanvasMesh* mesh = nullptr;
        uint64_t serial = 0;
        Vector2 origin{0.0f};
        ClipRect clip;
        Color modulate;
        CanvasMaterialRef material;
        ClipRect material_rect;
        bool operator==(const Key& o) const {
            return mesh == o.mesh && serial == o.serial && origin == o.origin && clip == o.clip &&
                   modulate == o.modulate && material == o.material &&
                   material_rect == o.material_rect;
        }
        // Where its triangles lie in the last list.
        uint32_t vertex_start = 0, vertex_end = 0, index_start = 0, index_end = 0;
        uint64_t shape = 0;  // CanvasMesh::shape() when it was emitted
        uint64_t batch = 0;  // CanvasMesh::batch() then: its one command, padded to the range
    };

    // The keys of the next frame, emptied for the caller to fill in draw order.
    std::vector<Key>& next_keys() {
        _key.clear();
        return _key;
    }
    // The frame for the keys just filled in: valid until the next build or reset.
    const DrawList& build();
    // Forgets the last frame, so the next build emits everything.
    void reset() {
        _last_key.clear();
        _last_list.clear();
    }

private:
    std::vector<Key> _last_key;
    std::vector<Key> _key;  // this frame's, kept for its storage
    DrawList _last_list;
    DrawList _next_list;  // the next frame's list while it is put together
};

}  // namespace engine

/*
 * Builds the triangle batches of a frame by merging drawing into as few commands as the state
 * changes allow. set_state picks the command that add then extends, so the state must be set
 * before the geometry it applies to. append_range replays part of another list through the same
 * set_state, so copied pieces merge with their neighbours too. The indices of the commands lie
 * back to back in one array.
 */
#include "engine/gfx/draw_list.h"

#include <algorithm>
#include <cmath>

namespace engine {

void DrawList::set_state(const TextureRef& texture, bool alpha_mask, const ClipRect& clip,
                         const CanvasMaterialRef& material, const ClipRect& material_rect) {
    // Without a material the rectangle has no effect, so it is cleared; otherwise it would split
    // batches for nothing.
    const ClipRect rect = material ? material_rect : ClipRect{};
    if (!commands.empty()) {
        DrawCommand& last = commands.back();
        if (last.texture == texture && last.alpha_mask == alpha_mask && last.clip == clip &&
            last.material == material && last.material_rect == rect)
            return;
        // A command without indices is reused. Its first_index is still right, as nothing was
        // appended since it began.
        if (last.index_count == 0) {
            last.texture = texture;
            last.alpha_mask = alpha_mask;
            last.clip = clip;
            last.material = material;
            last.material_rect = rect;
            return;
        }
    }
    DrawCommand cmd;
    cmd.texture = texture;
    cmd.alpha_mask = alpha_mask;
    cmd.clip = clip;
    cmd.material = material;
    cmd.material_rect = rect;
    cmd.first_index = uint32_t(indices.size());
    commands.push_back(std::move(cmd));
}

void DrawList::add(const Vertex2D* vs, uint32_t vertex_count, const uint32_t* is,
                   uint32_t index_count) {
    if (commands.empty()) set_state(nullptr, false, ClipRect{});
    const uint32_t base = uint32_t(vertices.size());
    vertices.insert(vertices.end(), vs, vs + vertex_count);
    indices.reserve(indices.size() + index_count);
    // With 4 vertices already present, the incoming indices 0, 1, 2 are stored as 4, 5, 6.
    for (uint32_t i = 0; i < index_count; ++i) indices.push_back(base + is[i]);
    commands.back().index_count += index_count;
}

void DrawList::append_range(const DrawList& from, uint32_t v0, uint32_t v1, uint32_t i0,
                            uint32_t i1) {
    v1 = std::min(v1, uint32_t(from.vertices.size()));
    i1 = std::min(i1, uint32_t(from.indices.size()));
    if (v0 < v1)
        vertices.insert(vertices.end(), from.vertices.begin() + v0, from.vertices.begin() + v1);
    if (i0 >= i1) return;
    // Where v0 landed, less v0; it wraps when the range moves down, and the sums still land.
    const uint32_t delta = uint32_t(vertices.size()) - (v0 < v1 ? v1 - v0 : 0) - v0;
    // The commands that hold [i0, i1): the first is the last to start at or before i0.
    auto it = std::upper_bound(from.commands.begin(), from.commands.end(), i0,
                               [](uint32_t i, const DrawCommand& c) { return i < c.first_index; });
    // With commands starting at 0, 6 and 12 and i0 = 8, the search stops at 12 and this steps back
    // to 6.
    if (it != from.commands.begin()) --it;
    for (; it != from.commands.end() && it->first_index < i1; ++it) {
        const uint32_t a = std::max(i0, it->first_index);
        const uint32_t b = std::min(i1, it->first_index + it->index_count);
        // Skipped before set_state, so an empty command does not cause a state change.
        if (b <= a) continue;
        set_state(it->texture, it->alpha_mask, it->clip, it->material, it->material_rect);
        const size_t at = indices.size();
        indices.insert(indices.end(), from.indices.begin() + a, from.indices.begin() + b);
        // For example, vertices [10, 14) copied behind 3 others give 7 - 4 - 10 = -7, and index 12
        // becomes 5.
        if (delta != 0)
            for (size_t k = at; k < indices.size(); ++k) indices[k] += delta;
        commands.back().index_count += b - a;
    }
}

size_t DrawList::draw_call_count() const {
    return size_t(std::count_if(commands.begin(), commands.end(), draws));
}

uint32_t pack_rgba(const Color& c) {
    auto byte = [](float v) {
        // Written as a negated test so that NaN also gives 0. A component of 0.5 gives 127.5,
        // which rounds to 128.
        if (!(v > 0.0f)) return uint32_t(0);
        return uint32_t(std::lround(std::min(v, 1.0f) * 255.0f));
    };
    return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

}  // namespace engine

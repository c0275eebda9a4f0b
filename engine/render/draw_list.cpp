/*
 * Collects geometry into shared vertex and index arrays and cuts it into commands, each a run of
 * indices drawn with one state. Callers use set_state() first, then add(), which extends the last
 * command.
 */
#include "engine/render/draw_list.h"

#include <algorithm>
#include <cmath>

namespace engine {

void DrawList::set_state(const TextureRef& texture, bool alpha_mask, const ClipRect& clip,
                         const CanvasMaterialRef& material, const ClipRect& material_rect) {
    // Without a material the rectangle has no effect, so it is blanked to keep it from splitting
    // commands.
    const ClipRect rect = material ? material_rect : ClipRect{};
    if (!commands.empty()) {
        DrawCommand& last = commands.back();
        if (last.texture == texture && last.alpha_mask == alpha_mask && last.clip == clip &&
            last.material == material && last.material_rect == rect)
            return;
        // A command with no indices yet is overwritten; its first_index still points at the end of
        // the list.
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
    // Incoming indices count from 0 within vs: with 4 vertices stored, 0, 1, 2 become 4, 5, 6.
    for (uint32_t i = 0; i < index_count; ++i) indices.push_back(base + is[i]);
    commands.back().index_count += index_count;
}

size_t DrawList::draw_call_count() const {
    return size_t(std::count_if(commands.begin(), commands.end(), draws));
}

uint32_t pack_rgba(const Color& c) {
    auto byte = [](float v) {
        // Written so that NaN also gives 0. Color(1, 0.5, 0, 1) packs to 0xFF0080FF.
        if (!(v > 0.0f)) return uint32_t(0);
        return uint32_t(std::lround(std::min(v, 1.0f) * 255.0f));
    };
    return byte(c.r) | (byte(c.g) << 8) | (byte(c.b) << 16) | (byte(c.a) << 24);
}

}  // namespace engine

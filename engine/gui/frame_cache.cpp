#include "engine/gui/frame_cache.h"

#include <algorithm>
#include <unordered_map>

#include "engine/gui/canvas_tessellator.h"
#include "engine/gui/glyph_atlas.h"

namespace engine {

namespace {

// Room kept after a text's triangles: a couple of glyphs, or a quarter more for long texts.
uint32_t spare_vertices(const CanvasMesh& m) {
    if (!m.has_text || !m.batch()) return 0;
    return std::max(8u, (m.emitted_vertices() / 4 + 3) / 4 * 4);
}

}  // namespace

const DrawList& FrameCache::build() {
    std::vector<Key>& key = _key;
    // The part of the frame before the first control that changed is the last frame's list
    // again; only the rest is emitted anew.
    size_t same = 0;
    while (same < key.size() && same < _last_key.size() && key[same] == _last_key[same]) ++same;
    if (same == key.size() && same == _last_key.size()) return _last_list;
    auto keep_ranges = [](Key& k, const Key& old) {
        k.vertex_start = old.vertex_start;
        k.vertex_end = old.vertex_end;
        k.index_start = old.index_start;
        k.index_end = old.index_end;
        k.shape = old.shape;
        k.batch = old.batch;
    };
    // Whether the control's new triangles go where its old ones lie: the same commands, or
    // one command's worth that fits the room kept there.
    auto fits = [](const Key& k, const Key& old) {
        if (k.clip != old.clip || k.material != old.material ||
            k.material_rect != old.material_rect)
            return false;
        if ((k.mesh == old.mesh && k.serial == old.serial) || k.mesh->shape() == old.shape)
            return true;
        if (!old.batch || k.mesh->batch() != old.batch) return false;
        const uint32_t vertices = k.mesh->emitted_vertices();
        uint32_t indices = 0;
        for (const auto& seg : k.mesh->segments) indices += seg.index_count;
        return vertices <= old.vertex_end - old.vertex_start &&
               indices <= old.index_end - old.index_start;
    };
    // The usual change (a hover, a count that changed, a window moved) keeps every control's
    // commands: its triangles are rewritten where they lie.
    bool in_place = key.size() == _last_key.size();
    for (size_t i = same; i < key.size() && in_place; ++i)
        in_place = key[i] == _last_key[i] || fits(key[i], _last_key[i]);
    if (in_place) {
        for (size_t i = 0; i < same; ++i) keep_ranges(key[i], _last_key[i]);
        for (size_t i = same; i < key.size(); ++i) {
            const Key& old = _last_key[i];
            const bool changed = !(key[i] == old);
            keep_ranges(key[i], old);
            if (!changed) continue;
            if (key[i].mesh == old.mesh && key[i].serial == old.serial) {
                // Only moved or tinted: the indices written with this mesh still hold.
                CanvasTessellator::move_in_place(*key[i].mesh, key[i].origin, key[i].modulate,
                                                 key[i].modulate != old.modulate, _last_list,
                                                 old.vertex_start);
                continue;
            }
            if (key[i].mesh->shape() == old.shape && !old.batch)
                CanvasTessellator::emit_in_place(*key[i].mesh, key[i].origin, key[i].modulate,
                                                 _last_list, old.vertex_start, old.index_start);
            else
                CanvasTessellator::emit_into(*key[i].mesh, key[i].origin, key[i].modulate,
                                             _last_list, old.vertex_start, old.index_start,
                                             old.index_end);
        }
        GlyphAtlas::get().flush();
        std::swap(_last_key, key);
        return _last_list;
    }
    // Otherwise the list is put together again: controls that did not change copy their
    // triangles from the last list in runs, the others emit theirs. A control that came or
    // changed its commands costs its own tessellation, not that of every control after it.
    DrawList& next = _next_list;
    next.clear();
    std::unordered_map<const CanvasMesh*, size_t> old_index;
    size_t j = 0;  // the old key expected next
    bool run = false;
    uint32_t run_v0 = 0, run_v1 = 0, run_i0 = 0, run_i1 = 0;
    auto flush_run = [&] {
        if (run) next.append_range(_last_list, run_v0, run_v1, run_i0, run_i1);
        run = false;
    };
    for (Key& k : key) {
        const Key* old = nullptr;
        if (j < _last_key.size() && _last_key[j].mesh == k.mesh) {
            old = &_last_key[j++];
        } else if (!_last_key.empty()) {
            // Controls came or went: find this one's place in the last frame by its mesh.
            if (old_index.empty())
                for (size_t i = 0; i < _last_key.size(); ++i) old_index[_last_key[i].mesh] = i;
            if (auto f = old_index.find(k.mesh); f != old_index.end()) {
                old = &_last_key[f->second];
                j = f->second + 1;
            }
        }
        if (old && *old == k) {
            if (!run || run_v1 != old->vertex_start || run_i1 != old->index_start) {
                flush_run();
                run = true;
                run_v0 = old->vertex_start;
                run_i0 = old->index_start;
            }
            k.vertex_start = uint32_t(next.vertices.size()) + (old->vertex_start - run_v0);
            k.index_start = uint32_t(next.indices.size()) + (old->index_start - run_i0);
            k.vertex_end = k.vertex_start + (old->vertex_end - old->vertex_start);
            k.index_end = k.index_start + (old->index_end - old->index_start);
            k.shape = old->shape;
            k.batch = old->batch;
            run_v1 = old->vertex_end;
            run_i1 = old->index_end;
            continue;
        }
        flush_run();
        k.vertex_start = uint32_t(next.vertices.size());
        k.index_start = uint32_t(next.indices.size());
        k.shape = k.mesh->shape();
        k.batch = k.mesh->batch();
        CanvasTessellator::emit(*k.mesh, k.origin, k.modulate, k.clip, next, k.material,
                                k.material_rect);
        if (k.batch) CanvasTessellator::pad(next, spare_vertices(*k.mesh));
        k.vertex_end = uint32_t(next.vertices.size());
        k.index_end = uint32_t(next.indices.size());
    }
    flush_run();
    std::swap(_last_list, _next_list);
    // Glyphs added while building reach the page images before the backend uploads them.
    GlyphAtlas::get().flush();
    std::swap(_last_key, key);
    return _last_list;
}

}  // namespace engine

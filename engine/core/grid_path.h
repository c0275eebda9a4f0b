#pragma once
// GridPath: A* over a grid of square cells with eight-way moves and an octile heuristic. The
// search buffers (per-cell records, open heap) are kept between calls, so a search allocates
// nothing once they have grown to the grid's size.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class GridPath {
public:
    // Larger grids are refused: the buffers cost about 17 bytes a cell.
    static constexpr int64_t MAX_CELLS = int64_t(1) << 26;
    static constexpr float DIAGONAL = 1.41421356237f;

    GridPath() = default;
    GridPath(int width, int height) { resize(width, height); }

    // Every cell free. Sizes below 1 or above MAX_CELLS give an empty grid and a warning.
    void resize(int width, int height);
    int width() const { return _w; }
    int height() const { return _h; }
    bool in_bounds(Vector2i c) const { return c.x >= 0 && c.y >= 0 && c.x < _w && c.y < _h; }
    // Cells outside the grid read as blocked and ignore writes.
    void set_blocked(Vector2i c, bool blocked);
    bool is_blocked(Vector2i c) const;

    // The cells from `from` to `to`, both included, each a king's move from the last; a
    // diagonal move never cuts a corner (both cells beside it must be free). Empty when an end
    // is outside the grid or blocked, or when nothing joins them.
    std::vector<Vector2i> find_path(Vector2i from, Vector2i to);
    bool find_path(Vector2i from, Vector2i to, std::vector<Vector2i>& out);
    // The same search over another free-cell test, is_free(x, y) -> bool, on this grid's size
    // (the stored blocked cells are not consulted).
    template <typename IsFree>
    bool find_path_with(Vector2i from, Vector2i to, IsFree&& is_free, std::vector<Vector2i>& out);

    // Cells closed by the last search: how much work it did.
    int64_t last_expanded() const { return _expanded; }
    // Length of the last path found, in cell units (orthogonal 1, diagonal sqrt 2).
    float last_cost() const { return _last_cost; }

private:
    struct Open {
        float f;
        float g;
        int32_t cell;
    };
    // Lowest f first; among equal f the one nearer the goal (higher g), which keeps straight
    // runs from spreading sideways.
    static bool lower_priority(const Open& a, const Open& b) {
        return a.f > b.f || (a.f == b.f && a.g < b.g);
    }
    static float octile(int dx, int dy) {
        dx = dx < 0 ? -dx : dx;
        dy = dy < 0 ? -dy : dy;
        int lo = dx < dy ? dx : dy;
        int hi = dx < dy ? dy : dx;
        return float(hi - lo) + DIAGONAL * float(lo);
    }
    void begin_search();
    void reconstruct(int32_t goal, std::vector<Vector2i>& out) const;

    int _w = 0, _h = 0;
    // One record per cell, so that relaxing a neighbour touches one cache line, not four.
    struct Cell {
        float g;
        int32_t parent;
        uint32_t seen;    // == _stamp: g and parent hold this search's values
        uint32_t closed;  // == _stamp: the cell's cost is final
    };
    std::vector<uint8_t> _blocked;
    std::vector<Cell> _cells;
    uint32_t _stamp = 0;
    std::vector<Open> _heap;
    int64_t _expanded = 0;
    float _last_cost = 0.0f;
};

template <typename IsFree>
bool GridPath::find_path_with(Vector2i from, Vector2i to, IsFree&& is_free,
                              std::vector<Vector2i>& out) {
    out.clear();
    _expanded = 0;
    _last_cost = 0.0f;
    if (!in_bounds(from) || !in_bounds(to) || !is_free(from.x, from.y) || !is_free(to.x, to.y))
        return false;
    begin_search();
    const int32_t start = from.y * _w + from.x;
    const int32_t goal = to.y * _w + to.x;
    _cells[size_t(start)] = {0.0f, -1, _stamp, 0};
    _heap.push_back({octile(to.x - from.x, to.y - from.y), 0.0f, start});

    while (!_heap.empty()) {
        std::pop_heap(_heap.begin(), _heap.end(), lower_priority);
        const Open top = _heap.back();
        _heap.pop_back();
        Cell& cur = _cells[size_t(top.cell)];
        if (cur.closed == _stamp || top.g > cur.g) continue;  // stale entry
        cur.closed = _stamp;
        ++_expanded;
        if (top.cell == goal) {
            _last_cost = top.g;
            reconstruct(goal, out);
            return true;
        }
        const int cx = top.cell % _w;
        const int cy = top.cell / _w;
        const bool free_w = cx > 0 && is_free(cx - 1, cy);
        const bool free_e = cx + 1 < _w && is_free(cx + 1, cy);
        const bool free_n = cy > 0 && is_free(cx, cy - 1);
        const bool free_s = cy + 1 < _h && is_free(cx, cy + 1);
        auto relax = [&](int nx, int ny, float step) {
            const int32_t n = ny * _w + nx;
            Cell& c = _cells[size_t(n)];
            if (c.closed == _stamp) return;
            const float g = top.g + step;
            if (c.seen == _stamp && g >= c.g) return;
            c.g = g;
            c.parent = top.cell;
            c.seen = _stamp;
            _heap.push_back({g + octile(to.x - nx, to.y - ny), g, n});
            std::push_heap(_heap.begin(), _heap.end(), lower_priority);
        };
        if (free_w) relax(cx - 1, cy, 1.0f);
        if (free_e) relax(cx + 1, cy, 1.0f);
        if (free_n) relax(cx, cy - 1, 1.0f);
        if (free_s) relax(cx, cy + 1, 1.0f);
        if (free_w && free_n && is_free(cx - 1, cy - 1)) relax(cx - 1, cy - 1, DIAGONAL);
        if (free_e && free_n && is_free(cx + 1, cy - 1)) relax(cx + 1, cy - 1, DIAGONAL);
        if (free_w && free_s && is_free(cx - 1, cy + 1)) relax(cx - 1, cy + 1, DIAGONAL);
        if (free_e && free_s && is_free(cx + 1, cy + 1)) relax(cx + 1, cy + 1, DIAGONAL);
    }
    return false;
}

}  // namespace engine

#pragma once
// GridPath: A* over a grid of square cells with eight-way moves and an octile heuristic. The
// search buffers (per-cell records, the banded open list) are kept between calls, so a search
// allocates nothing once they have grown to the grid's size.

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "engine/core/math.h"

namespace engine {

class GridPath {
public:
    // Larger grids are refused: the buffers cost about 9 bytes a cell.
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
    // Eight bytes a cell and twelve a heap entry: the search is bound by memory traffic.
    struct Open {
        float f;
        float g;
        int32_t cell;
    };
    // Lowest f first; among equal f the one nearer the goal (higher g), which keeps straight
    // runs from spreading sideways; then the higher cell. The order is total, so the cells come
    // out in the same sequence however the heap is arranged (see the shortcut in the search).
    // f and g are never negative, so their bits order like their values and the pair compares
    // as one integer, without the branches of two float comparisons. A function object, not a
    // function: through a pointer the comparisons are not inlined.
    struct LowerPriority {
        static uint64_t key(const Open& e) {
            return uint64_t(std::bit_cast<uint32_t>(e.f)) << 32 | ~std::bit_cast<uint32_t>(e.g);
        }
        bool operator()(const Open& a, const Open& b) const {
            const uint64_t ka = key(a), kb = key(b);
            return ka > kb || (ka == kb && a.cell < b.cell);
        }
    };
    static float octile(int dx, int dy) {
        dx = dx < 0 ? -dx : dx;
        dy = dy < 0 ? -dy : dy;
        int lo = dx < dy ? dx : dy;
        int hi = dx < dy ? dy : dx;
        return float(hi - lo) + DIAGONAL * float(lo);
    }
    // The mark of a cell: the search's stamp above bit 4, bit 3 set once the cell's cost is
    // final, and in bits 0-2 the move (an index into the offsets) that reached it; so the
    // parent costs no field of its own.
    static constexpr uint32_t CLOSED = 8;
    static constexpr uint32_t MOVE = 7;
    static constexpr uint32_t MAX_STAMP = (uint32_t(1) << 28) - 1;
    void begin_search();
    void reconstruct(int32_t start, int32_t goal, std::vector<Vector2i>& out) const;
    int32_t offset(uint32_t move) const;

    int _w = 0, _h = 0;
    struct Cell {
        float g;        // valid while the mark holds this search's stamp
        uint32_t mark;  // see CLOSED
    };
    std::vector<uint8_t> _blocked;
    std::vector<Cell> _cells;
    uint32_t _stamp = 0;
    // The open list: a heap of the entries whose f lies in the lowest band still in use (or
    // below it), and unsorted bands of BAND width above it, each made a heap when its turn
    // comes. Bands partition f, so the heap's front is always the lowest entry of all, and a
    // pop works on one band's entries instead of the whole frontier.
    static constexpr float BAND = 0.125f;
    static constexpr size_t MAX_BANDS = 8192;  // the last band takes every higher f
    size_t band_of(float f) const {
        const float d = (f - _base) * (1.0f / BAND);
        if (!(d > 0.0f)) return 0;
        return d < float(MAX_BANDS - 1) ? size_t(d) : MAX_BANDS - 1;
    }
    void open_push(const Open& e) {
        const size_t b = band_of(e.f);
        if (b <= _band) {
            _heap.push_back(e);
            std::push_heap(_heap.begin(), _heap.end(), LowerPriority{});
            return;
        }
        if (b >= _bands.size()) _bands.resize(b + 1);
        _bands[b].push_back(e);
        if (b > _top_band) _top_band = b;
    }
    // Whether `e` comes before every open entry.
    bool before_all_open(const Open& e) const {
        if (!_heap.empty()) return LowerPriority{}(_heap.front(), e);
        return band_of(e.f) <= _band;  // every other entry lies in a higher band
    }
    bool open_pop(Open& out) {
        while (_heap.empty()) {
            if (_band >= _top_band) return false;
            ++_band;
            if (_band < _bands.size() && !_bands[_band].empty()) {
                _heap.swap(_bands[_band]);
                std::make_heap(_heap.begin(), _heap.end(), LowerPriority{});
            }
        }
        std::pop_heap(_heap.begin(), _heap.end(), LowerPriority{});
        out = _heap.back();
        _heap.pop_back();
        return true;
    }
    void open_clear();

    std::vector<Open> _heap;
    std::vector<std::vector<Open>> _bands;
    size_t _band = 0, _top_band = 0;
    float _base = 0.0f;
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
    const int32_t w = _w;
    const int32_t start = from.y * w + from.x;
    const int32_t goal = to.y * w + to.x;
    const uint32_t open_mark = _stamp << 4, closed_mark = open_mark | CLOSED;
    Cell* const cells = _cells.data();
    // The row of a cell by a multiply and a shift instead of a division, once per expansion:
    // with fewer than 2^26 cells, magic = ceil(2^shift / w) gives floor(cell / w) exactly.
    const int row_shift = 26 + int(std::bit_width(uint32_t(w)));
    const uint64_t row_magic = ((uint64_t(1) << row_shift) + uint64_t(w) - 1) / uint64_t(w);
    cells[start] = {0.0f, open_mark};
    _base = octile(to.x - from.x, to.y - from.y);
    _heap.push_back({_base, 0.0f, start});

    // The next entry to expand. When an expansion improves a neighbour that outranks the whole
    // heap, that neighbour is taken next without going through the heap: a push and a pop
    // saved on most steps of a run toward the goal, and the same order as through the heap.
    Open top = _heap.back();
    _heap.pop_back();
    for (;;) {
        Cell& cur = cells[top.cell];
        if ((cur.mark & ~MOVE) != closed_mark && top.g <= cur.g) {  // else a stale entry
            cur.mark |= CLOSED;
            ++_expanded;
            if (top.cell == goal) {
                _last_cost = top.g;
                reconstruct(start, goal, out);
                return true;
            }
            const int cy = int((uint64_t(top.cell) * row_magic) >> row_shift);
            const int cx = top.cell - cy * w;
            const bool free_w = cx > 0 && is_free(cx - 1, cy);
            const bool free_e = cx + 1 < w && is_free(cx + 1, cy);
            const bool free_n = cy > 0 && is_free(cx, cy - 1);
            const bool free_s = cy + 1 < _h && is_free(cx, cy + 1);
            Open best{};
            bool have_best = false;
            // One entry per improved neighbour (lazy deletion); the best one is held back.
            auto relax = [&](int nx, int ny, float step, uint32_t move)
                __attribute__((always_inline)) {
                const int32_t n = ny * w + nx;
                Cell& c = cells[n];
                if ((c.mark & ~MOVE) == closed_mark) return;
                const float g = top.g + step;
                if ((c.mark & ~(MOVE | CLOSED)) == open_mark && g >= c.g) return;
                c.g = g;
                c.mark = open_mark | move;
                Open e{g + octile(to.x - nx, to.y - ny), g, n};
                if (!have_best) {
                    best = e;
                    have_best = true;
                    return;
                }
                if (LowerPriority{}(best, e)) std::swap(best, e);
                open_push(e);
            };
            if (free_w) relax(cx - 1, cy, 1.0f, 0);
            if (free_e) relax(cx + 1, cy, 1.0f, 1);
            if (free_n) relax(cx, cy - 1, 1.0f, 2);
            if (free_s) relax(cx, cy + 1, 1.0f, 3);
            if (free_w && free_n && is_free(cx - 1, cy - 1)) relax(cx - 1, cy - 1, DIAGONAL, 4);
            if (free_e && free_n && is_free(cx + 1, cy - 1)) relax(cx + 1, cy - 1, DIAGONAL, 5);
            if (free_w && free_s && is_free(cx - 1, cy + 1)) relax(cx - 1, cy + 1, DIAGONAL, 6);
            if (free_e && free_s && is_free(cx + 1, cy + 1)) relax(cx + 1, cy + 1, DIAGONAL, 7);
            if (have_best) {
                if (before_all_open(best)) {
                    top = best;
                    continue;
                }
                open_push(best);
            }
        }
        if (!open_pop(top)) break;
    }
    return false;
}

}  // namespace engine

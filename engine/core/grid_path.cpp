/*
 * Holds the grid's storage and the steps of the A* search that need no free-cell test. A search
 * starts in begin_search(), which makes older cell records stale by raising a stamp instead of
 * wiping them. The header's template then fills the records, and reconstruct() walks them back
 * from the goal.
 */
#include "engine/core/grid_path.h"

#include <string>

#include "engine/core/log.h"

namespace engine {

void GridPath::resize(int width, int height) {
    _w = _h = 0;
    _blocked.clear();
    _cells.clear();
    open_clear();
    // Widened before multiplying, since 65536 x 65536 would overflow an int.
    if (width < 1 || height < 1 || int64_t(width) * int64_t(height) > MAX_CELLS) {
        log_warning("[GridPath] Tamaño de rejilla rechazado: " + std::to_string(width) + "x" +
                    std::to_string(height));
        return;
    }
    _w = width;
    _h = height;
    _blocked.assign(size_t(width) * size_t(height), 0);
}

void GridPath::set_blocked(Vector2i c, bool blocked) {
    if (in_bounds(c)) _blocked[size_t(c.y) * size_t(_w) + size_t(c.x)] = blocked ? 1 : 0;
}

bool GridPath::is_blocked(Vector2i c) const {
    return !in_bounds(c) || _blocked[size_t(c.y) * size_t(_w) + size_t(c.x)] != 0;
}

std::vector<Vector2i> GridPath::find_path(Vector2i from, Vector2i to) {
    std::vector<Vector2i> out;
    find_path(from, to, out);
    return out;
}

bool GridPath::find_path(Vector2i from, Vector2i to, std::vector<Vector2i>& out) {
    const uint8_t* blocked = _blocked.data();
    const int w = _w;
    return find_path_with(
        from, to, [blocked, w](int x, int y) { return blocked[y * w + x] == 0; }, out);
}

void GridPath::begin_search() {
    const size_t cells = size_t(_w) * size_t(_h);
    if (_cells.size() != cells) {
        // Grown once per grid size; later searches only bump the stamp.
        _cells.assign(cells, Cell{0.0f, 0});
        _stamp = 0;
    }
    // Wiped records carry stamp 0, so live stamps start at 1. Past MAX_STAMP the stamp would not
    // fit above the mark's four low bits.
    if (++_stamp > MAX_STAMP) {
        std::fill(_cells.begin(), _cells.end(), Cell{0.0f, 0});
        _stamp = 1;
    }
    open_clear();
}

void GridPath::open_clear() {
    _heap.clear();
    for (size_t b = 0; b <= _top_band && b < _bands.size(); ++b) _bands[b].clear();
    _band = _top_band = 0;
}

int32_t GridPath::offset(uint32_t move) const {
    // The moves of the search in its order: west, east, north, south, then the diagonals.
    static constexpr int8_t dx[8] = {-1, 1, 0, 0, -1, 1, -1, 1};
    static constexpr int8_t dy[8] = {0, 0, -1, 1, -1, -1, 1, 1};
    return int32_t(dy[move]) * _w + int32_t(dx[move]);
}

void GridPath::reconstruct(int32_t start, int32_t goal, std::vector<Vector2i>& out) const {
    int32_t c = goal;
    for (;;) {
        out.push_back({c % _w, c / _w});
        if (c == start) break;
        // The mark names the move that entered c, so subtracting its offset gives the parent: at
        // width 10, move 7 is 11, and cell 34 came from 23.
        c -= offset(_cells[size_t(c)].mark & MOVE);
    }
    std::reverse(out.begin(), out.end());
}

}  // namespace engine

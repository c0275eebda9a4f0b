/*
 * Lays children out in a grid whose line sizes come from the children themselves. Both the minimum
 * size and the sorting start from measure, which fills cells row by row; sorting then hands spare
 * room to the expanding lines before it places each child.
 */
#include "engine/gui/grid_container.h"

#include <cmath>

namespace engine {

void GridContainer::set_columns(int columns) {
    // At least one column, since measure divides by this count.
    _columns = std::max(1, columns);
    update_minimum_size();
}

namespace {

struct Lines {
    std::vector<float> col_w, row_h;
    std::vector<bool> col_expand, row_expand;
};

Lines measure(const std::vector<Control*>& kids, int columns) {
    Lines l;
    // Rounds up, so 7 children in 3 columns give (7 + 2) / 3 = 3 rows.
    const int rows = (int(kids.size()) + columns - 1) / columns;
    // Columns that no child reaches are left out: 2 children in 5 columns make 2 columns and one
    // gap.
    l.col_w.assign(size_t(std::min(columns, int(kids.size()))), 0.0f);
    l.col_expand.assign(l.col_w.size(), false);
    l.row_h.assign(size_t(rows), 0.0f);
    l.row_expand.assign(size_t(rows), false);
    for (size_t i = 0; i < kids.size(); ++i) {
        const size_t c = i % size_t(columns), r = i / size_t(columns);
        const Vector2 m = kids[i]->get_combined_minimum_size();
        l.col_w[c] = std::max(l.col_w[c], m.x);
        l.row_h[r] = std::max(l.row_h[r], m.y);
        if (kids[i]->get_h_size_flags() & Control::SIZE_EXPAND) l.col_expand[c] = true;
        if (kids[i]->get_v_size_flags() & Control::SIZE_EXPAND) l.row_expand[r] = true;
    }
    return l;
}

float sum(const std::vector<float>& v) {
    float s = 0.0f;
    for (float x : v) s += x;
    return s;
}

// Spreads spare room over the expanding lines, equally.
void expand(std::vector<float>& len, const std::vector<bool>& exp, float room) {
    int n = 0;
    for (bool e : exp) n += e ? 1 : 0;
    // The room passed in already excludes the gaps. Lines of 40 and 60 in a room of 140 leave 40,
    // which goes whole to a single expanding line or as 20 to each of two.
    const float spare = room - sum(len);
    if (n == 0 || spare <= 0.0f) return;
    for (size_t i = 0; i < len.size(); ++i)
        if (exp[i]) len[i] += spare / float(n);
}

}  // namespace

Vector2 GridContainer::_get_minimum_size() const {
    const auto kids = get_layout_children();
    // The gap counts below subtract one from an unsigned size, so an empty grid must leave first.
    if (kids.empty()) return {0, 0};
    const Lines l = measure(kids, _columns);
    const float hs = float(get_theme_constant("h_separation"));
    const float vs = float(get_theme_constant("v_separation"));
    return {sum(l.col_w) + hs * float(l.col_w.size() - 1),
            sum(l.row_h) + vs * float(l.row_h.size() - 1)};
}

void GridContainer::_sort_children() {
    const auto kids = get_layout_children();
    if (kids.empty()) return;
    Lines l = measure(kids, _columns);
    const float hs = float(get_theme_constant("h_separation"));
    const float vs = float(get_theme_constant("v_separation"));
    expand(l.col_w, l.col_expand, get_size().x - hs * float(l.col_w.size() - 1));
    expand(l.row_h, l.row_expand, get_size().y - vs * float(l.row_h.size() - 1));
    float y = 0.0f;
    for (size_t r = 0; r < l.row_h.size(); ++r) {
        float x = 0.0f;
        for (size_t c = 0; c < l.col_w.size(); ++c) {
            const size_t i = r * size_t(_columns) + c;
            // The last row may be short.
            if (i >= kids.size()) break;
            // Edges are rounded rather than sizes, so rounding opens no gaps between neighbours.
            // With no separation and columns 33.4 wide, the second runs from 33 to 67 and is 34
            // wide, while the first is 33.
            fit_child_in_rect(kids[i], {{std::round(x), std::round(y)},
                                        {std::round(x + l.col_w[c]) - std::round(x),
                                         std::round(y + l.row_h[r]) - std::round(y)}});
            x += l.col_w[c] + hs;
        }
        y += l.row_h[r] + vs;
    }
}

}  // namespace engine

#include "engine/core/polygon.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"

namespace engine {

namespace {

// Twice the signed area of (a, b, c): positive when they turn counter-clockwise in (x, z).
double cross(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

bool on_segment(const glm::dvec2& p, const glm::dvec2& a, const glm::dvec2& b) {
    return std::min(a.x, b.x) <= p.x && p.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= p.y &&
           p.y <= std::max(a.y, b.y);
}

// Whether segments ab and cd meet, touching included. `eps` is the area below which three
// points count as on one line.
bool segments_meet(const glm::dvec2& a, const glm::dvec2& b, const glm::dvec2& c,
                   const glm::dvec2& d, double eps) {
    const double d1 = cross(c, d, a), d2 = cross(c, d, b), d3 = cross(a, b, c), d4 = cross(a, b, d);
    auto side = [eps](double v) { return v > eps ? 1 : (v < -eps ? -1 : 0); };
    const int s1 = side(d1), s2 = side(d2), s3 = side(d3), s4 = side(d4);
    if (s1 * s2 < 0 && s3 * s4 < 0) return true;
    return (s1 == 0 && on_segment(a, c, d)) || (s2 == 0 && on_segment(b, c, d)) ||
           (s3 == 0 && on_segment(c, a, b)) || (s4 == 0 && on_segment(d, a, b));
}

}  // namespace

std::vector<int> triangulate_polygon(std::span<const Vector2> outline) {
    for (const Vector2& p : outline)
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
            log_warning("[Polygon] An outline point is not a finite number; no triangles.");
            return {};
        }
    // Distinct consecutive points (the last one again at the end closes nothing new).
    std::vector<int> idx;
    for (int i = 0; i < int(outline.size()); ++i)
        if (idx.empty() || outline[size_t(i)] != outline[size_t(idx.back())]) idx.push_back(i);
    while (idx.size() > 1 && outline[size_t(idx.back())] == outline[size_t(idx.front())])
        idx.pop_back();
    if (idx.size() < 3) return {};
    std::vector<glm::dvec2> pt(outline.size());
    glm::dvec2 lo(outline[size_t(idx[0])]), hi = lo;
    for (int i : idx) {
        pt[size_t(i)] = glm::dvec2(outline[size_t(i)]);
        lo = glm::min(lo, pt[size_t(i)]);
        hi = glm::max(hi, pt[size_t(i)]);
    }
    const double span = std::max(hi.x - lo.x, hi.y - lo.y);
    const double eps = span * span * 1e-12;
    const size_t n = idx.size();
    // A self-crossing or self-touching outline has no inside to fill. Neighbouring edges
    // share a corner; they count only when they fold back over each other.
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec2 &a = pt[size_t(idx[i])], &b = pt[size_t(idx[(i + 1) % n])];
        for (size_t j = i + 1; j < n; ++j) {
            const glm::dvec2 &c = pt[size_t(idx[j])], &d = pt[size_t(idx[(j + 1) % n])];
            const bool next = j == i + 1, prev = (j + 1) % n == i;
            if (next || prev) {
                const glm::dvec2& far = next ? d : c;  // the other edge's far end
                const glm::dvec2& shared = next ? b : a;
                const glm::dvec2& mine = next ? a : b;
                if (std::abs(cross(mine, shared, far)) <= eps &&
                    glm::dot(mine - shared, far - shared) > 0.0)
                    return {};
                continue;
            }
            if (segments_meet(a, b, c, d, eps)) return {};
        }
    }
    double area = 0.0;
    for (size_t i = 0; i < n; ++i) {
        const glm::dvec2 &a = pt[size_t(idx[i])], &b = pt[size_t(idx[(i + 1) % n])];
        area += a.x * b.y - b.x * a.y;
    }
    if (std::abs(area) <= eps) return {};
    // Clipped counter-clockwise in (x, z), which is clockwise seen from above: the engine's
    // winding for a face that looks up.
    if (area < 0.0) std::reverse(idx.begin(), idx.end());
    std::vector<int> out;
    out.reserve((n - 2) * 3);
    size_t misses = 0;
    for (size_t i = 0; idx.size() > 3;) {
        const size_t m = idx.size();
        const size_t ip = (i + m - 1) % m, in = (i + 1) % m;
        const glm::dvec2 &a = pt[size_t(idx[ip])], &b = pt[size_t(idx[i])],
                         &c = pt[size_t(idx[in])];
        const double turn = cross(a, b, c);
        bool ear = turn > eps;
        for (size_t k = 0; ear && k < m; ++k) {
            if (k == ip || k == i || k == in) continue;
            const glm::dvec2& q = pt[size_t(idx[k])];
            ear = !(cross(a, b, q) >= -eps && cross(b, c, q) >= -eps && cross(c, a, q) >= -eps);
        }
        if (ear || std::abs(turn) <= eps) {
            // A corner on a straight line adds no triangle; it is dropped all the same.
            if (ear) out.insert(out.end(), {idx[ip], idx[i], idx[in]});
            idx.erase(idx.begin() + std::ptrdiff_t(i));
            if (i >= idx.size()) i = 0;
            misses = 0;
            continue;
        }
        // No ear in a whole round: rounding has made the rest degenerate.
        if (++misses > m) return {};
        i = (i + 1) % m;
    }
    const glm::dvec2 &a = pt[size_t(idx[0])], &b = pt[size_t(idx[1])], &c = pt[size_t(idx[2])];
    if (cross(a, b, c) > eps) out.insert(out.end(), {idx[0], idx[1], idx[2]});
    return out;
}

}  // namespace engine

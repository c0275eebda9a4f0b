/*
 * Builds a mesh's surfaces from caller arrays and lets copies reuse one uploaded geometry.
 * add_surface validates and repairs the arrays first, then derives normals, bounds and clusters
 * from the result, so the derived data can index positions without checks. Each change to the
 * surface list raises the version and cuts the link to a source mesh; geometry() compares versions
 * to decide whose buffers a copy may still use.
 */
#include "engine/3d/mesh.h"

#include <algorithm>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

namespace {

// Cuts the index list into runs of 128 triangles (384 indices). With 2100 triangles, 6300 indices
// give 17 runs, the last holding the remaining 156. An empty result means the surface is not
// split.
std::vector<Mesh::Cluster> make_clusters(const MeshArrays& a) {
    std::vector<Mesh::Cluster> out;
    const size_t tris = a.triangle_count();
    if (tris < Mesh::CLUSTERED_FROM_TRIANGLES) return out;
    const size_t step = Mesh::CLUSTER_TRIANGLES * 3;
    const size_t n = a.index_count();
    out.reserve((n + step - 1) / step);
    for (size_t first = 0; first < n; first += step) {
        Mesh::Cluster c;
        c.first_index = uint32_t(first);
        c.index_count = uint32_t(std::min(step, n - first));
        auto at = [&](size_t j) { return a.indices.empty() ? uint32_t(j) : a.indices[j]; };
        // Starts from the run's first corner with zero size; starting from a default box could
        // stretch the bound to a place the run doesn't touch.
        c.aabb = {a.positions[at(first)], Vector3(0.0f)};
        for (size_t j = first + 1; j < first + c.index_count; ++j)
            c.aabb.expand_to(a.positions[at(j)]);
        out.push_back(c);
    }
    return out;
}

template <typename T>
void drop_if_mismatched(std::vector<T>& attr, size_t n, const char* what, const std::string& mesh) {
    // An empty attribute means it was not supplied, so it passes without a warning.
    if (attr.empty() || attr.size() == n) return;
    log_warning(vformat("[Mesh] %s: %s has %d entries for %d vertices; dropped", mesh.c_str(), what,
                        int(attr.size()), int(n)));
    attr.clear();
}

// Non-finite components of an attribute become `fallback`'s; returns how many vertices had one.
template <typename T>
int finite_or(std::vector<T>& attr, const T& fallback) {
    // Guards the float-by-float view below: a type whose size is not a multiple of float would
    // leave bytes unchecked.
    static_assert(sizeof(T) % sizeof(float) == 0);
    int bad = 0;
    for (auto& v : attr) {
        const float* f = reinterpret_cast<const float*>(&v);  // plain structs of floats
        bool ok = true;
        for (size_t c = 0; c < sizeof(T) / sizeof(float); ++c) ok = ok && std::isfinite(f[c]);
        if (!ok) {
            // One bad component replaces the whole value, since the remaining ones would no longer
            // form a meaningful direction or colour.
            v = fallback;
            ++bad;
        }
    }
    return bad;
}

}  // namespace

int Mesh::add_surface(MeshArrays a, MaterialRef material) {
    const std::string label = _name.empty() ? std::string("(unnamed)") : _name;
    const size_t n = a.positions.size();
    if (n == 0) {
        log_warning(vformat("[Mesh] %s: surface without vertices; not drawn", label.c_str()));
        return -1;
    }
    // Has to come before anything that reads positions through the indices: generate_normals and
    // make_clusters trust them.
    for (uint32_t idx : a.indices)
        if (idx >= n) {
            log_warning(vformat("[Mesh] %s: index %d out of range; surface not drawn",
                                label.c_str(), int(idx)));
            return -1;
        }
    if (a.index_count() % 3 != 0) {
        log_warning(vformat("[Mesh] %s: %d indices do not make whole triangles; the rest is cut",
                            label.c_str(), int(a.index_count())));
        if (a.indices.empty()) {
            a.positions.resize(n - n % 3);
            if (a.positions.empty()) return -1;
        } else {
            a.indices.resize(a.indices.size() - a.indices.size() % 3);
        }
    }
    // Counted again because the trim above may have shortened the positions; attributes are
    // matched against this length.
    const size_t m = a.positions.size();
    int bad = 0;
    for (auto& p : a.positions)
        for (int c = 0; c < 3; ++c)
            if (!std::isfinite(p[c])) {
                p[c] = 0.0f;
                ++bad;
            }
    if (bad)
        log_warning(vformat("[Mesh] %s: %d non-finite coordinates set to 0", label.c_str(), bad));
    drop_if_mismatched(a.normals, m, "normals", label);
    drop_if_mismatched(a.uvs, m, "uvs", label);
    drop_if_mismatched(a.uv2s, m, "uv2s", label);
    drop_if_mismatched(a.colors, m, "colors", label);
    drop_if_mismatched(a.tangents, m, "tangents", label);
    drop_if_mismatched(a.joints, m, "joints", label);
    drop_if_mismatched(a.weights, m, "weights", label);
    // Skinning needs both arrays, so one left alone, perhaps because its partner was just dropped
    // for its length, goes too.
    if (a.joints.empty() != a.weights.empty()) {
        log_warning(
            vformat("[Mesh] %s: joints without weights (or the reverse); dropped", label.c_str()));
        a.joints.clear();
        a.weights.clear();
    }
    // A NaN reaching the shader turns the pixel black, and glow spreads it around.
    const int odd = finite_or(a.normals, VECTOR3_UP) + finite_or(a.uvs, Vector2(0.0f)) +
                    finite_or(a.uv2s, Vector2(0.0f)) + finite_or(a.colors, Color(1, 1, 1, 1)) +
                    finite_or(a.tangents, glm::vec4(1, 0, 0, 1)) +
                    finite_or(a.weights, glm::vec4(1, 0, 0, 0));
    if (odd)
        log_warning(vformat("[Mesh] %s: %d vertex attributes not finite; defaults used",
                            label.c_str(), odd));
    // Runs last among the repairs, so the normals come from finite positions and whole triangles.
    if (a.normals.empty()) a.normals = generate_normals(a);

    Surface s;
    s.aabb = AABB::from_points(a.positions.data(), a.positions.size());
    s.clusters = make_clusters(a);
    s.arrays = std::move(a);
    s.material = std::move(material);
    // The first surface replaces the box instead of merging, which keeps the empty default out of
    // the bound.
    _aabb = _surfaces.empty() ? s.aabb : _aabb.merged(s.aabb);
    _surfaces.push_back(std::move(s));
    ++_version;
    // This mesh's surfaces no longer equal the source's, so geometry() must return the mesh itself
    // from here on.
    _geometry_of.reset();
    return int(_surfaces.size()) - 1;
}

// Copies the surfaces on the CPU side and records which mesh's upload to use. The shared pointer
// it stores keeps that mesh alive as long as the copy refers to it.
std::shared_ptr<Mesh> Mesh::shared_copy(const std::shared_ptr<const Mesh>& source,
                                        std::string name) {
    if (!source) return nullptr;
    auto copy = create(name.empty() ? source->_name : std::move(name));
    copy->_surfaces = source->_surfaces;
    copy->_aabb = source->_aabb;
    // If the source is itself a copy with a valid link, this is the mesh behind it. Linking
    // straight there keeps geometry() a single step however often copies are copied.
    const Mesh& root = source->geometry();
    if (&root == source.get()) {
        copy->_geometry_of = source;
    } else {
        copy->_geometry_of = source->_geometry_of;
    }
    copy->_geometry_version = root._version;
    copy->_version = source->_version;
    return copy;
}

const Mesh& Mesh::geometry() const {
    // For example, a copy taken at source version 3 uses the source until an add_surface there
    // makes it 4; then the copy falls back to itself.
    return _geometry_of && _geometry_of->_version == _geometry_version ? *_geometry_of : *this;
}

void Mesh::set_surface_material(int i, MaterialRef material) {
    if (i < 0 || i >= int(_surfaces.size())) return;
    // Leaves the version alone: the vertices are unchanged, so a shared copy can be given new
    // materials and keep its link.
    _surfaces[size_t(i)].material = std::move(material);
}

void Mesh::clear_surfaces() {
    _surfaces.clear();
    _aabb = {};
    ++_version;
    _geometry_of.reset();
}

size_t Mesh::get_triangle_count() const {
    size_t t = 0;
    for (const auto& s : _surfaces) t += s.arrays.triangle_count();
    return t;
}

std::vector<Vector3> Mesh::generate_normals(const MeshArrays& a) {
    std::vector<Vector3> out(a.positions.size(), Vector3(0.0f));
    const size_t count = a.index_count() / 3 * 3;
    auto at = [&](size_t j) { return a.indices.empty() ? uint32_t(j) : a.indices[j]; };
    for (size_t t = 0; t < count; t += 3) {
        uint32_t i0 = at(t), i1 = at(t + 1), i2 = at(t + 2);
        const Vector3 &p0 = a.positions[i0], &p1 = a.positions[i1], &p2 = a.positions[i2];
        // Clockwise front: the front normal is (p2 - p0) x (p1 - p0).
        Vector3 f = glm::cross(p2 - p0, p1 - p0);
        // The cross product's length is twice the triangle's area, so adding it unnormalised gives
        // larger triangles more weight.
        out[i0] += f;
        out[i1] += f;
        out[i2] += f;
    }
    for (auto& v : out) {
        float len = glm::length(v);
        // Vertices used by no triangle, or whose normals cancel out, have no direction to
        // normalise and get up instead of a division by zero.
        v = len > 1e-12f ? v / len : VECTOR3_UP;
    }
    return out;
}

}  // namespace engine

#include "engine/3d/cpu_particles_3d.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"

namespace engine {

CPUParticles3D::CPUParticles3D() : CPUParticles3D("CPUParticles3D") {}

CPUParticles3D::CPUParticles3D(std::string name) : GeometryInstance3D(std::move(name)) {
    set_cast_shadows(false);
}

MeshRef CPUParticles3D::get_mesh() const {
    if (_mesh) return _mesh;
    static MeshRef quad =
        PrimitiveMeshes::mesh(PrimitiveMeshes::quad({1.0f, 1.0f}), nullptr, "particle quad");
    return quad;
}

MaterialRef CPUParticles3D::default_material() {
    static MaterialRef m = [] {
        auto s = StandardMaterial3D::create();
        s->name = "particles";
        s->billboard = StandardMaterial3D::BILLBOARD_ENABLED;
        s->vertex_color_use_as_albedo = true;
        s->unshaded = true;
        s->cull_mode = Material::CULL_DISABLED;
        s->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
        return s;
    }();
    return m;
}

void CPUParticles3D::restart() {
    for (auto& p : _particles) p.alive = false;
    _cycle_time = 0.0f;
    _emitted = 0;
    _cycle_done = false;
    emitting = true;
}

void CPUParticles3D::_process(double delta) {
    step(float(delta));
}

void CPUParticles3D::_spawn(Particle& p) {
    Vector3 dir = glm::length(direction) > 1e-6f ? glm::normalize(direction) : Vector3(1, 0, 0);
    // A random direction inside the cone of `spread` degrees around dir.
    float max_angle = glm::radians(std::clamp(spread, 0.0f, 180.0f));
    float cos_a = 1.0f - float(_rng.randf()) * (1.0f - std::cos(max_angle));
    float sin_a = std::sqrt(std::max(0.0f, 1.0f - cos_a * cos_a));
    float phi = float(_rng.randf()) * 6.2831853f;
    Vector3 t = std::abs(dir.y) < 0.99f ? glm::normalize(glm::cross(dir, Vector3(0, 1, 0)))
                                        : Vector3(1, 0, 0);
    Vector3 b = glm::cross(dir, t);
    Vector3 v = dir * cos_a + (t * std::cos(phi) + b * std::sin(phi)) * sin_a;
    float speed = float(_rng.randf_range(initial_velocity_min, initial_velocity_max));
    Vector3 pos{0.0f};
    if (emission_sphere_radius > 0.0f) {
        Vector3 r{float(_rng.randfn()), float(_rng.randfn()), float(_rng.randfn())};
        float len = glm::length(r);
        if (len > 1e-6f) pos = r / len * emission_sphere_radius * std::cbrt(float(_rng.randf()));
    }
    p.velocity = v * speed;
    p.position = pos;
    if (!local_coords) {
        glm::mat4 g = get_global_transform();
        p.position = Vector3(g * glm::vec4(pos, 1.0f));
        p.velocity = glm::mat3(g) * p.velocity;
    }
    p.age = 0.0f;
    p.lifetime = std::max(lifetime, 0.001f);
    p.base_scale = float(_rng.randf_range(scale_amount_min, scale_amount_max));
    p.damping = float(_rng.randf_range(damping_min, damping_max));
    p.alive = true;
}

void CPUParticles3D::step(float delta) {
    if (!(delta > 0.0f)) return;
    const int n = std::max(amount, 0);
    if (int(_particles.size()) != n) _particles.resize(size_t(n));
    for (auto& p : _particles) {
        if (!p.alive) continue;
        p.age += delta;
        if (p.age >= p.lifetime) {
            p.alive = false;
            continue;
        }
        Vector3 g = gravity;
        if (local_coords) g = glm::inverse(glm::mat3(get_global_transform())) * g;
        p.velocity += g * delta;
        if (p.damping > 0.0f) {
            float speed = glm::length(p.velocity);
            float ns = std::max(0.0f, speed - p.damping * delta);
            p.velocity = speed > 1e-6f ? p.velocity * (ns / speed) : p.velocity;
        }
        p.position += p.velocity * delta;
    }
    if (emitting && n > 0 && !_cycle_done) {
        float life = std::max(lifetime, 0.001f);
        _cycle_time += delta;
        // Births due by now: spread over (1 - explosiveness) of the lifetime.
        float window = life * (1.0f - std::clamp(explosiveness, 0.0f, 1.0f));
        int due = window <= 0.0f ? n : std::min(n, int(std::floor(_cycle_time / window * n)) + 1);
        while (_emitted < due) {
            Particle& p = _particles[size_t(_emitted % n)];
            _spawn(p);
            ++_emitted;
        }
        if (_cycle_time >= life) {
            if (one_shot) {
                _cycle_done = true;
            } else {
                _cycle_time -= life;
                _emitted = 0;
            }
        }
    }
    if (_cycle_done && emitting && get_alive_count() == 0) {
        emitting = false;
        finished.emit();
    }
}

int CPUParticles3D::get_alive_count() const {
    return int(std::count_if(_particles.begin(), _particles.end(),
                             [](const Particle& p) { return p.alive; }));
}

float CPUParticles3D::sample_curve(const std::vector<std::pair<float, float>>& c, float t) {
    if (c.empty()) return 1.0f;
    if (t <= c.front().first) return c.front().second;
    for (size_t i = 1; i < c.size(); ++i)
        if (t <= c[i].first) {
            float span = c[i].first - c[i - 1].first;
            float f = span > 0.0f ? (t - c[i - 1].first) / span : 1.0f;
            return c[i - 1].second + (c[i].second - c[i - 1].second) * f;
        }
    return c.back().second;
}

Color CPUParticles3D::sample_ramp(const std::vector<std::pair<float, Color>>& r, float t) {
    if (r.empty()) return {1, 1, 1, 1};
    if (t <= r.front().first) return r.front().second;
    for (size_t i = 1; i < r.size(); ++i)
        if (t <= r[i].first) {
            float span = r[i].first - r[i - 1].first;
            float f = span > 0.0f ? (t - r[i - 1].first) / span : 1.0f;
            return r[i - 1].second.lerp(r[i].second, f);
        }
    return r.back().second;
}

void CPUParticles3D::fill_instances(std::vector<glm::mat4>& transforms,
                                    std::vector<Color>& colors) const {
    glm::mat4 g = local_coords ? get_global_transform() : glm::mat4(1.0f);
    for (const auto& p : _particles) {
        if (!p.alive) continue;
        float t = p.age / p.lifetime;
        float s = p.base_scale * sample_curve(scale_curve, t);
        transforms.push_back(g *
                             glm::scale(glm::translate(glm::mat4(1.0f), p.position), Vector3(s)));
        colors.push_back(sample_ramp(color_ramp, t));
    }
}

}  // namespace engine

/*
 * Simulates a pool of reusable particle slots and turns the live ones into instance matrices and
 * colours. Each frame _process calls step, which runs a preprocess that is due and then _advance.
 * That has _prepare copy the public settings into a StepState, moves the live particles, has
 * _spawn fill slots for the births due, and emits finished once a one-shot has run out. Settings
 * may change between steps: new births follow them, while particles in flight keep the values they
 * drew at birth. fill_instances only reads the pool.
 */
#include "engine/3d/cpu_particles_3d.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/3d/primitive_meshes.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

CPUParticles3D::CPUParticles3D() : CPUParticles3D("CPUParticles3D") {}

CPUParticles3D::CPUParticles3D(std::string name) : GeometryInstance3D(std::move(name)) {
    set_cast_shadows(false);
}

MeshRef CPUParticles3D::get_mesh() const {
    if (_mesh) return _mesh;
    // Built on the first call and shared by the emitters that have no mesh set.
    static MeshRef quad =
        PrimitiveMeshes::mesh(PrimitiveMeshes::quad({1.0f, 1.0f}), nullptr, "particle quad");
    return quad;
}

MaterialRef CPUParticles3D::default_material() {
    // One shared instance, so a change made to it shows in every emitter drawn with it;
    // lit_material is the one that returns a fresh copy.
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

std::shared_ptr<StandardMaterial3D> CPUParticles3D::lit_material() {
    auto s = StandardMaterial3D::create();
    s->name = "lit particles";
    s->billboard = StandardMaterial3D::BILLBOARD_ENABLED;
    s->billboard_keep_scale = true;
    s->vertex_color_use_as_albedo = true;
    s->cull_mode = Material::CULL_DISABLED;
    s->cast_shadow = false;
    s->set_transparency(StandardMaterial3D::TRANSPARENCY_ALPHA);
    return s;
}

// What one step works out once for all its particles: the checked process description and the
// emitter's transform.
struct CPUParticles3D::StepState {
    int amount = 0;
    float lifetime = 1.0f;
    float explosiveness = 0.0f;
    bool to_world = true;
    glm::mat4 global{1.0f};
    Vector3 gravity{0.0f};  // in the particles' space
    Vector3 dir{1, 0, 0}, tangent{0, 0, 1}, bitangent{0, 1, 0};
    float cone = 0.0f;  // 1 - cos of the spread
    float v_min = 0.0f, v_max = 0.0f, s_min = 1.0f, s_max = 1.0f, d_min = 0.0f, d_max = 0.0f;
    float a_min = 0.0f, a_max = 0.0f, av_min = 0.0f, av_max = 0.0f;
    EmissionShape shape = EMISSION_POINT;
    float radius = 0.0f;
    Vector3 extents{0.0f};
    float turbulence = 0.0f;
    float influence_min = 0.0f, influence_max = 0.0f;
    float noise_frequency = 1.0f;  // noise cells per metre
    float noise_speed = 0.0f;      // metres per second
};

namespace {

bool finite(float v) {
    return std::isfinite(v);
}
bool finite(const Vector3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// The longest pre-simulation, and the step it is run in.
constexpr float PREPROCESS_MAX = 60.0f;
constexpr float PREPROCESS_TICK = 1.0f / 30.0f;

}  // namespace

AABB CPUParticles3D::get_aabb() const {
    if (finite(visibility_aabb.position) && finite(visibility_aabb.size)) return visibility_aabb;
    return {Vector3(-4.0f), Vector3(8.0f)};
}

void CPUParticles3D::set_seed(uint64_t seed) {
    _rng.set_seed(seed);
    // The seed is kept because the noise may not exist yet: _advance builds it from this value at
    // the first turbulent step.
    _noise_seed = seed;
    if (_noise) _noise->set_seed(seed);
}

void CPUParticles3D::_warn_once(const char* what) {
    // One flag covers all warnings of this emitter, the one about the amount included, so only the
    // first problem found is logged.
    if (_warned) return;
    _warned = true;
    log_warning("[CPUParticles3D] " + escape_controls(get_name()) + ": " + what +
                " is not a finite number; its default is used.");
}

// Reads the public fields afresh at every step and replaces non-finite numbers, so that one bad
// setting does not spread NaN through the whole pool.
void CPUParticles3D::_prepare(StepState& f) {
    auto value = [this](float v, float fallback, const char* what) {
        if (finite(v)) return v;
        _warn_once(what);
        return fallback;
    };
    auto range = [this](float lo, float hi, float fallback, const char* what, float& out_lo,
                        float& out_hi) {
        if (finite(lo) && finite(hi)) {
            out_lo = lo, out_hi = hi;
        } else {
            // One bad end discards both: a range of NaN to 5 becomes fallback to fallback, not
            // fallback to 5.
            _warn_once(what);
            out_lo = out_hi = fallback;
        }
    };
    if (amount > MAX_AMOUNT && !_warned) {
        _warned = true;
        log_warning("[CPUParticles3D] " + escape_controls(get_name()) + ": " +
                    std::to_string(amount) + " particles asked; " + std::to_string(MAX_AMOUNT) +
                    " are kept.");
    }
    f.amount = std::clamp(amount, 0, MAX_AMOUNT);
    // The lower limit keeps the life fraction in fill_instances and the birth window in _advance
    // from dividing by zero.
    f.lifetime = std::max(value(lifetime, 1.0f, "lifetime"), 0.001f);
    f.explosiveness = std::clamp(value(explosiveness, 0.0f, "explosiveness"), 0.0f, 1.0f);
    f.to_world = !local_coords;
    f.global = get_global_transform();
    const Vector3 gravity_in = finite(gravity) ? gravity : (_warn_once("gravity"), Vector3(0.0f));
    f.gravity = gravity_in;
    if (local_coords) {
        // Gravity pulls down in the world: brought into the emitter's space once per step.
        const glm::mat3 basis(f.global);
        // A basis flattened by a zero scale has no inverse; gravity then stays as given. With an
        // emitter turned 90 degrees about z, (0, -9.8, 0) becomes (-9.8, 0, 0) in its space, which
        // its transform turns back to straight down.
        if (std::abs(glm::determinant(basis)) > 1e-12f)
            f.gravity = glm::inverse(basis) * gravity_in;
    }
    Vector3 d = finite(direction) ? direction : (_warn_once("direction"), Vector3(1, 0, 0));
    // Normalizing a zero vector would give NaN, so a direction without length falls back to +x.
    f.dir = glm::length(d) > 1e-6f ? glm::normalize(d) : Vector3(1, 0, 0);
    // The cross product with the y axis shrinks to nothing as the direction nears vertical, so x
    // serves as the tangent there.
    f.tangent = std::abs(f.dir.y) < 0.99f ? glm::normalize(glm::cross(f.dir, Vector3(0, 1, 0)))
                                          : Vector3(1, 0, 0);
    f.bitangent = glm::cross(f.dir, f.tangent);
    const float max_angle = glm::radians(std::clamp(value(spread, 0.0f, "spread"), 0.0f, 180.0f));
    // A spread of 60 degrees gives 1 - 0.5 = 0.5, so _spawn draws cosines from 0.5 to 1. Spread 0
    // gives 0, a straight line, and 180 gives 2, the full sphere.
    f.cone = 1.0f - std::cos(max_angle);
    range(initial_velocity_min, initial_velocity_max, 0.0f, "initial velocity", f.v_min, f.v_max);
    range(scale_amount_min, scale_amount_max, 1.0f, "scale", f.s_min, f.s_max);
    range(damping_min, damping_max, 0.0f, "damping", f.d_min, f.d_max);
    range(angle_min, angle_max, 0.0f, "angle", f.a_min, f.a_max);
    range(angular_velocity_min, angular_velocity_max, 0.0f, "angular velocity", f.av_min, f.av_max);
    f.shape = emission_shape;
    f.radius = std::max(value(emission_sphere_radius, 0.0f, "emission sphere radius"), 0.0f);
    f.extents = finite(emission_box_extents) ? glm::abs(emission_box_extents)
                                             : (_warn_once("emission box"), Vector3(0.0f));
    if (!finite(visibility_aabb.position) || !finite(visibility_aabb.size))
        _warn_once("visibility box");
    f.turbulence = value(turbulence_strength, 0.0f, "turbulence strength");
    range(turbulence_influence_min, turbulence_influence_max, 0.1f, "turbulence influence",
          f.influence_min, f.influence_max);
    // An influence above 1 would make the base of the power in _advance negative, which yields NaN
    // for fractional exponents.
    f.influence_min = std::clamp(f.influence_min, 0.0f, 1.0f);
    f.influence_max = std::clamp(f.influence_max, 0.0f, 1.0f);
    const float size = value(turbulence_noise_scale, 1.0f, "turbulence noise scale");
    // Features 2 m across give 0.5 cells per metre. Sizes of a millimetre or less, negative ones
    // included, use 1000 instead of dividing by a tiny number.
    f.noise_frequency = size > 1e-3f ? 1.0f / size : 1000.0f;
    f.noise_speed = value(turbulence_speed, 0.0f, "turbulence speed");
}

// Slots are marked dead and kept allocated. The random sequence carries on from where it was, so a
// restart does not replay the same births unless set_seed is called too.
void CPUParticles3D::restart() {
    for (auto& p : _particles) p.alive = false;
    _cycle_time = 0.0f;
    _emitted = 0;
    _cycle_done = false;
    _finish_due = false;
    emitting = true;
    _was_emitting = true;
    _preprocess_due = true;
}

void CPUParticles3D::_process(double delta) {
    step(float(delta));
}

// Fills a slot from scratch, whether it was dead or is being taken from a live particle. Drawing
// the cosine evenly, not the angle, spreads directions evenly over the cone's cap. The order of
// the random draws is part of the result: moving one changes what a given seed produces.
void CPUParticles3D::_spawn(Particle& p, const StepState& f) {
    // A random direction inside the cone of `spread` degrees around the direction.
    const float cos_a = 1.0f - float(_rng.randf()) * f.cone;
    const float sin_a = std::sqrt(std::max(0.0f, 1.0f - cos_a * cos_a));
    const float phi = float(_rng.randf()) * 6.2831853f;
    const Vector3 v =
        f.dir * cos_a + (f.tangent * std::cos(phi) + f.bitangent * std::sin(phi)) * sin_a;
    const float speed = float(_rng.randf_range(f.v_min, f.v_max));
    Vector3 pos{0.0f};
    if (f.shape == EMISSION_SPHERE && f.radius > 0.0f) {
        Vector3 r{float(_rng.randfn()), float(_rng.randfn()), float(_rng.randfn())};
        float len = glm::length(r);
        // The cube root fills the ball evenly by volume. A draw of 0.125 lands at half the radius,
        // since the inner half holds an eighth of the volume; without the root, births would crowd
        // the centre.
        if (len > 1e-6f) pos = r / len * f.radius * std::cbrt(float(_rng.randf()));
    } else if (f.shape == EMISSION_BOX) {
        pos = Vector3(float(_rng.randf_range(-1.0, 1.0)), float(_rng.randf_range(-1.0, 1.0)),
                      float(_rng.randf_range(-1.0, 1.0))) *
              f.extents;
    }
    p.velocity = v * speed;
    p.position = pos;
    // World-space particles take the emitter's transform once, here, and then ignore its movement.
    // Velocity uses the 3x3 part alone, so it is rotated and scaled but not shifted. Local ones
    // get the transform in fill_instances.
    if (f.to_world) {
        p.position = Vector3(f.global * glm::vec4(pos, 1.0f));
        p.velocity = glm::mat3(f.global) * p.velocity;
    }
    p.age = 0.0f;
    p.lifetime = f.lifetime;
    p.base_scale = float(_rng.randf_range(f.s_min, f.s_max));
    p.damping = float(_rng.randf_range(f.d_min, f.d_max));
    p.angle = float(_rng.randf_range(f.a_min, f.a_max));
    p.angular_velocity = float(_rng.randf_range(f.av_min, f.av_max));
    // Drawn only when used, so that emitters without them keep their sequence of births.
    p.drift = Vector3(0.0f);
    p.influence =
        f.turbulence != 0.0f ? float(_rng.randf_range(f.influence_min, f.influence_max)) : 0.0f;
    p.color = color_initial_ramp.empty() ? Color(1, 1, 1, 1)
                                         : sample_ramp(color_initial_ramp, float(_rng.randf()));
    // An emitter placed at a bad position gives no particle rather than a NaN one.
    p.alive = finite(p.position) && finite(p.velocity);
}

// Searches in a ring from just past the last slot handed out, so a steady stream rarely rescans
// occupied slots. The pool must not be empty, as the fallback takes a remainder by its size;
// _advance spawns only when n > 0.
CPUParticles3D::Particle& CPUParticles3D::_free_slot() {
    const size_t n = _particles.size();
    for (size_t k = 0; k < n; ++k) {
        const size_t i = (_next_slot + k) % n;
        if (!_particles[i].alive) {
            _next_slot = (i + 1) % n;
            return _particles[i];
        }
    }
    // All alive: the slot of the particle born a cycle ago, the oldest in a steady stream.
    return _particles[size_t(_emitted) % n];
}

void CPUParticles3D::step(float delta) {
    if (!finite(delta)) {
        _warn_once("the step");
        return;
    }
    // A zero step runs only a due preprocess, so an emitter can be full before its first frame.
    if (_preprocess_due && emitting && delta >= 0.0f) {
        _preprocess_due = false;
        float left = finite(preprocess) ? std::min(preprocess, PREPROCESS_MAX)
                                        : (_warn_once("preprocess"), 0.0f);
        while (left > 0.0f) {
            // The last tick takes what is left: a preprocess of 0.05 s runs one step of 1/30 s and
            // one of 1/60 s.
            const float d = std::min(PREPROCESS_TICK, left);
            _advance(d);
            left -= d;
        }
    }
    if (delta <= 0.0f) return;
    _advance(delta);
}

// Existing particles move first and births follow, so a newborn stays at its birth position until
// the next step. The finish check comes last because it needs the live count after both.
void CPUParticles3D::_advance(float delta) {
    StepState f;
    _prepare(f);
    const int n = f.amount;
    // A changed amount takes effect here. Shrinking drops the particles in the last slots at once,
    // growing adds dead slots, and the search start is reset so it stays in range.
    if (int(_particles.size()) != n) {
        _particles.resize(size_t(n));
        _next_slot = 0;
    }
    const bool turbulent = f.turbulence != 0.0f;
    if (turbulent) {
        if (!_noise) _noise = std::make_unique<Noise>(_noise_seed);
        _noise->set_frequency(1.0);
        _noise->set_octaves(2);
        // Metres per second times cells per metre gives noise cells. Adding this up step by step
        // keeps the field from jumping when the speed changes.
        _noise_time += delta * f.noise_speed * f.noise_frequency;
    }
    const Vector3 gravity_step = f.gravity * delta;
    int live = 0;
    for (auto& p : _particles) {
        if (!p.alive) continue;
        p.age += delta;
        if (p.age >= p.lifetime) {
            p.alive = false;
            continue;
        }
        ++live;
        // The particle's own motion, apart from what the air has given it.
        Vector3 own = p.velocity - p.drift;
        own += gravity_step;
        if (p.damping > 0.0f) {
            float speed = glm::length(own);
            // Damping takes off a fixed speed per second: 5 m/s with damping 2 over 0.5 s leaves
            // 4. Stopping at zero keeps it from reversing the motion.
            float ns = std::max(0.0f, speed - p.damping * delta);
            own = speed > 1e-6f ? own * (ns / speed) : own;
        }
        if (turbulent && p.influence > 0.0f) {
            // Three far-apart places of one 3D field, moving along the diagonal as it drifts.
            const Vector3 q = p.position * f.noise_frequency;
            const double t = _noise_time;
            const Vector3 air =
                f.turbulence * Vector3{float(_noise->get(q.x + t, q.y, q.z)),
                                       float(_noise->get(q.y + 37.0, q.z + t, q.x)),
                                       float(_noise->get(q.z + t, q.x + 71.0, q.y))};
            // Makes the pull independent of the step length. Influence 0.1 gives k = 0.1 over 1/30
            // s and 1 - 0.9 * 0.9 = 0.19 over 1/15 s, the same as two short steps toward an
            // unchanged air velocity.
            const float k = 1.0f - std::pow(1.0f - p.influence, delta * 30.0f);
            p.drift += (air - p.drift) * k;
        }
        p.velocity = own + p.drift;
        p.position += p.velocity * delta;
        p.angle += p.angular_velocity * delta;
    }
    // Switching emission on again starts a new cycle; switching a one-shot off mid-cycle ends it.
    if (emitting && !_was_emitting) {
        // Unlike restart, this leaves live particles flying and does not make a preprocess due
        // again.
        _cycle_time = 0.0f;
        _emitted = 0;
        _cycle_done = false;
        _finish_due = false;
    } else if (!emitting && _was_emitting && one_shot && !_cycle_done) {
        _cycle_done = true;
        _finish_due = true;
    }
    _was_emitting = emitting;
    if (emitting && n > 0 && !_cycle_done) {
        const float life = f.lifetime;
        _cycle_time += delta;
        // Births due by now: spread over (1 - explosiveness) of the lifetime.
        const float window = life * (1.0f - f.explosiveness);
        // The +1 makes the first birth due as soon as the cycle starts. With 8 particles, lifetime
        // 1 and explosiveness 0.5 the window is 0.5 s, so at 0.125 s floor(2) + 1 = 3 are due. A
        // window of 0 would divide by zero and means all at once.
        const int due =
            window <= 0.0f
                ? n
                : int(std::min(double(n), std::floor(double(_cycle_time) / window * n) + 1.0));
        int free = n - live;
        while (_emitted < due) {
            // With no free slot left, the birth overwrites the slot matching its number in the
            // cycle. The counters below depend on the slot's state before _spawn changes it.
            Particle& p = free > 0 ? _free_slot() : _particles[size_t(_emitted) % size_t(n)];
            if (!p.alive)
                --free;
            else
                --live;
            _spawn(p, f);
            // Adds 0 when _spawn rejected a non-finite position or velocity, so the finish check
            // does not wait for a particle that was never born.
            live += p.alive;
            ++_emitted;
        }
        if (_cycle_time >= life) {
            if (one_shot) {
                _cycle_done = true;
                _finish_due = true;
            } else {
                // Subtracting keeps the overshoot: with lifetime 1, a cycle time of 1.02 goes on
                // from 0.02, so the rhythm does not drift with the frame rate.
                _cycle_time -= life;
                _emitted = 0;
            }
        }
    }
    // Both emission flags drop together, so the next step sees no change of state, and they drop
    // before the signal, so a handler that calls restart does not have its new state overwritten
    // here.
    if (_finish_due && live == 0) {
        _finish_due = false;
        emitting = false;
        _was_emitting = false;
        finished.emit();
    }
}

int CPUParticles3D::get_alive_count() const {
    return int(std::count_if(_particles.begin(), _particles.end(),
                             [](const Particle& p) { return p.alive; }));
}

// Points must be in ascending t. Outside them the end values hold; between (0, 1) and (1, 0), t =
// 0.25 gives 0.75. Two points at the same t make a hard step, with the earlier value at t itself.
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

// Appends without clearing, so the caller empties the vectors between frames. A particle is
// skipped before anything is pushed, which keeps the entries of all the lists matched by index.
void CPUParticles3D::fill_instances(std::vector<glm::mat4>& transforms, std::vector<Color>& colors,
                                    std::vector<glm::vec4>* custom) const {
    const glm::mat4 g = local_coords ? get_global_transform() : glm::mat4(1.0f);
    for (const auto& p : _particles) {
        if (!p.alive) continue;
        const float t = p.age / p.lifetime;
        const float s = p.base_scale * sample_curve(scale_curve, t);
        if (!finite(s) || !finite(p.position)) continue;  // never a NaN vertex
        // The constructor puts s on the whole diagonal, w included; replacing the last column sets
        // the position and brings w back to 1.
        glm::mat4 m(s);
        m[3] = glm::vec4(p.position, 1.0f);
        transforms.push_back(local_coords ? g * m : m);
        const Color over = sample_ramp(color_ramp, t);
        const Color& born = p.color;
        colors.emplace_back(born.r * over.r, born.g * over.g, born.b * over.b,
                            born.a * over.a * sample_curve(alpha_curve, t));
        // The angle grows without wrapping during the simulation, so it is reduced here: 725
        // degrees is passed on as 5, in radians.
        if (custom) custom->emplace_back(glm::radians(std::fmod(p.angle, 360.0f)), t, 0.0f, 0.0f);
    }
}

}  // namespace engine

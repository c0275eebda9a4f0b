#pragma once
// CPUParticles3D: an emitter simulated on the CPU each frame and drawn as instances of one mesh
// (a camera-facing quad unless set), from a process description.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/3d/mesh.h"
#include "engine/3d/visual_instance_3d.h"
#include "engine/core/noise.h"
#include "engine/core/rng.h"
#include "engine/core/signal.h"

namespace engine {

class StandardMaterial3D;

class CPUParticles3D : public GeometryInstance3D {
    ENGINE_NODE_KIND(CPUParticles3D, CPU_PARTICLES_3D)

public:
    struct Particle {
        Vector3 position{0.0f};  // world space, or the emitter's space when local_coords
        Vector3 velocity{0.0f};
        float age = 0.0f;
        float lifetime = 1.0f;
        float base_scale = 1.0f;
        float damping = 0.0f;
        float angle = 0.0f;             // degrees about the view axis, when drawn as a billboard
        float angular_velocity = 0.0f;  // degrees per second
        // The share of velocity the turbulence's air has given it so far, and how readily it
        // follows that air (0..1).
        Vector3 drift{0.0f};
        float influence = 0.0f;
        // Drawn once at birth from color_initial_ramp.
        Color color{1.0f, 1.0f, 1.0f, 1.0f};
        bool alive = false;
    };

    enum EmissionShape { EMISSION_POINT, EMISSION_SPHERE, EMISSION_BOX };
    // No more particles than this per emitter; a larger amount is cut with a warning.
    static constexpr int MAX_AMOUNT = 100000;

    CPUParticles3D();
    explicit CPUParticles3D(std::string name);

    // --- process description ---------------------------------------------------------------------
    // A value that is not a finite number warns once per emitter and its default is used.
    // Off lets the live particles finish; on again starts a new cycle.
    bool emitting = true;
    int amount = 8;
    float lifetime = 1.0f;
    bool one_shot = false;
    // 0 spreads births over the lifetime; 1 emits the whole cycle at once.
    float explosiveness = 0.0f;
    // false: particles stay where they were born in the world when the emitter moves.
    bool local_coords = false;
    Vector3 direction{1.0f, 0.0f, 0.0f};
    float spread = 45.0f;  // degrees around direction
    // A negative speed flies against the drawn direction.
    float initial_velocity_min = 0.0f;
    float initial_velocity_max = 0.0f;
    Vector3 gravity{0.0f, -9.8f, 0.0f};
    float scale_amount_min = 1.0f;
    float scale_amount_max = 1.0f;
    // Scale over the particle's life, (t in 0..1, factor) points joined linearly; empty is 1.
    std::vector<std::pair<float, float>> scale_curve;
    float damping_min = 0.0f;
    float damping_max = 0.0f;
    // Where particles are born around the emitter's origin. A sphere of radius 0 is the origin
    // itself, so setting the radius alone is enough for a sphere.
    EmissionShape emission_shape = EMISSION_SPHERE;
    float emission_sphere_radius = 0.0f;
    Vector3 emission_box_extents{1.0f};  // half extents
    // Seconds simulated at once when emission starts (and on restart), in fixed steps of 1/30 s
    // before the first real one, so an emitter appears already full (a sky of snow); at most 60.
    float preprocess = 0.0f;
    // The angle at birth and its change, in degrees and degrees per second.
    float angle_min = 0.0f;
    float angle_max = 0.0f;
    float angular_velocity_min = 0.0f;
    float angular_velocity_max = 0.0f;
    // Turbulence: moving air, a smooth 3D noise velocity field of up to `strength` m/s per
    // axis whose features are `noise_scale` metres across and which drifts at `speed` m/s. Each
    // particle draws an influence in [influence_min, influence_max] (0..1) at birth: every
    // 1/30 s the air's share of its velocity moves that fraction of the way toward the field's
    // velocity where it is, on top of what gravity and damping do (so a flake keeps falling
    // while the air sways it). Off at strength 0.
    float turbulence_strength = 0.0f;
    float turbulence_noise_scale = 1.0f;
    float turbulence_speed = 0.5f;
    float turbulence_influence_min = 0.1f;
    float turbulence_influence_max = 0.1f;
    // A particle's colour: one drawn at birth from color_initial_ramp (at a random offset),
    // times color_ramp at its life fraction, its alpha times alpha_curve there (fade in, hold,
    // fade out). Stops are (offset 0..1, value); empty ones are white and 1.
    std::vector<std::pair<float, Color>> color_initial_ramp;
    std::vector<std::pair<float, Color>> color_ramp;
    std::vector<std::pair<float, float>> alpha_curve;
    // Bound used for culling, in the emitter's space.
    AABB visibility_aabb{Vector3(-4.0f), Vector3(8.0f)};

    void set_mesh(MeshRef mesh) { _mesh = std::move(mesh); }
    // The mesh drawn per particle: the one set, else a 1 m quad facing +z.
    MeshRef get_mesh() const;
    // What particles without a material of their own are drawn with: camera-facing, unshaded,
    // coloured by the ramp, blended.
    static MaterialRef default_material();
    // A new lit material for particles (weather): camera-facing at each particle's scale and
    // angle, the instance colour as albedo, alpha-blended, both faces drawn, shaded by the
    // scene's lights. Each call makes one the caller may change (roughness, emission).
    static std::shared_ptr<StandardMaterial3D> lit_material();
    void set_seed(uint64_t seed);

    // Starts a fresh cycle (all particles cleared), preprocess included.
    void restart();
    // Advances the simulation; called by _process, and by tests directly. A step of 0 runs only
    // a preprocess that is due.
    void step(float delta);
    int get_alive_count() const;
    const std::vector<Particle>& particles() const { return _particles; }
    // World transforms and colours of the live particles, for drawing; `custom`, when given,
    // receives (angle in radians, life fraction 0..1, 0, 0) each, the INSTANCE_CUSTOM a
    // billboard turns by.
    void fill_instances(std::vector<glm::mat4>& transforms, std::vector<Color>& colors,
                        std::vector<glm::vec4>* custom = nullptr) const;

    static float sample_curve(const std::vector<std::pair<float, float>>& curve, float t);
    static Color sample_ramp(const std::vector<std::pair<float, Color>>& ramp, float t);

    // The visibility box (the default one while it holds a bad number).
    AABB get_aabb() const override;

    // Once, when a one-shot cycle has ended and its last particle died.
    Signal<> finished;

protected:
    void _process(double delta) override;

private:
    struct StepState;  // what a step works out once for all its particles
    void _prepare(StepState& f);
    void _advance(float delta);
    void _spawn(Particle& p, const StepState& f);
    Particle& _free_slot();
    void _warn_once(const char* what);

    std::vector<Particle> _particles;
    Rng _rng;
    // Made at the first turbulent step: seeding its tables costs more than most bursts' lives.
    std::unique_ptr<Noise> _noise;
    uint64_t _noise_seed = 0;
    MeshRef _mesh;
    float _cycle_time = 0.0f;
    float _noise_time = 0.0f;
    int _emitted = 0;  // in this cycle
    size_t _next_slot = 0;
    bool _cycle_done = false;
    bool _was_emitting = true;
    bool _preprocess_due = true;
    // A one-shot cycle ended (or was stopped): `finished` is due once the last particle dies.
    bool _finish_due = false;
    bool _warned = false;
};

}  // namespace engine

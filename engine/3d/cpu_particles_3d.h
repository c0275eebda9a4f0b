#pragma once
// CPUParticles3D: an emitter simulated on the CPU each frame and drawn as instances of one mesh
// (a camera-facing quad unless set), from a process description.

#include <cstdint>
#include <utility>
#include <vector>

#include "engine/3d/mesh.h"
#include "engine/3d/visual_instance_3d.h"
#include "engine/core/rng.h"
#include "engine/core/signal.h"

namespace engine {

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
        bool alive = false;
    };

    CPUParticles3D();
    explicit CPUParticles3D(std::string name);

    // --- process description ---------------------------------------------------------------------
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
    float initial_velocity_min = 0.0f;
    float initial_velocity_max = 0.0f;
    Vector3 gravity{0.0f, -9.8f, 0.0f};
    float scale_amount_min = 1.0f;
    float scale_amount_max = 1.0f;
    // Scale over the particle's life, (t in 0..1, factor) points joined linearly; empty is 1.
    std::vector<std::pair<float, float>> scale_curve;
    float damping_min = 0.0f;
    float damping_max = 0.0f;
    // Births inside a sphere of this radius (0: at the emitter's origin).
    float emission_sphere_radius = 0.0f;
    // Colour over life, (offset 0..1, colour) stops; empty is white.
    std::vector<std::pair<float, Color>> color_ramp;
    // Bound used for culling, in the emitter's space.
    AABB visibility_aabb{Vector3(-4.0f), Vector3(8.0f)};

    void set_mesh(MeshRef mesh) { _mesh = std::move(mesh); }
    // The mesh drawn per particle: the one set, else a 1 m quad facing +z.
    MeshRef get_mesh() const;
    // What particles without a material of their own are drawn with: camera-facing, unshaded,
    // coloured by the ramp, blended.
    static MaterialRef default_material();
    void set_seed(uint64_t seed) { _rng.set_seed(seed); }

    // Starts a fresh cycle (all particles cleared).
    void restart();
    // Advances the simulation; called by _process, and by tests directly.
    void step(float delta);
    int get_alive_count() const;
    const std::vector<Particle>& particles() const { return _particles; }
    // World transforms and colours of the live particles, for drawing.
    void fill_instances(std::vector<glm::mat4>& transforms, std::vector<Color>& colors) const;

    static float sample_curve(const std::vector<std::pair<float, float>>& curve, float t);
    static Color sample_ramp(const std::vector<std::pair<float, Color>>& ramp, float t);

    AABB get_aabb() const override { return visibility_aabb; }

    // Once, when a one-shot cycle has ended and its last particle died.
    Signal<> finished;

protected:
    void _process(double delta) override;

private:
    void _spawn(Particle& p);

    std::vector<Particle> _particles;
    Rng _rng;
    MeshRef _mesh;
    float _cycle_time = 0.0f;
    int _emitted = 0;  // in this cycle
    bool _cycle_done = false;
};

}  // namespace engine

// The 3D pass: the scene walk on the CPU (no GL), and whole frames of the development field
// zone and of instanced crowds on the machine's GL (Mesa llvmpipe under Xvfb in CI). Frames
// need a display; without one those benchmarks report an error and the walk still runs.

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include <glm/gtc/matrix_transform.hpp>

#include "bench/ventana.h"
#include "engine/3d/cpu_particles_3d.h"
#include "engine/3d/light_3d.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/multi_mesh_instance_3d.h"
#include "engine/3d/primitive_meshes.h"
#include "engine/3d/render_list.h"
#include "engine/3d/standard_material_3d.h"
#include "engine/core/log.h"
#include "engine/gfx/view_3d_settings.h"
#include "engine/io/paths.h"
#include "engine/platform/sdl_display.h"
#include "engine/render/render_3d.h"
#include "engine/render/renderer.h"
#include "engine/scene/scene_tree.h"
#include "world/scenery/terreno.h"
#include "world/scenery/vista_suelo.h"

using namespace engine;

namespace {

// 5,000 boxes on a 100 x 50 grid in front of a camera, a quarter of them outside its view.
std::unique_ptr<Node3D> crowd_of_meshes(int n) {
    auto root = std::make_unique<Node3D>("root");
    auto mesh =
        PrimitiveMeshes::mesh(PrimitiveMeshes::box(Vector3(0.8f)), StandardMaterial3D::create());
    for (int i = 0; i < n; ++i) {
        auto* m = root->add_child<MeshInstance3D>("m");
        m->set_mesh(mesh);
        m->set_position({float(i % 100) - 50.0f, 0.0f, -float(i / 100) * 2.0f - 2.0f});
    }
    auto* cam = root->add_child<Camera3D>("cam");
    cam->set_position({0, 20, 10});
    cam->look_at({0, 0, -40});
    cam->make_current();
    return root;
}

void BM_SceneWalk(benchmark::State& state) {
    auto root = crowd_of_meshes(int(state.range(0)));
    RenderList list;
    for (auto _ : state) {
        list.build(root.get(), {1280, 720});
        benchmark::DoNotOptimize(list.opaque.data());
    }
    state.counters["drawn"] = double(list.opaque.size());
    state.counters["culled"] = double(list.stats.instances_culled);
}
BENCHMARK(BM_SceneWalk)->Arg(5000)->Unit(benchmark::kMicrosecond);

void run_frames(benchmark::State& state, SceneTree& tree) {
    Renderer* r = bench::renderer("render3d bench");
    if (!r) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    r->render_frame(tree);  // uploads and shader builds stay out of the timing
    glFinish();
    for (auto _ : state) {
        r->render_frame(tree);
        glFinish();
    }
    Render3D::Stats s = Render3D::last_frame_stats();
    state.counters["draw_calls"] = double(s.draw_calls);
    state.counters["triangles"] = double(s.triangles);
    state.counters["instances"] = double(s.instances);
    state.counters["lights_left_out"] = double(s.lights_left_out);
}

void BM_FieldZoneFrame(benchmark::State& state) {
    if (!bench::renderer("render3d bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    SceneTree tree;
    LogCapture quiet;
    auto* vista = static_cast<tolvane::VistaSuelo*>(
        tree.root()->add_child(std::make_unique<tolvane::VistaSuelo>("campos")));
    if (state.range(0) == 1) {
        const auto& t = *vista->terreno();
        vista->camara_de_juego(t.ox() + t.size().x * 0.5f, t.oz() + t.size().y * 0.5f);
    }
    run_frames(state, tree);
}
// CPU time of frames counts every thread of the process: llvmpipe rasterises on its own
// threads, so that column is the drawing's whole cost, apart from other load on the machine.
// Arg 0: the development view of the whole field; arg 1: the game's camera over its centre.
BENCHMARK(BM_FieldZoneFrame)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

void BM_InstancedCrowdFrame(benchmark::State& state) {
    if (!bench::renderer("render3d bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    SceneTree tree;
    const int n = int(state.range(0));
    auto mm = std::make_shared<MultiMesh>();
    mm->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::capsule(0.3f, 1.8f, 12, 4),
                                       StandardMaterial3D::create()));
    mm->set_instance_count(n);
    for (int i = 0; i < n; ++i)
        mm->set_instance_transform(
            i, glm::translate(glm::mat4(1.0f),
                              Vector3(float(i % 100) - 50.0f, 0.9f, -float(i / 100) - 5.0f)));
    auto* root = tree.root()->add_child<Node3D>("scene");
    root->add_child<MultiMeshInstance3D>("crowd")->set_multimesh(mm);
    auto* sun = root->add_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    sun->set_rotation_degrees({-50, 30, 0});
    auto* cam = root->add_child<Camera3D>("cam");
    cam->set_position({0, 15, 10});
    cam->look_at({0, 0, -30});
    cam->make_current();
    run_frames(state, tree);
}
// The same crowd as separate mesh nodes (props placed one by one): the renderer batches them.
void BM_MeshCrowdFrame(benchmark::State& state) {
    if (!bench::renderer("render3d bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    SceneTree tree;
    auto* root = tree.root()->add_child(crowd_of_meshes(int(state.range(0))));
    auto* sun = root->add_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    sun->set_rotation_degrees({-50, 30, 0});
    run_frames(state, tree);
}
BENCHMARK(BM_MeshCrowdFrame)
    ->Arg(100)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The crowd of mesh nodes with an overlay on each (a hit flash on every body): arg 1 is 0 for
// none, 1 for an additive unshaded overlay, 2 for the same grown 0.008 m (a glow shell).
void BM_OverlayCrowdFrame(benchmark::State& state) {
    if (!bench::renderer("render3d bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    SceneTree tree;
    auto* root = tree.root()->add_child(crowd_of_meshes(int(state.range(0))));
    auto* sun = root->add_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    sun->set_rotation_degrees({-50, 30, 0});
    auto flash = StandardMaterial3D::create();
    flash->unshaded = true;
    flash->blend_mode = Material::BLEND_ADD;
    flash->albedo_color = Color(1.0f, 0.95f, 0.85f, 0.5f);
    flash->grow = state.range(1) == 2;
    flash->grow_amount = 0.008f;
    if (state.range(1) > 0)
        for (int i = 0; i < root->get_child_count(); ++i)
            if (auto* m = root->get_child(i)->as<MeshInstance3D>()) m->set_material_overlay(flash);
    run_frames(state, tree);
}
BENCHMARK(BM_OverlayCrowdFrame)
    ->Args({1000, 0})
    ->Args({1000, 1})
    ->Args({1000, 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

BENCHMARK(BM_InstancedCrowdFrame)
    ->Arg(100)
    ->Arg(5000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The crowd of 1,000 mesh nodes under omni lamps wide enough to reach every box, so each draw
// shades arg lamps (0, 4 or 8: the most a draw takes) besides the sun.
void BM_LitCrowdFrame(benchmark::State& state) {
    if (!bench::renderer("render3d bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    SceneTree tree;
    auto* root = tree.root()->add_child(crowd_of_meshes(1000));
    auto* sun = root->add_child<DirectionalLight3D>("sun");
    sun->shadow_enabled = true;
    sun->set_rotation_degrees({-50, 30, 0});
    for (int i = 0; i < int(state.range(0)); ++i) {
        auto* lamp = root->add_child<OmniLight3D>("lamp");
        lamp->range = 200.0f;
        lamp->energy = 0.3f;
        lamp->set_position({float(i % 4) * 20.0f - 30.0f, 4.0f, -float(i / 4) * 10.0f - 5.0f});
    }
    run_frames(state, tree);
}
BENCHMARK(BM_LitCrowdFrame)
    ->Arg(0)
    ->Arg(4)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The field zone under the game camera with a hub's lighting: arg lamps (0 or 40, range 9 m)
// scattered over 96 m around its centre, and props as the zone map places them, one multimesh
// per model part and 32 m chunk (three models, 24 props a chunk, casting shadows). Each run of
// the ground and each chunk takes the lamps beside it; lights_left_out counts what a draw had
// to leave out of its eight.
void BM_HubFrame(benchmark::State& state) {
    if (!bench::renderer("render3d bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    LogCapture quiet;
    bench::Campo campo;
    const auto& t = *campo.vista->terreno();
    const Vector3 c = campo.centro;
    const MeshRef models[] = {
        PrimitiveMeshes::mesh(PrimitiveMeshes::box({1.2f, 1.0f, 0.8f}),
                              StandardMaterial3D::create()),
        PrimitiveMeshes::mesh(PrimitiveMeshes::cylinder(0.3f, 0.4f, 2.0f, 12),
                              StandardMaterial3D::create()),
        PrimitiveMeshes::mesh(PrimitiveMeshes::sphere(0.6f, 12, 6), StandardMaterial3D::create())};
    uint32_t seed = 12345;
    auto rnd = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        return float(seed >> 8) / float(1 << 24);
    };
    for (int ci = -2; ci < 2; ++ci)
        for (int ck = -2; ck < 2; ++ck)
            for (const MeshRef& model : models) {
                auto mm = std::make_shared<MultiMesh>();
                mm->set_mesh(model);
                mm->set_instance_count(8);
                for (int i = 0; i < 8; ++i) {
                    const float x = c.x + (float(ci) + rnd()) * 32.0f;
                    const float z = c.z + (float(ck) + rnd()) * 32.0f;
                    mm->set_instance_transform(
                        i, glm::translate(glm::mat4(1.0f), Vector3(x, float(t.altura(x, z)), z)));
                }
                campo.carga->add_child<MultiMeshInstance3D>("trozo")->set_multimesh(mm);
            }
    for (int i = 0; i < int(state.range(0)); ++i) {
        auto* lamp = campo.carga->add_child<OmniLight3D>("farol");
        lamp->range = 9.0f;
        lamp->energy = 1.5f;
        lamp->color = Color(1.0f, 0.7f, 0.4f);
        const float x = c.x + (rnd() - 0.5f) * 96.0f, z = c.z + (rnd() - 0.5f) * 96.0f;
        lamp->set_position({x, float(t.altura(x, z)) + 2.5f, z});
    }
    campo.vista->camara_de_juego(c.x, c.z);
    run_frames(state, campo.tree);
}
BENCHMARK(BM_HubFrame)
    ->Arg(0)
    ->Arg(40)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// The field zone under the game camera at 1280x720 with the 3D view's costly settings: arg 0
// samples per pixel (0 or 4), arg 1 ambient occlusion (0 off, 1 on), arg 2 the render scale
// in percent (100, or 80 as on phones).
void BM_ViewQualityFrame(benchmark::State& state) {
    if (!bench::renderer("render3d bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    LogCapture quiet;
    bench::Campo campo;
    campo.vista->entorno()->ssao_enabled = state.range(1) != 0;
    campo.vista->camara_de_juego(campo.centro.x, campo.centro.z);
    View3DSettings::set({int(state.range(0)), float(state.range(2)) / 100.0f});
    run_frames(state, campo.tree);
    state.counters["samples"] = double(Render3D::last_frame_stats().samples);
    View3DSettings::set({});
}
BENCHMARK(BM_ViewQualityFrame)
    ->Args({0, 0, 100})
    ->Args({4, 0, 100})
    ->Args({0, 1, 100})
    ->Args({4, 1, 100})
    ->Args({0, 0, 80})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime();

// Falling snow as the weather lays it: 700 lit billboards in a 44 m box over the camera,
// stirred by turbulence, with the sun and four lamps. Frame: its drawing (the particles still);
// step: one 1/60 s of simulation on the CPU.
CPUParticles3D* weather(Node* root) {
    auto* snow = root->add_child<CPUParticles3D>("Caida");
    snow->amount = 700;
    snow->lifetime = 10.0f;
    snow->preprocess = 10.0f;
    snow->emission_shape = CPUParticles3D::EMISSION_BOX;
    snow->emission_box_extents = {22.0f, 1.0f, 22.0f};
    snow->direction = {1.0f, -0.3f, 0.4f};
    snow->spread = 25.0f;
    snow->initial_velocity_min = 0.3f;
    snow->initial_velocity_max = 0.8f;
    snow->gravity = {0.25f, -1.1f, 0.1f};
    snow->scale_amount_min = 0.6f;
    snow->scale_amount_max = 1.2f;
    snow->turbulence_strength = 0.6f;
    snow->turbulence_noise_scale = 4.0f;
    snow->turbulence_influence_min = 0.05f;
    snow->turbulence_influence_max = 0.15f;
    snow->color_initial_ramp = {{0.0f, Color(0.92f, 0.95f, 1.0f)}, {1.0f, Color(1, 1, 1)}};
    snow->alpha_curve = {{0.0f, 0.0f}, {0.1f, 1.0f}, {0.85f, 1.0f}, {1.0f, 0.0f}};
    snow->visibility_aabb = AABB{Vector3(-30, -20, -30), Vector3(60, 30, 60)};
    snow->set_mesh(PrimitiveMeshes::mesh(PrimitiveMeshes::quad({0.07f, 0.07f})));
    auto m = CPUParticles3D::lit_material();
    m->roughness = 0.9f;
    snow->set_material_override(m);
    snow->set_position({0, 12, 0});
    snow->set_seed(5);
    snow->step(1.0f / 60.0f);
    return snow;
}

void BM_WeatherFrame(benchmark::State& state) {
    if (!bench::renderer("render3d bench")) {
        state.SkipWithError("no display for a GL context");
        return;
    }
    SceneTree tree;
    auto* root = tree.root()->add_child<Node3D>("scene");
    auto* sun = root->add_child<DirectionalLight3D>("sun");
    sun->set_rotation_degrees({-50, 30, 0});
    for (int i = 0; i < 4; ++i) {
        auto* lamp = root->add_child<OmniLight3D>("lamp");
        lamp->range = 30.0f;
        lamp->set_position({float(i) * 10.0f - 15.0f, 6.0f, -10.0f});
    }
    weather(root);
    auto* cam = root->add_child<Camera3D>("cam");
    cam->set_position({0, 2, 6});
    cam->look_at({0, 4, -10});
    cam->make_current();
    run_frames(state, tree);
}
BENCHMARK(BM_WeatherFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void BM_WeatherStep(benchmark::State& state) {
    Node3D root("root");
    CPUParticles3D* snow = weather(&root);
    for (auto _ : state) snow->step(1.0f / 60.0f);
    state.counters["alive"] = double(snow->get_alive_count());
}
BENCHMARK(BM_WeatherStep)->Unit(benchmark::kMicrosecond);

}  // namespace

#include "world/actors/cuerpo_modelos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

#include "engine/3d/mesh.h"
#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/3d/skeleton_3d.h"
#include "engine/core/log.h"
#include "engine/io/paths.h"
#include "engine/io/resource_loader.h"
#include "tests/support/test_env.h"
#include "tests/support/threaded_load.h"

using engine::AABB;
using engine::MeshInstance3D;
using engine::Node3D;
using engine::Vector3;
using tolvane::CuerpoModelos;

namespace {

// A mesh spanning the box from `lo` to `hi`.
engine::MeshRef caja_malla(Vector3 lo, Vector3 hi) {
    auto m = engine::Mesh::create("caja");
    engine::MeshArrays a;
    a.positions = {lo, {hi.x, lo.y, lo.z}, hi};
    m->add_surface(std::move(a));
    return m;
}

void esperar_caja(const AABB& b, Vector3 lo, Vector3 hi) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(b.position[i], lo[i], 1e-5f) << "eje " << i;
        EXPECT_NEAR(b.end()[i], hi[i], 1e-5f) << "eje " << i;
    }
}

TEST(CuerpoModelosTest, AMissingFileIsTriedOnceAndALoadedOneIsShared) {
    int cargas = 0;
    auto modelo = std::make_shared<const engine::SceneTemplate>();
    CuerpoModelos::fijar_cargador([&](const std::string& ruta) -> CuerpoModelos::Escena {
        ++cargas;
        return ruta == "res://prueba/hay.glb" ? modelo : nullptr;
    });
    EXPECT_EQ(CuerpoModelos::escena("res://prueba/falta.glb"), nullptr);
    EXPECT_EQ(CuerpoModelos::escena("res://prueba/falta.glb"), nullptr);
    EXPECT_EQ(cargas, 1);
    EXPECT_EQ(CuerpoModelos::escena("res://prueba/hay.glb"), modelo);
    EXPECT_EQ(CuerpoModelos::escena("res://prueba/hay.glb"), modelo);
    EXPECT_EQ(cargas, 2);
    CuerpoModelos::fijar_cargador(nullptr);
    EXPECT_EQ(CuerpoModelos::escena("res://prueba/hay.glb"), modelo);  // the cache outlives it
    EXPECT_EQ(CuerpoModelos::escena("res://prueba/otro.glb"), nullptr);
}

// Without a loader of its own the cache reads through the resource loader: a model preloaded in
// the background is the one it hands out, and a missing file is null, warned about once.
TEST(CuerpoModelosTest, WithoutALoaderModelsComeFromTheResourceLoader) {
    CuerpoModelos::fijar_cargador(nullptr);
    engine::SceneTemplate::register_formats();  // as the program does at start
    engine::Paths::set_res_root(test_support::source_dir() / "assets");
    engine::LogCapture log;
    const std::string jugador = "res://personajes/clerigo_m.glb";
    ASSERT_TRUE(engine::ResourceLoader::load_threaded_request(jugador));
    ASSERT_EQ(test_support::wait_for_load(jugador),
              engine::ResourceLoader::ThreadLoadStatus::LOADED);
    auto precargado = engine::ResourceLoader::load_threaded_get<engine::SceneTemplate>(jugador);
    ASSERT_TRUE(precargado);
    EXPECT_EQ(CuerpoModelos::escena(jugador), precargado);
    EXPECT_FALSE(CuerpoModelos::escena(jugador)->empty());
    EXPECT_TRUE(log.warnings().empty());

    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(CuerpoModelos::escena("res://personajes/nadie.glb"), nullptr);
    EXPECT_EQ(log.warnings().size(), 1u);
    engine::Paths::set_res_root({});
}

TEST(CuerpoModelosTest, NoMeshBelowGivesAnEmptyBoxAtTheOrigin) {
    Node3D raiz;
    raiz.add_child<Node3D>()->set_position({5, 5, 5});
    raiz.add_child<MeshInstance3D>()->set_position({3, 0, 0});                  // no mesh
    raiz.add_child<MeshInstance3D>()->set_mesh(engine::Mesh::create("vacia"));  // no surface
    esperar_caja(CuerpoModelos::_caja(&raiz), {0, 0, 0}, {0, 0, 0});

    // The node itself is left out, even when it is the only mesh.
    MeshInstance3D sola;
    sola.set_mesh(caja_malla({-1, 0, -1}, {1, 2, 1}));
    esperar_caja(CuerpoModelos::_caja(&sola), {0, 0, 0}, {0, 0, 0});

    engine::LogCapture log;
    esperar_caja(CuerpoModelos::_caja(nullptr), {0, 0, 0}, {0, 0, 0});
    EXPECT_EQ(log.warnings().size(), 1u);
}

TEST(CuerpoModelosTest, BoxesAreCarriedThroughNestedTransformsButNotTheGivenNode) {
    Node3D raiz;
    raiz.set_scale({10, 10, 10});  // its own transform does not count
    auto* uno = raiz.add_child<MeshInstance3D>();
    uno->set_mesh(caja_malla({-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f}));
    esperar_caja(CuerpoModelos::_caja(&raiz), {-0.5f, 0, -0.5f}, {0.5f, 1, 0.5f});

    // A scaled and moved branch, a plain node in between, and a quarter turn at the mesh.
    auto* rama = raiz.add_child<Node3D>();
    rama->set_position({0, 1, 0});
    rama->set_scale({2, 2, 2});
    auto* medio = rama->add_child<engine::Node>();
    auto* dos = medio->add_child<MeshInstance3D>();
    dos->set_position({1, 0, 0});
    dos->set_rotation_degrees({0, 90, 0});
    dos->set_mesh(caja_malla({0, 0, 0}, {1, 1, 0.25f}));
    // The mesh's x runs along -z after the turn; then doubled and raised by 1.
    esperar_caja(CuerpoModelos::_caja(&raiz), {-0.5f, 0, -2}, {2.5f, 3, 0.5f});
}

TEST(CuerpoModelosTest, ASkinnedMeshIsBoundedAtRestWhateverThePose) {
    Node3D raiz;
    auto* esqueleto = raiz.add_child<engine::Skeleton3D>();
    int cadera = esqueleto->add_bone("cadera", -1, engine::Transform3D(1.0f));
    auto* piel = esqueleto->add_child<MeshInstance3D>();
    piel->set_mesh(caja_malla({-0.3f, 0, -0.2f}, {0.3f, 1.8f, 0.2f}));
    esqueleto->set_bone_pose_position(cadera, {0, 5, 0});
    esperar_caja(CuerpoModelos::_caja(&raiz), {-0.3f, 0, -0.2f}, {0.3f, 1.8f, 0.2f});
}

TEST(CuerpoModelosTest, ANonFiniteTransformLeavesItsMeshOutWithAWarning) {
    Node3D raiz;
    raiz.add_child<MeshInstance3D>()->set_mesh(caja_malla({0, 0, 0}, {1, 1, 1}));
    auto* mala = raiz.add_child<MeshInstance3D>();
    mala->set_name("mala");
    mala->set_position({std::numeric_limits<float>::quiet_NaN(), 0, 0});
    mala->set_mesh(caja_malla({0, 0, 0}, {1, 1, 1}));
    engine::LogCapture log;
    esperar_caja(CuerpoModelos::_caja(&raiz), {0, 0, 0}, {1, 1, 1});
    ASSERT_EQ(log.warnings().size(), 1u);
    EXPECT_NE(log.warnings()[0].find("mala"), std::string::npos);
}

}  // namespace

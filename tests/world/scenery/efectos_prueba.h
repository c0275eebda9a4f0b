#pragma once
// What every test of the effect libraries starts from: the configuration service on a headless
// tree, an effect parent "Escena" under its root, the library's generator seeded, and frames of a
// fixed step on the manual clock.

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/clock.h"
#include "tests/core/core_fixture.h"
#include "world/scenery/efectos.h"
#include "world/scenery/efectos_jefe.h"

namespace prueba {

constexpr float NAN_F = std::numeric_limits<float>::quiet_NaN();
constexpr float INF_F = std::numeric_limits<float>::infinity();

// Every node below `n` of type T, depth first.
template <typename T>
std::vector<T*> todos(engine::Node* n) {
    std::vector<T*> fuera;
    std::function<void(engine::Node*)> ver = [&](engine::Node* x) {
        if (auto* t = dynamic_cast<T*>(x)) fuera.push_back(t);
        for (engine::Node* h : x->get_children()) ver(h);
    };
    ver(n);
    return fuera;
}

class EfectosFixture : public CoreFixture {
protected:
    explicit EfectosFixture(double paso = 1.0 / 60.0) : _paso(paso) {}

    void SetUp() override {
        CoreFixture::SetUp();
        empezar({});
    }
    void TearDown() override {
        tolvane::EfectosJefe::suelo.reset();
        CoreFixture::TearDown();
    }
    // The services under the given options (touch mode: {"--tactil"}) and a fresh "Escena".
    void empezar(std::vector<std::string> opts, uint64_t semilla = 7) {
        tree.reset();
        options(std::move(opts));
        start_config();
        escena = tree->root()->add_child<engine::Node3D>("Escena");
        tolvane::Efectos::_azar().set_seed(semilla);
        paso();
    }
    // One frame of the fixed step.
    void paso() {
        engine::Clock::advance(_paso);
        tree->frame(_paso);
        ahora += _paso;
    }
    // Frames until `s` more seconds have gone by, calling `mirar` after each.
    void pasar(double s, const std::function<void()>& mirar = {}) {
        const double fin = ahora + s - 1e-9;
        while (ahora < fin) {
            paso();
            if (mirar) mirar();
        }
    }
    // The mesh children of `n` (what an effect has drawn under it).
    static std::vector<engine::MeshInstance3D*> mallas(engine::Node3D* n) {
        std::vector<engine::MeshInstance3D*> m;
        for (engine::Node* c : n->get_children())
            if (auto* mi = c->as<engine::MeshInstance3D>()) m.push_back(mi);
        return m;
    }
    engine::Node3D* escena = nullptr;
    double ahora = 0.0;

private:
    double _paso;
};

}  // namespace prueba

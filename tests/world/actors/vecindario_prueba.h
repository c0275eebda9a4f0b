#pragma once
// The town crowd on a headless tree under the manual clock: the configuration service with the
// options a test gives, bodies that only record what the crowd asks of them, a stand-in player
// node and frames of a fixed step. VecindarioPrueba reaches the crowd's people to script them.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/3d/node_3d.h"
#include "engine/core/clock.h"
#include "engine/core/log.h"
#include "tests/core/core_fixture.h"
#include "world/actors/vecindario.h"
#include "world/scenery/terreno.h"

namespace tolvane {

struct VecindarioPrueba {
    static std::vector<Vecindario::Persona>& personas(Vecindario& v) { return v._personas; }
    static void mover(Vecindario& v, Vecindario::Persona& p, double dt) { v._mover(p, dt); }
};

}  // namespace tolvane

namespace prueba {

using engine::Array;
using engine::Dictionary;
using tolvane::Vecindario;
using Tipo = Vecindario::Tipo;

// What one stub body was asked: its model, every gesture and every state in order.
struct Registro {
    std::string modelo;
    std::vector<std::string> gestos;
    std::vector<std::pair<std::string, double>> estados;
};

class CuerposGrabados : public Vecindario::Cuerpos {
public:
    explicit CuerposGrabados(std::map<const engine::Node3D*, Registro>& r) : _r(r) {}
    engine::Node3D* crear(engine::Node3D* padre, const std::string& modelo) override {
        auto* n = padre->add_child<engine::Node3D>(modelo);
        _r[n].modelo = modelo;
        return n;
    }
    void gesto(engine::Node3D* c, std::string_view g) override { _r[c].gestos.emplace_back(g); }
    void estado(engine::Node3D* c, std::string_view e, double v) override {
        _r[c].estados.emplace_back(std::string(e), v);
    }

private:
    std::map<const engine::Node3D*, Registro>& _r;
};

inline Array par(double x, double z) {
    return Array{x, z};
}

class VecindarioFixture : public CoreFixture {
protected:
    static constexpr double PASO = 1.0 / 60.0;

    void SetUp() override {
        CoreFixture::SetUp();
        empezar({});
    }
    // The services under `opts` ({"--tactil"}, {"--diag-vecinos"}), a fresh scene and player.
    void empezar(std::vector<std::string> opts) {
        registros.clear();
        tree.reset();
        options(std::move(opts));
        start_config();
        escena = tree->root()->add_child<engine::Node3D>("Escena");
        yo = escena->add_child<engine::Node3D>("Yo");
        ahora = 0.0;
    }
    // A crowd seeded with `semilla`, built on `suelo` from `red`.
    Vecindario* montar(const Dictionary& red, uint64_t semilla = 7) {
        auto* v = escena->add_child<Vecindario>();
        v->fijar_cuerpos(std::make_unique<CuerposGrabados>(registros));
        v->azar().set_seed(semilla);
        v->montar(suelo, yo, red);
        return v;
    }
    void paso(double dt = PASO) {
        engine::Clock::advance(dt);
        tree->frame(dt);
        ahora += dt;
    }
    void pasar(double s, const std::function<void()>& mirar = {}) {
        const double fin = ahora + s - 1e-9;
        while (ahora < fin) {
            paso();
            if (mirar) mirar();
        }
    }
    void poner_jugador(double x, double z) { yo->set_position(engine::Vector3(x, 0.0, z)); }
    Registro& de(const Vecindario::Persona& p) { return registros[p.cuerpo]; }
    static int cuantos(const Vecindario& v, Tipo t) {
        int n = 0;
        for (const auto& p : v.personas()) n += p.tipo == t;
        return n;
    }

    engine::LogCapture logs;
    std::map<const engine::Node3D*, Registro> registros;
    std::shared_ptr<const tolvane::Terreno> suelo = tolvane::Terreno::cargar("", {400.0f, 400.0f});
    engine::Node3D* escena = nullptr;
    engine::Node3D* yo = nullptr;
    double ahora = 0.0;
};

}  // namespace prueba

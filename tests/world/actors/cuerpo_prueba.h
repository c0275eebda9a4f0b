#pragma once
// What the body tests start from: the packaged development models under res://, the model cache
// loading them through the resource loader (with aliases, so a creature key without a model can
// borrow one), a headless tree under the manual clock and a parent node "Escena" for the bodies.

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/3d/node_3d.h"
#include "engine/3d/scene_template.h"
#include "engine/3d/visual_instance_3d.h"
#include "engine/core/clock.h"
#include "engine/io/file_access.h"
#include "engine/io/paths.h"
#include "engine/io/resource_loader.h"
#include "engine/scene/scene_tree.h"
#include "tests/support/test_env.h"
#include "world/actors/cuerpo.h"

namespace prueba {

// Model paths served by another file: the goblin's model stands for the engineer, whose row
// names a mouth bone; the wolf's for the griffin, whose own library is not packaged.
inline const std::map<std::string, std::string>& alias_modelos() {
    static const std::map<std::string, std::string> a = {
        {"res://criaturas/goblin_ingeniero.glb", "res://criaturas/goblin.glb"},
        {"res://criaturas/grifo.glb", "res://criaturas/lobo.glb"},
    };
    return a;
}

// The goblin with its skeleton node named otherwise (a name of the same length, so the file's
// chunk sizes stay right): what a model exported with another rig name looks like.
constexpr const char* GOBLIN_RENOMBRADO = "res://criaturas/goblin_renombrado.glb";
inline std::shared_ptr<const engine::SceneTemplate> goblin_renombrado() {
    engine::Bytes b = engine::FileAccess::read_bytes("res://criaturas/goblin.glb");
    const std::string de = "Skeleton3D", a = "Esqueleto1";
    for (size_t i = 0; i + de.size() <= b.size(); ++i)
        if (std::equal(de.begin(), de.end(), b.begin() + ptrdiff_t(i)))
            std::copy(a.begin(), a.end(), b.begin() + ptrdiff_t(i));
    return engine::SceneTemplate::load_from_memory(b, GOBLIN_RENOMBRADO);
}

inline void cargar_modelos_de_desarrollo() {
    engine::Paths::set_res_root(test_support::source_dir() / "assets");
    engine::SceneTemplate::register_formats();  // as the program does at start
    tolvane::CuerpoModelos::fijar_cargador(
        [](const std::string& ruta) -> tolvane::CuerpoModelos::Escena {
            if (ruta == GOBLIN_RENOMBRADO) return goblin_renombrado();
            auto it = alias_modelos().find(ruta);
            return engine::ResourceLoader::load<engine::SceneTemplate>(
                it == alias_modelos().end() ? ruta : it->second);
        });
}

// Every drawn mesh below `n`, depth first.
inline std::vector<engine::GeometryInstance3D*> mallas(engine::Node* n) {
    std::vector<engine::GeometryInstance3D*> fuera;
    std::function<void(engine::Node*)> ver = [&](engine::Node* x) {
        for (engine::Node* h : x->get_children()) {
            if (auto* g = h->as<engine::GeometryInstance3D>()) fuera.push_back(g);
            ver(h);
        }
    };
    ver(n);
    return fuera;
}

class CuerpoArbol {
public:
    CuerpoArbol() {
        engine::Clock::use_manual();
        cargar_modelos_de_desarrollo();
        escena = tree.root()->add_child<engine::Node3D>("Escena");
    }
    ~CuerpoArbol() { engine::Paths::set_res_root({}); }
    // A body added under the scene, then prepared by `preparar`.
    tolvane::Cuerpo* cuerpo(const std::function<void(tolvane::Cuerpo&)>& preparar) {
        auto* c = escena->add_child<tolvane::Cuerpo>();
        preparar(*c);
        return c;
    }
    void pasar(double s, double paso = 1.0 / 60.0) {
        for (double t = 0.0; t < s - 1e-9; t += paso) {
            engine::Clock::advance(paso);
            tree.frame(paso);
        }
    }

    engine::SceneTree tree;
    engine::Node3D* escena = nullptr;
};

}  // namespace prueba

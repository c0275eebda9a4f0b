/*
 * Loads model templates through a cache shared by the whole program and measures the box around a
 * node's meshes. A path's first request goes to the replaceable loader or to the engine's own, and
 * its result, even null, answers later requests. Measuring keeps no state: it walks the tree,
 * carrying transforms downwards and merging boxes.
 */
#include "world/actors/cuerpo_modelos.h"

#include <cmath>
#include <map>
#include <optional>

#include "engine/3d/mesh_instance_3d.h"
#include "engine/3d/node_3d.h"
#include "engine/core/log.h"
#include "engine/core/text_format.h"
#include "engine/io/resource_loader.h"

namespace tolvane {

namespace {

struct Cache {
    // The transparent comparator lets find() take a string_view without building a string.
    std::map<std::string, CuerpoModelos::Escena, std::less<>> escenas;
    CuerpoModelos::Cargador cargador;
};

// Held for the program's life: a zone change keeps every model.
Cache& cache() {
    static Cache c;
    return c;
}

bool finita(const engine::AABB& b) {
    for (int i = 0; i < 3; ++i)
        if (!std::isfinite(b.position[i]) || !std::isfinite(b.size[i])) return false;
    return true;
}

// The optional separates "no mesh yet" from a real box. Starting with an empty box would pull the
// origin in: a mesh from y 2 to 3 would measure 0 to 3.
void juntar(const engine::Node* n, const engine::Transform3D& hasta_raiz,
            std::optional<engine::AABB>& caja) {
    for (int i = 0; i < n->get_child_count(); ++i) {
        const engine::Node* hijo = n->get_child(i);
        engine::Transform3D t = hasta_raiz;
        // A plain node between 3D nodes carries no transform of its own.
        if (const auto* n3 = hijo->as<engine::Node3D>()) t = hasta_raiz * n3->get_transform();
        const auto* mi = hijo->as<engine::MeshInstance3D>();
        if (mi && mi->get_mesh() && mi->get_mesh()->get_surface_count() > 0) {
            engine::AABB b = mi->get_mesh()->get_aabb().transformed(t);
            if (!finita(b))
                engine::log_warning(
                    "[Cuerpo] La malla " + engine::escape_controls(hijo->get_name()) +
                    " tiene una transformación no finita; se deja fuera de la caja.");
            else
                caja = caja ? caja->merged(b) : b;
        }
        juntar(hijo, t, caja);
    }
}

}  // namespace

CuerpoModelos::Escena CuerpoModelos::escena(std::string_view ruta) {
    Cache& c = cache();
    if (auto it = c.escenas.find(ruta); it != c.escenas.end()) return it->second;
    std::string clave(ruta);
    Escena e;
    if (c.cargador) {
        e = c.cargador(clave);
    } else {
        // The registered loader gives null, not an empty template, for a file that fails.
        engine::SceneTemplate::register_formats();
        e = engine::ResourceLoader::load<engine::SceneTemplate>(clave);
    }
    // Null is stored too, so a failed path is not tried again, even after fijar_cargador.
    c.escenas.emplace(std::move(clave), e);
    return e;
}

void CuerpoModelos::fijar_cargador(Cargador cargador) {
    cache().cargador = std::move(cargador);
}

engine::AABB CuerpoModelos::_caja(const engine::Node* n) {
    if (!n) {
        engine::log_warning("[Cuerpo] Se pidió la caja de un nodo nulo; se usa una caja vacía.");
        return {};
    }
    std::optional<engine::AABB> caja;
    // Starting from the identity leaves out `n`'s own transform, so the result is in its local
    // space.
    juntar(n, engine::Transform3D(1.0f), caja);
    return caja.value_or(engine::AABB{});
}

}  // namespace tolvane

#pragma once
// CuerpoModelos: what bodies and the equipment holder share about model files. `escena` loads
// every model once per program run (a failed load is remembered too, so a missing file is tried
// once) through the engine's resource loader, so a model a loading screen read in the
// background is the one used; `_caja` bounds the meshes below a node, by which bodies are fitted
// to a height and equipment to a grip. `Cuerpo` inherits both.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "engine/3d/aabb.h"
#include "engine/3d/scene_template.h"

namespace engine {
class Node;
}

namespace tolvane {

class CuerpoModelos {
public:
    // A loaded model: an immutable template that every body instances.
    using Escena = engine::SceneTemplateRef;
    // Reads a packaged model file; null when it cannot. Tests put their own here.
    using Cargador = std::function<Escena(const std::string& ruta)>;

    // The shared cache: the first call for a path loads it, every later call returns what that
    // load gave, null included. Without a loader of its own it asks
    // engine::ResourceLoader::load<SceneTemplate>; a missing or empty model is null.
    static Escena escena(std::string_view ruta);
    // Later loads go through `cargador` (null: the resource loader again); what is already
    // cached stays.
    static void fijar_cargador(Cargador cargador);

    // The union of the local boxes of every mesh below `n` (not `n` itself), carried into `n`'s
    // space. An empty box at the origin when there is none, so fitting leaves the scale at 1.
    // A mesh's box is its rest shape: a skeleton's pose does not move it.
    static engine::AABB _caja(const engine::Node* n);
};

}  // namespace tolvane

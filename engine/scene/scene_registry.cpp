/*
 * Keeps one process-wide map from scene name to factory and runs the matching factory each time an
 * instance is asked for. An entry stays until it is replaced or unregistered, and the caller owns
 * the node that create returns.
 */
#include "engine/scene/scene_registry.h"

#include <algorithm>
#include <map>

#include "engine/core/log.h"
#include "engine/core/text_format.h"

namespace engine {

namespace {
// Built on the first call, so a registration that runs during static initialisation of another
// source file finds the map ready.
std::map<std::string, SceneRegistry::Factory>& factories() {
    static std::map<std::string, SceneRegistry::Factory> f;
    return f;
}
}  // namespace

void SceneRegistry::register_scene(const std::string& name, Factory factory) {
    if (name.empty() || !factory) {
        log_warning("[SceneRegistry] A scene needs a name and a factory.");
        return;
    }
    factories()[name] = std::move(factory);
}

void SceneRegistry::unregister_scene(const std::string& name) {
    factories().erase(name);
}

bool SceneRegistry::has(const std::string& name) {
    return factories().count(name) != 0;
}

std::unique_ptr<Node> SceneRegistry::create(const std::string& name) {
    auto it = factories().find(name);
    if (it == factories().end()) {
        log_warning(vformat("[SceneRegistry] No scene named '%s'.", name));
        return nullptr;
    }
    std::unique_ptr<Node> scene = it->second();
    if (!scene) log_warning(vformat("[SceneRegistry] '%s' built nothing.", name));
    return scene;
}

std::vector<std::string> SceneRegistry::names() {
    std::vector<std::string> out;
    out.reserve(factories().size());
    // The map keeps its keys sorted, so the names come out in that order.
    for (const auto& [name, f] : factories()) out.push_back(name);
    return out;
}

}  // namespace engine

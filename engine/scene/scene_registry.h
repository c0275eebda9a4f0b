#pragma once
// SceneRegistry: scenes are C++ classes registered under a path name ("scenes/ui/Login"), so a
// scene change or reload builds a fresh instance.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/scene/node.h"

namespace engine {

class SceneRegistry {
public:
    using Factory = std::function<std::unique_ptr<Node>()>;

    // A second registration under the same name replaces the first.
    static void register_scene(const std::string& name, Factory factory);
    static void unregister_scene(const std::string& name);
    static bool has(const std::string& name);
    // A new instance; nullptr with a warning for an unknown name or a factory that gives none.
    static std::unique_ptr<Node> create(const std::string& name);
    static std::vector<std::string> names();
};

}  // namespace engine

#pragma once
// Base of shared, loaded-once data (meshes, textures, sounds, fonts): held by std::shared_ptr
// and cached by path in ResourceLoader while anyone holds it.

#include <string>

namespace engine {

class Resource {
public:
    virtual ~Resource() = default;
    // The normalised path it was loaded from; "" for a resource made in code.
    const std::string& get_path() const { return _path; }
    void set_path(std::string path) { _path = std::move(path); }

private:
    std::string _path;
};

}  // namespace engine

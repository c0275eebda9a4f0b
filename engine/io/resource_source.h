#pragma once
// A source of packaged files overlaid on res:// (a mounted pack, an in-memory set for tests).
// Sources are consulted newest first, before the assets folder.

#include <string>
#include <vector>

#include "engine/core/variant.h"

namespace engine {

class ResourceSource {
public:
    virtual ~ResourceSource() = default;
    // rel is a normalised path inside res:// without the prefix: "textures/a.png"; "" is the root.
    virtual bool has_file(const std::string& rel) const = 0;
    virtual bool has_dir(const std::string& rel) const = 0;
    virtual bool read(const std::string& rel, Bytes& out) const = 0;
    // Adds the names of the entries directly inside rel (duplicates are removed by the caller).
    virtual void list_dir(const std::string& rel, std::vector<std::string>& names) const = 0;
    // False for a source that only adds files: it never answers for a path that the assets
    // folder or a replacing source already holds.
    virtual bool replaces_packaged() const { return true; }
};

}  // namespace engine

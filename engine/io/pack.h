#pragma once
// A resource pack: a zip archive whose entries are mounted into res://. Mounted to replace the
// packaged files of the same path, or only to add the ones missing. An archive with an entry that
// is absolute or climbs out of its root is refused whole.

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "engine/io/resource_source.h"

typedef struct zip zip_t;

namespace engine {

class Pack : public ResourceSource {
public:
    ~Pack() override;
    Pack(const Pack&) = delete;
    Pack& operator=(const Pack&) = delete;

    // Opens the archive at path (user://, res:// or absolute); nullptr, with a warning, when it is
    // not a readable zip archive or one of its entries is unsafe.
    static std::shared_ptr<Pack> open(std::string_view path, bool replace_files = true);
    // Opens and mounts on res:// (newest first); nullptr, with a warning, when it cannot.
    static std::shared_ptr<Pack> mount(std::string_view path, bool replace_files);

    const std::string& path() const { return _path; }
    size_t file_count() const { return _files.size(); }

    bool has_file(const std::string& rel) const override;
    bool has_dir(const std::string& rel) const override;
    bool read(const std::string& rel, Bytes& out) const override;
    void list_dir(const std::string& rel, std::vector<std::string>& names) const override;
    bool replaces_packaged() const override { return _replace; }

private:
    Pack() = default;
    bool _held_elsewhere(const std::string& rel) const;

    std::string _path;
    bool _replace = true;
    zip_t* _zip = nullptr;
    mutable std::mutex _mutex;               // libzip handles are not shared across threads
    std::map<std::string, uint64_t> _files;  // normalised path -> entry index
    std::map<std::string, std::set<std::string>> _dirs;  // folder -> names directly inside
};

}  // namespace engine

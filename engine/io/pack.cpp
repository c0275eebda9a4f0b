#include "engine/io/pack.h"

#include <zip.h>

#include <filesystem>

#include "engine/core/log.h"
#include "engine/io/paths.h"

namespace engine {

namespace {

// The normalised form of an entry name, or "" when the entry must not be mounted: absolute,
// a drive or backslash path, a ".." segment or a control character.
std::string safe_entry(const std::string& name, bool& is_dir) {
    is_dir = !name.empty() && name.back() == '/';
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos) return "";
    if (name.size() > 1 && name[1] == ':') return "";
    std::string out;
    size_t start = 0;
    while (start <= name.size()) {
        size_t end = name.find('/', start);
        if (end == std::string::npos) end = name.size();
        const std::string segment = name.substr(start, end - start);
        if (segment == "..") return "";
        for (char c : segment)
            if ((unsigned char)c < 0x20 || c == 0x7f) return "";
        // Empty and "." segments are dropped, so "a//./b/" becomes "a/b", the form used as a key
        // in the indexes.
        if (!segment.empty() && segment != ".") {
            if (!out.empty()) out += '/';
            out += segment;
        }
        start = end + 1;
    }
    return out;
}

// Cuts the name to 200 bytes and masks control characters, so it cannot break up the log line.
std::string printable(const std::string& s) {
    std::string out;
    for (char c : s.substr(0, 200)) out += ((unsigned char)c < 0x20 || c == 0x7f) ? '?' : c;
    return out;
}

}  // namespace

Pack::~Pack() {
    if (_zip) zip_discard(_zip);
}

std::shared_ptr<Pack> Pack::open(std::string_view path, bool replace_files) {
    const std::string file = Paths::globalize(path, true);
    if (file.empty()) return nullptr;
    int error = 0;
    zip_t* zip = zip_open(file.c_str(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
    if (!zip) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        log_warning("[Pack] Cannot open " + file + ": " + zip_error_strerror(&ze));
        zip_error_fini(&ze);
        return nullptr;
    }
    // make_shared cannot reach the private constructor. Once _zip is set the Pack owns the handle,
    // so an early return below closes it through the destructor.
    std::shared_ptr<Pack> pack(new Pack());
    pack->_zip = zip;
    pack->_path = file;
    pack->_replace = replace_files;
    // The root folder exists even when the archive has no entries.
    pack->_dirs[""];
    const zip_int64_t count = zip_get_num_entries(zip, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* raw = zip_get_name(zip, zip_uint64_t(i), ZIP_FL_ENC_RAW);
        const std::string name = raw ? raw : "";
        bool is_dir = false;
        const std::string rel = safe_entry(name, is_dir);
        if (rel.empty()) {
            if (name == "/" || name == "./") continue;
            log_warning("[Pack] " + file + " has an unsafe entry \"" + printable(name) +
                        "\"; it is not mounted.");
            return nullptr;
        }
        // emplace keeps the first entry when two names normalise to one path, such as "a/b" and
        // "a//b".
        if (!is_dir) pack->_files.emplace(rel, zip_uint64_t(i));
        // Every folder above the entry lists it.
        std::string child = rel;
        // "ui/icons/a.png" puts a.png in "ui/icons", icons in "ui" and ui in "".
        while (true) {
            const size_t slash = child.rfind('/');
            const std::string parent = slash == std::string::npos ? "" : child.substr(0, slash);
            pack->_dirs[parent].insert(child.substr(slash == std::string::npos ? 0 : slash + 1));
            if (slash == std::string::npos) break;
            child = parent;
        }
        // Gives a folder with nothing in it a key of its own, so has_dir finds it.
        if (is_dir) pack->_dirs[rel];
    }
    return pack;
}

std::shared_ptr<Pack> Pack::mount(std::string_view path, bool replace_files) {
    std::shared_ptr<Pack> pack = open(path, replace_files);
    if (pack) Paths::mount(pack);
    return pack;
}

bool Pack::_held_elsewhere(const std::string& rel) const {
    std::error_code ec;
    if (std::filesystem::is_regular_file(Paths::res_root() / rel, ec)) return true;
    // Only replacing sources are asked. A replacing Pack answers has_file without coming back
    // here, so two packs that only add files cannot call each other forever.
    for (const auto& source : Paths::sources())
        if (source.get() != this && source->replaces_packaged() && source->has_file(rel))
            return true;
    return false;
}

bool Pack::has_file(const std::string& rel) const {
    if (!_files.count(rel)) return false;
    return _replace || !_held_elsewhere(rel);
}

bool Pack::has_dir(const std::string& rel) const {
    return _dirs.count(rel) > 0;
}

bool Pack::read(const std::string& rel, Bytes& out) const {
    out.clear();
    auto it = _files.find(rel);
    // Looks in the pack's own index without has_file's test, so the entry is read even when
    // another source holds the path.
    if (it == _files.end()) return false;
    std::lock_guard lock(_mutex);
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(_zip, it->second, 0, &st) != 0) return false;
    zip_file_t* f = zip_fopen_index(_zip, it->second, 0);
    if (!f) {
        log_warning("[Pack] Cannot read " + rel + " in " + _path);
        return false;
    }
    if (st.valid & ZIP_STAT_SIZE) out.reserve(size_t(st.size));
    char buf[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, buf, sizeof buf)) > 0) out.insert(out.end(), buf, buf + n);
    zip_fclose(f);
    // A negative count is a read error; the bytes gathered so far are dropped so that no caller
    // takes part of a file for the whole.
    if (n < 0) {
        log_warning("[Pack] " + rel + " in " + _path + " is damaged.");
        out.clear();
        return false;
    }
    return true;
}

void Pack::list_dir(const std::string& rel, std::vector<std::string>& names) const {
    auto it = _dirs.find(rel);
    if (it == _dirs.end()) return;
    for (const std::string& name : it->second) {
        const std::string full = rel.empty() ? name : rel + "/" + name;
        // Hidden files are left out; a folder's name is not in _files, so it passes. names is
        // added to, not cleared.
        if (_files.count(full) && !has_file(full)) continue;
        names.push_back(name);
    }
}

}  // namespace engine

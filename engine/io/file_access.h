#pragma once
// Whole-file reads and safe writes on res:// and user:// paths. Reads of res:// ask the mounted
// sources first. A write goes to a temporary file beside the target and is renamed over it, so a
// failed write leaves what was on disk.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/variant.h"

namespace engine {

struct WriteOptions {
    // Secrets: the file is created readable by its owner only (0600) before any byte is written.
    bool owner_only = false;
};

// A file open for writing at its end; closed when it goes.
class AppendFile {
public:
    AppendFile() = default;
    AppendFile(AppendFile&& other) noexcept;
    AppendFile& operator=(AppendFile&& other) noexcept;
    ~AppendFile();

    bool is_open() const { return _fd >= 0; }
    bool write(const void* data, size_t size);
    // False when the last bytes could not be written out.
    bool close();

private:
    friend class FileAccess;
    explicit AppendFile(int fd) : _fd(fd) {}
    int _fd = -1;
};

class FileAccess {
public:
    // The whole file; "" (and *ok = false) when missing or unreadable. Only failures other than
    // a missing file are logged: callers decide whether absence matters.
    static std::string read_text(std::string_view path, bool* ok = nullptr);
    static Bytes read_bytes(std::string_view path, bool* ok = nullptr);
    // A file outside both roots, named by the program itself (beside the executable): never a
    // path taken from outside.
    static std::string read_text_absolute(const std::filesystem::path& file, bool* ok = nullptr);

    static bool exists(std::string_view path);
    static bool is_dir(std::string_view path);
    // Removes a file or an empty folder; false when there was nothing to remove.
    static bool remove(std::string_view path);
    // Names of the entries in a folder, sorted; empty when it is not a folder.
    static std::vector<std::string> list_dir(std::string_view path);
    static bool make_dirs(std::string_view path);
    // The size in bytes, as read_bytes() would give it; none for a missing file or a folder.
    static std::optional<uint64_t> size(std::string_view path);
    // Bytes an unprivileged writer may still use on the file system of a user:// path (of its
    // nearest existing folder when it does not exist yet); none when it cannot be told.
    static std::optional<uint64_t> free_space(std::string_view path);
    // Tests make the disk look this full; none gives the real figure again.
    static void set_free_space_for_test(std::optional<uint64_t> bytes);

    // In-place changes, for a file that grows over several runs (a download resumed): no
    // temporary copy. A missing file makes them fail quietly, like a read; other failures warn.
    // Opens for writes at the end, creating the file and its folders when missing; with
    // from_empty the file is cut to zero bytes first.
    static AppendFile open_append(std::string_view path, bool from_empty = false);
    // Cuts a file to length bytes; a length past its end grows it with zero bytes.
    static bool truncate(std::string_view path, uint64_t length);
    // Within user:// only; replaces an existing file at `to` in one step.
    static bool rename(std::string_view from, std::string_view to);

    // Missing parent folders are created. False, with a warning, when anything fails.
    static bool write_text(std::string_view path, std::string_view text, WriteOptions options = {});
    static bool write_bytes(std::string_view path, const Bytes& data, WriteOptions options = {});
    static bool write_data(std::string_view path, const void* data, size_t size,
                           WriteOptions options = {});
};

}  // namespace engine

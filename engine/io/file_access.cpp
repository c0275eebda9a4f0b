/*
 * Reads, writes, lists and manages files named by engine paths, which Paths turns into real ones.
 * For the RES root the read-side calls ask the mounted sources first and the disk after; the calls
 * that change files work on the disk alone. write_data replaces a whole file through a synced
 * temporary and a rename, so a reader sees the old or the new contents and not a mixture.
 * open_append instead hands out an AppendFile, which owns its descriptor and writes in place.
 * Failures show in the return value, often with a logged warning as well.
 */
#include "engine/io/file_access.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <random>

#include "engine/core/log.h"
#include "engine/io/paths.h"

namespace engine {

namespace fs = std::filesystem;

namespace {

void warn(std::string_view what, std::string_view path, std::string_view why) {
    log_warning("[FileAccess] " + std::string(what) + " " + std::string(path) + ": " +
                std::string(why));
}

// Fills a std::string or Bytes with the whole file. The buffer is empty on every false return, so
// callers do not see a partial read.
template <typename Buffer>
bool read_file(std::string_view path, Buffer& out, bool allow_absolute = false) {
    out.clear();
    auto split = Paths::split(path, allow_absolute);
    if (!split) return false;
    if (split->root == Paths::Root::RES) {
        for (const auto& source : Paths::sources()) {
            // The first source that has the file decides: if its read fails, the call fails and
            // does not fall back to a later source or the disk.
            if (!source->has_file(split->rel)) continue;
            Bytes data;
            if (!source->read(split->rel, data)) {
                warn("cannot read", path, "mounted source failed");
                return false;
            }
            out.assign(data.begin(), data.end());
            return true;
        }
    }
    std::string file = Paths::globalize(path, allow_absolute);
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT && errno != ENOTDIR) warn("cannot read", path, std::strerror(errno));
        return false;
    }
    struct stat st {};
    // Opening a folder read-only succeeds, so it has to be caught here, before read fails on it.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        warn("cannot read", path, "it is a folder");
        return false;
    }
    // The size is a hint for the allocation; the loop reads until end of file, so a file that
    // reports size 0 is still read in full.
    if (st.st_size > 0) out.reserve(size_t(st.st_size));
    char buf[65536];
    while (true) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            warn("cannot read", path, std::strerror(errno));
            ::close(fd);
            out.clear();
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    ::close(fd);
    return true;
}

// write may take fewer bytes than asked, so the loop advances by n: with 10 bytes and a first
// write of 4, p moves 4 and 6 remain. Zero progress counts as failure, which keeps the loop from
// spinning.
bool write_all(int fd, const void* data, size_t size) {
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t n = ::write(fd, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        size -= size_t(n);
    }
    return true;
}

// A rename reaches the disk only with its folder.
void sync_dir(const fs::path& dir) {
    int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
}

bool missing(int error) {
    return error == ENOENT || error == ENOTDIR;
}

// The counter separates calls within the process, on any thread; pid and random seed separate
// processes. The second call in process 1234 with seed 0xab gives .tmp1234-ab-2.
std::string temp_suffix() {
    static std::atomic<uint64_t> counter{0};
    static const uint64_t seed = std::random_device{}();
    char buf[48];
    std::snprintf(buf, sizeof buf, ".tmp%d-%llx-%llu", int(::getpid()),
                  static_cast<unsigned long long>(seed),
                  static_cast<unsigned long long>(++counter));
    return buf;
}

}  // namespace

std::string FileAccess::read_text(std::string_view path, bool* ok) {
    std::string out;
    bool good = read_file(path, out);
    if (ok) *ok = good;
    return out;
}

std::string FileAccess::read_text_absolute(const std::filesystem::path& file, bool* ok) {
    std::string out;
    bool good = file.is_absolute() && read_file(file.string(), out, true);
    if (ok) *ok = good;
    return out;
}

Bytes FileAccess::read_bytes(std::string_view path, bool* ok) {
    Bytes out;
    bool good = read_file(path, out);
    if (ok) *ok = good;
    return out;
}

bool FileAccess::exists(std::string_view path) {
    auto split = Paths::split(path);
    if (!split) return false;
    if (split->root == Paths::Root::RES) {
        for (const auto& source : Paths::sources())
            if (source->has_file(split->rel) || source->has_dir(split->rel)) return true;
    }
    std::error_code ec;
    return fs::exists(Paths::globalize(path), ec);
}

bool FileAccess::is_dir(std::string_view path) {
    auto split = Paths::split(path);
    if (!split) return false;
    if (split->root == Paths::Root::RES) {
        for (const auto& source : Paths::sources())
            if (source->has_dir(split->rel)) return true;
    }
    std::error_code ec;
    return fs::is_directory(Paths::globalize(path), ec);
}

bool FileAccess::remove(std::string_view path) {
    std::string file = Paths::globalize(path);
    if (file.empty()) return false;
    std::error_code ec;
    // fs::remove returns false without an error when nothing was there, so that case is not
    // logged. It also removes an empty folder.
    bool removed = fs::remove(file, ec);
    if (ec) warn("cannot remove", path, ec.message());
    return removed && !ec;
}

std::vector<std::string> FileAccess::list_dir(std::string_view path) {
    std::vector<std::string> names;
    auto split = Paths::split(path);
    if (!split) return names;
    if (split->root == Paths::Root::RES) {
        for (const auto& source : Paths::sources())
            if (source->has_dir(split->rel)) source->list_dir(split->rel, names);
    }
    std::error_code ec;
    fs::path dir = Paths::globalize(path);
    if (fs::is_directory(dir, ec)) {
        for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
            names.push_back(it->path().filename().string());
        if (ec) warn("cannot list", path, ec.message());
    }
    // The same name can come from several sources and from the disk; unique drops equal
    // neighbours, so the sort must come first.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

bool FileAccess::make_dirs(std::string_view path) {
    std::string dir = Paths::globalize(path);
    if (dir.empty()) return false;
    std::error_code ec;
    fs::create_directories(dir, ec);
    // create_directories returns false for a folder that already exists, so its result says little
    // and the folder itself is checked.
    if (ec || !fs::is_directory(dir, ec)) {
        warn("cannot create", path, ec ? ec.message() : "not a folder");
        return false;
    }
    return true;
}

bool FileAccess::write_text(std::string_view path, std::string_view text, WriteOptions options) {
    return write_data(path, text.data(), text.size(), options);
}

bool FileAccess::write_bytes(std::string_view path, const Bytes& data, WriteOptions options) {
    return write_data(path, data.data(), data.size(), options);
}

// Replaces the target in this order: write a temporary, sync it, close it, rename it over the
// target, sync the folder. Until the rename the old file is untouched; renaming before the fsync
// could leave an empty or partial file after a power loss.
bool FileAccess::write_data(std::string_view path, const void* data, size_t size,
                            WriteOptions options) {
    std::string target_text = Paths::globalize(path);
    if (target_text.empty()) return false;
    fs::path target(target_text);
    if (!target.has_filename()) {
        warn("cannot write", path, "not a file path");
        return false;
    }
    std::error_code ec;
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
        warn("cannot write", path, ec.message());
        return false;
    }
    struct stat old {};
    bool had_file = ::stat(target.c_str(), &old) == 0;
    if (had_file && S_ISDIR(old.st_mode)) {
        warn("cannot write", path, "it is a folder");
        return false;
    }

    // O_EXCL on a fresh name: never write through a file or link that someone else put there.
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // The temporary sits in the target's folder because rename cannot cross file systems.
        temp = target.parent_path() / ("." + target.filename().string() + temp_suffix());
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                    options.owner_only ? 0600 : 0666);
        // A taken name is worth another try with the next counter value; other errors end the
        // loop.
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        warn("cannot write", path, std::strerror(errno));
        return false;
    }
    // A replaced file keeps the permissions it had; a secret is 0600 whatever the umask.
    bool ok = true;
    if (options.owner_only) {
        ok = ::fchmod(fd, 0600) == 0;
    } else if (had_file && S_ISREG(old.st_mode)) {
        // open applied the umask and fchmod does not: an old mode of 0664 under umask 022 would
        // otherwise come back as 0644.
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && write_all(fd, data, size) && ::fsync(fd) == 0;
    // Saved now because close and unlink can overwrite errno before the warning is logged.
    int saved = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && ::rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        warn("cannot write", path, std::strerror(saved));
        return false;
    }
    sync_dir(target.parent_path());
    return true;
}

namespace {
// -1: the real figure.
std::atomic<int64_t> free_space_for_test{-1};
}  // namespace

std::optional<uint64_t> FileAccess::free_space(std::string_view path) {
    auto split = Paths::split(path);
    if (!split || split->root != Paths::Root::USER) return std::nullopt;
    const int64_t forced = free_space_for_test.load();
    if (forced >= 0) return uint64_t(forced);
    fs::path at(Paths::globalize(path));
    std::error_code ec;
    // The path may not exist yet, so climb to the nearest ancestor that does: for /a/b/c with just
    // /a present, the query runs on /a. The root is its own parent, which ends the loop.
    while (!fs::exists(at, ec) && at.has_parent_path() && at != at.parent_path())
        at = at.parent_path();
    const fs::space_info info = fs::space(at, ec);
    if (ec || info.available == static_cast<std::uintmax_t>(-1)) return std::nullopt;
    return uint64_t(info.available);
}

void FileAccess::set_free_space_for_test(std::optional<uint64_t> bytes) {
    // Capped because the store is signed: a larger figure would turn negative and read as no
    // override. Zero is a valid override.
    free_space_for_test = bytes ? int64_t(std::min<uint64_t>(*bytes, INT64_MAX)) : -1;
}

std::optional<uint64_t> FileAccess::size(std::string_view path) {
    auto split = Paths::split(path);
    if (!split) return std::nullopt;
    if (split->root == Paths::Root::RES) {
        for (const auto& source : Paths::sources()) {
            if (!source->has_file(split->rel)) continue;
            Bytes data;
            // The size comes from reading the whole entry, so the cost grows with the file.
            if (!source->read(split->rel, data)) return std::nullopt;
            return data.size();
        }
    }
    struct stat st {};
    if (::stat(Paths::globalize(path).c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    return uint64_t(st.st_size);
}

AppendFile FileAccess::open_append(std::string_view path, bool from_empty) {
    std::string file_text = Paths::globalize(path);
    if (file_text.empty()) return {};
    fs::path file(file_text);
    if (!file.has_filename()) {
        warn("cannot write", path, "not a file path");
        return {};
    }
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec) {
        warn("cannot write", path, ec.message());
        return {};
    }
    // O_APPEND puts each write at the current end of the file. With from_empty the old contents
    // are gone as soon as open succeeds.
    int flags = O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | (from_empty ? O_TRUNC : 0);
    int fd = ::open(file.c_str(), flags, 0666);
    if (fd < 0) {
        warn("cannot write", path, std::strerror(errno));
        return {};
    }
    return AppendFile(fd);
}

bool FileAccess::truncate(std::string_view path, uint64_t length) {
    std::string file = Paths::globalize(path);
    if (file.empty()) return false;
    // off_t is signed, so a larger length would become negative. A length past the end extends the
    // file with zero bytes.
    if (length > uint64_t(INT64_MAX)) {
        warn("cannot truncate", path, "length out of range");
        return false;
    }
    if (::truncate(file.c_str(), off_t(length)) != 0) {
        if (!missing(errno)) warn("cannot truncate", path, std::strerror(errno));
        return false;
    }
    return true;
}

bool FileAccess::rename(std::string_view from, std::string_view to) {
    auto from_split = Paths::split(from);
    auto to_split = Paths::split(to);
    if (!from_split || !to_split) return false;
    if (from_split->root != Paths::Root::USER || to_split->root != Paths::Root::USER) {
        warn("cannot rename", from, "both paths must be in user://");
        return false;
    }
    fs::path target(Paths::globalize(to));
    // An existing target is replaced. The target's folder is not created here, unlike in
    // write_data.
    if (::rename(Paths::globalize(from).c_str(), target.c_str()) != 0) {
        if (!missing(errno)) warn("cannot rename", from, std::strerror(errno));
        return false;
    }
    sync_dir(target.parent_path());
    return true;
}

AppendFile::AppendFile(AppendFile&& other) noexcept : _fd(other._fd) {
    // The source gives up the descriptor, so its destructor does not close it a second time.
    other._fd = -1;
}

AppendFile& AppendFile::operator=(AppendFile&& other) noexcept {
    // On self-assignment, close would throw away the very descriptor that is to be kept.
    if (this != &other) {
        close();
        _fd = other._fd;
        other._fd = -1;
    }
    return *this;
}

AppendFile::~AppendFile() {
    // The result is dropped here; call close beforehand to learn of a late write error.
    close();
}

// On failure part of the data may already be in the file.
bool AppendFile::write(const void* data, size_t size) {
    return _fd >= 0 && write_all(_fd, data, size);
}

bool AppendFile::close() {
    if (_fd < 0) return true;
    bool ok = ::close(_fd) == 0;
    // Reset even when close fails: the number may already belong to another file, so it must not
    // be closed again. A second call then returns true.
    _fd = -1;
    return ok;
}

}  // namespace engine

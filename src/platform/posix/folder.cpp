/*
 * Keeps a flat folder of files on disk, with names that are checked before they are joined to
 * root_. Listing treats a missing folder as empty, and replace() creates it when needed. replace()
 * writes a temporary, flushes it and renames it over the target, so a reader finds either the old
 * contents or the new ones, not a half-written file.
 */
#include "platform/folder.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace gw::platform {
namespace {

IoError invalid_name() {
    return IoError{std::make_error_code(std::errc::invalid_argument), "invalid file name", false};
}

// One path component: entries never reach outside the folder.
bool plain_name(std::string_view name) {
    // A slash could lead elsewhere, and an absolute name would replace the root when joined to it.
    // A zero byte would end the name early once it is passed as a C string.
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// Owns one descriptor for a scope. It may hold -1 from a failed open, so callers test get() before
// use.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    // Closes now so that a failing close is seen.
    int close() {
        const int r = ::close(fd_);
        // Cleared even when the close fails: Linux has released the number by then, and a second
        // close in the destructor could hit a descriptor opened since by another thread.
        fd_ = -1;
        return r;
    }

private:
    int fd_;
};

std::expected<void, IoError> write_all(int fd, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(IoError::from_errno(errno));
        }
        // A write may take only part of the bytes, so the loop goes on with the rest.
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

// Opens a new hidden temporary beside `target` under a random name, only if
// nothing (not even a link) stands there: a name nobody can guess ahead, like
// mkstemp's, but created with `mode` (the usual 0644, so the kernel's umask
// gives the replaced file the mode of one written in place). Sets `path` to
// the name.
int open_temporary(const std::filesystem::path& folder, std::string_view target, mode_t mode, std::string& path) {
    static constexpr char DIGITS[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::uint8_t random[8];
        if (::getrandom(random, sizeof random, 0) != static_cast<ssize_t>(sizeof random)) return -1;
        std::string suffix;
        // Each random byte picks one of 36 characters, giving eight in all: 47 % 36 = 11 picks
        // 'b'.
        for (const std::uint8_t r : random) suffix += DIGITS[r % 36];
        path = (folder / ("." + std::string(target) + "." + suffix)).string();
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        // Only a taken name is worth another try. Other failures return -1 with errno intact for
        // the caller to read.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

}  // namespace

// Lists entries in the order the directory gives them, unsorted. Subfolders and leftover
// temporaries are included, as only the two dot entries are dropped.
std::expected<std::vector<std::string>, IoError> DiskFolder::names() const {
    DIR* dir = ::opendir(root_.c_str());
    if (dir == nullptr) {
        if (errno == ENOENT) return std::vector<std::string>{};  // not created yet
        return std::unexpected(IoError::from_errno(errno));
    }
    std::vector<std::string> out;
    for (;;) {
        // readdir returns null both at the end and on an error, and only errno tells them apart,
        // so it is cleared before each call.
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr) break;
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") out.emplace_back(name);
    }
    // Read before closedir, which may change it.
    const int err = errno;
    ::closedir(dir);
    if (err != 0) return std::unexpected(IoError::from_errno(err));
    return out;
}

// Oldest first, following links to the time of the file they point to.
std::expected<std::vector<std::string>, IoError> DiskFolder::names_by_write_time() const {
    std::expected<std::vector<std::string>, IoError> listed = names();
    if (!listed) return listed;
    std::vector<std::pair<timespec, std::string>> timed;
    timed.reserve(listed->size());
    for (std::string& name : *listed) {
        struct stat st {};
        timespec when{};
        // An entry that has vanished since the listing, or cannot be examined, keeps time zero and
        // is still returned.
        if (::stat((root_ / name).c_str(), &st) == 0) when = st.st_mtim;
        timed.emplace_back(when, std::move(name));
    }
    // Nanoseconds count only within the same second. The sort is stable, so entries with equal
    // times keep their listed order.
    std::ranges::stable_sort(timed, [](const auto& a, const auto& b) {
        return a.first.tv_sec != b.first.tv_sec ? a.first.tv_sec < b.first.tv_sec : a.first.tv_nsec < b.first.tv_nsec;
    });
    std::vector<std::string> out;
    out.reserve(timed.size());
    for (auto& [when, name] : timed) out.push_back(std::move(name));
    return out;
}

std::expected<std::vector<std::uint8_t>, IoError> DiskFolder::read(std::string_view name) const {
    if (!plain_name(name)) return std::unexpected(invalid_name());
    const Fd fd(::open((root_ / name).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(IoError::from_errno(errno));
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[65536];
    for (;;) {
        // Read until the end instead of sized ahead, so a file that grows or shrinks meanwhile
        // needs no special care.
        const ssize_t n = ::read(fd.get(), chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(IoError::from_errno(errno));
        }
        if (n == 0) break;
        out.insert(out.end(), chunk, chunk + n);
    }
    return out;
}

// A failure up to and including the rename leaves the old file in place. An error from the folder
// flush after it means the new contents are already visible but may not survive a power loss.
std::expected<void, IoError> DiskFolder::replace(std::string_view name, std::span<const std::uint8_t> bytes) {
    if (!plain_name(name)) return std::unexpected(invalid_name());
    std::error_code ec;
    std::filesystem::create_directories(root_, ec);
    if (ec) return std::unexpected(IoError{ec, ec.message(), false});

    // Beside the target so the rename stays on one file system; a planted
    // file or link at the temporary's name is never written through.
    const std::filesystem::path target = root_ / name;
    std::string temp;
    // The error is built as the argument, before unlink can change errno.
    const auto fail = [&temp](IoError e) -> std::expected<void, IoError> {
        ::unlink(temp.c_str());
        return std::unexpected(std::move(e));
    };
    {
        // Owner-only access is set at creation, so the contents are not readable by others even
        // for a moment. A failed open left no file, hence the plain return on the next line.
        Fd fd(open_temporary(root_, name, access_ == FileAccess::Owner ? 0600 : 0644, temp));
        if (fd.get() < 0) return std::unexpected(IoError::from_errno(errno));
        if (auto w = write_all(fd.get(), bytes); !w) return fail(w.error());
        // Flushed before the rename; otherwise a crash could leave the new name on a file whose
        // data never reached the disk.
        if (::fsync(fd.get()) != 0) return fail(IoError::from_errno(errno));
        if (fd.close() != 0) return fail(IoError::from_errno(errno));
    }
    // An optional callback at the last point where the old file is still untouched; an error from
    // it removes the temporary and is returned.
    if (before_rename_)
        if (std::optional<IoError> e = before_rename_()) return fail(*e);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(IoError::from_errno(errno));

    // The rename itself is only durable once the folder is flushed.
    Fd dir(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return std::unexpected(IoError::from_errno(errno));
    if (::fsync(dir.get()) != 0) return std::unexpected(IoError::from_errno(errno));
    return {};
}

// A name that does not exist is reported as an error, unlike the missing folder in names().
std::expected<void, IoError> DiskFolder::remove(std::string_view name) {
    if (!plain_name(name)) return std::unexpected(invalid_name());
    if (::unlink((root_ / name).c_str()) != 0) return std::unexpected(IoError::from_errno(errno));
    return {};
}

}  // namespace gw::platform

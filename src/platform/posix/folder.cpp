#include "platform/folder.hpp"

#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace gw::platform {
namespace {

IoError invalid_name() {
    return IoError{std::make_error_code(std::errc::invalid_argument), "invalid file name", false};
}

// One path component: entries never reach outside the folder.
bool plain_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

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
        bytes = bytes.subspan(static_cast<std::size_t>(n));
    }
    return {};
}

// The mode a plain `open(..., 0644)` would give: mkstemp always creates 0600,
// and a file replaced through here should look like one written in place.
constexpr mode_t FILE_MODE = 0644;

// The process's file mode mask, read without changing it: `umask()` can only
// be read by setting it, which would race with files other threads create.
// None when the kernel does not say.
std::optional<mode_t> current_umask() {
    const Fd fd(::open("/proc/self/status", O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::nullopt;
    // "Umask:" is among the first lines of the file, well inside 4 KiB.
    std::string text(4096, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd.get(), text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    text.resize(got);
    const std::size_t at = text.find("\nUmask:");
    if (at == std::string::npos) return std::nullopt;
    mode_t mask = 0;
    std::size_t p = at + 7;
    while (p < text.size() && (text[p] == ' ' || text[p] == '\t')) ++p;
    const std::size_t digits = p;
    for (; p < text.size() && text[p] >= '0' && text[p] <= '7' && p - digits < 4; ++p)
        mask = static_cast<mode_t>(mask * 8 + static_cast<mode_t>(text[p] - '0'));
    if (p == digits) return std::nullopt;
    return mask & 0777;
}

}  // namespace

std::expected<std::vector<std::string>, IoError> DiskFolder::names() const {
    DIR* dir = ::opendir(root_.c_str());
    if (dir == nullptr) {
        if (errno == ENOENT) return std::vector<std::string>{};  // not created yet
        return std::unexpected(IoError::from_errno(errno));
    }
    std::vector<std::string> out;
    for (;;) {
        errno = 0;
        const dirent* e = ::readdir(dir);
        if (e == nullptr) break;
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") out.emplace_back(name);
    }
    const int err = errno;
    ::closedir(dir);
    if (err != 0) return std::unexpected(IoError::from_errno(err));
    return out;
}

std::expected<std::vector<std::uint8_t>, IoError> DiskFolder::read(std::string_view name) const {
    if (!plain_name(name)) return std::unexpected(invalid_name());
    const Fd fd(::open((root_ / name).c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return std::unexpected(IoError::from_errno(errno));
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[65536];
    for (;;) {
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

std::expected<void, IoError> DiskFolder::replace(std::string_view name, std::span<const std::uint8_t> bytes) {
    if (!plain_name(name)) return std::unexpected(invalid_name());
    std::error_code ec;
    std::filesystem::create_directories(root_, ec);
    if (ec) return std::unexpected(IoError{ec, ec.message(), false});

    // Hidden, beside the target so the rename stays on one file system, and
    // named by mkstemp: a name nobody can guess ahead, created only if nothing
    // (not even a link) is there, so a planted file is never written through.
    const std::filesystem::path target = root_ / name;
    std::string temp = (root_ / ("." + std::string(name) + ".XXXXXX")).string();
    const auto fail = [&temp](IoError e) -> std::expected<void, IoError> {
        ::unlink(temp.c_str());
        return std::unexpected(std::move(e));
    };
    {
        Fd fd(::mkostemp(temp.data(), O_CLOEXEC));
        if (fd.get() < 0) return std::unexpected(IoError::from_errno(errno));
        // Unknown mask: keep mkstemp's owner-only mode rather than guess a looser one.
        if (const std::optional<mode_t> mask = current_umask())
            if (::fchmod(fd.get(), FILE_MODE & ~*mask) != 0) return fail(IoError::from_errno(errno));
        if (auto w = write_all(fd.get(), bytes); !w) return fail(w.error());
        if (::fsync(fd.get()) != 0) return fail(IoError::from_errno(errno));
        if (fd.close() != 0) return fail(IoError::from_errno(errno));
    }
    if (before_rename_)
        if (std::optional<IoError> e = before_rename_()) return fail(*e);
    if (::rename(temp.c_str(), target.c_str()) != 0) return fail(IoError::from_errno(errno));

    // The rename itself is only durable once the folder is flushed.
    Fd dir(::open(root_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return std::unexpected(IoError::from_errno(errno));
    if (::fsync(dir.get()) != 0) return std::unexpected(IoError::from_errno(errno));
    return {};
}

std::expected<void, IoError> DiskFolder::remove(std::string_view name) {
    if (!plain_name(name)) return std::unexpected(invalid_name());
    if (::unlink((root_ / name).c_str()) != 0) return std::unexpected(IoError::from_errno(errno));
    return {};
}

}  // namespace gw::platform

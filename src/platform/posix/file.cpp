/*
 * Reads and writes files through POSIX descriptors and reports failures as IoError values. A
 * ReadFile owns one descriptor, passes it on when moved and closes it when destroyed; its reads
 * name their own offset, so they share no file position. read_whole_file builds on ReadFile, while
 * write_whole_file opens, fills and closes a descriptor of its own.
 */
#include "platform/file.hpp"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/buf.hpp"

namespace gw::platform {

std::expected<ReadFile, IoError> ReadFile::open(const std::filesystem::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    return ReadFile(fd);
}

// The source is left with -1, which its destructor skips, so the descriptor is closed once.
ReadFile::ReadFile(ReadFile&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

ReadFile& ReadFile::operator=(ReadFile&& other) noexcept {
    // Without this test a self-move would close the descriptor and lose it.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

ReadFile::~ReadFile() {
    if (fd_ >= 0) ::close(fd_);
}

// Seeking moves the descriptor's file position, which does not disturb the reads here because
// pread ignores it.
std::expected<std::uint64_t, IoError> ReadFile::size() const {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) return std::unexpected(IoError::from_errno(errno));
    if (S_ISREG(st.st_mode)) return static_cast<std::uint64_t>(st.st_size);
    // Block devices and the like: ask for the end by seeking.
    const off_t end = ::lseek(fd_, 0, SEEK_END);
    if (end < 0) return std::unexpected(IoError::from_errno(errno));
    return static_cast<std::uint64_t>(end);
}

// Loops until the span is full or the file ends, so a short count means the end was reached.
// Reading 16 bytes at offset 90 of a 100-byte file gets 10, then 0, and returns 10.
std::expected<std::size_t, IoError> ReadFile::read_some_at(std::uint64_t offset,
                                                           std::span<std::uint8_t> out) const {
    std::size_t done = 0;
    while (done < out.size()) {
        const ssize_t got = ::pread(fd_, out.data() + done, out.size() - done, static_cast<off_t>(offset + done));
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(IoError::from_errno(errno));
        }
        if (got == 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

// When the file ends early the call fails, but the bytes that were read are already in `out`.
std::expected<void, IoError> ReadFile::read_exact_at(std::uint64_t offset, std::span<std::uint8_t> out) const {
    GW_TRY(const std::size_t got, read_some_at(offset, out));
    if (got != out.size()) return std::unexpected(IoError::eof());
    return {};
}

bool is_regular_file(const std::filesystem::path& path) {
    // The error_code overload does not throw; a path that cannot be examined counts as not a
    // regular file.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

bool path_exists(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec) && !ec;
}

std::expected<void, IoError> write_whole_file(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                                              std::optional<unsigned> mode) {
    // An existing file is emptied here, so a later failure leaves it cut short. The mask keeps
    // only the permission bits of the mode.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode ? *mode & 0777 : 0644);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    // The umask has a say over the creation mode only; the mode asked for is set outright.
    if (mode && ::fchmod(fd, static_cast<mode_t>(*mode & 0777)) != 0) {
        // Saved first, because close may change errno.
        const int err = errno;
        ::close(fd);
        return std::unexpected(IoError::from_errno(err));
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A write that returns 0 sets no errno and would repeat forever, so it is reported as EIO.
        if (n <= 0) {
            const int err = n < 0 ? errno : EIO;
            ::close(fd);
            return std::unexpected(IoError::from_errno(err));
        }
        done += static_cast<std::size_t>(n);
    }
    // Some file systems report a failed write only at close, so its result counts too.
    if (::close(fd) != 0) return std::unexpected(IoError::from_errno(errno));
    return {};
}

std::expected<std::vector<std::uint8_t>, IoError> read_whole_file(const std::filesystem::path& path,
                                                                  std::uint64_t max_bytes) {
    std::expected<ReadFile, IoError> file = ReadFile::open(path);
    if (!file) return std::unexpected(file.error());
    const std::expected<std::uint64_t, IoError> size = file->size();
    if (!size) return std::unexpected(size.error());
    // Tested before the buffer is allocated, so an oversized file costs no memory.
    if (*size > max_bytes) return std::unexpected(IoError::from_errno(EFBIG));
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    const std::expected<std::size_t, IoError> got = file->read_some_at(0, bytes);
    if (!got) return std::unexpected(got.error());
    // The file may have shrunk since its size was taken, so the buffer is cut to what was read.
    // Bytes added in the meantime are left out.
    bytes.resize(*got);
    return bytes;
}

}  // namespace gw::platform

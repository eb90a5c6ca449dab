// A file that holds the current fuzz input, for readers that open a path.
// The file is unlinked as soon as it is made and reached through its open
// descriptor, so nothing is left behind however the fuzzer ends.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace gw::fuzz {

class InputFile {
public:
    InputFile() {
        const char* dir = std::getenv("TMPDIR");
        std::string templ = std::string(dir && *dir ? dir : "/tmp") + "/gw-fuzz-XXXXXX";
        fd_ = mkstemp(templ.data());
        if (fd_ < 0) {
            std::perror("gw-fuzz: mkstemp");
            std::abort();
        }
        unlink(templ.c_str());
        path_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    InputFile(const InputFile&) = delete;
    InputFile& operator=(const InputFile&) = delete;
    ~InputFile() { close(fd_); }

    // Replaces the file's bytes and returns the path that opens it.
    const std::filesystem::path& write(const std::uint8_t* data, std::size_t size) {
        if (ftruncate(fd_, 0) != 0) std::abort();
        for (std::size_t done = 0; done < size;) {
            const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (n <= 0) std::abort();
            done += static_cast<std::size_t>(n);
        }
        return path_;
    }

private:
    int fd_ = -1;
    std::filesystem::path path_;
};

}  // namespace gw::fuzz

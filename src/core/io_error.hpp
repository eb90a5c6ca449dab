// The operating system's I/O failure as the readers report it.
#pragma once

#include <cstring>
#include <string>
#include <system_error>

namespace gw {

// An I/O failure: its kind and its own text.
struct IoError {
    std::error_code code;  // empty for an unexpected end of file
    std::string text;
    bool unexpected_eof = false;

    static IoError from_errno(int err) {
        return IoError{std::error_code(err, std::generic_category()), std::strerror(err), false};
    }
    // A short read: the end of the file came before the buffer was full.
    static IoError eof() { return IoError{{}, "failed to fill whole buffer", true}; }
    bool operator==(const IoError&) const = default;
};

}  // namespace gw

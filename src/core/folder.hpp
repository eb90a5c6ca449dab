// The small file interface through which the simulation's stores (player
// profiles) reach a folder: names, whole reads, atomic replacement, removal.
// The folder itself is chosen by the application; callers never see a path.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/io_error.hpp"

namespace gw {

class Folder {
public:
    virtual ~Folder() = default;
    // The names of the entries directly inside the folder, in no particular
    // order. A folder that does not exist yet has no entries.
    virtual std::expected<std::vector<std::string>, IoError> names() const = 0;
    // The whole content of one entry.
    virtual std::expected<std::vector<std::uint8_t>, IoError> read(std::string_view name) const = 0;
    // Puts `bytes` in place of the entry (creating it, and the folder, when
    // missing). Atomic: after a failure the old entry is whole and nothing
    // else was left behind.
    virtual std::expected<void, IoError> replace(std::string_view name, std::span<const std::uint8_t> bytes) = 0;
    virtual std::expected<void, IoError> remove(std::string_view name) = 0;
    // The names oldest written first; entries written at the same time keep
    // the order of `names`. A folder that keeps no write times lists its
    // entries as `names` does.
    virtual std::expected<std::vector<std::string>, IoError> names_by_write_time() const { return names(); }
};

}  // namespace gw

// Python's zipfile and the zip/unzip programs as independent checks of the
// zip container: they read what our writer writes and write the archives
// our reader must accept or refuse.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/zip.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

// True when /usr/bin/python3 runs with its zipfile module.
bool have_python_zipfile();

// What Python's zipfile found in an archive: one line per entry ("name",
// size, CRC as 8 hex digits, method, flags as "0x0800", tab-separated) and
// each entry's bytes. `status` is the script's exit status (non-zero on a bad
// CRC or an archive it cannot read).
struct PythonZipListing {
    int status = -1;
    std::vector<std::string> lines;
    std::vector<std::vector<std::uint8_t>> data;
};
PythonZipListing python_read_zip(const TempDir& dir, const std::filesystem::path& zip);

// An archive of `entries` written by Python: mode "stored", "deflated" or
// "stream" (stored, sizes in data descriptors).
std::vector<std::uint8_t> python_write_zip(const TempDir& dir, std::string_view mode, std::span<const ZipEntry> entries);

}  // namespace gw::test

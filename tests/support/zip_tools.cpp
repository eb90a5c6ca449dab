/*
 * Runs a Python script as a separate process to list and extract zip archives or to write them.
 * Commands are built as quoted text, and files in the caller's TempDir carry entry data between
 * the two sides. The file names there are fixed, so a later call with the same directory replaces
 * earlier results.
 */
#include "support/zip_tools.hpp"

#include <sstream>

#include "support/source_dir.hpp"

namespace gw::test {
namespace {

constexpr const char* PYTHON = "/usr/bin/python3";

std::string python_line(std::initializer_list<std::string> args) {
    std::string line = std::string(PYTHON) + " " + quoted(source_path("tests/core/zip_oracle.py"));
    for (const std::string& a : args) line += " " + test::quoted(std::filesystem::path(a));
    return line;
}

}  // namespace

bool have_python_zipfile() {
    int status = -1;
    run_command(std::string(PYTHON) + " -c 'import zipfile' 2>/dev/null", &status);
    return status == 0;
}

PythonZipListing python_read_zip(const TempDir& dir, const std::filesystem::path& zip) {
    const std::filesystem::path out = dir.path() / "python-extracted";
    // Clears what an earlier call extracted, so old entries cannot be taken for new ones.
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    PythonZipListing listing;
    std::istringstream text(run_command(python_line({"check", zip.string(), out.string()}), &listing.status));
    for (std::string line; std::getline(text, line);) {
        // The number of lines stored so far names the extracted file: the first line reads "0",
        // the second "1". The data must therefore be pushed before the line.
        listing.data.push_back(read_bytes(out / std::to_string(listing.lines.size())));
        listing.lines.push_back(line);
    }
    return listing;
}

std::vector<std::uint8_t> python_write_zip(const TempDir& dir, std::string_view mode, std::span<const ZipEntry> entries) {
    const std::filesystem::path zip = dir.path() / "python-written.zip";
    std::string line = python_line({"write", std::string(mode), zip.string()});
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto source = dir.write("python-source-" + std::to_string(i), entries[i].data);
        // Arguments follow in pairs, the entry's name and then the file holding its bytes.
        line += " " + test::quoted(std::filesystem::path(entries[i].name)) + " " + quoted(source);
    }
    int status = -1;
    run_command(line, &status);
    // An empty result marks a failed script.
    if (status != 0) return {};
    return read_bytes(zip);
}

}  // namespace gw::test

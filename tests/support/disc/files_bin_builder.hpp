// FILES.BIN with its FileList: files laid out back to back on 2048-byte
// boundaries, and the pair placed on a disc image as /ACTION.ELF and /FILES.BIN.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/disc/iso_builder.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_table_bytes.hpp"

namespace gw::test {

struct BuiltFilesBin {
    std::vector<std::uint8_t> archive;      // the bytes of FILES.BIN
    std::vector<FileListRecord> records;    // in the order added
    std::vector<std::uint8_t> table() const { return file_list_table(records); }
};

class FilesBinBuilder {
public:
    FilesBinBuilder& add(std::string name, std::vector<std::uint8_t> bytes);
    BuiltFilesBin build() const;
    // Adds the FileList table to `exe`, and /ACTION.ELF and /FILES.BIN to `iso`.
    BuiltFilesBin add_to(IsoBuilder& iso, ElfBuilder exe = {}) const;

private:
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files_;
};

}  // namespace gw::test

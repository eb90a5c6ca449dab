// Synthetic discs for the loader: files placed by disc path (sound banks,
// streams) beside /ACTION.ELF and /FILES.BIN with their file list, written to
// a temporary folder. One knob cuts the image a few bytes into a chosen file,
// so reading that file fails while the rest of the disc still reads.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/exe/elf_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

class LoaderDiscBuilder {
public:
    // A file at `disc_path` (e.g. "/PS2/ENGLISH/SB_1/SB_13.SHF"), laid out in the order added.
    LoaderDiscBuilder& disc_file(std::string disc_path, std::vector<std::uint8_t> bytes);
    // A file of FILES.BIN, in list order.
    LoaderDiscBuilder& archive_file(std::string name, std::vector<std::uint8_t> bytes);
    LoaderDiscBuilder& without_executable();
    // The executable's other tables; the FileList of FILES.BIN is added to it.
    LoaderDiscBuilder& executable(ElfBuilder exe);
    LoaderDiscBuilder& without_files_bin();
    // The image ends 16 bytes into this disc file; whatever the image lays out
    // after it (files go in directory pre-order) is lost too.
    LoaderDiscBuilder& cut_inside(std::string disc_path);

    // Writes the image into `dir` and returns its path.
    std::filesystem::path write(const TempDir& dir, std::string_view name = "disc.iso") const;

private:
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> disc_files_, archive_files_;
    bool executable_ = true, files_bin_ = true;
    std::optional<ElfBuilder> exe_;
    std::optional<std::string> cut_;
};

// The disc path of a sound bank file in the ENGLISH folder.
std::string english_bank_path(std::uint64_t slot, std::string_view ext);

}  // namespace gw::test

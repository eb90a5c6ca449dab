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

#include "formats/exe/weapon.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/level/level_records.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

class LoaderDiscBuilder {
public:
    // A file at `disc_path` (e.g. "/PS2/ENGLISH/SB_1/SB_13.SHF"), laid out in the order added.
    LoaderDiscBuilder& disc_file(std::string disc_path, std::vector<std::uint8_t> bytes);
    // A file of FILES.BIN, in list order.
    LoaderDiscBuilder& archive_file(std::string name, std::vector<std::uint8_t> bytes);
    // ACTION.ELF with these weapon records and ammunition records (the
    // ammunition table is left out when `ammo` is empty).
    LoaderDiscBuilder& weapons(std::vector<WeaponRecord> records, std::vector<std::uint8_t> ammo = {});
    LoaderDiscBuilder& without_executable();
    // The executable's other tables; the FileList of FILES.BIN is added to it.
    LoaderDiscBuilder& executable(ElfBuilder exe);
    LoaderDiscBuilder& without_files_bin();
    // The image ends 16 bytes into this disc file; whatever the image lays out
    // after it (files go in directory pre-order) is lost too.
    LoaderDiscBuilder& cut_inside(std::string disc_path);
    // The volume identifier ("CDROM" unless set).
    LoaderDiscBuilder& volume(std::string id);

    // Writes the image into `dir` and returns its path.
    std::filesystem::path write(const TempDir& dir, std::string_view name = "disc.iso") const;

private:
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> disc_files_, archive_files_;
    std::optional<std::pair<std::vector<WeaponRecord>, std::vector<std::uint8_t>>> weapons_;
    bool executable_ = true, files_bin_ = true;
    std::optional<ElfBuilder> exe_;
    std::optional<std::string> cut_;
    std::optional<std::string> volume_;
};

// The disc path of a sound bank file in the ENGLISH folder.
std::string english_bank_path(std::uint64_t slot, std::string_view ext);

// ---- Archives for the load-time merges ----------------------------------------

// A level archive as the merges read it. Entries go in this order: the
// primary part (kind 1: its models, then its placements), the other parts
// (kind 0, one model per id), skeletons, skins, kind-5 tables, cut-scene
// scripts (kind 7, named by their id), sequences (kind 4), then the raw
// entries as given.
struct MergeArchiveSpec {
    std::optional<std::vector<std::int32_t>> primary{};  // model ids of the primary part; none: no primary part
    std::vector<PlacementSpec> placements{};             // of the primary part
    std::vector<std::vector<std::int32_t>> parts{};      // model ids of each further part
    std::vector<SkeletonSpec> skeletons{};
    std::vector<SkinSpec> skins{};
    std::vector<std::pair<std::uint32_t, std::uint16_t>> keyed_tables{};  // kind 5: id and a value that tells them apart
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> scripts{};  // kind 7 by name
    std::vector<std::vector<std::uint8_t>> sequences{};                       // kind 4 entries
    struct Raw {
        std::string name{};
        std::uint8_t kind = 0;
        std::vector<std::uint8_t> data{};
    };
    std::vector<Raw> raw{};
};
std::vector<std::uint8_t> merge_archive(const MergeArchiveSpec& spec);

// A sequence entry (kind 4) with its id and skeleton byte: 64 bytes and more.
std::vector<std::uint8_t> sequence_entry(std::uint32_t id, std::uint8_t skeleton);
// A sequence archive: one entry per (id, skeleton), in order.
std::vector<std::uint8_t> sequences_archive(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& sequences);
// A kind-12 entry naming pack `n` for `script`.
std::vector<std::uint8_t> loadable_pack_entry(std::uint32_t script, std::uint8_t n);
// A cut-scene script whose one stream names each skin as an animated object.
std::vector<std::uint8_t> skin_naming_script(const std::vector<std::uint32_t>& skins);
// A cut-scene script that does not read: it claims a stream it lacks.
std::vector<std::uint8_t> broken_script();
// A placement of kind 15 whose tag 0 names `skin`.
PlacementSpec character_placement(std::uint32_t skin);
// A placement of kind 0xD9 whose tag 0 names the script `script`.
PlacementSpec scripted_placement(std::uint32_t script);

}  // namespace gw::test

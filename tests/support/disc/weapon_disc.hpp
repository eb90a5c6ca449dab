// A disc for the weapon asset index and merge: "/ACTION.ELF" with the file
// list and "/FILES.BIN" with level archives that carry skins, skeletons,
// scripts and weapon-model mesh maps, and companion archives of sequences.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "formats/disc/filelist.hpp"
#include "formats/disc/iso9660.hpp"
#include "formats/level/weapon_assets.hpp"
#include "support/level/level_records.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

// What one archive holds. Each mesh part becomes a map block chain of kind 0
// with one model per id; skins need their skeleton in the same archive.
struct WeaponArchiveSpec {
    std::vector<SkeletonSpec> skeletons;
    std::vector<SkinSpec> skins;
    std::vector<std::uint32_t> scripts;                  // sequence tables (kind 5) with these ids
    std::vector<std::vector<std::int32_t>> mesh_parts;   // model ids of each part
    struct Raw {
        std::string name;
        std::uint8_t kind = 0;
        std::vector<std::uint8_t> data;
    };
    std::vector<Raw> raw;  // further entries, as given
};
std::vector<std::uint8_t> weapon_archive(const WeaponArchiveSpec& spec);

// A companion archive: one animation entry (kind 4) per skeleton id given,
// then the extra entries of kind 4 as given.
std::vector<std::uint8_t> sequence_archive(const std::vector<std::uint8_t>& skeletons,
                                           const std::vector<std::vector<std::uint8_t>>& extra = {});

// A skeleton of `bones` bones whose id byte is `id`.
SkeletonSpec skeleton_of(std::uint8_t id, std::size_t bones);
// A skin on skeleton `skeleton` (of `bones` bones) hanging `slot_meshes` on its
// slots and `part_meshes` on its part bones.
SkinSpec skin_of(std::uint32_t id, std::uint8_t skeleton, std::size_t bones,
                 std::vector<std::uint32_t> slot_meshes = {}, std::vector<std::uint32_t> part_meshes = {});

// The disc written to a temporary folder and opened.
class WeaponDisc {
public:
    // Files of FILES.BIN in list order. With `cut_inside`, that file's bytes
    // go last in FILES.BIN (its list entry keeps its place) and the image file
    // ends a few bytes into them: reading it fails, the other files still read.
    explicit WeaponDisc(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files,
                        const std::optional<std::string>& cut_inside = std::nullopt);

    const IsoImage& iso() const { return *iso_; }
    const DiscFileList& files() const { return *files_; }
    const std::filesystem::path& path() const { return path_; }
    std::uint64_t image_size() const;

private:
    TempDir dir_;
    std::filesystem::path path_;
    std::optional<IsoImage> iso_;
    std::optional<DiscFileList> files_;
};

// Reads archives through another reader, counting the reads of each name and
// failing the reads of one name with an I/O error.
struct CountingReader {
    ArchiveReader inner;
    std::vector<std::string> reads{};  // every name asked for, in order
    std::optional<std::string> fail_name{};

    ArchiveReader reader();
    std::size_t count(std::string_view name) const;
};

}  // namespace gw::test

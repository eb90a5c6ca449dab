/*
 * Builds weapon test discs from the inside out: archives are made in memory, packed into
 * FILES.BIN, listed in a table inside a small executable, and both files go into an ISO image. The
 * WeaponDisc constructor writes that image to its temporary folder and opens it again through the
 * readers, so a disc that cannot be read throws there. CountingReader stands apart and wraps an
 * archive reader to record each request before passing it on.
 */
#include "support/disc/weapon_disc.hpp"

#include <algorithm>
#include <stdexcept>

#include "support/disc/files_bin_builder.hpp"
#include "support/level/level_archive.hpp"
#include "support/level/sequence_builder.hpp"
#include "support/model/anim_builder.hpp"

namespace gw::test {

std::vector<std::uint8_t> weapon_archive(const WeaponArchiveSpec& spec) {
    LevelArchiveBuilder b;
    for (std::size_t p = 0; p < spec.mesh_parts.size(); ++p) {
        LevelChainBuilder chain;
        for (const std::int32_t id : spec.mesh_parts[p]) chain.model(EntitySpec{.id = id}, visual_only());
        b.chain("part" + std::to_string(p), 0, chain);
    }
    for (const SkeletonSpec& s : spec.skeletons) b.skeleton(s);
    for (const SkinSpec& s : spec.skins) b.skin(s);
    for (const std::uint32_t id : spec.scripts)
        b.entry("script", 5, SequenceTableBuilder(id).record(7, 1, {3}).build());
    for (const WeaponArchiveSpec::Raw& r : spec.raw) b.entry(r.name, r.kind, r.data);
    return b.build().bytes;
}

std::vector<std::uint8_t> sequence_archive(const std::vector<std::uint8_t>& skeletons,
                                           const std::vector<std::vector<std::uint8_t>>& extra) {
    BinArchiveBuilder b;
    // Each of these entries has one constant channel and shares the name "anim", so entries differ
    // by skeleton id and position, not by name.
    for (const std::uint8_t skeleton : skeletons)
        b.add("anim", 4,
              anim_entry(AnimBlockSpec{.skeleton = skeleton, .channels = {constant_channel(1)}, .channel_count = {}}));
    for (const auto& bytes : extra) b.add("anim", 4, bytes);
    return b.build().bytes;
}

SkeletonSpec skeleton_of(std::uint8_t id, std::size_t bones) {
    SkeletonSpec s;
    // The id byte goes in the low half under a fixed high byte: id 0x12 gives 0x0112.
    s.id = static_cast<std::uint16_t>(0x0100 | id);
    s.points.resize(bones);
    return s;
}

SkinSpec skin_of(std::uint32_t id, std::uint8_t skeleton, std::size_t bones, std::vector<std::uint32_t> slot_meshes,
                 std::vector<std::uint32_t> part_meshes) {
    SkinSpec s;
    s.id = id;
    s.skeleton = skeleton;
    s.bone_map.assign(bones, 0x7F);
    s.part_refs = std::move(slot_meshes);
    // This tests the member because slot_meshes has been moved from. A skin with part meshes only
    // gets no bone poses.
    if (!s.part_refs.empty()) s.bone_poses.assign(bones, {0, 0, 0, 0, 0, 0, 1});
    for (const std::uint32_t mesh : part_meshes) s.part_bones.emplace_back(std::uint8_t{0}, mesh);
    return s;
}

WeaponDisc::WeaponDisc(std::vector<std::pair<std::string, std::vector<std::uint8_t>>> files,
                       const std::optional<std::string>& cut_inside) {
    const auto is_cut = [&cut_inside](const auto& file) { return cut_inside && file.first == *cut_inside; };
    // Taken before the files are reordered, so it indexes the order given, which `listed` follows
    // below. Without cut_inside nothing matches and the value goes unused.
    const std::size_t cut_at =
        static_cast<std::size_t>(std::find_if(files.begin(), files.end(), is_cut) - files.begin());
    if (cut_inside && cut_at == files.size()) throw std::invalid_argument("weapon disc: no file " + *cut_inside);
    std::vector<std::string> order;
    // The names are copied now because the partition reorders `files` and the loop below moves the
    // names out.
    for (const auto& file : files) order.push_back(file.first);
    // Laid out with the cut file last; listed in the order given.
    std::stable_partition(files.begin(), files.end(), [&is_cut](const auto& file) { return !is_cut(file); });
    FilesBinBuilder bin;
    for (auto& [name, bytes] : files) bin.add(std::move(name), std::move(bytes));
    const BuiltFilesBin laid_out = bin.build();
    std::vector<FileListRecord> listed;
    for (const std::string& name : order)
        listed.push_back(*std::find_if(laid_out.records.begin(), laid_out.records.end(),
                                       [&name](const FileListRecord& r) { return r.name == name; }));
    ElfBuilder exe;
    exe.append_table("FileList", file_list_table(listed));
    IsoBuilder iso;
    iso.add_file("/ACTION.ELF", exe.build().bytes).add_file("/FILES.BIN", laid_out.archive);
    BuiltIso built = iso.build();
    if (cut_inside) {
        // Keeps the first 16 bytes of the cut file. The image has plain 2048-byte sectors, so an
        // archive offset adds directly to data_at: data at 0xC000 and offset 0x800 end the image
        // at 0xC810.
        const std::uint64_t end = built.at("/FILES.BIN").data_at + listed[cut_at].offset + 16;
        if (end >= built.bytes.size()) throw std::invalid_argument("weapon disc: nothing after the cut");
        built.bytes.resize(end);
    }
    path_ = built.write(dir_.path() / "disc.iso");
    auto opened = IsoImage::open(path_);
    if (!opened) throw std::runtime_error("weapon disc: " + opened.error().message());
    // The file list is read through the stored image, so iso_ is filled before open_disc_files
    // runs.
    iso_.emplace(std::move(*opened));
    auto list = open_disc_files(*iso_);
    if (!list) throw std::runtime_error("weapon disc: " + list.error().message());
    files_.emplace(std::move(*list));
}

std::uint64_t WeaponDisc::image_size() const { return std::filesystem::file_size(path_); }

// The returned reader holds a pointer to this object, which must stay alive and in place while the
// reader is used.
ArchiveReader CountingReader::reader() {
    return [this](std::string_view name) -> ReadResult<std::optional<std::vector<std::uint8_t>>> {
        // Recorded before the failure check, so count() includes reads that were made to fail.
        reads.emplace_back(name);
        if (fail_name && *fail_name == name)
            return std::unexpected(ReadError(IoError::from_errno(5)));
        return inner(name);
    };
}

std::size_t CountingReader::count(std::string_view name) const {
    return static_cast<std::size_t>(std::count(reads.begin(), reads.end(), name));
}

}  // namespace gw::test

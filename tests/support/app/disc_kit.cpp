/*
 * Collects the pieces of a synthetic disc and turns them into an image file, and makes the small
 * archives and entries that go on it. The builder's setters only store what they are given and
 * return the builder for chaining; all the building happens in `write`, so their order matters
 * only among files of the same kind. The free functions below return bytes, paths or placements
 * and share no state with the builder.
 */
#include "support/app/disc_kit.hpp"

#include <stdexcept>

#include "support/disc/files_bin_builder.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_payloads.hpp"
#include "support/level/level_archive.hpp"
#include "support/level/sequence_builder.hpp"
#include "support/model/anim_builder.hpp"

namespace gw::test {

LoaderDiscBuilder& LoaderDiscBuilder::disc_file(std::string disc_path, std::vector<std::uint8_t> bytes) {
    disc_files_.emplace_back(std::move(disc_path), std::move(bytes));
    return *this;
}

LoaderDiscBuilder& LoaderDiscBuilder::archive_file(std::string name, std::vector<std::uint8_t> bytes) {
    archive_files_.emplace_back(std::move(name), std::move(bytes));
    return *this;
}

// A second call replaces both the weapon and the ammunition records, whereas files added twice are
// both kept.
LoaderDiscBuilder& LoaderDiscBuilder::weapons(std::vector<WeaponRecord> records, std::vector<std::uint8_t> ammo) {
    weapons_.emplace(std::move(records), std::move(ammo));
    return *this;
}

// Takes precedence in `write`: an executable or weapons set on the builder are then not used.
LoaderDiscBuilder& LoaderDiscBuilder::without_executable() {
    executable_ = false;
    return *this;
}

LoaderDiscBuilder& LoaderDiscBuilder::executable(ElfBuilder exe) {
    exe_ = std::move(exe);
    return *this;
}

LoaderDiscBuilder& LoaderDiscBuilder::without_files_bin() {
    files_bin_ = false;
    return *this;
}

LoaderDiscBuilder& LoaderDiscBuilder::cut_inside(std::string disc_path) {
    cut_ = std::move(disc_path);
    return *this;
}

LoaderDiscBuilder& LoaderDiscBuilder::volume(std::string id) {
    volume_ = std::move(id);
    return *this;
}

// Builds FILES.BIN first, because the executable's FileList table comes from the built archive.
// That table is added even when FILES.BIN itself is left off the disc.
std::filesystem::path LoaderDiscBuilder::write(const TempDir& dir, std::string_view name) const {
    FilesBinBuilder bin;
    for (const auto& [file, bytes] : archive_files_) bin.add(file, bytes);
    const BuiltFilesBin built_bin = bin.build();
    IsoBuilder iso;
    if (volume_) iso.volume_id(*volume_);
    if (executable_) {
        // Works on a copy, so the stored executable never gains the tables added here and the same
        // builder can write again.
        ElfBuilder exe = exe_ ? *exe_ : ElfBuilder{};
        exe.append_table("FileList", built_bin.table());
        if (weapons_) {
            // The records are joined end to end in list order, so a weapon's number is its index
            // in the list.
            std::vector<std::uint8_t> records;
            for (const WeaponRecord& r : weapons_->first) records.insert(records.end(), r.begin(), r.end());
            add_weapon_tables(exe, records, weapons_->second);
        }
        iso.add_file("/ACTION.ELF", exe.build().bytes);
    }
    if (files_bin_) iso.add_file("/FILES.BIN", built_bin.archive);
    for (const auto& [path, bytes] : disc_files_) iso.add_file(path, bytes);
    BuiltIso built = iso.build();
    if (cut_) {
        // Offsets count from the start of the image: a file whose data begins at 40960 leaves an
        // image of 40976 bytes.
        const std::uint64_t end = built.at(*cut_).data_at + 16;
        // A cut that would remove nothing throws, so a test can't pass on an image that is still
        // whole.
        if (end >= built.bytes.size()) throw std::invalid_argument("loader disc: nothing after the cut");
        built.bytes.resize(end);
    }
    return built.write(dir.path() / name);
}

// Eight slots share a folder: slot 13 gives 13 / 8 = 1, so SB_1/SB_13, and slot 16 opens SB_2.
std::string english_bank_path(std::uint64_t slot, std::string_view ext) {
    return "/PS2/ENGLISH/SB_" + std::to_string(slot / 8) + "/SB_" + std::to_string(slot) + "." + std::string(ext);
}

std::vector<std::uint8_t> merge_archive(const MergeArchiveSpec& spec) {
    LevelArchiveBuilder b;
    // Placements are written only inside this branch; without a primary part they are dropped
    // silently.
    if (spec.primary) {
        LevelChainBuilder chain;
        for (const std::int32_t id : *spec.primary) chain.model(EntitySpec{.id = id}, visual_only());
        if (!spec.placements.empty()) chain.placements(spec.placements);
        b.chain("main", 1, chain);
    }
    for (std::size_t p = 0; p < spec.parts.size(); ++p) {
        LevelChainBuilder chain;
        for (const std::int32_t id : spec.parts[p]) chain.model(EntitySpec{.id = id}, visual_only());
        b.chain("part" + std::to_string(p), 0, chain);
    }
    for (const SkeletonSpec& s : spec.skeletons) b.skeleton(s);
    for (const SkinSpec& s : spec.skins) b.skin(s);
    // Each table gets the same single record, so only the id and the value differ between them.
    for (const auto& [id, value] : spec.keyed_tables)
        b.entry("table", 5, SequenceTableBuilder(id, value).record(7, 1, {3}).build());
    for (const auto& [name, bytes] : spec.scripts) b.entry(name, 7, bytes);
    for (const auto& bytes : spec.sequences) b.entry("anim", 4, bytes);
    for (const MergeArchiveSpec::Raw& r : spec.raw) b.entry(r.name, r.kind, r.data);
    return b.build().bytes;
}

std::vector<std::uint8_t> sequence_entry(std::uint32_t id, std::uint8_t skeleton) {
    return anim_entry(AnimBlockSpec{.id = id, .skeleton = skeleton, .channels = {constant_channel(1)}, .channel_count = {}});
}

// Every entry has the name "anim", so only the id inside its bytes tells two sequences apart.
std::vector<std::uint8_t> sequences_archive(const std::vector<std::pair<std::uint32_t, std::uint8_t>>& sequences) {
    BinArchiveBuilder b;
    for (const auto& [id, skeleton] : sequences) b.add("anim", 4, sequence_entry(id, skeleton));
    return b.build().bytes;
}

std::vector<std::uint8_t> loadable_pack_entry(std::uint32_t script, std::uint8_t n) {
    LeWriter w;
    w.u32(script).u8(n).u8(0).u8(0).u8(0);
    return w.bytes;
}

std::vector<std::uint8_t> skin_naming_script(const std::vector<std::uint32_t>& skins) {
    NisStreamSpec stream;
    for (const std::uint32_t skin : skins) {
        // Opcode 10: an animated object, its skin first, two more words, a pad byte.
        LeWriter w;
        w.u8(10).u32(skin).u32(0).u32(0).u8(0);
        stream.code.insert(stream.code.end(), w.bytes.begin(), w.bytes.end());
    }
    // Closes the code after the last object; with no skins the stream is this one byte.
    stream.code.push_back(0xFF);
    NisScriptSpec script;
    script.streams.push_back(std::move(stream));
    return nis_script_entry(script);
}

std::vector<std::uint8_t> broken_script() {
    NisScriptSpec script;
    script.stream_count = 3;
    std::vector<std::uint8_t> bytes = nis_script_entry(script);
    // Keeps at most the first 8 bytes, and never lengthens a shorter entry.
    bytes.resize(std::min<std::size_t>(bytes.size(), 8));
    return bytes;
}

PlacementSpec character_placement(std::uint32_t skin) { return place_index(0x0F, 0, {}, {{0, skin}}); }

PlacementSpec scripted_placement(std::uint32_t script) { return place_index(0xD9, 0, {}, {{0, script}}); }

}  // namespace gw::test

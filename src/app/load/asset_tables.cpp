/*
 * Turns the disc's sound files and music index into the records a level load uses. Both bank
 * loaders go through the slot list. The level bank is found by matching its key there, and its
 * position in the list, not the key, then names its files. The remaining banks are gathered by
 * walking the same list and leaving out the position the level bank took, so the level bank has to
 * be loaded first and passed in. Each step returns early with nothing when its input is absent, so
 * later reads are not attempted.
 */
#include "app/load/asset_tables.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include <fmt/core.h>

#include "app/load/disc_files.hpp"

namespace gw::app {
namespace {

// Slot list value of a position without a bank; such positions still count, so the slots after
// them keep their numbers.
constexpr std::uint32_t NO_BANK = 0xFFFFFFFFu;
constexpr std::string_view SLOT_LIST_PATH = "PS2/SBINFO.SBI";
constexpr std::string_view STREAM_TABLE_PATH = "PS2/ENGLISH/STREAMS/STREAMS.LUT";
constexpr std::string_view STREAM_FILE_PATH = "PS2/ENGLISH/STREAMS/STREAMS.BIN";
constexpr std::string_view MUSIC_INDEX_PATH = "PS2/MFXINFO.MXI";

struct KeyRow {
    std::uint32_t first, last;  // level ids, both included
    std::uint32_t key;
};

// Scanned from the top with the first match taken, so the rows need no order, and no two ranges
// overlap. Level 0x07000025 lies in 0x07000021 to 0x07000029 and gets key 22; 0x0700000E is in no
// row and has no bank.
constexpr std::array<KeyRow, 25> BANK_KEYS{{
    {0x07000001u, 0x07000001u, 1},  {0x07000002u, 0x07000002u, 2},  {0x07000003u, 0x07000003u, 3},
    {0x07000004u, 0x07000004u, 8},  {0x07000005u, 0x07000005u, 5},  {0x07000006u, 0x07000006u, 4},
    {0x07000007u, 0x07000007u, 6},  {0x07000008u, 0x07000008u, 7},  {0x07000009u, 0x07000009u, 23},
    {0x0700000Au, 0x0700000Au, 24}, {0x0700000Bu, 0x0700000Bu, 25}, {0x0700000Cu, 0x0700000Cu, 26},
    {0x0700000Du, 0x0700000Du, 55}, {0x07000011u, 0x07000011u, 30}, {0x07000012u, 0x07000012u, 31},
    {0x07000013u, 0x07000013u, 32}, {0x07000014u, 0x07000014u, 39}, {0x07000015u, 0x07000015u, 40},
    {0x07000016u, 0x07000016u, 43}, {0x0700001Au, 0x0700001Bu, 37}, {0x07000021u, 0x07000029u, 22},
    {0x0700004Bu, 0x0700004Cu, 22}, {0x07000041u, 0x07000041u, 11}, {0x07000048u, 0x07000048u, 12},
    {0x0700004Au, 0x0700004Au, 33},
}};

// The slot list, or none when the disc lacks it or it cannot be read or parsed.
std::optional<std::vector<std::uint32_t>> read_slot_list(const IsoImage& iso) {
    const std::optional<std::vector<std::uint8_t>> bytes = read_disc_file(iso, SLOT_LIST_PATH);
    if (!bytes) return std::nullopt;
    auto slots = parse_sbinfo(*bytes);
    if (!slots) return std::nullopt;
    return std::move(*slots);
}

}  // namespace

std::optional<std::uint32_t> bank_key_for_level(std::uint32_t level_id) {
    for (const KeyRow& r : BANK_KEYS)
        if (level_id >= r.first && level_id <= r.last) return r.key;
    return std::nullopt;
}

std::optional<LoadedBank> load_level_sound_bank(std::uint32_t level_id, const IsoImage& iso) {
    const std::optional<std::uint32_t> key = bank_key_for_level(level_id);
    if (!key) return std::nullopt;
    const std::optional<std::vector<std::uint32_t>> slots = read_slot_list(iso);
    if (!slots) return std::nullopt;
    // The index where the key is found becomes the slot number: with a list of {5, 22, 1}, key 22
    // gives slot 1. The first of equal keys wins, and reaching the end means the disc has no bank
    // for the key.
    std::uint64_t slot = 0;
    while (slot < slots->size() && (*slots)[slot] != *key) ++slot;
    if (slot == slots->size()) return std::nullopt;
    const auto shf = read_sound_bank_file(iso, slot, "SHF");
    if (!shf) return std::nullopt;
    const auto sfx = read_sound_bank_file(iso, slot, "SFX");
    if (!sfx) return std::nullopt;
    auto bank = parse_sound_banks(*shf, *sfx);
    if (!bank) {
        fmt::print(stderr, "sound bank: {}\n", bank.error().message());
        return std::nullopt;
    }
    // Read last, so the sample data is not fetched for a bank whose SHF and SFX files do not
    // parse.
    auto sbf = read_sound_bank_file(iso, slot, "SBF");
    if (!sbf) return std::nullopt;
    return LoadedBank{std::move(*bank), slot, std::move(*sbf)};
}

std::vector<LoadedBank> load_other_sound_banks(const IsoImage& iso, const std::optional<LoadedBank>& level_bank) {
    std::vector<LoadedBank> out;
    const std::optional<std::vector<std::uint32_t>> slots = read_slot_list(iso);
    if (!slots) return out;
    for (std::uint64_t slot = 0; slot < slots->size(); ++slot) {
        // The level bank is recognised by slot, not by key, so another slot holding the same key
        // is still loaded. With no level bank, every slot other than the NO_BANK ones is tried.
        if ((*slots)[slot] == NO_BANK || (level_bank && level_bank->slot == slot)) continue;
        // All three are read before any is checked.
        auto shf = read_sound_bank_file(iso, slot, "SHF");
        auto sfx = read_sound_bank_file(iso, slot, "SFX");
        auto sbf = read_sound_bank_file(iso, slot, "SBF");
        if (!shf || !sfx || !sbf) continue;
        auto bank = parse_sound_banks(*shf, *sfx);
        if (!bank) {
            fmt::print(stderr, "sound bank slot {}: {}\n", slot, bank.error().message());
            // One damaged bank costs only its own slot; the walk goes on with the next.
            continue;
        }
        out.push_back({std::move(*bank), slot, std::move(*sbf)});
    }
    return out;
}

std::optional<SpeechStreams> load_speech_streams(const IsoImage& iso) {
    const auto lut = read_disc_file(iso, STREAM_TABLE_PATH);
    if (!lut) return std::nullopt;
    auto table = parse_streams_lut(*lut);
    if (!table) return std::nullopt;
    // The stream file is read whole, so it is left until the table is known to parse.
    auto bytes = read_disc_file(iso, STREAM_FILE_PATH);
    if (!bytes) return std::nullopt;
    return SpeechStreams{std::move(*table), std::move(*bytes)};
}

std::optional<LevelMusic> load_level_music(std::optional<std::span<const MapMusicEntry>> map_music,
                                           std::uint32_t level_id, const IsoImage& iso) {
    if (!map_music) return std::nullopt;
    // A row for the level with music id 0 does not end the search: rows (level, 0) and (level, 7)
    // give track 7.
    const auto row = std::ranges::find_if(
        *map_music, [level_id](const MapMusicEntry& m) { return m.level_id == level_id && m.music_id != 0; });
    if (row == map_music->end()) return std::nullopt;
    const std::uint32_t track = row->music_id;
    const auto index = read_disc_file(iso, MUSIC_INDEX_PATH);
    if (!index) return std::nullopt;
    // The track number is not the file number; the index translates it, and both the SMF and the
    // SSD path are built from the translated one.
    const std::optional<std::uint32_t> file = music_track_entry(*index, track);
    if (!file) return std::nullopt;
    const auto smf = read_disc_file(iso, music_track_path(*file, "SMF"));
    if (!smf) return std::nullopt;
    auto info = parse_music_info(*smf);
    if (!info) return std::nullopt;
    auto ssd = read_disc_file(iso, music_track_path(*file, "SSD"));
    if (!ssd) return std::nullopt;
    return LevelMusic{std::move(*info), track, std::move(*ssd)};
}

std::string table_error_line(ExeTable table, const FormatError& error) {
    // The switch has no default case, so a compiler that warns about unhandled enumerators can
    // point out a table added without a label.
    const char* label = "";
    switch (table) {
    case ExeTable::Snd2Lbl: label = "Snd2Lbl"; break;
    case ExeTable::SfxDurations: label = "SFX durations"; break;
    case ExeTable::EffectInfo: label = "EffectInfo"; break;
    case ExeTable::DroneSfxInfo: label = "Drone_SfxInfo"; break;
    case ExeTable::HudTables: label = "HUD tables"; break;
    case ExeTable::MpSkins: label = "MP_skins"; break;
    case ExeTable::MpAnimSets: label = "MP anim sets"; break;
    case ExeTable::MapMusic: label = "music tables"; break;
    }
    return fmt::format("{}: {}\n", label, error.message());
}

void print_table_error(ExeTable table, const FormatError& error) {
    // Written with fputs because the line is already formatted; as a format string, a brace in the
    // message would be taken for a placeholder.
    std::fputs(table_error_line(table, error).c_str(), stderr);
}

}  // namespace gw::app

// The level's share of the disc's game-wide sound data: the sound bank that
// belongs to the level, every other bank, and the lines the loader prints
// when one of the game executable's tables cannot be read. Nothing here
// stops a load: a missing or damaged file only leaves its value absent.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/buf.hpp"
#include "formats/disc/iso9660.hpp"
#include "formats/exe/exe_tables.hpp"
#include "formats/sound/music.hpp"
#include "formats/sound/soundbank.hpp"

namespace gw::app {

struct LoadedBank {
    SoundBankSet bank;              // from the slot's SHF and SFX files
    std::uint64_t slot = 0;         // position in the slot list
    std::vector<std::uint8_t> sbf;  // the slot's sample data
};

struct SpeechStreams {
    std::vector<StreamLutEntry> table;  // STREAMS.LUT
    std::vector<std::uint8_t> bytes;    // the whole of STREAMS.BIN
};

struct LevelMusic {
    MusicInfo info;                 // the track's SMF file
    std::uint32_t track = 0;        // the level's music id
    std::vector<std::uint8_t> ssd;  // the track's sample data
};

// The key of the sound bank that belongs to a level; none for a level without one.
std::optional<std::uint32_t> bank_key_for_level(std::uint32_t level_id);

// The level's bank: its key looked up in the disc's slot list, then the
// slot's three files. Only a bank whose files fail to parse prints a line.
std::optional<LoadedBank> load_level_sound_bank(std::uint32_t level_id, const IsoImage& iso);

// Every used slot of the list but the level bank's, in slot order. A slot
// with a file missing is skipped silently; one that fails to parse prints a
// line and is skipped.
std::vector<LoadedBank> load_other_sound_banks(const IsoImage& iso, const std::optional<LoadedBank>& level_bank);

// The speech stream table with the stream file; none, silently, when either
// is missing or unreadable.
std::optional<SpeechStreams> load_speech_streams(const IsoImage& iso);

// The level's music track: the first of the executable's map-music rows for
// the level with a track, found in the music index and read from its SMF and
// SSD files. None, silently, when anything along the way is missing.
std::optional<LevelMusic> load_level_music(std::optional<std::span<const MapMusicEntry>> map_music,
                                           std::uint32_t level_id, const IsoImage& iso);

// The executable's tables whose read failure the loader reports.
enum class ExeTable { Snd2Lbl, SfxDurations, EffectInfo, DroneSfxInfo, HudTables, MpSkins, MpAnimSets, MapMusic };

// The report line for a failed table read, newline included.
std::string table_error_line(ExeTable table, const FormatError& error);
// Writes that line to the standard error stream.
void print_table_error(ExeTable table, const FormatError& error);

}  // namespace gw::app

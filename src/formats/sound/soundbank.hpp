// Sound banks: the bank list, a bank's sample headers and effect table, one
// effect's parameter block, and the table of speech streams.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/buf.hpp"

namespace gw {

// One sample of a bank: where its PS-ADPCM data lies in the bank's SBF file.
struct ShfHeader {
    std::uint32_t flags = 0;  // bit 0 goes to the voice that plays the sample
    std::uint32_t sbf_offset = 0;
    std::uint32_t sbf_size = 0;
    std::uint32_t pitch = 0;  // base pitch in the mixer's pitch units
    std::array<std::uint32_t, 5> words{};
    bool operator==(const ShfHeader&) const = default;
};

// One row of a bank's effect table.
struct SfxTableEntry {
    std::uint32_t sound_id = 0;
    std::uint32_t block_offset = 0;  // from the start of the SFX file, always below its length
    bool operator==(const SfxTableEntry&) const = default;
};

struct SoundBankSet {
    std::vector<ShfHeader> headers;
    std::vector<SfxTableEntry> sfx_table;
    std::vector<std::uint8_t> sfx;  // the whole SFX file

    // The parameter block of the first entry with this id: the rest of the SFX
    // file from its offset (a block has no stored length).
    std::optional<Bytes> sfx_block(std::uint32_t sound_id) const;
};

// One voice choice of an effect. A negative `sample` names a stream: its
// number in STREAMS.LUT is ~sample.
struct SfxVoiceParams {
    std::int32_t sample = 0;
    std::int32_t pitch_offset = 0;  // in 1/12288 of the sample's base pitch
    std::int32_t pitch_range = 0;
    std::int32_t volume = 0;
    std::int32_t volume_range = 0;
    std::int32_t pan = 0;
    std::int32_t pan_range = 0;
    bool operator==(const SfxVoiceParams&) const = default;
};

struct SfxParams {
    std::vector<SfxVoiceParams> voices;  // count + 1 of them
    std::size_t count = 0;               // stored count, negatives as 0
    std::uint32_t word0 = 0;
    std::uint32_t kind = 0;
    std::uint32_t word8 = 0;
    std::uint32_t word12 = 0;
    std::uint32_t max_instances = 0;
    std::uint32_t priority = 0;
    std::uint16_t refuse_when_full = 0;
    std::uint16_t duck_percent = 0;
    std::uint32_t duck_time = 0;
    std::uint32_t word40 = 0;
    std::uint32_t seq_rand_min = 0;
    std::uint32_t seq_rand_max = 0;
    std::uint16_t sequence = 0;
    std::uint16_t shuffle = 0;
    std::uint16_t word58 = 0;
    std::uint32_t seq_rand = 0;

    static FormatResult<SfxParams> parse(Bytes block);
};

struct StreamLutEntry {
    std::uint32_t header_offset = 0;
    std::uint32_t header_size = 0;
    std::uint32_t data_offset = 0;
    std::uint32_t word12 = 0;
    bool operator==(const StreamLutEntry&) const = default;
};

FormatResult<std::vector<std::uint32_t>> parse_sbinfo(Bytes bytes);
FormatResult<SoundBankSet> parse_sound_banks(Bytes shf, Bytes sfx);
FormatResult<std::vector<StreamLutEntry>> parse_streams_lut(Bytes bytes);

}  // namespace gw

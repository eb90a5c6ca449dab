/*
 * Parses the tables of a sound bank from little-endian bytes into plain structures.
 * parse_sound_banks checks the sample headers and the effect table and keeps a copy of the SFX
 * bytes; sfx_block then finds an effect's block in that copy, and SfxParams::parse decodes it.
 * Counts read from the data are checked against the input size or capped before memory is
 * reserved, so a damaged count gives an error instead of a huge allocation.
 */
#include "formats/sound/soundbank.hpp"

#include <algorithm>

#include <fmt/core.h>

namespace gw {

namespace {

constexpr std::uint64_t SHF_HEADER_BYTES = 36;
constexpr std::uint64_t SFX_PAIR_BYTES = 8;
constexpr std::uint64_t SFX_COUNT_AT = 64;
constexpr std::uint64_t SFX_VOICES_AT = 68;
constexpr std::uint64_t SFX_VOICE_BYTES = 28;
constexpr std::uint64_t LUT_ENTRY_BYTES = 16;

// How many records of `record` bytes from `at` can exist in `size` bytes: the
// cap for every reservation sized by a count read from the data.
std::uint64_t records_that_fit(std::uint64_t size, std::uint64_t at, std::uint64_t record) {
    return at >= size ? 0 : (size - at) / record;
}

}  // namespace

FormatResult<std::vector<std::uint32_t>> parse_sbinfo(Bytes bytes) {
    if (bytes.size() % 4 != 0) return std::unexpected(FormatError::invalid("SBINFO size is not a multiple of 4"));
    std::vector<std::uint32_t> banks;
    banks.reserve(bytes.size() / 4);
    for (std::size_t at = 0; at < bytes.size(); at += 4) banks.push_back(le32(bytes.data() + at));
    return banks;
}

FormatResult<SoundBankSet> parse_sound_banks(Bytes shf, Bytes sfx) {
    SoundBankSet set;

    GW_TRY(const auto count, read_u32_le(shf, 0));
    // The headers must fill the file exactly, with nothing after them. The 64-bit product keeps a
    // large count from wrapping round to a matching size.
    if (4 + SHF_HEADER_BYTES * std::uint64_t{count} != shf.size())
        return std::unexpected(
            FormatError::invalid(fmt::format("SHF: {} headers do not fill {} bytes", count, shf.size())));
    // The size test above proves every header is there.
    set.headers.resize(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        const std::uint8_t* p = shf.data() + 4 + SHF_HEADER_BYTES * i;
        ShfHeader& h = set.headers[i];
        h.flags = le32(p);
        h.sbf_offset = le32(p + 4);
        h.sbf_size = le32(p + 8);
        h.pitch = le32(p + 12);
        // The five remaining words take bytes 16 to 35 and complete the 36-byte header.
        for (std::size_t w = 0; w < h.words.size(); ++w) h.words[w] = le32(p + 16 + 4 * w);
    }

    GW_TRY(const auto entries, read_u32_le(sfx, 0));
    // The cap affects only the reservation. The loop still runs to the stored count and fails at
    // the first pair that does not fit.
    set.sfx_table.reserve(std::min<std::uint64_t>(entries, records_that_fit(sfx.size(), 4, SFX_PAIR_BYTES)));
    for (std::uint64_t i = 0; i < entries; ++i) {
        SfxTableEntry e;
        GW_TRY(e.sound_id, read_u32_le(sfx, 4 + SFX_PAIR_BYTES * i));
        GW_TRY(e.block_offset, read_u32_le(sfx, 8 + SFX_PAIR_BYTES * i));
        set.sfx_table.push_back(e);
    }
    // sfx_block slices at these offsets without a test of its own, so a bad one has to be refused
    // here.
    for (const SfxTableEntry& e : set.sfx_table)
        if (e.block_offset >= sfx.size())
            return std::unexpected(FormatError::invalid("SFX: a parameter block outside the file"));

    set.sfx.assign(sfx.begin(), sfx.end());
    return set;
}

// A linear search in which the first of several equal ids wins. The block is a view into this
// set's `sfx`, valid only while that vector lives unchanged.
std::optional<Bytes> SoundBankSet::sfx_block(std::uint32_t sound_id) const {
    for (const SfxTableEntry& e : sfx_table)
        if (e.sound_id == sound_id) return Bytes(sfx).subspan(e.block_offset);
    return std::nullopt;
}

FormatResult<SfxParams> SfxParams::parse(Bytes block) {
    // Read first because the number of voices depends on it, and because its success proves that
    // bytes 0 to 67 exist for the plain reads at the end.
    GW_TRY(const auto stored, read_u32_le(block, SFX_COUNT_AT));
    SfxParams p;
    const auto signed_count = static_cast<std::int32_t>(stored);
    // A stored 0xFFFFFFFF is -1 and becomes 0, which still leaves one voice to read.
    p.count = signed_count > 0 ? static_cast<std::size_t>(signed_count) : 0;

    // count + 1 voices: index 0 through count inclusive.
    const std::uint64_t voices = std::uint64_t{p.count} + 1;
    p.voices.reserve(std::min(voices, records_that_fit(block.size(), SFX_VOICES_AT, SFX_VOICE_BYTES)));
    // A stored count of 2 means three voices, the last ending at 68 + 28 * 3 = 152. A block too
    // short for all of them is an error, not a shorter list.
    for (std::uint64_t i = 0; i < voices; ++i) {
        std::array<std::int32_t, 7> w{};
        for (std::size_t k = 0; k < w.size(); ++k) {
            GW_TRY(const auto word, read_u32_le(block, SFX_VOICES_AT + SFX_VOICE_BYTES * i + 4 * k));
            w[k] = static_cast<std::int32_t>(word);
        }
        // The order of the words in the file is the order of the fields in SfxVoiceParams.
        p.voices.push_back({w[0], w[1], w[2], w[3], w[4], w[5], w[6]});
    }

    // Everything below the count is known to be there.
    const std::uint8_t* b = block.data();
    p.word0 = le32(b);
    p.kind = le32(b + 4);
    p.word8 = le32(b + 8);
    p.word12 = le32(b + 12);
    p.max_instances = le32(b + 16);
    p.priority = le32(b + 20);
    p.refuse_when_full = le16(b + 28);
    p.duck_percent = le16(b + 34);
    p.duck_time = le32(b + 36);
    p.word40 = le32(b + 40);
    p.seq_rand_min = le32(b + 44);
    p.seq_rand_max = le32(b + 48);
    p.sequence = le16(b + 52);
    p.shuffle = le16(b + 56);
    p.word58 = le16(b + 58);
    p.seq_rand = le32(b + 60);
    return p;
}

FormatResult<std::vector<StreamLutEntry>> parse_streams_lut(Bytes bytes) {
    // A trailing part shorter than one entry is ignored.
    std::vector<StreamLutEntry> out(bytes.size() / LUT_ENTRY_BYTES);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const std::uint8_t* p = bytes.data() + LUT_ENTRY_BYTES * i;
        out[i] = {le32(p), le32(p + 4), le32(p + 8), le32(p + 12)};
    }
    return out;
}

}  // namespace gw

/*
 * Turns the bytes of an entry save into an EntrySave record and back, and converts that record to
 * and from the carried level state. Reading starts in read_entry_save, which checks the magic and
 * the version and passes an EntrySaveReader to read_fields. The read helpers share that reader's
 * position, so the order of the calls is the file layout. A failed read ends the parse with an
 * error, and no partial record reaches the caller. encode_entry_save has to write the same fields
 * in the same order and widths, so a change to one side needs the matching change to the other.
 */
#include "app/reports/entry_save.hpp"

#include <bit>
#include <string>

#include <fmt/core.h>

#include "core/buf.hpp"
#include "core/short_list.hpp"
#include "game/objects/level_carry.hpp"
#include "net/wire.hpp"

namespace gw::app {

namespace {

// The list grows with what the data holds, not with the count: a count from
// a damaged file cannot reserve more than the bytes it would read.
template <class T, class Read>
std::expected<std::vector<T>, Error> read_list(EntrySaveReader& reader, std::uint64_t count, Read read) {
    std::vector<T> values;
    for (std::uint64_t i = 0; i < count; ++i) {
        // The decoder's own error is dropped: whatever stopped it, the caller sees
        // ENTRY_SAVE_TRUNCATED.
        const FormatResult<T> value = read(reader.data, reader.position);
        if (!value) return std::unexpected(Error(std::string(ENTRY_SAVE_TRUNCATED)));
        short_list_push(values, *value);
        reader.position += sizeof(T);
    }
    return values;
}

Error entry_truncated() { return Error(std::string(ENTRY_SAVE_TRUNCATED)); }

// Reads one fixed-size value with `read`, a decoder that takes the data and an offset. The
// position moves by sizeof(T) only after the decoder succeeds, so T must be exactly as wide as the
// value in the file.
template <class T, class Read>
std::expected<T, Error> read_one(EntrySaveReader& reader, Read read) {
    const FormatResult<T> value = read(reader.data, reader.position);
    if (!value) return std::unexpected(entry_truncated());
    reader.position += sizeof(T);
    return *value;
}

std::expected<float, Error> read_f32(EntrySaveReader& reader) { return read_one<float>(reader, read_f32_le); }

std::uint64_t bytes_left(const EntrySaveReader& reader) {
    // Without the comparison, a position past the end would wrap the unsigned subtraction to a
    // huge number, and read_count would then accept any count up to its maximum.
    return reader.position <= reader.data.size() ? reader.data.size() - reader.position : 0;
}

// A list of one byte per flag, non-zero meaning true.
std::expected<std::vector<bool>, Error> read_flags(EntrySaveReader& reader) {
    const std::expected<std::uint32_t, Error> n = read_count(reader, 1);
    if (!n) return std::unexpected(n.error());
    const std::expected<std::span<const std::uint8_t>, Error> bytes = read_bytes(reader, *n);
    if (!bytes) return std::unexpected(bytes.error());
    std::vector<bool> flags(bytes->size());
    // Bytes 0, 1 and 7 become false, true and true; encode_entry_save writes such a flag back as
    // 1, not 7.
    for (std::size_t i = 0; i < bytes->size(); ++i) flags[i] = (*bytes)[i] != 0;
    return flags;
}

// Reads a u32 count, then that many values of T. The `read_list` parameter hides the template of
// the same name, so the call goes to the function the caller passed. T must match that function's
// element type, or read_count would measure the list with the wrong width.
template <class T, class ReadList>
std::expected<std::vector<T>, Error> read_counted(EntrySaveReader& reader, ReadList read_list) {
    const std::expected<std::uint32_t, Error> n = read_count(reader, sizeof(T));
    if (!n) return std::unexpected(n.error());
    return read_list(reader, *n);
}

// The player set-up copies both tables into 256 entries: another length is
// refused here, before it could reach the set-up.
std::expected<void, Error> check_table(std::size_t n) {
    if (n == ENTRY_SAVE_TABLE) return {};
    return std::unexpected(Error(fmt::format("entry.sav table holds {} entries, {} expected", n, ENTRY_SAVE_TABLE)));
}

// Every field after the version, in file order.
std::expected<EntrySave, Error> read_fields(EntrySaveReader& r, std::uint16_t version) {
    EntrySave s;
    GW_TRY(s.pair[0], read_f32(r));
    GW_TRY(s.pair[1], read_f32(r));
    GW_TRY(s.flag_byte, read_byte(r));
    GW_TRY(s.rounds_a, read_counted<std::uint16_t>(r, read_u16_list));
    GW_TRY(s.rounds_b, read_counted<std::uint16_t>(r, read_u16_list));
    GW_TRY(s.held_a, read_flags(r));
    GW_TRY(s.held_b, read_flags(r));
    GW_TRY(const std::uint32_t table_n, read_count(r, 1));
    GW_TRY(const std::span<const std::uint8_t> table, read_bytes(r, table_n));
    // read_bytes returns a span, which owns nothing, so the table is copied into the record, which
    // can outlive the input buffer.
    s.table_bytes.assign(table.begin(), table.end());
    GW_TRY(s.table_words, read_counted<std::uint32_t>(r, read_u32_list));
    // Both tables are read before either length is judged: a file with 255 table bytes that also
    // ends inside the words is reported as truncated, not as having a wrong table length.
    GW_TRY_VOID(check_table(s.table_bytes.size()));
    GW_TRY_VOID(check_table(s.table_words.size()));

    GW_TRY(const std::uint8_t has_a, read_byte(r));
    // Only the value 1 announces the block. Any other byte, 0 or 2 alike, leaves it empty, and the
    // next field is read right after that byte.
    if (has_a == 1) {
        EntrySaveBlockA& a = s.block_a.emplace();
        for (std::uint32_t& w : a.words) {
            GW_TRY(w, read_u32(r));
        }
        GW_TRY(a.list, read_counted<std::uint32_t>(r, read_u32_list));
    }
    // Version 1 ends here, so block_b and block_c stay empty and last_word stays 0. With empty
    // lists, full tables and no block A that is 1320 bytes; version 4 needs at least 6 more, two
    // presence bytes and the last word.
    if (version == 1) return s;

    GW_TRY(const std::uint8_t has_b, read_byte(r));
    if (has_b == 1) {
        EntrySaveBlockB& b = s.block_b.emplace();
        for (std::uint32_t& w : b.words) {
            GW_TRY(w, read_u32(r));
        }
        GW_TRY(b.value, read_f32(r));
        for (std::uint16_t& h : b.halves) {
            GW_TRY(h, read_u16(r));
        }
    }
    GW_TRY(s.last_word, read_u32(r));
    GW_TRY(const std::uint8_t has_c, read_byte(r));
    if (has_c == 1) {
        std::array<EntrySaveBlockCEntry, 4>& c = s.block_c.emplace();
        for (EntrySaveBlockCEntry& e : c) {
            GW_TRY(e.value, read_f32(r));
            GW_TRY(e.first, read_byte(r));
            GW_TRY(e.second, read_byte(r));
        }
    }
    return s;
}

}  // namespace

std::expected<std::uint8_t, Error> read_byte(EntrySaveReader& reader) { return read_one<std::uint8_t>(reader, read_u8); }
std::expected<std::uint16_t, Error> read_u16(EntrySaveReader& reader) {
    return read_one<std::uint16_t>(reader, read_u16_le);
}
std::expected<std::uint32_t, Error> read_u32(EntrySaveReader& reader) {
    return read_one<std::uint32_t>(reader, read_u32_le);
}

// The four count bytes are consumed even when the count is then refused. The maximum is tested
// first, so a huge count gives ENTRY_SAVE_LENGTH however short the file is.
std::expected<std::uint32_t, Error> read_count(EntrySaveReader& reader, std::uint64_t element_size) {
    const std::expected<std::uint32_t, Error> n = read_u32(reader);
    if (!n) return n;
    if (*n > ENTRY_SAVE_MAX_COUNT) return std::unexpected(Error(std::string(ENTRY_SAVE_LENGTH)));
    // The product is taken in 64 bits, so it cannot wrap. A count of 100 with 4-byte elements
    // needs 400 bytes: 400 left pass, 399 fail.
    if (std::uint64_t{*n} * element_size > bytes_left(reader)) return std::unexpected(entry_truncated());
    return n;
}

std::expected<std::span<const std::uint8_t>, Error> read_bytes(EntrySaveReader& reader, std::uint64_t n) {
    const FormatResult<Bytes> bytes = sub_slice(reader.data, reader.position, n, "entry.sav bytes");
    if (!bytes) return std::unexpected(entry_truncated());
    reader.position += n;
    return *bytes;
}

std::expected<EntrySave, Error> read_entry_save(std::span<const std::uint8_t> bytes) {
    // std::equal below has no end for its second range and would read past a shorter input, so the
    // length is tested first.
    if (bytes.size() < ENTRY_SAVE_MAGIC.size()) return std::unexpected(entry_truncated());
    if (!std::equal(ENTRY_SAVE_MAGIC.begin(), ENTRY_SAVE_MAGIC.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        return std::unexpected(Error(std::string(ENTRY_SAVE_NOT_ONE)));
    // The reader starts behind the four magic bytes: the version lies at offsets 4 and 5, and
    // read_fields begins at offset 6.
    EntrySaveReader r{bytes, ENTRY_SAVE_MAGIC.size()};
    const std::expected<std::uint16_t, Error> version = read_u16(r);
    if (!version) return std::unexpected(version.error());
    if (*version != 1 && *version != ENTRY_SAVE_VERSION)
        return std::unexpected(
            Error(fmt::format("entry.sav version {} (this build reads 1..={})", *version, ENTRY_SAVE_VERSION)));
    return read_fields(r, *version);
}

// The version written is fixed, so a record read from a version 1 file comes out as version 4,
// with blocks B and C marked absent. List lengths are not checked here: read_entry_save refuses
// the result if a list exceeds ENTRY_SAVE_MAX_COUNT or a table does not hold 256 entries.
std::vector<std::uint8_t> encode_entry_save(const EntrySave& s) {
    using net::put_u16;
    using net::put_u32;
    using net::put_u8;
    using net::put_f32;
    std::vector<std::uint8_t> out(ENTRY_SAVE_MAGIC.begin(), ENTRY_SAVE_MAGIC.end());
    put_u16(out, ENTRY_SAVE_VERSION);
    put_f32(out, s.pair[0]);
    put_f32(out, s.pair[1]);
    put_u8(out, s.flag_byte);
    const auto count = [&out](std::size_t n) { put_u32(out, static_cast<std::uint32_t>(n)); };
    count(s.rounds_a.size());
    for (const std::uint16_t v : s.rounds_a) put_u16(out, v);
    count(s.rounds_b.size());
    for (const std::uint16_t v : s.rounds_b) put_u16(out, v);
    count(s.held_a.size());
    for (const bool v : s.held_a) put_u8(out, v ? 1 : 0);
    count(s.held_b.size());
    for (const bool v : s.held_b) put_u8(out, v ? 1 : 0);
    count(s.table_bytes.size());
    out.insert(out.end(), s.table_bytes.begin(), s.table_bytes.end());
    count(s.table_words.size());
    for (const std::uint32_t v : s.table_words) put_u32(out, v);
    // The presence byte is written even for an absent block, since the reader expects it at this
    // place either way.
    put_u8(out, s.block_a ? 1 : 0);
    if (s.block_a) {
        for (const std::uint32_t w : s.block_a->words) put_u32(out, w);
        count(s.block_a->list.size());
        for (const std::uint32_t v : s.block_a->list) put_u32(out, v);
    }
    put_u8(out, s.block_b ? 1 : 0);
    if (s.block_b) {
        for (const std::uint32_t w : s.block_b->words) put_u32(out, w);
        put_f32(out, s.block_b->value);
        for (const std::uint16_t h : s.block_b->halves) put_u16(out, h);
    }
    put_u32(out, s.last_word);
    put_u8(out, s.block_c ? 1 : 0);
    if (s.block_c)
        for (const EntrySaveBlockCEntry& e : *s.block_c) {
            put_f32(out, e.value);
            put_u8(out, e.first);
            put_u8(out, e.second);
        }
    return out;
}

EntrySave entry_save_of(const objects::LevelCarry& carry) {
    EntrySave s;
    s.pair = {carry.health, carry.armour};
    s.flag_byte = carry.status;
    s.rounds_a = carry.rounds;
    s.rounds_b = carry.clips;
    s.held_a.assign(carry.held.begin(), carry.held.end());
    s.held_b.assign(carry.inventory_bytes.begin(), carry.inventory_bytes.end());
    s.table_bytes = carry.channel_values;
    s.table_words = carry.channel_sources;
    if (carry.extras) {
        EntrySaveBlockA a;
        // The three carried words, each as its low then its high half.
        for (std::size_t i = 0; i < carry.extras->words.size(); ++i) {
            // A carried word of 0x0000000100000002 is stored as 2, then 1. The six words of the
            // block have room for three such pairs, so the carried array may not grow without the
            // block.
            a.words[2 * i] = static_cast<std::uint32_t>(carry.extras->words[i]);
            a.words[2 * i + 1] = static_cast<std::uint32_t>(carry.extras->words[i] >> 32);
        }
        a.list = carry.extras->ids;
        s.block_a = std::move(a);
    }
    s.last_word = carry.word;
    return s;
}

objects::LevelCarry level_carry_of(const EntrySave& s) {
    objects::LevelCarry carry;
    carry.health = s.pair[0];
    carry.armour = s.pair[1];
    carry.status = s.flag_byte;
    carry.rounds = s.rounds_a;
    carry.clips = s.rounds_b;
    carry.held.assign(s.held_a.begin(), s.held_a.end());
    carry.inventory_bytes.assign(s.held_b.begin(), s.held_b.end());
    carry.channel_values = s.table_bytes;
    carry.channel_sources = s.table_words;
    if (s.block_a) {
        objects::CarryExtras extras;
        // Rejoins the halves: 2 and 1 give 0x0000000100000002 again. The high half is widened to
        // 64 bits before the shift, because shifting a 32-bit value by 32 is undefined.
        for (std::size_t i = 0; i < extras.words.size(); ++i)
            extras.words[i] = s.block_a->words[2 * i] | std::uint64_t{s.block_a->words[2 * i + 1]} << 32;
        extras.ids = s.block_a->list;
        carry.extras = std::move(extras);
    }
    carry.word = s.last_word;
    return carry;
}

std::expected<std::vector<std::uint32_t>, Error> read_u32_list(EntrySaveReader& reader, std::uint64_t count) {
    return read_list<std::uint32_t>(reader, count, read_u32_le);
}

std::expected<std::vector<std::uint16_t>, Error> read_u16_list(EntrySaveReader& reader, std::uint64_t count) {
    return read_list<std::uint16_t>(reader, count, read_u16_le);
}

}  // namespace gw::app

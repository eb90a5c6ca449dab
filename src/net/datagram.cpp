/*
 * Turns each message into one datagram and back. encode_message writes a four-byte header (two
 * magic bytes, the kind, a zero) and lets the variant pick the write overload that appends the
 * body in little-endian order. decode_message checks length, magic and kind once against a table
 * of minimum sizes, then reads the fields at fixed offsets counted from the start of the datagram.
 * A layout therefore lives in three places that must change together: the write overload, the
 * minimum size and the decoding case. Nothing is kept between calls.
 */
#include "net/datagram.hpp"

#include <algorithm>
#include <bit>

#include "core/buf.hpp"
#include "core/text.hpp"
#include "net/wire.hpp"

namespace gw::net {
namespace {

constexpr std::uint8_t MAGIC_0 = 'W';
constexpr std::uint8_t MAGIC_1 = 'G';
constexpr std::size_t HEADER_SIZE = 4;
constexpr std::size_t NAME_BYTES = NAME_FIELD_SIZE - 1;
// Counts from the start of the datagram: header 4, protocol 2, build 4, name 32, four single bytes
// and the seed's 4 make 50.
constexpr std::size_t SETTINGS_AT = 50;
// Header 4, first tick 4, mask 2, tick count 1, ack tick 4 and ack bits 4; the packed inputs
// follow.
constexpr std::size_t INPUTS_HEADER = 19;
constexpr std::size_t MAX_INPUT_TICKS = 64;
// Ends before the byte that counts the entries, which is why the decoder adds 1 to reach the first
// entry.
constexpr std::size_t CATCHUP_HEADER = 24;
constexpr std::size_t CATCHUP_ENTRY = 5;
constexpr std::size_t CHUNK_HEADER = 13;
constexpr std::size_t CHUNK_TICK = SLOT_COUNT * INPUT_RECORD_SIZE;
constexpr std::size_t MAX_CHUNK_TICKS = 3;
constexpr std::size_t DETAIL_HEADER = 11;

// At most NAME_BYTES bytes are copied, so the field ends in at least one zero and keeps its fixed
// size, on which the offsets of later fields depend.
void put_name(std::vector<std::uint8_t>& out, const std::string& name) {
    const std::size_t n = std::min(name.size(), NAME_BYTES);
    out.insert(out.end(), name.begin(), name.begin() + static_cast<std::ptrdiff_t>(n));
    out.insert(out.end(), NAME_FIELD_SIZE - n, 0);
}

void write(std::vector<std::uint8_t>& out, const HelloMessage& m) {
    put_u16(out, m.protocol);
    put_u32(out, m.build);
    put_name(out, m.name);
}
void write(std::vector<std::uint8_t>& out, const HelloAcceptMessage& m) {
    put_u16(out, m.protocol);
    put_u32(out, m.build);
    put_name(out, m.name);
    put_u8(out, m.slot);
    put_u8(out, m.input_delay);
    put_u8(out, m.hash_interval);
    // A filler byte that puts the seed at offset 46, where the decoder reads it.
    put_u8(out, 0);
    put_u32(out, m.seed);
    const std::size_t at = out.size();
    out.resize(at + MATCH_SETTINGS_SIZE);
    // The span is made after the resize, since growing the vector may move its storage.
    encode_match_settings(m.settings, std::span(out).subspan(at).first<MATCH_SETTINGS_SIZE>());
}
void write(std::vector<std::uint8_t>& out, const RefuseMessage& m) {
    put_u8(out, m.reason);
    // Filler that brings the datagram to 8 bytes; the decoder ignores it and accepts 5.
    out.insert(out.end(), 3, 0);
}
void write(std::vector<std::uint8_t>& out, const InputsMessage& m) {
    // The tick count is derived from the records: mask 0b101 with 6 records gives 3 ticks. The
    // floor of 1 avoids dividing by zero for an empty mask. The decoder refuses more than 64
    // ticks.
    const std::size_t slots = std::max(1, std::popcount(m.slot_mask));
    put_u32(out, m.first_tick);
    put_u16(out, m.slot_mask);
    put_u8(out, static_cast<std::uint8_t>(m.records.size() / slots));
    put_u32(out, m.ack_tick);
    put_u32(out, m.ack_bits);
    pack_inputs(m.slot_mask, m.records, out);
}
void write(std::vector<std::uint8_t>& out, const StateHashMessage& m) {
    put_u32(out, m.tick);
    put_u64(out, m.hash);
    put_u32(out, m.previous_tick);
    put_u64(out, m.previous_hash);
}
void write(std::vector<std::uint8_t>& out, const KeepAliveMessage& m) { put_u32(out, m.sequence); }
void write(std::vector<std::uint8_t>& out, const LeaveMessage& m) {
    put_u8(out, m.slot);
    put_u8(out, m.reason);
    put_u16(out, 0);
}
void write(std::vector<std::uint8_t>& out, const RosterMessage& m) {
    put_u16(out, m.present);
    put_u16(out, 0);
}
void write(std::vector<std::uint8_t>& out, const GoMessage& m) { put_u32(out, m.start_tick); }
void write(std::vector<std::uint8_t>& out, const LobbyMessage& m) {
    // The length field holds 16 bits; the lobby's records are far shorter.
    const std::size_t n = std::min<std::size_t>(m.bytes.size(), 0xFFFF);
    put_u16(out, static_cast<std::uint16_t>(n));
    out.insert(out.end(), m.bytes.begin(), m.bytes.begin() + static_cast<std::ptrdiff_t>(n));
}
void write(std::vector<std::uint8_t>& out, const CatchUpMessage& m) {
    // Entries past the limit are left out, and the count byte holds the number really written, so
    // the decoder's length check still agrees.
    const std::size_t n = std::min(m.entries.size(), MAX_CATCHUP_ENTRIES);
    put_u32(out, m.base_tick);
    put_u32(out, m.target_tick);
    put_u64(out, m.hash);
    put_u32(out, m.consumed_tick);
    put_u8(out, static_cast<std::uint8_t>(n));
    for (std::size_t k = 0; k < n; ++k) {
        put_u8(out, m.entries[k].slot);
        put_u32(out, m.entries[k].tick);
    }
}
// The tick count is taken as given, not derived: the decoder expects SLOT_COUNT records for each
// tick, and 1 to 3 ticks.
void write(std::vector<std::uint8_t>& out, const ChunkMessage& m) {
    put_u32(out, m.base_tick);
    put_u8(out, m.ticks);
    put_u16(out, m.index);
    put_u16(out, m.count);
    encode_records(m.records, out);
}
void write(std::vector<std::uint8_t>& out, const ChunkAckMessage& m) { put_u16(out, m.index); }
void write(std::vector<std::uint8_t>&, const JoinReadyMessage&) {}
void write(std::vector<std::uint8_t>& out, const JoinTickMessage& m) {
    put_u8(out, m.slot);
    put_u32(out, m.tick);
}
void write(std::vector<std::uint8_t>& out, const PingMessage& m) { put_u32(out, m.clock); }
void write(std::vector<std::uint8_t>& out, const PongMessage& m) { put_u32(out, m.clock); }
void write(std::vector<std::uint8_t>& out, const DelayMessage& m) {
    put_u32(out, m.tick);
    put_u8(out, m.delay);
}
void write(std::vector<std::uint8_t>& out, const ComponentHashMessage& m) {
    put_u32(out, m.tick);
    for (const std::uint64_t h : m.hashes) put_u64(out, h);
}
void write(std::vector<std::uint8_t>& out, const HashDetailMessage& m) {
    const std::size_t n = std::min(m.values.size(), MAX_DETAIL_VALUES);
    put_u32(out, m.tick);
    put_u8(out, m.detail);
    put_u16(out, static_cast<std::uint16_t>(n));
    for (std::size_t k = 0; k < n; ++k) put_u64(out, m.values[k]);
}
void write(std::vector<std::uint8_t>& out, const ResyncMessage& m) { put_u32(out, m.tick); }

// The low word comes first, matching le32's use for the halves.
std::uint64_t le64(const std::uint8_t* p) { return std::uint64_t{le32(p)} | std::uint64_t{le32(p + 4)} << 32; }

// Reads the whole fixed field, so the caller must already have checked that NAME_FIELD_SIZE bytes
// are there.
std::string name_at(const std::uint8_t* p) { return decode_name(std::span<const std::uint8_t, NAME_FIELD_SIZE>(p, NAME_FIELD_SIZE)); }

// The kinds' minimum lengths, with the header; the kinds with a count check
// the count's bytes on top of this.
constexpr std::array<std::size_t, 22> MIN_SIZE{0,  42, 677, 5, 19, 28, 8, 6, 6, 8, 6,
                                               24, 15, 6,   4, 9,  8,  8, 9, 64, 11, 8};

}  // namespace

// Replaces whatever `out` held, but keeps its capacity, so one buffer can serve many messages.
void encode_message(const Message& message, std::vector<std::uint8_t>& out) {
    out.clear();
    out.reserve(64);
    out.push_back(MAGIC_0);
    out.push_back(MAGIC_1);
    out.push_back(message_kind(message));
    out.push_back(0);
    // Overload resolution chooses the body's layout, so a new message type does not compile until
    // it has a write of its own.
    std::visit([&out](const auto& m) { write(out, m); }, message);
}

// A field without a zero byte is taken at full length. Bytes that are not valid UTF-8 are left to
// utf8_lossy.
std::string decode_name(std::span<const std::uint8_t, NAME_FIELD_SIZE> field) {
    const auto end = std::find(field.begin(), field.end(), std::uint8_t{0});
    return utf8_lossy(std::span<const std::uint8_t>(field.begin(), end));
}

std::optional<Message> decode_message(std::span<const std::uint8_t> bytes) {
    const std::size_t len = bytes.size();
    // The length test comes first so that reading the magic and kind bytes stays in range.
    if (len < HEADER_SIZE || len > MAX_DATAGRAM_SIZE || bytes[0] != MAGIC_0 || bytes[1] != MAGIC_1) return std::nullopt;
    const std::uint8_t kind = bytes[2];
    // The kind is bounded before it indexes the table. Passing the minimum makes the fixed-offset
    // reads below valid; extra bytes at the end are tolerated.
    if (kind < 1 || kind > 21 || len < MIN_SIZE[kind]) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    switch (kind) {
        case 1:
            return HelloMessage{le16(p + 4), le32(p + 6), name_at(p + 10)};
        case 2: {
            std::optional<MatchSettings> settings = decode_match_settings(bytes.subspan(SETTINGS_AT));
            if (!settings) return std::nullopt;
            return HelloAcceptMessage{le16(p + 4), le32(p + 6), name_at(p + 10), p[42], p[43], p[44],
                                      le32(p + 46), std::move(*settings)};
        }
        case 3:
            return RefuseMessage{p[4]};
        case 4: {
            const std::uint16_t mask = le16(p + 8);
            const std::uint8_t ticks = p[10];
            if (ticks > MAX_INPUT_TICKS) return std::nullopt;
            std::optional<std::vector<InputRecord>> records = unpack_inputs(mask, ticks, bytes.subspan(INPUTS_HEADER));
            if (!records) return std::nullopt;
            return InputsMessage{le32(p + 4), mask, std::move(*records), le32(p + 11), le32(p + 15)};
        }
        case 5:
            return StateHashMessage{le32(p + 4), le64(p + 8), le32(p + 16), le64(p + 20)};
        case 6:
            return KeepAliveMessage{le32(p + 4)};
        case 7:
            return LeaveMessage{p[4], p[5]};
        case 8:
            return RosterMessage{le16(p + 4)};
        case 9:
            return GoMessage{le32(p + 4)};
        case 10: {
            const std::size_t n = le16(p + 4);
            // The minimum of 6 keeps the subtraction from wrapping. A 10-byte datagram that claims
            // 5 bytes is refused, as only 4 follow.
            if (len - 6 < n) return std::nullopt;
            return LobbyMessage{std::vector<std::uint8_t>(p + 6, p + 6 + n)};
        }
        case 11: {
            CatchUpMessage m{le32(p + 4), le32(p + 8), le64(p + 12), le32(p + 20), {}};
            // A datagram that stops before the count byte is valid and means no entries, so p[24]
            // is read only when it exists.
            if (len == CATCHUP_HEADER) return m;
            const std::size_t n = p[24];
            // Two entries need 24 + 1 + 10 = 35 bytes.
            if (len < CATCHUP_HEADER + 1 + CATCHUP_ENTRY * n) return std::nullopt;
            m.entries.reserve(n);
            for (std::size_t k = 0; k < n; ++k) {
                const std::uint8_t* e = p + CATCHUP_HEADER + 1 + CATCHUP_ENTRY * k;
                m.entries.push_back(CatchUpEntry{e[0], le32(e + 1)});
            }
            return m;
        }
        case 12: {
            const std::uint8_t ticks = p[8];
            if (ticks < 1 || ticks > MAX_CHUNK_TICKS || len < CHUNK_HEADER + CHUNK_TICK * ticks) return std::nullopt;
            std::optional<std::vector<InputRecord>> records = decode_records(bytes.subspan(CHUNK_HEADER), SLOT_COUNT * ticks);
            if (!records) return std::nullopt;
            return ChunkMessage{le32(p + 4), ticks, le16(p + 9), le16(p + 11), std::move(*records)};
        }
        case 13:
            return ChunkAckMessage{le16(p + 4)};
        case 14:
            return JoinReadyMessage{};
        case 15:
            return JoinTickMessage{p[4], le32(p + 5)};
        case 16:
            return PingMessage{le32(p + 4)};
        case 17:
            return PongMessage{le32(p + 4)};
        case 18:
            return DelayMessage{le32(p + 4), p[8]};
        case 19: {
            ComponentHashMessage m{le32(p + 4), {}};
            // The loop relies on the table's minimum of 64 for this kind, which covers seven
            // hashes after the 8 bytes of header and tick; a longer array needs a larger minimum.
            for (std::size_t k = 0; k < m.hashes.size(); ++k) m.hashes[k] = le64(p + 8 + 8 * k);
            return m;
        }
        case 20: {
            const std::size_t n = le16(p + 9);
            // Dividing the remaining bytes bounds the count before anything is reserved: 30 bytes
            // leave 19, room for two values, so a count of 3 is refused.
            if ((len - DETAIL_HEADER) / 8 < n) return std::nullopt;
            // The initializers follow the struct's member order, values first, not the order on
            // the wire.
            HashDetailMessage m{{}, le32(p + 4), p[8]};
            m.values.reserve(n);
            for (std::size_t k = 0; k < n; ++k) m.values.push_back(le64(p + DETAIL_HEADER + 8 * k));
            return m;
        }
        case 21:
            return ResyncMessage{le32(p + 4)};
        default:
            return std::nullopt;
    }
}

}  // namespace gw::net

/*
 * Turns the raw payloads of map blocks into vectors of records, reading little-endian fields at
 * fixed offsets. Most tables start with a 32-bit count, whereas placements and entity references
 * run to the end of the payload. Placements and point sets vary in length, so their readers carry
 * a running offset; the other tables compute each record's position from its index. A checked read
 * that fails ends the whole reader with its error, and the records read so far are dropped.
 */
#include "formats/level/records.hpp"

#include <algorithm>
#include <cmath>

#include <fmt/core.h>

namespace gw {
namespace {

// Room for at most as many records as the remaining bytes can hold, so a
// damaged count never asks for a huge reservation; the reads still fail at
// the first missing byte.
std::size_t bounded_reserve(std::uint64_t count, std::uint64_t at, std::uint64_t size, std::uint64_t record) {
    // With a count of 1000 at offset 4 of a 68-byte payload and 32-byte records, room is (68 - 4)
    // / 32 = 2, so 2 is reserved. The test at < size keeps the unsigned subtraction from wrapping.
    const std::uint64_t room = at < size ? (size - at) / record : 0;
    return static_cast<std::size_t>(std::min(count, room));
}

}  // namespace

FormatResult<Vec3> read_vec3(Bytes b, std::uint64_t at) {
    GW_TRY(const auto x, read_f32_le(b, at));
    GW_TRY(const auto y, read_f32_le(b, at + 4));
    GW_TRY(const auto z, read_f32_le(b, at + 8));
    return Vec3{x, y, z};
}

// A missing tag and a stored 0 look the same here; callers that must tell them apart use
// find_param.
std::uint32_t Placement::param(std::uint32_t tag) const { return find_param(tag).value_or(0); }

// Scans in file order and returns at the first match, so later pairs with the same tag are never
// seen. The cost grows with the list on each call.
std::optional<std::uint32_t> Placement::find_param(std::uint32_t tag) const {
    for (const PlacementParam& p : params)
        if (p.tag == tag) return p.value;
    return std::nullopt;
}

// A record is 76 bytes plus 8 per parameter, with the parameter count in its last header word at
// offset 72. A record with 2 parameters at offset 0 thus puts the next one at 76 + 16 = 92. An
// empty payload gives an empty list; leftover bytes too short to reach a count word make the read
// fail.
FormatResult<std::vector<Placement>> read_placements(Bytes payload) {
    // A count above this is damage, not data.
    constexpr std::uint32_t MAX_PARAMS = 1024;
    constexpr std::uint64_t HEADER = 76;
    std::vector<Placement> out;
    // The payload states no record count, so the largest value stands in for it and the bound
    // becomes payload size / 76, the most records that could fit.
    out.reserve(bounded_reserve(UINT64_MAX, 0, payload.size(), HEADER));
    std::uint64_t off = 0;
    while (off < payload.size()) {
        GW_TRY(const auto count, read_u32_le(payload, off + 72));
        if (count > MAX_PARAMS)
            return std::unexpected(FormatError::invalid(fmt::format("placement at {:#x}: {} parameters", off, count)));
        Placement p;
        p.params.reserve(count);  // at most 1024, checked above
        for (std::uint64_t i = 0; i < count; ++i) {
            GW_TRY(const auto tag, read_u32_le(payload, off + HEADER + 8 * i));
            GW_TRY(const auto value, read_u32_le(payload, off + HEADER + 8 * i + 4));
            p.params.push_back({tag, value});
        }
        // The header lies before the count word, which was read, so these fit.
        const std::uint8_t* r = payload.data() + off;
        p.entity_index = le16(r + 0);
        p.id16 = le16(r + 2);
        p.entity_id = static_cast<std::int32_t>(le32(r + 4));
        p.kind_word = le32(r + 8);
        p.position = vec3_at(r + 12);
        p.angles = vec3_at(r + 24);
        p.orientation = {std::bit_cast<float>(le32(r + 36)), std::bit_cast<float>(le32(r + 40)),
                         std::bit_cast<float>(le32(r + 44)), std::bit_cast<float>(le32(r + 48))};
        p.scale = vec3_at(r + 52);
        p.key_path_word = le32(r + 64);
        p.key_path_index = le32(r + 68);
        out.push_back(std::move(p));
        // Moves on by at least 76 bytes, even with no parameters, so the loop must end.
        off += HEADER + 8 * std::uint64_t{count};
    }
    return out;
}

FormatResult<std::vector<MapSound>> read_map_sounds(Bytes payload) {
    GW_TRY(const auto count, read_u32_le(payload, 0));
    // Checked before the reserve below, which can therefore use the count directly.
    if (count > MAX_MAP_SOUNDS)
        return std::unexpected(FormatError::invalid(fmt::format("{} map sounds (the game holds 50)", count)));
    std::vector<MapSound> out;
    out.reserve(count);
    for (std::uint64_t i = 0; i < count; ++i) {
        // Records are 32 bytes after the 4-byte count, so record 2 starts at 68. The word at the
        // record's start is not read; the sound word is at +4 and the six floats fill +8 to +31.
        const std::uint64_t at = 4 + 32 * i;
        MapSound s;
        GW_TRY(s.sound, read_u32_le(payload, at + 4));
        for (std::size_t v = 0; v < 6; ++v) {
            GW_TRY(s.values[v], read_f32_le(payload, at + 8 + 4 * v));
        }
        out.push_back(s);
    }
    return out;
}

FormatResult<std::vector<MapLight>> read_lights(Bytes payload) {
    GW_TRY(const auto count, read_u32_le(payload, 0));
    std::vector<MapLight> out;
    out.reserve(bounded_reserve(count, 4, payload.size(), 32));
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t at = 4 + 32 * i;
        MapLight l;
        GW_TRY(l.position, read_vec3(payload, at));
        GW_TRY(const auto squared, read_f32_le(payload, at + 12));
        // The file holds the square: a stored 25 becomes a radius of 5. The four bytes at +16,
        // between this value and the colour, are passed over.
        l.radius = std::sqrt(squared);
        GW_TRY(l.colour, read_vec3(payload, at + 20));
        out.push_back(l);
    }
    return out;
}

// Has no count word: the payload size sets the number of 8-byte records, and only the first word
// of each is kept. A 20-byte payload gives 2 references and its last 4 bytes are ignored. No read
// can run past the end, so this reader returns no error.
FormatResult<std::vector<std::int32_t>> read_entity_refs(Bytes payload) {
    std::vector<std::int32_t> out;
    const std::size_t count = payload.size() / 8;
    out.reserve(count);
    for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<std::int32_t>(le32(payload.data() + 8 * i)));
    return out;
}

FormatResult<std::vector<Portal>> read_portals(Bytes payload) {
    GW_TRY(const auto count, read_u32_le(payload, 0));
    std::vector<Portal> out;
    out.reserve(bounded_reserve(count, 4, payload.size(), 56));
    for (std::uint64_t i = 0; i < count; ++i) {
        // Four corners of 12 bytes take the first 48 bytes, then three 16-bit values follow; the
        // last 2 of the 56 bytes are skipped.
        const std::uint64_t at = 4 + 56 * i;
        Portal p;
        for (std::size_t c = 0; c < 4; ++c) {
            GW_TRY(p.corners[c], read_vec3(payload, at + 12 * c));
        }
        GW_TRY(p.cel_a, read_u16_le(payload, at + 48));
        GW_TRY(p.cel_b, read_u16_le(payload, at + 50));
        GW_TRY(p.aux, read_u16_le(payload, at + 52));
        out.push_back(p);
    }
    return out;
}

FormatResult<std::vector<PointSet>> read_point_sets(Bytes payload) {
    GW_TRY(const auto count, read_u32_le(payload, 0));
    std::vector<PointSet> out;
    out.reserve(bounded_reserve(count, 4, payload.size(), 64));
    std::uint64_t at = 4;
    for (std::uint64_t r = 0; r < count; ++r) {
        GW_TRY(const auto type, read_u32_le(payload, at));
        // A record of another type ends the list; the game stops there too.
        if ((type & 0xFF) != 4) break;
        PointSet s;
        // Keeps bits 8 to 23 of the type word; the cast drops the top byte. A word of 0x00012304
        // passes the test above with its low byte 4 and gives 0x0123.
        s.type_bits = static_cast<std::uint16_t>(type >> 8);
        GW_TRY(s.word1, read_u32_le(payload, at + 4));
        GW_TRY(const auto link1, read_u32_le(payload, at + 8));
        GW_TRY(const auto link2, read_u32_le(payload, at + 12));
        // Both 0 and 0xFFFFFFFF end up as 0, so readers have a single value to test for.
        s.link1 = link1 == 0xFFFFFFFFu ? 0 : link1;
        s.link2 = link2 == 0xFFFFFFFFu ? 0 : link2;
        GW_TRY(s.short1, read_u16_le(payload, at + 16));
        GW_TRY(s.short2, read_u16_le(payload, at + 18));
        for (std::size_t v = 0; v < 10; ++v) {
            GW_TRY(s.values[v], read_f32_le(payload, at + 20 + 4 * v));
        }
        GW_TRY(const auto n, read_u32_le(payload, at + 60));
        s.points.reserve(bounded_reserve(n, at + 64, payload.size(), 20));
        for (std::uint64_t i = 0; i < n; ++i) {
            const std::uint64_t pt = at + 64 + 20 * i;
            GW_TRY(const auto xyz, read_vec3(payload, pt));
            GW_TRY(const auto word, read_u32_le(payload, pt + 12));
            GW_TRY(const auto value, read_f32_le(payload, pt + 16));
            s.points.push_back({xyz.x * 0.5f, xyz.y * 0.5f, xyz.z * 0.5f, word, value});
        }
        out.push_back(std::move(s));
        // Widened before multiplying, since 20 times a large 32-bit count would wrap. A set with 3
        // points takes 64 + 60 = 124 bytes.
        at += 64 + 20 * std::uint64_t{n};
    }
    return out;
}

}  // namespace gw

/*
 * Turns match settings into a flat little-endian byte string and back. The slots come first, then
 * the counted bot profiles, the 32-bit words, and a tail with the limits and running fields. The
 * bytes carry no field tags, so the encoder and decoder must go through the fields in the same
 * order, and a change to one needs the same change in the other. Both take the middle words from
 * one shared list, which keeps that part in step.
 */
#include "game/mp/match_record.hpp"

#include <algorithm>
#include <array>
#include <string>

namespace gw::mp {
namespace {

// A name as a player sees it in the lobby; a longer one is cut on the way out
// and refused on the way in, so a peer cannot make us hold a huge string.
constexpr std::size_t NAME_LIMIT = 31;
// Bot profiles of a match: one per slot at most.
constexpr std::size_t BOT_LIMIT = 16;

void put_u8(std::vector<std::uint8_t>& out, std::uint8_t v) { out.push_back(v); }
// Low byte first, as the decoder's little-endian reads expect: 0x1234 goes out as 0x34, 0x12.
void put_u16(std::vector<std::uint8_t>& out, std::uint16_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
}

// The 32-bit words after the slots and the bots, in their order on the wire.
template <class Setup>
auto words(Setup& s) {
    // Setup is deduced as const when encoding and as mutable when decoding, so one list serves for
    // reading and for writing through. The pointers lead into s, which must outlive the array.
    // Moving an entry changes the byte layout.
    return std::array{&s.enabled,
                      &s.active,
                      &s.team_play,
                      &s.objective_scoring,
                      &s.player_total,
                      &s.scenario,
                      &s.arena,
                      &s.humans,
                      &s.bots,
                      &s.weapon_set,
                      &s.spawn_rule,
                      &s.player_overlay,
                      &s.friendly_fire,
                      &s.gun_turrets,
                      &s.vehicles,
                      &s.bonus_weapon,
                      &s.destructibles,
                      &s.match_seed,
                      &s.locational_damage,
                      &s.triple_damage,
                      &s.scenario_alt};
}

// A read position over the bytes. It advances even when a read fails, so a reader must not be used
// further after an error.
struct Reader {
    Bytes bytes;
    std::uint64_t at = 0;
    FormatResult<std::uint8_t> u8() {
        auto v = read_u8(bytes, at);
        at += 1;
        return v;
    }
    FormatResult<std::uint16_t> u16() {
        auto v = read_u16_le(bytes, at);
        at += 2;
        return v;
    }
    FormatResult<std::uint32_t> u32() {
        auto v = read_u32_le(bytes, at);
        at += 4;
        return v;
    }
    FormatResult<Bytes> take(std::uint64_t len, const char* what) {
        auto v = sub_slice(bytes, at, len, what);
        at += len;
        return v;
    }
};

}  // namespace

std::vector<std::uint8_t> encode_match_record(const MatchStart& setup) {
    std::vector<std::uint8_t> out;
    for (const MatchSlot& slot : setup.slots) {
        // The cut length is what gets written, so the prefix matches the bytes that follow: a
        // 40-byte name goes out as 31 and its first 31 bytes.
        const std::size_t n = std::min(slot.name.size(), NAME_LIMIT);
        put_u8(out, static_cast<std::uint8_t>(n));
        out.insert(out.end(), slot.name.begin(), slot.name.begin() + static_cast<std::ptrdiff_t>(n));
        put_u32(out, slot.team);
        put_u32(out, slot.character);
        put_u32(out, slot.health_bonus);
        put_u32(out, slot.map_markers);
    }
    // The count is written even when it is 0, because the decoder reads it unconditionally.
    const std::size_t bots = std::min(setup.bot_profiles.size(), BOT_LIMIT);
    put_u8(out, static_cast<std::uint8_t>(bots));
    for (std::size_t i = 0; i < bots; ++i)
        out.insert(out.end(), setup.bot_profiles[i].bytes.begin(), setup.bot_profiles[i].bytes.end());
    for (const std::uint32_t* w : words(setup)) put_u32(out, *w);
    // Signed limits travel as their bit pattern: -1 goes out as 0xFFFFFFFF and the decoder's cast
    // turns it back into -1.
    put_u32(out, static_cast<std::uint32_t>(setup.score_limit));
    put_u32(out, static_cast<std::uint32_t>(setup.duration));
    put_u8(out, setup.running);
    put_u16(out, setup.running_word);
    put_u16(out, setup.human_count);
    return out;
}

FormatResult<MatchStart> decode_match_record(Bytes bytes) {
    MatchStart s;
    Reader r{bytes};
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        MatchSlot& slot = s.slots[i];
        GW_TRY(const std::uint8_t n, r.u8());
        // Tested before the name is taken or copied; 31 passes and 32 is refused.
        if (n > NAME_LIMIT)
            return std::unexpected(FormatError::invalid(
                fmt::format("match record: slot {} has a name of {} bytes (at most {})", i, n, NAME_LIMIT)));
        GW_TRY(const Bytes name, r.take(n, "slot name"));
        slot.name.assign(name.begin(), name.end());
        GW_TRY(slot.team, r.u32());
        GW_TRY(slot.character, r.u32());
        GW_TRY(slot.health_bonus, r.u32());
        GW_TRY(slot.map_markers, r.u32());
    }
    GW_TRY(const std::uint8_t bots, r.u8());
    if (bots > BOT_LIMIT)
        return std::unexpected(
            FormatError::invalid(fmt::format("match record: {} bot profiles (at most {})", bots, BOT_LIMIT)));
    for (std::uint8_t i = 0; i < bots; ++i) {
        // The encoder writes each profile's whole byte array, so this length has to equal that
        // array's size. Otherwise the copy and every field after it would be out of place.
        GW_TRY(const Bytes profile, r.take(18, "bot profile"));
        BotProfile& p = s.bot_profiles.emplace_back();
        std::copy(profile.begin(), profile.end(), p.bytes.begin());
    }
    for (std::uint32_t* w : words(s)) {
        GW_TRY(*w, r.u32());
    }
    GW_TRY(const std::uint32_t score_limit, r.u32());
    GW_TRY(const std::uint32_t duration, r.u32());
    s.score_limit = static_cast<std::int32_t>(score_limit);
    s.duration = static_cast<std::int32_t>(duration);
    GW_TRY(s.running, r.u8());
    GW_TRY(s.running_word, r.u16());
    GW_TRY(s.human_count, r.u16());
    // Short input already fails in a read above; this catches input that is too long, so success
    // means each byte was used exactly once.
    if (r.at != bytes.size())
        return std::unexpected(
            FormatError::invalid(fmt::format("match record: trailing bytes ({})", bytes.size() - r.at)));
    return s;
}

}  // namespace gw::mp

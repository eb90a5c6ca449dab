/*
 * Turns a match record into a fixed block of bytes and back, and wraps that block with a type byte
 * and a seed as the start message. Writer and reader share the offsets and two lists of field
 * pointers, so a field changed there changes for both; the other fields are spelled out in each
 * function and must be changed in pairs. Nothing is kept between calls.
 */
#include "net/match_settings.hpp"

#include <algorithm>
#include <bit>

#include "core/buf.hpp"
#include "net/wire.hpp"

namespace gw::net {
namespace {

// Slot i starts at 80 + 16 * i, so slot 2 is at 112. The assertion below checks the end of the
// block: 357 + 15 * 18 = 627.
constexpr std::size_t SLOTS_AT = 80;
constexpr std::size_t SLOT_STRIDE = 16;
constexpr std::size_t RUNNING_WORD_AT = 336;
constexpr std::size_t LEVEL_WORDS_AT = 340;
constexpr std::size_t BOT_COUNT_AT = 356;
constexpr std::size_t BOTS_AT = 357;
constexpr std::size_t BOT_SIZE = 18;
static_assert(BOTS_AT + MATCH_SETTINGS_BOTS * BOT_SIZE == MATCH_SETTINGS_SIZE);

// The twenty head words at offsets 0..79 in block order; the first three and
// the two signed limits are converted on the way, so they stand apart.
template <class Settings>
auto head_words(Settings& s) {
    // The pointers are const when encoding and writable when decoding, so one list serves both.
    // Position k pairs with HEAD_AT[k]: player_total (k = 4) goes to 28, and scenario (k = 5) to
    // 40, past the two limits. A field added here needs its offset at the same place there.
    return std::array{&s.enabled,   &s.active,         &s.team_play,  &s.objective_scoring, &s.player_total,
                      &s.scenario,  &s.arena,          &s.humans,     &s.bots,              &s.weapon_set,
                      &s.triple_damage, &s.spawn_rule, &s.player_overlay, &s.friendly_fire, &s.locational_damage};
}
template <class Settings>
auto level_words(Settings& s) {
    return std::array{&s.gun_turrets, &s.vehicles, &s.bonus_weapon, &s.destructibles};
}
// Offsets of the head words above (after the first three and the two limits).
constexpr std::array<std::size_t, 15> HEAD_AT{12, 16, 20, 24, 28, 40, 44, 48, 52, 56, 60, 64, 68, 72, 76};

}  // namespace

void encode_match_settings(const MatchSettings& s, std::span<std::uint8_t, MATCH_SETTINGS_SIZE> out) {
    std::uint8_t* p = out.data();
    // Clears what the later stores do not reach, such as bytes 338 and 339 and the unused bot
    // entries. With two bots, bytes 393 to 626 stay zero.
    std::fill(out.begin(), out.end(), std::uint8_t{0});
    store_u32(p + 0, s.running != 0 ? 1 : 0);
    store_u32(p + 4, s.scenario_alt);
    store_u32(p + 8, s.human_count);
    // The cast keeps the bits, so a limit of -1 comes back as -1 through the decoder's reverse
    // cast.
    store_u32(p + 32, static_cast<std::uint32_t>(s.score_limit));
    store_u32(p + 36, static_cast<std::uint32_t>(s.duration));
    const auto head = head_words(s);
    for (std::size_t k = 0; k < head.size(); ++k) store_u32(p + HEAD_AT[k], *head[k]);
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        const MatchSlot& slot = s.slots[i];
        std::uint8_t* at = p + SLOTS_AT + SLOT_STRIDE * i;
        store_u32(at, slot.team);
        store_u32(at + 4, slot.character);
        store_u32(at + 8, slot.health_bonus);
        store_u32(at + 12, slot.map_markers);
    }
    store_u16(p + RUNNING_WORD_AT, s.running_word);
    const auto level = level_words(s);
    for (std::size_t k = 0; k < level.size(); ++k) store_u32(p + LEVEL_WORDS_AT + 4 * k, *level[k]);
    const std::size_t bots = std::min(s.bot_profiles.size(), MATCH_SETTINGS_BOTS);
    p[BOT_COUNT_AT] = static_cast<std::uint8_t>(bots);
    for (std::size_t k = 0; k < bots; ++k)
        std::copy(s.bot_profiles[k].bytes.begin(), s.bot_profiles[k].bytes.end(), p + BOTS_AT + BOT_SIZE * k);
}

std::optional<MatchSettings> decode_match_settings(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < MATCH_SETTINGS_SIZE) return std::nullopt;
    const std::uint8_t* p = bytes.data();
    MatchSettings s;
    // The count byte can hold up to 255, so it is capped before it sizes the list or steers a
    // read: 200 gives 15 entries, the last ending at byte 626.
    const std::size_t bots = std::min<std::size_t>(p[BOT_COUNT_AT], MATCH_SETTINGS_BOTS);
    s.bot_profiles.resize(bots);
    for (std::size_t k = 0; k < bots; ++k)
        std::copy_n(p + BOTS_AT + BOT_SIZE * k, BOT_SIZE, s.bot_profiles[k].bytes.begin());
    for (std::size_t i = 0; i < s.slots.size(); ++i) {
        MatchSlot& slot = s.slots[i];
        const std::uint8_t* at = p + SLOTS_AT + SLOT_STRIDE * i;
        slot.team = le32(at);
        slot.character = le32(at + 4);
        slot.health_bonus = le32(at + 8);
        slot.map_markers = le32(at + 12);
    }
    const auto level = level_words(s);
    for (std::size_t k = 0; k < level.size(); ++k) *level[k] = le32(p + LEVEL_WORDS_AT + 4 * k);
    s.running = le32(p) != 0 ? 1 : 0;
    s.scenario_alt = le32(p + 4);
    // Only the low 16 bits are kept: a stored 65537 is read as 1.
    s.human_count = static_cast<std::uint16_t>(le32(p + 8));
    s.score_limit = static_cast<std::int32_t>(le32(p + 32));
    s.duration = static_cast<std::int32_t>(le32(p + 36));
    const auto head = head_words(s);
    for (std::size_t k = 0; k < head.size(); ++k) *head[k] = le32(p + HEAD_AT[k]);
    s.running_word = le16(p + RUNNING_WORD_AT);
    return s;
}

MatchSettings match_settings_from_start(const MatchStart& start) {
    // The bot list is copied whole; the cut to fifteen happens only in encoding.
    MatchSettings s = start;
    for (MatchSlot& slot : s.slots) slot.name.clear();
    s.match_seed = 0;
    return s;
}

MatchStart match_start_from_settings(const MatchSettings& settings, std::uint32_t seed) {
    MatchStart start = match_settings_from_start(settings);
    start.match_seed = seed;
    return start;
}

std::array<std::uint8_t, MATCH_SETTINGS_RECORD_SIZE> write_match_settings_record(const MatchSettings& settings,
                                                                                 std::uint32_t seed) {
    std::array<std::uint8_t, MATCH_SETTINGS_RECORD_SIZE> out{};
    out[0] = 1;
    encode_match_settings(settings, std::span(out).subspan<1, MATCH_SETTINGS_SIZE>());
    // The seed fills bytes 628 to 631 and comes from the parameter, not from settings.match_seed.
    store_u32(out.data() + 1 + MATCH_SETTINGS_SIZE, seed);
    return out;
}

std::optional<AcceptedSettings> read_match_settings_record(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < MATCH_SETTINGS_RECORD_SIZE || bytes[0] != 1) return std::nullopt;
    std::optional<MatchSettings> settings = decode_match_settings(bytes.subspan(1, MATCH_SETTINGS_SIZE));
    if (!settings) return std::nullopt;
    // The seed is handed over beside the settings, whose own match_seed keeps its default;
    // match_start_from_settings can join the two.
    return AcceptedSettings{le32(bytes.data() + 1 + MATCH_SETTINGS_SIZE), std::move(*settings)};
}

}  // namespace gw::net

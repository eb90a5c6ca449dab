// Which music track a level plays, and the queue of music commands that the
// game-audio step takes once per frame. The guards' tick holds the per-level
// rules and calls the cue operations here.
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "formats/exe/exe_tables.hpp"

namespace gw::objects {

// A 12-byte command for the sound system.
struct MusicCommand {
    enum Kind : std::uint8_t { REALS = 0, PLAY = 1, MODE = 2 };
    std::uint8_t kind = REALS;
    std::uint8_t flag = 0;                   // PLAY: bit 0 goes with the track; MODE: the mode byte
    std::array<std::uint32_t, 2> payload{};  // REALS: two floats by bits; PLAY: the track first

    static MusicCommand play(std::uint32_t track, std::uint8_t flag) { return {PLAY, flag, {track, 0}}; }
    static MusicCommand mode(std::uint8_t mode) { return {MODE, mode, {}}; }
    static MusicCommand reals(float a, float b) {
        return {REALS, 0, {std::bit_cast<std::uint32_t>(a), std::bit_cast<std::uint32_t>(b)}};
    }
    std::uint32_t track() const { return payload[0]; }
    bool operator==(const MusicCommand&) const = default;
};

// The current level's music record as the cues read it.
struct MusicContext {
    std::span<const std::uint32_t> in_list;
    std::span<const std::uint32_t> out_list;
    std::uint32_t track_in = 0;
    std::uint32_t track_out = 0;
};

// The guards' tick's record of the situation that `cue_after_hold` follows.
struct MusicSituation {
    std::uint32_t id = 0;
    std::uint32_t mode = 0;
    std::uint32_t finished = 0;
};

struct MusicRotation {
    std::vector<std::uint32_t> first;
    std::vector<std::uint32_t> second;
};

struct MusicCues {
    static constexpr std::uint32_t NO_TRACK = 0xFFFFFFFF;
    static constexpr std::uint32_t ALARM_SITUATION = 0x0600068F;
    static constexpr std::int32_t ALARM_HOLD = 600;  // ten seconds of ticks

    std::vector<MapMusicEntry> source;   // the per-level records, unchanged
    std::vector<MusicCommand> commands;  // in push order; taken by the game-audio step
    std::vector<std::uint32_t> tick_list;
    std::optional<MusicRotation> lists;
    std::array<std::uint8_t, 256> block{};
    std::uint64_t first_turn = 0;
    std::uint64_t second_turn = 0;
    std::uint64_t wide = 0;
    std::uint32_t base_track = 0;
    std::uint32_t current_track = NO_TRACK;
    std::array<std::uint32_t, 4> tick_words{};
    std::uint32_t engaged = 0;  // once set, nothing here clears it
    std::int32_t hold = 0;
    std::uint32_t final_cue = 0;  // 1 once track 58 was cued after a hold
    std::uint8_t context_cued = 0;
    std::uint8_t rotating = 0;  // non-zero: the cues fall back to the first list's rotation
    std::uint8_t forced = 0;

    static MusicCues create(std::vector<MapMusicEntry> source);

    // Takes the queued commands, leaving the queue empty.
    std::vector<MusicCommand> take_commands() { return std::exchange(commands, {}); }

    void push_tagged_id(std::uint32_t track, std::uint8_t flag);
    void rotate_first_list(std::uint8_t flag);
    void rotate_second_list();
    void cue_from_context(std::uint32_t a, std::uint32_t b, const MusicContext& context);
    void cue_by_lists(bool raised, bool urgent, const MusicContext& context);
    void cue_after_hold(const MusicSituation& situation, std::span<const std::uint32_t> values);
};

}  // namespace gw::objects

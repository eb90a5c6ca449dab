// The tail of the guard tick: what runs after the control-list loop. The
// dynamic parts reach the World, conversations end, guard messages and speech
// are delivered, the queued noises are played, the per-guard requests raised
// after each guard's turn are flushed, timers decay, the channel sound
// emitters start and stop, and the mission statistics, bonus flags, clock and
// setting commands are brought up to date.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "game/tick/tail_state.hpp"
#include "game/objects/drone.hpp"
#include "game/objects/sound_events.hpp"
#include "game/world/world_objects.hpp"

namespace gw::ai {

struct Drones;
struct TickRefs;
struct TickArgs;
struct PlayerView;
struct SoundRow;

inline constexpr std::uint32_t ALARM_NOISE_SOUND = 1095;

// A script entity's keys in the dynamic part list: a character's parts take
// their positions in its posed part list (not the skin's part ids, which are
// not small numbers), and only its first 64 parts are kept, so two entities
// never share a key.
inline constexpr std::uint64_t PARTS_PER_ENTITY = 64;
// The key of the part at position `part` (below 64) of entity `entity`.
constexpr std::uint64_t dynamic_part_key(std::uint64_t entity, std::uint64_t part) {
    return entity * PARTS_PER_ENTITY + part;
}
inline constexpr std::uint64_t DOOR_PART_KEY = std::uint64_t{1} << 40;

// The subtitle of each queued sound request that has one, in order until a
// request of kind 2; lines follow each other without overlapping.
void subtitle_step(Drones& d, std::span<const objects::SoundRequest> requests, const std::vector<SoundRow>* sounds);
// The length of a sound's subtitle in ticks: 92% of the sound, 0 when its length is unknown.
std::uint16_t subtitle_ticks(std::span<const float> lengths, std::uint32_t sound);
// The level's moving solids of this tick in their fixed order (script
// entities first), as the World takes them. An object of the third movable
// list joins when `dynamic_part_solid` lets it, with the player at `view`.
std::vector<world::WorldObject> build_dynamic_parts(Drones& d, const TickRefs& refs, const PlayerView& view);

// The touch byte of every channel mover: bit 0 when the player's box meets
// its world object, bit 1 when a bullet touched it this tick.
std::vector<std::uint8_t> mover_touches(const Drones& d, std::span<const world::ObjectBox> objects);
// Step 17: the channel movers run with what touched them.
void world_objects_and_movers(Drones& d, const TickArgs& a);

// Ends the conversations whose partner asked to end them this tick.
void end_conversations(Drones& d);
// Delivers every guard's direct messages, each followed by its target's speech.
void deliver_direct_messages(Drones& d, const TickRefs& refs);
// The sound-1095 positions queued this tick: always heard, played only with a sound table.
void alarm_noises(Drones& d, const TickRefs& refs);

// Step 20's statistics, bonus flags and clock, for `frame`.
void count_statistics(Drones& d, std::uint32_t frame);
// Applies the setting commands in order to the record.
void apply_setting_commands(SettingRecord& record, std::span<const std::uint64_t> commands);

}  // namespace gw::ai

// Spawners: groups of placed guards that a level brings into play in waves,
// out of the player's sight, and takes out again, under its trigger channels.
// The spawner decides here; the guard tick carries out what it decided.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <utility>
#include <vector>

#include "core/channels.hpp"
#include "core/console_math.hpp"
#include "core/rng.hpp"
#include "formats/level/records.hpp"
#include "game/objects/drone.hpp"

namespace gw::world {
class World;
}  // namespace gw::world

namespace gw::ai {

// What a spawner decided this tick.
struct SpawnResult {
    enum class Kind : std::uint8_t { None, Spawn, Remove };
    Kind kind = Kind::None;
    std::uint64_t guard = 0;             // Spawn
    std::vector<std::uint64_t> removed;  // Remove
};

// The player as a spawner looks for a hidden place.
struct SpawnView {
    Vec3 position;
    Vec3 eye;
    Vec3 look;  // need not be unit length
};

// What one step of a spawner reads and may change besides the spawner.
struct SpawnerContext {
    Channels& channels;
    std::uint32_t frame = 0;
    std::uint32_t level_id = 0;
    std::span<const objects::Drone> guards;
    std::span<const std::uint8_t> drawn_before;  // every guard's `drawn` when the control-list pass began
    const std::map<std::uint64_t, objects::Drone>* templates = nullptr;  // by guard index; none: no templates
    SpawnView view;
    const world::World* world = nullptr;  // none: nothing blocks a line
    // (character id, remaining) per skin; none: clones are not limited.
    const std::vector<std::pair<std::uint32_t, std::uint32_t>>* clone_budget = nullptr;
    Rng& rng;
};

struct Spawner {
    // A channel counts only when it is not 0, is one of the level's channels and is set.
    static bool channel_set(const Channels& channels, std::uint32_t channel);

    // The spawner of a kind-0xF1 placement over its candidate guards (in guard
    // order), with the channels as the level starts.
    static Spawner from_placement(std::uint64_t index, const Placement& placement,
                                  std::vector<std::uint64_t> candidates, const Channels& channels);

    // One tick of the spawner's logic. Draws from the context's generator and
    // may set its done channel.
    SpawnResult step(const SpawnerContext& c);

    std::vector<std::uint64_t> candidates;
    std::vector<std::uint8_t> used;     // per candidate: spawned in this wave
    std::vector<std::uint64_t> guards;  // its guards now in play
    std::uint8_t speech_flag = 0;       // a cue for the tick to play, then clear
    std::uint32_t speech_line = 0;
    std::uint64_t placement = 0;   // its place in the control list
    std::uint64_t group_size = 0;  // guards per wave, and most alive at once
    std::uint64_t spawned_this_wave = 0;
    std::uint32_t mode = 0;  // 2: keeps topping up; 3: whole waves; others never spawn
    std::uint32_t group_id = 0;
    std::uint32_t waves = 0;
    std::uint32_t start_channel = 0;  // 0: none, in each of the four
    std::uint32_t stop_channel = 0;
    std::uint32_t done_channel = 0;
    float min_distance = 0.0f;  // least distance of a candidate from the player outside the first wave
    std::uint32_t kill_channel = 0;
    std::uint32_t wave = 0;  // waves completed
    bool active = false;
    bool initial_wave = false;  // the wave may appear anywhere, in sight or near
    bool allowed = false;
    bool kill = false;
    bool done = false;
};

// Whether the point is in the player's view: inside the view's four planes
// and reached from the eye by a line that nothing blocks.
bool spawn_point_seen(const SpawnView& view, const world::World* world, Vec3 point);

}  // namespace gw::ai

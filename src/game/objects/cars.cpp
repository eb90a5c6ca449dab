/*
 * Fills a level's car table from its placements, advances a scripted marker from launch to hit or
 * miss, and measures whether the player can reach a usable object. The marker's step is a state
 * machine that handles one state per tick and keeps its main script in slot 0, with the other
 * slots running beside it. It reads its outcome from a channel on arrival and reports through the
 * shared results table and the channels.
 */
#include "game/objects/cars.hpp"

#include <cmath>

#include "game/objects/drones.hpp"
#include "game/objects/placed_turns.hpp"
#include "game/objects/script_host.hpp"
#include "game/objects/object_helpers.hpp"
#include "game/objects/use_objects.hpp"

namespace gw::objects {

namespace {

// Mode 3 parks about half of the cars: the drawn half word below this leaves the car active.
constexpr std::uint32_t ACTIVE_BELOW = 33424;

enum MissileState : std::uint16_t { WAITING = 0, FLYING = 1, ARRIVED = 2, IMPACT = 3, DONE = 4 };
constexpr std::uint8_t LAUNCHED = 1, HIT = 2, MISSED = 3;

// Channels count from 1, so channel 1 writes entry 0 and channel 8 entry 7, while 0 or 9 writes
// nothing.
void record_result(std::array<std::uint8_t, 8>& results, std::uint16_t channel, std::uint8_t value) {
    if (channel >= 1 && channel <= results.size()) results[channel - 1u] = value;
}

}  // namespace

void Cars::build(const Level& level, bool load_flag, std::uint32_t mode, std::uint32_t level_id, Rng& rng) {
    if (level_id == CARLESS_LEVEL || (load_flag && mode == 0)) return;
    const std::optional<std::size_t> primary = level.primary_part();
    if (!primary) return;
    for (const Placement& p : level.parts[*primary].placements) {
        if (p.kind() != CAR_KIND) continue;
        // A full table ends the loop before the draw below, so surplus placements leave the random
        // stream alone.
        if (count >= CAPACITY) break;
        Car car;
        if (mode == 3) {
            rng.step();
            // The mask clears the low four bits, so a draw of 33423 counts as 33408 and is active,
            // while 33424 is not.
            car.active = (rng.b & 0xFFF0u) < ACTIVE_BELOW ? 1 : 0;
        } else {
            car.active = mode == 1 ? 0 : 1;
        }
        car.transform = placed_turn(p.angles, p.position);
        car.start_transform = car.transform;
        car.index = static_cast<std::uint16_t>(count);
        slots[count] = car;
        ++count;
    }
}

void ScriptMarker::step(ScriptHost& host, Channels& channels, std::array<std::uint8_t, 8>& results,
                        std::uint32_t source) {
    if (!slots[0]) return;
    // The state is tested before the switch changes it, so the side scripts first run on the tick
    // after launch.
    if (state >= FLYING && state <= IMPACT)
        for (std::size_t k = 1; k < slots.size(); ++k)
            if (slots[k]) host.run(*slots[k], channels, source);

    switch (state) {
        case WAITING:
            if (start_channel == 0 || channels.value(start_channel) != 0) {
                delay -= TICK;
                if (delay < 0.0f) {
                    record_result(results, target_channel, LAUNCHED);
                    state = FLYING;
                }
            }
            break;
        case FLYING:
            host.run(*slots[0], channels, source);
            if (host.arrived(*slots[0]) != 0) state = ARRIVED;
            break;
        case ARRIVED: {
            host.release(*slots[0]);
            // The channel is read at this moment, and outcome keeps the answer, so a later change
            // cannot alter which channel is set after the impact.
            const bool hit = channels.value(target_channel) != 0;
            slots[0] = host.spawn(hit ? hit_model : miss_model, transform);
            if (slots[0]) host.run(*slots[0], channels, source);
            outcome = hit ? 0 : 1;
            state = IMPACT;
            record_result(results, target_channel, hit ? HIT : MISSED);
            break;
        }
        case IMPACT: {
            host.run(*slots[0], channels, source);
            if (host.playing(*slots[0])) break;
            const std::uint16_t channel = outcome == 1 ? miss_channel : hit_channel;
            if (channel != 0) channels.set(channel, 1, source);
            state = DONE;
            slots[0].reset();
            break;
        }
        default: break;
    }
}

// An empty or out-of-range index is out of reach, and a distance exactly equal to the radius is
// within it.
bool UseObjects::in_reach(std::optional<std::uint64_t> index, Vec3 player, float radius) const {
    if (!index || *index >= use_objects.size()) return false;
    const UseObject& o = use_objects[*index];
    if (o.state != USE_READY) return false;
    const float dx = o.position.x - player.x, dy = o.position.y - player.y, dz = o.position.z - player.z;
    return std::sqrt((dx * dx + dy * dy) + dz * dz) <= radius;
}

}  // namespace gw::objects

// One guard's message dispatch and the requests with which its state code
// changes state, asks for animations and reads and writes property bits.
// These are the only routes to a new state: handlers never write `state`.
#pragma once

#include <array>
#include <cstdint>

#include "core/rng.hpp"
#include "formats/exe/drone.hpp"
#include "game/ai/states/states.hpp"
#include "game/objects/drones.hpp"

namespace gw::ai {

// Most state changes one dispatch carries out; a further queued change waits
// for the guard's next message.
inline constexpr int MAX_CHANGES_PER_DISPATCH = 17;
// Most dispatches of posted messages nested below an outer one; deeper, the
// posted message waits in `posted_msg` for the guard's next dispatch.
inline constexpr int MAX_POSTED_DEPTH = 16;

// Delivers one message to the guard's current state (or the base state 0 when
// that does not take it), then its posted message and up to 17 queued changes,
// each an exit, the switch and an enter. Uses the references' handler table.
void dispatch_message(objects::Drone& guard, const TickRefs& refs, Rng& rng, std::uint32_t now, DroneMsg m);
// The same with an explicit handler table.
void dispatch_message(objects::Drone& guard, const StateHandlers& code, const TickRefs& refs, Rng& rng,
                      std::uint32_t now, DroneMsg m);

// Routes one (state, message) pair to the code that owns it; true when handled.
bool handle_message(objects::Drone& guard, const StateHandlers& code, const TickRefs& refs, Rng& rng, std::uint32_t now,
                    DroneState s, DroneMsg m);

// Asks for state `s` at the guard's next change; 0 asks for nothing. A later
// request replaces a pending one.
void request_state(objects::Drone& guard, DroneState s);

// Asks for the body animation of animation state `a` (falling back where the
// guard has none), and for `then_state` to be requested and `then_msg` posted
// once it is reached (0: nothing).
void request_anim_state(objects::Drone& guard, const DroneAnimTables& tables, std::uint16_t a, std::uint16_t variant,
                        DroneState then_state, DroneMsg then_msg);

// The same with the level's tables from the tick's references (none: no animation).
void request_anim_state(objects::Drone& guard, const TickRefs& refs, std::uint16_t a, std::uint16_t variant,
                        DroneState then_state, DroneMsg then_msg);

bool anim_state_available(const objects::Drone& guard, const DroneAnimTables& tables, std::uint16_t a);
bool anim_state_available(const objects::Drone& guard, const TickRefs& refs, std::uint16_t a);
// The availability test for a weapon class rather than a guard.
bool anim_state_available(std::uint16_t weapon_class, const DroneAnimTables& tables, std::uint16_t a);

// The walk cycle's animation state for a guard of that list index and weapon class.
std::uint16_t walk_cycle(std::uint32_t walk_variant, std::uint16_t weapon_class, const DroneAnimTables& tables,
                         std::uint32_t level_id);

// Property k of the guard's `bit_words` through the type tables' descriptors;
// a property beyond the descriptors reads as not set.
// In the header: the state code tests properties everywhere.
// The value of property field k (0 beyond the descriptors).
inline std::uint32_t bit_value(const std::array<std::uint32_t, 3>& words, const DroneTypes& types, std::uint32_t k) {
    if (k >= types.bit_descs.size()) return 0;
    const std::uint32_t d = types.bit_descs[k] & 0xFFu, i = types.bit_descs[k] >> 8u;
    const std::uint32_t mask = i < types.bit_masks.size() ? types.bit_masks[i] : 0u;
    return (mask & words[(d & 7u) % 3u]) >> (d >> 3);
}
inline bool has_bits(const std::array<std::uint32_t, 3>& words, const DroneTypes& types, std::uint32_t k) {
    return bit_value(words, types, k) != 0;
}
inline bool has_bits(const objects::Drone& guard, const DroneTypes& types, std::uint32_t k) {
    return has_bits(guard.bit_words, types, k);
}
bool has_bits(const objects::Drone& guard, const TickRefs& refs, std::uint32_t k);
// Writes property field k; a property beyond the descriptors is not written.
// The value is shifted in unmasked, as the game writes it: bits beyond the
// field's mask land in the word too.
inline void set_bit_field(const DroneTypes& types, std::uint32_t k, std::array<std::uint32_t, 3>& words,
                          std::uint32_t value) {
    if (k >= types.bit_descs.size()) return;
    const std::uint32_t d = types.bit_descs[k] & 0xFFu, i = types.bit_descs[k] >> 8u;
    const std::uint32_t mask = i < types.bit_masks.size() ? types.bit_masks[i] : 0u;
    std::uint32_t& word = words[(d & 7u) % 3u];
    word = (word & ~mask) | (value << (d >> 3));
}
// The guard keeps its place: `stay`, or property 64.
bool keeps_place(const objects::Drone& guard, const DroneTypes& types);

}  // namespace gw::ai

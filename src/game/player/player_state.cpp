/*
 * Gives the player tick lookups that answer with an empty or neutral value when their source is
 * absent, and an index check that ends the program instead.
 */
#include "game/player/player_state.hpp"

#include <fmt/core.h>

#include <cstdio>
#include <cstdlib>

#include "formats/exe/weapon.hpp"
#include "game/player/match_link.hpp"

namespace gw::player {

std::optional<std::uint16_t> gun_script_frames(const GunScripts* scripts, std::uint32_t script) {
    if (scripts == nullptr) return std::nullopt;
    const auto found = scripts->find(script);
    if (found == scripts->end()) return std::nullopt;
    return found->second.value;
}

// The body's position lies at eye height, so the floor point is found by subtracting it. A slot
// without a body gives default points.
SlotPoints local_slot_points(const PlayerSlot& slot) {
    if (!slot.body) return {};
    const world::Body& b = *slot.body;
    SlotPoints s;
    s.floor = {b.position.x, b.position.y - b.eye_height, b.position.z};
    s.eye = b.eye_point();
    s.heading = b.heading;
    s.eye_height = b.eye_height;
    s.crouch_offset = b.crouch_blend;
    s.posture = b.mode;
    s.crouched = b.crouched ? 1 : 0;
    return s;
}

const WeaponTable& PlayerSim::weapon_table() const {
    // Static because a reference to it is returned; all sims without a table share it.
    static const WeaponTable empty;
    return weapons != nullptr ? *weapons : empty;
}

MatchLink& PlayerSim::match_link() const { return match != nullptr ? *match : MatchLink::neutral(); }

// Returns the index so that it can wrap a subscript; the list name only serves the message.
std::size_t checked_index(std::size_t index, std::size_t size, const char* list) {
    if (index < size) return index;
    fmt::print(stderr, "player tick: index {} outside the {} ({} entries)\n", index, list, size);
    std::fflush(stderr);
    std::abort();
}

// Defaulted outside the class, these are user-provided, so PlayerState must not be copied byte by
// byte.
PlayerState::PlayerState() = default;
PlayerState::PlayerState(const PlayerState&) = default;
PlayerState& PlayerState::operator=(const PlayerState&) = default;
PlayerState::PlayerState(PlayerState&&) = default;
PlayerState& PlayerState::operator=(PlayerState&&) noexcept = default;
PlayerState::~PlayerState() = default;

}  // namespace gw::player

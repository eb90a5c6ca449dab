// The pick-ups' part of the tick: takes by the player and the other takers,
// what follows a take, respawns and lifetimes, and pick-ups carried by
// script objects.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "game/objects/inventory.hpp"
#include "game/objects/pickups.hpp"

namespace gw {
struct WeaponTable;
}  // namespace gw

namespace gw::world {
class World;
}  // namespace gw::world

namespace gw::ai {

struct Drones;
struct TickRefs;

// A pick-up carried by a script object, and what the carrier shows of itself.
struct CarryLink {
    std::uint64_t pickup = 0;
    std::uint64_t object = 0;
    std::uint32_t id = 0;
    std::uint8_t generation = 0;
};
struct CarrierView {
    std::uint8_t state = 0;  // 0: live
    std::uint8_t kind = 0;   // carriers are 0xF0
    std::uint32_t id = 0;
    std::uint8_t generation = 0;
    Mat4 matrix{};
};

// Gives pick-up `index` to the player and does what follows a take; the
// give word of `Inventory::give_pickup` (code 0xFFFF: not taken).
std::uint64_t take_pickups(Drones& d, const TickRefs& refs, std::uint64_t index, std::uint32_t frame,
                           bool consume_on_refusal);

// Copies each live carrier's matrix into its pick-up and drops broken links.
void follow_carriers(std::vector<CarryLink>& carried, std::vector<Pickup>& pickups,
                     std::span<const CarrierView> carriers);

// The text of a give word as the pick-up logs write it: "None" or "Some(...)".
std::string give_word_text(std::uint64_t word);

}  // namespace gw::ai

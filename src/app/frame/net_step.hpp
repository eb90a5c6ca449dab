// The one step of a networked tick: the live online tick, a late joiner's
// replay of the host's run log and the match harness all advance the scene
// through `step_net_remotes`, driven by the tick's row alone, so that no two
// of them can drift apart.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <vector>

#include "app/load/loaded_level.hpp"
#include "core/error.hpp"
#include "game/mp/match_start.hpp"

#include "game/objects/inventory.hpp"
#include "game/sim/component_hashes.hpp"
#include "net/input_record.hpp"

namespace gw::scene {
struct Scene;
}

namespace gw::app {

// The three switches of the scene step that travel in a slot's record: the
// use press as button 7, the reload press as flag 0, flag 1 beside them.
struct NetSwitches {
    std::uint8_t use = 0;
    std::uint8_t second = 0;
    std::uint8_t exit = 0;
};
NetSwitches net_switches(const net::InputRecord& record);

// One tick of the match from `row`: the row handed to the simulation as every
// slot's input, the local slot stepped through the scene from its own record,
// the other slots' bodies moved (unless the scene step already moved them),
// the combat step, the match's table of slot positions filled; returns the
// tick's component hashes. `local_slot` is 0..15.
sim::ComponentHashes step_net_remotes(scene::Scene& scene, const net::TickRow& row, std::uint64_t local_slot);

// The arena of a match as a machine that did not see it start loads it: the
// level "{arena:08x}.bin" loaded for the match header, and, when it has a
// simulation, the network stream's fixed start and the duel aid applied. A
// late join and a desync report's replay both start from here, so that they
// replay the same match. The error is the load's own.
std::expected<LoadedLevel, Error> load_match_arena(const std::filesystem::path& image, const mp::MatchStart& setup);

// The weapons a player owns in a match, in the order of the weapon set, each
// with whether its entry is of kind 4. Nothing calls it yet: it is the list
// a frame render mode would show.
struct OwnedWeaponEntry {
    std::uint32_t entry = 0;
    bool kind_four = false;
    bool operator==(const OwnedWeaponEntry&) const = default;
};
std::vector<OwnedWeaponEntry> owned_weapon_list(const objects::Inventory& set);

}  // namespace gw::app

// The developer command interpreter: small named test actions against the
// running level (give a weapon or rounds, refill health and armour, the
// level's own loadout, an empty arena, extra guards from the level's NPC
// pool). Commands are data only: every value is parsed as a number or a skin
// and bounded by the field it fills; nothing reaches a path, a process or a
// format string. Every command answers with one line.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/dev/panel_query.hpp"
#include "core/console_math.hpp"

namespace gw::world {
class World;
}
namespace gw::sim {
struct Sim;
}

namespace gw::app {

struct App;

// A command's key=value pairs, in the order written.
using DevParams = std::vector<PanelPair>;

// A command text is refused above these sizes; the HTTP panel feeds it.
inline constexpr std::size_t DEV_COMMAND_MAX_BYTES = 4096;
inline constexpr std::size_t DEV_COMMAND_MAX_PAIRS = 32;
inline constexpr std::string_view DEV_COMMAND_TOO_LONG = "command too long";

// The pairs of a command text; none when it is longer than the caps allow.
std::optional<DevParams> parse_dev_command(std::string_view text);

// The value of the first pair with exactly `key`.
std::optional<std::string_view> find_param(const DevParams& params, std::string_view key);

// Trimmed; "0x"/"0X" and at least one hex digit, or decimal; one optional "+"
// before the digits. Overflow past 32 bits or any other character: none.
std::optional<std::uint32_t> parse_number(std::string_view text);

// Trimmed; up to eight hex digits (more while the value fits 32 bits), no
// prefix, one optional leading "+", any case.
std::optional<std::uint32_t> parse_skin(std::string_view text);

// A command's answer: its line, and whether the player is asked to draw a weapon.
struct DevReply {
    std::string reply_text;
    bool switch_request = false;
    std::uint8_t switch_to = 0;
};

// One entry of the level's NPC pool: the guard's skin, its placement values
// and the guard slots it occupies while it is in play.
struct NpcPoolEntry {
    std::uint32_t skin = 0;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> params;  // (id, value), as a placement's
    std::vector<std::uint16_t> slots;
};

// The pool's guard slot table: whether a slot is taken, and by which guard.
struct GuardSlot {
    std::uint32_t occupied = 0;
    std::uint64_t guard = 0;
};
// A slot's entry of the guards' auxiliary list.
struct GuardSlotAux {
    std::uint8_t state = 255;
    std::int8_t owner = -1;
};

// What the developer NPC commands keep per level.
struct DevNpcRecords {
    std::vector<NpcPoolEntry> pool;
    std::vector<GuardSlot> slots;
    std::vector<GuardSlotAux> slot_aux;
    std::vector<std::uint64_t> spawned;  // guard indices, in spawn order
    std::uint32_t seed = 0;              // per level; the spawned guards' generators derive from it
};

// A level's records as it starts: the loaded levels name no NPC pool of
// their own yet, so the pool and its slot tables are empty; the seed is the
// level's id.
DevNpcRecords fresh_dev_npcs(std::uint32_t level_id);

// Pool entries of one skin that messages name.
inline constexpr std::uint32_t NPC_POOL_PER_SKIN = 3;

DevReply run_dev_command(App& app, const DevParams& params);

// Spawns a guard of `skin` from the pool in front of the player; its index,
// or the reply text of the failure.
std::expected<std::uint64_t, std::string> spawn_npc(App& app, std::uint32_t skin, std::optional<std::uint32_t> mode);

// The pool entry's guard, built by the guards' creation rules at the point
// with the heading and added to the level's guard list; its index. `mode`
// answers the kind tag's parameters 16 and 21.
std::uint64_t spawn_dev_guard(sim::Sim& sim, const NpcPoolEntry& entry, Vec3 position, float heading,
                              std::array<std::uint32_t, 2> seed, std::optional<std::uint32_t> mode);

// Every slot of the entry is free: past the slot table's end or unoccupied.
bool pool_entry_free(const DevNpcRecords& records, const NpcPoolEntry& entry);

// Takes every pool guard out of play; the count of pool entries that held one.
std::uint64_t despawn_pool_guards(App& app);

// The fraction along point → point + 30 × direction at which the world is
// first hit; none without a hit.
std::optional<float> dev_view_ray(const world::World& world, Vec3 point, Vec3 direction);

// The spawned guard's generator words from the level's value.
std::array<std::uint32_t, 2> npc_seed(std::uint32_t level_value);

}  // namespace gw::app

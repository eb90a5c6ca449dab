// Making guards from a level's placements: every kind-0x0F placement of the
// primary part becomes a guard with all its creation values, drawn from the
// level's generator in a fixed order, and the guard group table the
// placements' tags fill.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/rng.hpp"
#include "formats/level/level.hpp"
#include "formats/level/levelbin.hpp"
#include "game/ai/placement_services.hpp"
#include "game/ai/setup/guard_type.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/objects/drone.hpp"

namespace gw::objects {
class DynamicLights;
}

namespace gw::ai {

struct ModelClass {
    std::uint16_t value = 0;   // the skin's class (0: none of the listed skins)
    std::uint16_t second = 0;  // n − 54 for the numbered ranges and unlisted skins, else n
    bool operator==(const ModelClass&) const = default;
};

// By the skin id's low 16 bits n.
ModelClass model_class(std::uint32_t skin);

// What a guard takes from its group: the second record's a, b, f and g as
// its class bytes and c as its health; a record with c = 0 gives the
// defaults (5, 0, 0, 0) and 10.0.
void apply_group(objects::Drone& guard, const PlacementSlot& slot);

// Sight range, view angle and the near and far ranges of sight class `p`
// (parameter 14; 1 to 5, else the default), two draws (one for class 4),
// then the level's overrides by the guard's class.
void draw_ranges(objects::Drone& guard, std::optional<std::uint32_t> p, std::uint32_t level_id, Rng& rng);

// The health of a kind-24 guard: weapon record 51's value at byte 12 (10.0
// without it) by the difficulty, three times for skin 186.
float weapon_record_health(const TickRefs& refs, std::uint32_t skin);

// A guard placement's parameters 0 to 25, read once (the first of an id wins).
struct GuardParams {
    std::array<std::optional<std::uint32_t>, 26> values{};
    explicit GuardParams(std::span<const PlacementParam> params) {
        for (const PlacementParam& q : params)
            if (q.tag < values.size() && !values[q.tag]) values[q.tag] = q.value;
    }
    std::optional<std::uint32_t> find(std::uint32_t k) const { return values[k]; }
    std::uint32_t param(std::uint32_t k) const { return values[k].value_or(0); }
};


// Where a guard starts and what its creation reads beside its parameters:
// the group slot of its kind tag and the two override bytes (parameters 16
// and 21, or the developer tools' own value).
struct GuardStart {
    Vec3 position;
    float heading = 0.0f;
    const PlacementSlot& group;
    std::uint8_t mode_arg = 0;
    std::uint8_t alt_mode_arg = 0;
};

// The creation rules every guard follows, placed or spawned by the developer
// tools: `g`, a fresh record, filled from the parameters in their fixed
// order, drawing from `rng` three times (two ranges, the idle phase; two for
// sight class 4). Captains are promoted only with modifiers.
void fill_guard(const TickRefs& refs, Rng& rng, const GuardParams& params, const GuardStart& start,
                const CaptainModifiers* captain, objects::Drone& g);

// The state one pass over a part's placements shares: the level, the
// generator, the lights the pass adds, the placement marks, the group table
// and the count of guard placements seen. `refs` gives the level id, the
// difficulty, the type, weapon and tuning tables, the world for the ground
// and the navigation graph for the guard's path.
struct GuardCreation {
    const TickRefs& refs;
    const Level& level;
    std::size_t part = 0;
    Rng& rng;
    objects::DynamicLights& lights;
    std::vector<GuardGroupState> marks;
    PlacementSlots groups{};
    std::uint64_t ordinal = 0;  // every guard placement counts, created or not
    CaptainModifiers captain{};
};

// Whether the guard placement with this ordinal is marked (held for a
// spawner): its state is missing or not 0.
bool guard_marked(std::span<const GuardGroupState> marks, std::uint64_t ordinal);

// The guard a placement makes: none for any other kind and for a guard above
// the difficulty. A light placement (kind 0x4E) adds its light instead.
std::optional<objects::Drone> instantiate_guard(GuardCreation& c, std::uint64_t index, const Placement& placement);

// Every placement of the part in order; the guards made.
std::vector<objects::Drone> collect_guards(GuardCreation& c, std::span<const Placement> placements);

// The level's guards in placement order, after the primary part's lights.
// Without a primary part nothing is drawn and there are no guards. Captain
// modifiers the tuning cannot give are named on one line of the log.
std::vector<objects::Drone> create_drones(const TickRefs& refs, const Level& level, Rng& rng,
                                          objects::DynamicLights& lights);

// The group table the unmarked guards within the difficulty fill, in
// placement order (empty without a primary part).
PlacementSlots guard_group_table(std::uint32_t difficulty, const Level& level, std::span<const GuardGroupState> marks);

// The type table's rows of default states, from the low half of each type
// entry's word.
std::vector<DroneTypeRow> drone_type_rows(const DroneTypes& types);

}  // namespace gw::ai

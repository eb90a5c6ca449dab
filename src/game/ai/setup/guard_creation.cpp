/*
 * Turns a level's placements into guard records and lights. create_drones adds the level's lights,
 * fills a shared group table in a first pass, then walks the placements in order; a guard is
 * measured against the difficulty, set on the ground and filled from its numbered parameters.
 * GuardCreation carries the random generator, the guard counter and the group table from one
 * placement to the next, so the order of placements and of random draws decides the values a guard
 * gets. Within a record later steps overwrite earlier ones: defaults, placement values, property
 * bits, type, script, captain, then health by model kind.
 */
#include "game/ai/setup/guard_creation.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <bit>

#include "formats/exe/weapon.hpp"
#include "game/ai/body/anim_request.hpp"
#include "game/ai/setup/type_bit_writes.hpp"
#include "game/ai/states/dispatch.hpp"
#include "game/nav/graph.hpp"
#include "game/objects/lights.hpp"
#include "game/world/world.hpp"

namespace gw::ai {

ModelClass model_class(std::uint32_t skin) {
    // Skin ids are matched on their low 16 bits: 0x05000036 is number 54 and gives {1, 0}, and 58
    // gives {1, 4}.
    const auto n = static_cast<std::uint16_t>(skin & 0xFFFF);
    // The second value counts from skin 54 for the numbered ranges and for
    // every skin without a class (16-bit: skin 44 gives 0xFFF6).
    const auto from_54 = static_cast<std::uint16_t>(n - 54);
    switch (n) {
        case 4:
        case 6:
        case 8:
        case 76: return {3, n};
        case 14:
        case 15: return {21, n};
        case 16:
        case 17:
        case 82: return {22, n};
        case 18:
        case 19:
        case 20: return {17, n};
        case 21:
        case 32:
        case 34:
        case 35:
        case 36: return {13, n};
        case 22:
        case 143:
        case 172: return {20, n};
        case 23:
        case 24: return {18, n};
        case 25:
        case 33: return {14, n};
        case 27:
        case 79: return {9, n};
        case 30: return {11, n};
        case 37: return {5, n};
        case 38:
        case 102: return {16, n};
        case 39:
        case 40:
        case 41:
        case 42:
        case 49:
        case 50:
        case 51: return {23, from_54};
        case 83: return {23, n};
        case 43:
        case 45:
        case 52: return {8, n};
        case 46:
        case 47:
        case 48: return {2, n};
        case 53: return {15, n};
        case 54:
        case 55:
        case 56:
        case 57:
        case 58: return {1, from_54};
        case 59:
        case 60: return {12, n};
        case 84:
        case 109:
        case 110:
        case 126: return {4, n};
        case 94: return {19, n};
        case 120:
        case 148:
        case 186: return {24, n};
        case 135:
        case 144:
        case 147: return {6, n};
        case 140:
        case 177:
        case 178: return {7, n};
        default: return {0, from_54};
    }
}

namespace {

constexpr std::uint8_t GUARD_KIND = 0x0F;
constexpr std::uint8_t LIGHT_KIND = 0x4E;
constexpr std::uint32_t LEVEL_14 = 0x07000014;
constexpr std::uint32_t LEVEL_11 = 0x07000011;
constexpr float HALF_VIEW = 1.5707964f;
constexpr std::uint32_t IDLE_PHASES = 10000;
constexpr std::size_t HEALTH_WEAPON = 51;
constexpr std::uint32_t ALERT_PROPERTY = 32;
constexpr std::array<float, 4> ALERT_START{0.0f, 0.0f, 0.66f, 1.0f};
// Set in this order on a guard whose parameter 5 asks for the defaults.
constexpr std::array<std::uint32_t, 39> DEFAULT_PROPERTIES{1,  6,  7,  10, 12, 72, 15, 17, 19, 24, 29, 76, 33,
                                                           41, 46, 55, 65, 66, 79, 81, 90, 36, 60, 31, 68, 51,
                                                           50, 49, 40, 39, 38, 48, 47, 42, 67, 59, 23, 70, 56};
constexpr std::uint32_t SCRIPT_NONE = 0x06000000;
constexpr std::uint32_t SCRIPT_LINE_A = 0x06000892;  // line scripts: the guard comes down a line
constexpr std::uint32_t SCRIPT_LINE_B = 0x0600089C;
constexpr std::uint32_t SCRIPT_SNIPER = 0x0600021F;

struct SightClass {
    float sight, near_base, scale, far_base;
};
SightClass sight_class(std::optional<std::uint32_t> p) {
    switch (p.value_or(0)) {
        case 1: return {12.0f, 12.0f, 3.0f, 1.0f};
        case 2: return {16.0f, 12.0f, 3.0f, 1.0f};
        case 3: return {40.0f, 25.0f, 6.0f, 100.0f};
        case 4: return {1000.0f, 75.0f, 8.0f, 1000.0f};
        case 5: return {0.0f, 12.0f, 4.0f, 1.0f};
        default: return {24.0f, 12.0f, 4.0f, 1.0f};
    }
}

float alert_start(const std::array<std::uint32_t, 3>& words, const DroneTypes& types) {
    // The mask keeps the index inside the four starting values: property values 0 and 1 start at
    // 0, 2 at 0.66 and 3 at 1.0.
    return ALERT_START[bit_value(words, types, ALERT_PROPERTY) & 3u];
}

std::uint8_t model_flag_a(std::uint32_t skin) {
    return skin == 0x0500003B || skin == 0x0500003C || skin == 0x05000053 ? 0 : 1;
}
std::uint8_t model_flag_b(std::uint32_t skin) {
    switch (skin & 0xFFFF) {
        case 14:
        case 15:
        case 16:
        case 17:
        case 21:
        case 23:
        case 24:
        case 32:
        case 34:
        case 35:
        case 36:
        case 43:
        case 45:
        case 52:
        case 59:
        case 60:
        case 82:
        case 94: return 1;
        default: return 0;
    }
}
std::uint8_t model_flag_c(std::uint32_t skin, std::uint32_t level_id) {
    if (skin == 0x05000053) return 1;
    return model_class(skin).value == 19 && level_id == 0x07000016 ? 1 : 0;
}

struct Grenades {
    std::uint16_t item = 0;
    std::int16_t count = 0;
};
Grenades grenades(std::uint32_t g, std::uint32_t level_id) {
    // The low 4 bits are a count and the bits above pick the kind: 0x23 gives 3 of item 53. A kind
    // not listed leaves no item and no grenades.
    const auto h = static_cast<std::uint16_t>(g >> 4);
    const auto k = static_cast<std::int16_t>(g & 15u);
    Grenades out;
    switch (h) {
        case 1: out = {54, k}; break;
        case 2: out = {53, k}; break;
        case 4: out = {52, k}; break;
        // Here the low bits choose the item instead of the count: 0x52 gives one of item 60.
        case 5: out = {static_cast<std::uint16_t>(58 + k), 1}; break;
        case 6: out = {108, 1}; break;
        default: break;
    }
    if (level_id == LEVEL_14 && out.item >= 52 && out.item <= 54) out.item = 52;
    return out;
}

bool doubled_damage(std::uint32_t w) {
    return w == 2 || w == 6 || w == 10 || w == 11 || w == 14 || w == 16 || (w >= 59 && w <= 64);
}

// The height of the ground under a placement: the world's ground from 0.5
// above to 3.0 below; y − 1.0 when nothing is hit.
float ground_height(const world::World* world, Vec3 p) {
    if (world != nullptr)
        if (const std::optional<float> ground = world->ground_below(p, 3.0f)) return *ground;
    return p.y - 1.0f;
}

// The creation values that are not 0, before the placement's own.
void creation_defaults(objects::Drone& g) {
    g.self_index = 0;
    g.glow_code = 15;
    g.glow_strength = 256;
    g.anim_rate = 1.0f;
    g.near_guard_dist = 3.4028235e38f;
    g.near_guard_min = 3.4028235e38f;
    g.near_guard = -1;
    g.anim_state_after = 36;
    g.body_glow = 255.0f;
    g.sight_enabled = 1;  // the player is alive
    g.mission_rules = 1;  // the guard may see the player
    g.in_play = 1;
    g.drawn = 1;
    g.awake = 1;
    g.team = 1;
    g.view_on = 1;
}

void default_properties(objects::Drone& g, const DroneTypes& types, std::optional<std::uint32_t> p5,
                        std::uint32_t level_id) {
    // A missing parameter 5 counts as 0 and so asks for the defaults. That branch also wipes the
    // alert that fill_guard worked out from the bit words, so this must run after the alert is
    // set.
    if (p5.value_or(0) <= 35) {
        for (const std::uint32_t k : DEFAULT_PROPERTIES) set(g, types, k);
        g.alert = 0.0f;
        g.alert_floor = 0.0f;
    } else if (level_id == 0x07000009 || level_id == 0x0700000A) {
        set(g, types, 26);
        set(g, types, 86);
    } else if (level_id != 0x07000007) {
        clear(g, types, 26);
    }
    // Applies on each branch: the default list sets 23 too, so the clear has to come last.
    clear(g, types, 23);
}

void script_overrides(objects::Drone& g, const DroneTypes& types, std::uint32_t script) {
    switch (script) {
        case 0x0600011D:
            set(g, types, 29);
            g.drone_type = 23;
            break;
        case 0x0600011F:
            g.drone_type = 24;
            g.script_variant = 25;
            break;
        case 0x06000124:
        case 0x06000126:
            g.drone_type = 24;
            g.script_variant = 17;
            break;
        case SCRIPT_SNIPER:
            clear(g, types, 56);
            g.sniper = 1;
            break;
        case SCRIPT_LINE_A:
        case SCRIPT_LINE_B:
            // Saved before the line script's own class and type replace them; in the other order
            // the saved values would be the 15 and the 27 or 28 written below.
            g.saved_class = g.weapon_class;
            // Leaving the line gives back the type as well as the class.
            g.saved_type = g.drone_type;
            g.weapon_class = 15;
            g.guard_class = 15;
            g.drone_type = script == SCRIPT_LINE_A ? 28 : 27;
            g.script_flag = 1;
            g.scale_value = 0.075f;
            break;
        default: break;
    }
}

}  // namespace

void apply_group(objects::Drone& g, const PlacementSlot& slot) {
    const std::array<std::uint32_t, 8>& r = slot.groups[1];
    // A zero in r[2], the health, stands for a slot without a definition: the guard then gets
    // class parameters 5, 0, 0, 0 and 10 health.
    if (r[2] != 0) {
        g.class_params = {static_cast<std::uint8_t>(r[0]), static_cast<std::uint8_t>(r[1]),
                          static_cast<std::uint8_t>(r[5]), static_cast<std::uint8_t>(r[6])};
        g.health = g.max_health = static_cast<float>(r[2]);
    } else {
        g.class_params = {5, 0, 0, 0};
        g.health = g.max_health = 10.0f;
    }
}

void draw_ranges(objects::Drone& g, std::optional<std::uint32_t> p, std::uint32_t level_id, Rng& rng) {
    const SightClass v = sight_class(p);
    // With no parameter 14, draws of 2.0 and 3.0 give near 12 + 2 = 14 and far 1 + 14 + 3 = 18.
    // Class 3 does not add the near range to the far one, and class 4 takes no second draw, so it
    // moves the random sequence on by one draw less.
    g.near_range = v.near_base + rng.below(v.scale);
    if (p == 3u)
        g.far_range = v.far_base + rng.below(6.0f);
    else if (p == 4u)
        g.far_range = 1000.0f;
    else
        g.far_range = (v.far_base + g.near_range) + rng.below(v.scale);
    g.sight_range = v.sight;
    g.view_half_angle = HALF_VIEW;
    // The fixed ranges replace drawn ones after the draws, so the number of draws does not depend
    // on the level. guard_class has to be set before this call; on LEVEL_14 class 5 keeps what it
    // drew.
    if (level_id == LEVEL_14) {
        if (g.guard_class == 9)
            g.near_range = 7.0f;
        else if (g.guard_class != 5)
            g.near_range = 10.0f;
    } else if (level_id == LEVEL_11) {
        g.far_range = g.guard_class == 9 ? 8.0f : 9.0f;
        g.near_range = g.guard_class == 9 ? 5.0f : 6.0f;
    }
}

float weapon_record_health(const TickRefs& refs, std::uint32_t skin) {
    float h = 10.0f;
    // Entry 51 has to exist, so a table of 51 entries or fewer falls back to 10 like a missing
    // one.
    if (refs.weapons != nullptr && refs.weapons->weapons.size() > HEALTH_WEAPON) {
        h = refs.weapons->real_0c(HEALTH_WEAPON);  // the raw f32, not its fire value
    }
    h *= difficulty_factor(refs.difficulty);
    if ((skin & 0xFFFF) == 186) h *= 3.0f;
    return h;
}

bool guard_marked(std::span<const GuardGroupState> marks, std::uint64_t ordinal) {
    // A guard past the end of the marks counts as marked, which makes build_guard read its own
    // definition alone.
    return ordinal >= marks.size() || marks[ordinal].status != 0;
}

void fill_guard(const TickRefs& refs, Rng& rng, const GuardParams& q, const GuardStart& start,
                const CaptainModifiers* captain, objects::Drone& g) {
    static const DroneTypes NO_TYPES{};
    const DroneTypes& types = refs.drone_types != nullptr ? *refs.drone_types : NO_TYPES;
    const std::uint32_t level_id = refs.level_id;

    creation_defaults(g);
    const Vec3 pos = start.position;
    const float heading = start.heading;
    apply_group(g, start.group);

    std::uint32_t skin = q.param(0);
    // Swapped before anything is derived from the skin, so model kind, flags and class all follow
    // the new one.
    if (level_id == LEVEL_14 && skin == 0x050000B1) skin = 0x0500008C;
    g.character_id = skin;
    const std::uint32_t p9 = q.param(9);
    const ModelKind mk = model_kind(skin, p9, level_id);
    g.variant = mk.kind;
    g.guard_class = static_cast<std::uint8_t>(mk.variant);
    g.weapon_class = mk.variant;
    const std::uint16_t first_anim = mk.kind == 11 ? 421 : mk.kind == 24 ? 130 : 282;

    g.bit_words = {q.param(18), q.param(19), q.param(20)};
    const float alert = alert_start(g.bit_words, types);
    const std::optional<std::uint32_t> p5 = q.find(5);
    if (p5 == 100u) {
        g.saved_bits = std::array<std::uint32_t, 3>{q.param(23), q.param(24), q.param(25)};
        g.alt_alert = alert_start(*g.saved_bits, types);
    }

    // Parameter 9 names the weapon; 0 means none was given and becomes 1, except for skin
    // 0x0500001E, which stays at 0. The model kind above was worked out from the raw parameter,
    // not from this value.
    std::uint32_t w = p9 != 0 ? p9 : (skin == 0x0500001E ? 0 : 1);
    if (mk.kind == 11 && (w == 18 || w == 20 || w == 21)) w = 20;
    g.held_weapon = w;

    draw_ranges(g, q.find(14), level_id, rng);
    g.clip_size = (w == 30 || w == 31 || w == 36 || w == 37) ? 5 : 64;
    g.clip = static_cast<std::int32_t>(g.clip_size);
    const Grenades gr = grenades(q.param(11), level_id);
    g.grenade_weapon = gr.item;
    g.grenades = gr.count;
    const std::uint32_t script = q.param(1);
    // The line scripts are not stored in script_id; script_overrides still gets the raw value from
    // `script` and sets those guards up.
    g.script_id = script == SCRIPT_NONE || script == SCRIPT_LINE_A || script == SCRIPT_LINE_B ? 0 : script;
    g.idle_phase = rng.below_int(IDLE_PHASES);

    g.model_flag_a = model_flag_a(skin);
    g.model_flag_b = model_flag_b(skin);
    g.model_flag_c = model_flag_c(skin, level_id);
    g.model_class = model_class(skin).value;

    g.pos = pos;
    g.home_position = pos;
    g.start_point = pos;
    g.facing = g.facing_goal = heading;
    g.idle_heading = heading;
    g.home_heading = heading;
    g.alert = g.alert_floor = alert;
    g.damage_scale = doubled_damage(w) ? 2.0f : 1.0f;
    g.group = q.param(4);
    g.wake_mode = q.param(8);
    g.param_3 = static_cast<std::uint8_t>(q.param(3));
    g.wake_channel = static_cast<std::uint8_t>(q.param(6));
    g.param_10 = static_cast<std::uint8_t>(q.param(10));
    g.param_12 = static_cast<std::uint8_t>(q.param(12));
    g.param_13 = q.param(13);
    // Parameter 13 speaks first: 0 or SCRIPT_SNIPER leaves this at 0. A script of SCRIPT_SNIPER in
    // parameter 1 can still raise it to 1 in script_overrides.
    g.sniper = g.param_13 != 0 && g.param_13 != SCRIPT_SNIPER ? 1 : 0;
    g.type_class = static_cast<std::uint8_t>(q.param(15));
    g.mode_arg = start.mode_arg;
    g.alt_mode_arg = start.alt_mode_arg;
    g.param_23 = static_cast<std::uint8_t>(q.param(23));

    default_properties(g, types, p5, level_id);
    // Follows default_properties because that may set 19, which is cleared here; it also replaces
    // the near range drawn earlier.
    if ((level_id == 0x07000005 || level_id == 0x07000006) && p9 == 22) {
        for (const std::uint32_t k : {0u, 1u, 6u, 65u, 66u}) set(g, types, k);
        clear(g, types, 19);
        g.near_range = 10.0f;
    }
    // Runs before the script overrides, so a guard on a line goes through it with its own weapon
    // class, not with 15.
    init_type(g, refs);
    script_overrides(g, types, script);
    if (captain != nullptr) promote_captain(g, types, refs.difficulty, *captain);
    // Multiplies whatever the group, type and captain steps have left; from a plain 10 it makes
    // 30.
    if (mk.kind == 16 && level_id == LEVEL_14) {
        g.health *= 3.0f;
        g.max_health *= 3.0f;
    }
    // Replaces the health outright, so the group's value does not count for this kind.
    if (mk.kind == 24) g.health = g.max_health = weapon_record_health(refs, skin);
    request_anim_blend(g, refs, first_anim, 0);

    const std::optional<std::uint64_t> path =
        refs.nav != nullptr ? nav::nearest_nav_node(refs.nav->paths, pos) : std::nullopt;
    // nav_area is 0 both for area 0 and when none was found; the state is what tells them apart.
    g.nav_area_state = path ? 1 : 0;
    g.nav_area = path.value_or(0);
}

namespace {


// Fills `g`, a fresh record, from guard placement `p`; false for a guard
// above the difficulty.
bool build_guard(GuardCreation& c, std::uint64_t index, const Placement& p, objects::Drone& g) {
    // Counted before the difficulty test, so a guard left out still uses up its number and the
    // marks stay in step. guard_group_table counts the same way.
    const std::uint64_t ordinal = c.ordinal++;
    const bool marked = guard_marked(c.marks, ordinal);
    const TickRefs& refs = c.refs;
    const GuardParams q(p.params);
    // Leaving here takes no random draw, so a guard above the difficulty does not shift the values
    // of the guards after it. Without parameter 2 the guard is made at any difficulty.
    if (const auto least = q.find(2); least && *least > refs.difficulty) return false;

    // With ground at 12.0 the guard stands at 13.0. With none found ground_height answers y - 1.0,
    // and the sum gives back the placement's own height.
    const float height = ground_height(refs.world, p.position) + 1.0f;
    const Vec3 pos{p.position.x, height, p.position.z};
    // A marked guard reads its own definition only: a fresh empty table.
    std::optional<PlacementSlots> fresh;
    PlacementSlots& table = marked ? fresh.emplace() : c.groups;
    // Decoding writes the guard's definitions into the table, so it must come before the slot is
    // read; group numbers above 16 fall back to slot 0.
    const std::uint32_t group = PlacementSlots::decode(table, p.params);
    const GuardStart start{pos, p.angles.y, table.slots[group <= 16 ? group : 0],
                           static_cast<std::uint8_t>(q.param(16)), static_cast<std::uint8_t>(q.param(21))};
    fill_guard(refs, c.rng, q, start, &c.captain, g);

    // The index counts placements of all kinds, unlike the ordinal, which counts guards.
    g.control_key = index;
    if (marked) g.placement_params = p.params;
    return true;
}

}  // namespace

std::optional<objects::Drone> instantiate_guard(GuardCreation& c, std::uint64_t index, const Placement& p) {
    if (p.kind() == LIGHT_KIND) {
        c.lights.add_placed_light(c.level, c.part, index, c.rng);
        return std::nullopt;
    }
    if (p.kind() != GUARD_KIND) return std::nullopt;
    std::optional<objects::Drone> g(std::in_place);
    if (!build_guard(c, index, p, *g)) return std::nullopt;
    return g;
}

std::vector<objects::Drone> collect_guards(GuardCreation& c, std::span<const Placement> placements) {
    std::vector<objects::Drone> out;
    // A guard record is large: one allocation for them all.
    out.reserve(static_cast<std::size_t>(
        std::ranges::count_if(placements, [](const Placement& p) { return p.kind() == GUARD_KIND; })));
    // Strictly in placement order, since guards and placed lights share one random generator and
    // guards share the ordinal.
    for (std::size_t i = 0; i < placements.size(); ++i) {
        const Placement& p = placements[i];
        if (p.kind() != GUARD_KIND) {
            instantiate_guard(c, i, p);  // a light, or nothing
            continue;
        }
        // Built where it stays.
        out.emplace_back();
        if (!build_guard(c, i, p, out.back())) out.pop_back();
    }
    return out;
}

PlacementSlots guard_group_table(std::uint32_t difficulty, const Level& level, std::span<const GuardGroupState> marks) {
    PlacementSlots table{};
    const std::optional<std::size_t> part = level.primary_part();
    if (!part) return table;
    std::uint64_t ordinal = 0;
    for (const Placement& p : level.parts[*part].placements) {
        if (p.kind() != GUARD_KIND) continue;
        const std::uint64_t i = ordinal++;
        const auto least = p.find_param(2);
        // Leaves out the same guards that build_guard rejects or reads from their own definition,
        // so their groups do not reach the shared table.
        if ((least && *least > difficulty) || guard_marked(marks, i)) continue;
        // The shared definitions are in before the first guard is built, so a guard can use a
        // group defined by a later placement.
        PlacementSlots::decode(table, p.params);
    }
    return table;
}

std::vector<objects::Drone> create_drones(const TickRefs& refs, const Level& level, Rng& rng,
                                          objects::DynamicLights& lights) {
    const std::optional<std::size_t> part = level.primary_part();
    if (!part) return {};
    lights.add_level_lights(level, *part, rng);
    const std::vector<Placement>& placements = level.parts[*part].placements;
    GuardCreation c{
        refs, level, *part, rng, lights, guard_group_states(placements), {}, 0, captain_modifiers(refs.tuning)};
    c.groups = guard_group_table(refs.difficulty, level, c.marks);
    if (const std::vector<std::string> bad = unusable_captain_modifiers(c.captain); !bad.empty())
        fmt::print(stderr, "guards: captain modifiers {} unusable; captains keep those values\n", fmt::join(bad, ", "));
    return collect_guards(c, placements);
}

std::vector<DroneTypeRow> drone_type_rows(const DroneTypes& types) {
    std::vector<DroneTypeRow> rows;
    rows.reserve(types.settings.size());
    // The low 16 bits of the setting word are kept, one row per setting in the same order.
    for (const DroneTypeSetting& s : types.settings) rows.push_back({static_cast<std::uint16_t>(s.word & 0xFFFF)});
    return rows;
}

}  // namespace gw::ai

/*
 * Builds the list of pick-ups a level starts with, first from the primary part's placements, then
 * from the script streams. Both routes resolve a model, need a known bounding sphere for an
 * ordinary pick-up and finish in the `ai::Pickup` factories; whatever fails on the way is left out
 * without an error. `collect_level_pickups` joins the two lists and shifts the script pick-ups'
 * positions by the number of placed ones. Separately, a mission table leads from a level to the
 * progress bit of its mission's first level.
 */
#include "game/sim/level_pickups.hpp"

#include <array>
#include <bit>

#include "formats/level/script_ops.hpp"
#include "game/mission/progress.hpp"

namespace gw::sim {

namespace {

// One level hands out its item 44 four at a time, whatever the placement says.
constexpr std::uint32_t FIXED_AMOUNT_LEVEL = 0x07000008;
constexpr std::uint16_t FIXED_AMOUNT_ITEM = 44;
constexpr std::uint16_t FIXED_AMOUNT = 4;
// A placement of a weapon kind with this item is not handled as a weapon: it goes by its own model
// like an ordinary pick-up.
constexpr std::uint16_t NO_ITEM = 0xFFFF;

// The tags of a pick-up placement.
constexpr std::uint32_t TAG_KIND = 0, TAG_ITEM = 1, TAG_AMOUNT = 2, TAG_VALUE_3 = 3, TAG_VALUE_4 = 4, TAG_VALUE_5 = 5,
                        TAG_PLACEMENT_VALUE = 6;

// A script's place-pick-up event binds an actor of this type; the code past
// the end mark is never met.
constexpr std::uint8_t PLACE_PICKUP_ACTOR = 0xF0;

// Missions are looked up because level numbers do not give them: 0x0700004A belongs with
// 0x07000011, while 0x07000010 is a mission by itself.
struct MissionLevel {
    std::uint32_t level = 0;
    std::uint32_t first = 0;  // the first level of its mission
};

// One line per mission: its levels, each with the mission's first level.
// clang-format off
constexpr std::array<MissionLevel, 24> MISSION_LEVELS{{
    {0x07000005, 0x07000005}, {0x07000006, 0x07000005}, {0x07000007, 0x07000005}, {0x07000008, 0x07000005},
    {0x07000001, 0x07000001}, {0x07000002, 0x07000001}, {0x07000003, 0x07000001}, {0x07000004, 0x07000001},
    {0x07000009, 0x07000009}, {0x0700000A, 0x07000009}, {0x0700000B, 0x07000009},
    {0x0700000C, 0x0700000C}, {0x0700000D, 0x0700000C},
    {0x0700000E, 0x0700000E}, {0x0700000F, 0x0700000E},
    {0x07000011, 0x07000011}, {0x07000012, 0x07000011}, {0x0700004A, 0x07000011}, {0x07000013, 0x07000011},
    {0x07000010, 0x07000010},
    {0x07000014, 0x07000014}, {0x07000015, 0x07000014}, {0x07000016, 0x07000014},
    {0x0700001B, 0x0700001B},
}};
// clang-format on

std::uint16_t low16(std::uint32_t v) { return static_cast<std::uint16_t>(v); }

// Used for placements and for script events alike, so on that level an item 44 given with amount 1
// comes out as 4.
std::uint16_t amount_for(std::uint32_t level_id, std::uint16_t item, std::uint16_t given) {
    return level_id == FIXED_AMOUNT_LEVEL && item == FIXED_AMOUNT_ITEM ? FIXED_AMOUNT : given;
}

bool known_model(const ai::PickupModels& spheres, const LevelEntity& model) {
    return !spheres.empty() && spheres.contains(static_cast<std::uint32_t>(model.id));
}

// The model the id table gives for `reference`; none when it has no entry or
// the entry lies outside the level.
std::optional<EntityRef> model_of(const Level& level, std::uint32_t reference) {
    // The reference is stored unsigned while ids are signed; the bit cast keeps the pattern of ids
    // with the top bit set.
    const std::optional<EntityRef> ref = level.resolve(std::bit_cast<std::int32_t>(reference));
    // Both indices are checked here, so a caller may index parts and entities with the result
    // directly.
    if (!ref || ref->part >= level.parts.size() || ref->entity >= level.parts[ref->part].entities.size())
        return std::nullopt;
    return ref;
}

// The stream's first place-pick-up event.
std::optional<ScriptOp> first_place_event(const std::vector<ScriptOp>& ops) {
    for (const ScriptOp& op : ops) {
        // The end mark is tested before the operation itself, so nothing stored behind it can
        // match.
        if (op.code == SCRIPT_OP_END) break;
        if (op.code == SCRIPT_OP_MODEL && op.byte == PLACE_PICKUP_ACTOR) return op;
    }
    return std::nullopt;
}

// The stream's `param_a` is an index into the script's keys, and the first three values of that
// key are the position. An index past the keys gives the origin rather than dropping the pick-up.
Vec3 stream_point(const NisScript& script, const NisStream& stream) {
    if (stream.param_a >= script.keys.size()) return {};
    const NisKey& key = script.keys[stream.param_a];
    return {key.values[0], key.values[1], key.values[2]};
}

}  // namespace

ai::PickupModels pickup_spheres(const anim::ModelIdMap& id_map) {
    ai::PickupModels out;
    // The four words are the bit patterns of floats, so they are reinterpreted and not converted:
    // 0x3F800000 becomes 1.0, where a plain conversion would give over a billion.
    for (const auto& [id, words] : id_map.entries())
        out.emplace(static_cast<std::uint32_t>(id),
                    ai::PickupModel{{std::bit_cast<float>(words[0]), std::bit_cast<float>(words[1]),
                                     std::bit_cast<float>(words[2])},
                                    std::bit_cast<float>(words[3])});
    return out;
}

std::optional<ai::Pickup> pickup_from_placement(const Level& level, std::size_t part, const Placement& placement,
                                                const std::optional<ai::ItemKindWeapons>& weapons,
                                                const WeaponTable& table, std::uint32_t level_id,
                                                const ai::PickupModels& spheres, bool bonus) {
    // Parameters are 32 bits wide and only the low half counts: 0x0001002C reads as 44.
    const std::uint16_t kind = low16(placement.param(TAG_KIND));
    const std::uint16_t item = low16(placement.param(TAG_ITEM));
    const std::uint16_t amount = amount_for(level_id, item, low16(placement.param(TAG_AMOUNT)));
    const bool weapon = kind >= ai::ITEM_KIND_FIRST && kind <= ai::ITEM_KIND_LAST && item != NO_ITEM;

    const std::optional<EntityRef> ref = level.entity_of_placement(part, placement);
    // This comes before the choice below, so even a weapon placement is dropped when its own model
    // does not resolve, although that model is not used for it.
    if (!ref) return std::nullopt;
    const LevelEntity& model = level.parts[ref->part].entities[ref->entity];

    std::optional<ai::Pickup> p;
    if (weapon) {
        // The weapon the choice gives for the kind: the placement's own item
        // and model do not count.
        p = ai::Pickup::for_item_kind(placement.position, placement.angles, kind, table, spheres,
                                      weapons.value_or(ai::ITEM_KIND_WEAPONS));
    } else if (known_model(spheres, model)) {
        p = ai::Pickup::from_placement(placement.position, placement.angles, kind, item, amount,
                                       low16(placement.param(TAG_VALUE_3)), low16(placement.param(TAG_VALUE_4)),
                                       low16(placement.param(TAG_VALUE_5)), 0, static_cast<std::uint32_t>(model.id),
                                       model.bounds_centre, model.bounds_radius, table, spheres, bonus);
        // Only the ordinary branch records the model's part and entity, since a weapon does not
        // take the placement's model.
        if (p) p->model_ref = std::pair<std::uint64_t, std::uint64_t>{ref->part, ref->entity};
    }
    if (!p) return std::nullopt;
    // Kept at its full 32 bits, unlike the other parameters.
    p->placement_value = placement.param(TAG_PLACEMENT_VALUE);
    // The test is whether a choice was passed in, not whether this is a weapon, so with one given
    // the ordinary pick-ups spin too.
    if (weapons) p->spinning = 1;
    return p;
}

PlacedPickups collect_placed_pickups(const Level& level, const WeaponTable& table, const ai::PickupModels& spheres,
                                     std::uint32_t level_id, bool bonus) {
    PlacedPickups out;
    // The script table is ordered by key, so the walk is the ascending one.
    for (const auto& [key, script] : level.cutscene_scripts) {
        std::uint8_t number = 0;
        for (const NisStream& stream : script.streams) {
            // Counted before any stream can be skipped, so the number is the stream's place in the
            // script: if stream 0 places nothing, stream 1 still gets 1. After 255 it starts again
            // at 0.
            const std::uint8_t n = number++;
            const std::optional<ScriptOp> place = first_place_event(script_ops(stream));
            if (!place) continue;
            const std::optional<EntityRef> ref = model_of(level, place->word2);
            if (!ref) continue;
            const LevelEntity& model = level.parts[ref->part].entities[ref->entity];
            if (!known_model(spheres, model)) continue;

            const std::vector<std::uint32_t>& ops = place->list;
            // A list shorter than six operands is allowed; the missing ones read as 0.
            const auto operand = [&ops](std::size_t k) { return k < ops.size() ? low16(ops[k]) : std::uint16_t{0}; };
            const std::uint16_t item = operand(1);
            std::optional<ai::Pickup> p = ai::Pickup::from_placement(
                stream_point(script, stream), {}, operand(0), item, amount_for(level_id, item, operand(2)), operand(3),
                operand(4), operand(5), 0, static_cast<std::uint32_t>(model.id), model.bounds_centre,
                model.bounds_radius, table, spheres, bonus);
            if (!p) continue;
            p->model_ref = std::pair<std::uint64_t, std::uint64_t>{ref->part, ref->entity};
            p->placed = 1;
            // The size is taken before the push, so it is the index the pick-up is about to get.
            // Both pushes come after the last `continue`, which keeps the two lists in step.
            out.sources.push_back({key, n, out.pickups.size()});
            out.pickups.push_back(std::move(*p));
        }
    }
    return out;
}

LevelPickups collect_level_pickups(const Level& level, const std::optional<ai::ItemKindWeapons>& weapons,
                                   const WeaponTable& table, const anim::ModelIdMap& id_map, std::uint32_t level_id,
                                   bool bonus) {
    LevelPickups out;
    const ai::PickupModels spheres = pickup_spheres(id_map);
    const std::size_t primary = level.primary_part().value_or(0);
    // The fallback to part 0 does not help a level without parts, so the index is still checked.
    if (primary < level.parts.size())
        for (const Placement& placement : level.parts[primary].placements) {
            if (placement.kind() != PICKUP_PLACEMENT_KIND) continue;
            if (std::optional<ai::Pickup> p =
                    pickup_from_placement(level, primary, placement, weapons, table, level_id, spheres, bonus))
                out.pickups.push_back(std::move(*p));
        }
    // Must be read before the script pick-ups are appended, as it is the offset of the first of
    // them.
    const std::uint64_t placed = out.pickups.size();
    PlacedPickups carried = collect_placed_pickups(level, table, spheres, level_id, bonus);
    // With 5 placed pick-ups, the script pick-up of index 2 is found at 7. Streams 0 and 256 of
    // one script share the number 0, and the later one keeps the entry.
    for (const PickupSource& s : carried.sources) out.positions[{s.key, s.stream}] = s.index + placed;
    // The pick-ups are moved out, so `carried.pickups` must not be read after this.
    out.pickups.insert(out.pickups.end(), std::make_move_iterator(carried.pickups.begin()),
                       std::make_move_iterator(carried.pickups.end()));
    return out;
}

std::optional<std::uint32_t> mission_first_level(std::uint32_t level_id) {
    // The first level of a mission is listed with itself, so it returns its own id.
    for (const MissionLevel& m : MISSION_LEVELS)
        if (m.level == level_id) return m.first;
    return std::nullopt;
}

bool mission_bonus_bit(const SceneBuildTables* tables) {
    if (tables == nullptr) return false;
    const std::optional<std::uint32_t> first = mission_first_level(tables->level_id);
    // The bit is asked for the mission's first level, so all levels of a mission get the same
    // answer: 0x07000007 asks for 0x07000005.
    return first && script::Progress::level_bit(tables->progress, *first);
}

}  // namespace gw::sim

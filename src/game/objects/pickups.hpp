// Items lying in a level: weapons, rounds, keys, armour and the other things
// a taker picks up. A pick-up is made from its placement or from a dropped
// weapon's item kind, falls until it rests, may spin on the spot, and is
// taken when a taker stands within its reach with a clear line to it.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>

#include "core/console_math.hpp"
#include "game/objects/inventory.hpp"

namespace gw {
struct WeaponTable;
}  // namespace gw

namespace gw::world {
class World;
}  // namespace gw::world

namespace gw::ai {

// A choice of weapon records for item kinds 7 to 11, one each in kind order.
using ItemKindWeapons = std::array<std::uint16_t, 5>;
// The weapon records that item kinds 7 to 11 stand for unless a match chooses others.
inline constexpr ItemKindWeapons ITEM_KIND_WEAPONS{6, 28, 30, 24, 44};
inline constexpr std::uint16_t ITEM_KIND_FIRST = 7;
inline constexpr std::uint16_t ITEM_KIND_LAST = 11;

// Pick-up classes (the `kind` field of a placed pick-up).
inline constexpr std::uint16_t PICKUP_WEAPON = 0;
inline constexpr std::uint16_t PICKUP_ROUNDS = 1;
inline constexpr std::uint16_t PICKUP_KEY = 2;
inline constexpr std::uint16_t PICKUP_ARMOUR = 3;
inline constexpr std::uint16_t PICKUP_LABEL = 4;
inline constexpr std::uint16_t PICKUP_MESSAGE = 5;
inline constexpr std::uint16_t PICKUP_BONUS = 6;

// respawn_units: never comes back, or never used up.
inline constexpr std::uint16_t PICKUP_NO_RESPAWN = 0;
inline constexpr std::uint16_t PICKUP_STAYS = 0xFFFF;
inline constexpr std::uint32_t PICKUP_RESPAWN_UNIT = 600;  // ticks
inline constexpr float PICKUP_REACH_MARGIN = 1.1f;
inline constexpr float PICKUP_LINE_CLEAR = 0.999f;
inline constexpr std::uint32_t PICKUP_TAKE_SOUND = 245;
inline constexpr std::uint32_t PICKUP_ARMOUR_SOUND = 321;
inline constexpr std::uint32_t PICKUP_BONUS_SOUND = 332;

// What the model map holds for a pick-up's model.
struct PickupModel {
    Vec3 hold_offset;
    float hold_radius = 0.0f;
};
using PickupModels = std::map<std::uint32_t, PickupModel>;

struct Pickup {
    std::uint32_t word_a = 0;
    std::uint64_t word_b = 0;
    std::uint32_t own_sound_on = 0;  // non-zero: taking it plays `own_sound`
    std::uint32_t own_sound = 0;
    Vec3 hold_offset;  // own frame; its y is also the back-off when it lands
    float hold_radius = 0.0f;
    Mat4 matrix{};  // row 3 is the world position
    std::uint32_t model_id = 0;
    Vec3 prev_position;       // where the last fall step ended
    Vec3 fall_velocity;       // per tick
    std::uint32_t label = 0;  // the label id a class-4 pick-up reports
    std::uint32_t respawn_left = 0;
    std::uint16_t kind = 0;    // pick-up class 0 to 6
    std::uint16_t weapon = 0;  // weapon number (key id for a key)
    std::int16_t rounds = 0;
    std::uint16_t life_left = 0;  // ticks until an untouched pick-up goes; 0: no limit
    std::uint16_t take_channel = 0;
    std::uint16_t respawn_units = 0;  // of 600 ticks; 0 never back, 0xFFFF never used up
    std::uint8_t hidden = 0;
    std::uint8_t gone = 0;
    std::uint8_t spinning = 0;
    std::uint8_t pick_state = 1;  // 0 falling, 1 present, 2 waiting to come back
    std::uint8_t companion = 0;   // dropped together with another pick-up
    // The level model the pick-up is drawn with, as (part, model) indices;
    // none for a weapon's own model.
    std::optional<std::pair<std::uint64_t, std::uint64_t>> model_ref;
    std::uint32_t placement_value = 0;  // the placement's own tag-6 value
    std::uint8_t placed = 0;            // 1: a level script put it there

    static std::optional<Pickup> from_placement(Vec3 position, Vec3 angles, std::uint16_t kind, std::uint16_t weapon,
                                                std::uint16_t rounds, std::uint16_t take_channel,
                                                std::uint16_t own_sound, std::uint16_t respawn_units,
                                                std::uint8_t life_seconds, std::uint32_t model_id, Vec3 hold_offset,
                                                float hold_radius, const WeaponTable& table, const PickupModels& models,
                                                bool allow_kind_6);
    // `weapons` names the weapon record each of the kinds 7 to 11 stands for.
    static std::optional<Pickup> for_item_kind(Vec3 position, Vec3 angles, std::uint16_t item_kind,
                                               const WeaponTable& table, const PickupModels& models,
                                               const ItemKindWeapons& weapons = ITEM_KIND_WEAPONS);

    Vec3 position() const { return {matrix[3][0], matrix[3][1], matrix[3][2]}; }
    // One fall step; only a falling pick-up moves.
    void fall(const world::World& world);
    // One spin step: 1/60 radian about the vertical axis when `spinning` is 1.
    void spin();
    Vec3 hold_point() const;
    // What `Inventory::give_pickup` reads of the pick-up.
    objects::PickupGift gift() const { return {kind, weapon, rounds, label}; }

    bool operator==(const Pickup&) const = default;
};

// True when a taker at `taker` reaches the pick-up and the line from `from`
// to its hold point is clear. Logs under GW_PICKUPLOG (read at each call).
bool pickup_take_test(const Pickup& pickup, const world::World& world, std::uint64_t ignore_mode,
                      std::uint64_t ignore_object, Vec3 taker, Vec3 from);

// The GW_PICKUPLOG line of a take test within reach (without its line end).
std::string take_test_log_line(const Pickup& p, Vec3 taker, Vec3 centre, float dist, float reach, bool los);

}  // namespace gw::ai

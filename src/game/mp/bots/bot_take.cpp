#include <algorithm>

#include "game/mp/bots/mp_bot.hpp"

namespace gw::mp {
namespace {

constexpr std::uint8_t NOTHING_TAKEN = 0xFF;
constexpr std::uint8_t NO_REVIEW = 2;  // the take changed nothing the weapon choice weighs
// A profile without a health figure spawns its bot with this much, and a
// health pick-up fills it up to the same.
constexpr float DEFAULT_PROFILE_HEALTH = 100.0f;

}  // namespace

std::uint8_t MpBot::take_pickup(const BotWeaponInfo& info, std::uint32_t state, std::uint32_t weapon_word,
                                std::int32_t rounds, std::uint32_t slot_team, float& hp) {
    const float ceiling = profile_health != 0 ? static_cast<float>(profile_health) : DEFAULT_PROFILE_HEALTH;
    // A negative rounds word gives nothing, as it does to a player's inventory.
    const auto given = static_cast<std::uint32_t>(std::max(rounds, 0));
    const BotPickupTake take = inventory.take_pickup(info, state, weapon_word, given, slot_team != 0, hp, ceiling);
    hp = take.health;
    if (take.result != NOTHING_TAKEN && take.result != NO_REVIEW) weapon_review = take.result;
    return take.result;
}

}  // namespace gw::mp

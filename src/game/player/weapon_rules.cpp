#include "game/player/weapon_rules.hpp"

#include "formats/exe/weapon.hpp"

namespace gw::player {

GunTiming GunTiming::from_record(std::span<const std::uint8_t>, std::uint8_t, const GunScripts*) { return {}; }

std::uint32_t reload_time(std::uint32_t, std::uint32_t, std::uint32_t, const GunScripts*) { return 0; }

bool gun_round_for_view(const RoundContext&, std::uint8_t) { return false; }

WeaponChoice gun_check_clip(const WeaponState&, std::span<const std::uint16_t>, std::span<const std::uint8_t>,
                            std::span<const std::int16_t>, std::span<const std::int16_t>, const WeaponTable&) {
    return {};
}

bool WeaponState::update_fire(bool, bool, bool, const GunTiming&) { return false; }

void WeaponState::update_reload(bool, const GunTiming&) {}

}  // namespace gw::player

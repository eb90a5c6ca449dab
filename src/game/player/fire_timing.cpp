/*
 * Decides tick by tick whether the trigger sends a shot. fire_tick settles ammunition and reloads
 * first, then opens a burst on a fresh pull, then counts refire down and spends rounds. It starts
 * a reload by setting busy and busy_ticks but neither counts them down nor refills the clip.
 */
#include "game/player/fire_timing.hpp"

#include <algorithm>

namespace gw::script {

WeaponState WeaponState::make(std::uint8_t weapon, std::uint32_t clip, std::uint32_t reserve) {
    WeaponState s;
    s.weapon = weapon;
    s.previous_weapon = weapon;
    s.next_weapon = weapon;
    s.clip = clip;
    s.reserve = reserve;
    return s;
}

void WeaponState::start_reload(const FireParams& p, bool manual) {
    busy = p.fixed_reload_ticks == 0 ? RELOAD_OWN : RELOAD_FIXED;
    manual_reload = manual ? 1 : 0;
    const std::uint32_t own = manual ? p.manual_reload_ticks : p.auto_reload_ticks;
    // An own time of 0 still blocks for one tick.
    busy_ticks = p.fixed_reload_ticks != 0 ? p.fixed_reload_ticks : std::max<std::uint32_t>(own, 1);
    if (manual) {
        burst_left = 0;
        held = 0;
    } else {
        refire = 0.0f;
    }
}

bool WeaponState::fire_tick(bool pressed, bool reload_wanted, bool hold_off, const FireParams& p) {
    empty = 0;
    const bool is_busy = busy != 0 || hold_off;
    const bool no_reload = clip >= p.clip_size || reserve == 0;
    bool pull = false;
    if (p.uses_ammo != 0) {
        if (pressed) {
            // Too few rounds with the trigger down: held stays set, so rounds arriving now fire
            // nothing until the trigger is let go.
            if (clip < p.per_shot) {
                held = 1;
                return false;
            }
            pull = true;
        } else {
            if (reload_wanted && !is_busy && !no_reload) {
                start_reload(p, true);
                return false;
            }
            burst_left = 0;
            if (clip < p.per_shot) {
                held = 0;
                if (is_busy) return false;
                if (no_reload) {
                    empty = 1;
                    return false;
                }
                start_reload(p, false);
                return false;
            }
        }
    } else if (pressed) {
        pull = true;
    } else {
        if (reload_wanted && !is_busy && !no_reload) {
            start_reload(p, true);
            return false;
        }
        burst_left = 0;
    }

    // held is the trigger of the tick before, so holding on opens no second burst. refire = 1
    // falls to 0 below, and the first shot leaves on this same tick.
    if (pull && held == 0 && refire <= 0.0f) {
        burst_left = static_cast<std::int32_t>(p.burst);
        refire = 1.0f;
    }

    held = pressed ? 1 : 0;
    if (refire <= 0.0f) return false;
    // With burst 3 and refire_ticks 4, a held trigger fires on ticks 0, 4 and 8; tick 12 finds the
    // burst used up.
    refire -= 1.0f;
    if (refire > 0.0f || blocked != 0 || busy != 0) return false;
    burst_left -= 1;
    if (burst_left < 0) {
        burst_left = 0;
        return false;
    }
    if (p.uses_ammo != 0) {
        if (clip < p.per_shot) {
            burst_left = 0;
            return false;
        }
        clip -= p.per_shot;
    }
    refire = std::max(p.refire_ticks, 1.0f);
    if (p.special_b != 0 || p.special_c != 0) special_fired = 1;
    plain_fired = p.special_a == 0 ? 1 : 0;
    return true;
}

StartWeapon mp_start_weapon(std::uint16_t first_weapon, const WeaponTable* table) {
    const std::uint16_t id = WeaponTable::id_hi(table, first_weapon);
    return {id, 2u * WeaponTable::word_92(table, id)};
}

}  // namespace gw::script

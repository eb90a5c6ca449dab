// The bots' weapon kit: a weapon summary filled row by row, with every gun
// its own base weapon, available in the arena and with an ammunition type
// and clip of its own; and inventories with chosen weapons, clips and pools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "core/rng.hpp"
#include "game/mp/bots/bot_weapons.hpp"
#include "game/mp/bots/mp_bot.hpp"

namespace gw::test {

class BotSummaryBuilder {
public:
    static constexpr std::uint16_t POOL_MAX = 300;

    // Every weapon 0..82 its own base, available, of kind 1, ammunition type
    // (w mod 30) + 1 and a clip of 10; every pool holds up to POOL_MAX.
    BotSummaryBuilder() {
        info_.max_rounds.assign(40, POOL_MAX);
        for (std::size_t w = 0; w < mp::BotWeaponInfo::ROWS; ++w) {
            mp::BotWeaponRow& r = info_.rows[w];
            r.base = static_cast<std::uint8_t>(w);
            r.kind = 1;
            r.ammo_type = static_cast<std::uint8_t>(w % 30 + 1);
            r.clip_size = 10;
            r.available = 1;
        }
    }

    mp::BotWeaponRow& row(std::size_t w) { return info_.rows[w]; }
    BotSummaryBuilder& kind(std::size_t w, std::uint8_t k) {
        return set(w, [k](mp::BotWeaponRow& r) { r.kind = k; });
    }
    BotSummaryBuilder& heavy(std::size_t w, float blast) {
        return set(w, [blast](mp::BotWeaponRow& r) {
            r.kind = 4;
            r.blast_radius = blast;
        });
    }
    // A variant of `base` that loads from the base's clip when `shared`.
    BotSummaryBuilder& variant_of(std::size_t w, std::size_t base, bool shared) {
        // A base without a row has no ammunition to share: the variant keeps its own.
        const std::uint8_t type = !shared                          ? static_cast<std::uint8_t>(32)
                                  : base < mp::BotWeaponInfo::ROWS ? info_.rows[base].ammo_type
                                                                   : info_.rows.at(w).ammo_type;
        return set(w, [base, type](mp::BotWeaponRow& r) {
            r.variant = 1;
            r.base = static_cast<std::uint8_t>(base);
            r.ammo_type = type;
        });
    }
    BotSummaryBuilder& pool_max(std::size_t type, std::uint16_t max) {
        info_.max_rounds.at(type) = max;
        return *this;
    }
    const mp::BotWeaponInfo& info() const { return info_; }

private:
    template <class F>
    BotSummaryBuilder& set(std::size_t w, F f) {
        f(info_.rows.at(w));
        return *this;
    }

    mp::BotWeaponInfo info_;
};

// An inventory owning `weapons`, each with `clip` rounds in its own clip entry.
inline mp::BotInventory inventory_with(std::initializer_list<std::uint8_t> weapons, std::int16_t clip = 5) {
    mp::BotInventory inv;
    inv.ready = 1;
    for (const std::uint8_t w : weapons) {
        inv.owned.at(w) = 1;
        inv.clip.at(w) = clip;
    }
    return inv;
}

// A generator whose next step gives r16 = `r16`: the second half's low word
// steps to 0 × 30903 plus its high word.
inline Rng rng_giving_r16(std::uint16_t r16) { return Rng{0, 0, std::uint32_t{r16} << 16}; }

}  // namespace gw::test

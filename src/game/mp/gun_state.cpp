#include "game/mp/gun_state.hpp"

#include <algorithm>

#include "game/player/weapon_rules.hpp"

namespace gw::mp {

namespace {
constexpr std::uint16_t TAKEN_KINDS = 128;
constexpr float MIN_COOLDOWN = 1.0f;

// Reload stages; any other value closes at its next step.
constexpr std::uint8_t STAGE_IDLE = 0, STAGE_OPENING = 5, STAGE_LOADING = 6, STAGE_CLOSING = 7;

// A rounds entry after `n` more; the sums stay 16-bit words as the lists keep them.
std::int16_t plus(std::int16_t v, std::int32_t n) { return static_cast<std::int16_t>(std::int32_t{v} + n); }

// The next stage once the current one has run out. Rounds move only on
// loading, and only with the weapon's ammunition kind in the spare list.
void stage_step(GunState& gun, const player::GunTiming& t, std::size_t kind, std::size_t base) {
    objects::Inventory& inv = gun.inventory;
    switch (gun.reload_stage) {
        case STAGE_OPENING:
            gun.reload_stage = STAGE_LOADING;
            gun.stage_timer = std::max<std::uint32_t>(t.reload_frames, 1);
            return;
        case STAGE_LOADING: {
            const bool has_kind = kind < inv.rounds.size();
            const std::int32_t spare = has_kind ? inv.rounds[kind] : 0;
            const std::int32_t rounds = base < inv.loaded.size() ? inv.loaded[base] : 0;
            std::int32_t n = t.round_by_round ? 1 : std::max(0, std::min(spare, std::int32_t{t.capacity} - rounds));
            if (has_kind) {
                n = std::min(n, std::max(spare, 0));
                if (base < inv.loaded.size()) inv.loaded[base] = plus(inv.loaded[base], n);
                inv.rounds[kind] = plus(inv.rounds[kind], -n);
            }
            if (!t.round_by_round) {
                gun.reload_stage = STAGE_IDLE;
                gun.stage_timer = 0;
                return;
            }
            // One round a loading step, until the spare runs out, the trigger
            // is pressed or the clip is full; then the closing stage.
            const std::int32_t spare_left = has_kind ? inv.rounds[kind] : 0;
            const std::int32_t loaded = base < inv.loaded.size() ? inv.loaded[base] : 0;
            if (spare_left > 0 && gun.trigger == 0 && loaded < std::int32_t{t.capacity}) {
                gun.stage_timer = std::max<std::uint32_t>(t.reload_frames, 1);
            } else {
                gun.reload_stage = STAGE_CLOSING;
                gun.stage_timer = std::max<std::uint32_t>(t.end_frames, 1);
            }
            return;
        }
        default:
            gun.reload_stage = STAGE_IDLE;
            gun.stage_timer = 0;
            return;
    }
}

void mark(std::array<std::uint64_t, 2>& taken, std::uint16_t kind) {
    if (kind < TAKEN_KINDS) taken[kind / 64] |= std::uint64_t{1} << (kind % 64);
}
}  // namespace

GunState GunState::create() { return GunState{.inventory = objects::Inventory::item_table()}; }

bool GunState::has_taken(std::uint16_t kind) const {
    return kind < TAKEN_KINDS && (taken[kind / 64] >> (kind % 64) & 1) != 0;
}

std::uint64_t GunState::take_pickup(const WeaponTable& table, const objects::PickupGift& gift, bool may_take,
                                    float& armour, std::uint32_t alternate) {
    mark(taken, gift.kind);
    // A kind that gives another item marks that item's kind too (6 gives 2;
    // 10 gives 12 with the alternate); every other kind stands for itself.
    mark(taken, objects::pickup_item_id(gift.kind, 0, alternate != 0));
    return inventory.give_pickup(table, gift, may_take, armour, alternate);
}

void GunState::tick(std::span<GunState> guns, std::size_t slot, std::uint8_t weapon, std::uint8_t trigger,
                    std::uint8_t reload, const WeaponTable& table, const player::GunScripts* anims) {
    if (slot >= guns.size()) return;
    GunState& gun = guns[slot];
    if (weapon != gun.held_weapon) {
        gun.held_weapon = weapon;
        gun.cooldown = 0.0f;
        gun.stage_timer = 0;
        gun.reload_stage = STAGE_IDLE;
        gun.trigger = trigger;
    }
    if (weapon >= table.weapons.size()) return;

    // Weapons from 128 up have no seen bit: they are given again every tick.
    if (!gun.has_taken(weapon)) {
        mark(gun.taken, weapon);
        const auto two_clips = static_cast<std::int16_t>(static_cast<std::uint16_t>(2 * table.word_92(weapon)));
        gun.inventory.give(table, weapon, two_clips, true);
    }

    const player::GunTiming t = player::GunTiming::from_record(table, weapon, 0, anims);
    const std::size_t kind = table.ammo_type(weapon);
    const std::size_t base = table.base_of(weapon);
    const objects::Inventory& inv = gun.inventory;

    if (gun.reload_stage != STAGE_IDLE) {
        gun.trigger = trigger;
        if (gun.stage_timer != 0 && --gun.stage_timer != 0) return;
        stage_step(gun, t, kind, base);
        return;
    }

    const std::int32_t rounds = base < inv.loaded.size() ? inv.loaded[base] : 0;
    // The trigger test reads the byte kept from the previous tick (this
    // tick's after a weapon change): a clip that cannot pay a shot reloads
    // once the trigger has been seen up.
    const bool no_reload = kind >= inv.rounds.size() || inv.rounds[kind] <= 0 || rounds >= std::int32_t{t.capacity} ||
                           (reload == 0 && (gun.trigger != 0 || rounds >= std::int32_t{t.rounds_per_shot}));
    if (no_reload) {
        gun.trigger = trigger;
        if (gun.cooldown > 0.0f) gun.cooldown -= 1.0f;
        return;
    }
    if (reload == 0) gun.cooldown = 0.0f;
    if (t.start_frames > 0) {
        gun.reload_stage = STAGE_OPENING;
        gun.stage_timer = t.start_frames;
    } else {
        gun.reload_stage = STAGE_LOADING;
        gun.stage_timer = std::max<std::uint32_t>(t.reload_time, 1);
    }
    gun.trigger = trigger;
    if (--gun.stage_timer == 0) stage_step(gun, t, kind, base);
}

bool mp_fire_gate(std::span<GunState> guns, std::size_t slot, std::size_t weapon, const WeaponTable& table) {
    if (slot >= guns.size()) return true;
    GunState& gun = guns[slot];
    if (weapon != gun.held_weapon || gun.busy() || gun.cooldown > 0.0f || weapon >= table.weapons.size()) return false;
    if (table.ammo_type(weapon) != 0) {
        const std::int16_t per_shot = table.rounds_per_shot(weapon);
        const std::size_t base = table.base_of(weapon);
        std::vector<std::int16_t>& held = gun.inventory.loaded;
        if (base < held.size()) {
            if (held[base] < per_shot) return false;
            held[base] = static_cast<std::int16_t>(held[base] - per_shot);
        } else if (per_shot != 0) {
            return false;
        }
    }
    gun.cooldown = std::max(static_cast<float>(table.fire_interval(weapon)), MIN_COOLDOWN);
    return true;
}

std::optional<std::uint64_t> mp_take_pickup(std::span<GunState> guns, std::size_t slot, const WeaponTable& table,
                                            const objects::PickupGift& gift, bool may_take, float& armour,
                                            std::uint32_t alternate) {
    if (slot >= guns.size()) return std::nullopt;
    return guns[slot].take_pickup(table, gift, may_take, armour, alternate);
}

}  // namespace gw::mp

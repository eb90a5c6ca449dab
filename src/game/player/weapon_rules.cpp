#include "game/player/weapon_rules.hpp"

#include <algorithm>
#include <cmath>

#include "core/console_convert.hpp"
#include "formats/exe/weapon.hpp"
#include "game/player/gun_constants.hpp"
#include "game/objects/gadget_picks.hpp"

namespace gw::player {

namespace {

constexpr std::size_t MAX_SELECTOR = 3;  // the last of the four rounds-per-pull halves

// Flags of the word at 0x68.
constexpr std::uint32_t ROUND_BY_ROUND = 0x100;
constexpr std::uint32_t RELOAD_UNSCALED = 0x200;
constexpr std::uint32_t RELOAD_SKIPS_OPENING = 0x1000;
constexpr std::uint32_t SETS_OFF_LIVE_SHOTS = 0x20000;

// Ticks a script the table lacks counts; the frames a reload skips when it
// starts past the opening; the speed at which a lone loading script plays.
constexpr std::uint32_t MISSING_SCRIPT_TICKS = 60;
constexpr float SKIPPED_OPENING_FRAMES = 6.0f;

// Weapon 69 fires only from a store of at least 100 rounds in its own entry.
constexpr std::uint8_t STORED_WEAPON = 69;
constexpr std::int16_t STORED_MINIMUM = 100;
constexpr std::uint16_t GROUP_WITHOUT_VARIANTS = 26;

// The frames of a script named by a record: 0 for none, 60 when the table lacks it.
std::uint32_t script_ticks(std::uint32_t script, const GunScripts* scripts) {
    if (script == 0) return 0;
    return gun_script_frames(scripts, script).value_or(MISSING_SCRIPT_TICKS);
}

// Rules 1 and 2 of the usability test: rounds of the weapon's kind in reserve,
// or in its clip entry (its group's, for a variant that shares the group's
// ammunition); weapon 69 only from a store of at least 100, whatever the reserve.
// A round found through the clip list is answered by the weapon's group.
WeaponChoice has_round(std::span<const std::int16_t> reserve, std::span<const std::int16_t> clips,
                       const WeaponTable& table, std::uint8_t w) {
    const std::uint8_t kind = table.ammo_type(w);
    if (w == STORED_WEAPON) return {clips.size() > STORED_WEAPON && clips[STORED_WEAPON] >= STORED_MINIMUM, w};
    if (kind < reserve.size() && reserve[kind] != 0) return {true, w};
    const std::uint16_t base = table.id_hi(w);
    const auto group = static_cast<std::uint8_t>(base);
    const std::size_t entry = base != w && table.ammo_type(base) == kind ? base : w;
    if (entry < clips.size()) return {kind == 0 || clips[entry] != 0, group};
    return {kind == 0, group};
}

// The reload's ticks from its scripts' frames as looked up (none: missing).
std::uint32_t reload_ticks(std::uint32_t opening, std::optional<std::uint16_t> a, std::uint32_t loading,
                           std::optional<std::uint16_t> b, std::uint32_t flags) {
    if (opening != 0 && loading != 0) {
        if (!a || !b) return MISSING_SCRIPT_TICKS;
        return std::uint32_t{*a} + *b;
    }
    if (opening != 0) return a ? *a : MISSING_SCRIPT_TICKS;
    if (loading == 0) return 0;
    if (!b) return MISSING_SCRIPT_TICKS;
    if ((flags & RELOAD_UNSCALED) != 0) return *b;
    // A loading script alone plays faster than its frames; a reload that starts
    // past the opening frames skips them.
    const float skipped = (flags & RELOAD_SKIPS_OPENING) != 0 ? SKIPPED_OPENING_FRAMES : 0.0f;
    const float frames = std::max(static_cast<float>(*b) - skipped, 0.0f);
    return saturate_u32(std::ceil(frames / RELOAD_RATE));
}

}  // namespace

GunTiming GunTiming::from_record(const WeaponTable& table, std::size_t weapon, std::uint8_t selector,
                                 const GunScripts* scripts) {
    const std::uint32_t flags = table.word_68(weapon);
    const std::uint32_t start = table.word_at(weapon, RELOAD_START_WORD);
    const std::uint32_t reload = table.word_at(weapon, RELOAD_WORD);
    GunTiming t;
    t.rounds_per_pull = table.half_28(weapon, std::min<std::size_t>(selector, MAX_SELECTOR));
    t.fire_interval = table.fire_interval(weapon);
    t.capacity = table.word_92(weapon);
    t.rounds_per_shot = table.rounds_per_shot(weapon);
    // Each script looked up once for the four figures that read it.
    const std::optional<std::uint16_t> opening = start != 0 ? gun_script_frames(scripts, start) : std::nullopt;
    const std::optional<std::uint16_t> loading = reload != 0 ? gun_script_frames(scripts, reload) : std::nullopt;
    t.reload_time = reload_ticks(start, opening, reload, loading, flags);
    t.full_reload_time = reload_ticks(start, opening, reload, loading, flags & ~RELOAD_SKIPS_OPENING);
    t.start_frames = start != 0 ? opening.value_or(MISSING_SCRIPT_TICKS) : 0;
    t.reload_frames = reload != 0 ? loading.value_or(MISSING_SCRIPT_TICKS) : 0;
    t.end_frames = script_ticks(table.word_at(weapon, RELOAD_END_WORD), scripts);
    t.charge_frames = table.word_at(weapon, CHARGE_FRAMES_WORD);
    t.fire_script = table.word_b0(weapon);
    t.ammo_kind = table.ammo_type(weapon);
    t.round_by_round = (flags & ROUND_BY_ROUND) != 0;
    return t;
}

std::uint32_t reload_time(std::uint32_t opening, std::uint32_t loading, std::uint32_t flags,
                          const GunScripts* scripts) {
    return reload_ticks(opening, opening != 0 ? gun_script_frames(scripts, opening) : std::nullopt, loading,
                        loading != 0 ? gun_script_frames(scripts, loading) : std::nullopt, flags);
}

WeaponChoice gun_round_answer(const RoundContext& ctx, std::uint8_t w) {
    const WeaponChoice round = has_round(ctx.reserve, ctx.clips, ctx.table, w);
    if (round.found) return round;
    // A weapon that sets off its own shots stays usable while one is in flight.
    // It needs an ammunition kind: weapon 69 without one is usable only from its store.
    const bool live = ctx.table.ammo_type(w) != 0 && (ctx.table.word_68(w) & SETS_OFF_LIVE_SHOTS) != 0 &&
                      std::ranges::find(ctx.live_groups, ctx.table.id_hi(w)) != ctx.live_groups.end();
    return {live, w};
}

WeaponChoice first_preferred_weapon(const WeaponState& state, std::span<const std::uint16_t> priority,
                                    std::span<const std::uint8_t> held, const RoundContext& ctx) {
    WeaponChoice choice;
    for (const std::uint16_t entry : priority) {
        const std::uint16_t group = ctx.table.id_hi(static_cast<std::uint8_t>(entry));
        // Group 26 is always taken plain, whatever variant was last chosen for it.
        std::uint8_t candidate = static_cast<std::uint8_t>(GROUP_WITHOUT_VARIANTS);
        if (group != GROUP_WITHOUT_VARIANTS) {
            const std::uint8_t variant = group < state.variant_choice.size() ? state.variant_choice[group] : 0;
            candidate = static_cast<std::uint8_t>(group + variant);
        }
        choice.weapon = candidate;
        if (group >= held.size() || held[group] != 1) continue;
        if (gun_round_for_view(ctx, candidate)) return {true, candidate};
    }
    return choice;
}

WeaponChoice gun_check_clip(const WeaponState& state, std::span<const std::uint16_t> priority,
                            std::span<const std::uint8_t> held, std::span<const std::int16_t> clips,
                            std::span<const std::int16_t> reserve, const WeaponTable& table) {
    // Without live shots the last usability rule never holds.
    return first_preferred_weapon(state, priority, held, RoundContext{reserve, clips, table, {}});
}

bool WeaponState::update_fire(bool attack, bool reload, bool playing, const GunTiming& timing) {
    out_of_ammo = false;
    const bool full = clip >= timing.capacity || reserve == 0;
    const bool may_reload = reload && !playing && gun_phase == 0 && !full;
    const bool uses_ammo = timing.ammo_kind != 0;
    const std::uint32_t per_shot = std::max<std::uint32_t>(timing.rounds_per_shot, 1);  // 0 counts as 1

    // A manual reload waits out the whole loading script; one the gun starts
    // itself may skip the opening frames.
    const auto start_reload = [&](bool manual) {
        gun_phase = timing.start_frames != 0 ? 5 : 6;
        manual_reload = manual;
        const std::uint32_t computed = manual ? timing.full_reload_time : timing.reload_time;
        reload_timer = std::max<std::uint32_t>(timing.start_frames != 0 ? timing.start_frames : computed, 1);
    };
    const auto pull = [&] {
        if (!trigger_was_held && cooldown <= 0.0f) {
            queued_shots = timing.rounds_per_pull;
            cooldown = 1.0f;
        }
    };

    if (attack) {
        if (uses_ammo && clip < per_shot) {
            trigger_was_held = true;
            return false;
        }
        pull();
    } else {
        if (may_reload) {
            start_reload(true);
            return false;
        }
        queued_shots = 0;
        if (uses_ammo && clip < per_shot) {
            trigger_was_held = false;
            if (gun_phase != 0 || playing) return false;
            if (reserve == 0) {
                out_of_ammo = true;
            } else {
                cooldown = 0.0f;
                start_reload(false);
            }
            return false;
        }
    }

    trigger_was_held = attack;
    if (!(cooldown > 0.0f)) return false;
    cooldown -= 1.0f;
    if (cooldown > 0.0f || fire_blocked || gun_phase != 0) return false;
    if (queued_shots == 0) return false;
    --queued_shots;
    if (uses_ammo) {
        if (clip < per_shot) {
            queued_shots = 0;
            return false;
        }
        clip -= per_shot;
    }
    cooldown = std::max(static_cast<float>(timing.fire_interval), 1.0f);
    if (timing.charge_frames != 0 || timing.fire_script != 0) fired = true;
    shot_released = timing.charge_frames == 0;
    return true;
}

void WeaponState::update_reload(bool fire, const GunTiming& timing) {
    objects::GunState gun{.clip = clip,
                          .reserve = reserve,
                          .aux = queued_shots,
                          .timer = reload_timer,
                          .aux_flag = static_cast<std::uint8_t>(trigger_was_held ? 1 : 0),
                          .more = 0,
                          .state = gun_phase};
    const objects::ReloadParams params{.capacity = timing.capacity,
                                       .load_time = timing.reload_frames,
                                       .finish_time = timing.end_frames,
                                       .one_by_one = static_cast<std::uint8_t>(timing.round_by_round ? 1 : 0)};
    objects::reload_step(gun, fire, params);
    clip = gun.clip;
    reserve = gun.reserve;
    queued_shots = gun.aux;
    reload_timer = gun.timer;
    trigger_was_held = gun.aux_flag != 0;
    reload_round_done = gun.more != 0;
    gun_phase = gun.state;
}

}  // namespace gw::player

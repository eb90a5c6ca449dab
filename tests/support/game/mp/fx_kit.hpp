// The effects tests' kit: a match on a stone floor with the local player on
// slot 0, the events of a tick for every kind with and without the bot flag,
// weapon rows with the bits the effects read, and a record of what a step
// asked for (sounds, lights, particles, decals, tracers, rounds).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/console_math.hpp"
#include "game/ai/tick_refs.hpp"
#include "game/mp/combat_state.hpp"
#include "game/sim/mp_fx.hpp"
#include "game/sim/sim.hpp"
#include "game/world/world.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/mp/combat_damage_kit.hpp"
#include "support/game/world/geometry_kit.hpp"
#include "support/game/world/world_fixture.hpp"

namespace gw::test {

inline constexpr std::uint32_t FX_FRAME = 100;

// Weapons of the effects tests.
namespace fx_weapon {
inline constexpr std::uint8_t BOT_GUN = 10;       // sound 0x123, flash colour 1, 2, 3, tracer bit 0x10, speed 2
inline constexpr std::uint8_t QUIET_GUN = 11;     // sound 1519 (none), no tracer bits
inline constexpr std::uint8_t DUST_GUN = 12;      // word 108 bit 8: dust at a world contact
inline constexpr std::uint8_t IMPACT_GUN = 13;    // word 112 bit 1: impact sound and decal
inline constexpr std::uint8_t LIT_GUN = 14;       // slot shots: light (radius 3.5), smoke, one round
inline constexpr std::uint8_t NO_SMOKE_GUN = 15;  // as LIT_GUN with word 104 bit 13
inline constexpr std::uint8_t DARK_GUN = 16;      // slot shots: word 220 set, word 72 clear: no light
inline constexpr std::uint8_t HUSH_GUN = 17;      // word 112 bit 7: no hurt sound
inline constexpr std::uint8_t SLOW_GUN = 18;      // tracer bit 0x1000, speed 0
inline constexpr std::uint8_t BIG_FLESH = 50;
inline constexpr std::uint8_t NO_FLESH = 43;
inline constexpr std::uint8_t NO_FLESH_HIGH = 54;
inline constexpr std::uint8_t CUED_GUN = 30;  // plays cue 0x106 as 0x284
inline constexpr std::uint8_t PLAIN_CUED_GUN = 29;
inline constexpr std::uint32_t CUE_SCRIPT = 0x0600'0100;
}  // namespace fx_weapon

inline WeaponTable fx_weapons() {
    using namespace fx_weapon;
    WeaponTableBuilder b(60);
    b.weapon(BOT_GUN).u16(96, 0x123).flash_colour(1, 2, 3).behaviour(0x10).damage(2.0f);
    b.weapon(QUIET_GUN).u16(96, 1519).flash_colour(1, 2, 3);
    b.weapon(DUST_GUN).u16(96, 1519).behaviour(0x100).flags_70(0x2);
    b.weapon(IMPACT_GUN).u16(96, 1519).flags_70(0x2);
    b.weapon(LIT_GUN).model(1).muzzle_flash(1).flash_radius(3.5f).flash_colour(4, 5, 6).pellets(1);
    b.weapon(NO_SMOKE_GUN).model(1).muzzle_flash(1).flash_radius(3.5f).flags_68(0x2000).pellets(1);
    b.weapon(DARK_GUN).model(1).pellets(1);
    b.weapon(HUSH_GUN).u16(96, 1519).flags_70(0x80);
    b.weapon(SLOW_GUN).u16(96, 1519).behaviour(0x1000);
    for (const std::uint8_t w : {CUED_GUN, PLAIN_CUED_GUN}) b.weapon(w).fire_script(CUE_SCRIPT);
    return b.build();
}

// A stone floor (material 1) at y = 0 over x, z in -50..50.
inline std::unique_ptr<world::World> stone_floor() {
    LevelFixture f;
    f.add_part(1, "floor");
    const Triangles floor = quad({-50, 0, -50}, {-50, 0, 50}, {50, 0, 50}, {50, 0, -50}, material::STONE);
    f.add_placed(0, f.add_object(0, MapObject{"FLOOR", 1, 0, floor}), 0x8001, identity_transform());
    auto built = world::World::build(f.level(), f.instances(), std::nullopt);
    if (!built) throw std::runtime_error("the stone floor did not build");
    return std::move(*built);
}

// The level's tables: footsteps and impacts on stone sound 0x77, a shot
// into stone throws one piece of debris (and leaves a mark when its draw
// says so), and sound 0x300 is looped.
inline constexpr std::uint16_t STONE_SOUND = 0x77;
inline constexpr std::uint32_t LOOPED_SOUND = 0x300;
struct FxLevel {
    std::vector<ai::SoundRow> sounds = std::vector<ai::SoundRow>(0x400);
    std::array<ai::SurfaceRow, 64> surfaces{};
    std::vector<EffectInfo> effect_info = std::vector<EffectInfo>(64);

    FxLevel() {
        sounds[LOOPED_SOUND].flags0 = 1;
        surfaces[material::STONE].impact_sound = STONE_SOUND;
        EffectInfo& stone = effect_info[material::STONE];
        stone.effect_kind = 5;
        stone.debris_model = 0x99;
        stone.debris_enabled = 1;
    }
    sim::MpFxTables tables() const { return {&sounds, &surfaces, effect_info, {}}; }
};

// A match of `humans` on the stone floor at frame 100: slot s stands at
// x = 2s, 1.1 above the floor, facing +z; slot 0 is played here.
inline sim::Sim fx_sim(std::uint32_t humans = 3) {
    sim::Sim sim = damage_sim(humans);
    sim.world = stone_floor();
    sim.weapons = fx_weapons();
    sim.drones.frame = FX_FRAME;
    for (std::uint32_t s = 0; s < humans; ++s)
        (s == 0 ? sim.local_slot : sim.slots[s]).body->position = {2.0f * static_cast<float>(s), 1.1f, 0.0f};
    return sim;
}

// A shot event: kind 0 no contact, 1 a world contact (stone, facing up), and
// for the bots' shots 2 a slot hit and 3 a bot hit (`victim`).
inline mp::MpShotFx shot_fx(std::uint8_t kind, std::uint64_t shooter, std::uint8_t weapon, bool bot,
                            std::uint64_t victim = 0, float mark = 0.0f) {
    mp::MpShotFx e;
    e.kind = kind;
    e.slot = shooter;
    e.weapon = weapon;
    e.bot = bot ? 1 : 0;
    e.victim = victim;
    e.mark = mark;
    e.origin = {2.0f * static_cast<float>(shooter), 2.0f, 0.0f};
    e.direction = {0.0f, 0.0f, 1.0f};
    e.end = {e.origin.x, e.origin.y, 10.0f};
    if (kind == 1) {
        e.material = material::STONE;
        e.normal = {0.0f, 1.0f, 0.0f};
    }
    return e;
}
inline mp::MpShotFx bot_fx(std::uint8_t kind, std::uint64_t shooter, std::uint8_t weapon, std::uint64_t victim = 0,
                           float mark = 0.0f) {
    return shot_fx(kind, shooter, weapon, true, victim, mark);
}
inline mp::MpShotFx slot_fx(std::uint8_t kind, std::uint64_t shooter, std::uint8_t weapon) {
    return shot_fx(kind, shooter, weapon, false);
}
// A networked hit on slot `victim`.
inline mp::MpHitFx hit_fx(std::uint64_t victim, std::uint64_t attacker, float damage) {
    return {victim, attacker, {0.0f, 2.1f, -1.0f}, {0.0f, 0.0f, 1.0f}, {0.0f, 2.1f, 0.0f}, damage};
}

// What one step asked for.
struct FxSeen {
    struct Light {
        Vec3 position;
        float radius = 0.0f;
        float intensity = 0.0f;
        std::array<std::uint8_t, 3> colour{};
        bool operator==(const Light&) const = default;
    };
    struct Sound {
        std::uint32_t id = 0;
        std::optional<Vec3> at;  // none: a two-dimensional sound
        bool operator==(const Sound&) const = default;
    };
    std::vector<Light> lights;
    std::vector<Sound> sounds;
    std::vector<std::uint32_t> particles;  // sprites
    std::size_t decals = 0;
    std::size_t debris = 0;
    std::size_t tracers = 0;
    std::size_t rounds = 0;  // the muzzle effect's rounds
};

inline FxSeen fx_seen(const sim::Sim& sim) {
    FxSeen seen;
    const ai::Drones& d = sim.drones;
    for (const objects::DynamicLight& l : d.dynamic_lights.lights)
        seen.lights.push_back({l.position, l.radius, l.intensity, l.colour});
    for (const std::optional<objects::SoundVoice>& v : d.sound_events.voices)
        if (v) seen.sounds.push_back({v->id, v->positional ? std::optional<Vec3>(v->position) : std::nullopt});
    for (const objects::Particle& p : d.particles.particles) seen.particles.push_back(p.sprite);
    seen.decals = d.effects.nodes.size();
    seen.debris = d.effects.debris.size();
    seen.tracers = sim.mp_fx.tracers.size();
    seen.rounds = d.player_bullets.size();
    return seen;
}

}  // namespace gw::test

// Golden hashes of long shot scripts: the same bits and the same number of
// draws in every build, optimised or not, with sanitizers or not.
#include <array>
#include <cstdint>
#include <optional>

#include <gtest/gtest.h>

#include "game/objects/casings.hpp"
#include "game/objects/drones.hpp"
#include "game/mp/combat_state.hpp"
#include "game/objects/sound_events.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::objects {
namespace {

// A small fixed sequence for the script's choices.
struct ChoiceSequence {
    std::uint32_t state = 0x2545F491u;
    // Xorshift with shifts 13, 17 and 5, which maps a non-zero state to another non-zero one,
    // while zero would stay zero. It is kept apart from the game's Rng, so the script's own
    // choices do not add to the draw counts pinned below.
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }
    // The top 24 bits fit a float exactly, so the scaling does not round and the result stays in
    // [0, 1): the largest value is 1 - 2^-24.
    float unit() { return static_cast<float>(next() >> 8) * 0x1p-24f; }
    // x and z lie in [-1, 1) and y in [-0.5, 0.5); the vector is not normalised. The braces fix
    // the evaluation order, so x, y and z take their numbers from the sequence in that order.
    Vec3 direction() { return {unit() * 2.0f - 1.0f, unit() - 0.5f, unit() * 2.0f - 1.0f}; }
};

// Rows 0 to 6, 58 and 59 are filled in; the test also fires 60, which is given no row here. The
// hash depends on these numbers.
WeaponTable match_weapons() {
    test::WeaponTableBuilder t(60);
    t.weapon(0)
        .slot(10)
        .pellets(1)
        .spread(2.0f)
        .damage(40.0f)
        .range(25.0f)
        .real_08(0.1f)
        .real_0c(0.2f)
        .behaviour(0x20000 | 0x200)
        .flags_70(0x100000);
    t.weapon(1).slot(11).pellets(40).spread(6.0f).damage(30.0f).behaviour(0x8);
    t.weapon(2).slot(12).behaviour(0x8).flags_70(0x80).damage(2.0f).range(50.0f).spread(1.0f).word_5c(0x33);
    t.weapon(3).slot(12).flags_68(0x20000);
    t.weapon(4).slot(13).pellets(3).flags_68(0x400000).spread(9.0f);
    t.weapon(5).slot(14).pellets(1).behaviour(0x4).damage(5.0f);
    t.weapon(6).slot(105).id_lo(55).behaviour(0x8).flags_70(0x204).damage(3.0f);
    t.weapon(58).slot(20).behaviour(0x8).flags_70(0x100).damage(1.5f).spread(0.5f);
    t.weapon(59).slot(59).id_lo(62).behaviour(0x8).flags_70(0x4).damage(1.0f).range(9.0f);
    return t.build();
}

// A lock fed as the optional it once was: a presence byte, then the id.
std::optional<std::uint64_t> lock_of(std::uint64_t has_target, std::uint64_t target) {
    // With no target the id is dropped, so a leftover id in the record cannot reach the hash.
    return has_target != 0 ? std::optional<std::uint64_t>(target) : std::nullopt;
}

// The combat state's shot side, fed in the order and encoding the value was
// frozen with: projectiles, thrown objects, shot records, one 16-bit guided
// mark per slot.
void hash_shots(test::StateHasher& h, const mp::CombatState& s) {
    h.add(static_cast<std::uint64_t>(s.projectiles.size()));
    for (const mp::Projectile& b : s.projectiles)
        h.add(lock_of(b.has_target, b.target))
            .add(b.owner)
            .add(b.position)
            .add(b.direction)
            .add(b.speed)
            .add(b.max_speed)
            .add(b.travelled)
            .add(b.range)
            .add(std::array<float, 2>{b.damage, b.blast_radius})
            .add(b.fired_frame)
            .add(b.weapon)
            .add(b.accelerating)
            .add(b.first_step)
            .add(b.arcing)
            .add(b.homing)
            .add(b.guided)
            .add(b.explodes)
            .add(b.spent);
    h.add(static_cast<std::uint64_t>(s.thrown.size()));
    for (const mp::ThrownObject& p : s.thrown) {
        h.add(lock_of(p.has_target, p.target)).add(static_cast<std::uint64_t>(p.owner)).add(p.attachment.has_value());
        // The attachment's fields are fed only when there is one; the presence flag just fed tells
        // the two layouts apart.
        if (p.attachment) {
            const ai::ThrownAttachment& a = *p.attachment;
            h.add(std::array<float, 4>{a.beam.x, a.beam.y, a.beam.z, a.arming_timer})
                .add(a.back)
                .add(static_cast<std::uint16_t>(a.quarter_count))
                .add(a.display_on)
                .add(a.tens);
        }
        // The literal zeros belong to no field of the object. They hold places in the hashed
        // stream, and dropping one or changing its width would alter the frozen value.
        h.add(p.position)
            .add(p.velocity)
            .add(p.speed)
            .add(p.age)
            .add(p.life)
            .add(std::array<float, 2>{p.strength, p.radius})
            .add(p.word_5c)
            .add(std::uint32_t{0})
            .add(p.weapon)
            .add(p.second)
            .add(std::uint32_t{0})
            .add(p.state)
            .add(std::uint8_t{0})
            .add(p.tick_byte);
    }
    h.add(static_cast<std::uint64_t>(s.shots.size()));
    for (const mp::ShotRecord& e : s.shots) h.add(e.slot).add(e.origin).add(e.direction).add(e.weapon);
    // active fills the low byte and linger the high one: active 1 with linger 2 is fed as 0x0201.
    for (const mp::GuidedBytes& g : s.guided)
        h.add(static_cast<std::uint16_t>(g.active | static_cast<unsigned>(g.linger) << 8));
}

TEST(ShotGolden, AThousandNetworkedShotsOverMixedWeaponsAndSlots) {
    const WeaponTable w = match_weapons();
    const std::uint8_t kinds[] = {0, 1, 2, 3, 4, 5, 6, 58, 59, 60};
    mp::CombatState shots;
    Rng rng = Rng::for_level(0x0700001D);
    ChoiceSequence script;
    for (std::uint32_t call = 0; call < 1000; ++call) {
        // The combat step's share: projectiles age and some go off.
        for (mp::ThrownObject& p : shots.thrown) {
            // Ageing comes before the shot, so each call meets objects already one step older. An
            // object whose age equals its life is left alone until the next pass, which sets state
            // 2. This loop erases nothing.
            p.age += 1.0f;
            if (p.age > p.life) p.state = 2;
        }
        // One statement per choice keeps the script's order fixed: weapon, slot, origin, then
        // direction. Swapping two of them gives a different run and a different hash.
        const std::uint8_t weapon = kinds[script.next() % std::size(kinds)];
        const std::uint64_t slot = script.next() % 20;
        const Vec3 origin{script.unit() * 50.0f, script.unit() * 5.0f, script.unit() * 50.0f};
        // Calls 0, 97, 194 and so on up to 970 pass a zero direction. They skip direction(), so
        // the script uses three numbers fewer on those calls.
        const Vec3 dir = call % 97 == 0 ? Vec3{} : script.direction();
        mp::net_shot_spread(shots, w, slot, weapon, origin, dir, rng, call);
    }
    test::StateHasher h;
    hash_shots(h, shots);
    EXPECT_EQ(rng.draws, 7635u);
    EXPECT_EQ(h.value(), 0x54AAE39908635207u);
}

// Feeds shots, tracers, casings, counters and blasts in a fixed order. A reordered, added or
// removed field changes the value the test below expects, even if the game behaves the same.
void hash_player_state(test::StateHasher& h, const Drones& d) {
    h.add(static_cast<std::uint64_t>(d.shots.size()));
    for (const Shot& b : d.shots)
        h.add(b.target.tag)
            .add(b.target.payload)
            .add(b.homing)
            .add(b.homing_dir)
            .add(b.owner)
            .add(b.pos)
            .add(b.dir)
            .add(b.speed)
            .add(b.travelled)
            .add(b.range)
            .add(b.damage)
            .add(b.blast)
            .add(b.weapon)
            .add(b.homing_delay)
            .add(b.tracer_index)
            .add(b.voice)
            .add(b.frame)
            .add(b.flag_6c_17)
            .add(b.flag_6c_3)
            .add(b.flag_6c_2);
    h.add(static_cast<std::uint64_t>(d.tracers.size()));
    for (const Tracer& t : d.tracers)
        h.add(t.state).add(t.start).add(t.point).add(t.model).add(t.length).add(t.second_length).add(t.flag);
    for (const Casing& c : d.casings.items)
        h.add(c.attach)
            .add(c.delay)
            .add(c.position)
            .add(c.velocity)
            .add(c.spin)
            .add(c.turn)
            .add(c.age)
            .add(c.landing_height)
            .add(c.model)
            .add(c.eject)
            .add(c.material)
            .add(c.landed)
            .add(c.held)
            .add(c.zero)
            .add(c.state);
    h.add(d.casings.cursor).add(d.casings.spawned).add(d.shot_counter);
    h.add(static_cast<std::uint64_t>(d.shot_blasts.size()));
    for (const ShotBlast& b : d.shot_blasts) h.add(b.word).add(b.position).add(b.values);
}

TEST(ShotGolden, TwoHundredPlayerShotsWithCasings) {
    test::WeaponTableBuilder t;
    t.weapon(0)
        .slot(0x20)
        .ammo_kind(1)
        .pellets(1)
        .spread(1.5f)
        .damage(12.0f)
        .ejection(0.05f, 0.02f, 0.01f)
        .casing_delay(2)
        .casing_material(0x43);
    t.weapon(1)
        .slot(0x21)
        .ammo_kind(2)
        .pellets(9)
        .spread(7.0f)
        .damage(8.0f)
        .ejection(-0.04f, 0.03f, 0.0f)
        .casing_delay(6);
    t.weapon(2).slot(0x22).ammo_kind(1).pellets(1).behaviour(0x10000 | 0x200).tracer_length(12).range(90.0f);
    t.weapon(3).slot(0x54).ammo_kind(14).pellets(2).flags_68(0x400000);
    const WeaponTable w = t.build();
    const std::vector<std::uint32_t> models{0, 0x02000100, 0x02000200};
    Drones d;
    d.rng = Rng::for_level(0x07000003);
    SoundEvents sounds;
    ChoiceSequence script;
    for (std::uint32_t shot = 0; shot < 200; ++shot) {
        d.frame_counter = shot;
        // Shots 0, 7, 14 and so on write a fresh spread override below 20; between them the script
        // leaves the field alone.
        if (shot % 7 == 0) d.spread_override = {1, script.unit() * 20.0f};
        if (shot % 11 == 0) d.casing_hold |= 1u;
        // The script draws once per tracer present, so the number of tracers steers the later
        // choices: a change in how many are kept shifts the rest of the run.
        if (shot % 5 == 0)
            for (Tracer& tr : d.tracers)
                if (script.next() % 3 == 0) tr.state = 0;
        // Picks 0 to 4 while rows are filled for 0 to 3 only, so the run also covers a weapon that
        // was given no row.
        const std::size_t weapon = script.next() % 5;
        const Vec3 muzzle{script.unit() * 10.0f, 1.0f + script.unit(), script.unit() * 10.0f};
        std::optional<BlastRequest> blast;
        if (shot % 13 == 0) blast = BlastRequest{shot, {script.unit(), 2.0f, 3.0f}};
        // direction() is the only argument that reads the script, so the unspecified order of
        // argument evaluation cannot change the run.
        player_fire_shot(d, sounds, w, models, muzzle, script.direction(), weapon, blast);
    }
    test::StateHasher h;
    hash_player_state(h, d);
    EXPECT_EQ(d.rng.draws, 2491u);
    EXPECT_EQ(h.value(), 0xF59B9EA64F0B20F4u);
}

}  // namespace
}  // namespace gw::objects

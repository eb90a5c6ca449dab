// A level of 1200 ticks with items and blasts: dropped items fall and are
// taken as the player walks past, grenades set off props and lying charges
// that chain into further blasts on later ticks, and the player is hurt. The
// state it ends in is frozen; it must not depend on the build or on the
// pick-up log switch.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/state_hash.hpp"
#include "formats/exe/weapon.hpp"
#include "game/shots/blasts.hpp"
#include "game/tick/pickup_pass.hpp"
#include "game/tick/tick.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Drives the pick-up pass and the blast pass directly over one hand-built level and reduces what
// they leave behind to a single number. The constructor fills the tables and the Drones state,
// run() walks the player past the items while feeding grenades into the impact queue, and hash()
// folds the end state. The level's refs point at the table, sounds and models held in this same
// object, so a Scenario must stay where it was built while run() is in use.
struct Scenario {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs(0x7000002);
    WeaponTable table;
    std::vector<SoundRow> sounds = std::vector<SoundRow>(400, SoundRow{0, 4.0f, 9.0f, 1.0f, 0, 0});
    PickupModels models{{0x05000022, {}}, {0x05000030, {}}};
    Drones d;

    Scenario() {
        test::WeaponTableBuilder b(100);
        b.weapon(22).model(0x05000022).slot(22).ammo_kind(2).clip_size(4).flags_68(0x10);
        b.weapon(30).model(0x05000030).slot(30).ammo_kind(3).clip_size(6);
        b.weapon(58).slot(58).real_08(3.5f).real_0c(45.0f).u8(0x69, 0x40).flags_70(0x80000);
        b.max_rounds(2, 120).max_rounds(3, 60);
        table = b.build();
        level->refs.weapons = &table;
        level->refs.sounds = &sounds;
        level->refs.pickup_models = &models;
        d.level_id = 0x7000002;
        d.difficulty = 2;
        d.inventory = objects::Inventory::empty(100, 4);
        // Twelve items lie 1.7 apart from x -9 to 9.7, on the same z of 0.3 as the player's path.
        // Their heights cycle from 1.0 to 2.6, so some start below the take point's 1.5 and some
        // above it.
        for (int i = 0; i < 12; ++i) {
            Pickup p;
            const float x = -9.0f + 1.7f * static_cast<float>(i);
            p.matrix = {
                {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {x, 1.0f + 0.4f * static_cast<float>(i % 5), 0.3f, 1}}};
            p.prev_position = p.position();
            p.hold_offset = {0.0f, 0.2f, 0.0f};
            p.hold_radius = 0.3f;
            p.kind = static_cast<std::uint16_t>(i % 4 == 3 ? 3 : i % 2);
            p.weapon = i % 3 == 0 ? 30 : 22;
            p.rounds = static_cast<std::int16_t>(5 + i);
            p.respawn_units = static_cast<std::uint16_t>(i % 3);
            p.spinning = static_cast<std::uint8_t>(i % 2);
            p.life_left = static_cast<std::uint16_t>(i == 11 ? 500 : 0);
            p.pick_state = 0;
            d.pickups.push_back(p);
        }
        for (int i = 0; i < 6; ++i) {
            objects::Prop prop;
            const float x = -8.0f + 3.0f * static_cast<float>(i);
            prop.box = {{x - 0.4f, 0.0f, 3.0f}, {x + 0.4f, 0.8f, 3.8f}};
            prop.blast_kind = static_cast<std::uint8_t>(i % 3);
            prop.blast_strength = 0.6f + 0.1f * static_cast<float>(i);
            prop.radius = 0.8f;
            d.props.props.push_back(prop);
            ThrownWeapon charge;
            charge.owner = i;
            charge.weapon = 58;
            // Each charge lies 1.5 along x past its prop. A grenade in front of that prop at z 2.5
            // is then about 1.7 away, inside its radius of 2.5, so one grenade can reach both.
            charge.position = {x + 1.5f, 0.0f, 3.2f};
            d.thrown_weapons.push_back(charge);
            d.placed_marks.push_back({charge.position, {x + 1.5f, 0.0f, 6.0f}});
        }
        for (int i = 0; i < 3; ++i) {
            d.guards.push_back(test::guard_at({-6.0f + 6.0f * static_cast<float>(i), 0.0f, 5.0f}));
            d.guards.back().body_radius = 0.5f;
        }
        d.items.push_back({{0.0f, 0.0f, 4.0f}, 30.0f, 4, 0, 0, 0});
    }

    void run(int ticks) {
        const TickArgs a{level->refs, level->view, nullptr};
        for (int t = 0; t < ticks; ++t) {
            d.frame = static_cast<std::uint32_t>(t);
            // At 0.02 a tick the player goes from x -10 to 13.98 on tick 1199, past the whole row
            // of items.
            const Vec3 body{-10.0f + 0.02f * static_cast<float>(t), 0.0f, 0.3f};
            level->view.body_pos = body;
            level->view.take_point = {body.x, 1.5f, body.z};
            d.player_position = body;
            pickup_pass(d, a);
            // Ticks 75, 225 and so on to 1125 give eight grenades, and the modulo 6 sends the last
            // two back to the first props. The first six land near the player: at tick 225 the
            // player is at x -5.5 and the grenade at -5, with 2.2 between them in z, so about 2.3
            // apart and inside the radius of 2.5.
            if (t % 150 == 75)  // a grenade lands near the next prop
                d.impact_effects.push_back({-1,
                                            {-8.0f + 3.0f * static_cast<float>((t / 150) % 6), 0.2f, 2.5f},
                                            2.5f,
                                            30.0f,
                                            EFFECT_EXPLOSION,
                                            2.5f,
                                            58,
                                            0});
            // The queue is swapped out before the loop because a blast may push new effects into
            // it. Pushing into the vector being walked would invalidate the loop; this way
            // anything added now waits for the next tick.
            std::vector<ImpactEffect> queued = std::exchange(d.impact_effects, {});
            for (const ImpactEffect& e : queued)
                drones_blast_pass(d, level->refs, e.centre, e.radius, e.strength, e.source, e.weapon, body, d.frame,
                                  e.effect, e.scale, e.extra);
        }
    }

    // The order of the fields is part of the frozen value: adding, dropping or moving one changes
    // the hash even when play is the same.
    std::uint64_t hash() const {
        StateHash h;
        h.u64(d.rng.draws);
        h.u32(d.rng.a);
        h.u32(d.rng.b);
        for (const Pickup& p : d.pickups) {
            for (const auto& row : p.matrix)
                for (const float v : row) h.f32(v);
            h.u32(p.respawn_left);
            h.u16(p.life_left);
            h.u8(p.hidden);
            h.u8(p.gone);
            h.u8(p.pick_state);
        }
        // The cast keeps the bits of a negative count, so -1 goes in as 65535.
        for (const std::int16_t r : d.inventory.rounds) h.u16(static_cast<std::uint16_t>(r));
        for (const std::int16_t r : d.inventory.loaded) h.u16(static_cast<std::uint16_t>(r));
        for (const std::uint8_t b : d.inventory.held) h.u8(b);
        h.f32(d.player_health.health);
        h.f32(d.player_health.armour);
        h.f32(d.hud_flash);
        h.f32(d.blast_shake);
        h.count(d.pickup_takes.size());
        for (const PickupTake& t : d.pickup_takes) {
            h.u32(t.tick);
            h.u8(t.tag);
            h.u32(t.amount);
        }
        h.count(d.blast_records.size());
        for (const BlastRecord& r : d.blast_records) {
            h.u64(static_cast<std::uint64_t>(r.source));
            h.f32(r.centre.x);
            h.f32(r.radius);
            h.f32(r.strength);
        }
        for (const BlastFlash& f : d.blast_flashes) {
            h.f32(f.tangent.x);
            h.f32(f.tangent.y);
            h.f32(f.tangent.z);
            for (const float v : f.up) h.f32(v);
        }
        for (const PlayerDamage& p : d.player_damage_log) h.f32(p.lost);
        h.count(d.player_hits.size());
        h.count(d.impact_effects.size());
        h.count(d.placed_marks.size());
        for (const ThrownWeapon& w : d.thrown_weapons) h.u8(w.state);
        for (const objects::Prop& p : d.props.props) h.u8(p.triggered);
        for (const Drone& g : d.guards) {
            h.f32(g.blast_damage);
            h.u8(g.state);
        }
        h.f32(d.items[0].health);
        h.u32(d.items[0].state);
        h.count(d.noises.size());
        h.count(d.nis_scripts.actors.size());
        return h.value();
    }
};

TEST(ItemsScenarioGolden, TwelveHundredTicksOfItemsAndBlastsEndInTheFrozenState) {
    Scenario s;
    s.run(1200);
    // The scenario must exercise what it is about.
    EXPECT_GE(s.d.pickup_takes.size(), 6u);
    // run() queues only eight grenades itself, so twelve records ask for blasts started by props
    // or charges as well.
    EXPECT_GE(s.d.blast_records.size(), 12u);
    EXPECT_FALSE(s.d.player_damage_log.empty());
    std::size_t spent = 0;
    for (const ThrownWeapon& w : s.d.thrown_weapons) spent += w.state == 2 ? 1 : 0;
    EXPECT_GE(spent, 1u);
    // Checked apart from the hash, so that a changed number of random draws can be told from other
    // differences.
    EXPECT_EQ(s.d.rng.draws, 7u);
    EXPECT_EQ(s.hash(), 0x7182efe3c7c5722fu);
}

}  // namespace
}  // namespace gw::ai

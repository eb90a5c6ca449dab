// The helicopters' pass around their step, and the piece sets, sound
// attachments, fragments and burning explosions after the scripts head.
#include <gtest/gtest.h>

#include "game/tick/copter_pass.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// Builds a small level per case, runs tick passes on it and reads the outcome back from the shared
// Drones state, which the passes change in place. Helicopters and script objects are paired by an
// equal placement number, so a test that needs the pair adds both. Several tests run a pass more
// than once, because what one tick sets is acted on in a later one. The random generator's draw
// count is checked as well, since one extra draw would shift the results after it.
struct CopterLevel {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    Drones d;
    TickArgs args() const { return {level->refs, level->view, nullptr}; }
    // A wrecked helicopter: its damage is above its health, in a state that flies nowhere.
    objects::Copter& wreck(std::uint64_t placement) {
        objects::Copter c;
        c.placement = placement;
        c.state = objects::CopterState::Unused;
        c.damage = 1000.0f;
        c.transform = test::identity_transform();
        c.transform[3] = {1.0f, 20.0f, 3.0f, 1.0f};
        d.copters.push_back(c);
        return d.copters.back();
    }
    void script_object(std::uint64_t placement) {
        script::ScriptObject o;
        o.placement = placement;
        d.scripted_objects.push_back(o);
    }
};

// Channel 83 is set in all three rows and the wreck is the same, so the level id alone decides:
// 0x7000001 sends it to Leaving, while 0x700000B and 0x7000012 make it Destroyed within the same
// pass.
TEST(CopterPass, TheCrashFlagIsTheSpecialLevelsNotChannel83) {
    struct Row {
        std::uint32_t level;
        objects::CopterState state;
    };
    const Row rows[] = {{0x7000001, objects::CopterState::Leaving},
                        {0x700000B, objects::CopterState::Destroyed},
                        {0x7000012, objects::CopterState::Destroyed}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        CopterLevel p;
        p.d.level_id = r.level;
        p.d.channels.set(83, 1, 0);
        p.wreck(7);
        copter_pass(p.d, p.args());
        ASSERT_EQ(p.d.copters.size(), 1u);
        EXPECT_EQ(p.d.copters[0].state, r.state);
    }
}

// Two passes are needed: the first moves the wreck to Destroyed and queues nothing, the second
// queues one blast, drops the helicopter and sets its script object to state 5. The undamaged
// helicopter 8 shows that its neighbour's end does not touch it.
TEST(CopterPass, AHitAndAnEndInOneTickQueueTheBlastAndRemoveTheHelicopter) {
    CopterLevel p;
    p.d.level_id = 0x700000B;
    p.wreck(7);
    p.wreck(8).damage = 0.0f;  // flies on
    p.script_object(7);
    p.script_object(8);
    copter_pass(p.d, p.args());  // destroyed
    EXPECT_TRUE(p.d.impact_effects.empty());
    copter_pass(p.d, p.args());  // the wreck ends with its hit
    ASSERT_EQ(p.d.impact_effects.size(), 1u);
    // The centre is the translation row that wreck() wrote, so the blast sits where the helicopter
    // was.
    EXPECT_EQ(p.d.impact_effects[0], (ImpactEffect{-2, {1.0f, 20.0f, 3.0f}, 10.0f, 67.4f, 0x6000052, 10.0f, 0, 6}));
    ASSERT_EQ(p.d.copters.size(), 1u);
    EXPECT_EQ(p.d.copters[0].placement, 8u);
    // Script objects are not removed with their helicopter, so indices 0 and 1 still stand for
    // placements 7 and 8.
    EXPECT_EQ(p.d.scripted_objects[0].state, 5);
    EXPECT_EQ(p.d.scripted_objects[1].state, 0);

    CopterLevel none;
    copter_pass(none.d, none.args());
    EXPECT_TRUE(none.d.impact_effects.empty());
    // With no helicopters the pass must leave the generator exactly as a fresh level has it.
    EXPECT_EQ(none.d.rng, CopterLevel{}.d.rng);
}

// The point is found through the slot: slot 3 names entity 0 and id 42, and row 3 of that actor's
// matrix, (4, 5, 6), becomes the smoke point. It is worked out again in each pass, so it goes once
// the script object has finished.
TEST(CopterPass, TheFourthBoundSlotGivesTheSmokePoint) {
    CopterLevel p;
    objects::Copter& c = p.wreck(7);
    // Takes the wreck's damage away again, so that the pass does not treat the helicopter as
    // crashed.
    c.damage = 0.0f;
    std::array<std::uint8_t, 24> slot{};
    slot[0] = 1;      // present
    slot[8] = 0;      // entity 0
    slot[16] = 0x2A;  // id 42
    c.slots[3] = slot;
    script::ActorEntity actor;
    actor.id = 42;
    actor.matrix[3] = {4.0f, 5.0f, 6.0f, 1.0f};
    p.d.script_scene.entities.push_back({actor});
    p.script_object(7);
    copter_pass(p.d, p.args());
    ASSERT_TRUE(p.d.copters[0].smoke_point);
    EXPECT_EQ(*p.d.copters[0].smoke_point, (Vec3{4.0f, 5.0f, 6.0f}));
    p.d.scripted_objects[0].finished = true;  // no live object: the point goes
    copter_pass(p.d, p.args());
    EXPECT_FALSE(p.d.copters[0].smoke_point);
}

TEST(CopterPass, TheFourthBoundSlotIsTheAimPointAndOutlivesIt) {
    CopterLevel p;
    objects::Copter& c = p.wreck(7);
    c.damage = 0.0f;
    std::array<std::uint8_t, 24> slot{};
    // Byte 8 stays 0, which is a valid entity index, so this byte has to tell a bound slot from an
    // empty one.
    slot[0] = 1;
    slot[16] = 0x2A;
    c.slots[3] = slot;
    script::ActorEntity actor;
    actor.id = 42;
    actor.matrix[3] = {4.0f, 5.0f, 6.0f, 1.0f};
    p.d.script_scene.entities.push_back({actor});
    p.script_object(7);
    copter_pass(p.d, p.args());
    const objects::Copter& after = p.d.copters[0];
    EXPECT_EQ(after.aim_set, 1u);
    EXPECT_EQ(after.aim_point, (Vec3{4.0f, 5.0f, 6.0f}));
    // Bit n of the mask stands for slot n, so slot 3 gives 1 << 3 = 8. The unbound slot 2 leaves
    // its part at the default.
    EXPECT_EQ(after.part_mask, 1u << 3);
    EXPECT_EQ(after.parts[3].kind, 1u);
    EXPECT_EQ(after.parts[3].centre, (Vec3{4.0f, 5.0f, 6.0f}));
    EXPECT_EQ(after.parts[2], objects::CopterPart{});

    p.d.scripted_objects[0].finished = true;
    copter_pass(p.d, p.args());
    // Losing the script object clears the flag and the mask but not the point, so code that reads
    // aim_point has to check aim_set first.
    EXPECT_EQ(p.d.copters[0].aim_set, 0u);
    EXPECT_EQ(p.d.copters[0].aim_point, (Vec3{4.0f, 5.0f, 6.0f}));  // kept
    EXPECT_EQ(p.d.copters[0].part_mask, 0u);
}

TEST(CopterPass, FactorsAndMountsFromTheBoundSlots) {
    // Difficulties 2, 3 and 4 raise the factor; 5, beyond them, falls back to 1 like 0 and 1.
    const std::pair<std::uint32_t, float> factors[] = {{0, 1.0f}, {1, 1.0f}, {2, 1.5f},
                                                       {3, 2.0f}, {4, 4.0f}, {5, 1.0f}};
    for (const auto& [difficulty, f] : factors) EXPECT_EQ(copter_factor(difficulty), f) << difficulty;

    script::BoundPoints points;
    script::BoundMatrices m;
    // Index 0 feeds gun a, 1 gun b and 2 the launcher. The values differ by index so that a mix-up
    // shows: index 2 has x = 2 and 2 + 2 = 4, which come out as the launcher's position and speed.
    for (std::size_t i = 0; i < 3; ++i) {
        points.points[i] = script::BoundPoint{{static_cast<float>(i), 0.0f, 0.0f}, 2.0f + static_cast<float>(i)};
        Mat4 x = test::identity_transform();
        // Differs from the identity so that the expected direction can be traced to this row.
        x[2] = {0.0f, 0.0f, -1.0f, 0.0f};
        m.matrices[i] = x;
    }
    m.matrices[1].reset();  // gun b has a point but no matrix
    objects::CopterContext cx;
    // Set beforehand to show that copter_mounts clears a mount it cannot bind instead of leaving
    // an old value standing.
    cx.gun_b.present = true;
    copter_mounts(cx, points, m);
    EXPECT_TRUE(cx.gun_a.present);
    EXPECT_FALSE(cx.gun_b.present);
    EXPECT_TRUE(cx.launcher.present);
    EXPECT_EQ(cx.launcher.position, (Vec3{2.0f, 0.0f, 0.0f}));
    EXPECT_EQ(cx.launcher.direction, (Vec3{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(cx.launcher.speed, 4.0f);
}

// Two of the four go in one step: the one with life 0 and the one whose alpha counts down from 1
// to 0. The survivors keep their order, so the fragment marked with model 9 moves from index 3 to
// index 1.
TEST(Fragments, DieOnLifeOrStepCountAndFallAfterTheirMove) {
    std::vector<objects::ExplosionDebris> f(4);
    for (auto& x : f) {
        x.life = 10;
        x.alpha = 255;
        x.velocity = {1.0f, 0.5f, 0.0f};
    }
    f[1].life = 0;
    f[2].alpha = 1;
    f[3].model = 9;
    fragments_step(f);
    ASSERT_EQ(f.size(), 2u);
    EXPECT_EQ(f[1].model, 9u);
    EXPECT_EQ(f[0].life, 9);
    EXPECT_EQ(f[0].alpha, 254);
    EXPECT_EQ(f[0].position, (Vec3{1.0f, 0.5f, 0.0f}));  // the old velocity
    // The fall comes off after the move, so the position above still rose by the full 0.5. The
    // constant is given by its bits because the comparison is exact.
    EXPECT_EQ(f[0].velocity.y, 0.5f - std::bit_cast<float>(0x3B326751u));
}

TEST(PieceSets, AHurtEventAlwaysFlashesCountsAndLogsButSoundsOnlyOnDamage) {
    for (const float health : {0.0f, 100.0f}) {
        SCOPED_TRACE(health);
        CopterLevel p;
        p.d.frame_counter = 33;
        p.d.player_health.health = health;
        objects::EventObject set;
        set.group_b[0] = {1, 4};
        set.finished_b[0] = 1;
        p.d.event_objects.push_back(set);
        p.d.script_scene.entities.resize(6);
        // The expected result is worked out on copies before the pass runs: the same generator
        // state gives damage() the same draws, and the level's own generator and health stay
        // untouched.
        objects::Health expected = p.d.player_health;
        Rng draws = p.d.rng;
        const bool sound = expected.damage(draws, 5.0f, p.d.difficulty, p.d.level_id & 0xFF, 1.0f);
        piece_sets_and_fragments(p.d, p.args());
        // The 4 in group_b is an entity index: the finished event frees that entity and leaves its
        // neighbour 3 alone.
        EXPECT_EQ(p.d.script_scene.entities[4].kind(), script::ScriptEntity::FREE);
        EXPECT_EQ(p.d.script_scene.entities[3].kind(), 0);
        EXPECT_EQ(p.d.hud_flash, 1.0f);
        EXPECT_EQ(p.d.player_hit_count, 1u);
        EXPECT_EQ(p.d.player_health.hit_timer, 12);
        ASSERT_EQ(p.d.player_damage_log.size(), 1u);
        EXPECT_EQ(p.d.player_damage_log[0].frame, 33u);
        // An entry is logged even if nothing was lost; lost is 0 exactly when the player had no
        // health to begin with.
        EXPECT_EQ(p.d.player_damage_log[0].lost == 0.0f, health == 0.0f);
        EXPECT_EQ(p.d.sound_events.voices.size(), sound ? 1u : 0u);
        EXPECT_EQ(p.d.player_health.health, expected.health);
    }
}

TEST(PieceSets, SoundAttachmentsKeepOnlyLiveVoices) {
    CopterLevel p;
    const std::uint32_t live = p.d.sound_events.play(5);
    const std::uint32_t stopping = p.d.sound_events.play(6);
    p.d.sound_events.voices[stopping - 1]->phase = objects::VoicePhase::Stopping;
    // Voice numbers start at 1, hence the index stopping - 1 above, so 0 names no voice. That
    // entry goes, as do the stopping voice and 99, which was not played.
    p.d.sound_attachments = {{0, 1, 0}, {live, 1, 1}, {stopping, 1, 2}, {99, 1, 3}};
    piece_sets_and_fragments(p.d, p.args());
    ASSERT_EQ(p.d.sound_attachments.size(), 1u);
    EXPECT_EQ(p.d.sound_attachments[0].entity, 1u);
}

TEST(BurningExplosions, BurnUntilTheirDurationAndLeaveHighestIndexFirst) {
    CopterLevel p;
    for (const int inclusive : {0, 1, 0, 0}) {
        BurningExplosion b;
        b.explosion.duration = 3;
        b.inclusive_end = static_cast<std::uint8_t>(inclusive);
        p.d.burning_explosions.push_back(b);
    }
    p.d.burning_explosions[3].explosion.duration = 9;
    std::vector<std::size_t> sizes;
    // Each call ages a record by one. With duration 3 a plain record leaves in the third call, at
    // age 3, and the inclusive one a call later; the record with duration 9 is still burning at
    // age 4.
    for (int t = 0; t < 4; ++t) {
        piece_sets_and_fragments(p.d, p.args());
        sizes.push_back(p.d.burning_explosions.size());
    }
    // Records 0 and 2 end together at 3, record 1 at 4; the rest keep their order.
    EXPECT_EQ(sizes, (std::vector<std::size_t>{4, 4, 2, 1}));
    EXPECT_EQ(p.d.burning_explosions[0].explosion.duration, 9);
    EXPECT_EQ(p.d.burning_explosions[0].explosion.age, 4u);
}

// Each of the first ten calls costs one draw, and an emission, which adds three pieces, costs 30
// more. A call that emits once must therefore draw 31, and from the eleventh on nothing is drawn.
TEST(DrawLedger, ABurningExplosionDrawsOncePerCallAndThirtyPerEmission) {
    CopterLevel p;
    BurningExplosion b;
    b.explosion.type = 5;
    b.explosion.source = objects::EXPLOSION_SOURCE_ANY;
    b.explosion.duration = 40;  // emits while its counter is at most 10
    b.explosion.size = 1.0f;
    p.d.burning_explosions.push_back(b);
    std::size_t emissions = 0;
    for (std::uint32_t t = 1; t <= 20; ++t) {
        p.d.frame_counter = t;
        const std::uint64_t before = p.d.rng.draws;
        const std::size_t pieces = p.d.explosion_pieces.size();
        piece_sets_and_fragments(p.d, p.args());
        const std::size_t added = p.d.explosion_pieces.size() - pieces;
        emissions += added / 3;
        EXPECT_EQ(p.d.rng.draws - before, (t <= 10 ? 1u : 0u) + 30u * (added / 3)) << t;
    }
    // Without an emission the 30-draw part of the sum would go unchecked.
    EXPECT_GE(emissions, 1u);
}

TEST(DrawLedger, AgeingMinesMoversAndQuietHelicoptersDrawNothing) {
    CopterLevel p;
    p.d.timed_sprites.push_back({1, {}, {}, 5, 1});
    p.d.scorch_marks.push_back({{}, 3});
    p.d.effects.debris.resize(2);
    p.d.effects.debris[0].life = 4;
    objects::TriangleObject mine;
    mine.triangles = {{Vec3{30.0f, 0.0f, 0.0f}, Vec3{30.0f, 1.0f, 0.0f}, Vec3{30.0f, 0.0f, 1.0f}}};
    mine.box_min = {30.0f, 0.0f, 0.0f};
    mine.box_max = {30.0f, 1.0f, 1.0f};
    mine.value3 = 0.1f;
    mine.value4 = 0.3f;
    p.d.triangle_objects.objects.push_back(mine);
    objects::Copter quiet;
    quiet.state = objects::CopterState::Unused;
    p.d.copters.push_back(quiet);
    // Thirty ticks outlast the sprite's 5, the mark's 3 and the first debris piece's life of 4, so
    // expiry is covered as well as ageing.
    for (int t = 0; t < 30; ++t) {
        effect_ageing(p.d, p.args());
        world_objects_phase(p.d, p.args());
        monitor_step(p.d, p.args());
        copter_pass(p.d, p.args());
        piece_sets_and_fragments(p.d, p.args());
        // The mine's height follows a sine of this counter, so it has to advance for the mine to
        // bob.
        ++p.d.frame_counter;
    }
    EXPECT_EQ(p.d.rng.draws, 0u);
    // Shows that the mine was really stepped, so the zero draws do not come from a skipped phase.
    EXPECT_NE(p.d.triangle_objects.objects[0].height, 0.0f);
}

}  // namespace
}  // namespace gw::ai

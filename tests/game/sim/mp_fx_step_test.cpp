// The effects step of a match: what each kind of event asks for, the gun
// sound cues and their delays, the local player's hurt marks, the watch over
// the other slots' deaths and footsteps, the muted peer, and which generator
// each effect draws from.
#include "game/sim/mp_fx.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "game/sim/sim_test_kit.hpp"
#include "support/game/mp/fx_kit.hpp"

namespace gw::sim {
namespace {

using namespace test::fx_weapon;
using test::FxSeen;

constexpr std::uint64_t BOT = 5, OTHER_BOT = 6;
constexpr Vec3 BOT_EYE{10.0f, 2.0f, 0.0f};
// Sounds a bot makes are expected at this point, EYE_RAISE below its eyes, while its lights and
// tracers start at BOT_EYE.
constexpr Vec3 BOT_BODY{10.0f, 2.0f - mp::MpBot::EYE_RAISE, 0.0f};

// Three humans and two bots; slot 0 is played here.
Sim fx_match() {
    Sim sim = test::fx_sim(3);
    sim.mp->bots = {test::damage_bot(BOT, 0, BOT_EYE), test::damage_bot(OTHER_BOT, 1, {12.0f, 2.0f, 0.0f})};
    return sim;
}

// A slot's body stands with its position at its eyes; only the crouch lowers them.
Vec3 eye_of(const world::Body& b) { return {b.position.x, b.position.y - b.crouch_blend, b.position.z}; }

// Each row feeds one event to a fresh match and compares everything it left behind, so an extra
// effect fails as surely as a missing one. The first argument of bot_fx and slot_fx is the kind of
// event: 0 a shot, 1 a contact with the world, 2 a hit on a slot, 3 a hit on a bot.
TEST(MpFxStep, EachKindOfEventAsksForItsOwnEffects) {
    struct Row {
        const char* name;
        mp::MpFxEvent event;
        std::vector<FxSeen::Light> lights;
        std::vector<FxSeen::Sound> sounds;
        std::vector<std::uint32_t> particles;
        std::size_t debris = 0, tracers = 0, rounds = 0;
    };
    // The kit places slot n at x = 2n, with shots leaving at height 2 and ending 10 further along
    // z. Slot 5 therefore fires from x = 10, slot 1 from x = 2, and the local slot's contact lies
    // at x = 0.
    const Vec3 bot_origin{10.0f, 2.0f, 0.0f}, bot_end{10.0f, 2.0f, 10.0f}, slot_origin{2.0f, 2.0f, 0.0f};
    const FxSeen::Light bot_light{bot_origin, 7.0f, 1.0f, {3, 2, 1}};
    // A light whose last triple is all zero is still added to the list, so these rows must name
    // it; rows with empty braces expect no light at all.
    const FxSeen::Light dull_light{bot_origin, 7.0f, 1.0f, {0, 0, 0}};
    const FxSeen::Sound bot_sound{0x123, BOT_BODY};
    constexpr std::uint32_t SMOKE = 0x2000039, FLESH = 0x20008BC, BIG_FLESH_PUFF = 0x200026E;
    // With its end on its origin the shot has no direction or distance for a tracer to follow, but
    // its light and sound do not depend on either.
    mp::MpShotFx no_length = test::bot_fx(0, BOT, BOT_GUN);
    no_length.end = no_length.origin;
    // clang-format off
    const Row rows[] = {
        // name, event, lights, sounds, particles, debris, tracers, rounds
        {"bot shot: light, sound at the shooter, tracer", test::bot_fx(0, BOT, BOT_GUN),
         {bot_light}, {bot_sound}, {}, 0, 1, 0},
        {"bot shot: sound 1519 is none, no tracer bits", test::bot_fx(0, BOT, QUIET_GUN),
         {bot_light}, {}, {}, 0, 0, 0},
        {"bot shot without length leaves no tracer", no_length,
         {bot_light}, {bot_sound}, {}, 0, 0, 0},
        {"bot shot into the world: dust", test::bot_fx(1, BOT, DUST_GUN),
         {dull_light}, {}, {SMOKE}, 0, 0, 0},
        {"bot shot into the world: impact sound and debris", test::bot_fx(1, BOT, IMPACT_GUN),
         {dull_light}, {{test::STONE_SOUND, bot_end}}, {}, 1, 0, 0},
        {"bot hits a bot visibly: flesh", test::bot_fx(3, BOT, BOT_GUN, OTHER_BOT, 1.0f),
         {bot_light}, {bot_sound}, {FLESH}, 0, 1, 0},
        {"bot hits a bot unseen: no flesh", test::bot_fx(3, BOT, BOT_GUN, OTHER_BOT, 0.0f),
         {bot_light}, {bot_sound}, {}, 0, 1, 0},
        {"weapon 50 always shows its own flesh", test::bot_fx(3, BOT, BIG_FLESH, OTHER_BOT),
         {dull_light}, {}, {BIG_FLESH_PUFF}, 0, 0, 0},
        {"weapon 43 shows none", test::bot_fx(3, BOT, NO_FLESH, OTHER_BOT, 1.0f),
         {dull_light}, {}, {}, 0, 0, 0},
        {"weapon 54 shows none", test::bot_fx(3, BOT, NO_FLESH_HIGH, OTHER_BOT, 1.0f),
         {dull_light}, {}, {}, 0, 0, 0},
        {"slot shot: light, smoke, a round", test::slot_fx(0, 1, LIT_GUN),
         {{slot_origin, 3.5f, 2.0f, {6, 5, 4}}}, {}, {SMOKE}, 0, 0, 1},
        {"slot shot: no smoke under bit 13", test::slot_fx(0, 1, NO_SMOKE_GUN),
         {{slot_origin, 3.5f, 2.0f, {0, 0, 0}}}, {}, {}, 0, 0, 1},
        {"slot shot: half the light words, no light nor smoke", test::slot_fx(0, 1, DARK_GUN),
         {}, {}, {}, 0, 0, 1},
        {"slot shot into the world makes no impact", test::slot_fx(1, 1, IMPACT_GUN),
         {}, {}, {}, 0, 0, 1},
        {"the local slot's own shot shows nothing", test::slot_fx(1, 0, LIT_GUN),
         {}, {}, {}, 0, 0, 0},
        {"the local slot's world contact still shows", test::bot_fx(1, 0, IMPACT_GUN),
         {}, {{test::STONE_SOUND, Vec3{0.0f, 2.0f, 10.0f}}}, {}, 1, 0, 0},
        {"the local slot's bot hit still shows", test::bot_fx(3, 0, BOT_GUN, BOT, 1.0f),
         {}, {}, {FLESH}, 0, 0, 0},
        {"a weapon outside the table shows nothing", test::bot_fx(3, BOT, 200, OTHER_BOT, 1.0f),
         {}, {}, {}, 0, 0, 0},
        {"a hit on another slot shows nothing", test::hit_fx(2, 1, 10.0f),
         {}, {}, {}, 0, 0, 0},
    };
    // clang-format on
    const test::FxLevel level;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = fx_match();
        sim.mp_fx.events = {row.event};
        step_mp_fx(sim, level.tables());
        const FxSeen seen = test::fx_seen(sim);
        EXPECT_EQ(seen.lights, row.lights);
        EXPECT_EQ(seen.sounds, row.sounds);
        EXPECT_EQ(seen.particles, row.particles);
        EXPECT_EQ(seen.debris, row.debris);
        EXPECT_EQ(seen.tracers, row.tracers);
        EXPECT_EQ(seen.rounds, row.rounds);
        // The step consumes its events even when they show nothing; one left in the list would be
        // played again on the next tick.
        EXPECT_TRUE(sim.mp_fx.events.empty());
    }
}

// The mark does not depend on what the shot shows: DARK_GUN gives no light and QUIET_GUN no sound,
// yet both slots are marked with the current frame. The local slot's entry must keep its default
// value.
TEST(MpFxStep, AShotMarksItsSlotsLastShotUnlessItIsTheLocalSlots) {
    Sim sim = fx_match();
    sim.mp_fx.events = {test::slot_fx(0, 1, DARK_GUN), test::bot_fx(0, BOT, QUIET_GUN), test::slot_fx(0, 0, LIT_GUN)};
    step_mp_fx(sim);
    EXPECT_EQ(sim.mp_fx.last_shots[1], (mp::MpLastShot{1, test::FX_FRAME}));
    EXPECT_EQ(sim.mp_fx.last_shots[BOT], (mp::MpLastShot{1, test::FX_FRAME}));
    EXPECT_EQ(sim.mp_fx.last_shots[0], mp::MpLastShot{});
}

TEST(MpFxStep, WithoutAMatchTheTickIsDropped) {
    Sim sim = fx_match();
    sim.mp.reset();
    sim.mp_fx.events = {test::bot_fx(3, BOT, BOT_GUN, OTHER_BOT, 1.0f)};
    sim.mp_fx.requests = {{0x33, {}}};
    // The event below would puff flesh, which draws from this generator in a running match. An
    // unchanged generator shows that the event was thrown away rather than played unseen.
    const Rng before = sim.drones.rng;
    step_mp_fx(sim);
    EXPECT_TRUE(sim.mp_fx.events.empty());
    EXPECT_TRUE(sim.mp_fx.requests.empty());
    EXPECT_TRUE(sim.drones.particles.particles.empty());
    EXPECT_TRUE(sim.drones.sound_events.voices.empty());
    EXPECT_EQ(sim.drones.rng, before);
}

TEST(MpFxStep, TracersAdvanceDropWhenSpentAndKeepTheNewest24) {
    Sim sim = fx_match();
    const Vec3 x{1.0f, 0.0f, 0.0f};
    // The fields are position, direction, speed and remaining distance. The first moves 1 and has
    // 1.5 - 1 = 0.5 left; the second uses up 2 - 2 = 0 and is dropped; the third keeps 3 - 1 = 2.
    // The survivors stay in their order.
    sim.mp_fx.tracers = {{{}, x, 1.0f, 1.5f}, {{}, x, 2.0f, 2.0f}, {{}, x, 1.0f, 3.0f}};
    step_mp_fx(sim);
    const std::vector<mp::MpTracer> left = {{{1.0f, 0.0f, 0.0f}, x, 1.0f, 0.5f}, {{1.0f, 0.0f, 0.0f}, x, 1.0f, 2.0f}};
    EXPECT_EQ(sim.mp_fx.tracers, left);

    // Speed 0 keeps these 24 from running out, so the list is full when the new shot arrives. The
    // one with 50 left is at the front, and finding 100 there afterwards proves that the oldest
    // made room.
    sim.mp_fx.tracers.assign(24, {{}, x, 0.0f, 100.0f});
    sim.mp_fx.tracers[0].remaining = 50.0f;  // the oldest
    sim.mp_fx.events = {test::bot_fx(0, BOT, SLOW_GUN)};
    step_mp_fx(sim);
    ASSERT_EQ(sim.mp_fx.tracers.size(), 24u);
    EXPECT_EQ(sim.mp_fx.tracers[0].remaining, 100.0f);
    // A weapon of speed 0 still moves its tracer.
    const mp::MpTracer& newest = sim.mp_fx.tracers.back();
    EXPECT_EQ(newest.speed, 0.01f);
    // The shot is 10 long. A tracer is not advanced in the tick that creates it, otherwise 0.01
    // would already be gone and its position would have left the shooter's eyes.
    EXPECT_EQ(newest.remaining, 10.0f);
    EXPECT_EQ(newest.position, BOT_EYE);
}

// The cue script: 0x106 at once, 0x404 on frame 1, 0x405 on frame 5, a
// looped sound, a record too short to name a sound and a record of another kind.
void cue_script(Sim& sim) {
    SequenceTable script;
    script.records = {{{0, 0x106}, 1}, {{1, 0x404}, 1}, {{5, 0x405}, 1}, {{3, test::LOOPED_SOUND}, 1},
                      {{0}, 1},        {{0, 0x406}, 4}};
    // CUED_GUN and PLAIN_CUED_GUN both play this script, so a different sound in the tests comes
    // from the weapon, not from the records.
    sim.gun_scripts[CUE_SCRIPT] = script;
}

// Ids in the order of the voices, so comparisons with this list check the order of playing too.
std::vector<std::uint32_t> voice_ids(const Sim& sim) {
    std::vector<std::uint32_t> ids;
    for (const FxSeen::Sound& s : test::fx_seen(sim).sounds) ids.push_back(s.id);
    return ids;
}

TEST(MpFxStep, GunCuesAreRemappedByWeaponWhateverTheEventsIndex) {
    struct Row {
        const char* name;
        std::uint8_t weapon;
        std::size_t index;
        std::uint32_t played;
    };
    const Row rows[] = {
        {"weapons 30 to 35 play 0x106 as 0x284, first event", CUED_GUN, 0, 0x284},
        {"... and as the eighth event", CUED_GUN, 7, 0x284},
        {"other weapons keep 0x106, first event", PLAIN_CUED_GUN, 0, 0x106},
        {"... and as the eighth event", PLAIN_CUED_GUN, 7, 0x106},
    };
    const test::FxLevel level;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = fx_match();
        cue_script(sim);
        // Hits on slot 2 by slot 1 ask for nothing of their own.
        sim.mp_fx.events.assign(row.index, test::hit_fx(2, 1, 1.0f));
        sim.mp_fx.events.push_back(test::slot_fx(0, 1, row.weapon));
        step_mp_fx(sim, level.tables());
        // The cues of frames 0 and 1 both sound in the tick of the shot. The looped sound, the
        // short record and the record of another kind add no voice, and 0x405 is still waiting.
        EXPECT_EQ(voice_ids(sim), (std::vector<std::uint32_t>{row.played, 0x404}));
        EXPECT_EQ(sim.mp_fx.sound_record.at(0), (mp::MpSoundEntry{test::FX_FRAME, row.played, {2.0f, 2.0f, 0.0f}, 1}));
    }
}

TEST(MpFxStep, ALaterCuePlaysOnItsFrameAtTheSlotsEyes) {
    Sim sim = fx_match();
    cue_script(sim);
    const test::FxLevel level;
    sim.mp_fx.events = {test::slot_fx(0, 1, PLAIN_CUED_GUN)};
    step_mp_fx(sim, level.tables());
    // Cue frames count from 1 for the tick of the shot: fired on frame 100, a cue on frame 5 is
    // due at 100 + 5 - 1 = 104. The entry holds the slot, that frame and the sound, but no
    // position.
    EXPECT_EQ(sim.mp_fx.delayed, (std::vector<mp::MpDelayedSound>{{1, 104, 0x405}}));
    const std::size_t voices = sim.drones.sound_events.voices.size();
    for (std::uint32_t frame = 101; frame <= 103; ++frame) {
        sim.drones.frame = frame;
        step_mp_fx(sim, level.tables());
    }
    EXPECT_EQ(sim.drones.sound_events.voices.size(), voices);
    // Because no position was stored, the sound must start where the slot's eyes are when it falls
    // due, not where the shot was fired.
    sim.slots[1].body->position = {3.0f, 1.1f, 0.0f};  // it moved meanwhile
    sim.drones.frame = 104;
    step_mp_fx(sim, level.tables());
    EXPECT_TRUE(sim.mp_fx.delayed.empty());
    EXPECT_EQ(sim.mp_fx.sound_record.back(), (mp::MpSoundEntry{104, 0x405, eye_of(*sim.slots[1].body), 1}));
}

TEST(MpFxStep, DueDelayedSoundsOfTheLocalAndAbsentSlotsAreDropped) {
    Sim sim = fx_match();
    // Entries are slot, due frame and sound, and the current frame is 100. Slot 0 is the local one
    // and slot 9 does not exist, so both are removed in silence. The bot's entry for frame 99 is
    // overdue and still plays, slot 1's is due now, and slot 2's waits for frame 101.
    sim.mp_fx.delayed = {{0, 100, 0x501}, {9, 100, 0x502}, {BOT, 99, 0x503}, {2, 101, 0x504}, {1, 100, 0x505}};
    step_mp_fx(sim);
    EXPECT_EQ(voice_ids(sim), (std::vector<std::uint32_t>{0x503, 0x505}));
    EXPECT_EQ(sim.mp_fx.sound_record.at(0).position, BOT_BODY);
    EXPECT_EQ(sim.mp_fx.delayed, (std::vector<mp::MpDelayedSound>{{2, 101, 0x504}}));
}

TEST(MpFxStep, SoundRequestsPlayWithoutASlot) {
    Sim sim = fx_match();
    // 0xFFFF names no sound to the voices but is kept in the record; only
    // low 20 bits of 0xFFFFF name none there.
    sim.mp_fx.requests = {{0x33, {1.0f, 2.0f, 3.0f}}, {0xFFFF, {4.0f, 5.0f, 6.0f}}, {0xFFFFF, {}}};
    step_mp_fx(sim);
    EXPECT_EQ(voice_ids(sim), (std::vector<std::uint32_t>{0x33}));
    // The record and the voices filter differently, so a request can be recorded without being
    // heard. The owner is NO_SLOT because a request carries just a sound and a position.
    const std::vector<mp::MpSoundEntry> record = {{test::FX_FRAME, 0x33, {1.0f, 2.0f, 3.0f}, NO_SLOT},
                                                  {test::FX_FRAME, 0xFFFF, {4.0f, 5.0f, 6.0f}, NO_SLOT}};
    EXPECT_EQ(sim.mp_fx.sound_record, record);
    EXPECT_TRUE(sim.mp_fx.requests.empty());
}

// The local player stands at the origin facing +z (heading 0).
TEST(MpFxStep, AHitOnTheLocalSlotMarksWhereItCameFrom) {
    struct Row {
        const char* name;
        Vec3 to_shooter;  // from the local player's eyes to the shooter's
        float heading;
        std::uint8_t bits;
    };
    // Bit 8 is right, 4 left, 2 above and 1 below. With no offset to the side or up, a shooter
    // ahead or behind lights both side bits, 8 + 4 = 12. Otherwise the larger offset wins: 4 to
    // the side against 3 up gives 8 alone. A shooter exactly at the player's eyes has no direction
    // and sets no bit.
    const Row rows[] = {
        {"the shooter at the player's eyes", {0.0f, 0.0f, 0.0f}, 0.0f, 0},
        {"in front", {0.0f, 0.0f, 5.0f}, 0.0f, 12},
        {"behind", {0.0f, 0.0f, -5.0f}, 0.0f, 12},
        {"to the right (-x)", {-5.0f, 0.0f, 0.0f}, 0.0f, 8},
        {"to the left (+x)", {5.0f, 0.0f, 0.0f}, 0.0f, 4},
        {"above", {0.0f, 5.0f, 1.0f}, 0.0f, 2},
        {"below", {0.0f, -5.0f, 1.0f}, 0.0f, 1},
        {"more to the side than up", {-4.0f, 3.0f, 0.0f}, 0.0f, 8},
        {"in front of a player turned a quarter right", {0.0f, 0.0f, 5.0f}, HALF_PI, 8},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = fx_match();
        sim.local_slot.body->heading = row.heading;
        const Vec3 eye = eye_of(*sim.local_slot.body);
        world::Body& shooter = *sim.slots[1].body;
        // The offset is applied between the two positions; it equals the offset between the eyes
        // as long as both bodies have the same crouch.
        shooter.position = {sim.local_slot.body->position.x + row.to_shooter.x,
                            sim.local_slot.body->position.y + row.to_shooter.y,
                            sim.local_slot.body->position.z + row.to_shooter.z};
        sim.mp_fx.events = {test::hit_fx(0, 1, 3.0f)};
        step_mp_fx(sim);
        EXPECT_EQ(sim.drones.hit_side, row.bits);
        ASSERT_FALSE(sim.mp_fx.sound_record.empty());
        EXPECT_EQ(sim.mp_fx.sound_record[0], (mp::MpSoundEntry{test::FX_FRAME, 0x412, eye, 1}));
        ASSERT_FALSE(sim.drones.sound_events.voices.empty());
        // The hurt sound plays without a place in the world, although its record entry still
        // carries the player's eyes and the shooter's slot.
        EXPECT_FALSE(sim.drones.sound_events.voices[0]->positional);
    }
}

TEST(MpFxStep, ABotsHitComesFromItsLoweredPositionAndAQuietWeaponMakesNoHurtSound) {
    Sim sim = fx_match();
    // Raised by EYE_RAISE, the bot is level with the player's eyes once the step lowers it again,
    // and 5 away towards -x. That leaves a pure hit from the right, bit 8.
    sim.mp->bots[0].position = {-5.0f, eye_of(*sim.local_slot.body).y + mp::MpBot::EYE_RAISE, 0.0f};
    sim.mp_fx.events = {test::bot_fx(2, BOT, HUSH_GUN, 0, 5.0f)};
    step_mp_fx(sim);
    EXPECT_EQ(sim.drones.hit_side, 8);
    EXPECT_EQ(sim.drones.player_health.pain, 106.0f);
    for (const FxSeen::Sound& s : test::fx_seen(sim).sounds) EXPECT_NE(s.id, 0x412u);
}

TEST(MpFxStep, TheHurtFlashSaturates) {
    struct Row {
        float before, damage, after;
    };
    // Damage 3 adds 64. A start below zero counts as zero, so -7 with damage 1 ends at 21. The sum
    // stops at 255, and a start of 300 is brought down to it even without damage. One hit's gain
    // is limited as well: damage 100 takes 10.7 to 138, a gain of about 128. The results carry no
    // fraction.
    const Row rows[] = {{0.0f, 3.0f, 64.0f},    {250.9f, 1.0f, 255.0f},  {-7.0f, 1.0f, 21.0f},
                        {300.0f, 0.0f, 255.0f}, {10.7f, 100.0f, 138.0f}, {0.0f, 0.0f, 0.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.before);
        Sim sim = fx_match();
        sim.drones.player_health.pain = row.before;
        sim.mp_fx.events = {test::hit_fx(0, 1, row.damage)};
        step_mp_fx(sim);
        EXPECT_EQ(sim.drones.player_health.pain, row.after);
    }
}

TEST(MpFxStep, OneHurtInFourGruntsByTheEventsOwnGenerator) {
    int grunts = 0;
    for (std::uint32_t frame = 0; frame < 64; ++frame) {
        Sim sim = fx_match();
        sim.drones.frame = frame;
        // The hit on slot 2 makes no sound; it moves the hit that matters to index 1, which must
        // match the index given to event_rng below.
        sim.mp_fx.events = {test::hit_fx(2, 1, 1.0f), test::hit_fx(0, 1, 1.0f)};
        const Rng before = sim.drones.rng;
        step_mp_fx(sim);
        // Repeats the step's own draw: seeded with the frame, index 1 and the shooter's slot 1,
        // then stepped once. A grunt needs both bits of 0xC000 clear, which is one case in four.
        // The grunt is then a second voice beside the hurt sound.
        Rng gen = event_rng(frame, 1, 1);
        gen.step();
        const bool grunt = (gen.b & 0xC000u) == 0;
        const std::vector<std::uint32_t> ids = voice_ids(sim);
        EXPECT_EQ(ids.size(), grunt ? 2u : 1u) << "frame " << frame;
        if (grunt) {
            EXPECT_EQ(sim.mp_fx.sound_record.back().position, sim.local_slot.body->position);
        }
        grunts += grunt ? 1 : 0;
        // The choice must leave the simulation's own generator alone, whether or not the player
        // grunts.
        EXPECT_EQ(sim.drones.rng, before);
    }
    // One in four of 64 frames is 16; the wide bounds merely rule out a draw that hardly varies
    // with the frame.
    EXPECT_GT(grunts, 4);
    EXPECT_LT(grunts, 28);
}

TEST(MpFxStep, TheEventGeneratorMixesFrameIndexAndSlot) {
    struct Row {
        std::uint32_t frame;
        std::uint64_t index, slot;
        std::uint32_t a, b;
    };
    // These results are fixed numbers, so a change to the mixing fails here even if the effects
    // still look plausible. The rows include the largest frame, NO_SLOT and all zeros, which must
    // still give a state other than zero. A new generator has counted no draws.
    const Row rows[] = {
        {100, 3, 5, 0x5F27E653u, 0xAF2C9920u},
        {0xFFFFFFFFu, 1, NO_SLOT, 0xF42A14EAu, 0x572689D1u},
        {0, 0, 0, 0x4C299E63u, 0x4DFA3B90u},
    };
    for (const Row& row : rows) {
        const Rng gen = event_rng(row.frame, row.index, row.slot);
        EXPECT_EQ(gen.a, row.a);
        EXPECT_EQ(gen.b, row.b);
        EXPECT_EQ(gen.draws, 0u);
    }
}

// Slot 1 walks along +z; footsteps sound on the stone below it.
TEST(MpFxStep, TheWatchSoundsFootstepsEveryStride) {
    struct Row {
        const char* name;
        std::function<void(world::Body&)> change;
        float step;
        std::vector<int> footsteps;  // ticks after the first
    };
    // At 0.5 a tick the distance reaches 2.0 on tick 4, past 1.65, and the step sounds. The
    // remaining 0.35 is carried over: it grows to 1.85 on tick 7 and sounds again. Starting from
    // zero each time would give tick 8 instead.
    const Row rows[] = {
        {"a stride of 1.65", [](world::Body&) {}, 0.5f, {4, 7}},
        {"in the air", [](world::Body& b) { b.grounded = false; }, 0.5f, {}},
        {"swimming", [](world::Body& b) { b.mode = world::body_mode::WATER; }, 0.5f, {}},
        {"a jump of more than 3 m counts no distance", [](world::Body&) {}, 3.5f, {}},
    };
    const test::FxLevel level;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = fx_match();
        world::Body& body = *sim.slots[1].body;
        row.change(body);
        // The first tick just notes where the body stands; distance can be measured from the
        // second one on.
        step_mp_fx(sim, level.tables());
        std::vector<int> heard;
        for (int t = 1; t <= 8; ++t) {
            body.position.z += row.step;
            ++sim.drones.frame;
            const std::size_t before = sim.mp_fx.sound_record.size();
            step_mp_fx(sim, level.tables());
            // No new record entry means a silent tick. Comparing sizes works because the record
            // keeps earlier entries.
            if (sim.mp_fx.sound_record.size() == before) continue;
            heard.push_back(t);
            const mp::MpSoundEntry& s = sim.mp_fx.sound_record.back();
            EXPECT_EQ(s.sound, test::STONE_SOUND);
            EXPECT_EQ(s.slot, 1u);
            EXPECT_EQ(s.position.z, body.position.z);
            EXPECT_NEAR(s.position.y, 0.0f, 1e-5f);
        }
        EXPECT_EQ(heard, row.footsteps);
    }
}

TEST(MpFxStep, ARespawnFarAwayClearsTheStrideAndADeathIsAnnouncedOnce) {
    const test::FxLevel level;
    Sim sim = fx_match();
    world::Body& body = *sim.slots[1].body;
    step_mp_fx(sim, level.tables());
    // Just short of the 1.65 stride, so a small move would sound a footstep. The jump of 3.5 must
    // clear this distance, not add to it or leave it; the record checked below also shows that no
    // footstep was heard.
    sim.mp_fx.footstep_distance[1] = 1.6f;
    body.position.x += 3.5f;
    step_mp_fx(sim, level.tables());
    EXPECT_EQ(sim.mp_fx.footstep_distance[1], 0.0f);

    sim.slot_dead[1] = 1;
    sim.mp->bots[0].dead = 1;
    // Two ticks with the same slots dead: the second must add nothing, because death_announced
    // already holds 1 for both.
    step_mp_fx(sim, level.tables());
    step_mp_fx(sim, level.tables());
    // A human's death is heard one metre above it, a bot's is only seen.
    const Vec3 above{body.position.x, body.position.y + 1.0f, body.position.z};
    EXPECT_EQ(sim.mp_fx.sound_record, (std::vector<mp::MpSoundEntry>{{test::FX_FRAME, 0x89, above, 1}}));
    EXPECT_EQ(sim.mp_fx.death_announced[1], 1);
    EXPECT_EQ(sim.mp_fx.death_announced[BOT], 1);
    EXPECT_EQ(sim.mp_fx.watch[1].tracked, 0u);

    // Back again: first tracked, and a later death is announced anew.
    sim.slot_dead[1] = 0;
    body.position = {20.0f, 1.1f, 20.0f};
    // The tick that finds the slot alive again clears its flag and starts the watch at the new
    // place. The long way from the old body is not counted as walking, so the record does not
    // grow.
    step_mp_fx(sim, level.tables());
    EXPECT_EQ(sim.mp_fx.death_announced[1], 0);
    EXPECT_EQ(sim.mp_fx.watch[1], (mp::MpBodyWatch{1, body.position}));
    EXPECT_EQ(sim.mp_fx.sound_record.size(), 1u);
    sim.slot_dead[1] = 1;
    step_mp_fx(sim, level.tables());
    EXPECT_EQ(sim.mp_fx.sound_record.size(), 2u);
}

TEST(MpFxStep, AMutedPeerDrawsAsAnUnmutedOne) {
    const test::FxLevel level;
    Sim loud = fx_match(), muted = fx_match();
    // Muting silences this peer's lights, sounds, tracers and hurt flash, but not the flesh puffs.
    // Those draw from the simulation's generator, and leaving them out would make it differ from
    // the unmuted peer's after the first tick.
    muted.mp_fx.mute = 1;
    for (int t = 0; t < 3; ++t) {
        const std::vector<mp::MpFxEvent> events = {
            test::bot_fx(3, BOT, BOT_GUN, OTHER_BOT, 1.0f),  test::bot_fx(0, OTHER_BOT, BOT_GUN),
            test::bot_fx(3, OTHER_BOT, BIG_FLESH, BOT),      test::bot_fx(2, BOT, BOT_GUN, 0, 5.0f),
            test::bot_fx(3, BOT, NO_FLESH, OTHER_BOT, 1.0f), test::bot_fx(3, 1, BOT_GUN, BOT, 2.0f)};
        loud.mp_fx.events = events;
        muted.mp_fx.events = events;
        step_mp_fx(loud, level.tables());
        step_mp_fx(muted, level.tables());
        ++loud.drones.frame;
        ++muted.drones.frame;
    }
    EXPECT_EQ(muted.drones.rng, loud.drones.rng);
    EXPECT_EQ(muted.drones.particles.particles, loud.drones.particles.particles);
    // Three of the six events puff flesh: the first, the BIG_FLESH hit and the hit by slot 1. Over
    // three ticks that makes 9.
    EXPECT_EQ(muted.drones.particles.particles.size(), 9u);
    EXPECT_TRUE(muted.mp_fx.events.empty());
    EXPECT_TRUE(muted.drones.sound_events.voices.empty());
    EXPECT_TRUE(muted.drones.dynamic_lights.lights.empty());
    EXPECT_TRUE(muted.mp_fx.tracers.empty());
    // Each tick holds a hit of 5 on the local slot, which would raise this value on an unmuted
    // peer.
    EXPECT_EQ(muted.drones.player_health.pain, 0.0f);
    EXPECT_FALSE(loud.drones.sound_events.voices.empty());
}

TEST(MpFxStep, OnlyFleshPuffsMoveTheSimulationsGenerator) {
    struct Row {
        const char* name;
        std::vector<mp::MpFxEvent> events;
        std::uint64_t draws;
    };
    // Smoke, debris, hurt marks and an unseen hit on a bot take no draw from the shared generator.
    // In the second row the smoke between the two puffs adds nothing either, so the total is 2 + 2
    // = 4.
    const Row rows[] = {
        {"every other effect",
         {test::bot_fx(0, BOT, BOT_GUN), test::bot_fx(1, BOT, DUST_GUN), test::bot_fx(1, BOT, IMPACT_GUN),
          test::bot_fx(2, BOT, BOT_GUN, 0, 3.0f), test::slot_fx(0, 1, LIT_GUN), test::slot_fx(1, 2, DARK_GUN),
          test::hit_fx(0, 1, 5.0f), test::bot_fx(3, BOT, BOT_GUN, OTHER_BOT, 0.0f)},
         0},
        {"two puffs, two draws each",
         {test::bot_fx(3, BOT, BOT_GUN, OTHER_BOT, 1.0f), test::slot_fx(0, 1, LIT_GUN),
          test::bot_fx(3, 0, BIG_FLESH, BOT)},
         4},
    };
    const test::FxLevel level;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = fx_match();
        sim.mp_fx.events = row.events;
        const Rng before = sim.drones.rng;
        step_mp_fx(sim, level.tables());
        // The difference is taken because the match may start with draws already counted.
        EXPECT_EQ(sim.drones.rng.draws - before.draws, row.draws);
    }
}

TEST(MpFxStep, AnEventsEffectsDependOnItsIndexNotOnTheEventsBeforeIt) {
    // The smoke of slot 2's shot, second in the list after different events,
    // then third.
    auto smoke_of_slot_2 = [](std::vector<mp::MpFxEvent> before) {
        Sim sim = fx_match();
        sim.mp_fx.events = std::move(before);
        // Appended last, so its index equals the number of events before it, and its smoke is the
        // last particle in the list.
        sim.mp_fx.events.push_back(test::slot_fx(0, 2, LIT_GUN));
        step_mp_fx(sim);
        return sim.drones.particles.particles.back();
    };
    // The first two lists put the shot at index 1 behind different events and must give equal
    // smoke. Two hits in front move it to index 2, which seeds another generator and turns the
    // smoke differently.
    const objects::Particle after_a_lit_shot = smoke_of_slot_2({test::slot_fx(0, 1, LIT_GUN)});
    const objects::Particle after_a_bot_shot = smoke_of_slot_2({test::bot_fx(1, BOT, DUST_GUN)});
    const objects::Particle third = smoke_of_slot_2({test::hit_fx(2, 1, 1.0f), test::hit_fx(2, 1, 1.0f)});
    EXPECT_EQ(after_a_lit_shot, after_a_bot_shot);
    EXPECT_NE(after_a_lit_shot.orientation, third.orientation);
}

std::vector<std::string> stderr_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(MpFxStep, TheLogTellsWhatTheEffectsDid) {
    const test::FxLevel level;
    const test::ScopedSwitch log("GW_MPFX_LOG");
    struct Row {
        const char* name;
        std::function<void(Sim&)> setup;
        std::string line;
    };
    // Each line starts with frame 100. In the hurt row slot 1 stands at x = 2, to the left of the
    // local player, which gives bit 4, and damage 3 gives the flash of 64.
    const Row rows[] = {
        {"hurt", [](Sim& s) { s.mp_fx.events = {test::hit_fx(0, 1, 3.0f)}; },
         "[mpfx] f100 hit by slot 1: sound 0x412 (2D), dir bits 0x4, flash 64"},
        {"flesh", [](Sim& s) { s.mp_fx.events = {test::bot_fx(3, BOT, BOT_GUN, OTHER_BOT, 1.0f)}; },
         "[mpfx] f100 slot 5 hit bot at (10.00, 2.00, 10.00): flesh puff 0x20008bc"},
        {"death", [](Sim& s) { s.slot_dead[2] = 1; }, "[mpfx] f100 slot 2 died at (4.00, 1.10, 0.00): death body"},
        {"impact", [](Sim& s) { s.mp_fx.events = {test::bot_fx(1, BOT, IMPACT_GUN)}; },
         "[mpfx] f100 slot 5 weapon 0xd world impact at (10.00, 2.00, 10.00) material 0x1 decals 0 -> "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Sim sim = fx_match();
        row.setup(sim);
        testing::internal::CaptureStderr();
        step_mp_fx(sim, level.tables());
        const std::vector<std::string> lines = stderr_lines(testing::internal::GetCapturedStderr());
        // The impact row ends at the arrow because the number of effect nodes is known just after
        // the step. It is appended here, and the line is then looked up among all the lines
        // written, so others may surround it.
        std::string expected = row.line;
        if (expected.ends_with("-> ")) expected += std::to_string(sim.drones.effects.nodes.size());
        EXPECT_NE(std::find(lines.begin(), lines.end(), expected), lines.end()) << testing::PrintToString(lines);
    }
}

TEST(MpSlotHeldWeapon, ABotsOwnElseTheDrawnOrLastWeapon) {
    Sim sim = fx_match();
    sim.mp->bots[0].weapon = 7;
    mp::MpBot far = test::damage_bot(20, 2);
    far.weapon = 9;
    sim.mp->bots.push_back(far);
    sim.slot_weapons[1] = 12;
    sim.slot_weapons[2] = 0;
    sim.slot_last_weapons[2] = 4;
    sim.slot_weapons[3] = 0;
    struct Row {
        std::uint64_t slot;
        std::uint8_t weapon;
    };
    // A bot is found by its slot number, not by its place in the list, so slot 20 gives 9. Slot 1
    // has weapon 12 drawn; slot 2 has 0 drawn and falls back to its last weapon, 4; slot 3 has
    // neither and gives 0. Slot 16 has no bot and nothing set here, and 2 is expected for it.
    const Row rows[] = {{BOT, 7}, {20, 9}, {16, 2}, {1, 12}, {2, 4}, {3, 0}};
    for (const Row& row : rows) EXPECT_EQ(mp_slot_held_weapon(sim, row.slot), row.weapon) << "slot " << row.slot;
}

}  // namespace
}  // namespace gw::sim

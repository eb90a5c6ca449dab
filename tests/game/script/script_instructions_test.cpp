// What each instruction binds into the scene and raises.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include "game/script/script_player.hpp"
#include "script_rig.hpp"

namespace gw::script {
namespace {

using test::script_of;
using test::ScriptAsm;
using test::ScriptRig;

constexpr std::uint32_t INSTRUCTIONS_SCRIPT_ID = 0x06002000;

// Waits are frames of the script and the first tick plays frame 0, so the refill at frame 2
// happens in the third tick and the replacement at frame 4 in the fifth. The second stream binds
// once and then waits, which shows that its entity is left alone by both.
TEST(ScriptInstructions, ActorRefillsTheSameTypeInPlaceAndReplacesAnotherWithSpawnRecords) {
    ScriptRig rig;
    rig.add(INSTRUCTIONS_SCRIPT_ID, script_of(100, {ScriptAsm{}
                                                        .actor(5, 0xF0, {1, 2, 3, 4, 5, 0x10006})
                                                        .wait(2)
                                                        .actor(6, 0xF0, {9})
                                                        .wait(4)
                                                        .actor(7, 0x10)
                                                        .wait(99),
                                                    ScriptAsm{}.actor(8, 0xF5, {1, 2}, {}, true).wait(99)}));
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    rig.tick();
    ASSERT_EQ(rig.scene.entities.size(), 2u);
    const ActorEntity* a = rig.scene.entities[0].get<ActorEntity>();
    ASSERT_TRUE(a);
    EXPECT_EQ(*a, (ActorEntity{0xF0, 5, 1.0f, IDENTITY_MATRIX, INSTRUCTIONS_SCRIPT_ID, 0, {1, 2, 3, 4, 5, 0x10006}}));
    // The entity keeps all six parts unchanged, but the list in the spawn record is 1, 2, 3, 4, 6:
    // the fifth part is not in it, and 0x10006 has lost its high bits.
    EXPECT_EQ(rig.scene.spawns_f0,
              (std::vector<EntitySpawnF0>{{IDENTITY_MATRIX, 0, INSTRUCTIONS_SCRIPT_ID, 5, 5, {1, 2, 3, 4, 6}, 0}}));
    EXPECT_EQ(rig.scene.spawns_f5,
              (std::vector<EntitySpawnF5>{{{1, 2}, IDENTITY_MATRIX, INSTRUCTIONS_SCRIPT_ID, 8, 1}}));
    // A bind stamp is the frame plus one, so binding on frame 0 gives 1.
    EXPECT_EQ(rig.player.streams[0].bind_stamp, 1);
    EXPECT_EQ(rig.player.streams[1].key_flags, 2);
    EXPECT_EQ(rig.player.streams[0].role, ROLE_ACTOR);
    rig.tick();
    rig.tick();  // refilled in place: no new entity, no spawn record
    ASSERT_EQ(rig.scene.entities.size(), 2u);
    EXPECT_EQ(rig.scene.entities[0].get<ActorEntity>()->part_ids, std::vector<std::uint32_t>{9});
    EXPECT_EQ(rig.scene.spawns_f0.size(), 1u);
    // A refill does not stamp the stream again; a fresh binding at frame 2 would have given 3.
    EXPECT_EQ(rig.player.streams[0].bind_stamp, 1);
    rig.tick();
    rig.tick();  // another type: the old entity is freed, a new one appended
    // The freed slot stays in the list and the new entity goes to index 2. Entities are held by
    // index, so removing slot 0 would make the second stream point at the wrong entity.
    ASSERT_EQ(rig.scene.entities.size(), 3u);
    EXPECT_EQ(rig.scene.entities[0].kind(), ScriptEntity::FREE);
    EXPECT_EQ(rig.scene.entities[2].get<ActorEntity>()->id, 7u);
    EXPECT_EQ(rig.player.streams[0].entity, 2u);
    EXPECT_EQ(rig.player.streams[0].bind_stamp, 5);
    EXPECT_EQ(rig.scene.spawns_f0.size(), 1u);
}

// The clock is cut to a whole number, clamped to -32768..32767, and only then increased by one in
// 16 bits. So 7.9 gives 7 + 1 = 8 and -1.5 gives -1 + 1 = 0, while -40000 gives -32767, stored as
// 0x8001, and 40000 gives 32767 + 1, which wraps to 0x8000.
TEST(ScriptInstructions, BindStampsClampTheClockToASignedHalfWord) {
    struct Row {
        float now;
        std::uint16_t stamp;
    };
    for (const Row row : {Row{-40000.0f, 0x8001}, Row{-1.5f, 0}, Row{7.9f, 8}, Row{40000.0f, 0x8000}}) {
        SCOPED_TRACE(row.now);
        ScriptRig rig;
        rig.add(INSTRUCTIONS_SCRIPT_ID, script_of(100, {ScriptAsm{}.actor(1, 2)}));
        rig.start(INSTRUCTIONS_SCRIPT_ID);
        // The wait moves along with the clock so that the stream is due at once; with a clock of
        // -40000 and a later wait, the actor would not be bound in this tick.
        rig.player.streams[0].now = rig.player.streams[0].wait_until = row.now;
        rig.tick();
        EXPECT_EQ(rig.player.streams[0].bind_stamp, row.stamp);
    }
}

// The line after the camera is the probe: its tag 17 shows that the stream moved on, whether or
// not the camera was bound. The second start drops the no-camera control and runs the same code
// with cameras on.
TEST(ScriptInstructions, CameraBindsAllowsTheSkipAndDoesNothingWhenCamerasAreOff) {
    ScriptRig rig;
    rig.add(INSTRUCTIONS_SCRIPT_ID, script_of(100, {ScriptAsm{}.camera(5, 0, true).line(1, 1)}));
    rig.start(INSTRUCTIONS_SCRIPT_ID, STATE_PLAYING, CONTROL_NO_CAMERA);
    rig.tick();
    EXPECT_EQ(rig.tags(), std::vector<std::uint32_t>{17});  // still advanced past the 7 bytes
    EXPECT_TRUE(rig.scene.entities.empty());
    EXPECT_EQ(rig.player.camera_used, 0);
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    rig.tick();
    EXPECT_EQ(rig.tags(), (std::vector<std::uint32_t>{13, 17}));
    EXPECT_EQ(rig.events[0], (ScriptEvent{ev::ScriptCamera{INSTRUCTIONS_SCRIPT_ID, 1}}));
    EXPECT_EQ(rig.player.streams[0].first_key, 5);
    // The key end in the instruction is exclusive and the stored last key is end - 1, so an end of
    // 7 would be stored as 6 and 0 becomes 0xFFFF in 16 bits.
    EXPECT_EQ(rig.player.streams[0].last_key, 0xFFFF);  // key end 0 wraps
    EXPECT_EQ(rig.player.streams[0].key_flags, 2);
    EXPECT_EQ(rig.player.skip, SKIP_ALLOWED);
    EXPECT_EQ(rig.player.camera_used, 1);
    EXPECT_EQ(rig.scene.entities,
              (std::vector<ScriptEntity>{{CameraEntity{1.0f, INSTRUCTIONS_SCRIPT_ID, 0, IDENTITY_MATRIX}}}));
}

TEST(ScriptInstructions, RectangleScalesToTheScreenAndOverwritesOnlyItsOwnKind) {
    ScriptRig rig;
    rig.add(INSTRUCTIONS_SCRIPT_ID,
            script_of(100, {ScriptAsm{}.rect(100, 30, 200, 60, 6, 9).wait(1).rect(10, 15, 20, 30, 1, 4),
                            ScriptAsm{}.point(1).rect(1, 1, 1, 1, 0, 1)}));
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    rig.tick();
    // The expected corners are computed with the exact bit patterns of the factors, because the
    // comparison is exact. The horizontal factor is about 0.8 and the vertical about 0.933, so the
    // corners come out near 80, 28, 160 and 56.
    const RectEntity want{0x1C6,
                          9,
                          INSTRUCTIONS_SCRIPT_ID,
                          0,
                          100 * float_from_bits(0x3F4CCCCDu),
                          30 * float_from_bits(0x3F6EEEF0u),
                          200 * float_from_bits(0x3F4CCCCDu),
                          60 * float_from_bits(0x3F6EEEF0u)};
    EXPECT_EQ(rig.scene.entities[0], (ScriptEntity{want}));
    EXPECT_EQ(rig.scene.entities[1].kind(), 4);  // a point entity is left alone
    // The stream takes the rectangle role although its entity is still the point, so the role
    // alone does not tell what kind of entity is bound.
    EXPECT_EQ(rig.player.streams[1].role, ROLE_RECT);
    rig.tick();
    // The second rectangle is due on frame 1. It reuses the slot of the first, so the list stays
    // at two entities, and its right edge of 20 scales to 16.
    const RectEntity* r = rig.scene.entities[0].get<RectEntity>();
    EXPECT_EQ(r->flags, 0x101);
    EXPECT_EQ(r->value, 4u);
    EXPECT_EQ(r->x1, 16.0f);
    EXPECT_EQ(rig.scene.entities.size(), 2u);
}

TEST(ScriptInstructions, SoundTargetsThePreviousStreamOrItselfOnStreamZero) {
    ScriptRig rig;
    rig.add(INSTRUCTIONS_SCRIPT_ID,
            script_of(100, {ScriptAsm{}.actor(1, 2).sound(0x42), ScriptAsm{}.anim(3, 4, 0).wait(99),
                            ScriptAsm{}.sound(0x43).sound(0x44, 1).sound(0x45, 2).sound(0x0010FFFF, 0, 1),
                            ScriptAsm{}.sound(0x46, 0, 9)}));
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    rig.tick();
    // Streams run in order, so the entities of streams 0 and 1 are bound before stream 2 looks for
    // them. There, a second argument of 0 or 2 finds entity 1 on the stream before, and 1 gives no
    // entity. Stream 0 has no stream before it and uses its own entity 0. Stream 3 looks at stream
    // 2, which has bound nothing, so its target is empty.
    const std::vector<ScriptEvent> want{
        {ev::ScriptSound{0u, INSTRUCTIONS_SCRIPT_ID, 0, 0x42}},
        {ev::ScriptSound{1u, INSTRUCTIONS_SCRIPT_ID, 2, 0x43}},
        {ev::ScriptSound{std::nullopt, INSTRUCTIONS_SCRIPT_ID, 2, 0x44}},
        {ev::ScriptSound{1u, INSTRUCTIONS_SCRIPT_ID, 2, 0x45}},
        {ev::ScriptSound{1u, INSTRUCTIONS_SCRIPT_ID, 2, 0x0010FFFF}},
        {ev::ScriptSound{std::nullopt, INSTRUCTIONS_SCRIPT_ID, 3, 0x46}},
    };
    EXPECT_EQ(rig.events, want);
    EXPECT_EQ(rig.player.streams[0].role, ROLE_SOUND);
    // A sound writes its third argument into the bind stamp: the 1 left by the actor on frame 0 is
    // replaced by the default 0 here, and stream 3 gets 9.
    EXPECT_EQ(rig.player.streams[0].bind_stamp, 0);
    EXPECT_EQ(rig.player.streams[0].watch, 0x42u);
    EXPECT_EQ(rig.player.streams[2].watch, std::nullopt);  // low 20 bits 0xFFFF: nothing to watch
    EXPECT_EQ(rig.player.streams[3].bind_stamp, 9);
    EXPECT_EQ(rig.player.streams[2].watch_stamp, 1);
}

// With the flag set, the stop raises its event and clears the stream's role. Without it the
// instruction has no effect: only the sound's own event is there and the role stays.
TEST(ScriptInstructions, StopSoundsWhenTheWatchedSoundHasItsFlag) {
    for (const bool flag : {true, false}) {
        ScriptRig rig;
        rig.world.sound_flags[0x42] = flag;
        rig.add(INSTRUCTIONS_SCRIPT_ID, script_of(100, {ScriptAsm{}.sound(0x42).stop_sounds()}));
        rig.start(INSTRUCTIONS_SCRIPT_ID);
        rig.tick();
        EXPECT_EQ(rig.events.size(), flag ? 2u : 1u);
        EXPECT_EQ(rig.player.streams[0].role, flag ? ROLE_NONE : ROLE_SOUND);
        if (flag) {
            EXPECT_EQ(rig.events[1], (ScriptEvent{ev::StopScriptSounds{INSTRUCTIONS_SCRIPT_ID, 0}}));
        }
    }
}

TEST(ScriptInstructions, AnimatedObjectStartsAtItsClampedStartFrame) {
    struct Row {
        std::uint32_t start;
        std::optional<std::uint16_t> frames;
        float f;
    };
    // The start frame is held between 1 and the frame count, and the lower bound wins: 30 of 20
    // frames gives 20, 0 gives 1, and a count of zero or an unknown object gives 1 whatever was
    // asked for.
    const Row rows[] = {{0, 20, 1.0f}, {30, 20, 20.0f}, {5, 20, 5.0f}, {30, 0, 1.0f}, {30, std::nullopt, 1.0f}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.start);
        ScriptRig rig;
        if (row.frames) rig.world.frames[0x77] = *row.frames;
        rig.add(INSTRUCTIONS_SCRIPT_ID, script_of(100, {ScriptAsm{}.wait(3).anim(0x77, 0x55, row.start).wait(99)}));
        rig.start(INSTRUCTIONS_SCRIPT_ID);
        rig.player.base_matrix[3] = {1, 2, 3, 1};
        // The fourth tick plays frame 3, where the wait ends, so anim_start is 3. The base matrix
        // has to be set before that, since the entity takes it over when it is bound.
        for (int t = 0; t < 4; ++t) rig.tick();
        Mat4 base = IDENTITY_MATRIX;
        base[3] = {1, 2, 3, 1};
        ASSERT_EQ(rig.scene.entities.size(), 1u);
        const AnimEntity* a = rig.scene.entities[0].get<AnimEntity>();
        EXPECT_EQ(a->base_matrix, base);
        EXPECT_EQ(rig.player.streams[0].anim_frames, row.f);
        EXPECT_EQ(rig.player.streams[0].anim_start, 3.0f);
        EXPECT_EQ(rig.player.streams[0].role, ROLE_ANIM);
    }
}

TEST(ScriptInstructions, ReleasesKeepEntitiesAtTheLoopPointOnlyWhenBoundOnFrameZero) {
    // 9 and 29 keep what they bound on frame 0 while looping at or past the end.
    struct Row {
        const char* name;
        std::uint8_t state;
        std::uint16_t length;
        bool released;
    };
    // Both releases run on frame 3. A length of 2 puts that frame past the end and a length of 10
    // puts it before, so only the last row is both looping and at or beyond its end.
    const Row rows[] = {
        {"not looping", STATE_PLAYING, 2, true},
        {"looping before the end", STATE_PLAYING | STATE_LOOPING, 10, true},
        {"looping at the end", STATE_PLAYING | STATE_LOOPING, 2, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptRig rig;
        rig.add(INSTRUCTIONS_SCRIPT_ID + 1, script_of(100, {ScriptAsm{}.wait(99)}));
        rig.add(INSTRUCTIONS_SCRIPT_ID,
                script_of(row.length, {ScriptAsm{}.actor(1, 2).wait(3).release_actor(),
                                       ScriptAsm{}.nested(INSTRUCTIONS_SCRIPT_ID + 1).wait(3).release_nested()}));
        rig.start(INSTRUCTIONS_SCRIPT_ID, row.state);
        for (int t = 0; t < 4; ++t) rig.tick();
        EXPECT_EQ(rig.player.streams[0].entity.has_value(), !row.released);
        EXPECT_EQ(rig.player.streams[1].sub_player.has_value(), !row.released);
        EXPECT_EQ(rig.scene.entities[0].kind(), row.released ? ScriptEntity::FREE : 0);
        // A released sub-player leaves an empty slot behind; the list does not shrink, just as a
        // released entity turns FREE in place.
        EXPECT_EQ(rig.subs.size(), 1u);
        EXPECT_EQ(rig.subs[0].has_value(), !row.released);
    }
}

// The cursor already stands behind the 8-byte instruction and the stream is stamped as if bound,
// but nothing more of it runs in this tick. The next tick carries on with the line, so an unknown
// id costs one tick and doesn't block the stream.
TEST(ScriptInstructions, UnknownNestedScriptHoldsTheStreamForThePass) {
    ScriptRig rig;
    rig.add(INSTRUCTIONS_SCRIPT_ID, script_of(100, {ScriptAsm{}.nested(0xDEAD).line(1, 1)}));
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    EXPECT_TRUE(rig.tick().empty());
    EXPECT_EQ(rig.player.streams[0].cursor, 8u);
    EXPECT_EQ(rig.player.streams[0].bind_stamp, 1);
    EXPECT_EQ(rig.tags(), std::vector<std::uint32_t>{});
    EXPECT_EQ(rig.tick().size(), 1u);
}

// Each new sub-player runs in the same tick that binds it, so the whole chain is built at once:
// the outer player and 16 nested ones raise 17 lines. Slots are filled in nesting order, which is
// why the depth is the index plus one.
TEST(ScriptInstructions, SelfNestingScriptStopsAtSixteenLevels) {
    ScriptRig rig;
    rig.add(INSTRUCTIONS_SCRIPT_ID, script_of(100, {ScriptAsm{}.line(1, 0).nested(INSTRUCTIONS_SCRIPT_ID).wait(99)}));
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    rig.tick();
    ASSERT_EQ(rig.subs.size(), MAX_SUB_PLAYER_DEPTH);
    for (std::size_t i = 0; i < rig.subs.size(); ++i) {
        ASSERT_TRUE(rig.subs[i]);
        EXPECT_EQ(rig.subs[i]->depth, i + 1);
    }
    EXPECT_EQ(rig.events.size(), 17u);                   // one line per level
    EXPECT_EQ(rig.subs.back()->streams[0].cursor, 16u);  // the deepest one holds on the nested script
    // The deepest stream has its cursor past the nested instruction, so another tick does not try
    // to go a level further.
    rig.tick();
    EXPECT_EQ(rig.subs.size(), MAX_SUB_PLAYER_DEPTH);
}

TEST(ScriptInstructions, FullListsRefuseNewBindingsAndSayItOnce) {
    // Slots are never reused, so a script that keeps rebinding would grow the
    // lists without end: at their limits the stream stays unbound instead.
    ScriptRig rig;
    rig.add(INSTRUCTIONS_SCRIPT_ID, script_of(100, {ScriptAsm{}.actor(5, 0x10).wait(99), ScriptAsm{}.point(1).wait(99),
                                                    ScriptAsm{}.nested(INSTRUCTIONS_SCRIPT_ID + 1).line(1, 1)}));
    rig.add(INSTRUCTIONS_SCRIPT_ID + 1, script_of(100, {ScriptAsm{}.wait(99)}));
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    rig.scene.entities.resize(MAX_SCRIPT_ENTITIES);
    rig.subs.resize(MAX_SUB_PLAYERS);
    // Capturing has to start before the tick that prints. All three bindings are refused in that
    // tick, yet one message is expected, and it names the entity list because the actor comes
    // first.
    testing::internal::CaptureStderr();
    rig.tick();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, "[script] the script entity list is full (16384 entries): new bindings are refused\n");
    EXPECT_EQ(rig.scene.entities.size(), MAX_SCRIPT_ENTITIES);
    EXPECT_EQ(rig.subs.size(), MAX_SUB_PLAYERS);
    EXPECT_FALSE(rig.player.streams[0].entity.has_value());
    EXPECT_FALSE(rig.player.streams[1].entity.has_value());
    EXPECT_FALSE(rig.player.streams[2].sub_player.has_value());
    EXPECT_EQ(rig.scene.refused_bindings, 3u);
    EXPECT_TRUE(rig.tags().empty());  // the nested script's stream holds for the pass, as for an unknown one

    // One slot freed at the end of each list: the next bindings take them.
    rig.scene.entities.pop_back();
    rig.subs.pop_back();
    // The player is emptied before it starts again, while the scene and the sub-player list keep
    // their size, one below the limit.
    rig.player = {};
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    rig.tick();
    // The actor's stream runs first and takes the last free entity slot, so the point is refused
    // again. Sub-players have a list of their own, where the nested script still finds room.
    EXPECT_EQ(rig.player.streams[0].entity, MAX_SCRIPT_ENTITIES - 1);
    EXPECT_FALSE(rig.player.streams[1].entity.has_value());
    EXPECT_EQ(rig.player.streams[2].sub_player, MAX_SUB_PLAYERS - 1);
}

TEST(ScriptInstructions, NestedWorkOfATickIsBoundedAndSaidOnce) {
    // Sub-players always loop: a stream of one that is past its end point
    // runs 64 times in each pass, each run raising its line (but the first of
    // the second tick, which starts on the end point). Eight such sub-players
    // of eight streams would run 8 x 8 x 64 = 4096 streams in one tick; their
    // budget of 62 x 64 = 3968 passes and runs pays seven of them whole
    // (1 + 512 each) and the eighth's pass and 376 runs (5 x 64 + 56).
    ScriptRig rig;
    rig.add(INSTRUCTIONS_SCRIPT_ID + 1, script_of(100, std::vector<ScriptAsm>(8, ScriptAsm{}.line(1, 0).end(0)), {}, 50));
    rig.add(INSTRUCTIONS_SCRIPT_ID,
            script_of(100, std::vector<ScriptAsm>(8, ScriptAsm{}.nested(INSTRUCTIONS_SCRIPT_ID + 1).wait(999))));
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    testing::internal::CaptureStderr();
    EXPECT_EQ(rig.tick().size(), 8u * 8u);  // each stream stops on its end point at frame 0
    // The subtracted part is the first run of each stream, which raises no line: 8 streams in each
    // of the seven whole sub-players and the 6 that got to run in the eighth. That makes 3584 +
    // 376 - 62 = 3898 lines.
    EXPECT_EQ(rig.tick().size(), 7u * 512u + 376u - (7u * 8u + 6u));
    EXPECT_EQ(rig.tick().size(), 7u * 512u + 376u);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              fmt::format("[script] script {:08x} nested at level 1 ran out of the tick's work for nested scripts: the "
                          "rest of the tick's nested streams wait for the next tick\n",
                          INSTRUCTIONS_SCRIPT_ID + 1));
    // The eighth sub-player has its sixth stream stopped after 56 runs and its last two not run at
    // all, three streams for each of the two cut ticks. The first tick needs only 8 x (1 + 8) = 72
    // and stays within the budget.
    EXPECT_EQ(rig.scene.cut_nested_runs, 2u * 3u);  // per tick, the last sub-player's last three streams
    EXPECT_TRUE(rig.player.streams[7].sub_player.has_value());
}

// The event carries the negated operand of the fade, so 12 becomes -12 and -1 becomes 1. The two
// bare opcodes raise nothing and don't stop the stream, as the fade behind them still arrives.
TEST(ScriptInstructions, FadeLinePointAndMarkEnd) {
    ScriptRig rig;
    rig.add(INSTRUCTIONS_SCRIPT_ID,
            script_of(100, {ScriptAsm{}.fade(12.0f).line(0x99, 40).point(5, 3).op(8).op(0xFF).fade(-1.0f)}));
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    rig.tick();
    EXPECT_EQ(rig.events,
              (std::vector<ScriptEvent>{{ev::Fade{-12.0f, 0, 0}}, {ev::Line{0x99, 40}}, {ev::Fade{1.0f, 0, 0}}}));
    EXPECT_EQ(rig.scene.entities, (std::vector<ScriptEntity>{{PointEntity{
                                      5, {0xFF, 2, 3}, 0, INSTRUCTIONS_SCRIPT_ID, 0, 0.0f, 0.0f, 0.0f, 255.0f}}}));
    EXPECT_EQ(rig.player.streams[0].parent, 3);
    EXPECT_EQ(rig.player.streams[0].role, ROLE_POINT);
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    // The skip is set after start() and before the tick, so the same code now runs with the skip
    // under way: both fades are dropped and the line still comes through.
    rig.player.skip = SKIP_STARTED;
    rig.tick();
    EXPECT_EQ(rig.tags(), std::vector<std::uint32_t>{17});  // no fades once the skip started
}

TEST(ScriptInstructions, TruncatedInstructionEndsTheStream) {
    ScriptRig rig;
    rig.add(INSTRUCTIONS_SCRIPT_ID,
            script_of(100, {ScriptAsm{}.line(1, 1).raw({19, 0, 0}), ScriptAsm{}.actor(1, 2, {}, {}, false, 3)}));
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    rig.tick();
    EXPECT_EQ(rig.player.streams[0].cursor, std::nullopt);
    // The list runs past the code: the actor is bound, then the cursor lies past the end.
    EXPECT_EQ(rig.scene.entities.size(), 1u);
    EXPECT_EQ(rig.player.streams[1].cursor, std::nullopt);
}

TEST(ScriptInstructions, IndicesOutsideTheirListsSkipTheStep) {
    ScriptRig rig;
    // Each index planted below points outside its list, and the tick has to pass over it without
    // reading there or growing the list.
    test::ScriptFile f = script_of(100, {ScriptAsm{}.actor(1, 2).wait(2).release_actor()});
    f.keys = {test::ScriptKey{}};
    f.streams[0].first_key = f.streams[0].last_key = 0;
    rig.add(INSTRUCTIONS_SCRIPT_ID, f);
    rig.start(INSTRUCTIONS_SCRIPT_ID);
    rig.player.streams[0].entity = 99;  // bound to an entity the scene does not hold
    // The type matches the one in the actor instruction, so the stream goes for a refill in place
    // of entity 99. That step is skipped and no new entity is appended instead, which is why the
    // list is still empty at the end.
    rig.player.streams[0].entity_type = 2;
    rig.player.streams[0].role = ROLE_ACTOR;
    rig.player.streams.push_back({});  // a stream the script does not have
    rig.player.streams.back().sub_player = 5;
    rig.player.streams.back().role = ROLE_SUB_PLAYER;
    rig.player.pending_flag_sets = {{99, 1}};
    // The third tick plays frame 2, where the release runs and clears the stream's binding
    // although there is no entity to free.
    for (int t = 0; t < 3; ++t) rig.tick();
    EXPECT_TRUE(rig.scene.entities.empty());
    EXPECT_EQ(rig.player.streams[0].entity, std::nullopt);  // released all the same
    EXPECT_EQ(rig.player.time, 3.0f);
    std::vector<ScriptEvent> evs;
    // Finishing also meets the surplus stream and its sub-player 5 in an empty list, and raises
    // nothing for them.
    finish_player(rig.player, rig.subs, rig.scene, evs);
    EXPECT_TRUE(evs.empty());
}

}  // namespace
}  // namespace gw::script

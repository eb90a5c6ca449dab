// Doors, sound events, channels and the random generator run together the way
// the guards' tick drives them, frame by frame.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/channels.hpp"
#include "core/rng.hpp"
#include "game/objects/doors.hpp"
#include "game/objects/sound_events.hpp"
#include "support/game/objects/door_kit.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::objects {
namespace {

namespace tag = test::door_tag;

// The door part of one tick, then the frame's audio step. A voice plays for
// ten frames.
struct DoorRun {
    Level level;
    std::vector<std::vector<std::uint8_t>> blocks;
    std::vector<Placement> placements;
    Doors doors;
    Channels channels;
    SoundEvents events;
    std::uint32_t frame = 0;
    std::vector<std::string> stream;  // starts and stops, with their frames

    // Key paths carry their own positions, so block 0 swings at the origin and block 1 at x = 4. A
    // spec that names block 1 should be placed there too. The open channels are set from the built
    // doors, before the first tick.
    explicit DoorRun(const std::vector<test::DoorSpec>& specs) {
        level = test::door_level(specs.size());
        blocks = {test::key_block(test::swing_keys({0, 0, 0})), test::key_block(test::one_way_keys({4, 0, 0}))};
        for (const test::DoorSpec& s : specs) placements.push_back(test::door_placement(s));
        doors = Doors::build(placements, blocks, level, 0);
        doors.set_open_channels(channels, 0);
    }

    // Only queues the sounds. They become start commands when the next `build_commands` runs, so a
    // sound played between two ticks is heard in the later one.
    void play(const std::vector<DoorSound>& sounds) {
        for (const DoorSound& s : sounds) events.play_at(s.id, s.position);
    }

    // The order matters: channels are snapshotted and group states reset before any door ticks,
    // contacts are handled once every door has ticked, and the groups are synced last, which also
    // clears the busy bits. `frame` goes up first, so the first tick is frame 1.
    void tick(std::span<const NearActor> near, std::span<const DoorActor> actors) {
        ++frame;
        doors.snapshot_channels(channels);
        doors.reset_group_state();
        for (std::size_t d = 0; d < doors.doors.size(); ++d) play(doors.tick_door(d, channels, near, frame));
        play(doors.step(actors, channels, frame, std::nullopt));
        doors.sync_groups();
        // Leaves only this frame's commands in the list, which `hash_door_state` reads after the
        // tick.
        events.commands.clear();
        const Vec3 at = near.empty() ? Vec3{} : near.front().position;
        // Handles count from 1 and index the voice list from 0. A voice is reported as playing
        // until its age reaches 10, so one started in frame 21 stops in frame 31.
        events.build_commands({}, {at, Vec3{1, 0, 0}, Vec3{0, 1, 0}, Vec3{0, 0, 1}},
                              [&](std::uint32_t h) { return events.voices[h - 1]->age < 10; });
        for (const SoundCommand& c : events.commands)
            if (c.kind == SoundCommand::Kind::Start || c.kind == SoundCommand::Kind::Stop)
                stream.push_back(fmt::format("f{} {}", frame, c.describe()));
    }
};

// Block 0 holds three keys, and `key_count` has to agree with it or the door would not follow its
// path.
test::DoorSpec two_way_door() {
    test::DoorSpec s;
    s.tags = {{tag::KIND, 0}, {tag::SND_OPEN, 40}, {tag::SND_CLOSE, 41}, {tag::CH_OPEN, 12}};
    s.key_count = 3;
    s.block = 0;
    return s;
}

// A capsule reaching 0.5 above and below `to`, with the touch flag set and no push, which is how
// the door code tells the player from a guard.
DoorActor player_at(Vec3 from, Vec3 to) {
    return {from, to, 0.3f, {to.x, to.y + 0.5f, to.z}, {to.x, to.y - 0.5f, to.z}, 0.3f, to, 1, 0};
}

TEST(DoorScenario, APlayerWalksThroughATwoWayDoor) {
    DoorRun run({two_way_door()});
    const Door& door = run.doors.doors[0];
    Vec3 player{0.5f, 1.0f, 3.0f};
    // Passes the move as a segment from the old position to the new one, so the contact step sees
    // the path and not just its end.
    auto step_to = [&](Vec3 to) {
        const DoorActor a = player_at(player, to);
        player = to;
        const NearActor near{player, 0.4f, 0};
        run.tick(std::span(&near, 1), std::span(&a, 1));
    };
    // Up to the door from +z, then the player opens it.
    for (int i = 1; i <= 20; ++i) step_to({0.5f, 1.0f, 3.0f - 0.11f * static_cast<float>(i)});
    std::vector<DoorSound> used;
    // Called between ticks 20 and 21, so the opening sound starts in frame 21. The player is at z
    // = 3 - 20 · 0.11 = 0.8, on the +z side, which makes the door take its swing direction
    // unchanged.
    EXPECT_TRUE(run.doors.react(0, player, false, run.channels, run.frame, used));
    run.play(used);
    EXPECT_EQ(door.dir, door.swing);
    // Through, and away on the far side.
    std::uint32_t opened = 0;
    for (int i = 1; i <= 40; ++i) {
        step_to({0.5f, 1.0f, 0.8f - 0.095f * static_cast<float>(i)});
        if (opened == 0 && door.state == DOOR_OPEN) opened = run.frame;
    }
    // The panel swung away from the side it was opened from.
    EXPECT_LT(transform_point(door.transform, door.local_centre).z, -0.4f);
    EXPECT_EQ(run.channels.value(12), 1);
    std::uint32_t closing = 0;
    // The frame bound ends the loop if the door never closes, and the check below then fails
    // instead of the test hanging. The 360 ticks count from the arrival at open although the
    // player was still in the doorway then, so somebody near does not hold the timer back.
    while (closing == 0 && run.frame < 1000) {
        step_to(player);
        if (door.state == DOOR_CLOSING) closing = run.frame;
    }
    EXPECT_EQ(closing - opened, 360u);
    // Two ticks into the closing the player steps back into its path: it opens again.
    step_to(player);
    step_to({0.5f, 1.0f, -0.6f});
    EXPECT_EQ(door.state, DOOR_OPENING);
    // Moves the player out of the way again, so that the second closing runs to its end
    // undisturbed.
    for (int i = 0; i < 3; ++i) step_to({0.5f, 1.0f, -3.0f});
    std::uint32_t reopened = 0, closed = 0;
    while (closed == 0 && run.frame < 2000) {
        step_to(player);
        if (reopened == 0 && door.state == DOOR_OPEN) reopened = run.frame;
        if (door.state == DOOR_CLOSED) closed = run.frame;
    }
    // Exact on purpose: a closing two-way door is set onto its middle key and does not stop a
    // rounding error beside it.
    EXPECT_EQ(door.pos01, 0.5f);
    EXPECT_EQ(run.channels.value(12), 0);
    // Each voice gets a new handle while the voice list is short of 256.
    const std::vector<std::string> expected{
        "f21 start #1 sound 0x28 positional 1 at (0,0,0) range none",
        "f31 stop #1",
        "f388 start #2 sound 0x29 positional 1 at (0,0,0) range none",
        "f390 start #3 sound 0x28 positional 1 at (0,0,0) range none",
        "f398 stop #2",
        "f400 stop #3",
        "f754 start #4 sound 0x29 positional 1 at (0,0,0) range none",
    };
    // The run ends in frame 759, before voice 4 is ten frames old, so there is no fourth stop.
    EXPECT_EQ(run.stream, expected);
    // Open after seven ticks of 0.5/7; closing 360 ticks after each arrival at open.
    EXPECT_EQ(fmt::format("{} {} {} {}", opened, closing, reopened, closed), "28 388 394 759");
}

// Feeds one frame's results into the running hash. The order of the fields is part of the expected
// value, so adding, dropping or moving one changes the hash even when the doors behave the same.
void hash_door_state(test::StateHasher& h, const DoorRun& run, const Rng& rng) {
    for (const SoundCommand& c : run.events.commands) {
        h.add(static_cast<std::uint8_t>(c.kind)).add(c.handle).add(c.sound).add(c.positional).add(c.position);
        // The flag goes in first, so a command without a range hashes differently from one with
        // it.
        h.add(c.range.has_value());
        if (c.range) h.add(c.range->near_distance).add(c.range->far_distance);
    }
    for (const Door& d : run.doors.doors) {
        h.add(d.state).add(d.pos01).add(d.dir).add(d.cooldown).add(d.open_timer).add(d.flags).add(d.appr);
        h.add(d.ch_lock).add(d.touched);
        for (const auto& r : d.transform) h.add(r);
    }
    h.add(static_cast<std::uint64_t>(run.doors.messages.size()));
    h.add(run.channels.values).add(run.channels.set_frames);
    h.add(rng.draws).add(rng.a).add(rng.b);
}

// A thousand frames of a player on a loop, three guards wandering at random,
// channels raised and cleared, and doors used now and then. The hash is the
// same in every build, optimised or not.
TEST(DoorScenario, AScriptedThousandFramesHashAlike) {
    // Puts the kind ahead of the other tags and derives key count and position from the block, so
    // the three can't disagree.
    auto door = [](std::uint32_t kind, std::uint16_t block, std::vector<PlacementParam> tags) {
        test::DoorSpec s;
        s.tags = std::move(tags);
        s.tags.insert(s.tags.begin(), {tag::KIND, kind});
        s.key_count = block == 0 ? 3 : 2;
        s.block = block;
        s.position = block == 0 ? Vec3{0, 0, 0} : Vec3{4, 0, 0};
        return s;
    };
    // Between them the doors cover a two-way door with an open channel, a group of two, a door
    // behind a lock channel that also minds the opener's side, and a locked door driven by channel
    // 30.
    DoorRun run({door(0, 0, {{tag::CH_OPEN, 12}, {tag::SND_OPEN, 40}, {tag::SND_CLOSE, 41}}),
                 door(1, 1, {{tag::GROUP, 3}, {tag::SND_OPEN, 50}, {tag::SND_CLOSE, 51}}),
                 door(2, 1, {{tag::GROUP, 3}}),
                 door(1, 1, {{tag::CH_LOCK, 20}, {tag::SND_LOCKED, 52}, {tag::APPROACH, 1}}),
                 door(2, 0, {{tag::CH_OPEN, 30}, {tag::FLAGS, 0x01}, {tag::LOCKED, 1}})});
    Rng rng = Rng::for_level(0);
    std::array<Vec3, 4> at{Vec3{0.5f, 1, 3}, Vec3{4.5f, 1, 2}, Vec3{-2, 1, -2}, Vec3{5, 1, -1}};
    // The coin is the first draw from the generator, ahead of those in the loop.
    std::array<std::uint8_t, 4> push{0, static_cast<std::uint8_t>(rng.coin()), 1, 0};
    test::StateHasher hash;
    for (std::uint32_t frame = 1; frame <= 1000; ++frame) {
        std::array<Vec3, 4> from = at;
        const float angle = static_cast<float>(frame) * 0.02f;
        // The `console_` functions stand in for the standard ones, whose last bits may differ
        // between libraries and would change the hash. At 0.02 a frame one loop takes about 314
        // frames.
        at[0] = {2.0f + 2.5f * console_cos(angle), 1, 3.0f * console_sin(angle)};
        for (std::size_t g = 1; g < 4; ++g) {
            // x is drawn before z for each guard. Swapping the two lines would hand out the same
            // random numbers differently and change the hash.
            at[g].x = std::clamp(at[g].x + rng.range(0.2f, 0.1f), -3.0f, 7.0f);
            at[g].z = std::clamp(at[g].z + rng.centered(0.2f), -3.0f, 3.0f);
        }
        if (frame == 100) run.channels.set(30, 1, frame);
        // Raises the lock channel of door 3, which accounts for the single message counted at the
        // end.
        if (frame == 300) run.channels.set(20, 1, frame);
        if (frame == 500) run.channels.set(30, 0, frame);
        std::vector<NearActor> near;
        std::vector<DoorActor> actors;
        for (std::size_t a = 0; a < 4; ++a) {
            // Actor 2 carries the mark that keeps it from counting as near. Only actor 0 has the
            // touch flag, while the others count through `push`.
            near.push_back({at[a], 0.4f, static_cast<std::uint8_t>(a == 2 ? 1 : 0)});
            DoorActor d = player_at(from[a], at[a]);
            d.touch = a == 0 ? 1 : 0;
            d.push = push[a];
            actors.push_back(d);
        }
        std::vector<DoorSound> used;
        // Walks through the doors in turn: frame 97 uses door 1, frame 194 door 2, and frame 485
        // door 0 again. The two uses never share a frame, as 97 and 50 first meet at 4850.
        if (frame % 97 == 0) run.doors.react(frame / 97 % 5, at[0], false, run.channels, frame, used);
        if (frame % 50 == 0) run.doors.react(frame / 50 % 5, at[1], true, run.channels, frame, used);
        run.play(used);
        // Raises `run.frame` to the loop's `frame`, so the reactions above already carried the
        // number of this tick.
        run.tick(near, actors);
        hash_door_state(hash, run, rng);
    }
    // One draw for the coin and two for each of three guards in 1000 frames: 1 + 6000. The door
    // code draws nothing itself.
    EXPECT_EQ(rng.draws, 6001u);
    EXPECT_EQ(fmt::format("{} {}", run.stream.size(), run.doors.messages.size()), "65 1");
    EXPECT_EQ(fmt::format("{:016x}", hash.value()), "25172f2945c21178");
}

}  // namespace
}  // namespace gw::objects

// Six hundred ticks of a level whose tail has work every tick: eight guards,
// two spawners bringing guards in and out, messages and speech, subtitles,
// channel sound emitters, respawning pick-ups and the statistics.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "core/state_hash.hpp"
#include "game/tick/placed_at.hpp"
#include "game/tick/spawners.hpp"
#include "game/tick/tail.hpp"
#include "game/tick/tick.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

// SpawnerScript tells its two spawners apart by placement alone. TailLevel must give spawner 0
// this value and spawner 1 another one, since whatever does not match takes the guard 7 branch.
constexpr std::uint64_t FIRST_SPAWNER_PLACEMENT = 100;

// Spawner 0 brings guard 6 in every 50 ticks; spawner 1 takes guard 7 out
// and brings it back in turns every 75 ticks. Each asks for its line every 100.
class SpawnerScript : public GuardSetup {
public:
    SpawnResult spawner_tick(Spawner& s, const SpawnerContext& c) override {
        const bool first = s.placement == FIRST_SPAWNER_PLACEMENT;
        if (c.frame % 100 == 0) {
            s.speech_flag = 1;
            s.speech_line = first ? 0 : 1;
        }
        if (first) {
            if (c.frame % 50 == 0) return {SpawnResult::Kind::Spawn, 6, {}};
            return {};
        }
        if (c.frame % 75 != 0) return {};
        // The turn is read from guard 7 itself, not from a counter, so the sequence also depends
        // on the earlier Remove and Spawn results having taken effect.
        if (c.guards[7].in_play != 0) return {SpawnResult::Kind::Remove, 0, {7}};
        return {SpawnResult::Kind::Spawn, 7, {}};
    }
};

// Owns the tables that level->refs points to. The refs hold the addresses of these members, so a
// TailLevel has to stay where it was built: a move would leave the pointers on the old object.
struct TailLevel {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    std::vector<SoundRow> sounds = std::vector<SoundRow>(1200);
    std::vector<SpeechLine> lines{{400, 0, 90}, {401, 0, 0}, {402, 0, 30}, {0xFFFF, 0, 10}};
    SpawnerScript script;
    Drones d;

    TailLevel() {
        // The rows vary by index so that the speech lines meet different noise settings. Sound 400
        // gets outer range 10 + 400 % 7 = 11 and a set fifth field; sound 401 gets 12 and a clear
        // one. 1200 rows also cover the alarm sound 1095.
        for (std::size_t i = 0; i < sounds.size(); ++i)
            sounds[i] = {0,
                         5.0f,
                         10.0f + static_cast<float>(i % 7),
                         1.0f,
                         static_cast<std::uint8_t>(i % 5 == 0),
                         static_cast<std::uint8_t>(i % 3 == 0)};
        level->refs.sounds = &sounds;
        level->refs.speech_lines = &lines;
        level->refs.setup = &script;
        d.guards = test::guard_line(8);
        d.guards[6].in_play = 0;
        // Perception 3 and group 2: aim error 3, values 1, 0 and 150, health 60.
        d.guards[7].placement_params = std::vector<PlacementParam>{{14, 3}, {15, 2}, {17, 0x10001}, {20, 0x20002}};
        d.tail.guard_classes.slots[2].groups[1] = {3, 1, 60, 0, 0, 0, 150, 0};
        d.tail.spawners.resize(2);
        d.tail.spawners[0].placement = FIRST_SPAWNER_PLACEMENT;
        d.tail.spawners[1].placement = 3;
        d.spawn_quota = std::vector<std::pair<std::uint32_t, std::uint32_t>>{{0, 20}};
        d.subtitles_on = 1;
        // Lengths are looked up by sound id, so the subtitled sounds 400, 401 and 1095 all lie
        // past these three entries.
        d.sound_lengths = {0.5f, 1.25f, 3.0f};
        // The set top bit makes the number negative, which lets the line show even with subtitles
        // off. The cast is needed because the literal does not fit a signed 32-bit value and
        // braces refuse narrowing.
        d.subtitle_sounds = {{21, 400}, {22, 401}, {static_cast<std::int32_t>(0x80000017u), 1095}};
        // Emitters 0 and 2 start on channel 10 and stop on 12; emitters 1 and 3 use 11 and 13.
        // Since between() drives 10, 11 and 12 but not 13, the second pair gets no stop signal
        // from it.
        for (std::uint16_t i = 0; i < 4; ++i) {
            objects::SoundEmitter e;
            e.position = {static_cast<float>(i), 0.0f, 1.0f};
            e.on_channel = static_cast<std::uint16_t>(10 + i % 2);
            e.off_channel = static_cast<std::uint16_t>(12 + i % 2);
            e.sound = static_cast<std::uint16_t>(300 + i);
            e.mode = static_cast<std::uint8_t>(i == 3);
            e.shared = static_cast<std::uint8_t>(i < 2);
            e.keep_on = static_cast<std::uint8_t>(i == 1);
            e.looping = static_cast<std::uint8_t>(i == 2);
            d.kind_f9.records.push_back(e);
        }
        for (std::uint16_t i = 0; i < 3; ++i) {
            Pickup p;
            const Vec3 at{0.3f * static_cast<float>(i), 0.0f, 0.0f};
            p.matrix = placed_at(at);
            p.prev_position = at;
            p.hold_offset = {0.0f, 0.25f, 0.0f};
            p.hold_radius = 0.4f;
            p.kind = static_cast<std::uint16_t>(i == 2 ? 6 : 3);
            p.weapon = 22;
            p.rounds = 10;
            p.pick_state = 1;
            p.respawn_units = static_cast<std::uint16_t>(i == 0 ? 0xFFFF : 1);
            d.pickups.push_back(p);
        }
        // Setting command 0 copies this preset into the current values; between() sends that
        // command at ticks 240 and 480.
        d.tail.settings.presets[0] = {1, {1, 2, 3, 4}};
    }

    // What the level's other code does between ticks.
    void between(std::uint32_t t) {
        // The first number is the receiver's index. At t = 80 guard 2 writes to guard 5; at t =
        // 200 the receiver is 8, one past the eight guards the level starts with.
        if (t % 40 == 0) d.guards[t / 40 % 8].direct_messages.push_back({(t / 40 + 3) % 9, 6});
        if (t % 23 == 0) d.guards[t % 8].speech_requests.push_back({t % 4, static_cast<std::uint8_t>(t % 2)});
        // The comma keeps both assignments under the condition: the partner index has a meaning
        // only together with the ended flag. At t = 31 guard 0 ends its talk with guard 7.
        if (t % 31 == 0) d.guards[(t + 1) % 8].conversation_ended = 1, d.guards[(t + 1) % 8].pair.index = t % 8;
        if (t % 17 == 0) d.alarm_noise_points.push_back({static_cast<float>(t % 5), 0.0f, 2.0f});
        if (t % 13 == 0) d.guards[t % 8].stat_flags[t % 3] = 1;
        d.guards[t % 8].stat_count += 1;
        // Channel 10 flips every 60 ticks and channel 11 every 90, so the emitters' start signals
        // drift against each other. Channel 12 is set for 19 ticks out of 200, from 181 to 199.
        d.channels.values[10] = static_cast<std::uint8_t>(t / 60 % 2);
        d.channels.values[11] = static_cast<std::uint8_t>(t / 90 % 2);
        d.channels.values[12] = static_cast<std::uint8_t>(t % 200 > 180);
        d.channels.values[105] = static_cast<std::uint8_t>(t > 300);
        // The three commands are a kind 0 or 1, then kind 2 with t in the high half, then kind 3
        // with t from bit 16 on. At t = 120 the batch begins with a reset, at 240 with the preset.
        if (t % 120 == 0)
            d.tail.setting_commands = {t / 120 % 2, std::uint64_t{2} | std::uint64_t{t} << 32, 3 | t << 16};
        if (t == 250) d.player_health.health = 0.0f;
        if (t == 400) d.player_health.health = 100.0f;
        // A kick of 2.0 fades by the step x * 0.9 - 0.05 and reaches zero after about 16 ticks, so
        // each kick starts from rest.
        d.blast_shake = t % 50 == 0 ? 2.0f : d.blast_shake;
    }
};

// Extends the general tick hash with the state of the tail. The order and width of the fields are
// part of the value, so adding, dropping or moving one changes the golden number even when the
// game behaves the same.
std::uint64_t hash_tail(const Drones& d) {
    StateHash h;
    h.u64(test::hash_tick_state(d));
    const TailStatistics& s = d.tail.statistics;
    h.u32(s.spotted);
    h.u32(s.guard_total);
    for (const std::uint32_t c : s.counters) h.u32(c);
    h.f32(s.player_health);
    h.u32(s.bonus_counter);
    h.u32(s.clock_elapsed);
    for (const std::uint16_t f : s.bonus_flags) h.u16(f);
    h.f32(d.blast_shake);
    h.u32(d.kind_f9.emitter_slot);
    h.count(d.kind_f9.records.size());
    for (const objects::SoundEmitter& e : d.kind_f9.records) h.u32(e.voice);
    for (const SubtitleLine& l : d.subtitle_queue) {
        h.u32(l.subtitle);
        h.u32(l.start);
        h.u32(l.end);
    }
    for (const Noise& n : d.noises) {
        h.u32(n.sound);
        h.f32(n.position.x);
        h.f32(n.outer);
    }
    for (const CuePlayed& c : d.cue_last_played) {
        h.u32(c.played);
        h.u32(c.tick);
    }
    for (const Pickup& p : d.pickups) {
        h.u8(p.pick_state);
        h.u8(p.gone);
        h.u32(p.respawn_left);
    }
    for (const Drone& g : d.guards) {
        h.u32(g.speaking);
        h.u32(g.last_speech_frame);
        h.u32(g.spawn_order);
        h.f32(g.near_range);
        h.f32(g.far_range);
        h.u32(g.idle_phase);
    }
    h.count(d.new_guards.size());
    h.count(d.pickup_takes.size());
    h.u32(d.tail.settings.current.active);
    for (const std::uint32_t v : d.tail.settings.current.values) h.u32(v);
    h.u32(d.statistics.guards_in_level);
    return h.value();
}

TEST(TailGolden, SixHundredTicksOfGuardsSpawnersSpeechEmittersAndPickups) {
    TailLevel f;
    // Copied after the level is set up, so the difference below counts just the draws made during
    // the ticks.
    const Rng start = f.d.rng;
    for (std::uint32_t t = 1; t <= 600; ++t) {
        // Inputs go in before the tick, so what between(t) writes is there for the tick that ends
        // with frame equal to t.
        f.between(t);
        f.d.tick(f.level->refs, f.level->view, nullptr);
    }
    EXPECT_EQ(f.d.frame, 600u);
    // The eight guards of the start plus the 11 counted in new_guards below.
    EXPECT_EQ(f.d.guards.size(), 19u);
    // The spawned guards' idle phases and perception draw; nothing else draws.
    EXPECT_EQ(f.d.rng.draws - start.draws, 80u);
    // On a mismatch the message prints the new hash in hexadecimal, ready to compare with the
    // constant.
    EXPECT_EQ(hash_tail(f.d), 0x38D26BEC0929C4E4u) << std::hex << hash_tail(f.d);
    // What the run went through.
    EXPECT_EQ(f.d.new_guards.size(), 11u);
    EXPECT_FALSE(f.d.subtitle_queue.empty());
    EXPECT_FALSE(f.d.noises.empty());
    EXPECT_GT(f.d.tail.statistics.guard_total, 0u);
    // Bonus flags start at channel 101, so index 4 is channel 105, which between() sets from tick
    // 301 on.
    EXPECT_EQ(f.d.tail.statistics.bonus_flags[4], 1);
}

}  // namespace
}  // namespace gw::ai

// Hearing, the channel-150 alarm, shouts, threats, pairing and the trigger
// activators of the last shared pass.
#include "game/ai/senses/hearing.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <tuple>

#include <fmt/format.h>

#include "game/ai/shared_services.hpp"
#include "game/objects/guard_scans.hpp"
#include "game/tick/tick_passes.hpp"
#include "support/game/ai/guard_kit.hpp"
#include "support/game/ai/states/fake_brain.hpp"
#include "support/game/console_sum_model.hpp"
#include "support/game/objects/use_path_kit.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// One level with its guards, ready for the shared pass. The refs point at the types and the brain
// inside this object, so it has to stay where it was built.
struct HearLevel {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    DroneTypes types = test::plain_property_types();
    test::FakeBrain brain;
    Drones d;

    explicit HearLevel(std::uint32_t level_id = 0x7000001) {
        level->refs.drone_types = &types;
        level->refs.state_handlers = &brain;
        level->refs.level_id = level_id;
        // State 0 takes the messages under test, so each delivery is one call.
        for (const DroneMsg m : {DroneMsg::SoundHeard, DroneMsg::ScriptSound21, DroneMsg::ScriptSound22,
                                 DroneMsg::Alarm, DroneMsg::PartnerAlert})
            brain.on(test::BrainRow(0, m));
        d.level_id = level_id;
        // The clock starts at 1000 and does not advance by itself; tests that need time to pass
        // move it by hand.
        d.frame_counter = 1000;
    }
    TickArgs args() const { return {level->refs, level->view, nullptr}; }
    // The returned reference lives in the guard vector, so the next add may move the guard away
    // from under it. Finish setting up one guard before adding another, or go through d.guards.
    Drone& add(Vec3 pos, bool hears = true) {
        d.guards.push_back(test::guard_at(pos, d.guards.size() + 1));
        d.guards.back().id = d.guards.size() - 1;
        // Property 31 is what makes a guard able to hear; without it noises pass the guard by.
        if (hears) test::set_property(d.guards.back(), 31);
        return d.guards.back();
    }
    // Depth-0 deliveries of message m, as (guard id) in order.
    std::vector<std::uint64_t> got(DroneMsg m) const {
        std::vector<std::uint64_t> out;
        for (const test::BrainCall& c : brain.calls())
            if (c.depth == 0 && c.hook == test::BrainHook::StateCode && c.msg == m) out.push_back(c.log_size);
        return out;
    }
    // The brain's log is not cleared between passes, so this is a running total and tests compare
    // it with the sum of the deliveries so far.
    std::size_t count(DroneMsg m) const { return got(m).size(); }
    // Replaces the list of noises, so those of an earlier call are not heard twice, and then runs
    // the pass once.
    void hear(std::vector<Noise> noises) {
        d.heard_noises = std::move(noises);
        hearing_and_activators(d, args());
    }
};

// The loudness comes before the radii here but last in the noise itself. The default id stands for
// an ordinary sound, unlike 0x248, which has rules of its own.
Noise noise(Vec3 at, float loudness, float inner = 2.0f, float outer = 10.0f, std::uint32_t id = 0x100) {
    return {id, at, inner, outer, loudness};
}

TEST(HearNoises, FallsOffBetweenTheRadiiAndStopsAtTheOuterOne) {
    struct Row {
        const char* name;
        Noise n;
        std::uint32_t level;
        float total;
        bool heard;
    };
    // Between the radii the loudness falls off in a straight line: at 6 m with radii 2 and 10 the
    // factor is (10 - 6) / (10 - 2) = 0.5, so 4 is heard as 2. Sound 0x248 counts as 10 up to its
    // outer radius whatever its own level. A total of 0 means that nothing was heard. For the last
    // row, the low 20 bits of 0x3300248 are 0x248.
    const Row rows[] = {
        {"inside the inner radius", noise({1, 0, 0}, 4), 1, 4.0f, true},
        {"at the outer radius it adds nothing", noise({10, 0, 0}, 4), 1, 0.0f, false},
        {"halfway", noise({6, 0, 0}, 4), 1, rtz_mul(console_sub(10.0f, 6.0f) / console_sub(10.0f, 2.0f), 4.0f), true},
        {"beyond the outer radius", noise({10.001f, 0, 0}, 4), 1, 0.0f, false},
        {"silent", noise({1, 0, 0}, 0), 1, 0.0f, false},
        {"the loud sound anywhere inside", noise({9.9f, 0, 0}, 1, 2, 10, 0x248), 1, 10.0f, true},
        {"the loud sound at its outer radius", noise({10, 0, 0}, 1, 2, 10, 0x248), 1, 0.0f, false},
        {"equal radii at the edge", noise({5, 0, 0}, 4, 5, 5), 1, 0.0f, false},
        {"equal radii inside", noise({4.9f, 0, 0}, 4, 5, 5), 1, 4.0f, true},
        {"0x11C is not heard on level 9", noise({1, 0, 0}, 4, 2, 10, 0x11D), 0x7000009, 0.0f, false},
        {"0x11C is heard elsewhere", noise({1, 0, 0}, 4, 2, 10, 0x11D), 0x7000003, 4.0f, true},
        {"the id is the low 20 bits", noise({9.9f, 0, 0}, 1, 2, 10, 0x3300248), 1, 10.0f, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Noise list[] = {row.n};
        const HeardSum s = hear_noises({0, 0, 0}, list, row.level);
        // Comparing bits catches an error in the last place. The finite check beside it covers
        // equal radii, where the fall-off would otherwise divide 0 by 0.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(s.total), std::bit_cast<std::uint32_t>(row.total));
        EXPECT_TRUE(std::isfinite(s.total));
        EXPECT_EQ(s.heard.has_value(), row.heard);
    }
}

// The distance squares, their sums, the fall-off and the running total all
// follow the console's rounding: checked against the MPFR model on random
// sound lists, every bit of the total and the sound taken as heard.
TEST(HearNoises, SumsMatchTheConsoleModelBitForBit) {
#if !defined(GW_HAVE_MPFR)
    GTEST_SKIP() << "MPFR is not installed";
#else
    test::ConsoleSumModel m;
    std::mt19937 rng(6140);
    std::uniform_real_distribution<float> coord(-12.0f, 12.0f), radius(0.5f, 15.0f), level(0.1f, 8.0f);
    int failures = 0;
    for (int trial = 0; trial < 20000 && failures < 10; ++trial) {
        const Vec3 listener{coord(rng), coord(rng) * 0.25f, coord(rng)};
        std::vector<Noise> list;
        for (int k = 0; k < 6; ++k) {
            const float a = radius(rng), b = radius(rng);
            // The smaller draw becomes the inner radius, so the fall-off has a sensible span. In
            // every seventh trial the last sound is the loud one.
            list.push_back(noise({coord(rng), coord(rng) * 0.25f, coord(rng)}, level(rng), std::min(a, b),
                                 std::max(a, b), k == 5 && trial % 7 == 0 ? 0x248 : 0x100));
        }
        float total = 0.0f, largest = 0.0f;
        std::optional<std::size_t> heard;
        for (std::size_t k = 0; k < list.size(); ++k) {
            const Noise& n = list[k];
            const float dx = n.position.x - listener.x, dy = n.position.y - listener.y, dz = n.position.z - listener.z;
            // The order (x² + y²) + z² matters: each step is rounded, so another grouping could
            // change the last bit.
            const float d2 = m.add(m.add(m.mul(dx, dx), m.mul(dy, dy)), m.mul(dz, dz));
            // A sound exactly at the outer radius is not skipped here; it goes on and gets a
            // factor of 0.
            if (d2 > m.mul(n.outer, n.outer)) continue;
            const float dist = std::sqrt(d2);
            const bool loud = n.sound == 0x248;
            // The loud sound has no fall-off: its inner radius is moved out to the outer one,
            // which gives a factor of 1 everywhere inside. Right at the edge the span is 0, and
            // the test below turns that into a factor of 0.
            const float inner = loud ? n.outer : n.inner;
            float f = 1.0f;
            if (!(dist < inner)) {
                const float span = m.sub(n.outer, inner);
                f = span == 0.0f ? 0.0f : m.sub(n.outer, dist) / span;
            }
            total = m.add(total, m.mul(f, loud ? 10.0f : n.level));
            // The sound taken as heard is the one that last raised the running total to a new
            // high, not the loudest by itself. A sound that adds nothing leaves the earlier choice
            // in place.
            if (total > largest) {
                heard = k;
                largest = total;
            }
        }
        const HeardSum got = hear_noises(listener, list, 0x7000001);
        if ((float_bits(got.total) != float_bits(total) || got.heard != heard) && ++failures <= 10)
            ADD_FAILURE() << fmt::format("trial {}: total {:#010x} want {:#010x}", trial, float_bits(got.total),
                                         float_bits(total));
    }
    EXPECT_EQ(failures, 0);
#endif
}

// Right at the outer radius the console's rounded squares decide, whatever
// the radius' size: noises a few units in the last place inside and outside
// it, in every direction, heard exactly when the console's sums put them in
// reach (the inner radius beyond the outer one, so every sound in reach counts).
TEST(HearNoises, AtTheOuterRadiusTheConsoleSumsDecide) {
    std::mt19937 rng(140);
    std::normal_distribution<float> dir(0.0f, 1.0f);
    int heard = 0, missed = 0;
    // The radii go from tiny to huge, yet their squares still fit a float: 1e18 squared is 1e36.
    for (const float outer : {1e-12f, 1e-8f, 0.3f, 10.0f, 4000.0f, 1e18f}) {
        for (int trial = 0; trial < 400; ++trial) {
            const Vec3 listener{dir(rng) * outer, dir(rng) * outer, dir(rng) * outer};
            Vec3 u{dir(rng), dir(rng), dir(rng)};
            const float len = std::sqrt(u.x * u.x + u.y * u.y + u.z * u.z);
            // The factor runs from 48 steps of 2^-20 below 1 to 48 steps above it, and trial 48
            // hits the radius exactly.
            const float reach = outer * (1.0f + static_cast<float>(trial % 97 - 48) * 0x1p-20f);
            const Vec3 at{listener.x + u.x / len * reach, listener.y + u.y / len * reach,
                          listener.z + u.z / len * reach};
            // The offsets are taken again from the rounded position, since that is what the
            // function under test gets to see; the intended reach is no longer exact at this
            // point.
            const float dx = at.x - listener.x, dy = at.y - listener.y, dz = at.z - listener.z;
            const bool in_reach =
                !(console_add(console_add(rtz_mul(dx, dx), rtz_mul(dy, dy)), rtz_mul(dz, dz)) > rtz_mul(outer, outer));
            // With the inner radius at twice the outer one the factor is 1 wherever the sound is
            // in reach, so being heard depends on the reach test alone.
            const Noise list[] = {noise(at, 1.0f, 2.0f * outer, outer)};
            const HeardSum s = hear_noises(listener, list, 0x7000001);
            EXPECT_EQ(s.heard.has_value(), in_reach) << fmt::format("outer {} reach {}", outer, reach);
            (in_reach ? heard : missed) += 1;
        }
    }
    // Both outcomes have to occur often, or the comparison would prove little.
    EXPECT_GT(heard, 500);
    EXPECT_GT(missed, 500);
}

TEST(Hearing, ALouderSoundIsTakenAtOnceAQuieterOneAfterSixtyTicks) {
    HearLevel h;
    h.add({0, 0, 0});
    h.hear({noise({1, 0, 0}, 5)});
    EXPECT_EQ(h.count(DroneMsg::SoundHeard), 1u);
    EXPECT_EQ(h.d.guards[0].last_heard_loudness, 5.0f);
    EXPECT_EQ(h.d.guards[0].sound_level, 5.0f);
    EXPECT_EQ(h.d.guards[0].alert, rtz_mul(5.0f, 0.01f));

    // A quieter sound needs more than 60 ticks since the last one taken: 1060 - 1000 is exactly 60
    // and fails, one tick later it is 61 and passes.
    h.d.frame_counter += 60;
    h.hear({noise({2, 0, 0}, 4)});
    EXPECT_EQ(h.count(DroneMsg::SoundHeard), 1u) << "60 ticks later is not yet later than 60";
    h.d.frame_counter += 1;
    h.hear({noise({2, 0, 0}, 4)});
    EXPECT_EQ(h.count(DroneMsg::SoundHeard), 2u);
    EXPECT_EQ(h.d.guards[0].last_heard_point, (Vec3{2, 0, 0}));

    // Two sounds of 3 add up to 6 and beat a last loudness of 5 at once; the heard point is the second.
    h.d.guards[0].last_heard_loudness = 5.0f;
    h.hear({noise({1, 0, 0}, 3), noise({0, 0, 1}, 3)});
    EXPECT_EQ(h.count(DroneMsg::SoundHeard), 3u);
    EXPECT_EQ(h.d.guards[0].last_heard_point, (Vec3{0, 0, 1}));
    EXPECT_EQ(h.d.guards[0].last_heard_loudness, 6.0f);
}

TEST(Hearing, EqualRadiiAtTheEdgeLeaveTheGuardAsItWas) {
    // Both noises end up with a span of 0 at the edge, the second because 0x248 moves its inner
    // radius outward. A division there would give a value that is not a number and spoil the
    // guard's alert for good.
    for (const Noise& n : {noise({5, 0, 0}, 4, 5, 5), noise({5, 0, 0}, 4, 1, 5, 0x248)}) {
        HearLevel h;
        h.add({0, 0, 0}).alert = 0.25f;
        h.hear({n});
        EXPECT_EQ(h.d.guards[0].alert, 0.25f);
        EXPECT_EQ(h.count(DroneMsg::SoundHeard), 0u);
    }
}

TEST(Hearing, OnlyGuardsThatCanHearDo) {
    struct Row {
        const char* name;
        bool property;
        std::uint8_t deaf, in_play, dead;
        std::uint32_t kind, weapon, level;
        bool hears;
    };
    // Each row after the first changes one condition of the listener. The last two share level
    // 0x7000007, where the held weapon decides: 80 counts as unarmed and 110 as armed.
    const Row rows[] = {
        {"a listener", true, 0, 1, 0, 0, 0, 1, true},
        {"without property 31", false, 0, 1, 0, 0, 0, 1, false},
        {"deaf", true, 1, 1, 0, 0, 0, 1, false},
        {"in play must be exactly 1", true, 0, 2, 0, 0, 0, 1, false},
        {"dead", true, 0, 1, 1, 0, 0, 1, false},
        {"a deaf kind", true, 0, 1, 0, 0x60007AC, 0, 1, false},
        {"unarmed on level 7", true, 0, 1, 0, 0, 80, 0x7000007, false},
        {"armed on level 7", true, 0, 1, 0, 0, 110, 0x7000007, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HearLevel h(row.level);
        Drone& g = h.add({0, 0, 0}, row.property);
        g.deaf = row.deaf;
        g.in_play = row.in_play;
        g.dead = row.dead;
        g.kind_id = row.kind;
        g.held_weapon = row.weapon;
        h.hear({noise({1, 0, 0}, 5)});
        // A guard that hears is stamped with the current tick, 1000 here; one that does not keeps
        // its old stamp.
        EXPECT_EQ(h.d.guards[0].last_heard_frame == h.d.frame_counter, row.hears);
    }
}

TEST(AlarmBroadcast, RepeatsEvery31TicksAndOnceOnLevel14) {
    for (const std::uint32_t level : {0x7000001u, 0x7000014u}) {
        SCOPED_TRACE(level);
        HearLevel h(level);
        h.add({0, 0, 0});
        h.add({1, 0, 0}).awake = 0;
        // The channel stays raised through the whole run, so the gaps between alarms come from the
        // pass itself and not from the channel.
        h.d.channels.values[150] = 1;
        std::vector<std::uint32_t> frames;
        for (std::uint32_t f = 1; f <= 70; ++f) {
            h.d.frame_counter = f;
            const std::size_t before = h.count(DroneMsg::Alarm);
            hearing_and_activators(h.d, h.args());
            if (h.count(DroneMsg::Alarm) != before) {
                EXPECT_EQ(h.count(DroneMsg::Alarm) - before, 1u) << "the dozing guard is not told";
                frames.push_back(f);
            }
        }
        // The first alarm comes at once, the next 31 ticks after it: 1, 32, 63, and 94 would lie
        // past the end of the loop. On level 0x7000014 a channel that stays raised does not repeat
        // it.
        const std::vector<std::uint32_t> want =
            level == 0x7000014u ? std::vector<std::uint32_t>{1} : std::vector<std::uint32_t>{1, 32, 63};
        EXPECT_EQ(frames, want);
    }
}

TEST(Shouts, AreAllTakenThenDeliveredInGuardOrder) {
    HearLevel h;
    // The guards stand 15 m apart. A shout carries to the neighbour but not over the 30 m to the
    // far end, so each of the two reaches two guards, the shouter among them.
    h.add({0, 0, 0}).pending_event = objects::PendingEvent{21, {0, 0, 0}};
    h.add({15, 0, 0});
    h.add({30, 0, 0}).pending_event = objects::PendingEvent{22, {30, 0, 0}};
    hearing_and_activators(h.d, h.args());
    std::vector<std::pair<std::uint8_t, DroneMsg>> got;
    for (const test::BrainCall& c : h.brain.calls())
        if (c.depth == 0 && c.hook == test::BrainHook::StateCode) got.emplace_back(0, c.msg);
    // Shout 21 reaches guards 0 and 1, then shout 22 guards 1 and 2.
    EXPECT_EQ(h.count(DroneMsg::ScriptSound21), 2u);
    EXPECT_EQ(h.count(DroneMsg::ScriptSound22), 2u);
    ASSERT_EQ(got.size(), 4u);
    // Entries 1 and 2 are the seam between the shouts: all of shout 21 is delivered before shout
    // 22 begins.
    EXPECT_EQ(got[1].second, DroneMsg::ScriptSound21);
    EXPECT_EQ(got[2].second, DroneMsg::ScriptSound22);
    for (const Drone& g : h.d.guards) EXPECT_FALSE(g.pending_event.has_value());
}

TEST(Threats, TakeTheNearestArmedGuardInSightAndTheArmedThreat) {
    HearLevel h;
    // This reference is used up before the next guard is added, and so are the two below.
    Drone& a = h.add({0, 0, 0});
    a.state = 29;
    test::set_property(a, 80);
    a.near_guard = 1;
    Drone& b = h.add({0, 0, 3});
    b.state = 30;
    b.held_weapon = 5;
    b.started = 1;                 // only a guard past its first update counts
    b.near_guard = 0;              // guard 0 is unarmed: no threat distance
    Drone& c = h.add({0, 0, -2});  // nearer, armed, but on the other team
    c.held_weapon = 5;
    c.started = 1;
    c.team = 2;
    hearing_and_activators(h.d, h.args());
    // Guard 2 is only 2 m away but on another team, so the armed guard at 3 m is taken.
    EXPECT_EQ(h.d.guards[0].near_guard_dist, 3.0f);
    EXPECT_EQ(h.d.guards[0].near_guard_min, 3.0f);
    EXPECT_EQ(h.d.guards[0].near_guard, 1);
    EXPECT_EQ(h.d.guards[1].near_guard_dist, objects::NO_ALLY_DISTANCE) << "guard 0 is unarmed";
    EXPECT_EQ(h.d.guards[1].near_guard_min, objects::NO_ALLY_DISTANCE);
    EXPECT_EQ(h.d.guards[1].near_guard, -1) << "beyond 10 and without property 80";
    // What counts is whether the other guard qualifies, not whether the two share a team. From z =
    // -2 to the armed guard at z = 3 it is 5 m.
    EXPECT_EQ(h.d.guards[2].near_guard_dist, 5.0f) << "its team does not matter to itself";

    // Without a world no guard is in sight of another.
    h.level->refs.world = nullptr;
    // The distance to the nearest ally needs a line of sight, hence a world. The distance to the
    // threat chosen earlier does not, and is taken before near_guard falls to -1.
    hearing_and_activators(h.d, h.args());
    EXPECT_EQ(h.d.guards[0].near_guard_dist, objects::NO_ALLY_DISTANCE);
    EXPECT_EQ(h.d.guards[0].near_guard_min, 3.0f) << "its threat is still measured";
    EXPECT_EQ(h.d.guards[0].near_guard, -1);
}

// Records the danger marks as (x, radius, mark) in the order they are made.
class MarkRecorder : public SharedPassServices {
public:
    struct Mark {
        float x, radius;
        std::uint16_t mark;
        bool operator==(const Mark&) const = default;
    };
    std::vector<Mark> marks;
    // Only records the call. The grid is left untouched, so the test sees the requests themselves
    // and not what they would do to the marks.
    void mark_danger(std::vector<std::vector<std::uint16_t>>&, const NavGraph*, Vec3 point, float radius,
                     std::uint16_t mark) override {
        marks.push_back({point.x, radius, mark});
    }
};

// The swept search answers what the pairwise scan answers, on crowds wider
// than the 20 m reach (so the sweep must stop at the right ally), on an
// integer grid (so equal distances are common and the lower index must win),
// behind a wall, with guards that do not qualify and with positions that are
// not numbers or infinite.
TEST(Threats, SweptAllySearchAgreesWithThePairwiseScan) {
    const auto world = test::walled_world(0.5f);
    std::mt19937 gen(91);
    std::uniform_int_distribution<int> x(-30, 30), z(-8, 8), y(0, 1), pick(0, 19);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    int found = 0, ties = 0;
    for (int round = 0; round < 40; ++round) {
        std::vector<Drone> guards;
        // From 1 guard up to 118, so the search is tried on a lone guard as well as on dense
        // crowds.
        const int count = 1 + round * 3;
        for (int k = 0; k < count; ++k) {
            Drone g = test::guard_at({static_cast<float>(x(gen)), 0.5f * static_cast<float>(y(gen)),
                                      static_cast<float>(z(gen))});
            g.started = 1;
            g.held_weapon = 10;
            // About a third of the guards get one of six oddities, each with a chance of 1 in 20.
            // The last, a shift of 0.25, puts a guard off the grid.
            switch (pick(gen)) {
                case 0: g.held_weapon = 1; break;
                case 1: g.dead = 1; break;
                case 2: g.pos.x = nan; break;
                case 3: g.pos.y = nan; break;
                case 4: g.pos.x = pick(gen) < 10 ? inf : -inf; break;
                case 5: g.pos.x += 0.25f; break;
                default: break;
            }
            guards.push_back(g);
        }
        std::vector<objects::AllyScan> want;
        // The plain scan over all pairs sets the expected answer. The sweep has to match it in the
        // distance's bits and in the chosen index.
        objects::scan_nearest_allies(guards, 0, guards.size(), *world, want);
        const std::vector<objects::AllyScan> got = nearest_allies(guards, *world);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(fmt::format("round {} guard {}", round, i));
            EXPECT_EQ(std::bit_cast<std::uint32_t>(got[i].distance), std::bit_cast<std::uint32_t>(want[i].distance));
            EXPECT_EQ(got[i].ally, want[i].ally);
            found += want[i].ally >= 0 ? 1 : 0;
            // Counts the other qualifying guards at exactly the winner's distance. Without such
            // ties the rule that the lower index wins would not be put to the test. A position
            // that is not a number does not add to the count, since it equals nothing.
            for (std::size_t j = 0; j < guards.size(); ++j) {
                if (want[i].ally < 0 || j == i || static_cast<std::int32_t>(j) == want[i].ally) continue;
                const Vec3 d{guards[j].pos.x - guards[i].pos.x, guards[j].pos.y - guards[i].pos.y,
                             guards[j].pos.z - guards[i].pos.z};
                ties += objects::qualifies_as_ally(guards[j]) &&
                                std::sqrt((d.x * d.x + d.y * d.y) + d.z * d.z) == want[i].distance
                            ? 1
                            : 0;
            }
        }
    }
    EXPECT_GT(found, 500);
    EXPECT_GT(ties, 0) << "the crowds should hold allies at equal distances";
}

TEST(DangerMarks, ThrownObjectsThenProjectilesThenShotsWhileUnfinished) {
    HearLevel h;
    MarkRecorder rec;
    h.level->refs.shared_services = &rec;
    auto thrown = [](std::uint16_t weapon, float x, std::uint8_t state, std::uint8_t deployed = 0) {
        ThrownWeapon t;
        t.weapon = weapon;
        t.position = {x, 0.0f, 0.0f};
        t.state = state;
        t.deployed = deployed;
        return t;
    };
    // Each object has its own x, which is how the recorded marks are told apart. Those at 3, 4, 6
    // and 7 leave none: the first is finished, the second is a charge already placed, and 43 and
    // the placed 58 get no mark either.
    h.d.thrown_weapons = {thrown(42, 1, 0),    thrown(54, 2, 1), thrown(42, 3, 2),  // finished: none
                          thrown(55, 4, 1, 1),                                      // an armed placed charge
                          thrown(55, 5, 1),    thrown(43, 6, 1), thrown(58, 7, 1, 1)};
    using Row = std::tuple<int, float, int>;
    // A flight value of 2 means the projectile is finished; with 0 and 1 it still marks its
    // surroundings.
    for (const auto& [weapon, x, flight] : {Row{108, 10.0f, 0}, Row{62, 11.0f, 1}, Row{62, 12.0f, 2}}) {
        objects::Shot p;
        p.weapon = static_cast<std::uint16_t>(weapon);
        p.pos = {x, 0.0f, 0.0f};
        p.flight = static_cast<std::uint8_t>(flight);
        h.d.shots.push_back(p);
    }
    for (const auto& [weapon, x, done] : {Row{47, 20.0f, 0}, Row{47, 21.0f, 1}, Row{54, 22.0f, 0}}) {
        PlayerBullet b;
        b.weapon = static_cast<std::uint16_t>(weapon);
        b.pos = {x, 0.0f, 0.0f};
        b.done = static_cast<std::uint8_t>(done);
        h.d.player_bullets.push_back(b);
    }
    hearing_and_activators(h.d, h.args());
    using M = MarkRecorder::Mark;
    // The mark goes by weapon: 54 gives 512 with a radius of 3, whether thrown or fired, while the
    // others here give 256 with a radius of 12, or 8 for the charge not yet placed.
    EXPECT_EQ(rec.marks,
              (std::vector<M>{
                  {1, 12, 256}, {2, 3, 512}, {5, 8, 256}, {10, 12, 256}, {11, 12, 256}, {20, 12, 256}, {22, 3, 512}}));
}

TEST(Pairing, PairsTheNearestStartedGuardAndAlignsOneOfThem) {
    HearLevel h;
    auto add22 = [&](Vec3 p, std::uint32_t started) -> Drone& {
        Drone& g = h.add(p);
        g.drone_type = 22;
        g.start_mark = {1, started};
        return g;
    };
    // Set up completely before the next guard is added, since adding one may move this one in
    // memory.
    Drone& r = add22({0, 0, 0}, 5);
    r.pairing_request = 1;
    r.pairing_frame = 50;
    add22({0, 0, 6}, 40);
    add22({0, 0, 4}, 60);  // started after the request
    add22({0, 3, 2}, 10);  // on another floor
    // The one to be chosen. It is 5 m away and started at 20, before the request at 50. The guard
    // at 6 m also qualifies but is farther, and the two nearer ones fall out for their start and
    // their floor.
    add22({5, 0, 0}, 20);
    hearing_and_activators(h.d, h.args());
    EXPECT_EQ(h.d.guards[0].pairing_request, 0u);
    EXPECT_EQ(h.d.guards[0].partner.index, std::optional<std::uint64_t>{4});
    EXPECT_EQ(h.d.guards[4].partner.index, std::optional<std::uint64_t>{0});
    // Facing 0 with the partner at +x: the turn is positive, so the partner aligns.
    EXPECT_EQ(h.d.guards[4].align_side, 0xFF);
    EXPECT_EQ(h.d.guards[0].align_side, 0);
    const Mat4& m = h.d.guards[4].align_transform;
    // The meeting place is halfway between the two, at x = 2.5. The transform faces from the
    // partner back to the one who asked, 0 - 5 = -5 along x.
    EXPECT_EQ(m[3][0], 2.5f);
    EXPECT_EQ(m[0][0], console_cos(console_atan2(-5.0f, 0.0f)));
}

TEST(TriggerActivators, FollowThePlayersFlagsThenTheGuards) {
    struct Row {
        const char* name;
        std::array<std::uint8_t, 4> flags;
        float radius;
        std::vector<std::int32_t> kinds;
    };
    // The ids are listed in the order the probes are made, with the guard's character id 7 last.
    // The third flag adds -1, the second leaves a single 0 and suppresses the -1, and the first
    // removes the -2.
    const Row rows[] = {
        {"plain", {0, 0, 0, 0}, 0.4f, {0, 0, -2, 7}},
        {"head", {0, 0, 1, 0}, 0.55f, {0, 0, -1, -2, 7}},
        {"second flag", {0, 1, 1, 0}, 0.55f, {0, -2, 7}},
        {"first flag", {1, 0, 0, 0}, 0.4f, {0, 0, 7}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HearLevel h;
        h.level->view.flags = row.flags;
        h.level->view.capsule_radius = row.radius;
        h.add({1, 2, 3}).character_id = 7;  // a trigger knows a guard by its character
        // A dozing guard gets no probe, which is why 7 is the only guard id in the rows.
        h.add({4, 5, 6}).awake = 0;
        hearing_and_activators(h.d, h.args());
        std::vector<std::int32_t> kinds;
        for (const script::TriggerProbe& p : h.d.trigger_probes) kinds.push_back(p.id);
        EXPECT_EQ(kinds, row.kinds);
        const script::TriggerProbe& g = h.d.trigger_probes.back();
        // A guard's probe reaches from 1 m below its position to 0.6 above it.
        EXPECT_EQ(g.from, (Vec3{1, 1, 3}));
        EXPECT_EQ(g.to, (Vec3{1, 2.0f + 0.6f, 3}));
        EXPECT_EQ(g.is_guard, 1);
        EXPECT_EQ(g.inside_ok, 1);
    }
    // A match lends its player slots: they stand in for the player's own bodies.
    HearLevel over;
    // The second slot has its last values at 0 and gives no probe, so one slot and one guard
    // remain.
    over.d.activator_override = std::vector<SlotView>{{{1, 1, 1}, {}, 0, 1, 1}, {{2, 2, 2}, {}, 0, 0, 0}};
    over.add({1, 2, 3}).character_id = 7;
    hearing_and_activators(over.d, over.args());
    ASSERT_EQ(over.d.trigger_probes.size(), 2u);
    // The lower end is the slot's height less 0.6, raised again by the radius so that the round
    // end of the capsule rests on the floor: 1 - 0.6 + 0.55 = 0.95.
    EXPECT_EQ(over.d.trigger_probes[0].from, (Vec3{1, 1.0f - 0.6f + 0.55f, 1}));
    EXPECT_EQ(over.d.trigger_probes[0].radius, 0.55f);
    EXPECT_EQ(over.d.trigger_probes[0].is_guard, 0);
    EXPECT_EQ(over.d.trigger_probes[1].id, 7);
}

TEST(BurningSpots, FlagGuardsNearAScorchMark) {
    const std::map<std::uint32_t, SphereRow> spheres{{0x2000273, SphereRow{{1, 0, 0}, 1.0f}}};
    HearLevel h;
    h.d.scorch_marks.push_back({{0, 0, 0}, 5});
    h.level->refs.spheres = &spheres;
    // Both guards share the sphere's x, so only z separates them: 2.0 is still flagged and 2.1 is
    // not. The flags form one byte per guard, in guard order.
    h.add({1, 0, 2.0f});
    h.add({1, 0, 2.1f});
    hearing_and_activators(h.d, h.args());
    EXPECT_EQ(h.d.hazard_flags, (std::vector<std::uint8_t>{1, 0}));
}

}  // namespace
}  // namespace gw::ai

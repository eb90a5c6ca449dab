/*
 * Drives single guards through the state code of several AI families and checks what each message
 * leaves on the guard: requests, timers, flags and random draws. A fixture builds a small level
 * and one guard, and a test sets the inputs, sends a state and a message number, then reads the
 * fields back. The first group goes through the whole dispatcher to check which state belongs to
 * which family and which messages it answers. The later groups mostly call the family code
 * directly. Nothing here runs the tick, so a requested state is not entered until the test itself
 * sends that state's enter message.
 */
#include "game/ai/states/civilian_states.hpp"

#include <gtest/gtest.h>

#include "game/ai/behaviour.hpp"
#include "game/ai/states/dash_states.hpp"
#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/hit_kit.hpp"
#include "support/game/ai/states/calm_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// Animation states put into the fixture's tables. The animations that the tests below expect to be
// requested are in this list. It leaves out 0, which anim_asked() returns when there is no
// request.
constexpr std::uint16_t ANIMS[] = {0x02, 0x03, 0x0A, 0x0B, 0x0E, 0x19, 0x1E, 0x21, 0x22, 0x23, 0x24, 0x34,
                                   0x35, 0x37, 0x3C, 0x3E, 0x40, 0x4B, 0x4E, 0x52, 0x5C, 0x61, 0x66, 0x67,
                                   0x68, 0x69, 0x6A, 0x6B, 0x6D, 0x6F, 0x70, 0x71, 0x72, 0x73, 0x74};

// A flat floor at height 0 (open ground for every step test), a row of
// navigation nodes, property tables where property k is bit k, and a guard
// standing on the floor facing +z.
struct Fix {
    // The references in here point at the sibling members below, so a copied Fix would still refer
    // to the original's graph, rows and points. The tests build each Fix in place.
    test::HitLevel lv;
    test::FakeNav fake;
    NavGraph nav = test::row_graph(12);
    std::vector<DroneTypeRow> rows = test::type_rows({{4, 0x04}});
    std::vector<AiPoint> points;
    Rng rng;
    Drone g = test::hit_guard(0x00);
    std::uint32_t now = 100;

    // A seed gives a repeatable draw sequence, which lets a test copy rng beforehand and replay
    // the expected draws. The level number matters to states that behave differently on certain
    // levels.
    explicit Fix(std::uint32_t level = 0x7000001, std::uint32_t seed = 5) : lv(level), rng(Rng::for_level(seed)) {
        lv.anims = test::anim_tables(119, std::vector<std::uint16_t>(std::begin(ANIMS), std::end(ANIMS)));
        lv.refs.nav = &nav;
        lv.refs.setup = &fake;
        lv.refs.drone_type_rows = &rows;
        // The pointer is to the vector, not to its elements, so a test may push points after
        // construction and the state code sees them.
        lv.refs.ai_points = &points;
        g.pos = {0.0f, 1.0f, 5.0f};
        g.drone_type = 4;
    }
    TickRefs& refs() { return lv.refs; }
    // Calls the family code without the general dispatcher. The message numbers are 1 for enter, 2
    // for exit, 3 for update and 12 for the state timer. The state is an argument and g.state is
    // left as it was, so a test can send any state in any order.
    std::optional<bool> send(DroneState s, std::uint8_t m) {
        return family_state_code(g, lv.refs, rng, now, s, static_cast<DroneMsg>(m));
    }
    // The same arguments through the full dispatcher, which answers with a plain bool: whether the
    // message was taken.
    bool handle(DroneState s, std::uint8_t m) {
        return handle_message(g, production_state_handlers(), lv.refs, rng, now, s, static_cast<DroneMsg>(m));
    }
    std::uint16_t anim_asked() const { return g.anim_request ? g.anim_request->state : 0; }
    // Returns 0 when nothing was requested, which looks the same as a request for state 0x00.
    // Tests that must prove that no request was made look at g.state_request itself.
    DroneState asked() const { return g.state_request.value_or(0); }
    void prop(std::uint32_t k) { test::set_property(g, k); }
};

// The code column of the state table, transcribed.
struct OwnerSpan {
    int first, last;
    StateOwner owner;
};
// Both ends of a span are included, and the spans ascend without overlapping. A number between two
// spans belongs to no family: 0x3B, for example, falls between 0x39-0x3A and 0x3C-0x41.
constexpr OwnerSpan OWNERS[] = {
    {0x00, 0x01, StateOwner::Calm},         {0x03, 0x09, StateOwner::Calm},     {0x0A, 0x1C, StateOwner::Civilian},
    {0x1D, 0x23, StateOwner::Calm},         {0x24, 0x2C, StateOwner::Civilian}, {0x2D, 0x2D, StateOwner::Turn2D},
    {0x2E, 0x30, StateOwner::Civilian},     {0x31, 0x31, StateOwner::Watch},    {0x32, 0x36, StateOwner::Civilian},
    {0x37, 0x38, StateOwner::Cover},        {0x39, 0x3A, StateOwner::Warning},  {0x3C, 0x41, StateOwner::Warning},
    {0x42, 0x43, StateOwner::Collapse},     {0x44, 0x44, StateOwner::Death},    {0x45, 0x45, StateOwner::Hit},
    {0x46, 0x49, StateOwner::Death},        {0x4A, 0x4C, StateOwner::Reaction}, {0x4D, 0x4F, StateOwner::StunB},
    {0x50, 0x52, StateOwner::StunA},        {0x53, 0x53, StateOwner::Collapse}, {0x54, 0x54, StateOwner::Hit},
    {0x55, 0x55, StateOwner::Reaction},     {0x56, 0x56, StateOwner::Fight},    {0x58, 0x5C, StateOwner::Fight},
    {0x5E, 0x60, StateOwner::Fight},        {0x62, 0x69, StateOwner::Fight},    {0x6D, 0x7A, StateOwner::Fight},
    {0x7B, 0x7D, StateOwner::Hit},          {0x7E, 0x7F, StateOwner::Warning},  {0x81, 0x85, StateOwner::Warning},
    {0x86, 0x88, StateOwner::Retreat},      {0x89, 0x8B, StateOwner::Warning},  {0x8C, 0x8C, StateOwner::Cover},
    {0x8D, 0x8D, StateOwner::Warning},      {0x8E, 0x92, StateOwner::Line},     {0x93, 0x9C, StateOwner::Cover},
    {0xA2, 0xB3, StateOwner::CloseQuarter}, {0xB4, 0xB4, StateOwner::Civilian}, {0xB6, 0xB6, StateOwner::Civilian},
    {0xBD, 0xC1, StateOwner::Dash},         {0xC2, 0xC2, StateOwner::Civilian},
};

StateOwner transcribed_owner(int s) {
    for (const OwnerSpan& o : OWNERS)
        if (s >= o.first && s <= o.last) return o.owner;
    // Reached for the gaps, so a missing span shows up as a mismatch with state_owner for each
    // state it should cover.
    return StateOwner::None;
}

// States whose code takes message 12 (the state timer), among the families whose code is here.
constexpr DroneState TIMER_STATES[] = {0x0F, 0x17, 0x2B, 0x2C, 0x39, 0x3C, 0x3F, 0x81, 0x82, 0x83, 0x84, 0x8A,
                                       0x8D, 0x8E, 0xA5, 0xA9, 0xAA, 0xAB, 0xB2, 0xB3, 0xBE, 0xBF, 0xC1};

// Selects the families that the message test below goes through. A family added here must answer
// enter, update and exit, and its timer states must be listed in TIMER_STATES, or that test fails.
bool code_here(StateOwner o) {
    return o == StateOwner::Civilian || o == StateOwner::Warning || o == StateOwner::Line ||
           o == StateOwner::CloseQuarter || o == StateOwner::Dash;
}

TEST(StateOwner, EveryStateOfTheTableHasTheOwnerOfItsCodeColumn) {
    int listed = 0;
    for (int s = 0; s < 256; ++s) {
        SCOPED_TRACE(s);
        const auto st = static_cast<DroneState>(s);
        EXPECT_EQ(state_owner(st), transcribed_owner(s));
        EXPECT_EQ(state_row(st).listed, transcribed_owner(s) != StateOwner::None);
        listed += state_row(st).listed ? 1 : 0;
    }
    // The spans add up to 174 of the 256 possible numbers. The loop compares the table with
    // OWNERS, so this total also catches a state added to or dropped from both alike.
    EXPECT_EQ(listed, 174);
}

// The families written so far: enter, update and exit reach their code, and
// message 12 is taken exactly where a state has timer code. The fighting
// states join this check when their code is in.
TEST(StateOwner, TheFamiliesWithCodeAnswerTheirMessagesAndTheTimerWhereTheyHaveIt) {
    for (int s = 0; s < 256; ++s) {
        const auto st = static_cast<DroneState>(s);
        const StateOwner o = state_owner(st);
        if (!code_here(o)) continue;
        SCOPED_TRACE(s);
        for (const std::uint8_t m : std::initializer_list<std::uint8_t>{1, 2, 3}) {
            // A new fixture for each message, so that what enter changes on the guard cannot
            // affect the answer to exit or update.
            Fix f;
            // False is expected for one combination, exit sent to a dash state. For a dash state 1
            // and 3 give true and 2 gives false; for the other families all three give true.
            f.g.state = st;
            // A group handler answers for itself: the dash states take no exit.
            EXPECT_EQ(f.handle(st, m), o != StateOwner::Dash || m != 2);
            if (o != StateOwner::Dash) {
                EXPECT_TRUE(f.send(st, m).has_value());
            }
        }
        Fix f;
        f.g.state = st;
        const bool timer = std::find(std::begin(TIMER_STATES), std::end(TIMER_STATES), st) != std::end(TIMER_STATES);
        // Checked in both directions: a state in TIMER_STATES must take the message and a state
        // outside the list must refuse it.
        EXPECT_EQ(f.handle(st, 12), timer);
        Fix other;
        // Message 40 is one that none of these states handles, which shows that the dispatcher
        // does not simply answer true for a state with code.
        EXPECT_FALSE(other.handle(st, 40));
    }
}

// The samples are the single-number gaps such as 0x02 and 0xB5, both ends of the gap 0x9D to 0xA1,
// the last number before the dash states, and 0xFF. Enter, exit and update are accepted although
// no family code exists, yet they must not request another state.
TEST(StateOwner, AStateOutsideTheTableHasNoOwnerAndAnswersOnlyTheMachinesMessages) {
    for (const DroneState s :
         std::initializer_list<DroneState>{0x02, 0x3B, 0x57, 0x5D, 0x80, 0x9D, 0xA1, 0xB5, 0xBC, 0xFF}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(state_owner(s), StateOwner::None);
        Fix f;
        for (const std::uint8_t m : std::initializer_list<std::uint8_t>{1, 2, 3}) EXPECT_TRUE(f.handle(s, m));
        for (const std::uint8_t m : std::initializer_list<std::uint8_t>{4, 5, 12, 26, 32, 34, 35})
            EXPECT_FALSE(f.handle(s, m));
        EXPECT_FALSE(f.g.state_request.has_value());
    }
}

// ---- Civilians, paths, posts ----

TEST(CivilianStates, AlarmPostSetsTheStatusBitOnlyForTheCallingStates) {
    // For each state: whether the alarm sets status bit 0, whether the event lies at the guard
    // instead of at its target point, and which state is asked for next.
    struct Row {
        DroneState s;
        bool bit;
        bool at_pos;
        DroneState next;
    };
    const Row rows[] = {
        {0x11, true, false, 0x12},  {0x16, true, false, 0x12},  {0x17, true, false, 0x12},
        {0x14, false, false, 0x56}, {0x2F, false, false, 0x12}, {0x30, true, true, 0x56},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.s);
        Fix f;
        f.prop(51);
        f.prop(60);  // reacts to the player
        f.g.seen = 1;
        f.g.player_armed = 1;
        f.g.target_point = {7.0f, 0.0f, 9.0f};
        f.g.patrol_route = objects::NavRoute{};
        f.g.state = r.s;
        f.send(r.s, 3);
        EXPECT_EQ((f.g.status_flags & 1u) != 0, r.bit);
        ASSERT_TRUE(f.g.pending_event.has_value());
        EXPECT_EQ(f.g.pending_event->kind, 17);
        // The guard stands at x = 0 and the target point is at x = 7, so x alone tells the two
        // positions apart. Of these states 0x30 is the one that reports its own position.
        EXPECT_EQ(f.g.pending_event->position.x, r.at_pos ? f.g.pos.x : 7.0f);
        EXPECT_EQ(f.g.alarm_posted, 1);
        EXPECT_EQ(f.asked(), r.next);
        // A second call finds the alarm already posted.
        f.g.pending_event.reset();
        // Cleared by hand while alarm_posted stays 1, so a second posting would show as a new
        // event or as bit 0 set again.
        f.g.status_flags = 0;
        f.send(r.s, 3);
        EXPECT_FALSE(f.g.pending_event.has_value());
        EXPECT_EQ(f.g.status_flags, 0u);
    }
    // Voice 0x10 joins team 1 and fights instead of running.
    Fix v;
    v.prop(51);
    v.prop(60);
    v.g.seen = 1;
    v.g.player_armed = 1;
    v.g.team = 3;
    v.g.voice = 0x10;
    v.send(0x11, 3);
    EXPECT_EQ(v.g.team, 1);
    EXPECT_EQ(v.asked(), 0x56);
}

TEST(CivilianStates, ChoosingAndStandingFollowTheVoice) {
    Fix a;
    a.g.voice = 0x0D;
    a.send(0x10, 1);
    EXPECT_EQ(a.asked(), 0x2F);
    EXPECT_TRUE(a.fake.calls.empty());  // no path looked for
    Fix b;
    b.g.voice = 0x12;
    b.send(0x2F, 1);
    EXPECT_EQ(b.asked(), 0x11);
    EXPECT_EQ(b.g.sight_enabled, 0);
    // 0x11 restarts the conversation for every voice but 0x0D and 0x0F.
    for (const std::uint16_t voice : std::initializer_list<std::uint16_t>{0x0D, 0x0F, 0x10, 0x0C}) {
        Fix c;
        c.g.voice = voice;
        c.g.talk_count = 3;
        c.send(0x11, 1);
        // The restart writes 255 over the count. Starting from 3 makes an untouched count visible:
        // voice 0x0C goes from 3 to 255, while 0x0D keeps 3.
        EXPECT_EQ(c.g.talk_count, voice == 0x0D || voice == 0x0F ? 3u : 255u) << voice;
    }
}

TEST(CivilianStates, CalmAndAlertFollowTheArmedAlly) {
    Fix f;
    f.g.sees_armed_partner = 1;
    f.g.mode = 4;
    f.send(0x0D, 1);
    EXPECT_EQ(f.g.mode, 0);
    EXPECT_EQ(f.g.mode_prev, 4);
    EXPECT_EQ(f.g.mode_tick, 100u);
    f.send(0x0D, 3);
    EXPECT_EQ(f.asked(), 0x0E);
    // Requests stay on the guard until something clears them. Without this the check for no
    // request below would find the 0x0E left by the previous update.
    f.g.state_request.reset();
    f.now = 200;
    f.send(0x0E, 1);
    f.send(0x0E, 3);
    EXPECT_FALSE(f.g.state_request.has_value());
    f.g.sees_armed_partner = 0;
    f.send(0x0E, 3);
    EXPECT_EQ(f.asked(), 0x0D);
    // The mode is written only when it changes: the tick of the change stays.
    f.now = 300;
    f.send(0x0E, 1);
    // The enter at tick 200 changed the mode and stamped it. The one at tick 300 finds the same
    // mode and must leave the stamp alone.
    EXPECT_EQ(f.g.mode_tick, 200u);
}

TEST(CivilianStates, PostAimsReloadsAndAlwaysLeavesWithAFullClip) {
    struct Row {
        std::int32_t clip;
        std::uint32_t unseen;
        std::optional<DroneState> next;
    };
    // An empty clip comes before the unseen limit: with clip -1 and 40 unseen ticks both
    // conditions hold, and 0x2C wins over 0x2A. With rounds left, 15 unseen ticks still wait and
    // 16 leave.
    const Row rows[] = {{0, 0, 0x2C}, {-1, 40, 0x2C}, {5, 15, std::nullopt}, {5, 16, 0x2A}};
    for (const Row& r : rows) {
        Fix f;
        f.g.clip = r.clip;
        f.g.unseen_ticks = r.unseen;
        f.g.seen = 1;
        f.send(0x2B, 3);
        EXPECT_EQ(f.g.state_request, r.next) << r.clip << " " << r.unseen;
    }
    Fix f;
    f.g.clip_size = 12;
    f.send(0x2C, 1);
    // Timers hold the absolute tick at which they fire: now is 100, so this is 20 ticks ahead.
    EXPECT_EQ(f.g.state_timer, 120u);
    f.send(0x2C, 2);  // left before the timer
    // Exit fills the clip from clip_size, so a guard pulled out of the reload early does not go on
    // with an empty gun.
    EXPECT_EQ(f.g.clip, 12);
    f.g.team = 3;
    f.send(0x30, 2);
    EXPECT_EQ(f.g.team, 1);
}

TEST(CivilianStates, FollowAndWaitDistancesAreInclusiveWhereTheyShouldBe) {
    // Each pair of distances sits on and just beside a limit. State 0x25 turns to the player
    // beyond 8.0, 0x26 asks for a state up to and including 6.0, and 0x1C does so strictly below
    // 3.0.
    for (const float d : {8.0f, 8.01f}) {
        Fix f;
        f.g.dist_to_player = d;
        f.g.angle_to_player = 1.25f;
        f.send(0x25, 3);
        // 1.25 serves as a marker: facing_goal equals it when the handler has copied the player's
        // angle.
        EXPECT_EQ(f.g.facing_goal == 1.25f, d > 8.0f) << d;
    }
    for (const float d : {6.0f, 6.01f}) {
        Fix f;
        f.g.dist_to_player = d;
        f.send(0x26, 3);
        EXPECT_EQ(f.g.state_request.has_value(), d <= 6.0f) << d;
    }
    for (const float d : {2.99f, 3.0f}) {
        Fix f;
        f.g.dist_to_player = d;
        f.send(0x1C, 3);
        EXPECT_EQ(f.g.state_request.has_value(), d < 3.0f) << d;
    }
}

TEST(CivilianStates, JoinedPathEndsInTheOldTypeExceptOnTheExcludedLevel) {
    for (const std::uint32_t level : {0x7000001u, 0x7000006u}) {
        Fix f(level);
        f.fake.walk_statuses = {3};
        f.g.patrol_route = objects::NavRoute{};
        f.g.converted_state = 0x07;
        f.g.base_type = 4;
        f.send(0x1B, 3);
        EXPECT_FALSE(f.g.patrol_route.has_value());
        // Walk status 3 drops the route and picks the next state by level: 0x7000001 gives the
        // stored converted_state 0x07, and 0x7000006 gives 0x04, the number put in base_type.
        EXPECT_EQ(f.asked(), level == 0x7000006u ? 0x04 : 0x07);
    }
    // Blocked and alert: aims when the line of fire is clear, faces the player.
    Fix b;
    b.fake.walk_statuses = {12};
    b.g.patrol_route = objects::NavRoute{};
    b.g.alert = 0.8f;
    b.g.player_los = 1;
    b.g.angle_to_player = -0.5f;
    b.send(0x1B, 3);
    EXPECT_EQ(b.g.aim_ready, 1);
    EXPECT_EQ(b.g.facing_goal, -0.5f);
    EXPECT_EQ(b.anim_asked(), 0x0A);
}

TEST(CivilianStates, SearchStateEmptiesItsTagAndRaisesItsChannel) {
    Fix f;
    f.g.search_tag = 77;
    f.g.search_channel = 12;
    f.send(0x0C, 1);
    EXPECT_FALSE(f.g.search_tag.has_value());
    EXPECT_EQ(f.g.pending_channel, std::optional<std::uint8_t>{12});
    EXPECT_EQ(f.g.level_fx_request, 1);
    EXPECT_EQ(f.g.event_flag_requests, std::vector<std::uint8_t>{16});
    EXPECT_EQ(f.asked(), 0x0E);  // no AI point to go to
    // A channel that is already pending is not overwritten: 3 stays although the guard's own
    // search_channel is 12.
    Fix kept;
    kept.g.search_channel = 12;
    kept.g.pending_channel = 3;
    kept.send(0x0C, 1);
    EXPECT_EQ(kept.g.pending_channel, std::optional<std::uint8_t>{3});
}

TEST(CivilianStates, FlagPostDrawsTheVariantBeforeTheTimer) {
    Fix f(0x7000001, 9);
    f.prop(70);
    // A copy of the generator replays the expected draws in order, the variant out of 3 and then
    // the extra seconds out of 5. The timer is now plus 45 to 49 seconds at 60 ticks each, so from
    // 2800 to 3040 when now is 100.
    Rng expect = f.rng;
    const auto v = static_cast<std::uint16_t>(expect.below_int(3));
    const std::uint32_t t = f.now + (45 + expect.below_int(5)) * 60;
    EXPECT_EQ(f.send(0xC2, 4), true);
    EXPECT_EQ(f.anim_asked(), 0x4B);
    EXPECT_EQ(v < 3, true);
    EXPECT_EQ(f.g.random_timer, t);
    // Equal generators mean that the handler made the same number of draws, with none extra. An
    // added or missing draw would shift each later random choice in the level.
    EXPECT_EQ(f.rng, expect);
}

// ---- Warning, giving up, doors, AI points ----

TEST(WarningStates, MovingUpPicksItsGoalByDistance) {
    struct Row {
        const char* name;
        float dist;
        Vec3 target;
        Vec3 goal;
    };
    // The guard stands at (0, 1, 5).
    const Row rows[] = {
        {"player within 10: own position", 10.0f, {30.0f, 0.0f, 5.0f}, {0.0f, 1.0f, 5.0f}},
        {"10 units from the target on the guard's side", 10.5f, {30.0f, 0.0f, 5.0f}, {20.0f, 0.0f, 5.0f}},
        {"target straight above", 11.0f, {0.0f, 9.0f, 5.0f}, {0.0f, 9.0f, 5.0f}},
    };
    // The distance to the player, not to the target, chooses the branch. At exactly 10.0 the guard
    // keeps its own spot. At 10.5 the goal stops 10 short of the target, so x is 30 - 10 = 20 and
    // the height is the target's. In the last row the target shares the guard's x and z, which
    // leaves no horizontal direction to step back along, and the goal is the target itself.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Fix f;
        f.g.view_on = 1;
        f.g.dist_to_player = r.dist;
        f.g.target_point = r.target;
        f.g.move_route = objects::NavRoute{};
        f.send(0x39, 12);
        ASSERT_TRUE(f.g.goal.has_value());
        EXPECT_EQ(f.g.goal->x, r.goal.x);
        EXPECT_EQ(f.g.goal->y, r.goal.y);
        EXPECT_EQ(f.g.goal->z, r.goal.z);
        EXPECT_EQ(f.g.goal_radius, 10.0f);
    }
    // Without an opponent the enter asks for 0x60. With one, as in the case below, it draws a
    // timer of 0 to 119 ticks and sets status bit 0x20.
    Fix none;
    none.send(0x39, 1);
    EXPECT_EQ(none.asked(), 0x60);
    Fix timed(0x7000001, 21);
    timed.g.opponent = 4;
    Rng expect = timed.rng;
    timed.send(0x39, 1);
    EXPECT_EQ(timed.g.state_timer, timed.now + expect.below_int(120));
    EXPECT_EQ(timed.g.status_flags & 0x20u, 0x20u);
}

TEST(WarningStates, WarningStepsDifferOnTheSpokenLevel) {
    struct Step {
        std::uint16_t anim;
        std::optional<std::uint32_t> timer;
        std::optional<DroneState> request;
    };
    // Enters 0x3C, sends the timer message once per expected step, then exits and returns the
    // report byte that the exit leaves behind.
    const auto run = [](std::uint32_t level, const std::vector<Step>& steps) {
        Fix f(level);
        f.g.view_on = 1;
        f.g.held_weapon = 5;
        f.send(0x3C, 1);
        EXPECT_EQ(f.g.report_byte, 1);
        for (std::size_t i = 0; i < steps.size(); ++i) {
            SCOPED_TRACE(i);
            // Both are cleared before each step so that the checks see what this step wrote. The
            // state request is kept, so once 0x56 is asked for it must still be there in the steps
            // that follow.
            f.g.anim_request.reset();
            f.g.state_timer.reset();
            f.send(0x3C, 12);
            EXPECT_EQ(f.anim_asked(), steps[i].anim);
            EXPECT_EQ(f.g.state_timer, steps[i].timer);
            EXPECT_EQ(f.g.state_request, steps[i].request);
        }
        f.send(0x3C, 2);
        return f.g.report_byte;
    };
    // With now at 100 the timers 280 and 160 are 180 and 60 ticks ahead. On level 0x7000007 one
    // timed step leads to 0x56 and the report byte stays 1 after exit. On 0x7000001 there are
    // three timed steps first, and exit sets the byte to 0.
    EXPECT_EQ(run(0x7000007, {{0x0A, 280, std::nullopt}, {0, std::nullopt, 0x56}, {0, std::nullopt, 0x56}}), 1);
    EXPECT_EQ(
        run(0x7000001,
            {{0x0A, 280, std::nullopt}, {0x0B, 280, std::nullopt}, {0x0A, 160, std::nullopt}, {0, std::nullopt, 0x56}}),
        0);
}

TEST(WarningStates, WarnedPlayerIsJudgedByDistanceAndWeapon) {
    // With a closest distance of 3.0, coming nearer than 4.0 restarts the warning in 0x3C, while
    // exactly 4.0 does nothing. Moving off to 7.01, as below, starts the fight in 0x56.
    for (const float d : {4.0f, 3.99f}) {
        Fix f;
        f.g.closest_dist = 3.0f;
        f.g.dist_to_player = d;
        f.send(0x3D, 3);
        EXPECT_EQ(f.g.state_request, d < 4.0f ? std::optional<std::uint8_t>{0x3C} : std::nullopt) << d;
    }
    Fix away;
    away.g.closest_dist = 3.0f;
    away.g.dist_to_player = 7.01f;
    away.send(0x3D, 3);
    EXPECT_EQ(away.asked(), 0x56);
    // Armed at the start, then put away: drawing again starts the fight.
    Fix re;
    re.g.view_on = 1;
    re.g.held_weapon = 5;
    re.g.player_armed = 1;
    re.g.dist_to_player = 5.0f;
    re.send(0x3C, 1);
    re.send(0x3C, 3);
    // A weapon that was already out when the warning began does not start the fight by itself.
    EXPECT_FALSE(re.g.state_request.has_value());
    re.g.player_armed = 0;
    re.send(0x3C, 3);
    // This update is what records the weapon as put away. The next armed update counts as a fresh
    // draw because of it.
    EXPECT_EQ(re.g.player_was_armed, 0);
    re.g.player_armed = 1;
    re.send(0x3C, 3);
    EXPECT_EQ(re.asked(), 0x56);
    EXPECT_EQ(re.g.sound_requests, std::vector<std::uint32_t>{74});
    // An unarmed guard or one off team 1 does not warn.
    Fix unarmed;
    unarmed.g.view_on = 1;
    // Weapon 1 counts as unarmed here. It is also the value that surrendering in 0x3F writes to
    // held_weapon.
    unarmed.g.held_weapon = 1;
    unarmed.send(0x3C, 1);
    EXPECT_EQ(unarmed.asked(), 0x56);
    EXPECT_EQ(unarmed.g.report_byte, 2);
}

TEST(WarningStates, SurrenderTurnsTheBackAndEmptiesTheGun) {
    Fix f;
    f.g.held_weapon = 7;
    f.g.clip = 9;
    f.g.clip_size = 9;
    f.g.special_death = 0x600021F;
    f.g.death_channel = 5;
    f.send(0x3F, 1);
    EXPECT_EQ(f.g.held_weapon, 1u);
    EXPECT_EQ(f.g.weapon_class, 12);
    EXPECT_EQ(f.g.clip, 0);
    EXPECT_EQ(f.g.clip_size, 0u);
    EXPECT_EQ(f.g.surrendered, 1);
    EXPECT_EQ(f.g.special_death, 0u);
    EXPECT_EQ(f.g.death_channel, 0);
    EXPECT_EQ(f.anim_asked(), 0x5C);
    f.g.angle_to_player = 3.0f;
    f.send(0x3F, 3);
    // The sum is about 6.14, past pi. The comparison is exact, so a more precise value of pi in
    // the state code would make it fail.
    EXPECT_EQ(f.g.facing_goal, 3.0f + 3.14159f);  // not wrapped
    f.send(0x3F, 12);
    EXPECT_EQ(f.g.status_flags & 0x04u, 0x04u);
}

TEST(WarningStates, DoorsAndObjectsWaitForTheTickThenGoBack) {
    Fix f;
    f.g.previous_state = 0x1B;
    f.send(0x81, 1);
    EXPECT_EQ(f.g.door_request.flag, 1);
    EXPECT_EQ(f.anim_asked(), 0x24);
    // The test sets this flag in place of the tick. Until it is set the guard has its request and
    // animation out, and the update after it asks for the previous state.
    f.g.skip_door_use = 1;
    f.send(0x81, 3);
    EXPECT_EQ(f.asked(), 0x1B);
    Fix node;
    node.g.flag2_node = 4;
    // A guard with flag2_node set enters the same state without raising the door request.
    node.send(0x81, 1);
    EXPECT_EQ(node.g.door_request.flag, 0);
    Fix obj;
    obj.g.previous_state = 0x07;
    obj.send(0x82, 32);
    EXPECT_EQ(obj.g.wake_object, 1);
    EXPECT_EQ(obj.asked(), 0x07);
    Fix through;
    through.send(0x8D, 1);
    through.g.skip_door_use = 1;
    through.send(0x8D, 3);
    EXPECT_EQ(through.g.door_passed, 1);
    EXPECT_EQ(through.g.state_timer, 130u);
    EXPECT_EQ(through.anim_asked(), 0x1E);
}

TEST(WarningStates, AiPointSearchPicksTheStateAfterArrival) {
    Fix f(0x7000012);
    f.g.alert = 0.7f;
    f.g.team = 2;
    f.points.push_back(test::ai_point_at({0.0f, 1.0f, 8.0f}, 2, 50.0f));
    f.send(0x85, 1);
    EXPECT_EQ(f.g.after_arrival_state, 0x05);
    // The test accepts either result of the route search. With a route the guard asks for 0x64 and
    // keeps 0x05 as the state for later; without one it asks for 0x05 directly.
    const bool went = f.g.state_request == std::optional<std::uint8_t>{0x64};
    if (went) {
        EXPECT_EQ(f.g.converted_state, 0x05);
    } else {
        EXPECT_EQ(f.asked(), 0x05);
    }
    // This guard differs in level and team and has no AI point, and the state after arrival
    // becomes 0x56.
    Fix elsewhere;
    elsewhere.g.alert = 0.7f;
    elsewhere.send(0x85, 1);
    EXPECT_EQ(elsewhere.g.after_arrival_state, 0x56);
    // The look-around ends in the nearest marker's channel.
    Fix look;
    look.g.markers.push_back({{0.0f, 1.0f, 6.0f}, 0x61});
    look.g.point_visit = 1;
    look.g.look_step = 1;
    look.g.state_timer = 5;
    look.send(0x8A, 12);
    EXPECT_FALSE(look.g.state_timer.has_value());
    ASSERT_TRUE(look.g.pending_mission_event.has_value());
    EXPECT_EQ(look.g.pending_mission_event->event, 0x4000032u);
    EXPECT_EQ(look.g.pending_mission_event->channel, 0x61);
    EXPECT_EQ(look.g.point_visit, 0);
}

// ---- Line ----

TEST(LineStates, ComingDownStopsAboveThePlayerOnlyForTheStoppingType) {
    Fix deep;
    deep.g.drone_type = 0x1B;
    deep.send(0x8F, 1);
    EXPECT_EQ(deep.g.line_target.y, -1000.0f);
    EXPECT_EQ(deep.g.line_speed, 6.9f);
    deep.send(0x8F, 3);
    EXPECT_FALSE(deep.g.state_request.has_value());
    Fix stop;
    stop.g.drone_type = 0x1C;
    stop.send(0x8F, 3);
    EXPECT_EQ(stop.asked(), 0x90);  // no target: stops at once
    Fix landed;
    landed.g.line_landed = 1;
    landed.g.saved_class = 7;
    landed.g.saved_type = 0x09;
    landed.g.line_mode = 1;
    landed.send(0x8F, 3);
    EXPECT_EQ(landed.g.line_mode, 0);
    EXPECT_EQ(landed.g.weapon_class, 7);
    EXPECT_EQ(landed.g.drone_type, 0x09);
    // Landing sets no target state of its own in state_request here: the request names animation
    // 0x21 and carries 0x67 as the state to follow it.
    EXPECT_EQ(landed.g.anim_request, (objects::AnimRequest{0x21, 0x67, 0}));
    // Firing from the line: exactly 3.0 above stays, higher comes down again.
    for (const float y : {3.0f, 3.01f}) {
        Fix f;
        f.g.view_on = 1;
        f.g.player_pos = {0.0f, 0.0f, 0.0f};
        f.g.pos.y = y;
        f.g.line_target.y = 5.0f;
        f.g.velocity = {1.0f, 2.0f, -4.0f};
        f.send(0x90, 3);
        EXPECT_EQ(f.g.line_target.y, 0.0f);
        // One update keeps 98 percent of the speed, so -4.0 becomes -3.92.
        EXPECT_EQ(f.g.velocity.z, -4.0f * 0.98f);
        EXPECT_EQ(f.g.state_request.has_value(), y > 3.0f) << y;
    }
}

TEST(LineStates, FallingOffEndsInTheDeathStateThroughItsAnimation) {
    Fix f;
    f.g.team = 1;
    f.g.hit_pending = 1;
    f.send(0x92, 1);
    EXPECT_EQ(f.g.out_of_play, 1);
    EXPECT_EQ(f.g.channel_on_retire, 1);
    EXPECT_EQ(f.g.death_flag_b, 1);
    // An animation is already asked for, with another follow-up. On landing the update keeps
    // animation 0x40 but replaces the follow-up state 0x12 with 0x47 and the message 5 with 0, so
    // death is reached when the animation ends and state_request stays empty.
    f.g.anim_request = objects::AnimRequest{0x40, 0x12, 5};
    f.g.line_landed = 1;
    f.send(0x92, 3);
    EXPECT_EQ(f.g.fall_started, 1);
    EXPECT_EQ(f.g.anim_request, (objects::AnimRequest{0x40, 0x47, 0}));
    EXPECT_FALSE(f.g.state_request.has_value());
    f.g.death_channel = 99;
    f.g.team = 2;
    f.send(0x92, 2);
    EXPECT_EQ(f.g.pending_mission_event->event, 0x4000034u);
    // On the held level a guard that is not checked leaves at once.
    Fix held(0x700004A);
    // No hit is pending on this guard. Enter marks it with hold_mark instead of taking it out of
    // play, and the next update retires it.
    held.send(0x92, 1);
    EXPECT_EQ(held.g.out_of_play, 0);
    EXPECT_EQ(held.g.hold_mark, 1);
    held.send(0x92, 3);
    EXPECT_EQ(held.g.retired, 1);
    EXPECT_EQ(held.g.in_play, 0);
}

// ---- Hearing and close quarters ----

TEST(CloseStates, TurnToTheStartIsImmediateUpToThreeQuartersOfPi) {
    // The way to the start point is heading 0, so the facing is itself the angle to turn. At
    // 2.35619, three quarters of pi, the guard walks at once with animation 0x22. At 2.4 it first
    // plays the turn 0x61, which is to send message 35 afterwards.
    for (const float facing : {2.35619f, 2.4f}) {
        Fix f;
        f.g.start_point = {0.0f, 1.0f, 15.0f};  // straight ahead along +z: heading 0
        f.g.facing = facing;
        f.send(0xA4, 1);
        const bool turn_first = facing > 2.35619f;
        EXPECT_EQ(f.g.hearing_stage, 3);
        EXPECT_EQ(f.anim_asked(), turn_first ? 0x61 : 0x22) << facing;
        EXPECT_EQ(f.g.turned, turn_first ? 0 : 1);
        if (turn_first) {
            EXPECT_EQ(f.g.anim_request->then_msg, 35);
        }
    }
    // Keeping its place it neither turns nor walks.
    Fix stay;
    stay.g.stay = 1;
    // 3.0 is beyond the turning limit, so without the stay flag this guard would have asked for
    // 0x61.
    stay.g.facing = 3.0f;
    stay.send(0xA4, 1);
    EXPECT_EQ(stay.anim_asked(), 0x22);
    EXPECT_FALSE(stay.g.goal.has_value());
    Fix stay5;
    stay5.g.stay = 1;
    stay5.send(0xA5, 1);
    EXPECT_EQ(stay5.g.anim_request, (objects::AnimRequest{0x22, 0x56, 0}));
    // The stage only grows.
    Fix later;
    // Entering a hearing state whose stage is already reached passes on to the next state: stage 3
    // sends 0xA3 to 0xA4, and 0xA4, which itself sets stage 3, to 0xA5.
    later.g.hearing_stage = 3;
    later.send(0xA3, 1);
    EXPECT_EQ(later.asked(), 0xA4);
    later.send(0xA4, 1);
    EXPECT_EQ(later.asked(), 0xA5);
}

TEST(CloseStates, DistanceLimitsOfTheMovingStates) {
    struct Row {
        DroneState s;
        float d;
        bool back;
    };
    // State 0xA8 goes back to 0xA7 at 12.0 or nearer. 0xA9 has a band instead: 6.0 is too near,
    // 6.01 carries on and 12.01 is too far. 0xAA goes back at both 2.0 and 6.01.
    const Row rows[] = {{0xA8, 12.0f, true},  {0xA8, 12.01f, false}, {0xA9, 6.0f, true}, {0xA9, 6.01f, false},
                        {0xA9, 12.01f, true}, {0xAA, 2.0f, true},    {0xAA, 6.01f, true}};
    for (const Row& r : rows) {
        Fix f;
        f.g.dist_to_player = r.d;
        f.send(r.s, 3);
        EXPECT_EQ(f.g.state_request == std::optional<std::uint8_t>{0xA7}, r.back) << int{r.s} << " " << r.d;
    }
    // No distance measured is no strike.
    Fix zero;
    zero.g.dist_to_player = 0.0f;
    zero.send(0xAB, 3);
    EXPECT_NE(zero.g.state_request, std::optional<std::uint8_t>{0xAC});
    Fix close;
    close.g.dist_to_player = 2.0f;
    close.send(0xAB, 3);
    EXPECT_EQ(close.asked(), 0xAC);
    // While a request is pending the updates do nothing.
    Fix pending;
    // At 12.0 the update of 0xA8 would otherwise ask for 0xA7, as in the rows above, so the
    // surviving 0x56 shows that the pending request came first.
    pending.g.dist_to_player = 12.0f;
    pending.g.state_request = 0x56;
    pending.send(0xA8, 3);
    EXPECT_EQ(pending.asked(), 0x56);
}

TEST(CloseStates, SideChoiceTestsBothSidesAndDrawsOnlyWhenBothAreClear) {
    Fix open(0x7000001, 3);
    Rng expect = open.rng;
    const bool first = expect.below_int(2) == 0;
    open.send(0xAF, 1);
    EXPECT_EQ(open.asked(), first ? 0xB0 : 0xB1);
    // Two clear sides cost exactly one draw. The case below, with no side clear, must leave the
    // generator untouched.
    EXPECT_EQ(open.rng, expect);
    Fix high;
    high.g.pos.y = 30.0f;  // no ground within reach on either side
    const Rng before = high.rng;
    high.send(0xAF, 1);
    EXPECT_EQ(high.asked(), 0xA7);
    EXPECT_EQ(high.rng, before);
}

TEST(CloseStates, StandingFireDrawsItsTimerThenTheBurstThenTheCloseIn) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        Fix f(0x7000001, seed);
        Rng expect = f.rng;
        // The fraction is cut off, so the timer lies 120 to 239 ticks ahead. The draw has to come
        // before those of the burst, or the replay falls out of step.
        const float r = expect.below(120.0f);
        const std::uint32_t timer = f.now + 120 + static_cast<std::uint32_t>(r);
        // Run here to move the expected generator by as many draws as a burst takes, without
        // fixing that number in the test. It also writes to the guard, before the enter starts its
        // own burst.
        start_burst(f.g, f.refs().weapons, expect, f.now);
        const bool close_in = expect.below_int(3) == 0;
        f.send(0xAA, 1);
        EXPECT_EQ(f.g.state_timer, timer);
        EXPECT_GE(*f.g.state_timer, f.now + 120);
        EXPECT_LE(*f.g.state_timer, f.now + 239);
        // One result in three closes in, so the 40 seeds give both outcomes many chances to occur.
        EXPECT_EQ(f.g.state_request == std::optional<std::uint8_t>{0xAB}, close_in);
        EXPECT_EQ(f.rng, expect);
        EXPECT_EQ(f.g.aim_ready, 1);
        f.send(0xAA, 2);
        EXPECT_EQ(f.g.aim_ready, 0);
    }
}

}  // namespace
}  // namespace gw::ai

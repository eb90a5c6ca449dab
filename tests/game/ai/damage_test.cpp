/*
 * Checks how a guard takes a hit: the damage sum, the change to health and counters, the reaction
 * or death state requested, and the weapon or item left behind. Each test builds a bench with a
 * level, a seeded generator and a guard, calls one stage directly and reads the requests it left
 * in the guard. Those requests (state, animation, speech, drops) are where the stages meet, so
 * most checks look at them and not at a finished effect. Random draws are part of the contract:
 * tests copy the generator before a call, replay the expected draws on the copy and compare values
 * or draw counts.
 */
#include "game/ai/damage.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <numbers>

#include "game/ai/states/dispatch.hpp"
#include "support/game/ai/hit_kit.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// Built anew for each case, so health, stamps, requests and the generator's position do not leak
// from one row into the next.
struct DamageBench {
    test::HitLevel lv;
    // A fixed seed makes the draws repeat from run to run. A test that wants the expected random
    // value copies this generator before the call and draws from the copy.
    Rng rng = Rng::for_level(11);
    Drone g = test::hit_guard();

    // Difficulty 2 is the plain case: the table below gives 10 damage for a torso hit of 10 there,
    // as it does for the out-of-range values 0 and 5.
    explicit DamageBench(std::uint32_t level_id = 0x7000001, std::uint32_t difficulty = 2) : lv(level_id, difficulty) {}
};

// Varies one factor at a time around a hit of 10, so a wrong row points to the factor that broke.
// The tuning table is the kit's, which is why the expected numbers come out as simple multiples.
TEST(HitDamage, ScalesByPartWeaponLevelCharacterAndDifficulty) {
    const TuningTable t = test::hit_tuning();
    struct Row {
        const char* name;
        std::uint32_t character;
        std::uint16_t type_code;
        std::int16_t part;
        std::uint16_t weapon;
        std::uint32_t difficulty, level;
        float taken;
        bool quiet;
    };
    // With these tunings a torso hit keeps its 10, an arm takes half, a leg a quarter and a head
    // four times as much. Difficulty 1 divides by eight (1.25) and 3 and 4 multiply by eight (80).
    // Exceptions override the part: on level 0x700001B a leg counts in full, and weapons 1, 0x4A
    // and 0x4D do body damage to a head. The quiet flag goes with the fourfold head hit; the
    // doubled heads at 20 are not quiet.
    const Row rows[] = {
        {"torso", 0, 0, 10, 20, 2, 0x7000001, 10.0f, false},
        {"arm 0x14", 0, 0, 0x14, 20, 2, 0x7000001, 5.0f, false},
        {"arm 0x27", 0, 0, 0x27, 20, 2, 0x7000001, 5.0f, false},
        {"not an arm 0x16", 0, 0, 0x16, 20, 2, 0x7000001, 10.0f, false},
        {"leg 0x31", 0, 0, 0x31, 20, 2, 0x7000001, 2.5f, false},
        {"leg 0x38", 0, 0, 0x38, 20, 2, 0x7000001, 2.5f, false},
        {"head", 0, 0, 5, 20, 2, 0x7000001, 40.0f, true},
        {"head by weapon 1", 0, 0, 5, 1, 2, 0x7000001, 10.0f, false},
        {"head by weapon 0x4A", 0, 0, 5, 0x4A, 2, 0x7000001, 10.0f, false},
        {"head by weapon 0x4D", 0, 0, 5, 0x4D, 2, 0x7000001, 10.0f, false},
        {"head by weapon 0x4E", 0, 0, 5, 0x4E, 2, 0x7000001, 40.0f, true},
        {"leg on level 0x700001B", 0, 0, 0x31, 20, 2, 0x700001B, 10.0f, false},
        {"head on level 0x700001B", 0, 0, 5, 20, 2, 0x700001B, 40.0f, true},
        {"area hit", 0, 0, AREA_HIT_PART, 0, 2, 0x7000001, 10.0f, false},
        {"armoured character's head", 0x50000BA, 0, 5, 20, 2, 0x7000001, 20.0f, false},
        {"type 16 head on level 0x7000014", 0, 16, 5, 20, 2, 0x7000014, 20.0f, false},
        {"type 15 head on level 0x7000014", 0, 15, 5, 20, 2, 0x7000014, 40.0f, true},
        {"easy", 0, 0, 10, 20, 1, 0x7000001, 1.25f, false},
        {"hard 3", 0, 0, 10, 20, 3, 0x7000001, 80.0f, false},
        {"hard 4", 0, 0, 10, 20, 4, 0x7000001, 80.0f, false},
        {"difficulty 0 is normal", 0, 0, 10, 20, 0, 0x7000001, 10.0f, false},
        {"difficulty 5 is normal", 0, 0, 10, 20, 5, 0x7000001, 10.0f, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        const HitDamage h = hit_damage(r.character, r.type_code, 1, 10.0f, r.part, r.weapon, t, r.difficulty, r.level);
        // The taken amount and the carry are equal whenever the damage byte is set. They part in
        // the check after the loop, where the byte is 0: head part and difficulty 3 then change
        // nothing, and the carry stays at 10.
        EXPECT_EQ(h, (HitDamage{r.taken, r.taken, r.quiet}));
    }
    // No damage byte: nothing is taken and the carry is the hit itself.
    EXPECT_EQ(hit_damage(0, 0, 0, 10.0f, 5, 20, t, 3, 0x7000001), (HitDamage{0.0f, 10.0f, false}));
}

// Guards the rounding mode, which a comparison of ordinary round numbers would not notice.
TEST(HitDamage, RoundsBothProductsTowardZero) {
    TuningTable t = test::hit_tuning();
    t.DroneDamage_Torso = 0.1f;
    // 0.1f x 3 lies nearer 0x3E99999A; toward zero it is 0x3E999999.
    const HitDamage h = hit_damage(0, 0, 1, 3.0f, 10, 20, t, 2, 0x7000001);
    // 0.1f is 13421773 x 2^-27, and three times that is 40265319, two bits too long for a float.
    // Dropping them means 40265319 / 4 = 10066329.75, cut to 10066329 = 0x999999, where rounding
    // to nearest would give 0x99999A. The bits are compared so that a difference of one last place
    // fails the test and shows plainly.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(h.taken), 0x3E999999u);
}

// Covers the state-dependent halving first, then the guard's own scale and the counters on one
// guard hit several times over.
TEST(ApplyHit, HalvesTheCloseQuarterStatesButNot0xAFAndCountsTeamOneHits) {
    // A hit of 10 on 100 health leaves 95 when halved and 90 when not. The neighbours 0xB2 and
    // 0x56 pin the end of the range, and 0xAF is the hole inside it.
    const std::pair<DroneState, float> rows[] = {{0xAC, 95.0f}, {0xAD, 95.0f}, {0xAE, 95.0f}, {0xAF, 90.0f},
                                                 {0xB0, 95.0f}, {0xB1, 95.0f}, {0xB2, 90.0f}, {0x56, 90.0f}};
    for (const auto& [state, health] : rows) {
        SCOPED_TRACE(state);
        DamageBench b;
        b.g.state = state;
        test::give_hit(b.g, 10.0f);
        apply_hit(b.g, b.lv.refs, b.rng, 100);
        EXPECT_EQ(b.g.health, health);
        // The carry is the reduced amount, 5 in a halving state and not the 10 that was given.
        EXPECT_EQ(b.g.damage_carry, 100.0f - health);
        EXPECT_EQ(b.g.hits_taken, 1u);
        EXPECT_EQ(b.g.speech_requests.size(), 1u);  // the pain cry
    }
    DamageBench b;
    b.g.damage_scale = 0.5f;
    // One below the largest 32-bit value, so the first hit reaches the top and the second would
    // wrap to 0 if the counter were not held.
    b.g.hit_count = 0xFFFFFFFEu;
    test::give_hit(b.g, 10.0f, 5);
    apply_hit(b.g, b.lv.refs, b.rng, 100);
    apply_hit(b.g, b.lv.refs, b.rng, 101);
    // Each head hit takes 10 x 4 x 0.5 = 20, and apply_hit runs twice on the same stored hit, so
    // 100 falls to 60.
    EXPECT_EQ(b.g.health, 60.0f);
    EXPECT_EQ(b.g.hit_count, 0xFFFFFFFFu);  // held once reached
    EXPECT_EQ(b.g.no_death_cry, 1);         // a head shot is quiet
    b.g.team = 2;
    b.g.hit_count = 3;
    apply_hit(b.g, b.lv.refs, b.rng, 102);
    // The hit on team 2 leaves hit_count alone, yet it still raises hits_taken, which the last
    // check of this test finds at 3.
    EXPECT_EQ(b.g.hit_count, 3u);
    b.g.last_hit.kind = 0;
    apply_hit(b.g, b.lv.refs, b.rng, 103);
    // With kind 0 the stored record is no hit: the fourth call adds nothing to the three before
    // it.
    EXPECT_EQ(b.g.hits_taken, 3u);
}

// Separates two multipliers that are easy to confuse: damage_factor belongs to the state and is
// restored to 1 on a change, while damage_scale belongs to the guard and must survive it.
TEST(ApplyHit, TheGuardsDamageScaleOutlivesItsStateChanges) {
    DamageBench b;
    b.g.damage_scale = 2.0f;
    b.g.damage_factor = 0.25f;  // the state's own factor: reset by the change, and never applied to hits
    const std::size_t changes = b.g.state_log.size();
    request_state(b.g, 0x56);
    dispatch_message(b.g, b.lv.refs, b.rng, 100, DroneMsg::Update);
    // Proves that the update really carried out the requested change. Without it the damage_scale
    // check below would also pass if the state had stayed as it was.
    ASSERT_GT(b.g.state_log.size(), changes);
    EXPECT_EQ(b.g.damage_factor, 1.0f);
    EXPECT_EQ(b.g.damage_scale, 2.0f);
    b.g.state = 0x56;
    test::give_hit(b.g, 10.0f);
    apply_hit(b.g, b.lv.refs, b.rng, 101);
    // 100 - 10 x 2.0 = 80, so the scale set before the state change still works on a later hit.
    EXPECT_EQ(b.g.health, 80.0f);
}

// Every row gets the same hit of 10, so health tells whether the reaction applied it: 90 means it
// did, 100 means the state only answered or asked for another state.
TEST(BulletReaction, FollowsTheStateAndTheFlag) {
    struct Row {
        DroneState s;
        std::uint8_t flag;
        std::uint8_t answer;
        std::optional<std::uint8_t> request;
        std::uint16_t anim;  // 0: none requested
        float health;
    };
    // The flag matters in some states and not in others. In 0x2A it chooses between going to 0x53
    // unhurt and going to 0x55 with animation 0x4C and the damage taken; in 0x04 both values ask
    // for 0x56 and take the damage.
    const Row rows[] = {
        {0x4A, 0, 1, 0x44, 0, 100.0f}, {0x52, 0, 1, 0x44, 0, 100.0f}, {0x51, 1, 0, 0x42, 0, 100.0f},
        {0x4B, 1, 0, 0x42, 0, 100.0f}, {0x50, 1, 0, {}, 0, 100.0f},   {0x42, 1, 0, {}, 0, 100.0f},
        {0x43, 0, 1, 0x44, 0, 100.0f}, {0x53, 1, 1, {}, 0, 90.0f},    {0x53, 0, 1, {}, 0, 90.0f},
        {0x55, 0, 1, {}, 0, 90.0f},    {0x01, 0, 0, {}, 0, 100.0f},   {0x04, 0, 1, 0x56, 0, 90.0f},
        {0x04, 1, 1, 0x56, 0, 90.0f},  {0x2A, 1, 1, 0x53, 0, 100.0f}, {0x2A, 0, 1, 0x55, 0x4C, 90.0f},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << int{r.s} << " flag " << int{r.flag});
        DamageBench b;
        b.g.state = r.s;
        test::give_hit(b.g, 10.0f);
        EXPECT_EQ(bullet_reaction(b.g, b.lv.refs, b.rng, 100, r.s, r.flag), r.answer);
        // Comparing the optional itself also catches a request made where none is due, which a
        // check of the value alone would miss.
        EXPECT_EQ(b.g.state_request, r.request);
        EXPECT_EQ(b.g.anim_request ? b.g.anim_request->state : 0, r.anim);
        EXPECT_EQ(b.g.health, r.health);
    }
}

// Follows one guard through three hits at ticks 100, 219 and 220, then a fatal one. The return
// value is 0 when an animation was requested and 1 when the state was requested directly.
TEST(HitReact, TwoHitsWithin120TicksGiveOneReactionAnimation) {
    DamageBench b;
    b.g.state = 0x04;
    test::give_hit(b.g, 10.0f);
    const std::uint64_t draws = b.rng.draws;
    EXPECT_EQ(hit_react(b.g, b.lv.refs, b.rng, 100, 0x56, 1), 0);
    ASSERT_TRUE(b.g.anim_request.has_value());
    EXPECT_EQ(b.g.anim_request->state, 0x4C);
    EXPECT_EQ(b.g.anim_request->then_state, 0x56);
    EXPECT_EQ(b.rng.draws, draws + 1);  // the variant
    EXPECT_EQ(b.g.react_stamp.set, 1u);
    EXPECT_EQ(b.g.react_stamp.tick, 100u);
    EXPECT_EQ(b.g.alert_stamp.set, 1u);
    EXPECT_EQ(b.g.alert_stamp.tick, 100u);

    // Cleared by hand, since the request left from tick 100 would otherwise hide whether the
    // second hit made a new one.
    b.g.anim_request.reset();
    // 219 - 100 = 119 ticks is still inside the window: the guard goes straight to 0x56, and no
    // variant is drawn.
    EXPECT_EQ(hit_react(b.g, b.lv.refs, b.rng, 219, 0x56, 1), 1);
    EXPECT_FALSE(b.g.anim_request.has_value());
    EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x56});
    EXPECT_EQ(b.rng.draws, draws + 1);

    // 220 - 100 = 120 is outside it, so the animation plays again. This also shows that the hit at
    // 219 did not restart the window; measured from there the gap would be 1.
    EXPECT_EQ(hit_react(b.g, b.lv.refs, b.rng, 220, 0x56, 1), 0);
    EXPECT_TRUE(b.g.anim_request.has_value());
    // Suppressing the animation does not suppress the damage: three hits of 10 were taken from
    // 100.
    EXPECT_EQ(b.g.health, 70.0f);

    // A kill goes to the death state of the type.
    b.g.health = 5.0f;
    b.g.drone_type = 29;
    // The hit of 10 exceeds the 5 health left, so the death state replaces the requested one, here
    // 0, and the call answers 1.
    EXPECT_EQ(hit_react(b.g, b.lv.refs, b.rng, 400, 0, 1), 1);
    EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0xBF});
}

// With hit_mode on, the body part fixes the variant and costs no draw, except for parts such as
// 22, 33 and 52, which fall to a coin. With it off the part is ignored and the variant comes from
// a single draw.
TEST(HitReact, ChoosesTheVariantByBodyPartWithHitMode) {
    struct Row {
        std::uint8_t hit_mode;
        std::uint16_t part;
        int variant;  // -1: 6 + coin, -2: 5 + below_int(8)
        std::uint64_t draws;
    };
    const Row rows[] = {
        {1, 4, 5, 0},   {1, 5, 5, 0},   {1, 30, 9, 0},  {1, 32, 9, 0},  {1, 35, 9, 0},  {1, 33, -1, 1},
        {1, 18, 8, 0},  {1, 21, 8, 0},  {1, 49, 13, 0}, {1, 51, 13, 0}, {1, 53, 12, 0}, {1, 55, 12, 0},
        {1, 22, -1, 1}, {1, 52, -1, 1}, {0, 4, -2, 1},  {0, 22, -2, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << "mode " << int{r.hit_mode} << " part " << r.part);
        DamageBench b;
        b.g.hit_mode = r.hit_mode;
        b.g.health = 1000.0f;
        b.g.max_health = 1000.0f;
        test::give_hit(b.g, 1.0f, r.part);
        // Taken before the call, so the copy stands at the same point as the bench's generator and
        // its next draw gives the value hit_react should have used.
        Rng copy = b.rng;
        const std::uint64_t before = b.rng.draws;
        hit_react(b.g, b.lv.refs, b.rng, 100, 0, 1);
        ASSERT_TRUE(b.g.anim_request.has_value());
        int want = r.variant;
        if (want == -1) want = 6 + static_cast<int>(copy.coin());
        if (want == -2) want = 5 + static_cast<int>(copy.below_int(8));
        EXPECT_EQ(b.g.anim_variant, want);
        // The draw count matters as much as the variant: a needless draw for a fixed variant would
        // shift later random results on the same generator.
        EXPECT_EQ(b.rng.draws - before, r.draws);
    }
}

// The order of kill check and alarm shows in what is left behind. Team 1 ends in 0x42 with no
// alarm, event or status bit; team 2 ends in the same state but has posted all three first.
TEST(Flinch, ATeamOneKillGoesDownBeforeTheAlarmOtherTeamsAlarmFirst) {
    for (const std::uint8_t team : {std::uint8_t{1}, std::uint8_t{2}}) {
        SCOPED_TRACE(int{team});
        DamageBench b;
        b.g.team = team;
        // Weapon 20 counts as armed, which keeps the mission event for unarmed guards, tested
        // separately below, out of this case.
        b.g.held_weapon = 20;
        b.g.health = 5.0f;
        test::set_property(b.g, 50);
        test::give_hit(b.g, 10.0f);
        flinch(b.g, b.lv.refs, b.rng, 100, 0, 1);
        EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x42});
        EXPECT_EQ(b.g.hit_alarm_posted, team == 1 ? 0 : 1);
        EXPECT_EQ(b.g.pending_event.has_value(), team != 1);
        EXPECT_EQ(b.g.status_flags & 0x02u, team == 1 ? 0u : 2u);
        EXPECT_EQ(b.g.mode, 2);
        EXPECT_EQ(b.g.alert, 1.0f);
        // A kill asks for the state alone; the reaction animation belongs to a guard who lives
        // through the hit.
        EXPECT_FALSE(b.g.anim_request.has_value());
    }
    // Alive: the alarm once, the reaction animation and its stamps.
    DamageBench b;
    b.g.held_weapon = 20;
    test::set_property(b.g, 50);
    test::give_hit(b.g, 10.0f);
    flinch(b.g, b.lv.refs, b.rng, 100, 0x56, 1);
    EXPECT_EQ(b.g.hit_alarm_posted, 1);
    ASSERT_TRUE(b.g.pending_event.has_value());
    EXPECT_EQ(b.g.pending_event->kind, 0x12);
    EXPECT_EQ(b.g.anim_request->state, 0x51);
    EXPECT_EQ(b.g.hit_return_state, 0x56);
    EXPECT_EQ(b.g.react_stamp.set, 1u);
    EXPECT_EQ(b.g.react_stamp.tick, 100u);
}

// The team picks the event, 0x04000033 for team 1 and 0x04000034 for team 2, and the level decides
// whether there is one at all.
TEST(Flinch, AnUnarmedGuardRaisesItsLevelsMissionEvent) {
    struct Row {
        std::uint32_t level;
        std::uint8_t team;
        std::uint32_t weapon;
        std::optional<std::uint32_t> event;
    };
    // Weapon 1 counts as unarmed just as 0 does, while weapon 2 raises nothing. Level 0x7000001
    // answers for team 2 but not for team 1, and 0x7000009 stays silent for team 2.
    const Row rows[] = {
        {0x7000007, 1, 0, 0x04000033}, {0x7000007, 2, 0, 0x04000034}, {0x7000001, 2, 1, 0x04000034},
        {0x7000009, 2, 0, {}},         {0x7000001, 1, 0, {}},         {0x7000007, 1, 2, {}},
        {0x7000001, 3, 106, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message() << std::hex << r.level << " team " << int{r.team} << " w " << r.weapon);
        DamageBench b(r.level);
        b.g.team = r.team;
        b.g.held_weapon = r.weapon;
        test::give_hit(b.g, 1.0f);
        flinch(b.g, b.lv.refs, b.rng, 100, 0, 0);
        EXPECT_EQ(
            b.g.pending_mission_event ? std::optional<std::uint32_t>{b.g.pending_mission_event->event} : std::nullopt,
            r.event);
    }
}

// The two death tables agree for most of the types listed and part at type 26, which gives 0x45
// after an area hit and 0x44 after a direct one. Types 0 and 30 show the area table's answer
// outside its special cases.
TEST(AreaHitReaction, AppliesTheCarryAndDiesByTheSecondTable) {
    const std::pair<std::uint8_t, DroneState> area[] = {{13, 0x44}, {14, 0x45}, {26, 0x45}, {27, 0x92},
                                                        {28, 0x92}, {29, 0xBF}, {0, 0x45},  {30, 0x45}};
    for (const auto& [type, state] : area) EXPECT_EQ(area_death_state(type), state) << int{type};
    const std::pair<std::uint8_t, DroneState> hit[] = {{13, 0x44}, {26, 0x44}, {27, 0x92}, {28, 0x92}, {29, 0xBF}};
    for (const auto& [type, state] : hit) EXPECT_EQ(hit_death_state(type), state) << int{type};

    DamageBench b;
    b.g.drone_type = 20;
    // An area hit brings its damage in damage_carry and not in last_hit, so the test sets that
    // field directly: 30 - 40 = -10, and health is not held at zero.
    b.g.damage_carry = 40.0f;
    b.g.health = 30.0f;
    EXPECT_EQ(area_hit_reaction(b.g, b.lv.refs, b.rng, 100, 0, 1), 1);
    EXPECT_EQ(b.g.health, -10.0f);
    EXPECT_EQ(b.g.state_request, std::optional<std::uint8_t>{0x45});

    DamageBench alive;
    alive.g.state = 0x54;
    alive.g.damage_carry = 10.0f;
    alive.g.threat_point = Vec3{0.0f, 0.0f, 0.0f};  // behind
    alive.g.hit_return_state = 0x56;
    area_hit_reaction(alive.g, alive.lv.refs, alive.rng, 100, 0, 1);
    EXPECT_EQ(alive.g.health, 90.0f);
    ASSERT_TRUE(alive.g.anim_request.has_value());
    EXPECT_EQ(alive.g.anim_request->state, 0x47);
    // Variant 0 is also the number that threat_quadrant gives for a threat behind the guard.
    EXPECT_EQ(alive.g.anim_variant, 0);
    EXPECT_EQ(alive.g.anim_request->then_state, 0x56);
}

// The quadrant against the double-precision bearing, away from the edges
// where the quick arctangent's error could move a case across.
TEST(ThreatQuadrant, AgreesWithTheExactBearingAwayFromTheBoundaries) {
    Drone g = test::hit_guard();
    EXPECT_EQ(threat_quadrant(g), 1);
    const double pi = std::numbers::pi;
    int checked = 0;
    for (int fi = 0; fi < 24; ++fi) {
        for (int ti = 0; ti < 72; ++ti) {
            // The small offsets keep facings and bearings off the exact multiples of 15 and 5
            // degrees. Their difference is then a multiple of 5 degrees plus 0.008 radians.
            const double f = -pi + fi * (2 * pi / 24) + 0.013;
            const double t = ti * (2 * pi / 72) + 0.021;
            // Brings the difference into -pi to pi, so that its sign gives the side and its size
            // tells front from back, even where the angles wrap.
            double a = std::remainder(t - f, 2 * pi);
            const double m = std::fabs(a);
            if (std::fabs(m - pi / 4) < 0.02 || std::fabs(m - 3 * pi / 4) < 0.02 || m < 0.02 || m > pi - 0.02) continue;
            g.facing = static_cast<float>(f);
            // Sine goes to x and cosine to z, so a bearing of 0 points along +z, the same
            // convention as the facing.
            g.threat_point = Vec3{g.pos.x + static_cast<float>(10 * std::sin(t)), 0.0f,
                                  g.pos.z + static_cast<float>(10 * std::cos(t))};
            const std::uint16_t want = m < pi / 4 ? 1 : m > 3 * pi / 4 ? 0 : a < 0 ? 2 : 3;
            ASSERT_EQ(threat_quadrant(g), want) << f << " " << t;
            ++checked;
        }
    }
    // Keeps the skip above from emptying the test. For each facing 6 of the 72 bearings land near
    // an edge, which leaves 24 x 66 = 1584 cases.
    EXPECT_GT(checked, 1500);
}

// First the head kill, whose fall depends on the shot's direction alone, then the ordinary death
// with its cry and optional random variant.
TEST(DeathAnim, AHeadKillWithHitModeFallsByTheShotSideWithoutACry) {
    const double pi = std::numbers::pi;
    for (int i = 0; i < 64; ++i) {
        const double shot = i * (2 * pi / 64) + 0.017;
        const double side = std::remainder(shot - 0.4, 2 * pi);
        // Leaves out shots almost square to the guard, where float error could decide the side.
        // For i = 20 the difference is 1.963 + 0.017 - 0.4 = 1.580, within 0.02 of pi / 2, and the
        // case is skipped.
        if (std::fabs(std::fabs(side) - pi / 2) < 0.02) continue;
        DamageBench b;
        b.g.facing = 0.4f;
        b.g.hit_mode = 1;
        test::give_hit(b.g, 10.0f, 4);
        b.g.last_hit.shot = {static_cast<float>(std::sin(shot)), 0.0f, static_cast<float>(std::cos(shot))};
        death_anim(b.g, b.lv.refs, b.rng);
        ASSERT_TRUE(b.g.anim_request.has_value());
        EXPECT_EQ(b.g.anim_request->state, 0x42);
        EXPECT_EQ(b.g.anim_request->then_state, 0x47);
        // A shot travelling within a quarter turn of the facing comes from behind and gives
        // variant 1; one travelling against it gives 0.
        EXPECT_EQ(b.g.anim_variant, std::fabs(side) <= pi / 2 ? 1 : 0) << shot;
        EXPECT_TRUE(b.g.speech_requests.empty());
        // A fresh generator with the same seed gives the starting count, so equality means that
        // death_anim drew nothing.
        EXPECT_EQ(b.rng.draws, 0u + Rng::for_level(11).draws);
    }
    // Otherwise the cry, and a random variant only for an animation that asks for one.
    for (const std::uint8_t random : {std::uint8_t{0}, std::uint8_t{1}}) {
        DamageBench b;
        b.lv.anims.info.resize(4);
        // Byte 16 of the animation's info row decides whether a variant is drawn. The table has
        // four rows, so anim_id 3 is its last valid index.
        b.lv.anims.info[3][16] = random;
        b.g.anim_id = 3;
        b.g.no_death_cry = 1;
        test::give_hit(b.g, 10.0f, 10);
        Rng copy = b.rng;
        const std::uint64_t before = b.rng.draws;
        death_anim(b.g, b.lv.refs, b.rng);
        EXPECT_EQ(b.g.anim_request->state, 0x40);
        // The flag goes in as 1 and comes out cleared, and the cry is still requested on this
        // path.
        EXPECT_EQ(b.g.no_death_cry, 0);
        EXPECT_EQ(b.g.speech_requests.size(), 1u);
        EXPECT_EQ(b.g.anim_variant, random != 0 ? copy.below_int(4) : 0u);
        EXPECT_EQ(b.rng.draws - before, random != 0 ? 1u : 0u);
    }
}

// Adds weapon rows, item models and a guard position, so that the drop functions have something to
// look up. Weapon 30 and item 42 are left without a row on purpose: the tests use them as the case
// with no model.
struct DropBench : DamageBench {
    DropBench() {
        // The columns the tests rely on are the weapon, its model, its round count and the weapon
        // number written into the pickup: row 41 gives model 0x303 and pickup weapon 12.
        lv.weapons = test::weapon_rows({
            {26, 0x300, 20, 7, 26, 3},  // a launcher whose rounds drop beside it
            {27, 0x301, 8, 9, 27, 0},
            {40, 0x302, -5, 11, 40, 0},
            {41, 0x303, 6, 12, 41, 0},
            {51, 0x304, 4, 13, 51, 0},
            {52, 0x305, 1, 14, 52, 0},
            {53, 0x306, 1, 15, 53, 0},
        });
        // The -0.5 and 0.25 set how far a pickup is raised: |-0.5| - 0.25 = 0.25, the lift seen in
        // the matrix checks below.
        for (std::uint32_t m = 0x300; m <= 0x306; ++m) lv.models[m] = ItemModel{m, -0.5f, 0, 0.25f};
        g.pos = {0.0f, 1.0f, 5.0f};
        g.character_id = 0x5000001;
    }
};

// Weapon 26 leaves two pickups, itself and row 27 as its companion, with a separate random round
// count for each.
TEST(DropWeapon, ALauncherDropsItsRoundsBesideItAndBothDrawsStand) {
    DropBench b;
    b.g.held_weapon = 26;
    Rng copy = b.rng;
    drop_weapon(b.g, b.lv.refs, b.rng);
    EXPECT_EQ(b.g.held_weapon, 0u);
    ASSERT_EQ(b.g.drops.size(), 2u);
    // Rounds are the row's count times 0.25 plus a draw below 0.5, cut to a whole number. A draw
    // of 0.25 would give 20 x 0.5 = 10 for the launcher and 8 x 0.5 = 4 for its companion.
    const auto rounds = [&](float n, float base) {
        return static_cast<std::int16_t>(rtz_mul(n, rtz_add(base, copy.below(0.5f))));
    };
    // The two initialisers run from left to right, so the copy makes its draws in the order of the
    // drops: launcher first, companion second.
    const std::int16_t first = rounds(20.0f, 0.25f), second = rounds(8.0f, 0.25f);
    EXPECT_EQ(b.g.drops[0].rounds, first);
    EXPECT_EQ(b.g.drops[0].weapon, 7);
    EXPECT_EQ(b.g.drops[0].kind, 0);
    EXPECT_EQ(b.g.drops[0].companion, 0);
    EXPECT_EQ(b.g.drops[1].rounds, second);
    EXPECT_EQ(b.g.drops[1].weapon, 9);
    EXPECT_EQ(b.g.drops[1].kind, 1);
    EXPECT_EQ(b.g.drops[1].companion, 1);
    // Equal generators mean that the drop made the same two draws and no more.
    EXPECT_EQ(b.rng, copy);
}

TEST(DropWeapon, DropsNothingForNoWeaponNoModelOrANegativeCount) {
    struct Row {
        const char* name;
        std::uint32_t held, held_after;
        std::uint64_t draws;
    };
    // The low byte is read as signed, so 0x80 is -128 and 0x100 is 0; both leave the weapon in
    // hand. Past that test the hand is emptied even when nothing falls. Weapon 40, with its count
    // of -5, gets as far as the draw before the drop is refused.
    const Row rows[] = {
        {"low byte negative", 0x80, 0x80, 0},
        {"low byte zero", 0x100, 0x100, 0},
        {"no model: the weapon is gone", 30, 0, 0},
        {"negative count: no rounds, the draw made", 40, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        DropBench b;
        b.g.held_weapon = r.held;
        const std::uint64_t before = b.rng.draws;
        drop_weapon(b.g, b.lv.refs, b.rng);
        EXPECT_EQ(b.g.held_weapon, r.held_after);
        EXPECT_TRUE(b.g.drops.empty());
        EXPECT_EQ(b.rng.draws - before, r.draws);
    }
}

// Runs the same drop with the hand above the floor and below it, to reach both the bone position
// and the fallback to the guard's own.
TEST(DropWeapon, TakesTheHandMatrixAndFallsBackToThePositionBehindAWall) {
    for (const float bone_y : {1.0f, -2.0f}) {
        SCOPED_TRACE(bone_y);
        DropBench b;
        b.g.held_weapon = 41;
        b.lv.weapons.weapons[41][0x50] = 3;
        // The 3 written into the weapon row matches the second attachment, which leads to bone 2.
        // The first attachment and the bone at 9, 9, 9 are there to be passed over; using either
        // would put the drop elsewhere.
        b.lv.attachments[0x5000001] = {{Quat{}, 2, 7, {0.0f, 0.0f, 0.0f}}, {Quat{}, 3, 2, {0.0f, 0.5f, 0.0f}}};
        b.lv.setup.bones = std::vector<PosedBone>{{1, {9.0f, 9.0f, 9.0f}, Quat{}}, {2, {1.0f, bone_y, 6.0f}, Quat{}}};
        drop_weapon(b.g, b.lv.refs, b.rng);
        ASSERT_EQ(b.g.drops.size(), 1u);
        const auto& row = b.g.drops[0].matrix[3];
        // Raised by |a| - b = 0.25 above the hand, or above the guard when the floor is in the way.
        const Vec3 want = bone_y > 0.0f ? Vec3{1.0f, 1.75f, 6.0f} : Vec3{0.0f, 1.25f, 5.0f};
        EXPECT_EQ((Vec3{row[0], row[1], row[2]}), want);
    }
}

TEST(MakePickup, RefusesInOrderAndBuildsTheRecord) {
    DropBench b;
    Mat4 m = rotation_from_angles({0.0f, 0.0f, 0.0f}, {1.0f, 2.0f, 3.0f});
    struct Row {
        const char* name;
        std::uint16_t item, rounds;
        bool made;
    };
    // Refusals come from zero rounds, from particular item numbers and from a missing model. Items
    // 106 and 110 have no row of their own and succeed because they are built as 51.
    const Row rows[] = {
        {"no rounds", 41, 0, false},      {"item 69", 69, 1, false}, {"item 71", 71, 1, false},
        {"item 80", 80, 1, false},        {"item 81", 81, 1, false}, {"item 83", 83, 1, false},
        {"item 0", 0, 1, false},          {"item 1", 1, 1, false},   {"item 114", 114, 1, false},
        {"no model", 42, 1, false},       {"item 41", 41, 1, true},  {"item 106 as 51", 106, 1, true},
        {"item 110 as 51", 110, 1, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(make_pickup(m, r.item, r.rounds, 0, &b.lv.weapons, &b.lv.models).has_value(), r.made);
    }
    const std::optional<Pickup> p = make_pickup(m, 110, 3, 2, &b.lv.weapons, &b.lv.models);
    ASSERT_TRUE(p.has_value());
    // Item 110 took the model and weapon number of row 51, while rounds and kind are the caller's.
    EXPECT_EQ(p->model_id, 0x304u);
    EXPECT_EQ(p->weapon, 13);
    EXPECT_EQ(p->rounds, 3);
    EXPECT_EQ(p->kind, 2);
    EXPECT_EQ(p->life_left, 7200);
    EXPECT_EQ(p->own_sound_on, 0u);
    EXPECT_EQ(p->take_channel, 0);
    EXPECT_EQ(p->pick_state, 1);
    // The position keeps x and z and is raised from 2.0 to 2.25 by the model's lift.
    EXPECT_EQ(p->matrix[3], (std::array<float, 4>{1.0f, 2.25f, 3.0f, 1.0f}));

    // A forward of no length faces (1, 0); another is normalised.
    m[2] = {0.0f, 1.0f, 0.0f, 0.0f};
    // This forward points straight up. Its x and z are both 0, so there is no horizontal length to
    // divide by and the fixed direction is used instead.
    EXPECT_EQ(make_pickup(m, 41, 1, 0, &b.lv.weapons, &b.lv.models)->matrix[2],
              (std::array<float, 4>{1.0f, 0.0f, 0.0f, 0.0f}));
    m[2] = {3.0f, 0.0f, 4.0f, 0.0f};
    const Mat4 turned = make_pickup(m, 41, 1, 0, &b.lv.weapons, &b.lv.models)->matrix;
    // The length of (3, 4) is 5, giving 0.6 and 0.8. Row 0 is the same direction turned a quarter,
    // (z, -x), so the pickup stands upright whatever the matrix passed in.
    EXPECT_EQ(turned[2], (std::array<float, 4>{0.6f, 0.0f, 0.8f, 0.0f}));
    EXPECT_EQ(turned[0], (std::array<float, 4>{0.8f, 0.0f, -0.6f, 0.0f}));
}

TEST(DropDeathItem, DropsTheLevelsItemOnlyWhereItHasOne) {
    // Level, expected item and expected rounds; item 0 stands for a level that drops nothing.
    // Items 53 and 52 appear in the pickup as weapons 15 and 14, after the bench's rows.
    const std::tuple<std::uint32_t, std::uint8_t, std::int16_t> rows[] = {
        {0x7000001, 53, 2}, {0x7000005, 53, 2}, {0x7000008, 53, 2}, {0x7000009, 52, 1}, {0x700000B, 52, 1},
        {0x700000C, 0, 0},  {0x7000011, 52, 1}, {0x7000016, 52, 1}, {0x7000017, 0, 0},  {0x700004A, 52, 1},
    };
    for (const auto& [level, item, rounds] : rows) {
        SCOPED_TRACE(level);
        DropBench b;
        b.lv.refs.level_id = level;
        b.g.drops_item = 1;
        drop_death_item(b.g, b.lv.refs);
        ASSERT_EQ(b.g.drops.size(), item != 0 ? 1u : 0u);
        if (item != 0) {
            EXPECT_EQ(b.g.drops[0].weapon, item == 53 ? 15 : 14);
            EXPECT_EQ(b.g.drops[0].rounds, rounds);
        }
        // The first drop has to be cleared, or the check that drops_item 0 leaves nothing would
        // find it still there.
        b.g.drops.clear();
        b.g.drops_item = 0;
        drop_death_item(b.g, b.lv.refs);
        EXPECT_TRUE(b.g.drops.empty());
    }
}

}  // namespace
}  // namespace gw::ai

/*
 * Checks how a guard's type settings become its mode, how the set-up then fills in the guard's
 * fields, and how some guards are made captains. Property tables come from `one_bit_types`, in
 * which property k has a bit of its own, so `give` and `has_own_bit` can write and read the
 * guard's words directly. `TypeLevel` adds the mode settings and tick references that `init_type`
 * reads. `mode_for`, `init_type` and `promote_captain` all write to the guard they are given, so
 * cases start from a new guard unless old state is part of the check.
 */
#include "game/ai/setup/guard_type.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "game/ai/tick_refs.hpp"

namespace gw::ai {
namespace {

using objects::Drone;

// On this level classes 5, 10 and 11 take branches of their own in `mode_for`; the tests use
// 0x07000001 as the ordinary level.
constexpr std::uint32_t SCRIPTED_LEVEL = 0x07000007;

// `count` one-bit properties, property k at bit k % 32 of word k / 32, so that
// setting a property writes a 1 into its own bit.
DroneTypes one_bit_types(std::size_t count) {
    DroneTypes t;
    for (std::size_t k = 0; k < count; ++k) {
        // The low three bits hold the word and the next five the bit within it, with the property
        // number from bit 8 up. Property 37 is in word 1 at bit 5: 1 | 5 << 3 is 0x29, and with 37
        // << 8 the descriptor is 0x2529, its mask 0x20. The number fits the 16 bits only below
        // 256; the tests stop at 96.
        const auto d = static_cast<std::uint16_t>(((k / 32) & 7) | ((k % 32) << 3));
        t.bit_descs.push_back(static_cast<std::uint16_t>(d | (k << 8)));
        t.bit_masks.push_back(1u << (k % 32));
    }
    return t;
}

// The remainder by 3 keeps the index inside the guard's three words, so properties 0 to 95 each
// have their own bit, while 96 would share the bit of 0.
bool has_own_bit(const Drone& g, std::uint32_t k) { return (g.bit_words[(k / 32) % 3] >> (k % 32) & 1u) != 0; }
void give(Drone& g, std::uint32_t k) { g.bit_words[(k / 32) % 3] |= 1u << (k % 32); }

TEST(ModeFor, FollowsTheTypeClassThenTheArgument) {
    const DroneTypes types = one_bit_types(96);
    struct Row {
        const char* name;
        std::uint8_t t, k;
        float alert;
        std::uint16_t kind;
        std::vector<std::uint32_t> props;
        std::uint32_t level;
        std::uint8_t mode;
    };
    // Neighbouring rows differ in the one input that decides. Class 13 gives 9 at alert 0.99 and
    // 10 at 1.0, so the limit itself counts as alert, and property 75 matters for class 5 only on
    // the scripted level.
    const Row rows[] = {
        {"property 16 without an argument", 3, 0, 0.0f, 0, {16}, 0x07000001, 16},
        {"property 16 with one: the argument", 3, 4, 0.0f, 0, {16}, 0x07000001, 4},
        {"class 16 whatever the argument", 16, 3, 0.0f, 0, {}, 0x07000001, 30},
        {"class 12, kind 12", 12, 0, 0.0f, 12, {}, 0x07000001, 17},
        {"class 12", 12, 0, 0.0f, 3, {}, 0x07000001, 12},
        {"class 12 with an argument", 12, 5, 0.0f, 12, {}, 0x07000001, 21},
        {"class 13, kind 15", 13, 0, 0.0f, 15, {}, 0x07000001, 23},
        {"class 13 calm", 13, 0, 0.99f, 0, {}, 0x07000001, 9},
        {"class 13 alert", 13, 0, 1.0f, 0, {}, 0x07000001, 10},
        {"class 14 with property 78", 14, 0, 1.0f, 0, {78}, 0x07000001, 5},
        {"class 14 alert", 14, 0, 1.0f, 0, {}, 0x07000001, 10},
        {"class 15", 15, 0, 0.0f, 0, {}, 0x07000001, 13},
        {"class 10 with the skin flag", 10, 0, 0.5f, 0, {}, 0x07000001, 18},
        {"class 11 alert", 11, 0, 1.0f, 0, {}, 0x07000001, 10},
        {"class 5 on the scripted level, property 75", 5, 0, 0.0f, 0, {75}, SCRIPTED_LEVEL, 22},
        {"class 5 on the scripted level", 5, 0, 0.0f, 0, {}, SCRIPTED_LEVEL, 19},
        {"class 5 elsewhere: argument 0", 5, 0, 0.0f, 0, {75}, 0x07000001, 0},
        {"argument 2 calm", 5, 2, 0.5f, 0, {}, 0x07000001, 2},
        {"argument 2 alert", 20, 2, 1.0f, 0, {}, 0x07000001, 25},
        {"argument 3 with property 86", 5, 3, 0.0f, 0, {86}, 0x07000001, 14},
        {"argument 3", 5, 3, 0.0f, 0, {}, 0x07000001, 7},
        {"argument 6", 5, 6, 0.0f, 0, {}, 0x07000001, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Drone g;
        g.alert = row.alert;
        g.variant = row.kind;
        // Set for every row, not just the class 10 row that depends on it, so class 11 at alert
        // 1.0 also shows that it gets mode 10 despite the flag.
        g.model_flag_b = 1;
        for (const std::uint32_t p : row.props) give(g, p);
        EXPECT_EQ(mode_for(g, types, row.level, row.t, row.k), row.mode);
    }
    // Absent properties read as their "absent" branch, not as clear ones.
    const DroneTypes few = one_bit_types(20);
    Drone g;
    // Properties 86 and 75 have no descriptor among these 20, and the modes equal those of the
    // table rows whose guards lack them.
    EXPECT_EQ(mode_for(g, few, 0x07000001, 5, 3), 7);
    EXPECT_EQ(mode_for(g, few, SCRIPTED_LEVEL, 5, 0), 19);
    // On the scripted level classes 10 and 11 clear 31 and set 84 while deciding.
    Drone s;
    give(s, 31);
    EXPECT_EQ(mode_for(s, types, SCRIPTED_LEVEL, 10, 0), 9);
    // The two bits lie in different words, 31 at the top of word 0 and 84 at bit 20 of word 2, so
    // a write to the wrong word would show.
    EXPECT_FALSE(has_own_bit(s, 31));
    EXPECT_TRUE(has_own_bit(s, 84));
}

// Keep one instance in place: `refs` points at this object's own `types`, so the references of a
// copy would still read the table of the original.
struct TypeLevel {
    DroneTypes types = one_bit_types(96);
    TickRefs refs;
    TypeLevel() {
        // Entries 0 to 31; entry 4's start action is 0x1234 (kept: 0x34), entry
        // 21 is the sniper's.
        types.settings.resize(32);
        types.settings[4].word = 0x1234u << 16;
        types.settings[21].init_routine = "NDrone2_initDTYPE_Sniper";
        // This name lacks the last letter of the one above. The final guard of the InitType test
        // runs in mode 7 to show that it does not match.
        types.settings[7].init_routine = "NDrone2_initDTYPE_Snipe";
        refs.drone_types = &types;
        refs.level_id = 0x07000001;
    }
};

TEST(InitType, SetsModesTeamsAndTheStartAction) {
    TypeLevel l;
    // Class 15 is mode 13: full health, no aim error, its properties.
    Drone a;
    a.type_class = 15;
    // The starting health of 40 and aim error of 9 differ from the expected 100 and 0, so the
    // checks prove that both are overwritten.
    a.health = 40.0f;
    a.class_params[0] = 9;
    init_type(a, l.refs);
    EXPECT_EQ(a.drone_type, 13);
    EXPECT_EQ(a.health, 100.0f);
    EXPECT_EQ(a.max_health, 100.0f);
    EXPECT_EQ(a.class_params[0], 0);
    EXPECT_EQ(a.close_range, 2.0f);
    EXPECT_TRUE(has_own_bit(a, 60) && has_own_bit(a, 54) && has_own_bit(a, 53));
    EXPECT_EQ(a.team, 1);
    // Kind 24: modes 29, no second mode.
    Drone b;
    b.variant = 24;
    // These three values would otherwise ask for other modes; the kind overrides them, leaving 29
    // as both mode and base mode and no wake mode.
    b.mode_arg = 4;
    b.alt_mode_arg = 2;
    b.wake_mode = 5;
    init_type(b, l.refs);
    EXPECT_EQ(b.drone_type, 29);
    EXPECT_EQ(b.base_type, 29);
    EXPECT_EQ(b.wake_type, 0);
    // 101 becomes 0 first; a second mode with a start action then gives 100.
    Drone c;
    c.mode_arg = 5;
    c.alt_mode_arg = 4;
    c.wake_mode = 101;
    init_type(c, l.refs);
    EXPECT_EQ(c.wake_type, 0);
    EXPECT_EQ(c.wake_mode, 0u);
    Drone d;
    // Argument 5 gives mode 21 and the second argument 4 gives mode 4. Entry 4 then supplies the
    // wake state, the low byte 0x34 of its start action.
    d.mode_arg = 5;
    d.alt_mode_arg = 4;
    d.wake_mode = 7;
    d.wake_channel = 3;
    init_type(d, l.refs);
    EXPECT_EQ(d.drone_type, 21);
    EXPECT_EQ(d.wake_type, 4);
    EXPECT_EQ(d.wake_state, 0x34);
    EXPECT_EQ(d.wake_mode, 7u);
    EXPECT_EQ(d.sniper, 1);  // mode 21's routine
    // The copy already carries wake type 4 from the run above, so the 0 expected below also shows
    // that `init_type` clears an old value.
    Drone e = d;
    e.wake_mode = 0;
    e.mode_arg = 4;
    e.alt_mode_arg = 5;
    init_type(e, l.refs);
    EXPECT_EQ(e.wake_type, 0);  // no second mode with `wake_mode` 0
    // Without a second mode or start action, a wake channel takes the start
    // action from the default state: 41 gives 42, 4 gives 86, 7 none.
    std::vector<DroneTypeRow> rows(32);
    rows[0].default_state = 41;
    // The references point at the vector itself, so the later writes to `rows[0]` reach
    // `init_type` without setting the pointer again. Row 0 is used because these guards are in
    // mode 0.
    l.refs.drone_type_rows = &rows;
    Drone w;
    w.wake_channel = 3;
    init_type(w, l.refs);
    EXPECT_EQ(w.wake_state, 42);
    EXPECT_EQ(w.wake_mode, 100u);
    rows[0].default_state = 4;
    Drone v;
    // No wake channel is set here: an alternative alert of 1.0 is enough to bring in the start
    // action.
    v.alt_alert = 1.0f;
    init_type(v, l.refs);
    EXPECT_EQ(v.wake_state, 86);
    rows[0].default_state = 7;
    Drone u;
    u.wake_channel = 3;
    init_type(u, l.refs);
    EXPECT_EQ(u.wake_state, 0);
    // `wake_mode` becomes 100 only together with a start action; state 7 yields none, so it stays
    // 0.
    EXPECT_EQ(u.wake_mode, 0u);
    l.refs.drone_type_rows = nullptr;
    // The teams of classes 10 to 14, the rest team 1.
    const std::uint8_t teams[] = {3, 3, 2, 3, 3};
    for (std::uint8_t t = 8; t < 18; ++t) {
        Drone g;
        g.type_class = t;
        init_type(g, l.refs);
        const bool other = t >= 10 && t <= 14;
        // The class is cast to int for the message because a `uint8_t` would be streamed as a
        // character.
        EXPECT_EQ(g.team, other ? teams[t - 10] : 1) << int(t);
        EXPECT_EQ(g.view_on, t == 12 ? 0 : 1) << int(t);
    }
    // A name one byte short of the sniper's prefix never matches.
    Drone f;
    f.mode_arg = 3;  // mode 7
    init_type(f, l.refs);
    EXPECT_EQ(f.drone_type, 7);
    EXPECT_EQ(f.sniper, 0);
}

TEST(PromoteCaptain, MakesCaptainsOfTheDifficultysPropertyAndKind) {
    const DroneTypes types = one_bit_types(96);
    // Health and damage are multiplied while the aim error is divided by the accuracy: 30 becomes
    // 45, 1 becomes 2, and 10 / 0.5 gives 20.
    const CaptainModifiers mod{1.5f, 2.0f, 0.5f};
    struct Row {
        std::uint32_t difficulty, property;
        std::uint16_t kind;
        std::uint32_t skin;  // 0: not a captain
    };
    // Each difficulty looks for one property: 1 for 9, 2 for 5 and 3 for 8. The failing rows have
    // a kind without a captain's skin (4), the property of another difficulty, or difficulty 4,
    // for which none of the three properties works.
    const Row rows[] = {{1, 9, 1, 0x05000038}, {2, 5, 2, 0x0500002F}, {2, 5, 3, 0x05000006}, {3, 8, 6, 0x05000093},
                        {1, 9, 7, 0x050000B2}, {2, 5, 4, 0},          {2, 9, 3, 0},          {4, 5, 3, 0},
                        {4, 8, 3, 0},          {4, 9, 3, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.difficulty << " " << row.property << " " << row.kind);
        Drone g;
        g.variant = row.kind;
        g.character_id = 0x05000001;
        g.health = g.max_health = 30.0f;
        g.class_params[0] = 10;
        give(g, row.property);
        promote_captain(g, types, row.difficulty, mod);
        EXPECT_EQ(g.captain, row.skin != 0 ? 1 : 0);
        EXPECT_EQ(g.character_id, row.skin != 0 ? row.skin : 0x05000001u);
        EXPECT_EQ(g.health, row.skin != 0 ? 45.0f : 30.0f);
        EXPECT_EQ(g.max_health, g.health);
        EXPECT_EQ(g.damage_scale, row.skin != 0 ? 2.0f : 1.0f);
        EXPECT_EQ(g.class_params[0], row.skin != 0 ? 20 : 10);
    }
    // The health is rounded toward zero from the double product; the aim
    // error is clamped to 255.
    Drone g;
    g.variant = 3;
    give(g, 5);
    g.health = 0.1f;
    g.class_params[0] = 200;
    promote_captain(g, types, 2, {3.0f, 1.0f, 0.1f});
    // The exact product is about 0.3000000045, between the neighbouring floats 0.29999998 and
    // 0.30000001, so dropping the excess gives the lower one.
    EXPECT_EQ(g.health, std::nextafter(0.3f, 0.0f));  // 0.1f × 3.0f to nearest is 0.3f
    // 200 / 0.1 is about 2000, far past what the field may hold.
    EXPECT_EQ(g.class_params[0], 255);
}

TEST(PromoteCaptain, UnusableModifiersLeaveTheirFieldsAndAreNamed) {
    const DroneTypes types = one_bit_types(96);
    EXPECT_EQ(unusable_captain_modifiers(captain_modifiers(nullptr)),
              (std::vector<std::string>{"DroneCaptain_Mod_Health", "DroneCaptain_Mod_BulletDamage",
                                        "DroneCaptain_Mod_BulletAccuracy"}));
    TuningTable tuning;
    // The only finite value of the three, so it alone is missing from the list of unusable names.
    tuning.DroneCaptain_Mod_Health = 2.0f;
    tuning.DroneCaptain_Mod_BulletDamage = std::numeric_limits<float>::infinity();
    tuning.DroneCaptain_Mod_BulletAccuracy = std::numeric_limits<float>::quiet_NaN();
    const CaptainModifiers mod = captain_modifiers(&tuning);
    EXPECT_EQ(unusable_captain_modifiers(mod),
              (std::vector<std::string>{"DroneCaptain_Mod_BulletDamage", "DroneCaptain_Mod_BulletAccuracy"}));
    for (const CaptainModifiers& m : {CaptainModifiers{}, mod}) {
        Drone g;
        g.variant = 3;
        give(g, 8);
        g.health = g.max_health = 30.0f;
        g.class_params[0] = 12;
        promote_captain(g, types, 3, m);
        EXPECT_EQ(g.captain, 1);  // flag and skin still change
        EXPECT_EQ(g.character_id, 0x05000006u);
        // The check is only a lower bound because the second set has a usable health modifier of
        // 2.0, so the two runs need not end with the same health.
        EXPECT_GT(g.health, 0.0f);  // a live captain
        EXPECT_EQ(g.damage_scale, 1.0f);
        EXPECT_EQ(g.class_params[0], 12);
    }
}

TEST(PromoteCaptain, ClearsClass12PropertiesAndSetsKind9sOnAnyDifficulty) {
    const DroneTypes types = one_bit_types(96);
    Drone g;
    g.type_class = 12;
    g.variant = 9;
    for (const std::uint32_t p : {20u, 21u, 22u}) give(g, p);
    // Difficulty 4 makes no captains, which shows that these property changes do not depend on a
    // promotion.
    promote_captain(g, types, 4, {});
    EXPECT_FALSE(has_own_bit(g, 20) || has_own_bit(g, 21) || has_own_bit(g, 22));
    EXPECT_TRUE(has_own_bit(g, 76));
    // Too few descriptors: nothing is touched, nothing fails.
    const DroneTypes few = one_bit_types(20);
    Drone h;
    // Kind 9 would set property 76, which lies past the 20 descriptors, so all three words have to
    // stay zero.
    h.variant = 9;
    promote_captain(h, few, 2, {});
    EXPECT_EQ(h.bit_words, (std::array<std::uint32_t, 3>{}));
}

}  // namespace
}  // namespace gw::ai

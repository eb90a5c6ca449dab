/*
 * Checks how animation playback acts on a drone: the events fired by the frames a step crosses,
 * the advance of blend layers, and the matrix of the weapon in the hand. Event tests build a table
 * with one animation, run a step and read the requests, words and marks left on the drone. Hand
 * tests wire weapons, attachments and bones through TickRefs, and the held-object test depends on
 * the same matrix lookup to decide which guards are listed.
 */
#include "game/ai/body/anim_events.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/exe/weapon.hpp"
#include "game/ai/guard_records.hpp"
#include "game/tick/tick.hpp"

namespace gw::ai {
namespace {

constexpr std::uint32_t EVENT_ANIM_RESOURCE = 0x4000010;

// Takes the kind first for readable tables, though the record stores its words first. Word 0 is
// the frame. For kind 1 the next word is the sound; for kind 4 it is the action code, with an
// operand after it for some codes.
SequenceRecord rec(std::uint8_t kind, std::vector<std::uint16_t> words) { return {std::move(words), kind}; }

world::SequenceTables one_anim(std::uint16_t frames, std::vector<SequenceRecord> records) {
    world::SequenceTables t;
    t[EVENT_ANIM_RESOURCE].records = std::move(records);
    t[EVENT_ANIM_RESOURCE].value = frames;
    return t;
}

objects::Drone playing_guard(float health = 100.0f) {
    objects::Drone g;
    g.anim_present = 1;
    g.anim_resource = EVENT_ANIM_RESOURCE;
    g.health = health;
    return g;
}

TEST(DroneAnimEvents, FiresTheFramesOfTheStepOnly) {
    // One sound event per frame 0..30 of a 30-frame animation: the words that
    // come out are the frames crossed.
    std::vector<SequenceRecord> records;
    for (std::uint16_t f = 0; f <= 30; ++f) records.push_back(rec(1, {f, static_cast<std::uint16_t>(100 + f)}));
    const world::SequenceTables t = one_anim(30, records);
    struct Row {
        const char* name;
        std::uint32_t from, to;
        bool wrapped;
        std::vector<std::uint32_t> fired;
    };
    const Row rows[] = {
        {"start call: frame 0 never fires", 0, 1, false, {101}},
        {"plain step", 4, 6, false, {105, 106}},
        {"no step", 6, 6, false, {}},
        // Frames 29, 30, 1 and 2, not 28; an event at frame 0 is also at or
        // before `to`. List order is by event, not by frame.
        {"wrap from 28 to 2", 28, 2, true, {100, 101, 102, 129, 130}},
        {"wrap to 0 takes frame 0", 29, 0, true, {100, 130}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        objects::Drone g = playing_guard();
        // A plain step takes frames after `from` up to and including `to`, so 4 to 6 gives 105 and
        // 106. When wrapped, a frame counts if it is after `from` or not after `to`.
        drone_anim_events(g, &t, row.from, row.to, row.wrapped);
        EXPECT_EQ(g.sound_requests, row.fired);
    }
    // Nothing without an animation or its records.
    objects::Drone absent = playing_guard();
    absent.anim_present = 0;
    drone_anim_events(absent, &t, 0, 30, false);
    objects::Drone other = playing_guard();
    // The table has no entry for this key, so the drone is playing an animation without records,
    // which must fire nothing.
    other.anim_resource = EVENT_ANIM_RESOURCE + 1;
    drone_anim_events(other, &t, 0, 30, false);
    drone_anim_events(other, nullptr, 0, 30, false);
    EXPECT_TRUE(absent.sound_requests.empty());
    EXPECT_TRUE(other.sound_requests.empty());
}

TEST(DroneAnimEvents, ActionCodesWordsCounterAndFlags) {
    const world::SequenceTables t =
        one_anim(20, {rec(4, {1, 0}), rec(4, {1, 4}), rec(4, {1, 5}), rec(4, {1, 7}), rec(4, {1, 3}),
                      rec(4, {1, 3, 999}), rec(4, {1, 2}),  // a flag needs its third word: nothing
                      rec(4, {1, 6}), rec(4, {1, 2, 3}), rec(4, {1, 2, 4}), rec(4, {1, 2, 11}), rec(3, {1, 2, 1}),
                      rec(4, {1}), rec(1, {1}), rec(4, {5, 0})});
    objects::Drone g = playing_guard();
    // One below the top value, so the first call reaches 255 and the second one shows that the
    // counter stops there.
    g.anim_counter = 254;
    drone_anim_events(g, &t, 0, 1, false);
    // Action codes 0, 4 and 5 arrive in list order. The last record also has code 0 but sits at
    // frame 5, outside the step from 0 to 1, so there is no second 0. Code 3 adds a word only when
    // its operand is present, which leaves just 999.
    EXPECT_EQ(g.foot_events, (std::vector<std::uint8_t>{0, 4, 5}));
    EXPECT_EQ(g.anim_action_words, (std::vector<std::uint32_t>{999}));
    EXPECT_EQ(g.anim_counter, 255);
    // Flags act after the walk, in their order: 3 then 4 leaves the hold clear.
    EXPECT_EQ(g.anim_hold, 0);
    EXPECT_EQ(g.anim_mark_5, (std::array<std::uint8_t, 2>{1, 2}));
    EXPECT_EQ(g.anim_mark_1, 0);  // kind 3 is not an action
    // The one kind 1 record has a frame but no sound word, so it must not produce a request.
    EXPECT_TRUE(g.sound_requests.empty());
    drone_anim_events(g, &t, 0, 1, false);
    EXPECT_EQ(g.anim_counter, 255);  // it stays there
}

TEST(DroneAnimEvents, FlagTableForTheLivingAndTheDead) {
    using Marks = std::array<std::uint8_t, 9>;  // 1, 2, hold, 5a, 5b, 6, 7, 15a, 15b
    const auto marks = [](const objects::Drone& g) {
        return Marks{g.anim_mark_1, g.anim_mark_2, g.anim_hold,       g.anim_mark_5[0], g.anim_mark_5[1],
                     g.anim_mark_6, g.anim_mark_7, g.anim_mark_15[0], g.anim_mark_15[1]};
    };
    struct Row {
        std::uint16_t value;
        Marks alive;
        bool dead_too;
    };
    // Some values share an effect: 1 and 9 set the same mark, as do 5 and 10. Value 11 writes 1
    // and 2 to the same pair, and 18 sets both bytes where 15 sets only the first. Values 8, 12
    // and 0 change nothing.
    const Row rows[] = {
        {1, {1, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {9, {1, 0, 0, 0, 0, 0, 0, 0, 0}, false},
        {2, {0, 1, 0, 0, 0, 0, 0, 0, 0}, true},
        {3, {0, 0, 1, 0, 0, 0, 0, 0, 0}, true},
        {5, {0, 0, 0, 1, 1, 0, 0, 0, 0}, false},
        {10, {0, 0, 0, 1, 1, 0, 0, 0, 0}, false},
        {6, {0, 0, 0, 0, 0, 1, 0, 0, 0}, false},
        {7, {0, 0, 0, 0, 0, 0, 1, 0, 0}, true},
        {11, {0, 0, 0, 1, 2, 0, 0, 0, 0}, false},
        {15, {0, 0, 0, 0, 0, 0, 0, 1, 0}, true},
        {18, {0, 0, 0, 0, 0, 0, 0, 1, 1}, true},
        {8, {}, false},
        {12, {}, false},
        {0, {}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.value);
        const world::SequenceTables t = one_anim(10, {rec(4, {1, 2, row.value})});
        for (const float health : {50.0f, 0.0f, -3.0f}) {
            objects::Drone g = playing_guard(health);
            drone_anim_events(g, &t, 0, 1, false);
            // The conditional binds last, so this reads as (alive or dead_too) ? row.alive : no
            // marks. Health of exactly 0 counts as dead.
            EXPECT_EQ(marks(g), health > 0.0f || row.dead_too ? row.alive : Marks{});
        }
    }
    // Clearing values act on set bytes, for the dead too.
    for (const float health : {50.0f, 0.0f}) {
        const world::SequenceTables t = one_anim(10, {rec(4, {1, 2, 16}), rec(4, {2, 2, 4})});
        objects::Drone g = playing_guard(health);
        // Both fields start set, because the clearing values 16 and 4 would otherwise have nothing
        // to show.
        g.anim_mark_15 = {1, 1};
        g.anim_hold = 1;
        drone_anim_events(g, &t, 0, 2, false);
        EXPECT_EQ(g.anim_mark_15, (std::array<std::uint8_t, 2>{0, 0}));
        EXPECT_EQ(g.anim_hold, 0);
    }
}

TEST(StepAnimLayers, AdvancesWrapsStopsAndDropsFadedLayers) {
    world::SequenceTables t;
    t[1].value = 10;
    t[2].value = 0;
    struct Row {
        const char* name;
        std::uint32_t resource;
        float frame, rate;
        std::uint8_t loops;
        const world::SequenceTables* map;
        float after;
    };
    // With 10 frames, 9 + 3 = 12 wraps to 2 when looping and stops at 10 when not. An unknown
    // resource or a null map counts as one frame long, so 0.75 + 0.5 wraps to 0.25. A stored
    // length of 0 keeps the time at 4.0, but the fade still drops from 5 to 4.
    const Row rows[] = {
        {"looping wraps", 1, 9.0f, 3.0f, 1, &t, 2.0f},
        {"not looping stops at the end", 1, 9.0f, 3.0f, 0, &t, 10.0f},
        {"exactly the end", 1, 9.0f, 1.0f, 0, &t, 10.0f},
        {"unknown animation is one frame", 7, 0.25f, 0.5f, 1, &t, 0.75f},
        {"unknown wraps at one", 7, 0.75f, 0.5f, 1, &t, 0.25f},
        {"no map is one frame", 1, 0.5f, 3.0f, 0, nullptr, 1.0f},
        {"no frames: not advanced", 2, 4.0f, 3.0f, 1, &t, 4.0f},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::vector<objects::BlendLayer> layers{{row.resource, row.frame, row.rate, 5.0f, 8.0f, 0.0f, row.loops}};
        step_anim_layers(layers, row.map);
        ASSERT_EQ(layers.size(), 1u);
        EXPECT_EQ(layers[0].time, row.after);
        EXPECT_EQ(layers[0].fade_left, 4.0f);
    }
    // Even layers have 1.0 of fade left and reach 0, so they go; odd ones have 1.5 and stay with
    // 0.5. The rate is 0, so the times 1 and 3 identify the survivors and show that their order is
    // kept.
    std::vector<objects::BlendLayer> layers;
    for (int i = 0; i < 5; ++i)
        layers.push_back({1, static_cast<float>(i), 0.0f, i % 2 == 0 ? 1.0f : 1.5f, 8.0f, 0.0f, 0});
    step_anim_layers(layers, &t);
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(layers[0].time, 1.0f);
    EXPECT_EQ(layers[1].time, 3.0f);
}

// Bones of a chosen count, each a translation by its index.
class Bones : public GuardSetup {
public:
    // Empty means that no bones can be resolved, which is different from a list of zero bones.
    std::optional<std::size_t> count;
    std::optional<std::vector<Mat4>> resolve_parts(const objects::Drone&, const TickRefs&) override {
        if (!count) return std::nullopt;
        std::vector<Mat4> out(*count);
        for (std::size_t i = 0; i < *count; ++i) {
            out[i] = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {static_cast<float>(i), 0.5f, 0, 1}}};
        }
        return out;
    }
};

// A working setup for one guard holding weapon 1. The refs point at members of this same object,
// so a copy would still refer to the original's tables.
struct HandFixture {
    WeaponTable weapons;
    AttachmentMap attachments;
    Bones bones;
    TickRefs refs;
    objects::Drone guard;

    HandFixture() {
        weapons.weapons.resize(3);
        weapons.weapons[1][128] = 1;  // has an effect
        weapons.weapons[1][80] = 4;   // attachment kind 4
        weapons.weapons[2][128] = 1;
        weapons.weapons[2][80] = 0xFF;
        // Bones 0 to 3 exist, so bone 4 is the first one past the end.
        bones.count = 4;
        refs.weapons = &weapons;
        refs.attachments = &attachments;
        refs.setup = &bones;
        guard.character_id = 0x5000001;
        guard.held_weapon = 1;
    }
    // The rotation is not the identity, so multiplying attachment and bone in the wrong order
    // gives a different matrix. A different x keeps attachments on the same bone apart.
    static CharacterAttachment at(std::uint32_t kind, std::int32_t bone, float x) {
        return {Quat{0.0f, 0.0f, 0.7071068f, 0.7071068f}, kind, bone, {x, 1.0f, 2.0f}};
    }
    // Puts the attachment's own transform before the bone's. It needs a set bone count and an
    // index below it, since neither is checked.
    Mat4 expected(const CharacterAttachment& a, std::size_t bone) {
        return console_mat4_mul(quat_to_matrix(a.rotation, a.offset), (*bones.resolve_parts(guard, refs))[bone]);
    }
};

// Weapon 1 has attachment kind b = 4, so kind 6 (b + 2) is tried before kind 5 (b + 1). For each
// kind only the first entry with a non-negative bone counts. Entries 6 on bone 9, 6 on bone 1 and
// 5 on bone 0 therefore give the third one, not the second.
TEST(DroneWeaponHandMatrix, PrefersTheSecondKindOnAValidBone) {
    struct Row {
        const char* name;
        std::vector<CharacterAttachment> list;
        std::optional<std::size_t> chosen;  // index in the list
    };
    const auto at = HandFixture::at;
    const Row rows[] = {
        {"kind b + 2 first", {at(5, 1, 1), at(6, 2, 2)}, 1},
        {"negative bones are passed over", {at(6, -1, 1), at(5, 0, 2), at(6, 3, 3)}, 2},
        {"b + 2 past the bones falls back to b + 1", {at(6, 4, 1), at(5, 2, 2)}, 1},
        {"only the first b + 2 is looked at", {at(6, 9, 1), at(6, 1, 2), at(5, 0, 3)}, 2},
        {"b + 1 past the bones: none", {at(6, 4, 1), at(5, 7, 2), at(5, 1, 3)}, std::nullopt},
        {"neither kind", {at(4, 1, 1), at(7, 1, 1)}, std::nullopt},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        HandFixture f;
        f.attachments[f.guard.character_id] = row.list;
        const auto m = drone_weapon_hand_matrix(f.guard, f.refs);
        // Stops the test on a mismatch, so the matrix is not dereferenced when it is empty.
        ASSERT_EQ(m.has_value(), row.chosen.has_value());
        if (row.chosen) {
            const CharacterAttachment& a = row.list[*row.chosen];
            EXPECT_EQ(*m, f.expected(a, static_cast<std::size_t>(a.bone)));
        }
    }
}

TEST(DroneWeaponHandMatrix, NeedsCharacterWeaponAndBones) {
    const auto try_with = [](auto&& change) {
        HandFixture f;
        f.attachments[f.guard.character_id] = {HandFixture::at(6, 1, 1)};
        change(f);
        return drone_weapon_hand_matrix(f.guard, f.refs).has_value();
    };
    // The unchanged fixture has to succeed; otherwise the false results below would say nothing
    // about the change each one makes.
    EXPECT_TRUE(try_with([](HandFixture&) {}));
    EXPECT_FALSE(try_with([](HandFixture& f) { f.refs.attachments = nullptr; }));
    EXPECT_FALSE(try_with([](HandFixture& f) { f.guard.character_id = 9; }));
    EXPECT_FALSE(try_with([](HandFixture& f) { f.guard.held_weapon = 0; }));  // no effect word
    EXPECT_FALSE(try_with([](HandFixture& f) { f.guard.held_weapon = 2; }));  // kind 0xFF
    EXPECT_FALSE(try_with([](HandFixture& f) { f.guard.held_weapon = 3; }));  // past the table
    EXPECT_FALSE(try_with([](HandFixture& f) { f.bones.count.reset(); }));
    EXPECT_FALSE(try_with([](HandFixture& f) { f.bones.count = 1; }));
}

TEST(CollectHeldObjects, ListsEachHoldingGuardOnceInRecordOrder) {
    HandFixture f;
    f.attachments[f.guard.character_id] = {HandFixture::at(6, 1, 1)};
    std::vector<objects::Drone> guards(3, f.guard);
    guards[0].pos.y = 1.5f;
    guards[2].pos.y = 2.5f;
    guards[1].character_id = 77;  // no matrix
    // The last field is the guard index; the others must be 3, 1 and 1 for the guard to count as
    // holding. Guard 2 comes up first and again third, so the result is guard 2 and then guard 0,
    // following the records and not the guard numbers.
    const ThrownHead heads[] = {
        {3, 1, 1, 2}, {3, 1, 1, 0}, {3, 1, 1, 2},  // guard 2 once
        {2, 1, 1, 0}, {3, 0, 1, 0}, {3, 1, 0, 0},  // not held, no hold, no flag
        {3, 1, 1, 1}, {3, 1, 1, 9},                // no matrix, no such guard
    };
    const auto held = collect_held_objects(heads, guards, f.refs);
    ASSERT_EQ(held.size(), 2u);
    EXPECT_EQ(held[0].guard, 2u);
    EXPECT_EQ(held[0].guard_y, 2.5f);
    EXPECT_EQ(held[1].guard, 0u);
    EXPECT_EQ(held[1].guard_y, 1.5f);
    EXPECT_EQ(held[0].matrix, *drone_weapon_hand_matrix(guards[2], f.refs));
}

}  // namespace
}  // namespace gw::ai

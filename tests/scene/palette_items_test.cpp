/*
 * Checks how scene items become palette matrices, one item at a time through pose_palette_item and
 * for a whole frame through pose_palette_items. An item's object_id is a key whose range selects
 * the source of its matrix: effects, glow ribbons, beams, lasers or trigger markers. Each test
 * fills a Frame, which gathers the scene, the optional level state and the per-frame lists, then
 * reads the result through a freshly built ItemContext. An item that must not show gets
 * hiding_matrix(), so most checks compare against that value. The whole-frame pass also consults
 * the item classes, which decide the items it writes once a level state exists.
 */
#include "scene/palette_items.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/sim/sim.hpp"
#include "scene/matrix_rows.hpp"
#include "scene/palette_test_kit.hpp"
#include "scene/scene.hpp"

namespace gw::scene {
namespace {

// Matrices here hold the translation in row 3 and the axes in rows 0 to 2, so a bone's position is
// read from m[3].
Mat4 translated(Vec3 p) {
    Mat4 m = IDENTITY;
    m[3] = {p.x, p.y, p.z, 1.0f};
    return m;
}

// For r from 0 to 2 this is the image of an axis, so its direction gives the orientation and its
// length the scale along that axis.
Vec3 row3(const Mat4& m, std::size_t r) { return {m[r][0], m[r][1], m[r][2]}; }
// Widening to double before squaring keeps this helper's own rounding far below the 1e-6
// tolerances its callers use.
double length(Vec3 v) {
    const double x = v.x, y = v.y, z = v.z;
    return std::sqrt(x * x + y * y + z * z);
}

// A character posed with bone i at (i, 2i, 0) and the root at the origin.
CharPose posed(std::size_t bones) {
    CharPose pose;
    pose.skin = std::vector<Mat4>(bones, IDENTITY);
    for (std::size_t i = 0; i < bones; ++i) {
        const float f = static_cast<float>(i);
        // Each bone has its own position, so a translation tells which bone was used: bone 5 gives
        // (5, 10, 0), bone 19 gives (19, 38, 0).
        pose.bones.push_back(translated({f, 2.0f * f, 0.0f}));
    }
    pose.root = IDENTITY;
    return pose;
}

// An attachment point record: rotation, kind, bone and offset as the skin stores them.
SkinRecord point_record(std::uint32_t kind, std::int32_t bone, Vec3 offset) {
    SkinRecord r;
    // The rotation is split: its first two floats are stored as bits in words, the other two open
    // values. Kind and bone go the opposite way, integers stored as float bits. A numeric
    // conversion would break them, since 7 converted to 7.0f has quite different bits from the
    // integer 7.
    r.words = {std::bit_cast<std::uint32_t>(0.0f), std::bit_cast<std::uint32_t>(0.0f)};
    r.values = {0.0f, 1.0f, std::bit_cast<float>(kind), std::bit_cast<float>(bone), offset.x, offset.y, offset.z};
    return r;
}

// The transform keeps its default here; tests that depend on the item's own matrix set it
// afterwards.
SceneInstance keyed(std::uint64_t key) {
    SceneInstance item;
    item.kind = 1;
    item.object_id = key;
    return item;
}

// A scene, its level state and the frame's lists the item pass reads.
struct Frame {
    Scene scene;
    std::vector<CharPose> characters;
    std::vector<GlowEntry> glow;
    std::vector<Beam> beams;
    std::vector<EffectDrawEntry> effects;
    AttachmentClasses classes;
    Vec3 eye{0.0f, 0.0f, -10.0f};

    // Creates the level state on the first call and returns the same one later. A test that
    // doesn't call this runs the paths for a scene without a level state.
    sim::Sim& level() {
        if (!scene.sim) scene.sim.emplace();
        return *scene.sim;
    }
    // The context points into this Frame for the scene, effects and classes, so it must not
    // outlive the Frame.
    ItemContext context() const {
        ItemContext c;
        c.frame.scene = &scene;
        c.frame.view.camera_right = RIGHT;
        c.frame.view.camera_up = UP;
        c.glow = glow;
        c.characters = characters;
        c.eye = eye;
        c.beams = beams;
        // The effect draw list goes with a level state; without one the pass gets null rather than
        // an empty list.
        c.effects = scene.sim ? &effects : nullptr;
        c.classes = &classes;
        return c;
    }
    // The context is rebuilt on every call, so a test can change the level state or a list and see
    // the change at the next key.
    Mat4 key(std::uint64_t k) const { return pose_palette_item(context(), 0, keyed(k)); }
    // Runs the pass over a palette of sentinels; true per slot the pass wrote.
    std::vector<bool> posed_slots() const {
        // The callers pose items with key 6144 on a beam that starts at the origin, so a written
        // slot can't equal this matrix placed at (7, 7, 7).
        const Mat4 sentinel = collapsed_at({7.0f, 7.0f, 7.0f});
        std::vector<Mat4> palette(scene.instances.size(), sentinel);
        pose_palette_items(context(), palette);
        std::vector<bool> out;
        for (const Mat4& m : palette) out.push_back(m != sentinel);
        return out;
    }
};

TEST(PaletteItems, WithoutLevelStateEveryItemIsPosedInOrder) {
    Frame f;
    f.beams = {{{1.0f, 2.0f, 3.0f}, {1.0f, 2.0f, 13.0f}}};
    // Two keys share each beam: 6144 and 6145 both mean beam 0, and the low bit selects the vision
    // mode. The classes are left empty, yet all three slots must be written, because the class
    // lists only matter with a level state.
    f.scene.instances = {keyed(6144), keyed(6145), keyed(6144)};
    std::vector<Mat4> palette(3, IDENTITY);
    pose_palette_items(f.context(), palette);
    // Without a level state the vision mode is not 1: the even key draws, the odd one hides.
    expect_near(translation(palette[0]), {1.0f, 2.0f, 3.0f});
    EXPECT_EQ(palette[1], hiding_matrix());
    EXPECT_EQ(palette[2], palette[0]);
}

// Every row of the key table at its edges, in each vision mode that matters.
TEST(PaletteItems, TheKeyTableRowsMeetAtTheirBoundaries) {
    Frame f;
    sim::Sim& s = f.level();
    // One match effect per general key, entry i at x = i: key k shows entry n - 1 - (k - 48).
    const std::size_t n = 8192 - 48;
    for (std::size_t i = 0; i < n; ++i) {
        ai::PointEffect e;
        e.point = {static_cast<float>(i), 0.0f, 0.0f};
        e.forward = {0.0f, 0.0f, 1.0f};
        e.a = e.b = 1.0f;
        s.drones.point_effects.push_back(e);
    }
    // Worked through: key 4095 gives 8143 - 4047 = 4096, and key 8191 gives 8143 - 8143 = 0, the
    // oldest entry. These integers are small enough for a float to hold exactly.
    const auto effect_x = [&](std::uint64_t k) { return static_cast<float>(n - 1 - (k - 48)); };
    f.characters = {posed(8)};
    f.scene.skinned_models.resize(1);
    // Only glow entry 0 exists and it refers to character 0. Each entry owns 16 keys, so 4223 -
    // 4096 = 127 falls in entry 7, at its last key.
    f.glow = {{0, 1.0f, 200, 1}};
    for (int i = 0; i < 4; ++i) {
        const float z = static_cast<float>(100 + i);
        // The z value names the beam: key 6151 is 7 past 6144, so it means beam 3 at z = 103, and
        // being odd it needs vision mode 1.
        f.beams.push_back({{0.0f, 0.0f, z}, {0.0f, 5.0f, z}});
    }
    script::Trigger trigger;
    // Trigger keys start at 8192 and the rest is the trigger's id, so key 8192 looks for id 0.
    trigger.id = 0;
    trigger.mover.emplace();
    trigger.mover->placement = translated({-1.0f, -2.0f, -3.0f});
    s.drones.triggers.push_back(trigger);

    struct Row {
        std::uint64_t key;
        std::uint16_t vision;
        std::optional<Vec3> at;  // none: the hiding matrix
    };
    // The special ranges are 4096 to 4223 for glow, 4224 to 6143 back to effects, 6144 to 6151 for
    // beams, and 8192 upwards for triggers. Keys are tested on both sides of each border, because
    // a bound off by one would send a key to its neighbour's source.
    const Row rows[] = {
        {4095, 0, Vec3{effect_x(4095), 0.0f, 0.0f}},
        {4096, 0, Vec3{5.0f, 10.0f, 0.0f}},  // the halo on bone 5
        {4097, 0, Vec3{0.0f, 0.0f, 0.0f}},   // limb 0 runs from bone 4 to bone 0
        {4223, 0, std::nullopt},             // glow entry 7 is not in the list
        {4224, 0, Vec3{effect_x(4224), 0.0f, 0.0f}},
        {6143, 0, Vec3{effect_x(6143), 0.0f, 0.0f}},
        {6144, 0, Vec3{0.0f, 0.0f, 100.0f}},
        {6144, 1, std::nullopt},
        {6151, 0, std::nullopt},
        {6151, 1, Vec3{0.0f, 0.0f, 103.0f}},
        {6152, 0, Vec3{effect_x(6152), 0.0f, 0.0f}},
        {8191, 0, Vec3{0.0f, 0.0f, 0.0f}},
        {8192, 0, std::nullopt},
        {8192, 2, Vec3{-1.0f, -2.0f, -3.0f}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "key " << row.key << " vision " << row.vision);
        s.player.vision_mode = row.vision;
        const Mat4 m = f.key(row.key);
        if (!row.at) {
            EXPECT_EQ(m, hiding_matrix());
        } else {
            expect_near(translation(m), *row.at);
            // The translation has only three components, so w needs its own check.
            EXPECT_EQ(m[3][3], 1.0f);
        }
    }
}

TEST(PaletteItems, SpritesFaceTheCameraWhileTheirRecordShowsThem) {
    Frame f;
    sim::Sim& s = f.level();
    objects::FxSprite sprite;
    sprite.model = 0x2000100;
    sprite.position = {3.0f, 4.0f, 5.0f};
    sprite.scale = 2.0f;
    // The wanted sprite is in slot 1 behind a default one, so a lookup that ignored the slot
    // number would find the wrong record.
    s.drones.world_fx.sprites = {objects::FxSprite{}, sprite};
    // Key 40 belongs to the gun case point, and this level has no gun case. If the key were
    // consulted before the sprite binding, the item would be hidden.
    const auto item = [](std::uint16_t slot, std::uint32_t id) {
        SceneInstance i = keyed(40);  // the sprite binding comes before the key
        i.particle_slot = ModelSlot{slot, id};
        return i;
    };
    const Mat4 shown = pose_palette_item(f.context(), 0, item(1, 0x2000100));
    // Angle 0: row 0 = -s·up, row 1 = s·right.
    expect_near(row3(shown, 0), {0.0f, -2.0f, 0.0f});
    expect_near(row3(shown, 1), {2.0f, 0.0f, 0.0f});
    expect_near(row3(shown, 2), {0.0f, 0.0f, 2.0f});
    EXPECT_EQ(translation(shown), (Vec3{3.0f, 4.0f, 5.0f}));

    struct Row {
        const char* name;
        std::uint16_t slot;
        std::uint32_t id;
        std::uint8_t hidden, vision_only;
        std::uint16_t vision;
        bool drawn;
    };
    // A sprite is drawn only when its slot exists, its model equals the id in the binding, it
    // isn't hidden, and a vision-only sprite isn't seen in vision mode 1. Each row that hides
    // breaks one of these conditions.
    const Row rows[] = {
        {"drawn", 1, 0x2000100, 0, 0, 0, true},
        {"index outside", 2, 0x2000100, 0, 0, 0, false},
        {"other id", 1, 0x2000101, 0, 0, 0, false},
        {"hidden", 1, 0x2000100, 1, 0, 0, false},
        {"vision only, vision 1", 1, 0x2000100, 0, 1, 1, false},
        {"vision only, vision 2", 1, 0x2000100, 0, 1, 2, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // All three fields are set for every row, so nothing carries over from the row before.
        s.drones.world_fx.sprites[1].hidden = row.hidden;
        s.drones.world_fx.sprites[1].vision_only = row.vision_only;
        s.player.vision_mode = row.vision;
        EXPECT_EQ(pose_palette_item(f.context(), 0, item(row.slot, row.id)) != hiding_matrix(), row.drawn);
    }
    // This destroys the level state that s refers to, so s must not be used after this line.
    f.scene.sim.reset();
    EXPECT_EQ(pose_palette_item(f.context(), 0, item(1, 0x2000100)), hiding_matrix());
}

TEST(PaletteItems, TriggerMarkersFallBackToTheBreakableOfTheirIdThenToTheLocalMatrix) {
    Frame f;
    sim::Sim& s = f.level();
    s.player.vision_mode = 2;
    const Mat4 mover = translated({1.0f, 0.0f, 0.0f});
    const Mat4 pane = translated({2.0f, 0.0f, 0.0f});
    const Mat4 local = translated({3.0f, 0.0f, 0.0f});
    // Channel 9 is the one set channel; channel 8 stays clear for the opposite case.
    s.drones.channels.values[9] = 1;

    struct Row {
        const char* name;
        std::uint8_t hidden, channel, gate;
        bool has_mover, has_breakable;
        std::uint8_t broken;
        std::optional<Mat4> expected;  // none: hiding
    };
    // The order of decisions is: hidden flag, then hide channel, then mover, then breakable, then
    // the item's own matrix. The channel hides only if it is set and channel_gate is non-zero. A
    // broken breakable hides the marker instead of passing on to the local matrix.
    const Row rows[] = {
        {"mover", 0, 0, 1, true, true, 0, mover},
        {"hidden", 1, 0, 0, true, true, 0, std::nullopt},
        {"hide channel set", 0, 9, 1, true, true, 0, std::nullopt},
        {"hide channel clear", 0, 8, 1, true, true, 0, mover},
        {"channel without its gate", 0, 9, 0, true, true, 0, mover},
        {"no mover: the breakable", 0, 0, 0, false, true, 0, pane},
        {"no mover: a broken breakable", 0, 0, 0, false, true, 1, std::nullopt},
        {"neither", 0, 0, 0, false, false, 0, local},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A trigger with another id comes first, so the match has to be by id and not by position.
        script::Trigger other;
        other.id = 6;
        script::Trigger t;
        t.id = 5;
        t.hidden = row.hidden;
        t.hide_channel = row.channel;
        t.channel_gate = row.gate;
        if (row.has_mover) t.mover.emplace().placement = mover;
        // A later trigger of the same id never decides.
        script::Trigger later;
        later.id = 5;
        later.mover.emplace().placement = translated({9.0f, 9.0f, 9.0f});
        // The list is replaced for each row. The first trigger with id 5 decides even if it has no
        // mover, so the later one's (9, 9, 9) must not appear in the rows that fall back.
        s.drones.triggers = {other, t, later};
        s.drones.breakables.items.clear();
        if (row.has_breakable) {
            objects::Breakable b;
            b.object_id = 5;
            b.transform = pane;
            b.broken = row.broken;
            s.drones.breakables.items.push_back(b);
        }
        SceneInstance item = keyed(8192 + 5);
        item.transform = local;
        EXPECT_EQ(pose_palette_item(f.context(), 0, item), row.expected.value_or(hiding_matrix()));
    }
    // The last row left a trigger that isn't hidden and has no mover or breakable, which draws in
    // mode 2. Hiding it now is therefore due to the vision mode alone.
    s.player.vision_mode = 1;
    EXPECT_EQ(f.key(8192 + 5), hiding_matrix());
}

TEST(PaletteItems, GlowRibbonsRunBetweenTheLimbBonesAndHalosSitOnBoneFive) {
    Frame f;
    f.level();
    // Three cases of bone count: enough for limb 1, too few for both limb 1 and the halo, and no
    // pose at all.
    f.characters = {posed(20), posed(5), CharPose{}};
    // Bone 19's parent is bone 3; the other bones hang on bone 0.
    f.scene.skinned_models.resize(3);
    // The low seven bits of a bone map byte hold the parent's index, so 0x80 means parent 0 and
    // 0x83 means parent 3.
    for (SkinnedModel& m : f.scene.skinned_models) m.skin.bone_map.assign(20, 0x80);
    f.scene.skinned_models[0].skin.bone_map[19] = 0x83;
    // The first field is the character and the last the vision-2 flag that the halo needs. Entry 3
    // repeats character 0 with the flag clear, so only the flag can hide its halo.
    f.glow = {{0, 1.0f, 9, 1}, {1, 1.0f, 9, 1}, {2, 1.0f, 9, 1}, {0, 1.0f, 9, 0}};
    f.eye = {0.0f, 0.0f, -50.0f};

    // Limb 1 (key 4096 + 2): from bone 3 at (3, 6, 0) to bone 19 at (19, 38, 0).
    const Mat4 ribbon = f.key(4096 + 2);
    expect_near(translation(ribbon), {19.0f, 38.0f, 0.0f});
    const Vec3 along{16.0f, 32.0f, 0.0f};
    expect_near(row3(ribbon, 2), along, 1e-4f);
    EXPECT_NEAR(length(row3(ribbon, 0)), 1.5, 1e-6);
    EXPECT_NEAR(length(row3(ribbon, 1)), 1.0, 1e-6);
    // The ribbon's face turns to the eye: its right axis is square to the eye's direction.
    const Vec3 right = row3(ribbon, 0);
    // The bones lie on a line through the origin and the eye is on the z axis, so the plane
    // through ribbon and eye contains the z axis. Its normal, the right axis, therefore has z = 0.
    EXPECT_NEAR(right.z, 0.0f, 1e-6f);

    const Mat4 halo = f.key(4096);
    EXPECT_EQ(row3(halo, 0), (Vec3{6.0f, 0.0f, 0.0f}));
    EXPECT_EQ(row3(halo, 1), (Vec3{0.0f, 6.0f, 0.0f}));
    EXPECT_EQ(row3(halo, 2), (Vec3{0.0f, 0.0f, 6.0f}));
    expect_near(translation(halo), {5.0f, 10.0f, 0.0f});

    // The keys add 16 per glow entry: 4096 + 16 + 2 is entry 1, limb 1, which needs bone 19 of a
    // five-bone pose. The halo needs bone 5, one past the last of those five. Entry 4 is one past
    // the end of the glow list.
    const std::pair<const char*, std::uint64_t> hidden[] = {
        {"limb past a five-bone character", 4096 + 16 + 2},
        {"halo of a five-bone character", 4096 + 16},
        {"unposed character", 4096 + 32 + 1},
        {"halo without the vision-2 flag", 4096 + 48},
        {"glow entry outside the list", 4096 + 64 + 1},
    };
    for (const auto& [name, key] : hidden) {
        SCOPED_TRACE(name);
        EXPECT_EQ(f.key(key), hiding_matrix());
    }
}

TEST(PaletteItems, GlowLimbsStartAtTheirEndBonesParent) {
    CharacterSkin skin;
    // Forty entries cover bones 0 to 39, so limbs that end at bone 49 or 56 fall outside the map.
    skin.bone_map.assign(40, 0x80);
    skin.bone_map[20] = 0x80 | 7;
    skin.bone_map[35] = 0x7F;
    // Limb 0 starts at bone 4 whatever the map holds: the entry for bone 0 would give parent 0.
    // The other limbs take the low seven bits of their end bone's entry, and 127 stands for no
    // parent.
    EXPECT_EQ(body_glow_level(0, skin), 4);
    EXPECT_EQ(body_glow_level(2, skin), 7);     // bone 20
    EXPECT_EQ(body_glow_level(6, skin), 127);   // bone 35 has no parent
    EXPECT_EQ(body_glow_level(7, skin), 127);   // bone 49 is not in the skin
    EXPECT_EQ(body_glow_level(14, skin), 127);  // bone 56
}

// Limb 14 is the last valid one and gives 127 when its bone is missing. An empty skin is therefore
// no reason to stop; the limb number is.
TEST(PaletteItemsDeathTest, AGlowLimbPastFourteenStopsTheProcess) {
    const CharacterSkin skin;
    EXPECT_DEATH((void)body_glow_level(15, skin), "glow limbs");
}

TEST(PaletteItems, GuardBeamsShorterThanATenThousandthAreHidden) {
    Frame f;
    // Beam 0 is 0.00005 long, half the limit but not zero, so a test for equal end points would
    // not be enough to hide it.
    f.beams = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.00005f}}, {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, -4.0f}}};
    EXPECT_EQ(f.key(6144), hiding_matrix());
    // The third row points from the beam's end back to its start, which is why a beam running to z
    // = -4 gives +4 here.
    const Mat4 m = f.key(6146);
    EXPECT_EQ(row3(m, 2), (Vec3{0.0f, 0.0f, 4.0f}));
    EXPECT_EQ(f.key(6148), hiding_matrix());  // beam 2 is not in the list
}

TEST(PaletteItems, MatchEffectsCountBackFromTheNewest) {
    Frame f;
    sim::Sim& s = f.level();
    const auto effect = [](float x, float a, float b) {
        ai::PointEffect e;
        e.point = {x, 1.0f, 2.0f};
        e.forward = {1.0f, 0.0f, 0.0f};
        e.a = a;
        e.b = b;
        return e;
    };
    // The newest effect is the last in the list, so key 48 shows x = 30 and key 50 shows x = 10.
    s.drones.point_effects = {effect(10.0f, 3.0f, -1.0f), effect(20.0f, 3.0f, 5.0f), effect(30.0f, 3.0f, 2.0f)};
    struct Row {
        std::uint64_t key;
        float x;
        float length;  // min(a, max(b, 0))
    };
    // The three lengths cover each branch: min(3, 2) = 2, min(3, 5) = 3, and b = -1 is raised to
    // 0. Unlike a beam without length, the last effect keeps its position and isn't replaced by
    // the hiding matrix.
    for (const Row& row : {Row{48, 30.0f, 2.0f}, Row{49, 20.0f, 3.0f}, Row{50, 10.0f, 0.0f}}) {
        SCOPED_TRACE(row.key);
        const Mat4 m = f.key(row.key);
        EXPECT_EQ(translation(m), (Vec3{row.x, 1.0f, 2.0f}));
        expect_near(row3(m, 2), {row.length, 0.0f, 0.0f});
        EXPECT_NEAR(length(row3(m, 0)), 1.0, 1e-6);
    }
    // The fourth newest of three effects doesn't exist; the lookup must hide it instead of running
    // past the front of the list.
    EXPECT_EQ(f.key(51), hiding_matrix());
}

TEST(PaletteItems, TheGunCaseBeamJoinsItsTwoPoints) {
    Frame f;
    sim::Sim& s = f.level();
    const Vec3 p{4.0f, 3.0f, 2.0f};
    const Vec3 q{1.0f, 1.0f, 1.0f};
    // The inactive case comes first and has its point flag set, so a search that didn't check
    // active would pick the points at 8 and 9.
    objects::GunCase idle;
    idle.points = {Vec3{9.0f, 9.0f, 9.0f}, Vec3{8.0f, 8.0f, 8.0f}};
    idle.point_flags = 1;
    objects::GunCase active;
    active.active = 1;
    active.point_flags = 3;
    active.points = {p, q};
    s.drones.props.gun_cases = {idle, active};

    // Key 40 marks the second point with a plain translation, and key 39 draws the beam, which is
    // also anchored at the second point.
    EXPECT_EQ(f.key(40), translated(q));
    const Mat4 beam = f.key(39);
    EXPECT_EQ(translation(beam), q);
    // The third row points from q to p, as long as the beam.
    expect_near(row3(beam, 2), {3.0f, 2.0f, 1.0f}, 1e-5f);
    EXPECT_NEAR(length(row3(beam, 0)), 1.0, 1e-6);

    // Flag value 2 leaves bit 0 clear, which hides both the beam and the point.
    s.drones.props.gun_cases[1].point_flags = 2;
    EXPECT_EQ(f.key(39), hiding_matrix());
    EXPECT_EQ(f.key(40), hiding_matrix());
    s.drones.props.gun_cases[1].point_flags = 1;
    // Both points are now q. Bit 0 is set again, so the beam is hidden because its length is zero
    // and not because of the flags.
    s.drones.props.gun_cases[1].points[0] = q;
    EXPECT_EQ(f.key(39), hiding_matrix());  // no length
    s.drones.props.gun_cases[1].active = 0;
    EXPECT_EQ(f.key(40), hiding_matrix());
}

TEST(PaletteItems, TheLaserSightDrawsByVisionModeAndItsDotGrowsWithTheRange) {
    Frame f;
    sim::Sim& s = f.level();
    player::LaserRecord& laser = s.player.laser;
    laser.origin = {0.0f, 0.0f, 0.0f};
    laser.end = {0.0f, 0.0f, 40.0f};
    // The hit point differs slightly from the end at z = 40, so the checks below can tell which of
    // the two the dot's position and its size come from.
    laser.hit_point = {0.0f, 0.0f, 39.99f};
    laser.normal = {0.0f, 0.0f, -1.0f};
    s.player.weapon_view_on = 1;

    struct Row {
        const char* name;
        std::uint32_t state;
        std::uint16_t vision;
        std::uint8_t view_on;
        bool key41, key37, dot;
    };
    // Keys 41 and 37 share the line: 41 draws it in vision mode 1 and 37 in the other modes, both
    // only with the weapon view on. The dot, keys 38 and 47, needs a hit and ignores both the view
    // and the vision mode.
    const Row rows[] = {
        {"hit, plain vision", player::laser_state::HIT, 0, 1, false, true, true},
        {"hit, vision 1", player::laser_state::HIT, 1, 1, true, false, true},
        {"miss, vision 2", player::laser_state::MISS, 2, 1, false, true, false},
        {"weapon view off", player::laser_state::HIT, 1, 0, false, false, true},
        {"no laser", player::laser_state::NONE, 1, 1, false, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        laser.state = row.state;
        s.player.vision_mode = row.vision;
        s.player.weapon_view_on = row.view_on;
        EXPECT_EQ(f.key(41) != hiding_matrix(), row.key41);
        EXPECT_EQ(f.key(37) != hiding_matrix(), row.key37);
        EXPECT_EQ(f.key(38) != hiding_matrix(), row.dot);
        EXPECT_EQ(f.key(47) != hiding_matrix(), row.dot);
    }
    laser.state = player::laser_state::HIT;
    s.player.vision_mode = 0;
    s.player.weapon_view_on = 1;
    const Mat4 line = f.key(37);
    // The line is anchored at the laser's origin, and its third row runs from the end back to it:
    // 0 - 40 = -40.
    EXPECT_EQ(translation(line), laser.origin);
    expect_near(row3(line, 2), {0.0f, 0.0f, -40.0f});
    // The dot: 0.01 off the stored hit point, scaled by min(40² / 2000 + 1, 4) = 1.8.
    const Mat4 dot = f.key(38);
    expect_near(translation(dot), {0.0f, 0.0f, 39.98f});
    for (std::size_t r = 0; r < 3; ++r) EXPECT_NEAR(length(row3(dot, r)), 1.8, 1e-6);
    // Only the end moves, not the hit point, so the size follows the distance from origin to end.
    // Here 100² / 2000 + 1 = 6, which is capped at 4.
    laser.end = {0.0f, 0.0f, 100.0f};
    EXPECT_NEAR(length(row3(f.key(38), 0)), 4.0, 1e-6);
}

TEST(PaletteItems, PointPairsJoinTheirPointsWhenApart) {
    Frame f;
    sim::Sim& s = f.level();
    // Keys 35 and 36 mean pairs 0 and 1. The second pair's points are 0.00005 apart, which a float
    // can still tell apart near 5, so it is hidden for being too short and not for being equal.
    s.drones.use_segments = {{Vec3{1.0f, 2.0f, 3.0f}, Vec3{1.0f, 2.0f, 1.0f}},
                             {Vec3{5.0f, 5.0f, 5.0f}, Vec3{5.0f, 5.0f, 5.00005f}}};
    const Mat4 m = f.key(35);
    EXPECT_EQ(translation(m), (Vec3{1.0f, 2.0f, 3.0f}));
    EXPECT_EQ(row3(m, 2), (Vec3{0.0f, 0.0f, 2.0f}));
    EXPECT_EQ(f.key(36), hiding_matrix());
    // With one pair left, key 36 has no pair to read and must hide as well.
    s.drones.use_segments.resize(1);
    EXPECT_EQ(f.key(36), hiding_matrix());
}

// The held weapon's laser starts at the weapon's muzzle when the weapon is posed.
TEST(PaletteItems, TheHeldLaserKeyFollowsTheHeldItemAndStartsAtTheMuzzle) {
    Frame f;
    sim::Sim& s = f.level();
    s.player.aim_line = player::AimLine{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 20.0f}};
    struct Row {
        std::uint8_t held;
        std::uint64_t key;
    };
    // Item 74 uses key 33 and item 79 uses key 34. Every other item tried here uses key 32,
    // including the neighbours 75, 78 and 80.
    for (const Row row : {Row{74, 33}, Row{75, 32}, Row{78, 32}, Row{79, 34}, Row{10, 32}, Row{80, 32}}) {
        SCOPED_TRACE(static_cast<int>(row.held));
        s.player.weapon.current = row.held;
        // Exactly one of the three keys may draw, otherwise the held laser would appear twice.
        for (std::uint64_t k = 32; k <= 34; ++k) EXPECT_EQ(f.key(k) != hiding_matrix(), k == row.key);
    }
    s.player.weapon.current = 75;
    EXPECT_EQ(translation(f.key(32)), (Vec3{0.0f, 0.0f, 0.0f}));

    // The view model: its first kind-0 point with a bone is on bone 2 at offset (0, 0, 1).
    f.scene.view_models[75] = 1;
    f.scene.skinned_models.resize(2);
    // This record is listed first but has kind 7, so the search must go by kind and not take the
    // first record.
    const SkinRecord unused = point_record(7, 1, {});
    const SkinRecord muzzle = point_record(0, 2, {0.0f, 0.0f, 1.0f});
    f.scene.skinned_models[1].skin.records = {unused, muzzle};
    f.characters = {CharPose{}, posed(3)};
    // The root is lifted to y = 10 so the result shows whether the root is applied on top of the
    // bone.
    f.characters[1].root = translated({0.0f, 10.0f, 0.0f});
    EXPECT_EQ(translation(f.key(32)), (Vec3{0.0f, 0.0f, 0.0f}));  // the weapon view is off
    s.player.weapon_view_on = 1;
    const Mat4 from_muzzle = f.key(32);
    // Bone 2 at (2, 4, 0) plus the offset (0, 0, 1) plus the root (0, 10, 0) makes (2, 14, 1).
    expect_near(translation(from_muzzle), {2.0f, 14.0f, 1.0f});
    // The end of the aim line stays at (0, 0, 20); only the start moves. The third row is start
    // minus end: (2, 14, 1) - (0, 0, 20).
    expect_near(row3(from_muzzle, 2), {2.0f, 14.0f, -19.0f}, 1e-4f);
    // Without such a point the start is bone 0.
    f.scene.skinned_models[1].skin.records = {unused};
    // Bone 0 is at the origin of the pose, so only the root's height is left.
    expect_near(translation(f.key(32)), {0.0f, 10.0f, 0.0f});
    // A root at the unset height keeps the aim's own start.
    f.characters[1].root = translated({0.0f, -10000.0f, 0.0f});
    EXPECT_EQ(translation(f.key(32)), (Vec3{0.0f, 0.0f, 0.0f}));

    s.player.aim_line.reset();
    EXPECT_EQ(f.key(32), hiding_matrix());
}

TEST(PaletteItemsDeathTest, AMuzzleOnABoneOutsideTheHeldItemsPoseStopsTheProcess) {
    Frame f;
    sim::Sim& s = f.level();
    s.player.aim_line = player::AimLine{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 20.0f}};
    s.player.weapon.current = 75;
    // The muzzle is looked up only with the weapon view on; without this line bone 9 would not be
    // reached and the process would not stop.
    s.player.weapon_view_on = 1;
    f.scene.view_models[75] = 0;
    f.scene.skinned_models.resize(1);
    f.scene.skinned_models[0].skin.records = {point_record(0, 9, {})};
    f.characters = {posed(3)};
    EXPECT_DEATH((void)f.key(32), "held item's bones");
}

TEST(PaletteItems, SecondListKeysNeedTheirObjectDrawn) {
    Frame f;
    sim::Sim& s = f.level();
    // Neither state 0 nor state 2 counts as drawn, and key 31 lies past the two objects. The last
    // check covers a scene with no level state.
    s.drones.armed_objects.resize(2);
    s.drones.armed_objects[0].state = 0;
    s.drones.armed_objects[1].state = 2;
    EXPECT_EQ(f.key(0), hiding_matrix());
    EXPECT_EQ(f.key(1), hiding_matrix());
    EXPECT_EQ(f.key(31), hiding_matrix());
    EXPECT_EQ(Frame{}.key(0), hiding_matrix());
}

TEST(PaletteItems, LinkGroupsArePosedWhileTheirObjectIsDrawn) {
    Frame f;
    sim::Sim& s = f.level();
    // References below 512 index the shots, 512 to 543 the armed objects and 544 upwards the
    // thrown weapons. Only flight 1, state 1 and a clear hidden flag count as drawn.
    s.drones.shots.resize(20);
    s.drones.shots[10].flight = 1;
    s.drones.shots[11].flight = 2;
    s.drones.armed_objects.resize(2);
    s.drones.armed_objects[1].state = 1;
    s.drones.thrown_weapons.resize(2);
    s.drones.thrown_weapons[0].hidden = 1;

    // Each range is tried with a drawn object, one that isn't drawn, and a reference past the end
    // of its pool. Reference 20 is the first past the twenty shots, and 514 and 546 are each one
    // past two objects.
    const std::uint16_t references[] = {10, 11, 19, 20, 511, 512, 513, 514, 543, 544, 545, 546};
    const bool drawn[] = {true, false, false, false, false, false, true, false, false, false, true, false};
    for (std::size_t i = 0; i < std::size(references); ++i) {
        // Group i lists only item i, so slot i of the result is the answer for reference i.
        f.scene.instances.push_back(keyed(6144));
        f.classes.link_groups.push_back({references[i], {static_cast<std::uint32_t>(i)}});
    }
    f.beams = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    std::vector<bool> expected(std::begin(drawn), std::end(drawn));
    EXPECT_EQ(f.posed_slots(), expected);

    // More than 512 projectiles: every group below 512 passes, whatever their state.
    s.drones.shots.assign(600, objects::Shot{});
    const std::vector<bool> posed = f.posed_slots();
    for (std::size_t i = 0; i < std::size(references); ++i)
        EXPECT_EQ(posed[i], references[i] < 512 || drawn[i]) << references[i];
}

TEST(PaletteItems, AnchorGroupsPoseThePairsOfTheirAnchorsCurrentModel) {
    Frame f;
    sim::Sim& s = f.level();
    // A keyed object is found by its key and then compared by model, so key 1 matches 0x200 but
    // not 0x100.
    s.drones.keyed_objects = {{0, {0x100, IDENTITY}}, {1, {0x200, IDENTITY}}};
    s.drones.effects.debris.resize(1);
    s.drones.effects.debris[0].model = 0x300;
    s.drones.breakables.debris.resize(2);
    s.drones.breakables.debris[1].model = 0x400;
    s.drones.explosion_pieces.resize(1);
    s.drones.explosion_pieces[0].model = 0x500;
    // The fields are present, pool and record. Pools 0, 1 and 7 lead to the effect debris, the
    // breakable debris and the explosion pieces. The last two entries are an absent one and one
    // whose record 5 is past a pool of two.
    f.effects = {{1, 0, 0}, {1, 1, 1}, {1, 7, 0}, {0, 0, 0}, {1, 1, 5}};
    f.beams = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    f.scene.instances.assign(16, keyed(6144));

    struct Row {
        const char* name;
        std::uint64_t key;
        std::uint8_t kind;  // 0 a keyed object, 2 the effect draw list
        std::uint32_t model;
        bool posed;
    };
    // The last three rows ask for model 0, so a failed lookup that returned 0 as the model would
    // wrongly count as a match. The row for key 2 does the same job for keyed objects, with a key
    // that isn't in the map.
    const Row rows[] = {
        {"keyed object", 1, 0, 0x200, true},
        {"keyed object, other model", 1, 0, 0x100, false},
        {"keyed object outside the map", 2, 0, 0x200, false},
        {"first pool", 0, 2, 0x300, true},
        {"second pool", 1, 2, 0x400, true},
        {"third pool", 2, 2, 0x500, true},
        {"third pool, other model", 2, 2, 0x300, false},
        {"entry not present", 3, 2, 0, false},
        {"record outside its pool", 4, 2, 0, false},
        {"entry outside the list", 5, 2, 0, false},
    };
    std::vector<bool> expected(16, false);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        // Each group holds a pair of another model first, which is never posed.
        f.classes.anchor_groups.push_back(
            {row.key, row.kind, {{15, 0xDEAD}, {static_cast<std::uint32_t>(i), row.model}}});
        expected[i] = row.posed;
    }
    EXPECT_EQ(f.posed_slots(), expected);

    // Without an effect draw list the effect groups pose nothing.
    ItemContext c = f.context();
    // The level state stays in place, so only the missing list can stop the effect groups; the
    // keyed object in slot 0 must still be posed.
    c.effects = nullptr;
    std::vector<Mat4> palette(16, IDENTITY);
    pose_palette_items(c, palette);
    EXPECT_NE(palette[0], IDENTITY);
    for (std::size_t i = 3; i < 16; ++i) EXPECT_EQ(palette[i], IDENTITY) << i;
}

TEST(PaletteItems, PlainItemsComeFirstAndOnlyListedItemsArePosed) {
    Frame f;
    f.level();
    f.beams = {{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}}};
    f.scene.instances.assign(4, keyed(6144));
    // The order in the list isn't sorted and items 1 and 3 are missing from it. Their slots must
    // keep the sentinel, although their key would draw.
    f.classes.plain = {2, 0};
    EXPECT_EQ(f.posed_slots(), (std::vector<bool>{true, false, true, false}));
}

TEST(PaletteItemsDeathTest, AnItemIndexOutsideTheItemsOrThePaletteStopsTheProcess) {
    Frame f;
    // With a level state the pass reads the plain list; without one it would walk every item and
    // not see the bad index.
    f.level();
    f.scene.instances.assign(2, keyed(6144));
    // Index 2 is one past the two items, and the palette is the same size, so the first bad index
    // is caught.
    f.classes.plain = {2};
    std::vector<Mat4> palette(2);
    EXPECT_DEATH(pose_palette_items(f.context(), palette), "palette items");
    f.classes.plain = {1};
    std::vector<Mat4> short_palette(1);
    EXPECT_DEATH(pose_palette_items(f.context(), short_palette), "outside the palette \\(1 entries\\)");
    // Without a level state the walk over both items reaches index 1, so the same palette check
    // has to hold on that path too.
    f.scene.sim.reset();
    EXPECT_DEATH(pose_palette_items(f.context(), short_palette), "outside the palette \\(1 entries\\)");
}

// The pass finds the first trigger and breakable of an id through its own
// index; the result must be the per-item walk's, duplicates and all.
TEST(PaletteItems, TheIndexedTriggerLookupMatchesTheWalkPerItem) {
    Frame f;
    sim::Sim& s = f.level();
    s.player.vision_mode = 2;
    // A fixed seed gives the same triggers, breakables and items on every run, so a mismatch can
    // be repeated.
    std::uint32_t state = 12345;
    const auto next = [&](std::uint32_t below) {
        // The unsigned arithmetic wraps at 32 bits by definition. The result is taken from the
        // upper half, because the low bits of such a generator repeat after short periods.
        state = state * 1103515245u + 12345u;
        return (state >> 16) % below;
    };
    // With 300 triggers over 120 ids, duplicates are certain, which is the case where an index
    // that kept the last entry would differ from a walk that takes the first.
    for (int i = 0; i < 300; ++i) {
        script::Trigger t;
        t.id = next(120);
        t.hidden = next(5) == 0 ? 1 : 0;
        t.hide_channel = static_cast<std::uint8_t>(next(4));
        t.channel_gate = static_cast<std::uint8_t>(next(2));
        // Movers are offset along x, breakables along y and the items along z, so a wrong choice
        // of source or of duplicate gives a different matrix.
        if (next(2) == 0) t.mover.emplace().placement = translated({static_cast<float>(i), 0.0f, 0.0f});
        s.drones.triggers.push_back(t);
        objects::Breakable b;
        b.object_id = next(160);
        b.broken = next(4) == 0 ? 1 : 0;
        b.transform = translated({0.0f, static_cast<float>(i), 0.0f});
        s.drones.breakables.items.push_back(b);
    }
    s.drones.channels.values[2] = 1;
    for (std::uint32_t i = 0; i < 400; ++i) {
        // Ids reach 199, beyond the triggers' 119 and the breakables' 159, so some items have no
        // trigger and some have neither.
        SceneInstance item = keyed(8192 + next(200));
        item.transform = translated({0.0f, 0.0f, static_cast<float>(i)});
        f.scene.instances.push_back(item);
        f.classes.plain.push_back(i);
    }
    std::vector<Mat4> palette(f.scene.instances.size(), IDENTITY);
    const ItemContext c = f.context();
    pose_palette_items(c, palette);
    std::size_t distinct = 0;
    for (std::size_t i = 0; i < palette.size(); ++i) {
        EXPECT_EQ(palette[i], pose_palette_item(c, i, f.scene.instances[i])) << i;
        distinct += palette[i] != hiding_matrix() ? 1 : 0;
    }
    // If nearly everything were hidden, the comparison above would hold without testing the
    // lookup. This requires more than 100 items that are shown.
    EXPECT_GT(distinct, 100u);
}

// The segment basis in double precision: orthonormal, right-handed, its third
// row along the direction.
TEST(PaletteItems, SegmentBasisIsOrthonormalForEveryDirection) {
    struct Row {
        Vec3 d;
        bool vertical;
    };
    // The vertical case depends on the slope and not on the size: (1e-3, 1e4, 1e-3) is vertical,
    // while the tiny (1e-6, 0, -1e-6) isn't. Both up and down occur, since a basis built from a
    // level right axis has no natural choice there.
    const Row rows[] = {
        {{0.0f, 0.0f, 1.0f}, false},   {{1.0f, 0.0f, 0.0f}, false},    {{0.0f, 1.0f, 0.0f}, true},
        {{0.0f, -3.0f, 0.0f}, true},   {{1e-7f, 1.0f, 0.0f}, true},    {{3.0f, -4.0f, 12.0f}, false},
        {{-0.3f, 0.9f, -0.2f}, false}, {{1e-6f, 0.0f, -1e-6f}, false}, {{-250.0f, 1.0f, 0.5f}, false},
        {{0.0f, 1e-3f, 2e-3f}, false}, {{1e-3f, 1e4f, 1e-3f}, true},
    };
    const Vec3 p{1.0f, -2.0f, 3.0f};
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.d.x << ", " << row.d.y << ", " << row.d.z);
        const SegmentBasis b = segment_basis(row.d, p);
        EXPECT_EQ(b.vertical, row.vertical);
        EXPECT_EQ(translation(b.matrix), p);
        std::array<std::array<double, 3>, 3> r{};
        for (std::size_t i = 0; i < 3; ++i) {
            for (std::size_t j = 0; j < 3; ++j) r[i][j] = b.matrix[i][j];
            EXPECT_EQ(b.matrix[i][3], 0.0f);
        }
        const auto dot = [&](std::size_t i, std::size_t j) {
            return r[i][0] * r[j][0] + r[i][1] * r[j][1] + r[i][2] * r[j][2];
        };
        for (std::size_t i = 0; i < 3; ++i)
            for (std::size_t j = 0; j < 3; ++j) EXPECT_NEAR(dot(i, j), i == j ? 1.0 : 0.0, 1e-6) << i << j;
        // The dot products can't tell a rotation from a mirror image; the determinant can, being
        // +1 for a right-handed basis and -1 for a left-handed one.
        const double det = r[0][0] * (r[1][1] * r[2][2] - r[1][2] * r[2][1]) -
                           r[0][1] * (r[1][0] * r[2][2] - r[1][2] * r[2][0]) +
                           r[0][2] * (r[1][0] * r[2][1] - r[1][1] * r[2][0]);
        EXPECT_NEAR(det, 1.0, 1e-6);
        // None of the rows has a zero direction, so the divisions below are defined; the zero case
        // is checked separately after the loop.
        const double l = length(row.d);
        EXPECT_NEAR(r[2][0], row.d.x / l, 1e-6);
        EXPECT_NEAR(r[2][1], row.d.y / l, 1e-6);
        EXPECT_NEAR(r[2][2], row.d.z / l, 1e-6);
        // The right axis stays level.
        EXPECT_EQ(r[0][1], 0.0);
    }
    // A zero direction still gives a matrix, with the vertical fallback.
    EXPECT_TRUE(segment_basis({0.0f, 0.0f, 0.0f}, p).vertical);
}

}  // namespace
}  // namespace gw::scene

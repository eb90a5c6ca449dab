/*
 * Poses scene items against small hand-built levels and checks the matrix that comes back. The
 * binding functions answer in one of three ways: no matrix when the item is not bound that way,
 * the hiding matrix when it is bound but has nothing to show, and otherwise the pose of the bound
 * record. Tests that need a level fill the records of an ItemLevel, describe an item through
 * object_item, effect_item, actor_item or a plain SceneInstance, and hand both to the function
 * under test. Records go in before the call, because the functions read the level through the
 * context's pointers. The random tests run from fixed seeds, so their data is the same on every
 * run.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>
#include <vector>

#include "core/rng.hpp"
#include "support/exe/weapon_records.hpp"
#include "game/objects/effects.hpp"
#include "game/script/scene.hpp"
#include "scene/matrix_rows.hpp"
#include "scene/palette_items.hpp"
#include "scene/palette_test_kit.hpp"
#include "scene/scene.hpp"

namespace gw::scene {
namespace {

// A scene with a level state and the context the item pass would hand over.
struct ItemLevel {
    Scene scene;
    // Holds a raw pointer to the scene member above, so a copied or moved ItemLevel would still
    // point at the scene of its source. Build it in place and pass it by reference.
    ItemContext context;
    // Filling this list is not enough: the constructor does not connect it, so a test that wants
    // draw entries must also point context.effects at it.
    std::vector<EffectDrawEntry> effects;
    // Connected by hand as well, through context.attachment_map.
    ScriptObjectMap colours;

    explicit ItemLevel(bool with_sim = true) {
        // Without this step scene.sim stays empty, which stands for a scene that has no level
        // state. Such a level must not call sim(), drones() or weapon(), since they dereference
        // the optional unchecked.
        if (with_sim) scene.sim.emplace();
        context.frame.scene = &scene;
        context.frame.view.camera_right = RIGHT;
        context.frame.view.camera_up = UP;
        context.eye = {0.0f, 1.5f, -10.0f};
    }
    sim::Sim& sim() { return *scene.sim; }
    ai::Drones& drones() { return scene.sim->drones; }
    // Weapon w's model word is `model`; its base weapon number `base`.
    void weapon(std::size_t w, std::uint32_t model, std::uint16_t base) {
        // The builder is a member so that weapons add up over several calls; each call then builds
        // the whole table again and replaces the one in the level.
        table.weapon(w).word_5c(model).slot(base);
        sim().weapons = table.build();
    }
    test::WeaponTableBuilder table;
};

// Drops the fourth component. In the matrices here rows 0 to 2 are the axes, with row 2 as the
// forward direction, and row 3 is the position.
Vec3 row(const Mat4& m, std::size_t r) { return {m[r][0], m[r][1], m[r][2]}; }
// An empty optional counts as not hidden. EXPECT_TRUE(hidden(...)) therefore demands a matrix that
// hides, not merely the absence of a matrix.
bool hidden(const std::optional<Mat4>& m) { return m && *m == hiding_matrix(); }

// The reference selects both a list and an entry. The tests below use 0 to 511 for shots, 513 for
// the second placed weapon, 544 for the first thrown weapon, and the bit 0x8000 with a skip count
// for strands. The id is the model the record has to match.
SceneInstance object_item(std::uint16_t reference, std::uint32_t id) {
    SceneInstance item;
    item.projectile_slot = ModelSlot{reference, id};
    return item;
}
// The kind selects where the record is looked up, and e is the key or index there: 0 keyed
// objects, 1 casings, 2 the draw list, 3 point effects, 4 and 5 lights, 6 zoom markers, 7 and 8
// switchable points, 9 match objects.
SceneInstance effect_item(std::uint64_t e, std::uint8_t kind, std::uint32_t id) {
    SceneInstance item;
    item.pool_slot = PoolSlot{e, kind, id};
    return item;
}

TEST(PaletteSwapGates, HideByTheVariantSwap) {
    struct Case {
        bool with_sim;
        std::uint8_t switch_state;
        std::uint8_t hidden_in_swap;
        std::uint8_t swap_only;
        bool hidden;
    };
    // Of the switch states tried, 8 alone counts as a playing swap; 3 is a switch state too, yet
    // it leaves a hidden-in-swap item visible.
    const Case cases[] = {
        {true, 0, 0, 0, false}, {true, 8, 0, 0, false},   // no gate
        {true, 8, 1, 0, true},  {true, 3, 1, 0, false},   // hidden while a swap plays
        {true, 8, 0, 1, false}, {true, 0, 0, 1, true},    // shown only while a swap plays
        {false, 0, 0, 1, true}, {false, 0, 1, 0, false},  // without a level state no swap plays
    };
    for (const Case& c : cases) {
        ItemLevel level(c.with_sim);
        if (c.with_sim) level.sim().player.weapon.switch_state = c.switch_state;
        SceneInstance item;
        item.hidden_in_alt_state = c.hidden_in_swap;
        item.alt_state_only = c.swap_only;
        // The int{} casts below make the byte fields print as numbers; a std::uint8_t would be
        // streamed as a character.
        EXPECT_EQ(swap_gate_hidden(level.context, item), c.hidden)
            << "switch " << int{c.switch_state} << " hidden-in-swap " << int{c.hidden_in_swap} << " swap-only "
            << int{c.swap_only} << " sim " << c.with_sim;
    }
}

// An item without a projectile slot gets no matrix, so some other binding may still pose it. An
// item that has the slot but no level state is hidden instead.
TEST(PaletteObjectBinding, AbsentOrWithoutLevelState) {
    ItemLevel plain;
    EXPECT_FALSE(object_binding_matrix(plain.context, SceneInstance{}));
    ItemLevel bare(false);
    EXPECT_TRUE(hidden(object_binding_matrix(bare.context, object_item(0, 7))));
}

// Past 512 projectiles a reference counts from the end of the list.
TEST(PaletteObjectBinding, ProjectileReferencesSlideWithALongList) {
    ItemLevel level;
    level.drones().shots.resize(600);
    // All shots share one model and differ only in x, which equals their index, so the translation
    // tells which entry was picked.
    for (std::size_t i = 0; i < 600; ++i) {
        objects::Shot& s = level.drones().shots[i];
        s.flight = 1;
        s.model = 0x2000100;
        s.pos = {static_cast<float>(i), 0.0f, 0.0f};
        s.dir = {0.0f, 0.0f, 1.0f};
        s.speed = 2.0f;
    }
    // With 600 shots the window of 512 starts at 600 - 512 = 88, so reference 10 picks entry 88 +
    // 10 = 98.
    const std::optional<Mat4> m = object_binding_matrix(level.context, object_item(10, 0x2000100));
    ASSERT_TRUE(m);
    EXPECT_EQ(translation(*m), (Vec3{98.0f, 0.0f, 0.0f}));
    // The forward row has unit length although the speed is 2, so speed does not stretch the
    // model.
    expect_near(row(*m, 2), {0.0f, 0.0f, 1.0f});
    // 511 names the last entry; the list ends there.
    EXPECT_EQ(translation(*object_binding_matrix(level.context, object_item(511, 0x2000100))).x, 599.0f);
}

// A shot is drawn only with flight 1 and a matching model. Its forward row then comes from
// homing_dir when homing is set, else from dir times speed, and from straight up when that product
// is zero.
TEST(PaletteObjectBinding, ProjectileStateModelAndDirection) {
    struct Case {
        std::uint8_t flight;
        std::uint32_t model;
        std::uint32_t homing;
        Vec3 dir;
        float speed;
        std::optional<Vec3> forward;  // none: hidden
    };
    const Case cases[] = {
        {1, 5, 0, {0.0f, 0.0f, 1.0f}, 3.0f, Vec3{0.0f, 0.0f, 1.0f}},
        {0, 5, 0, {0.0f, 0.0f, 1.0f}, 3.0f, std::nullopt},            // not flying yet
        {2, 5, 0, {0.0f, 0.0f, 1.0f}, 3.0f, std::nullopt},            // stopped
        {1, 6, 0, {0.0f, 0.0f, 1.0f}, 3.0f, std::nullopt},            // another model
        {1, 5, 1, {0.0f, 0.0f, 1.0f}, 3.0f, Vec3{1.0f, 0.0f, 0.0f}},  // guided: its guidance direction
        {1, 5, 0, {0.0f, 0.0f, 1.0f}, 0.0f, Vec3{0.0f, 1.0f, 0.0f}},  // no velocity: straight up
    };
    for (const Case& c : cases) {
        ItemLevel level;
        objects::Shot s;
        s.flight = c.flight;
        s.model = c.model;
        s.homing = c.homing;
        s.homing_dir = {1.0f, 0.0f, 0.0f};
        s.dir = c.dir;
        s.speed = c.speed;
        s.pos = {1.0f, 2.0f, 3.0f};
        level.drones().shots = {s};
        const std::optional<Mat4> m = object_binding_matrix(level.context, object_item(0, 5));
        // A hidden shot still yields a matrix, so this must hold for the hidden cases too, and it
        // guards the dereferences that follow.
        ASSERT_TRUE(m);
        if (!c.forward) {
            EXPECT_EQ(*m, hiding_matrix()) << "flight " << int{c.flight} << " model " << c.model;
            continue;
        }
        expect_near(row(*m, 2), *c.forward);
        EXPECT_EQ(translation(*m), s.pos);
        EXPECT_EQ((*m)[3][3], 1.0f);
    }
    // A reference past the end of the list hides the item; entry 3 of an empty list is such a
    // case.
    ItemLevel empty;
    EXPECT_TRUE(hidden(object_binding_matrix(empty.context, object_item(3, 5))));
}

// A strand reference skips as many strands of its id as its low bits say;
// the ribbon is as wide as the width over the divisor (below 2 counts as 1).
TEST(PaletteObjectBinding, StrandsSkipMatchesAndScaleTheirWidth) {
    struct Case {
        std::uint16_t skip;
        std::int16_t width;
        std::int16_t divisor;
        bool camera;
        std::optional<float> row0_length;  // none: hidden
    };
    // Divisors 0 and 1 both leave the width at 8, while 8 over 4 gives 2 and 6 over 2 gives 3.
    // Skip 2 is hidden because only two live strands carry id 9.
    const Case cases[] = {
        {0, 8, 0, false, 8.0f}, {0, 8, 1, false, 8.0f},         {0, 8, 4, false, 2.0f},
        {1, 6, 2, true, 3.0f},  {2, 6, 2, false, std::nullopt},
    };
    for (const Case& c : cases) {
        ItemLevel level;
        const auto strand = [&](std::uint32_t state, std::uint32_t id, Vec3 end) {
            objects::Tracer t;
            t.state = state;
            t.model = id;
            t.start = {0.0f, 0.0f, 0.0f};
            t.point = end;
            t.length = c.width;
            t.second_length = c.divisor;
            level.drones().tracers.push_back(t);
        };
        // Skip 0 takes this strand. Skip 1 passes it, ignores the free record and the one with id
        // 8, and lands on the last strand, ending at x = 3.
        strand(1, 9, {0.0f, 0.0f, 4.0f});
        strand(0, 9, {5.0f, 0.0f, 0.0f});  // free record
        strand(1, 8, {5.0f, 0.0f, 0.0f});  // another id
        strand(1, 9, {3.0f, 0.0f, 0.0f});
        const Vec3 eye = c.camera ? Vec3{3.0f, 0.0f, 10.0f} : Vec3{3.0f, 10.0f, 0.0f};
        // A camera entity in the script scene takes precedence over context.eye. The context eye
        // is put far below on purpose: a ribbon turned to it would have its up axis along -y, and
        // its product with the direction to the camera, (0, 0, 10), would be 0 and fail the check
        // at the end.
        if (c.camera) {
            script::CameraEntity camera;
            camera.matrix[3] = {eye.x, eye.y, eye.z, 1.0f};
            script::ScriptEntity entity;
            entity.v.emplace<script::CameraEntity>(camera);
            level.drones().script_scene.entities.push_back(std::move(entity));
            level.context.eye = {0.0f, -50.0f, 0.0f};
        } else {
            level.context.eye = eye;
        }
        // The high bit marks a strand reference and the bits below it hold the number of matches
        // to skip.
        const std::optional<Mat4> m =
            object_binding_matrix(level.context, object_item(static_cast<std::uint16_t>(0x8000 | c.skip), 9));
        ASSERT_TRUE(m);
        if (!c.row0_length) {
            EXPECT_EQ(*m, hiding_matrix());
            continue;
        }
        const Vec3 end = c.skip == 0 ? Vec3{0.0f, 0.0f, 4.0f} : Vec3{3.0f, 0.0f, 0.0f};
        EXPECT_EQ(translation(*m), end);
        // The strands start at the origin, so the end point is also the whole strand vector. The
        // forward row keeps that length, 4 for the first strand and 3 for the last, so that the
        // model is stretched over it. The expected length leaves out y because both end points
        // have y = 0.
        const Vec3 forward = row(*m, 2);
        EXPECT_NEAR(std::sqrt(forward.x * forward.x + forward.y * forward.y + forward.z * forward.z),
                    std::sqrt(end.x * end.x + end.z * end.z), 1e-5f);
        const Vec3 side = row(*m, 0);
        EXPECT_NEAR(std::sqrt(side.x * side.x + side.y * side.y + side.z * side.z), *c.row0_length, 1e-5f);
        // The ribbon's up axis turns toward the eye that applies.
        const Vec3 up = row(*m, 1);
        const Vec3 to_eye{eye.x - end.x, eye.y - end.y, eye.z - end.z};
        EXPECT_GT(up.x * to_eye.x + up.y * to_eye.y + up.z * to_eye.z, 0.0f) << "skip " << c.skip;
    }
}

// Placed weapons point back along a holder's grip, along their aim, or their own way.
TEST(PaletteObjectBinding, PlacedWeaponsPickTheirDirection) {
    struct Case {
        std::uint8_t state;
        std::uint8_t held;
        std::uint32_t hold_flags;
        std::uint32_t aim_flags;
        std::uint16_t weapon;
        std::optional<Vec3> forward;
    };
    // The rows follow the order of preference. With both held and hold_flags set the weapon points
    // against hold_direction, (1, 0, 0) giving (-1, 0, 0). If either is missing aim_direction is
    // used when aim_flags is set, and rest_direction comes last. State 0 hides the weapon whatever
    // its directions are.
    const Case cases[] = {
        {1, 1, 1, 1, 30, Vec3{-1.0f, 0.0f, 0.0f}},
        {1, 1, 0, 1, 30, Vec3{0.0f, 1.0f, 0.0f}},
        {1, 0, 1, 1, 30, Vec3{0.0f, 1.0f, 0.0f}},
        {1, 0, 0, 0, 30, Vec3{0.0f, 0.0f, 1.0f}},
        {0, 0, 0, 0, 30, std::nullopt},
        {1, 0, 0, 0, 31, std::nullopt},
    };
    for (const Case& c : cases) {
        ItemLevel level;
        // A placed weapon carries no model of its own: the id is compared with the model word of
        // its entry in the weapon table. Weapon 31 has a different word, so it is hidden under the
        // id of weapon 30.
        level.weapon(30, 0x2000500, 30);
        level.weapon(31, 0x2000501, 31);
        objects::ArmedObject a;
        a.state = c.state;
        a.held = c.held;
        a.hold_flags = c.hold_flags;
        a.hold_direction = {1.0f, 0.0f, 0.0f};
        a.aim_flags = c.aim_flags;
        a.aim_direction = {0.0f, 1.0f, 0.0f};
        a.rest_direction = {0.0f, 0.0f, 1.0f};
        a.position = {4.0f, 5.0f, 6.0f};
        a.weapon = c.weapon;
        // The empty first record shows that 513 means index 1, since placed weapons start at
        // reference 512.
        level.drones().armed_objects = {objects::ArmedObject{}, a};
        const std::optional<Mat4> m = object_binding_matrix(level.context, object_item(513, 0x2000500));
        ASSERT_TRUE(m);
        if (!c.forward) {
            EXPECT_EQ(*m, hiding_matrix());
            continue;
        }
        expect_near(row(*m, 2), *c.forward);
        EXPECT_EQ(translation(*m), a.position);
    }
    // 543 is the last reference before the thrown weapons begin at 544; with no placed weapons it
    // finds nothing and hides.
    ItemLevel outside;
    EXPECT_TRUE(hidden(object_binding_matrix(outside.context, object_item(543, 1))));
}

TEST(PaletteObjectBinding, ThrownWeaponsHideWhileTheViewFollowsOne) {
    struct Case {
        std::uint8_t follow_hidden;
        bool following;
        std::uint8_t hidden_byte;
        std::uint32_t id;
        bool drawn;
    };
    // follow_hidden hides the weapon only while the player also has a follow target; either one
    // alone leaves it drawn. The hidden byte needs no second condition, and an id that differs
    // from the weapon's model word hides as well.
    const Case cases[] = {
        {0, true, 0, 0x2000600, true},   {1, false, 0, 0x2000600, true},  {1, true, 0, 0x2000600, false},
        {0, false, 1, 0x2000600, false}, {0, false, 0, 0x2000601, false},
    };
    for (const Case& c : cases) {
        ItemLevel level;
        level.weapon(40, 0x2000600, 40);
        ai::ThrownWeapon t;
        t.weapon = 40;
        t.position = {1.0f, 1.0f, 1.0f};
        t.forward = {0.0f, 0.0f, -1.0f};
        t.follow_hidden = c.follow_hidden;
        t.hidden = c.hidden_byte;
        level.drones().thrown_weapons = {t};
        // A default target will do, because it is the presence of the optional that counts here.
        if (c.following) level.sim().player.follow_target = player::FollowTarget{};
        const std::optional<Mat4> m = object_binding_matrix(level.context, object_item(544, c.id));
        ASSERT_TRUE(m);
        EXPECT_EQ(*m != hiding_matrix(), c.drawn) << "follow-hidden " << int{c.follow_hidden} << " following "
                                                  << c.following << " hidden " << int{c.hidden_byte};
        if (c.drawn) expect_near(row(*m, 2), t.forward);
    }
}

// object_matrix takes a plain index into the placed weapons, not a reference. Hold and aim are
// filled in here to show that neither replaces the rest direction.
TEST(PaletteObjectMatrix, UsesTheRestDirectionAndLength) {
    ItemLevel level;
    objects::ArmedObject a;
    a.held = 1;
    a.hold_flags = 1;
    a.hold_direction = {1.0f, 0.0f, 0.0f};
    a.aim_flags = 1;
    a.aim_direction = {0.0f, 1.0f, 0.0f};
    a.rest_direction = {0.0f, 0.0f, 2.0f};
    a.position = {7.0f, 8.0f, 9.0f};
    a.length = 3.0f;
    level.drones().armed_objects = {a};
    const Mat4 m = object_matrix(level.context, 0);
    // The rest direction (0, 0, 2) is normalised before it is scaled by the length 3, so the row
    // is 3 long and not 6.
    expect_near(row(m, 2), {0.0f, 0.0f, 3.0f});
    EXPECT_EQ(translation(m), a.position);
    // An index equal to the size of the list is already outside and gives the hiding matrix.
    EXPECT_EQ(object_matrix(level.context, 1), hiding_matrix());
}

TEST(PaletteEffectBinding, KeyedObjectsPointsAndUnknownKinds) {
    ItemLevel level;
    Mat4 stored = IDENTITY;
    stored[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    // The map key finds the object, and the stored id 77 must then agree with the item's id. The
    // matrix comes back unchanged.
    level.drones().keyed_objects[0x1234] = {77, stored};
    ai::PointEffect point;
    point.point = {5.0f, 6.0f, 7.0f};
    level.drones().point_effects = {point};
    Mat4 at_point = IDENTITY;
    at_point[3] = {5.0f, 6.0f, 7.0f, 1.0f};

    // An item without a pool slot is not an effect at all, so it gets no matrix; the failed
    // lookups below give the hiding matrix.
    EXPECT_FALSE(effect_binding_matrix(level.context, SceneInstance{}));
    EXPECT_EQ(*effect_binding_matrix(level.context, effect_item(0x1234, 0, 77)), stored);
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(0x1234, 0, 78))));
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(0x1235, 0, 77))));
    EXPECT_EQ(*effect_binding_matrix(level.context, effect_item(0, 3, 0)), at_point);
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(1, 3, 0))));
    // Kind 10 has no source behind it, so it hides and does not fall through to another binding.
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(0, 10, 0))));
    ItemLevel bare(false);
    EXPECT_TRUE(hidden(effect_binding_matrix(bare.context, effect_item(0, 3, 0))));
}

// A casing flying straight along z, its fall made up by its vertical speed,
// is not turned; along x it is turned a quarter about y.
TEST(PaletteEffectBinding, CasingsTurnWithTheirFlight) {
    ItemLevel level;
    // Kept as a reference, so each later change to c is seen by the next call without storing the
    // record again.
    objects::Casing& c = level.drones().casings.items[3];
    c.state = objects::CASING_FLYING;
    c.model = 0x2000300;
    c.age = 10.0f;
    // The flight direction includes the fall gathered over the casing's age. At age 10 the fall is
    // DEBRIS_FALL * 10, and a vertical speed of the opposite sign cancels it, leaving a level
    // direction. If the age changes, the factor 10 has to change with it, or the casing pitches.
    c.velocity = {0.0f, -objects::DEBRIS_FALL * 10.0f, 1.0f};
    c.position = {1.0f, 0.0f, 2.0f};
    const std::optional<Mat4> straight = effect_binding_matrix(level.context, effect_item(3, 1, 0x2000300));
    ASSERT_TRUE(straight);
    expect_near(row(*straight, 0), {1.0f, 0.0f, 0.0f});
    expect_near(row(*straight, 2), {0.0f, 0.0f, 1.0f});
    EXPECT_EQ(translation(*straight), c.position);

    c.velocity = {1.0f, -objects::DEBRIS_FALL * 10.0f, 0.0f};
    // casing_matrix takes the index alone, with no model to match. The absolute value below leaves
    // the sense of the quarter turn open.
    const Mat4 sideways = casing_matrix(level.context, 3);
    EXPECT_NEAR(std::abs(sideways[2][0]), 1.0f, 1e-5f);
    EXPECT_NEAR(sideways[2][2], 0.0f, 1e-5f);

    // A resting casing lies as its place says, whatever its flight was.
    c.landed = 1;
    EXPECT_EQ(casing_matrix(level.context, 3),
              rotation_from_angles({0.12f, 1.3f * 2.0f + 0.7f * 1.0f, 0.08f}, c.position));

    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(3, 1, 0x2000301))));  // another model
    c.state = objects::CASING_FREE;
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(3, 1, 0x2000300))));
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(32, 1, 0x2000300))));
}

TEST(PaletteEffectBinding, PoolRecordsThroughTheDrawList) {
    ItemLevel level;
    objects::Debris spun;
    spun.position = {1.0f, 2.0f, 3.0f};
    spun.spin = {0.0f, 0.01f, 0.0f};
    // The age follows from the fading alpha, 255 - 155 = 100, so a spin of 0.01 per tick has
    // turned the piece by 1 radian about y.
    spun.alpha = 155;  // 100 ticks old
    spun.scale = 2.0f;
    spun.model = 11;
    level.drones().effects.debris = {spun};
    objects::BreakDebris chunk;
    chunk.position = {4.0f, 5.0f, 6.0f};
    chunk.rotation = {0.0f, 0.5f, 0.0f};
    chunk.scale = 3.0f;
    chunk.model = 12;
    level.drones().breakables.debris = {chunk};
    objects::ExplosionDebris piece;
    piece.position = {7.0f, 8.0f, 9.0f};
    piece.scale = 0.5f;
    piece.model = 13;
    level.drones().explosion_pieces = {piece};
    // An entry holds a present flag, a pool number and an index into that pool. Pool 0 is the
    // effect debris, 1 the break debris and 2 the explosion pieces. The fourth entry is not
    // present, and the fifth asks for index 5 in a pool with one record.
    level.effects = {{1, 0, 0}, {1, 1, 0}, {1, 2, 0}, {0, 0, 0}, {1, 1, 5}};
    level.context.effects = &level.effects;

    // Scales the three axis rows and leaves the position row alone, so a scaled piece stays where
    // it is.
    const auto scaled = [](Mat4 m, float s) {
        for (std::size_t r = 0; r < 3; ++r)
            for (float& v : m[r]) v *= s;
        return m;
    };
    EXPECT_EQ(*effect_binding_matrix(level.context, effect_item(0, 2, 11)),
              scaled(rotation_from_angles({0.0f, 0.01f * 100.0f, 0.0f}, spun.position), 2.0f));
    EXPECT_EQ(*effect_binding_matrix(level.context, effect_item(1, 2, 12)),
              scaled(rotation_from_angles(chunk.rotation, chunk.position), 3.0f));
    // Explosion pieces are posed without any rotation, hence the empty angles.
    EXPECT_EQ(*effect_binding_matrix(level.context, effect_item(2, 2, 13)),
              scaled(rotation_from_angles({}, piece.position), 0.5f));
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(0, 2, 12))));  // another id
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(3, 2, 11))));  // entry not present
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(4, 2, 12))));  // record outside its pool
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(5, 2, 11))));  // outside the list
    // Without a draw list kind 2 has no way to reach a record, even though the pools are still
    // filled.
    level.context.effects = nullptr;
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(0, 2, 11))));
}

TEST(PaletteEffectBinding, ZoomMarkersAndSwitchablePointsFaceTheCamera) {
    // The pose expected for the camera axes that the ItemLevel constructor sets, with the marker's
    // position in the last row.
    Mat4 facing{};
    facing[0] = {1.0f, 0.0f, 0.0f, 0.0f};
    facing[1] = {0.0f, 1.0f, 0.0f, 0.0f};
    facing[2] = {0.0f, 0.0f, 1.0f, 0.0f};
    facing[3] = {2.0f, 3.0f, 4.0f, 1.0f};
    Mat4 placed = IDENTITY;
    placed[3] = facing[3];

    struct Zoom {
        float zoom;
        std::uint8_t held;
        bool drawn;
    };
    // Both conditions are needed: a zoom above 1, and weapon 84 or 85 in hand. Each of the last
    // two cases breaks just one of them.
    for (const Zoom& z : {Zoom{2.0f, 84, true}, Zoom{2.0f, 85, true}, Zoom{1.0f, 84, false}, Zoom{2.0f, 83, false}}) {
        ItemLevel level;
        level.sim().player.zoom = z.zoom;
        level.sim().player.weapon.current = z.held;
        objects::MarkerPoint marker;
        marker.position = {2.0f, 3.0f, 4.0f};
        level.drones().marker_points = {marker};
        // The gate lies in the list itself: zoom_marker_points comes back empty, so marker 0 is
        // out of range and the item hides.
        EXPECT_EQ(zoom_marker_points(level.sim()).size(), z.drawn ? 1u : 0u);
        EXPECT_EQ(*effect_binding_matrix(level.context, effect_item(0, 6, 0)), z.drawn ? facing : hiding_matrix())
            << "zoom " << z.zoom << " held " << int{z.held};
    }

    struct Switchable {
        bool present;
        std::uint8_t active;
        std::uint8_t on;
        std::uint8_t kind;
        std::uint32_t level_id;
        std::optional<Mat4> expected;
    };
    // Kind 7 keeps the axes unturned, kind 8 faces the camera and depends on the level: two of the
    // level ids tried draw it, the third does not. For either to show, the points must exist, the
    // set must be active and the point itself on.
    const Switchable cases[] = {
        {true, 1, 1, 7, 0x07000001, placed},        {true, 1, 1, 8, 0x0700000A, facing},
        {true, 1, 1, 8, 0x07000009, facing},        {true, 1, 1, 8, 0x0700000C, std::nullopt},
        {true, 1, 0, 7, 0x07000001, std::nullopt},  {true, 0, 1, 7, 0x07000001, std::nullopt},
        {false, 1, 1, 7, 0x07000001, std::nullopt},
    };
    for (const Switchable& c : cases) {
        ItemLevel level;
        level.drones().level_id = c.level_id;
        if (c.present)
            level.drones().switchable_points = objects::SwitchablePoints{c.active, {{c.on, {2.0f, 3.0f, 4.0f}}}};
        EXPECT_EQ(*effect_binding_matrix(level.context, effect_item(0, c.kind, 0)),
                  c.expected.value_or(hiding_matrix()))
            << "kind " << int{c.kind} << " level " << c.level_id << " on " << int{c.on};
    }
}

// Grouped match objects: the occurrence counts only live entries of its group.
TEST(PaletteEffectBinding, GroupedMatchObjectsSkipByOccurrence) {
    ItemLevel level;
    level.sim().mp.emplace();
    const auto object = [](std::uint16_t group, std::int16_t life, float x) {
        mp::MpRuleObject o;
        o.group = group;
        o.life = life;
        o.position = {x, 0.0f, 0.0f};
        return o;
    };
    // x numbers the objects in list order. The one with life 300 is not live and is passed over,
    // while 255 and the negative life -5 both count.
    level.sim().mp->rule_objects = {object(1, 10, 1.0f), object(0, 10, 2.0f), object(1, 300, 3.0f),
                                    object(1, 255, 4.0f), object(1, -5, 5.0f)};
    struct Case {
        std::uint64_t e;
        std::optional<float> x;
    };
    // e is the group times 32 plus the occurrence. So 33 is group 1, occurrence 1: x = 1 is
    // passed, x = 3 is not live, and x = 4 is taken. 35 asks for a fourth live object of group 1
    // and 64 for group 2, and neither exists.
    for (const Case& c : {Case{32, 1.0f}, Case{33, 4.0f}, Case{34, 5.0f}, Case{35, std::nullopt}, Case{0, 2.0f},
                          Case{64, std::nullopt}}) {
        const Mat4 m = *effect_binding_matrix(level.context, effect_item(c.e, 9, 0));
        if (c.x)
            EXPECT_EQ(m[3][0], *c.x) << "e " << c.e;
        else
            EXPECT_EQ(m, hiding_matrix()) << "e " << c.e;
    }
    // The level state is there but mp is empty, so no match objects exist to search.
    ItemLevel no_match;
    EXPECT_TRUE(hidden(effect_binding_matrix(no_match.context, effect_item(0, 9, 0))));
}

// Lights come from the guided projectiles of weapon 59 up to the first without
// a light, then from the lit placed weapons of base weapon 59.
TEST(PaletteLightFixtures, CollectTheLightsInOrder) {
    ItemLevel level;
    level.weapon(59, 0, 59);
    // Weapon 60 has base 59, so its placed weapons count as light carriers; weapon 61 has its own
    // base and does not.
    level.weapon(60, 0, 59);
    level.weapon(61, 0, 61);
    const auto shot = [](std::uint16_t weapon, std::uint32_t homing, std::uint8_t flight, std::uint8_t on, float x) {
        objects::Shot s;
        s.weapon = weapon;
        s.homing = homing;
        s.flight = flight;
        s.light_on = on;
        s.light_bytes = {3, 4};
        s.pos = {x, 0.0f, 0.0f};
        s.homing_dir = {0.0f, 0.0f, 1.0f};
        return s;
    };
    // The first shot is taken. The next three have light_on 2 but do not end the search, since
    // they fail on weapon, homing or flight (2) before the light is looked at. The fifth is taken
    // although its flight is 0 and its light is off. The sixth passes those checks with light_on 2
    // and ends the search, so the seventh is never reached.
    level.drones().shots = {shot(59, 1, 1, 1, 1.0f), shot(58, 1, 1, 2, 2.0f), shot(59, 0, 1, 2, 3.0f),
                            shot(59, 1, 2, 2, 4.0f), shot(59, 1, 0, 0, 5.0f), shot(59, 1, 1, 2, 6.0f),
                            shot(59, 1, 1, 1, 7.0f)};
    const auto armed = [](std::uint16_t weapon, std::uint8_t state, std::uint8_t lit, float x) {
        objects::ArmedObject a;
        a.weapon = weapon;
        a.state = state;
        a.lit = lit;
        a.light_bytes = {5, 6};
        a.position = {x, 0.0f, 0.0f};
        a.rest_direction = {0.0f, 1.0f, 0.0f};
        return a;
    };
    // Only x = 10 and x = 14 are taken: state 2, another base weapon and an unlit record drop the
    // other three. State 0 does not stop a placed weapon from giving light.
    level.drones().armed_objects = {armed(60, 0, 1, 10.0f), armed(60, 2, 1, 11.0f), armed(61, 1, 1, 12.0f),
                                    armed(59, 1, 0, 13.0f), armed(59, 1, 1, 14.0f)};
    const std::vector<LightRange> lights = collect_light_ranges(level.sim());
    ASSERT_EQ(lights.size(), 4u);
    EXPECT_EQ(lights[0], (LightRange{{1.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, 1, {3, 4}}));
    // Dropping a light that is off would shift the later ones, and items name lights by their
    // place in this list.
    EXPECT_EQ(lights[1].on, 0);  // off, but taken: it keeps its place in the list
    EXPECT_EQ(lights[1].position.x, 5.0f);
    EXPECT_EQ(lights[2], (LightRange{{10.0f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, 1, {5, 6}}));
    EXPECT_EQ(lights[3].position.x, 14.0f);

    // Kind 4 names the first light byte, kind 5 the second; an unlit entry is hidden.
    const std::uint32_t base = 0x02000791;
    EXPECT_FALSE(hidden(effect_binding_matrix(level.context, effect_item(0, 4, base + 3))));
    EXPECT_FALSE(hidden(effect_binding_matrix(level.context, effect_item(0, 5, base + 4))));
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(0, 4, base + 4))));
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(1, 4, base + 3))));
    EXPECT_FALSE(hidden(effect_binding_matrix(level.context, effect_item(2, 5, base + 6))));
    // The list has four lights, so index 4 is past its end.
    EXPECT_TRUE(hidden(effect_binding_matrix(level.context, effect_item(4, 4, base + 5))));
}

// The lights collected once for the pass give every fixture the matrix it
// gets when it collects them itself.
TEST(PaletteLightFixtures, OncePerPassEqualsPerItem) {
    ItemLevel level;
    level.weapon(59, 0, 59);
    Rng rng = Rng::from_seed(0x1234);
    // Steps first and then reads b, so each call gives the next value of the sequence.
    const auto next = [&] {
        rng.step();
        return rng.b;
    };
    // The low 16 bits become a fraction from 0 up to but not including 1, which is centred on zero
    // and scaled: value(100) lies from -50 to just under 50.
    const auto value = [&](float scale) { return (static_cast<float>(next() & 0xFFFF) / 65536.0f - 0.5f) * scale; };
    for (int i = 0; i < 600; ++i) {
        objects::Shot s;
        const std::uint32_t r = next();
        // About 3/4 of the shots have weapon 59, 1/2 are guided and 2/3 have a flight other than
        // 2. That leaves roughly 600 / 4 = 150 lights, well above the 100 asked for below.
        s.weapon = static_cast<std::uint16_t>((r & 3) == 0 ? 58 : 59);
        s.homing = (r & 4) == 0 ? 1 : 0;
        s.flight = static_cast<std::uint8_t>((r >> 3) % 3);
        // The random values are only 0 or 1, which never end the collection. The forced 2 near the
        // end lets it stop early if that shot is one that counts.
        s.light_on = i == 590 ? 2 : static_cast<std::uint8_t>((r >> 5) & 1);
        s.light_bytes = {static_cast<std::uint8_t>((r >> 8) & 1), static_cast<std::uint8_t>((r >> 10) & 1)};
        // Braced lists are evaluated from left to right, so the random values reach x, y and z in
        // a fixed order.
        s.pos = {value(100.0f), value(10.0f), value(100.0f)};
        s.homing_dir = {value(2.0f), value(2.0f), value(2.0f)};
        level.drones().shots.push_back(s);
    }
    std::vector<SceneInstance> items;
    for (int i = 0; i < 200; ++i) {
        const std::uint32_t r = next();
        // Indices run to 219, beyond the expected 150 or so lights, so items that point outside
        // the list are compared too. Ids of base + 0 or 1 fit the light bytes, which are 0 or 1 as
        // well.
        items.push_back(
            effect_item(r % 220, static_cast<std::uint8_t>(4 + ((r >> 8) & 1)), 0x02000791 + ((r >> 9) & 1)));
    }
    const std::vector<LightRange> lights = collect_light_ranges(level.sim());
    ASSERT_GT(lights.size(), 100u);
    // A copy of the context that still refers to the same scene. It differs only in the pointer to
    // lights, a local that has to outlive every use of the copy.
    ItemContext once = level.context;
    once.light_ranges = &lights;
    // Counts the items that are not hidden. Without this the comparison could pass with hiding
    // matrices on both sides.
    int drawn = 0;
    for (const SceneInstance& item : items) {
        const Mat4 per_item = *effect_binding_matrix(level.context, item);
        EXPECT_EQ(*effect_binding_matrix(once, item), per_item);
        drawn += per_item != hiding_matrix() ? 1 : 0;
    }
    EXPECT_GT(drawn, 10);
}

// The fixture's rotation is orthonormal (checked in double) and its point is
// offset along the rows of the basis it was given.
TEST(PaletteLightFixtures, MatrixIsOrthonormalAndOffsetAlongTheBasis) {
    Rng rng = Rng::from_seed(0x9ABC);
    const auto value = [&] {
        rng.step();
        // Maps the low 16 bits to the range from -1 up to but not including 1.
        return static_cast<float>(rng.b & 0xFFFF) / 32768.0f - 1.0f;
    };
    for (int i = 0; i < 200; ++i) {
        const Vec3 forward{value(), value(), value()};
        const Mat4 basis = basis_from_forward(forward, UP, RIGHT);
        const Vec3 p{value() * 50.0f, value() * 50.0f, value() * 50.0f};
        for (const bool kind4 : {true, false}) {
            const Mat4 m = light_fixture_matrix(basis, p, kind4);
            for (std::size_t a = 0; a < 3; ++a) {
                for (std::size_t b = 0; b < 3; ++b) {
                    // Summed in double so that the check adds no float rounding of its own to the
                    // 1e-5 allowed.
                    double d = 0.0;
                    for (std::size_t k = 0; k < 3; ++k) d += double{m[a][k]} * double{m[b][k]};
                    EXPECT_NEAR(d, a == b ? 1.0 : 0.0, 1e-5) << "rows " << a << ", " << b;
                }
                EXPECT_EQ(m[a][3], 0.0f);
            }
            // The two kinds differ only in the offset along the basis's first row. For a basis of
            // unit axes and a point at the origin, kind 4 lands near (0.0937, -0.0023, -0.1227),
            // which is a little behind the point, as row 2 is the forward direction.
            const double k = kind4 ? 0.0936933 : 0.0321801;
            for (std::size_t c = 0; c < 3; ++c) {
                const double expected =
                    double{(&p.x)[c]} + k * basis[0][c] - 0.00228693 * basis[1][c] - 0.122736 * basis[2][c];
                EXPECT_NEAR(m[3][c], expected, 1e-4);
            }
            EXPECT_EQ(m[3][3], 1.0f);
        }
    }
}

// key, sub_key and owner together form the key of the attachment map, and part is the index into
// the entries stored under it. Setting script_bound is what makes the item an actor item.
SceneInstance actor_item(std::uint32_t key, std::uint8_t sub_key, std::uint32_t owner, std::uint8_t part) {
    SceneInstance item;
    item.script_bound = 1;
    item.script_id = key;
    item.stream = sub_key;
    item.script_model = owner;
    item.copy = part;
    return item;
}

TEST(PaletteActorBinding, HiddenPartsAndAttachmentEntries) {
    Mat4 record = IDENTITY;
    // The stretched first row keeps the record distinct from a plain identity, so the check shows
    // that scale is passed on too.
    record[0] = {2.0f, 0.0f, 0.0f, 0.0f};
    record[3] = {1.0f, 2.0f, 3.0f, 1.0f};
    struct Case {
        const char* name;
        bool camera_hidden_owner;
        bool camera;
        std::uint32_t part_owner;
        std::uint8_t detached;
        std::uint8_t state;
        std::size_t entries;
        bool drawn;
    };
    const Case cases[] = {
        {"plain", false, false, 0, 0, 0, 2, true},
        {"camera-hidden owner under a camera", true, true, 0, 0, 0, 2, false},
        {"camera-hidden owner without a camera", true, false, 0, 0, 0, 2, true},
        {"camera without the owner in the set", false, true, 0, 0, 0, 2, true},
        {"part record detached", false, false, 50, 1, 0, 2, false},
        {"part record in state 1", false, false, 50, 0, 1, 2, false},
        {"part record of another owner", false, false, 51, 1, 1, 2, true},
        {"part record kept", false, false, 50, 0, 0, 2, true},
        {"list too short", false, false, 0, 0, 0, 1, false},
        {"no list", false, false, 0, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        ItemLevel level;
        // An owner in this set is hidden only while the script scene has a camera entity; the
        // second and third cases take one condition away each.
        if (c.camera_hidden_owner) level.scene.sequence_models_flag_a.insert(50);
        if (c.camera) level.drones().script_scene.entities.push_back({script::CameraEntity{}});
        if (c.part_owner != 0) {
            // Maps the actor's key and sub key to index 1 of part_records, which is why an empty
            // record goes in front. The record found there matters only if its owner is the item's
            // owner: the case with owner 51 stays drawn even though it is detached and in state 1.
            level.drones().actor_parts[{7, 2}] = 1;
            objects::DynamicPartRecord part;
            part.owner = c.part_owner;
            part.detached = c.detached;
            part.state = c.state;
            level.drones().part_records = {objects::DynamicPartRecord{}, part};
        }
        // The item asks for part 1, so it takes two entries to reach it. With one entry the index
        // is out of range, and with none the map has no list for the key.
        if (c.entries != 0) level.colours[{7, 2, 50}] = std::vector<ScriptObjectEntry>(c.entries, {record, 0});
        level.context.attachment_map = &level.colours;
        const std::optional<Mat4> m = actor_binding_matrix(level.context, actor_item(7, 2, 50, 1));
        ASSERT_TRUE(m);
        EXPECT_EQ(*m, c.drawn ? record : hiding_matrix()) << c.name;
    }
    ItemLevel level;
    EXPECT_FALSE(actor_binding_matrix(level.context, SceneInstance{}));
    // context.attachment_map was never set on this level, and a bound item then hides.
    EXPECT_TRUE(hidden(actor_binding_matrix(level.context, actor_item(7, 2, 50, 0))));  // no attachment colours
}

// A part of the camera-facing set keeps its scale and place but turns to the camera.
TEST(PaletteActorBinding, CameraFacingPartsTurnToTheCamera) {
    ItemLevel level;
    level.scene.sequence_models_flag_b.insert(50);
    // The length 2 is deliberate. The result below has length 3, the scale of the record, so the
    // camera axis is normalised before it is scaled.
    level.context.frame.view.camera_right = {0.0f, 0.0f, 2.0f};
    level.context.frame.view.camera_up = {0.0f, 1.0f, 0.0f};
    // The record's own rotation has to vanish from the result, while its scale of 3 and its
    // position stay.
    Mat4 record = rotation_from_angles({0.3f, 0.2f, 0.1f}, {1.0f, 2.0f, 3.0f});
    for (std::size_t r = 0; r < 3; ++r)
        for (float& v : record[r]) v *= 3.0f;
    const Mat4 m = attachment_matrix(level.context, 50, record);
    expect_near(row(m, 0), {0.0f, 0.0f, 3.0f});
    expect_near(row(m, 1), {0.0f, 3.0f, 0.0f});
    expect_near(row(m, 2), {3.0f, 0.0f, 0.0f});
    EXPECT_EQ(translation(m), (Vec3{1.0f, 2.0f, 3.0f}));
    // Owner 51 is not in the set, so its record comes back exactly as it was.
    EXPECT_EQ(attachment_matrix(level.context, 51, record), record);
}

TEST(PaletteMatchItems, HiddenByWeaponOrDeath) {
    struct Case {
        const char* name;
        std::uint64_t slot;
        std::uint8_t weapon;
        bool hidden;
    };
    // The cases share one level that is filled beforehand, with a different situation on each
    // slot.
    ItemLevel level;
    sim::Sim& s = level.sim();
    s.slot_weapons[1] = 7;
    // With 0 in hand the slot falls back to its last weapon, so an item for weapon 9 remains
    // visible.
    s.slot_weapons[2] = 0;
    s.slot_last_weapons[2] = 9;
    s.slot_weapons[3] = 7;
    s.slot_dead[3] = 12;
    // A human slot counts as dying only with a nonzero slot_dead and a body. Slot 4 lacks the body
    // and keeps its weapon.
    s.slots[3].body.emplace();
    s.slot_weapons[4] = 7;
    s.slot_dead[4] = 12;  // dying, but no body
    // Slot 0 gets the same dying state as slot 3. It stays visible only because local_slot is 0.
    s.slot_weapons[0] = 7;
    s.slot_dead[0] = 12;
    s.slots[0].body.emplace();
    s.mp.emplace();
    // Slots 0 to 4 are humans and read the slot tables; slots 5 and 6 take their weapon and death
    // from the bot list.
    s.mp->setup.humans = 5;
    s.mp->local_slot = 0;
    mp::MpBot bot;
    bot.slot = 5;
    bot.weapon = 11;
    mp::MpBot dead_bot;
    dead_bot.slot = 6;
    dead_bot.weapon = 11;
    dead_bot.dead = 1;
    // The first bot with the slot decides. If this one were asked, slot 5 would be dead and hold
    // weapon 12, and the case "bot weapon" would fail.
    mp::MpBot later;  // a second bot on slot 5 is never asked
    later.slot = 5;
    later.weapon = 12;
    later.dead = 1;
    s.mp->bots = {bot, dead_bot, later};
    const Case cases[] = {
        {"slot weapon", 1, 7, false},
        {"another weapon", 1, 8, true},
        {"last weapon while empty-handed", 2, 9, false},
        {"dying human", 3, 7, true},
        {"dying without a body", 4, 7, false},
        {"local slot never dies here", 0, 7, false},
        {"bot weapon", 5, 11, false},
        {"dead bot", 6, 11, true},
        {"slot past 15 holds 2", 20, 2, false},
        {"slot past 15 other weapon", 20, 3, true},
    };
    for (const Case& c : cases) EXPECT_EQ(mp_item_hidden(c.slot, c.weapon, s), c.hidden) << c.name;

    // Without a match nobody is dying.
    s.mp.reset();
    // Slot 3 still has its dead value and body here, so it is the missing match alone that makes
    // the item visible again.
    EXPECT_FALSE(mp_item_hidden(3, 7, s));
}

TEST(PaletteMatchItems, OnlyItemsOfTheMapAreGated) {
    ItemLevel level;
    // Maps an item index to a slot and the weapon the item shows. Slot 1 holds weapon 7, so item 4
    // fits and item 5, for weapon 8, is hidden.
    level.scene.slot_weapon_instances[4] = {1, 7};
    level.scene.slot_weapon_instances[5] = {1, 8};
    level.sim().slot_weapons[1] = 7;
    // Item 3 is not in the map, so it is not gated and gets no matrix.
    EXPECT_FALSE(mp_item_matrix(level.context, 3));
    EXPECT_FALSE(mp_item_matrix(level.context, 4));  // shown: the next case poses it
    EXPECT_TRUE(hidden(mp_item_matrix(level.context, 5)));
    EXPECT_FALSE(mp_item_matrix(level.context, (std::uint64_t{1} << 32) | 4));
    ItemLevel bare(false);
    bare.scene.slot_weapon_instances[4] = {1, 7};
    // A mapped item without a level state has no slot to compare with and hides, unlike an item
    // that is not mapped.
    EXPECT_TRUE(hidden(mp_item_matrix(bare.context, 4)));
}

TEST(PalettePartBinding, TheGuardsFirstKeptPart) {
    ItemLevel level;
    // The index is the character and the value its guard: character 0 has none, character 1 has
    // guard 3.
    level.sim().character_guards = {std::nullopt, std::uint64_t{3}};
    const auto part = [](std::uint32_t present, std::uint64_t guard, std::uint8_t state, std::uint8_t detached,
                         float x) {
        objects::DynamicPartRecord p;
        p.present = present;
        p.guard = guard;
        p.state = state;
        p.detached = detached;
        p.matrix = IDENTITY;
        p.matrix[3][0] = x;
        return p;
    };
    // The first four records each fail on one point: not present, another guard, state 1, detached
    // 1. A detached value of 2 does not rule a record out, so x = 5 wins, and x = 6 would fit too
    // but comes later.
    level.drones().part_records = {part(0, 3, 0, 0, 1.0f), part(1, 2, 0, 0, 2.0f), part(1, 3, 1, 0, 3.0f),
                                   part(1, 3, 0, 1, 4.0f), part(1, 3, 0, 2, 5.0f), part(1, 3, 0, 0, 6.0f)};
    SceneInstance item;
    // Marks the item as a guard's part; owner then names the character, not the guard.
    item.detached = 1;
    item.owner = 1;
    EXPECT_EQ((*part_binding_matrix(level.context, item))[3][0], 5.0f);
    item.owner = 0;  // no guard for the character
    EXPECT_TRUE(hidden(part_binding_matrix(level.context, item)));
    item.owner = 1;
    level.context.frame.browse = 0x100;  // browsing: no guard
    EXPECT_TRUE(hidden(part_binding_matrix(level.context, item)));
    // Without the mark the function gives no matrix, even while browsing, where a marked item
    // would be hidden.
    item.detached = 0;
    EXPECT_FALSE(part_binding_matrix(level.context, item));
}

TEST(PalettePartBinding, FrameGuardOf) {
    ItemLevel level;
    level.sim().character_guards = {std::nullopt, std::uint64_t{3}};
    EXPECT_EQ(frame_guard_of(0, level.scene, 1), std::optional<std::uint64_t>{3});
    EXPECT_EQ(frame_guard_of(0, level.scene, 0), std::nullopt);
    // Any nonzero browse value means that there is no guard. 0x100 on the next line has an empty
    // low byte, so the whole word has to be tested, not just that byte.
    EXPECT_EQ(frame_guard_of(1, level.scene, 1), std::nullopt);
    EXPECT_EQ(frame_guard_of(0x100, level.scene, 1), std::nullopt);
    // Character 9 is far outside any table used here, but without a level state the function
    // returns before it looks the character up.
    const ItemLevel bare(false);
    EXPECT_EQ(frame_guard_of(0, bare.scene, 9), std::nullopt);
}

// The table has two entries, so character 2 is the first index past its end. That is treated as a
// broken precondition which stops the program, not as a character without a guard. The suite name
// ends in DeathTest because GoogleTest runs such suites first.
TEST(PalettePartBindingDeathTest, ACharacterOutsideTheGuardTableStops) {
    ItemLevel level;
    level.sim().character_guards = {std::nullopt, std::uint64_t{3}};
    // The call runs in a child process, so the stop does not end the test program. The text must
    // match what the child writes to stderr, so rewording that message breaks this check.
    EXPECT_DEATH((void)frame_guard_of(0, level.scene, 2), "character-to-guard table");
}

}  // namespace
}  // namespace gw::scene

/*
 * Checks how guard_anim_events_step turns the requests set on a guard into results: spoken cues,
 * weapon changes, throws, melee strikes, queued sounds, footsteps and landings. Each test sets
 * fields on guard 0 of an EventsFixture, calls step, and reads the noises, sounds, shots, thrown
 * weapons, particles or prints gathered in Drones. FootFixture adds a striped floor, a surface
 * table and feet at chosen places. Several tests also count the random draws, because an extra
 * draw would shift the results of later ones from the same generator.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "formats/exe/weapon.hpp"
#include "game/ai/body/guard_events.hpp"
#include "game/ai/states/states.hpp"
#include "game/tick/tick.hpp"
#include "game/script/scene.hpp"
#include "support/game/ai/body/foot_kit.hpp"

namespace gw::ai {
namespace {

// Records only what arrives through state_code; a reaction goes to the base class and leaves no
// trace in seen.
struct StateCodeMessages final : StateHandlers {
    mutable std::vector<std::uint8_t> seen;
    bool state_code(Guard&, const TickRefs&, Rng&, std::uint32_t, DroneState, DroneMsg m) const override {
        seen.push_back(static_cast<std::uint8_t>(m));
        return true;
    }
};

// Gives each record the same speed, stored as a little-endian float at bytes 0x20 to 0x23. 0.5 is
// 0x3F000000, so the bytes are 00 00 00 3F; shifting keeps that order on any host.
WeaponTable weapons_with_speed(std::size_t count, float speed) {
    WeaponTable t;
    t.weapons.resize(count);
    for (WeaponRecord& r : t.weapons) {
        const std::uint32_t v = std::bit_cast<std::uint32_t>(speed);
        for (std::size_t i = 0; i < 4; ++i) r[0x20 + i] = static_cast<std::uint8_t>(v >> (8 * i));
    }
    return t;
}

// refs points at this object's own tables and brain, so a test that changes weapons, cues or
// sounds changes what the step reads, and a copied fixture would still use the first one's. The
// 110 weapons and 2000 sounds reach past the highest numbers the tests expect to find there.
struct EventsFixture {
    Drones d;
    TickRefs refs;
    StateCodeMessages brain;
    WeaponTable weapons = weapons_with_speed(110, 0.5f);
    std::vector<SpeechLine> cues = std::vector<SpeechLine>(41, SpeechLine{0, 0, 0});
    std::vector<SoundRow> sounds = std::vector<SoundRow>(2000, SoundRow{0, 3.0f, 9.0f, 1.0f, 0, 0});

    EventsFixture() {
        cues[39] = {900, 0, 100};
        cues[40] = {901, 0, 100};
        refs.state_handlers = &brain;
        refs.weapons = &weapons;
        refs.speech_lines = &cues;
        refs.sounds = &sounds;
        // Late enough for speech, which stays silent before frame 30.
        d.frame = 200;
        objects::Drone g;
        g.in_play = 1;
        g.awake = 1;
        g.pos = {0.0f, 1.0f, 0.0f};
        // 25 away from the guard, beyond the distance of 18 at which a throw is aimed 45 degrees
        // down.
        g.aim_point = {0.0f, 1.0f, 25.0f};
        d.guards.push_back(g);
    }
    objects::Drone& g() { return d.guards[0]; }
    // Only the messages are cleared between steps; noises pile up in d, so noises_of gives the
    // total since the fixture was made.
    void step() {
        brain.seen.clear();
        guard_anim_events_step(d, refs, 0);
    }
    std::size_t noises_of(std::uint32_t sound) const {
        return static_cast<std::size_t>(
            std::count_if(d.noises.begin(), d.noises.end(), [&](const Noise& n) { return n.sound == sound; }));
    }
};

TEST(GuardEvents, SpeechCuesKeepTheirCoolDownAndStartAfterThirtyTicksWhileMessage32AlwaysComes) {
    EventsFixture f;
    f.g().say_cue = 1;
    f.step();
    EXPECT_EQ(f.noises_of(900), 1u);
    EXPECT_EQ(f.brain.seen, (std::vector<std::uint8_t>{32}));
    f.d.frame = 299;  // within the 100-tick cool-down
    f.g().say_cue = 1;
    f.step();
    EXPECT_EQ(f.noises_of(900), 1u);
    EXPECT_EQ(f.brain.seen, (std::vector<std::uint8_t>{32}));
    // Cue 39 was spoken at frame 200, so 299 is 99 ticks later and silent, while 300 is exactly
    // 100 later and allowed. The cool-down belongs to the cue: a listed request obeys the one
    // started by say_cue.
    f.d.frame = 300;
    f.g().cue_requests = {39};  // a listed cue: no message
    f.step();
    EXPECT_EQ(f.noises_of(900), 2u);
    // Also shows that the earlier step cleared say_cue, or message 32 would come again.
    EXPECT_TRUE(f.brain.seen.empty());

    EventsFixture early;
    early.d.frame = 29;
    early.g().say_cue = 1;
    early.g().state = 0x82;  // cue 40
    early.step();
    EXPECT_EQ(early.noises_of(901), 0u);
    early.d.frame = 30;
    early.g().say_cue = 1;
    early.step();
    // The cue refused at frame 29 must not start its cool-down, or this one would be silent as
    // well.
    EXPECT_EQ(early.noises_of(901), 1u);
}

TEST(GuardEvents, WeaponChangesFollowTheTable) {
    struct Row {
        std::uint8_t new_weapon;
        std::uint8_t cls;
        std::uint32_t weapon;
        std::int32_t clip;
    };
    // Weapon 7 has no entry: class 9, weapon 3 and clip 11 stay as they were, yet the request is
    // still used up.
    const Row rows[] = {{1, 12, 1, 0},   {54, 12, 54, 0}, {6, 4, 6, 16}, {18, 6, 18, 32},
                        {24, 5, 24, 32}, {25, 5, 25, 32}, {7, 9, 3, 11}};
    for (const Row& r : rows) {
        SCOPED_TRACE(int(r.new_weapon));
        EventsFixture f;
        // These starting values differ from the results of the rows that do change the weapon, so
        // a field left unwritten shows.
        f.g().guard_class = 9;
        f.g().held_weapon = 3;
        f.g().clip = 11;
        f.g().clip_size = 11;
        f.g().weapon_change = 1;
        f.g().new_weapon = r.new_weapon;
        f.step();
        EXPECT_EQ(f.g().guard_class, r.cls);
        EXPECT_EQ(f.g().held_weapon, r.weapon);
        EXPECT_EQ(f.g().clip, r.clip);
        EXPECT_EQ(f.g().clip_size, static_cast<std::uint32_t>(r.clip));
        EXPECT_EQ(f.g().weapon_change, 0);
    }
}

TEST(GuardEvents, TypeThirteenThrowsWeapon54OnOneDrawInThree) {
    int thrown_54 = 0;
    for (std::uint32_t seed = 1; seed <= 30; ++seed) {
        EventsFixture f;
        f.d.rng = Rng::for_level(seed);
        // A copy of the generator is stepped ahead to foretell the guard's draw without using it
        // up. 21846 of the 65536 values of the low half win, just over a third.
        Rng copy = f.d.rng;
        copy.step();
        const bool wins = (copy.b & 0xFFFFu) < 21846;
        f.g().drone_type = 13;
        f.g().throw_request = 1;
        f.g().grenades = 1;
        f.step();
        EXPECT_EQ(f.d.rng.draws, 1u);
        // The grenade is spent even when the draw loses and nothing is thrown.
        EXPECT_EQ(f.g().grenades, 0);
        ASSERT_EQ(f.d.thrown_weapons.size(), wins ? 1u : 0u);
        if (wins) {
            ++thrown_54;
            const ThrownWeapon& t = f.d.thrown_weapons[0];
            EXPECT_EQ(t.weapon, 54);
            EXPECT_EQ(t.owner, 0);
            EXPECT_EQ(t.life, 210.0f);
            EXPECT_EQ(t.tick_byte, 200);
            // Farther than 18: thrown 45 degrees down.
            EXPECT_NEAR(t.velocity.y, -0.5f * std::sqrt(0.5f), 1e-5f);
        }
    }
    // Without a win among the seeds, the checks on the thrown weapon would never have run.
    EXPECT_GT(thrown_54, 0);
    // Other guards draw nothing.
    EventsFixture f;
    f.g().throw_request = 1;
    f.g().grenade_weapon = 55;
    f.step();
    EXPECT_EQ(f.d.rng.draws, 0u);
    ASSERT_EQ(f.d.thrown_weapons.size(), 1u);
    EXPECT_EQ(f.d.thrown_weapons[0].life, 420.0f);
}

TEST(GuardEvents, ThrowsJoinTheThrownListWithTheirWeaponsWords) {
    struct Row {
        std::uint16_t weapon;
        std::uint16_t second;
        bool oriented;
    };
    for (const Row r : {Row{59, 100, true}, Row{58, 0, true}, Row{55, 0, false}}) {
        SCOPED_TRACE(r.weapon);
        EventsFixture f;
        f.d.thrown_weapons.push_back({});  // what was thrown before stays first
        f.g().throw_request = 1;
        f.g().grenade_weapon = r.weapon;
        f.step();
        ASSERT_EQ(f.d.thrown_weapons.size(), 2u);
        const ThrownWeapon& t = f.d.thrown_weapons[1];
        EXPECT_EQ(t.weapon, r.weapon);
        EXPECT_EQ(t.second, r.second);
        // The speed comes from the weapon's record, as weapons_with_speed wrote it.
        EXPECT_EQ(t.speed, 0.5f);
        ASSERT_EQ(t.linked_forward.has_value(), r.oriented);
        // The orientation is the throw's direction: its velocity over its speed.
        if (r.oriented) {
            EXPECT_NEAR(t.linked_forward->x * 0.5f, t.velocity.x, 1e-6f);
            EXPECT_NEAR(t.linked_forward->y * 0.5f, t.velocity.y, 1e-6f);
            EXPECT_NEAR(t.linked_forward->z * 0.5f, t.velocity.z, 1e-6f);
        }
    }
}

TEST(GuardEvents, MeleeStrikesReachByClassAndFacing) {
    struct Row {
        const char* name;
        std::uint8_t cls;
        std::uint8_t kind;
        float distance;
        float bearing;
        int weapon;  // -1: no strike
    };
    // Both reaches include their limit: 2.0 for class 7 and 1.75 for the plain class. Class 7
    // strikes even at a bearing of 3.0 radians, almost behind it, while the plain class hits at 60
    // degrees and misses at 1.22 radians, about 70. Class 7 strikes with weapon 99; for the plain
    // class the kind is added to 100.
    const Row rows[] = {
        {"class 7 at 2.0", 7, 0, 2.0f, 3.0f, 99},
        {"class 7 beyond", 7, 0, 2.1f, 0.0f, -1},
        {"plain at 1.75", 3, 0, 1.75f, 0.0f, 100},
        {"plain beyond", 3, 0, 1.8f, 0.0f, -1},
        {"plain facing 60 degrees off", 3, 0, 1.0f, 1.0471976f, 100},
        {"plain facing 70 degrees off", 3, 0, 1.0f, 1.22f, -1},
        {"kind 1", 3, 1, 1.0f, 0.0f, 101},
        {"kind 2", 3, 2, 1.0f, 0.0f, 102},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EventsFixture f;
        f.g().melee_request = 1;
        f.g().guard_class = r.cls;
        f.g().melee_kind = r.kind;
        f.g().dist_to_player = r.distance;
        f.g().angle_to_player = r.bearing;
        f.step();
        EXPECT_EQ(f.d.rng.draws, 0u);
        ASSERT_EQ(f.d.shots.size(), r.weapon < 0 ? 0u : 1u);
        if (r.weapon >= 0) {
            EXPECT_EQ(f.d.shots[0].weapon, r.weapon);
            EXPECT_EQ(f.d.shots[0].blast, 210.0f);
            EXPECT_EQ(f.d.shots[0].speed, 0.5f);
            // Along the heading by the game's sine and cosine: cos 0 is 1.0000001 there.
            EXPECT_EQ(f.d.shots[0].dir, (Vec3{console_sin(0.0f), 0.0f, console_cos(0.0f)}));
        }
    }
}

TEST(GuardEvents, QueuedSoundsPlayWithTheirNoiseButWithoutASoundTableNone) {
    EventsFixture f;
    f.g().sound_requests = {500, 501};
    f.g().placed_sounds = {{502, {3.0f, 0.0f, 0.0f}}};
    f.step();
    EXPECT_EQ(f.noises_of(500), 1u);
    EXPECT_EQ(f.noises_of(501), 1u);
    EXPECT_EQ(f.noises_of(502), 0u);  // placed sounds are not heard
    EXPECT_TRUE(f.g().sound_requests.empty());

    EventsFixture quiet;
    // Without the table there is no hearing range to make a noise from, but the sound itself is
    // still requested.
    quiet.refs.sounds = nullptr;
    quiet.g().sound_requests = {500};
    quiet.step();
    EXPECT_TRUE(quiet.d.noises.empty());
    EXPECT_FALSE(quiet.d.sound_events.requests.empty());
}

// The guard's feet where a test puts them: part 51 the second foot, part 55 the first.
struct Feet final : GuardSetup {
    Vec3 second_foot, first_foot;
    std::optional<std::vector<Mat4>> resolve_parts(const Drone&, const TickRefs&) override {
        // 56 matrices, so that 55 is a valid index; row 3 of each holds the translation.
        std::vector<Mat4> parts(56, test::identity_transform());
        parts[51][3] = {second_foot.x, second_foot.y, second_foot.z, 1.0f};
        parts[55][3] = {first_foot.x, first_foot.y, first_foot.z, 1.0f};
        return parts;
    }
};

constexpr std::uint8_t DUST = 13, STONE = 5;
constexpr std::uint16_t DUST_STEP = 700, DUST_LANDING = 710, STONE_STEP = 705;
constexpr std::uint32_t DUST_FIRST = 0xA13, DUST_SECOND = 0xB13, STONE_FIRST = 0xA05, STONE_SECOND = 0xB05;

// A floor of dust (x < -10), plain ground without a material (-10 to 10) and
// stone (x > 10); the guard stands 0.85 above it, so its ray meets the floor
// halfway down.
struct FootFixture : EventsFixture {
    std::unique_ptr<world::World> world =
        test::striped_floor({{-30.0f, -10.0f, DUST}, {-10.0f, 10.0f, test::material::PLAIN}, {10.0f, 30.0f, STONE}});
    std::array<SurfaceRow, 64> surfaces{};
    Feet feet;

    // x chooses the ground: -20 is dust, 0 is plain and 20 is stone.
    explicit FootFixture(float x) {
        surfaces[DUST] = test::ground_row(DUST_STEP, DUST_FIRST, DUST_SECOND, DUST_LANDING);
        // 0xFFFF in the last place stands for no landing sound.
        surfaces[STONE] = test::ground_row(STONE_STEP, STONE_FIRST, STONE_SECOND, 0xFFFF);
        refs.world = world.get();
        refs.surfaces = &surfaces;
        refs.setup = &feet;
        g().pos = {x, 0.85f, 4.0f};
        // The feet differ in x and z, so a print's position tells which foot made it. At 0.1 above
        // the floor both are near enough to print.
        feet.second_foot = {x + 0.1f, 0.1f, 4.2f};
        feet.first_foot = {x - 0.1f, 0.1f, 3.8f};
    }
};

TEST(GuardEvents, FootstepsSoundSplashAndPrintByTheGroundUnderTheGuard) {
    struct Row {
        const char* name;
        float x;
        std::vector<std::uint8_t> events;
        std::uint8_t toggle_before;
        bool camera;
        float foot_y;
        std::uint8_t toggle_after;
        std::uint32_t sound;  // 0: none
        bool splash;
        std::uint32_t print;  // 0: none
    };
    // Byte 4 sets the toggle to 0, the first foot; byte 0 flips it; byte 1 ends at 1, the second
    // foot. So {4, 0} from 0 goes to 0, then 1, and the step makes one sound and one print, by the
    // last foot. The toggle moves even when a camera or plain ground keeps the step silent. A foot
    // prints up to 0.2 above or below the floor, limits included.
    const Row rows[] = {
        {"no event: no ray, toggle kept", -20.0f, {}, 1, false, 0.1f, 1, 0, false, 0},
        {"a scripted camera runs", -20.0f, {1}, 0, true, 0.1f, 1, 0, false, 0},
        {"ground without a material", 0.0f, {1}, 0, false, 0.1f, 1, 0, false, 0},
        {"dust: splash, second foot", -20.0f, {1}, 0, false, 0.1f, 1, DUST_STEP, true, DUST_SECOND},
        {"dust: byte 4, first foot", -20.0f, {4}, 1, false, 0.1f, 0, DUST_STEP, true, DUST_FIRST},
        {"stone: no splash", 20.0f, {1}, 0, false, 0.1f, 1, STONE_STEP, false, STONE_SECOND},
        {"a zero byte flips to the first foot", 20.0f, {0}, 1, false, 0.1f, 0, STONE_STEP, false, STONE_FIRST},
        {"bytes in order: 4 then 0", 20.0f, {4, 0}, 0, false, 0.1f, 1, STONE_STEP, false, STONE_SECOND},
        {"foot exactly 0.2 above", 20.0f, {1}, 0, false, 0.2f, 1, STONE_STEP, false, STONE_SECOND},
        {"foot 0.2 below", 20.0f, {1}, 0, false, -0.2f, 1, STONE_STEP, false, STONE_SECOND},
        {"foot lifted beyond 0.2", 20.0f, {1}, 0, false, 0.21f, 1, STONE_STEP, false, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FootFixture f(r.x);
        f.d.foot_toggle = r.toggle_before;
        f.g().foot_events = r.events;
        f.feet.second_foot.y = f.feet.first_foot.y = r.foot_y;
        if (r.camera) f.d.script_scene.entities.push_back({script::CameraEntity{}});
        f.step();
        EXPECT_TRUE(f.g().foot_events.empty());
        EXPECT_EQ(f.d.foot_toggle, r.toggle_after);
        const auto& played = f.d.sound_events.requests;
        ASSERT_EQ(played.size(), r.sound != 0 ? 1u : 0u);
        if (r.sound != 0) {
            EXPECT_EQ(played[0].id, r.sound);
            // The sound comes from the floor under the guard's centre, not from the foot.
            EXPECT_EQ(played[0].position.x, r.x);
            EXPECT_NEAR(played[0].position.y, 0.0f, 1e-6f);
            EXPECT_EQ(played[0].position.z, 4.0f);
        }
        EXPECT_TRUE(f.d.noises.empty());  // guards do not hear each other's steps
        EXPECT_EQ(f.d.particles.particles.size(), r.splash ? 1u : 0u);
        // The splash takes two draws; sound and print take none.
        EXPECT_EQ(f.d.rng.draws, r.splash ? 2u : 0u);
        if (r.splash) {
            EXPECT_EQ(f.d.particles.particles[0].sprite, 0x2000129u);
            EXPECT_NEAR(f.d.particles.particles[0].position.y, 0.0f, 1e-6f);
        }
        ASSERT_EQ(f.d.effects.nodes.size(), r.print != 0 ? 1u : 0u);
        if (r.print != 0) {
            const Vec3 foot =
                r.print == DUST_SECOND || r.print == STONE_SECOND ? f.feet.second_foot : f.feet.first_foot;
            EXPECT_EQ(f.d.effects.nodes[0].kind, r.print);
            EXPECT_EQ(f.d.effects.nodes[0].position.x, foot.x);
            // Prints lie 0.05 above the floor whatever the foot's own height, as the rows at 0.2
            // and -0.2 show.
            EXPECT_NEAR(f.d.effects.nodes[0].position.y, 0.05f, 1e-6f);
            EXPECT_EQ(f.d.effects.nodes[0].position.z, foot.z);
        }
    }
}

TEST(GuardEvents, FootstepsWithoutAWorldOrSurfaceTableOrPartsStaySilentOrUnprinted) {
    FootFixture no_world(-20.0f);
    no_world.refs.world = nullptr;
    no_world.g().foot_events = {1};
    no_world.step();
    EXPECT_TRUE(no_world.d.sound_events.requests.empty());
    EXPECT_TRUE(no_world.d.particles.particles.empty());

    // The dust rises from the material alone; sound and print need the table.
    FootFixture no_table(-20.0f);
    no_table.refs.surfaces = nullptr;
    no_table.g().foot_events = {1};
    no_table.step();
    EXPECT_TRUE(no_table.d.sound_events.requests.empty());
    EXPECT_EQ(no_table.d.particles.particles.size(), 1u);
    EXPECT_TRUE(no_table.d.effects.nodes.empty());

    FootFixture no_parts(20.0f);
    // The neutral setup yields no part matrices, so there is no foot to place a print at, while
    // the sound needs only the ground.
    no_parts.refs.setup = &GuardSetup::neutral();
    no_parts.g().foot_events = {1};
    no_parts.step();
    EXPECT_EQ(no_parts.d.sound_events.requests.size(), 1u);
    EXPECT_TRUE(no_parts.d.effects.nodes.empty());
}

TEST(GuardEvents, LandingsSoundFromTheSecondListAndAreHeardAtHalfTheirLevel) {
    struct Row {
        const char* name;
        float x;
        std::uint8_t landings;
        SoundRow sound_row;
        std::size_t table_size;
        std::size_t played;
        std::size_t heard;
        float inner, outer, level;
    };
    const SoundRow plain{0, 3.0f, 9.0f, 1.0f, 0, 0};
    const SoundRow unheard{0, 3.0f, 9.0f, 1.0f, 1, 0};
    // Each landing plays and is heard on its own: three give three sounds and three noises, at
    // level 1.0 / 2 = 0.5. With a table of 100 rows, sound 710 has no row, so it still plays but
    // is heard with the radii 10 and 20. In unheard, the 1 in the fifth field stops the noise and
    // not the sound.
    const Row rows[] = {
        {"three landings on dust", -20.0f, 3, plain, 2000, 3, 3, 3.0f, 9.0f, 0.5f},
        {"no landing", -20.0f, 0, plain, 2000, 0, 0, 0, 0, 0},
        {"stone has no landing sound", 20.0f, 2, plain, 2000, 0, 0, 0, 0, 0},
        {"ground without a material", 0.0f, 2, plain, 2000, 0, 0, 0, 0, 0},
        {"a sound past the table: default hearing, level 0", -20.0f, 1, plain, 100, 1, 1, 10.0f, 20.0f, 0.0f},
        {"a row that guards do not hear", -20.0f, 1, unheard, 2000, 1, 0, 0, 0, 0},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        FootFixture f(r.x);
        // The filler's radii differ from the landing row's, so reading another row shows.
        // refs.sounds points at the vector itself and stays valid when its contents are replaced.
        f.sounds.assign(r.table_size, SoundRow{0, 1.0f, 2.0f, 4.0f, 0, 0});
        // The short table has no row 710 to write to.
        if (DUST_LANDING < r.table_size) f.sounds[DUST_LANDING] = r.sound_row;
        f.g().ground_sounds = r.landings;
        f.step();
        EXPECT_EQ(f.g().ground_sounds, 0);
        EXPECT_EQ(f.d.sound_events.requests.size(), r.played);
        for (const objects::SoundRequest& s : f.d.sound_events.requests) {
            EXPECT_EQ(s.id, DUST_LANDING);
            EXPECT_NEAR(s.position.y, 0.0f, 1e-6f);
        }
        ASSERT_EQ(f.d.noises.size(), r.heard);
        for (const Noise& n : f.d.noises) {
            EXPECT_EQ(n.sound, DUST_LANDING);
            EXPECT_EQ(n.inner, r.inner);
            EXPECT_EQ(n.outer, r.outer);
            EXPECT_EQ(n.level, r.level);
        }
        // A splash would cost two draws, so landing on dust raises none.
        EXPECT_EQ(f.d.rng.draws, 0u);
    }
}

}  // namespace
}  // namespace gw::ai

/*
 * Fires single shots at a small surface table and checks what each leaves behind: debris,
 * particles, a mark, a world effect burst or a ricochet direction. Each Scene owns the state an
 * impact changes, and refs() hands that state to bullet_impact, so the results are read back from
 * the Scene. Many expectations are worked out on a copy of the generator, which makes the number
 * and order of draws part of what is tested: the debris comes first and the ricochet roll last.
 * The closing tables cover the penetration roll and the test of a shot against a standing body,
 * which need no Scene.
 */
#include "game/objects/impacts.hpp"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/objects/world_fx.hpp"
#include "support/game/objects/fx_kit.hpp"

namespace gw::objects {
namespace {

// The last index of the four-entry table, with neither of the material bits 0x40 and 0x80 set.
constexpr std::uint8_t CLASS = 3;

// A table whose classes 1 to 3 all carry `entry`.
struct Scene {
    // Entry 0 is filled as well, so when class 0 leaves nothing behind, that is a rule of the
    // impact code and not the result of an empty entry.
    std::vector<EffectInfo> table;
    Effects effects;
    Rng rng = Rng::from_seed(11);
    ParticleList particles;
    BurstSink world_fx;
    // The start passed here replaces the member's own initialiser, so a test can pick the
    // generator that produces the roll it needs.
    explicit Scene(const EffectInfo& entry, Rng start = Rng::from_seed(11)) : table(4, entry), rng(start) {}
    // The tests see the changes in the Scene's own members, so the bundle refers to them and must
    // not outlive the Scene. A test that replaces world_fx does so before calling this.
    ImpactRefs refs() { return {effects, rng, table, particles, world_fx}; }
};

// A head-on hit on a wall at (1, 2, 3). always_particles opens the particle gate without a draw,
// and mask 8 lets a roll from 0 to 9 bounce only at 8 or 9, the two values with that bit set.
ImpactShot shot(std::uint32_t flags, Vec3 normal = {1, 0, 0}) {
    ImpactShot s;
    s.point = {1, 2, 3};
    s.normal = normal;
    s.material = CLASS;
    s.direction = {-1, 0, 0};
    s.flags = flags;
    s.always_particles = true;
    s.ricochet_mask = 8;
    return s;
}

// The worked test expects lives from 20 to 39 for the base of 41, so changing the base means
// changing its formula too.
EffectInfo debris_entry(std::uint8_t max_count) {
    EffectInfo e;
    e.debris_model = 0x2000111;
    e.debris_enabled = 1;
    e.debris_max_count = max_count;
    e.debris_life_base = 41;
    e.debris_spread = 2.0f;
    e.debris_spin_spread = 0.2f;
    return e;
}

EffectEmitter emitter(std::uint32_t sprite, std::uint8_t kind, std::uint8_t wall_only = 0,
                      std::uint8_t against_normal = 0) {
    EffectEmitter m;
    m.sprite = sprite;
    m.particle_kind = kind;
    m.life = 30;
    m.start_size = 0.1f;
    m.end_size = 0.3f;
    m.start_colour = 0x11223344;
    m.end_colour = 0x55667788;
    m.wall_only = wall_only;
    m.against_normal = against_normal;
    return m;
}

// The C library's atan2f at run time: with constant arguments the compiler
// folds the call with its own (correctly rounded) arctangent, which can differ
// from the library's in the last bit.
float library_atan2f(float y, float x) {
    volatile float vy = y, vx = x;
    return atan2f(vy, vx);
}

// The first generator from seed 1 up whose next draws satisfy `wanted`.
Rng generator_where(const std::function<bool(Rng)>& wanted) {
    // The predicate gets its generator by value, so the one returned has not been stepped yet. The
    // loop has no other way out: a condition that no seed meets would hang the test.
    for (std::uint32_t seed = 1;; ++seed)
        if (wanted(Rng::from_seed(seed))) return Rng::from_seed(seed);
}

// Works on its own copy, so the caller's generator does not move. With draws = 1 it returns the
// low bits that the next draw will use.
std::uint32_t low16_after(Rng rng, int draws) {
    for (int k = 0; k < draws; ++k) rng.step();
    return rng.b & 0xFFFFu;
}

// Each row starts from seed 11 and spells its draws out as a sum. Debris costs one draw for the
// count and eight per piece; emitters of kinds 1, 4 and 7 cost 2, 4 and 5. Whatever is switched
// off or filtered out must cost nothing, because a stray draw would shift every later roll of the
// level.
TEST(BulletImpact, DrawLedger) {
    struct Row {
        const char* name;
        EffectInfo entry;
        ImpactShot shot;
        std::uint64_t draws;
        std::size_t debris, particles, nodes;
    };
    EffectInfo emitters;
    emitters.emitters = {emitter(5, 1), emitter(6, 4), emitter(7, 7)};
    emitters.effect_kind = 9;
    EffectInfo still = emitters;
    // Kinds 9 and 10 take two draws each, and the emitter with sprite 0 takes none although its
    // kind 4 would cost four.
    still.emitters = {emitter(5, 9), emitter(0, 4), emitter(6, 10)};
    EffectInfo wall_only;
    wall_only.emitters[1] = emitter(5, 1, 1);
    EffectInfo ricochet;
    ricochet.ricochet_range = 10;
    ImpactShot gated = shot(IMPACT_EFFECTS);
    // Without always_particles the gate takes one draw of its own. Seed 11 closes it, so the
    // emitter's two draws do not follow.
    gated.always_particles = false;
    ImpactShot class0 = shot(IMPACT_EFFECTS | IMPACT_RICOCHET);
    // 0xC0 sets only the two upper bits, which are not part of the class, so this still counts as
    // class 0.
    class0.material = 0xC0;
    ImpactShot beyond = class0;
    // The table has entries 0 to 3, so 4 is the first class past its end.
    beyond.material = 4;
    EffectInfo everything = debris_entry(0);
    everything.emitters = emitters.emitters;
    everything.ricochet_range = 10;
    const Row rows[] = {
        {"class 0", emitters, class0, 0, 0, 0, 0},
        {"class beyond the table", emitters, beyond, 0, 0, 0, 0},
        {"flags without effects", debris_entry(0), shot(0), 0, 0, 0, 0},
        {"one debris piece for maximum 0", debris_entry(0), shot(IMPACT_EFFECTS), 1 + 8, 1, 0, 0},
        {"debris switched off",
         [] {
             EffectInfo e = debris_entry(5);
             e.debris_enabled = 0;
             return e;
         }(),
         shot(IMPACT_EFFECTS), 0, 0, 0, 0},
        {"emitters of kinds 1, 4 and 7", emitters, shot(IMPACT_EFFECTS), 2 + 4 + 5, 0, 3, 1},
        {"still kinds and an emitter without a sprite", still, shot(IMPACT_EFFECTS), 2 + 2, 0, 2, 1},
        {"the particle gate", wall_only, gated, 1, 0, 0, 0},
        {"wall-only emitter on a floor", wall_only, shot(IMPACT_EFFECTS, {0, 1, 0}), 0, 0, 0, 0},
        {"wall-only emitter on a wall", wall_only, shot(IMPACT_EFFECTS), 2, 0, 1, 0},
        {"ricochet roll", ricochet, shot(IMPACT_RICOCHET), 1, 0, 0, 0},
        {"no ricochet for shot class 3", ricochet,
         [] {
             ImpactShot s = shot(IMPACT_RICOCHET);
             s.shot_class = 3;
             return s;
         }(),
         0, 0, 0, 0},
        {"no ricochet for mask 0", ricochet,
         [] {
             ImpactShot s = shot(IMPACT_RICOCHET);
             s.ricochet_mask = 0;
             return s;
         }(),
         0, 0, 0, 0},
        {"everything", everything, shot(IMPACT_EFFECTS | IMPACT_RICOCHET), 1 + 8 + 11 + 1, 1, 3, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Scene s(row.entry);
        bullet_impact(s.refs(), row.shot);
        EXPECT_EQ(s.rng.draws, row.draws);
        EXPECT_EQ(s.effects.debris.size(), row.debris);
        EXPECT_EQ(s.particles.particles.size(), row.particles);
        EXPECT_EQ(s.effects.nodes.size(), row.nodes);
    }
}

// Replays the first piece on a copy of the generator. The order of draws is count, then scale,
// life, three for the velocity and three for the spin. Later pieces are checked only through the
// total number of draws.
TEST(BulletImpact, DebrisPiecesWorkedDrawByDraw) {
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        Scene s(debris_entry(5), Rng::from_seed(seed));
        Rng copy = s.rng;
        bullet_impact(s.refs(), shot(IMPACT_EFFECTS, {0, 1, 0}));
        copy.step();
        // Scales the 16-bit draw to 1 to 5 pieces: 0x8000 * 5 >> 16 is 2, which gives 3.
        const std::uint32_t count = (((copy.b & 0xFFFFu) * 5) >> 16) + 1;
        ASSERT_EQ(s.effects.debris.size(), count);
        EXPECT_EQ(s.rng.draws, 1 + 8 * count);
        // Normal (0, 1, 0): t1 = (0, 0, 1), t2 = (1, 0, 0).
        const Debris& d = s.effects.debris[0];
        const float scale = copy.below(0.1f) + 0.4f;
        copy.step();
        const std::uint32_t life = 20 + (((copy.b & 0xFFFFu) * 20) >> 16);
        // The three draws must happen in the order x, y, z. Separate declarators guarantee that,
        // and so do the braces of the spin below; the arguments of an ordinary function call would
        // not.
        const float cx = copy.centered(2.0f), cy = copy.centered(2.0f), cz = copy.centered(2.0f);
        const Vec3 spin{copy.centered(0.2f), copy.centered(0.2f), copy.centered(0.2f)};
        EXPECT_EQ(d.scale, scale);
        EXPECT_EQ(d.life, life);
        // Each component is the random spread times its axis plus the normal, divided by 60. The
        // axes for this normal are (1, 0, 1), so y gets no spread and comes out as exactly 1/60.
        // The comparison is exact, so keep the order of operations.
        EXPECT_EQ(d.velocity,
                  (Vec3{(cx * 1.0f + 0.0f) / 60.0f, (cy * 0.0f + 1.0f) / 60.0f, (cz * 1.0f + 0.0f) / 60.0f}));
        EXPECT_EQ(d.spin, spin);
        EXPECT_EQ(d.position, (Vec3{1, 2, 3}));
        EXPECT_EQ(d.model, 0x2000111u);
        EXPECT_EQ(d.slot, NO_SLOT);
        EXPECT_EQ(d.alpha, 255);
    }
}

TEST(BulletImpact, SpreadAxesOfEachBranchAndOfAZeroNormal) {
    // The result is the sum of the two tangents: (0, 0, 1) + (1, 0, 0) = (1, 0, 1).
    EXPECT_EQ(impact_spread_axes({0, 1, 0}), (Vec3{1, 0, 1}));
    EXPECT_EQ(impact_spread_axes({1, 0, 0}), (Vec3{0, 1, -1}));
    EXPECT_EQ(impact_spread_axes({0, 0, -1}), (Vec3{1, 1, 0}));  // |m.y| >= |m.x| with both 0
    EXPECT_EQ(impact_spread_axes({0, 0, 0}), (Vec3{}));
    EXPECT_EQ(impact_spread_axes({0, NAN, 0}), (Vec3{}));
    EXPECT_EQ(impact_spread_axes({3e19f, 3e19f, 0}), (Vec3{}));  // the root overflows

    // A zero normal still takes every draw; its pieces do not move.
    Scene s(debris_entry(0));
    bullet_impact(s.refs(), shot(IMPACT_EFFECTS, {0, 0, 0}));
    ASSERT_EQ(s.effects.debris.size(), 1u);
    EXPECT_EQ(s.rng.draws, 9u);
    EXPECT_EQ(s.effects.debris[0].velocity, (Vec3{}));
}

TEST(BulletImpact, ClassSixteenSpreadsAgainstItsNormal) {
    Scene plain(debris_entry(0)), inverted(debris_entry(0));
    // Class 16 needs an entry of its own, or the shot would count as beyond the table and leave no
    // debris to compare. Both scenes start from the same seed, so their draws are equal and only
    // the axes differ.
    inverted.table.resize(17, debris_entry(0));
    ImpactShot s = shot(IMPACT_EFFECTS, {0, 1, 0});
    bullet_impact(plain.refs(), s);
    s.material = 16;
    bullet_impact(inverted.refs(), s);
    const Vec3 a = plain.effects.debris[0].velocity, b = inverted.effects.debris[0].velocity;
    // m = (0, -1, 0): t1 = (0, 0, -1), t2 = (1, 0, 0); the push along n keeps its sign.
    EXPECT_EQ(b.x, a.x);
    EXPECT_EQ(b.y, a.y);
    EXPECT_EQ(b.z, -a.z);
}

// Three emitters of one hit show the placement rules side by side: the wall-only one sits 0.05 out
// along the normal, the one against the normal stays at the hit point and turns the other way, and
// the one with neither flag gets no orientation. The mark lies 0.01 out.
TEST(BulletImpact, EmittersAndTheMark) {
    EffectInfo e;
    e.emitters = {emitter(5, 1, 1), emitter(6, 9, 0, 1), emitter(7, 9)};
    e.effect_kind = 77;
    Scene s(e);
    ImpactShot hit = shot(IMPACT_EFFECTS, {0.6f, 0.0f, 0.8f});
    hit.flow = {1, 2.5f, {0.1f, 0, 0}};
    hit.attachment = FreeAttachment{{4, 5}};
    bullet_impact(s.refs(), hit);
    ASSERT_EQ(s.particles.particles.size(), 3u);
    const Particle& wall = s.particles.particles[0];
    EXPECT_EQ(wall.position, (Vec3{1 + 0.05f * 0.6f, 2, 3 + 0.05f * 0.8f}));
    EXPECT_EQ(wall.orientation, (Vec3{-library_atan2f(0.0f, 1.0f), library_atan2f(0.6f, 0.8f), 0}));
    // The start colour arrives with its bytes reversed, while the end colour is passed on as it
    // stands.
    EXPECT_EQ(wall.start_colour, 0x44332211u);
    EXPECT_EQ(wall.end_colour, 0x55667788u);
    EXPECT_EQ(wall.life, 30.0f);
    EXPECT_EQ(wall.flow_present, 1u);
    const Particle& against = s.particles.particles[1];
    EXPECT_EQ(against.position, (Vec3{1, 2, 3}));
    EXPECT_EQ(against.orientation, (Vec3{-library_atan2f(-0.0f, 1.0f), library_atan2f(-0.6f, -0.8f), 0}));
    EXPECT_EQ(s.particles.particles[2].orientation, (Vec3{}));
    ASSERT_EQ(s.effects.nodes.size(), 1u);
    const EffectNode& mark = s.effects.nodes[0];
    EXPECT_EQ(mark.position, (Vec3{1 + 0.01f * 0.6f, 2, 3 + 0.01f * 0.8f}));
    EXPECT_EQ(mark.direction, hit.normal);
    EXPECT_EQ(mark.kind, 77u);
    EXPECT_EQ(std::get<FreeAttachment>(mark.attachment).values, (std::array<float, 2>{4, 5}));
}

// The second shot lacks IMPACT_EFFECTS, so a single burst is recorded for two hits. The entry has
// no ricochet range set, so that shot costs no draw either.
TEST(BulletImpact, StartsTheWorldEffectBurstWithoutADraw) {
    EffectInfo e;
    e.world_effect = 12;
    Scene s(e);
    std::vector<std::pair<std::uint32_t, Vec3>> bursts;
    s.world_fx = [&bursts](std::uint32_t id, const Vec3& point, const Vec3& normal) {
        bursts.push_back({id, point});
        EXPECT_EQ(normal, (Vec3{1, 0, 0}));
    };
    bullet_impact(s.refs(), shot(IMPACT_EFFECTS));
    bullet_impact(s.refs(), shot(IMPACT_RICOCHET));
    EXPECT_EQ(bursts, (std::vector<std::pair<std::uint32_t, Vec3>>{{12, {1, 2, 3}}}));
    EXPECT_EQ(s.rng.draws, 0u);
}

TEST(BulletImpact, BurstsStartInTheLevelsWorldEffects) {
    EffectInfo e;
    e.world_effect = 12;
    Scene s(e);
    WorldFx fx;
    test::EffectDefSpec spec;
    spec.id = 12;
    fx.defs[12] = test::effect_def(spec);
    // Connects the impact to a real WorldFx instead of a recorder, so the id has to match a
    // definition stored under the same number.
    s.world_fx = [&fx](std::uint32_t id, const Vec3& point, const Vec3& normal) { fx.burst_at(id, point, normal); };
    bullet_impact(s.refs(), shot(IMPACT_EFFECTS));
    ASSERT_EQ(fx.emitters.size(), 1u);
    EXPECT_EQ(fx.emitters[0].position, (Vec3{1, 2, 3}));
    EXPECT_EQ(fx.emitters[0].def_id, 12u);
    EXPECT_EQ(s.rng.draws, 0u);
}

TEST(BulletImpact, AFullListDropsTheParticleButKeepsTheDrawsAndTheOthersUntouched) {
    EffectInfo e;
    // The against-normal flag matters here: a particle from this emitter would have a nonzero
    // orientation, so the zero orientation of the last element shows that it was not overwritten.
    e.emitters[0] = emitter(5, 1, 0, 1);
    Scene s(e);
    s.particles.particles.resize(ParticleList::CAPACITY);
    bullet_impact(s.refs(), shot(IMPACT_EFFECTS));
    EXPECT_EQ(s.rng.draws, 2u);
    EXPECT_EQ(s.particles.particles.back().orientation, (Vec3{}));
}

TEST(BulletImpact, AClosedGateSkipsParticlesAndMarkButNotTheRicochetRoll) {
    EffectInfo e;
    e.emitters[0] = emitter(5, 1);
    e.effect_kind = 3;
    e.ricochet_range = 10;
    // 0x8000 is exactly half of the 16-bit range and must still close the gate. Of the two draws
    // expected below, one is the gate and the other the ricochet roll.
    Scene s(e, generator_where([](Rng r) { return low16_after(r, 1) == 0x8000u; }));
    ImpactShot hit = shot(IMPACT_EFFECTS | IMPACT_RICOCHET);
    hit.always_particles = false;
    bullet_impact(s.refs(), hit);
    EXPECT_TRUE(s.particles.particles.empty());
    EXPECT_TRUE(s.effects.nodes.empty());
    EXPECT_EQ(s.rng.draws, 2u);
}

TEST(BulletImpact, RicochetOnlyWhenTheRollSharesABitWithTheMask) {
    EffectInfo e;
    e.ricochet_range = 10;
    e.restitution = 1.0f;
    int bounced = 0;
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        Scene s(e, Rng::from_seed(seed));
        const std::uint32_t roll = (low16_after(s.rng, 1) * 10) >> 16;
        const auto result = bullet_impact(s.refs(), shot(IMPACT_RICOCHET));
        // Rolls run from 0 to 9. Only 8 (binary 1000) and 9 (1001) share a bit with the mask of 8,
        // so about one seed in five bounces.
        EXPECT_EQ(result.has_value(), roll == 8 || roll == 9) << roll;
        if (result) {
            // Straight back along the normal with restitution 1: the mirror.
            EXPECT_EQ(*result, (Vec3{1, 0, 0}));
            ++bounced;
        }
    }
    // Guards against a loop that passes without testing any bounce direction; around 60 of the 300
    // seeds should bounce.
    EXPECT_GT(bounced, 20);
}

TEST(BulletImpact, RicochetDirections) {
    struct Row {
        const char* name;
        float restitution;
        Vec3 direction, normal;
        std::optional<Vec3> result;
    };
    // The part of the direction along the normal is turned round and scaled by the restitution,
    // then the result is brought to length 1. For (0, -3, 4) and restitution -1 the -3 stays -3,
    // giving (0, -0.6, 0.8). With restitution 0 a head-on shot leaves a zero vector, so there is
    // no direction to return.
    const Row rows[] = {
        {"mirror", 1.0f, {-0.6f, -0.8f, 0}, {0, 1, 0}, Vec3{-0.6f, 0.8f, 0}},
        {"grazing with restitution -1 keeps the direction", -1.0f, {0, -3, 4}, {0, 1, 0}, Vec3{0, -0.6f, 0.8f}},
        {"restitution 0 slides along the surface", 0.0f, {-0.6f, -0.8f, 0}, {0, 1, 0}, Vec3{-1, 0, 0}},
        {"nothing left to bounce", 0.0f, {0, -1, 0}, {0, 1, 0}, std::nullopt},
    };
    // Each row starts from this same generator, whose first roll bounces, so an empty result comes
    // from the geometry and not from the roll.
    const Rng bouncing = generator_where([](Rng r) { return ((low16_after(r, 1) * 10) >> 16) >= 8; });
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EffectInfo e;
        e.ricochet_range = 10;
        e.restitution = row.restitution;
        Scene s(e, bouncing);
        ImpactShot hit = shot(IMPACT_RICOCHET, row.normal);
        hit.direction = row.direction;
        const std::optional<Vec3> result = bullet_impact(s.refs(), hit);
        ASSERT_EQ(result.has_value(), row.result.has_value());
        if (!result) continue;
        EXPECT_NEAR(result->x, row.result->x, 1e-6f);
        EXPECT_NEAR(result->y, row.result->y, 1e-6f);
        EXPECT_NEAR(result->z, row.result->z, 1e-6f);
    }
}

TEST(BulletImpact, RngLogLinesWhileTheSwitchIsSet) {
    EffectInfo e = debris_entry(0);
    e.ricochet_range = 10;
    // The ricochet roll is draw 10 here: one for the debris count, eight for the single piece,
    // then the roll. The log names it only when the shot bounces, so the staying scene adds just
    // its debris line.
    const Rng bouncing = generator_where([](Rng r) { return ((low16_after(r, 10) * 10) >> 16) >= 8; });
    const Rng staying = generator_where([](Rng r) { return ((low16_after(r, 10) * 10) >> 16) < 8; });
    ::setenv("GW_RNGLOG", "", 1);
    testing::internal::CaptureStderr();
    Scene a(e, bouncing), b(e, staying);
    bullet_impact(a.refs(), shot(IMPACT_EFFECTS | IMPACT_RICOCHET));
    bullet_impact(b.refs(), shot(IMPACT_EFFECTS | IMPACT_RICOCHET));
    Rng r = Rng::from_seed(1);
    penetration_roll(r, 0x80, 1, false, 0);
    // Read at each use: unset, the same impact writes nothing.
    ::unsetenv("GW_RNGLOG");
    Scene quiet(e, bouncing);
    bullet_impact(quiet.refs(), shot(IMPACT_EFFECTS | IMPACT_RICOCHET));
    penetration_roll(r, 0x80, 1, false, 0);
    // Capturing ends after the quiet calls as well, so a line written with the switch unset would
    // show up as extra text.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[rnglog] debris_count +1 (draw #1)\n[rnglog] ricochet_roll +1 (draw #10)\n"
              "[rnglog] debris_count +1 (draw #1)\n[rnglog] penetration_roll +1 (draw #1)\n");
}

TEST(PenetrationRoll, Table) {
    struct Row {
        const char* name;
        std::uint8_t material;
        std::uint16_t weapon;
        bool forced;
        std::uint32_t flags;
        std::uint64_t draws;
        std::optional<bool> result;  // none: decided by the draw
    };
    // Class 16 lets shots through unless flag 0x800 is set, and forced wins over that flag.
    // Weapons 0x50 and 0x51 skip both upper material bits, so 0xC3 and 0xD0 fall back on their
    // classes 3 and 16 and take no draw. For other weapons the top bit costs its draw even when
    // 0x40 has already decided the answer.
    const Row rows[] = {
        {"plain surface", 3, 1, false, 0, 0, false},
        {"class 16", 16, 1, false, 0, 0, true},
        {"class 16 with flag 0x800", 16, 1, false, 0x800, 0, false},
        {"forced", 3, 1, true, 0x800, 0, true},
        {"pass-through bit", 0x43, 1, false, 0, 0, true},
        {"weapon 0x50 ignores the material bits", 0xC3, 0x50, false, 0, 0, false},
        {"weapon 0x51 keeps the base", 0xD0, 0x51, false, 0, 0, true},
        {"top bit draws", 0x83, 2, false, 0, 1, std::nullopt},
        {"top bit draws even when decided", 0xC3, 2, false, 0, 1, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        for (std::uint32_t seed = 1; seed <= 20; ++seed) {
            Rng rng = Rng::from_seed(seed);
            // Worked out before the call on a copy, so rng still stands at zero draws. The draw is
            // scaled to 0 to 62 and an odd value passes: 0x8000 * 63 >> 16 is 31, so the shot goes
            // through.
            const bool odd = (((low16_after(rng, 1) * 63) >> 16) & 1) != 0;
            const bool result = penetration_roll(rng, row.material, row.weapon, row.forced, row.flags);
            EXPECT_EQ(rng.draws, row.draws);
            EXPECT_EQ(result, row.result.value_or(odd));
        }
    }
}

TEST(ShotHitsBody, Table) {
    const StandingBody body{0, 1, 0, 2};
    struct Row {
        const char* name;
        Vec3 start, end;
        BodyHit hit;
    };
    // The body is 0.35 wide to each side. A shot from x = -1 to 1 enters at -0.35, after 0.65 of
    // its length of 2, so the fraction is 0.325. A start inside gives 0. Vertical segments have no
    // horizontal length, so their start alone decides.
    const Row rows[] = {
        {"through the middle", {-1, 1.5f, 0}, {1, 1.5f, 0}, {true, (1 - 0.35f) / 2}},
        {"from inside", {0.1f, 1.5f, 0}, {5, 1.5f, 0}, {true, 0}},
        {"a standing segment inside", {0.2f, 1.5f, 0}, {0.2f, 3, 0}, {true, 0}},
        {"a standing segment outside", {0.5f, 1.5f, 0}, {0.5f, 3, 0}, {}},
        {"beside it", {-1, 1.5f, 0.4f}, {1, 1.5f, 0.4f}, {}},
        {"short of it", {-3, 1.5f, 0}, {-1, 1.5f, 0}, {}},
        {"past it", {1, 1.5f, 0}, {3, 1.5f, 0}, {}},
        {"over its top", {-1, 2.2f, 0}, {1, 2.2f, 0}, {}},
        {"at its top margin", {-1, 2.1f, 0}, {1, 2.1f, 0}, {true, (1 - 0.35f) / 2}},
        {"below its feet", {-1, -0.2f, 0}, {1, -0.2f, 0}, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const BodyHit hit = shot_hits_body(body, row.start, row.end);
        EXPECT_EQ(hit.hit, row.hit.hit);
        // The fraction is compared for hits alone; a miss leaves its value open.
        if (row.hit.hit) {
            EXPECT_NEAR(hit.fraction, row.hit.fraction, 1e-6f);
        }
    }
}

}  // namespace
}  // namespace gw::objects

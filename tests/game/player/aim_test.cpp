// The aim line's first solid contact and the aim assist's cone and lock.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "core/host_libm.hpp"
#include "formats/exe/exe_tables.hpp"
#include "game/player/aim.hpp"
#include "support/game/script/script_world_fake.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::script {
namespace {

// Guards as a unit box around their position, their aim part 1 above it.
class BodySetup : public ai::GuardSetup {
public:
    // The extent comes from half alone. The first axis is 2 long and yet the box still reaches
    // only 0.5 to each side in x. It stands on the guard's position: a guard at z 5 fills y 0 to 2
    // and z 4.5 to 5.5.
    std::vector<ai::BodyBox> body_boxes(const ai::Drone& g, const ai::TickRefs& /*refs*/) override {
        ai::BodyBox b;
        b.axes = {Vec3{2.0f, 0.0f, 0.0f}, Vec3{0.0f, 1.0f, 0.0f}, Vec3{0.0f, 0.0f, 1.0f}};  // lengths do not matter
        b.centre = {g.pos.x, g.pos.y + 1.0f, g.pos.z};
        b.half = {0.5f, 1.0f, 0.5f};
        return {b};
    }
    // Three equal matrices, so a caller that picks any of the three parts aims at the same point.
    // A guard at y 0.6 has its aim part at 1.6, which is the eye height in the tests below, and so
    // needs no pitch.
    std::optional<std::vector<Mat4>> resolve_parts(const ai::Drone& g, const ai::TickRefs& /*refs*/) override {
        Mat4 m = IDENTITY_MATRIX;
        m[3] = {g.pos.x, g.pos.y + 1.0f, g.pos.z, 1.0f};
        return std::vector<Mat4>{m, m, m};
    }
};

// The constructor stores the addresses of setup, world and tuning in level->refs, so an AimLevel
// has to stay where it was built; a moved one would still point into the old object.
struct AimLevel {
    std::unique_ptr<test::TickLevel> level = test::empty_level_refs();
    BodySetup setup;
    test::FakeScriptWorld world;
    TuningTable tuning{};
    ai::Drones d;
    AimLevel() {
        level->refs.setup = &setup;
        level->refs.world_access = &world;
        world.record = false;
        // At distance d the cone is these half angles times k = 1 − d/20, in radians. The three
        // difficulty multipliers are equal at 1, so the difficulty set below does not alter the
        // expected numbers.
        tuning.Autoaim_Angle_H = 0.3f;
        tuning.Autoaim_Angle_V = 0.2f;
        tuning.Autoaim_Range = 20.0f;
        tuning.Autoaim_LockOnMul = 2.0f;
        tuning.Autoaim_EasyMul = tuning.Autoaim_NormalMul = tuning.Autoaim_HardMul = 1.0f;
        level->refs.tuning = &tuning;
        d.difficulty = 2;
    }
    // The reference points into the vector, so it is good only until the next guard is added. The
    // guard is marked as drawn because the assist passes over one that is not.
    ai::Drone& guard(Vec3 pos) {
        d.guards.push_back(test::guard_at(pos));
        d.guards.back().drawn = 1;
        return d.guards.back();
    }
    float trace(Vec3 a, Vec3 b) { return trace_segment(d, level->refs, a, b, false); }
};

// Both comparisons are strict. A contact exactly at 0.0001 is refused, and one equal to the best
// so far does not replace it, so a contact at 1.0 cannot be told from a clear line.
TEST(TraceSegment, AcceptsContactsAboveAMinimumAndBelowTheBest) {
    const std::tuple<float, float, bool> rows[] = {
        {0.0001f, 1.0f, false}, {0.00011f, 1.0f, true}, {1.0f, 1.0f, false}, {1.0f, 1.5f, true}, {0.5f, 0.5f, false}};
    for (const auto& [t, best, ok] : rows) EXPECT_EQ(accept_contact(t, best), ok) << t << " " << best;
}

TEST(TraceSegment, AClearLineEndsAtItsEndAndBodiesStopItUnlessItStartsInside) {
    AimLevel p;
    const Vec3 a{1.0f, 5.0f, -3.0f}, b{7.0f, 6.0f, 13.0f};
    EXPECT_EQ(p.trace(a, b), 1.0f);
    const Vec3 end = aim_point(p.d, p.level->refs, a, b, false);
    // The end is spelled out as start plus difference, the form an interpolation at fraction 1
    // takes, because the comparison is exact.
    EXPECT_EQ(end, (Vec3{a.x + (b.x - a.x), a.y + (b.y - a.y), a.z + (b.z - a.z)}));

    p.guard({0.0f, 0.0f, 5.0f});
    EXPECT_EQ(p.trace({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 10.0f}), 0.45f);  // enters at z = 4.5
    EXPECT_EQ(p.trace({0.0f, 1.0f, 5.0f}, {0.0f, 1.0f, 10.0f}), 1.0f);   // starts inside
    p.d.guards[0].dead = 1;
    EXPECT_EQ(p.trace({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 10.0f}), 1.0f);
}

TEST(TraceSegment, WireBoxesAreWidenedAfterTransformAndUnsolidModelsPass) {
    AimLevel p;
    ActorEntity actor;
    actor.id = 0x40;
    actor.matrix = IDENTITY_MATRIX;
    actor.matrix[0][0] = 2.0f;                   // the box's x doubles
    actor.matrix[3] = {0.0f, 0.0f, 5.0f, 1.0f};  // and moves to z = 5
    p.d.script_scene.entities.push_back({actor});
    ScriptObject o;
    ScriptPlayer pl;
    StreamState st;
    // Index of the one entity pushed above. The box is found through that entity's actor id, 0x40,
    // which is also the key in object_boxes.
    st.entity = 0;
    st.role = ROLE_ACTOR;
    pl.streams.push_back(st);
    o.slots[0] = pl;
    p.d.scripted_objects.push_back(o);
    p.d.object_boxes[0x40] = {{-1.0f, 0.0f, -0.5f}, {1.0f, 2.0f, 0.5f}};  // x -2..2 once placed
    // The placed box starts at z 4.5 and is met at 4.49, so each side is widened by 0.01 and x
    // reaches 2.01: 2.005 hits and 2.02 misses. Widening before the transform would double the
    // margin in x and put the edge at 2.02.
    EXPECT_NEAR(p.trace({2.005f, 1.0f, 0.0f}, {2.005f, 1.0f, 10.0f}), 0.449f, 1e-6);
    EXPECT_EQ(p.trace({2.02f, 1.0f, 0.0f}, {2.02f, 1.0f, 10.0f}), 1.0f);
    // The key is the model's id and the value its flags; they merely share a number. The line now
    // runs through the middle of the box, so only the flag can let it pass.
    p.level->world->model_flags[0x40] = 0x40;
    EXPECT_EQ(p.trace({0.0f, 1.0f, 0.0f}, {0.0f, 1.0f, 10.0f}), 1.0f);
}

TEST(AimAssist, TheNearestGuardInTheConeIsLockedWhateverItsPlace) {
    // Both guards are well inside their cones: yaw 0.06 against 0.225 at z 5, and 0.04 against
    // 0.18 at z 8. Swapping their places shows that distance decides, not the order in the list.
    for (const bool near_first : {false, true}) {
        AimLevel p;
        p.guard({0.3f, 0.6f, near_first ? 5.0f : 8.0f});
        p.guard({-0.3f, 0.6f, near_first ? 8.0f : 5.0f});
        aim_assist(p.d, p.level->refs, {0.0f, 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}, 2);
        EXPECT_EQ(p.d.aim_locked, 1u);
        EXPECT_EQ(p.d.aim_target, near_first ? 0u : 1u);
    }
}

TEST(AimAssist, GuardsThatAreNotDrawnOrOfVariant11OrAtFullRangeAreNeverLocked) {
    struct Row {
        const char* name;
        float z;
        std::uint8_t drawn;
        std::uint16_t variant;
        bool locked;
    };
    // All four stand dead ahead, so the angle never rules one out. At 20 the factor is 1 − 20/20 =
    // 0, and an angle of 0 is not less than a cone of 0.
    const Row rows[] = {{"plain", 10.0f, 1, 0, true},
                        {"not drawn", 10.0f, 0, 0, false},
                        {"variant 11", 10.0f, 1, 11, false},
                        {"at the range", 20.0f, 1, 0, false}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        AimLevel p;
        ai::Drone& g = p.guard({0.0f, 0.6f, r.z});
        g.drawn = r.drawn;
        g.variant = r.variant;
        aim_assist(p.d, p.level->refs, {0.0f, 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}, 2);
        EXPECT_EQ(p.d.aim_locked, r.locked ? 1u : 0u);
    }
}

TEST(AimAssist, HalfRangeHalvesTheConeAndTargetWeaponsAimAtDevicesOnly) {
    // At half range k = 0.5: a guard 0.16 rad off to the side is inside 0.3 but outside about 0.15.
    AimLevel p;
    const float off = 10.0f * std::tan(0.16f);
    p.guard({off, 0.6f, 10.0f});
    aim_assist(p.d, p.level->refs, {0.0f, 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}, 2);
    EXPECT_EQ(p.d.aim_locked, 0u);
    p.d.guards[0].pos.x = 10.0f * std::tan(0.12f);
    aim_assist(p.d, p.level->refs, {0.0f, 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}, 2);
    EXPECT_EQ(p.d.aim_locked, 1u);

    {
        // The origin is already at eye height, since a timer is aimed at directly and not at a
        // part above it. The guard stays in its cone, and aim_locked is still 1 from the call
        // before, so aim_target is what shows the change.
        objects::ScriptTimer t;
        t.origin = {0.1f, 1.6f, 4.0f};
        p.d.script_timers.push_back(t);
    }
    aim_assist(p.d, p.level->refs, {0.0f, 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}, 0x51);
    EXPECT_EQ(p.d.aim_locked, 1u);
    EXPECT_EQ(p.d.aim_target, AIM_DEVICE_TARGET);
}

TEST(AimAssist, ALostLockLeavesHalfTheOffsetEveryCall) {
    AimLevel p;
    p.guard({1.0f, 0.6f, 10.0f});
    const Vec3 eye{0.0f, 1.6f, 0.0f}, ahead{0.0f, 0.0f, 1.0f};
    const Vec3 locked = aim_assist(p.d, p.level->refs, eye, ahead, 2);
    // The offset is atan(1/10), about 0.0997, inside the cone of about 0.149 at this distance. The
    // locked call returns the whole offset but already stores half of it, so the first call
    // without a guard returns 0.5 of it and stores 0.25.
    const float dyaw = host_atan2f(1.0f, 10.0f);
    EXPECT_EQ(locked.x, host_sinf(dyaw) * host_cosf(0.0f));
    EXPECT_EQ(p.d.aim_offset[0], dyaw * 0.5f);
    p.d.guards.clear();
    for (const float share : {0.5f, 0.25f, 0.125f}) {
        const Vec3 v = aim_assist(p.d, p.level->refs, eye, ahead, 2);
        EXPECT_EQ(p.d.aim_locked, 0u);
        EXPECT_EQ(v.x, host_sinf(dyaw * share));
    }
}

// Random boxes, turned about y, one per guard.
class RandomBoxes : public ai::GuardSetup {
public:
    // Indexed by the guard's id, so each guard needs an id below the size of this list before a
    // trace.
    std::vector<ai::BodyBox> boxes;
    std::vector<ai::BodyBox> body_boxes(const ai::Drone& g, const ai::TickRefs& /*refs*/) override { return {boxes[g.id]}; }
};

// The entry fraction of the segment into each box in double precision, the
// nearest one accepted by the same rule.
double brute_force(const std::vector<ai::BodyBox>& boxes, Vec3 a, Vec3 b) {
    double best = 1.0;
    for (const ai::BodyBox& box : boxes) {
        // Starting at 0 makes a segment that begins inside a box keep tmin 0, which the 0.0001
        // minimum below then refuses, as the traced code does.
        double tmin = 0.0, tmax = 1.0;
        bool hit = true;
        const double half[3] = {box.half.x, box.half.y, box.half.z};
        for (int k = 0; k < 3 && hit; ++k) {
            const Vec3 ax = box.axes[static_cast<std::size_t>(k)];
            // Dividing by the axis length keeps the half extents in world units, whatever the
            // length of the axis.
            const double len = std::sqrt(double{ax.x} * ax.x + double{ax.y} * ax.y + double{ax.z} * ax.z);
            const double s0 = (double{ax.x} * (a.x - box.centre.x) + double{ax.y} * (a.y - box.centre.y) +
                               double{ax.z} * (a.z - box.centre.z)) /
                              len;
            const double dv =
                (double{ax.x} * (b.x - a.x) + double{ax.y} * (b.y - a.y) + double{ax.z} * (b.z - a.z)) / len;
            // A segment parallel to this pair of faces has no crossing to divide by. It can hit
            // only if it already lies between them.
            if (std::fabs(dv) < 1e-12) {
                hit = -half[k] <= s0 && s0 <= half[k];
                continue;
            }
            // Fractions at which the two faces are crossed. For z 0 to 10 and faces at 4.5 and 5.5
            // they are 0.45 and 0.55; the box is entered at the largest of the nearer ones.
            const double t1 = (-half[k] - s0) / dv, t2 = (half[k] - s0) / dv;
            tmin = std::max(tmin, std::min(t1, t2));
            tmax = std::min(tmax, std::max(t1, t2));
            hit = tmin <= tmax;
        }
        if (hit && tmin > 0.0001 && tmin <= 1.0 && tmin < best) best = tmin;
    }
    return best;
}

TEST(TraceSegment, BodyBoxesAgreeWithADoublePrecisionBruteForce) {
    std::mt19937 gen(0x51);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    AimLevel p;
    RandomBoxes setup;
    p.level->refs.setup = &setup;
    for (int trial = 0; trial < 300; ++trial) {
        setup.boxes.clear();
        p.d.guards.clear();
        for (std::uint64_t i = 0; i < 6; ++i) {
            const float yaw = u(gen) * 3.0f;
            ai::BodyBox b;
            b.axes = {Vec3{std::cos(yaw), 0.0f, -std::sin(yaw)}, Vec3{0.0f, 1.5f, 0.0f},
                      Vec3{std::sin(yaw), 0.0f, std::cos(yaw)}};
            // Centres lie between z 1 and 11 and the segments run from −2 to 14, so no segment
            // starts or ends inside a box.
            b.centre = {u(gen) * 6.0f, 1.0f + u(gen), 6.0f + u(gen) * 5.0f};
            b.half = {0.3f + 0.2f * u(gen), 0.9f, 0.3f + 0.2f * u(gen)};
            setup.boxes.push_back(b);
            // The guards share one position because their boxes come from setup; only the id ties
            // guard i to box i.
            p.guard({0.0f, 0.0f, 0.0f}).id = i;
        }
        const Vec3 a{u(gen) * 4.0f, 1.0f + u(gen), -2.0f}, b{u(gen) * 8.0f, 1.0f + u(gen), 14.0f};
        EXPECT_NEAR(p.trace(a, b), brute_force(setup.boxes, a, b), 1e-4) << trial;
    }
}

TEST(AimAssist, LocksTheGuardANaiveScanPicks) {
    std::mt19937 gen(0x151);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int locked = 0;
    AimLevel p;
    for (int trial = 0; trial < 200; ++trial) {
        p.d.guards.clear();
        // Lock and offset carry over between calls, so they are cleared to make each trial
        // independent of the one before.
        p.d.aim_locked = 0;
        p.d.aim_offset = {};
        // Depth runs from 4 to 24, so some guards lie beyond the range of 20, and the height
        // varies by 1 either way to bring the pitch limit into play.
        for (int i = 0; i < 8; ++i) p.guard({u(gen) * 4.0f, 0.6f + u(gen), 4.0f + 10.0f * (u(gen) + 1.0f)});
        aim_assist(p.d, p.level->refs, {0.0f, 1.6f, 0.0f}, {0.0f, 0.0f, 1.0f}, 2);
        // The naive scan: every guard inside its own cone, the nearest one, the later on a tie.
        std::optional<std::size_t> pick;
        double nearest = 1e30;
        for (std::size_t i = 0; i < p.d.guards.size(); ++i) {
            const Vec3 g = p.d.guards[i].pos;
            const double x = g.x, y = g.y + 1.0 - 1.6, z = g.z;
            const double dist = std::sqrt(x * x + y * y + z * z);
            const double k = 1.0 - dist / 20.0;
            if (!(k > 0.0)) continue;
            const double yaw = std::atan2(x, z), pitch = std::asin(y / dist);
            if (std::fabs(yaw) < 0.3 * k && std::fabs(pitch) < 0.2 * k && dist <= nearest) {
                nearest = dist;
                pick = i;
            }
        }
        EXPECT_EQ(p.d.aim_locked, pick ? 1u : 0u) << trial;
        if (pick) {
            EXPECT_EQ(p.d.aim_target, *pick) << trial;
            ++locked;
        }
    }
    // Without this the test could pass on trials in which neither side ever picks a guard.
    EXPECT_GT(locked, 20);
}

}  // namespace
}  // namespace gw::script

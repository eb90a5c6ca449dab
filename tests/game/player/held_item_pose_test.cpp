/*
 * Checks where the item in the player's hands is placed in the first-person view and which
 * animation frame it shows. For the placement, each test builds a small simulation from a
 * HeldCase, asks it for the item's matrix and compares that with a second calculation in doubles,
 * or with a property such as a row equal to the view direction. The animation tests need no
 * simulation: they pass script tables and a map from sequence to track straight to the frame
 * lookup. They cover frames inside, between and outside the steps of a script.
 */
#include "game/player/held_item_pose.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "game/player/player_state.hpp"
#include "support/float_bits.hpp"
#include "support/game/player/first_person_kit.hpp"

namespace gw::player {
namespace {

using test::FirstPersonKit;

// The view the item is placed in.
struct HeldCase {
    // Shown in the trace of a failing case; it has no part in the calculation.
    const char* name;
    float heading = 0.0f;
    float pitch = 0.0f;  // quarter turns
    std::array<float, 2> aim{};
    float zoom = 1.0f;
    // Zero derives the screen offset from aim; the one other value used here, 1, takes screen as
    // it is and ignores aim.
    std::uint8_t follow = 0;
    std::array<float, 2> screen{};
    float bob_b = 0.0f, bob_c = 0.0f;
    std::uint8_t weapon = FirstPersonKit::WEAPON;
};

// One simulation set to one HeldCase. The kit is kept as a member because transform() needs it
// again after the build.
struct HeldFixture {
    FirstPersonKit fp;
    std::unique_ptr<sim::Sim> s;

    // The kit has to arm the builder before build() makes the simulation. Position and crouch are
    // fixed and non-zero, so a dropped term shows in every case: the height becomes 2.25 - 0.25 =
    // 2.0.
    explicit HeldFixture(const HeldCase& c) {
        test::PlayerSimBuilder b;
        fp.arm(b);
        s = b.build();
        world::Body& body = *s->local_slot.body;
        body.position = {1.5f, 2.25f, -3.0f};
        body.crouch_blend = 0.25f;
        body.heading = c.heading;
        body.pitch = c.pitch;
        s->player.weapon.current = c.weapon;
        s->player.aim_offset = c.aim;
        HeldView& v = s->player.held_view;
        v.zoom = c.zoom;
        v.aim_follow = c.follow;
        v.aim_screen = c.screen;
        v.bob_b = c.bob_b;
        v.bob_c = c.bob_c;
    }
    Mat4 transform() const {
        const PlayerSim parts = fp.plug(*s);
        return first_person_item_transform(parts);
    }
};

using DVec = std::array<double, 3>;

DVec cross(DVec a, DVec b) { return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]}; }

// The item's matrix computed in double precision from the same inputs: the
// body's view direction, position and crouch offset, and the view record.
std::array<DVec, 4> oracle(const HeldCase& c, const sim::Sim& s, Vec3 offset) {
    // The view direction comes from the body itself, so the comparison covers what is done with
    // that direction and not how the body derives it.
    const world::Body& body = *s.local_slot.body;
    const Vec3 vf = body.view_dir();
    const DVec f{vf.x, vf.y, vf.z};
    const double h = c.heading, p = static_cast<double>(c.pitch) * static_cast<double>(HALF_PI);
    // Right and up of the untilted view. At heading 0 and pitch 0 they are (1, 0, 0) and (0, 1,
    // 0); a positive pitch leans up backward, which means looking up.
    const DVec r{std::cos(h), 0.0, -std::sin(h)};
    const DVec u{-std::sin(p) * std::sin(h), std::cos(p), -std::sin(p) * std::cos(h)};
    double tx = c.screen[0], ty = c.screen[1];
    // Aim angles become a screen offset through their tangent. The horizontal divisor is negative,
    // so the sign turns over: an angle of 0.05 gives about -0.065.
    if (c.follow == 0) {
        tx = std::tan(static_cast<double>(c.aim[0])) / static_cast<double>(-0.76966f);
        ty = std::tan(static_cast<double>(c.aim[1])) / static_cast<double>(0.57724f);
    }
    // 30 degrees in radians, the turn for a screen offset of 1 at zoom 1. Zoom divides the angle
    // itself, not its tangent.
    const double turn = static_cast<double>(0.5235988f);
    const double ax = static_cast<double>(s.player.held_view.aspect) * tx * turn / c.zoom;
    const double ay = ty * turn / c.zoom;
    DVec d{};
    // Forward swung by ax away from right and by ay toward up. The three axes are perpendicular
    // units, so d keeps length 1 and equals f when both angles are 0.
    for (int i = 0; i < 3; ++i)
        d[i] = f[i] * std::cos(ay) * std::cos(ax) - r[i] * std::cos(ay) * std::sin(ax) + u[i] * std::sin(ay);
    // Side axis of the turned item; without a turn it comes out as r. The floor on the length
    // keeps the division defined when d lies along u and the product vanishes.
    DVec n = cross(u, d);
    const double len = std::max(std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]), 1e-9);
    for (double& x : n) x /= len;
    const DVec v = cross(d, n);
    // Offset along the item's own axes. With both phases 0 the bob still raises the item by 0.01 +
    // 0.001, because the cosines are 1 there.
    const double b = c.bob_b, bc = c.bob_c;
    const DVec o{offset.x + 0.01 * std::sin(b) + 0.001 * std::sin(bc),
                 offset.y + 0.01 * std::fabs(std::cos(b)) + 0.001 * std::cos(1.7 * bc) + 0.2,
                 offset.z + 0.02 * std::sin(static_cast<double>(0.84329f) * b) - 0.5};
    const DVec base{body.position.x, static_cast<double>(body.position.y) - body.crouch_blend, body.position.z};
    DVec pos{};
    // The 0.2 and 0.5 added along the item's axes are taken back here along the view's axes.
    // Without a turn they cancel; with one, the item swings about a point 0.5 ahead of the base
    // and 0.2 below it.
    for (int i = 0; i < 3; ++i) pos[i] = n[i] * o[0] + base[i] + v[i] * o[1] + d[i] * o[2] - u[i] * 0.2 + f[i] * 0.5;
    return {n, v, d, pos};
}

// Ulps of a float at the scale of `scale`.
double ulps_at_scale(double error, double scale) {
    // The unit is the gap to the next float above the scale. At 1.0 that gap is about 1.2e-7, so a
    // limit of two units allows an error of about 2.4e-7.
    const float s = static_cast<float>(std::fabs(scale));
    return error / static_cast<double>(std::nextafter(s, std::numeric_limits<float>::infinity()) - s);
}

TEST(FirstPersonItemTransform, MatchesTheDoublePrecisionPlacementWithinTwoUlps) {
    const HeldCase cases[] = {
        {.name = "level view, no aim"},
        {.name = "turned and looking down", .heading = 0.7f, .pitch = -0.3f},
        {.name = "aim angles", .heading = -2.1f, .pitch = 0.2f, .aim = {0.05f, -0.03f}},
        {.name = "aim angles zoomed", .heading = 2.9f, .pitch = 0.45f, .aim = {-0.08f, 0.06f}, .zoom = 3.5f},
        {.name = "screen offset followed", .heading = 1.2f, .aim = {0.3f, 0.3f}, .follow = 1, .screen = {0.4f, -0.25f}},
        {.name = "bob phases", .heading = 0.3f, .pitch = 0.1f, .bob_b = 2.75f, .bob_c = 11.5f},
        {.name = "held item outside the table", .heading = 4.0f, .pitch = -0.6f, .weapon = 200},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HeldFixture fx(c);
        // Weapon 200 has no entry to read an offset from, so the expected offset is zero and the
        // rest of the placement still applies.
        const Vec3 offset = c.weapon == FirstPersonKit::WEAPON ? FirstPersonKit::VIEW_OFFSET : Vec3{};
        const std::array<DVec, 4> want = oracle(c, *fx.s, offset);
        const Mat4 got = fx.transform();
        for (std::size_t row = 0; row < 4; ++row) {
            // Components that cancel are judged at the scale of their row.
            double scale = 0.0;
            for (const double x : want[row]) scale = std::max(scale, std::fabs(x));
            for (std::size_t col = 0; col < 3; ++col)
                EXPECT_LE(ulps_at_scale(std::fabs(got[row][col] - want[row][col]), scale), 2.0)
                    << "row " << row << " col " << col;
            // The last column is compared bit by bit: 0x3F800000 is 1.0f, and a negative zero in
            // the other rows would fail.
            EXPECT_EQ(test::bits(got[row][3]), row == 3 ? 0x3F800000u : 0u) << "row " << row;
        }
    }
}

TEST(FirstPersonItemTransform, WithoutAimOffsetTheForwardRowIsTheViewDirection) {
    // The second case carries aim angles as well, which must have no effect while the zero screen
    // offset is followed.
    const HeldCase cases[] = {
        {.name = "no aim angles", .heading = 0.9f, .pitch = -0.4f},
        {.name = "a zero screen offset followed", .heading = -1.3f, .pitch = 0.25f, .aim = {0.2f, 0.1f}, .follow = 1},
    };
    for (const HeldCase& c : cases) {
        SCOPED_TRACE(c.name);
        const HeldFixture fx(c);
        const Vec3 f = fx.s->local_slot.body->view_dir();
        const Mat4 m = fx.transform();
        // Exact comparison: a turn of zero must not disturb even the last bit of the direction.
        EXPECT_EQ(m[2][0], f.x);
        EXPECT_EQ(m[2][1], f.y);
        EXPECT_EQ(m[2][2], f.z);
    }
}

TEST(FirstPersonItemTransform, ZoomShrinksTheTurnTowardTheAim) {
    // Below every possible cosine, so the first zoom always passes and only sets the mark for the
    // next.
    double previous = -2.0;
    for (const float zoom : {1.0f, 2.0f, 4.0f, 8.0f}) {
        SCOPED_TRACE(zoom);
        const HeldFixture fx({.name = "", .heading = 0.4f, .pitch = 0.1f, .aim = {0.1f, -0.07f}, .zoom = zoom});
        const Vec3 f = fx.s->local_slot.body->view_dir();
        const Mat4 m = fx.transform();
        // The dot product of two unit vectors is the cosine of the angle between them, so a
        // smaller turn gives a larger value.
        const double along = static_cast<double>(m[2][0]) * f.x + static_cast<double>(m[2][1]) * f.y +
                             static_cast<double>(m[2][2]) * f.z;
        EXPECT_GT(along, previous);
        previous = along;
    }
}

TEST(FirstPersonItemTransform, ForwardNearlyAlongTheUpAxisKeepsTheMatrixFinite) {
    // A turn of a quarter circle upward: D lies almost along U, and U × D nearly vanishes.
    const float up = 1.5707964f / 0.5235988f;
    // The offset is about 3.0, and 3.0 times 30 degrees is the quarter circle.
    const HeldFixture fx({.name = "", .follow = 1, .screen = {0.0f, up}});
    const Mat4 m = fx.transform();
    for (const auto& row : m)
        for (const float x : row) EXPECT_TRUE(std::isfinite(x));
}

// The kit's FIRE script: SEQ_A over frames 1-10, a sound, SEQ_B over 11-20.
TEST(HeldItemAnimFrame, ChoosesTheStepThatHoldsTheFrameElseTheLast) {
    const FirstPersonKit fp;
    // Each sequence maps to a pair: the first number must equal the lookup's last argument, the
    // second is returned as the track.
    const TrackBindings bindings{{FirstPersonKit::SEQ_A, {3, 7}}, {FirstPersonKit::SEQ_B, {3, 8}}};
    struct Row {
        float frame;
        std::optional<TrackFrame> want;
    };
    // The lookup works on t = frame + 1, held within 0 to 65535, with NaN read as 0. The track
    // frame is t - a + 1 for a step starting at a, and at least 1: frame 25 gives 26 - 11 + 1 =
    // 16.
    const Row rows[] = {
        {0.0f, TrackFrame{7, 1}},
        {9.5f, TrackFrame{7, 10}},                  // t = 10.5 truncated
        {10.0f, TrackFrame{8, 1}},                  // t = 11: the second step's first frame
        {25.0f, TrackFrame{8, 16}},                 // past the last step: t − a + 1 of the last step
        {-3.0f, TrackFrame{8, 1}},                  // t = 0, below every step: the last, at frame 1
        {70000.0f, TrackFrame{8, 65535 - 11 + 1}},  // t = 65535
        {std::numeric_limits<float>::quiet_NaN(), TrackFrame{8, 1}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.frame);
        EXPECT_EQ(held_item_anim_frame(fp.anim.scripts(), bindings, FirstPersonKit::FIRE, row.frame, 3), row.want);
    }
}

TEST(HeldItemAnimFrame, OfTwoStepsHoldingTheFrameTheFirstPlays) {
    const FirstPersonKit fp;
    const TrackBindings bindings{{FirstPersonKit::SEQ_A, {3, 7}}, {FirstPersonKit::SEQ_B, {3, 8}}};
    // Frame 8 gives t = 9, which both steps hold; the first starts at 1, so its track frame is 9.
    EXPECT_EQ(held_item_anim_frame(fp.anim.scripts(), bindings, FirstPersonKit::OVERLAP, 8.0f, 3), (TrackFrame{7, 9}));
}

TEST(HeldItemAnimFrame, FindsNothingWithoutScriptStepOrMatchingBinding) {
    const FirstPersonKit fp;
    const auto& scripts = fp.anim.scripts();
    // SEQ_B is left unbound on purpose: a frame in its step must find nothing and not fall back to
    // SEQ_A's track.
    const TrackBindings bindings{{FirstPersonKit::SEQ_A, {3, 7}}};
    EXPECT_EQ(held_item_anim_frame(scripts, bindings, FirstPersonKit::FIRE, 2.0f, 4), std::nullopt);    // another model
    EXPECT_EQ(held_item_anim_frame(scripts, bindings, FirstPersonKit::FIRE, 12.0f, 3), std::nullopt);   // SEQ_B unbound
    EXPECT_EQ(held_item_anim_frame(scripts, bindings, FirstPersonKit::EVENTS, 2.0f, 3), std::nullopt);  // no sequence
    EXPECT_EQ(held_item_anim_frame(scripts, bindings, 0x00399999u, 2.0f, 3), std::nullopt);             // no script
    // The same set-up does find a frame, so the empty results above come from the one argument
    // changed in each.
    EXPECT_EQ(held_item_anim_frame(scripts, bindings, FirstPersonKit::FIRE, 2.0f, 3), (TrackFrame{7, 3}));
}

TEST(HeldItemAnimFrame, PassesOverEventsAndShortSequenceSteps) {
    // An event carrying three values that would hold the frame, and a
    // sequence step cut short, come before the step that plays.
    world::SequenceTables scripts;
    SequenceTable t = test::gun_script(0x003A0002, 30,
                                       {test::kit::action_event(1, 30, {FirstPersonKit::SEQ_A}),
                                        test::kit::sequence_step(20, 29, FirstPersonKit::SEQ_B)});
    // Only two values, so the record has a range that would hold the frame but no sequence to
    // play.
    t.records.insert(t.records.begin() + 1, SequenceRecord{.values = {1, 30}, .kind = 0});
    scripts[t.id] = t;
    const TrackBindings bindings{{FirstPersonKit::SEQ_A, {3, 7}}, {FirstPersonKit::SEQ_B, {3, 8}}};
    // t = 5 lies before the only usable step, so that step plays as the last one, held at frame 1.
    // The next frame gives t = 25 and 25 - 20 + 1 = 6.
    EXPECT_EQ(held_item_anim_frame(scripts, bindings, t.id, 4.0f, 3), (TrackFrame{8, 1}));
    EXPECT_EQ(held_item_anim_frame(scripts, bindings, t.id, 24.0f, 3), (TrackFrame{8, 6}));
}

}  // namespace
}  // namespace gw::player

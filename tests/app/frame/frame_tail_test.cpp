// The frame tail: what it makes of the simulation's reports, the frame's
// camera per view source, the window title's cadence and texts, the front
// end's clock, and one debriefing per finished match.
#include "app/frame/frame_tail.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "app/frame/frame_camera.hpp"
#include "app/frame/tick_steps.hpp"
#include "game/mp/mp_state.hpp"
#include "game/sim/input_routing.hpp"
#include "support/app/app_kit.hpp"
#include "support/net/scripted_session.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace frame_tail_test {

// Body pitch is a fraction of a right angle, so the expected poses multiply it by PI / 2: a pitch
// of 0.25 becomes about 0.393 radians.
constexpr float PI = 3.14159265358979f;

// Member order matters: config reads dir's path while it is constructed, and kit comes last so the
// variable is already set when the app is built. Destruction runs in reverse, so the app goes
// before the variable and the folder do.
struct TailKit {
    test::TempDir dir;
    test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
    test::AppKit kit;
    TailKit() {
        kit.app.config_folder = dir.path();
    }
    App& app() { return kit.app; }
    sim::Sim& sim() { return kit.sim(); }
    world::Body& body() { return *sim().local_slot.body; }
    // One frame tail after `ticks` ticks, its lines captured.
    std::string tail(std::uint32_t ticks = 1) {
        // gtest allows one stderr capture at a time, so a test must not call tail() while it holds
        // a capture of its own. The simulation is not stepped here: the tick count is only handed
        // to the tail, and tests set the simulation's state by hand.
        testing::internal::CaptureStderr();
        frame_tail(kit.app, ticks, kit.clock_now);
        return testing::internal::GetCapturedStderr();
    }
};

TEST(FrameTail, LevelExitsWrapResolveAndLoad) {
    // An empty loads means the exit must leave pending_level unset.
    struct Row {
        std::uint32_t exit_id;
        std::uint8_t movie_first;
        std::optional<std::uint32_t> loads;
        const char* wrap_line;  // empty: no wrap line
    };
    // The wrap line is expected only where the loaded level differs from the exit's id. 0x07000005
    // prints none although wrap_exit_id turns it into 0x07100005, because it still loads
    // 0x07000005; 0x07200012 prints one because it ends at 0x0700004A.
    const Row rows[] = {
        {0x07000005u, 0, 0x07000005u, ""},
        {0x07000001u, 0, 0x07000001u, ""},
        {0x07000016u, 0, 0x07000016u, ""},
        {0x0700001Bu, 0, 0x0700001Bu, ""},
        {0x0700004Au, 0, 0x0700004Au, ""},
        {0x07000017u, 0, 0x07000017u, ""},
        {0x07200012u, 0, 0x0700004Au,
         "level: exit 07200012 wraps to 07200012 and resolves to 0700004a [M 0x1d3800 + 0x1d3560]\n"},
        {0x07300004u, 0, 0x07000048u,
         "level: exit 07300004 wraps to 07300004 and resolves to 07000048 [M 0x1d3800 + 0x1d3560]\n"},
        {0x07200012u, 1, std::nullopt, ""},
    };
    // A fresh kit per row, since a pending level or a raised exit left by one row would change the
    // next.
    for (const Row& r : rows) {
        TailKit k;
        k.sim().drones.level_change = {1, r.exit_id, r.movie_first};
        const std::string out = k.tail();
        EXPECT_EQ(k.app().pending_level, r.loads) << std::hex << r.exit_id;
        if (r.loads) {
            EXPECT_EQ(out, std::string(r.wrap_line) + fmt::format("level: exit trigger fired \u2192 loading {:08x}\n", *r.loads));
            EXPECT_EQ(k.sim().drones.level_change.raised, 0u);
        } else {
            // A movie-first exit stays raised for a later frame.
            EXPECT_EQ(out, "");
            EXPECT_EQ(k.sim().drones.level_change.raised, 1u);
        }
    }
    // Three ids that do wrap: all gain the 0x00100000 bit, and 0x1B also has its low part moved to
    // 0x18, while 0x05 and 0x4A keep theirs.
    EXPECT_EQ(wrap_exit_id(0x07000005u), 0x07100005u);
    EXPECT_EQ(wrap_exit_id(0x0700001Bu), 0x07100018u);
    EXPECT_EQ(wrap_exit_id(0x0700004Au), 0x0710004Au);
    // Ids that must come back unchanged, among them 0x1A, directly below the wrapping 0x1B, and
    // 0x07200005, which shares its low part with the wrapping 0x07000005 but already has a digit
    // above it.
    for (const std::uint32_t same : {0x07000000u, 0x07000017u, 0x0700001Au, 0x07000048u, 0x07200005u})
        EXPECT_EQ(wrap_exit_id(same), same) << std::hex << same;
}

TEST(FrameTail, MissionOverOpensTheOutroFrontEndAndAMovieTriggerOnlyPrints) {
    // Both reports are raised in the same frame, so the test also shows that handling one does not
    // swallow the other.
    TailKit k;
    k.sim().player.mission_over = {1, 0x07000004u};
    k.sim().drones.movie_trigger = {1, 0xABCu};
    const std::string out = k.tail();
    // Compares just the first line of the output, which pins the order too: the mission-over line
    // has to come before the movie trigger's. The second check is a search because that line runs
    // on past the quoted text.
    EXPECT_EQ(out.substr(0, out.find('\n') + 1), "level: mission over (LevelToEndTo 07000004) \u2014 the outro + results\n");
    EXPECT_NE(out.find("level: movie trigger fired (code 00000abc) \u2014 states 6/8 push and pop (no movie started on "
                       "this path"),
              std::string::npos);
    ASSERT_TRUE(k.app().front_end.has_value());
    EXPECT_FALSE(k.app().front_end->show_results);  // the outro first
    EXPECT_EQ(k.sim().player.mission_over.flag, 0u);
    EXPECT_EQ(k.sim().drones.movie_trigger.raised, 0u);
    EXPECT_FALSE(k.app().tail.mission_over_seen);
    EXPECT_FALSE(k.app().pending_level.has_value());
    // Taken once: the next frame opens nothing new.
    k.app().front_end.reset();
    EXPECT_EQ(k.tail(), "");
    EXPECT_FALSE(k.app().front_end.has_value());
}

// Uses EXPECT rather than ASSERT, so one run reports every component that is off, each with the
// row's name. Positions get a wider tolerance than the angles.
void near(const CameraState& got, const CameraState& want, const char* what) {
    EXPECT_NEAR(got.position.x, want.position.x, 1e-5f) << what;
    EXPECT_NEAR(got.position.y, want.position.y, 1e-5f) << what;
    EXPECT_NEAR(got.position.z, want.position.z, 1e-5f) << what;
    EXPECT_NEAR(got.yaw, want.yaw, 1e-6f) << what;
    EXPECT_NEAR(got.pitch, want.pitch, 1e-6f) << what;
    EXPECT_NEAR(got.fov, want.fov, 1e-6f) << what;
}

// Row 2 holds the forward direction and row 3 the position; rows 0 and 1 stay at the plain axes
// because the expected poses depend on the other two alone. forward need not have unit length: {0,
// 1, 1} is expected to give a pitch of PI / 4, and {0, 0, -2} a yaw of PI.
Mat4 camera_matrix(Vec3 forward, Vec3 at) {
    Mat4 m{};
    m[0] = {1, 0, 0, 0};
    m[1] = {0, 1, 0, 0};
    m[2] = {forward.x, forward.y, forward.z, 0};
    m[3] = {at.x, at.y, at.z, 1};
    return m;
}

TEST(FrameCamera, EachViewSourceGivesItsPose) {
    struct Row {
        const char* what;
        std::function<void(TailKit&)> set;
        CameraState want;
    };
    const Vec3 p{1, 2, 3};
    // The player's view is the base case: heading as yaw, pitch scaled by PI / 2 and a field of
    // view of PI / 3. A zoom of 2 halves that to PI / 6, and the mounted gun gives the same PI / 6
    // without any zoom being set.
    const Row rows[] = {
        {"player", [](TailKit&) {}, {p, 0.5f, 0.25f * PI / 2, PI / 3}},
        {"zoomed", [](TailKit& k) { k.app().scene->view_zoom = 2.0f; }, {p, 0.5f, 0.25f * PI / 2, PI / 6}},
        {"mounted gun",
         [](TailKit& k) { k.sim().player.weapon.current = sim::MOUNTED_GUN_WEAPON; },
         {p, 0.5f, 0.25f * PI / 2, PI / 6}},
        {"cut-scene camera",
         [](TailKit& k) {
             script::CameraEntity c;
             // The entity's parameter comes out unchanged as the field of view, in place of the
             // player's PI / 3.
             c.parameter = 0.7f;
             c.matrix = camera_matrix({0, 1, 1}, {4, 5, 6});
             k.sim().drones.script_scene.entities.emplace_back().v = c;
         },
         {{4, 5, 6}, 0.0f, PI / 4, 0.7f}},
        {"monitor",
         [](TailKit& k) {
             objects::PathRotator r;
             // The transform supplies only the direction here. Its translation is zero while
             // position is {7, 8, 9}, so the expected pose shows that the place is read from
             // position.
             r.transform = camera_matrix({0, 0, -2}, {});
             r.position = {7, 8, 9};
             k.sim().drones.path_rotators.rotators.assign(1, r);
             objects::Monitor m;
             // An index into the rotator list filled above, so 0 picks the single rotator r.
             m.camera = 0;
             m.state = objects::Monitors::SHOWING;
             k.sim().drones.monitors.list.assign(1, m);
         },
         {{7, 8, 9}, PI, 0.0f, PI / 3}},
        {"idle monitors and no loose camera item keep the player's view",
         [](TailKit& k) {
             // A monitor that is not showing still counts as present: with one in the list, the
             // override set next to it is ignored and the player's view stays. The scripted view
             // row has an empty list, and there the override is used.
             k.sim().drones.monitors.list.assign(1, objects::Monitor{});
             k.app().scene->scene.view_override = scene::Scene::ViewOverride{{9, 9, 9}, {1, 0, 0}};
         },
         {p, 0.5f, 0.25f * PI / 2, PI / 3}},
        {"scripted view",
         [](TailKit& k) {
             // Yaw is measured from +z towards +x, so a view along {-1, 0, 0} is a yaw of -PI / 2.
             k.app().scene->scene.view_override = scene::Scene::ViewOverride{{1, 1, 1}, {-1, 0, 0}};
         },
         {{1, 1, 1}, -PI / 2, 0.0f, PI / 3}},
        {"death view",
         [](TailKit& k) {
             // At a heading of PI / 2 the body faces +x, so a camera 10 units behind it sits at x
             // = 1 - 10 = -9. The expected pitch is 0 although the body's is 0.25.
             k.body().heading = PI / 2;
             k.sim().drones.death.dying = true;
         },
         {{1 - 10, 2, 3}, PI / 2, 0.0f, PI / 3}},
    };
    for (const Row& r : rows) {
        TailKit k;
        // Rows start without monitors, so that only those which add one meet the monitor rules.
        k.sim().drones.monitors.list.clear();
        k.body().position = p;
        k.body().heading = 0.5f;
        k.body().pitch = 0.25f;
        // Runs after the shared pose is set, which lets the death row replace the heading.
        r.set(k);
        const std::optional<CameraState> camera = frame_camera(*k.app().scene, std::nullopt);
        ASSERT_TRUE(camera.has_value()) << r.what;
        near(*camera, r.want, r.what);
        // The frame tail sets it, unless the free camera is on.
        k.tail(0);
        near(k.app().camera, r.want, r.what);
        // Reset to the default pose first, so a tail that wrote the camera in spite of noclip
        // would show up as a difference.
        k.app().camera = {};
        k.app().input.noclip = true;
        k.tail(0);
        EXPECT_EQ(k.app().camera, CameraState{}) << r.what;
    }
}

TEST(FrameTail, AFailedMissionOpensTheResultsWithoutTheOutroOncePerRequest) {
    struct Row {
        const char* what;
        std::uint8_t quit;
        std::uint32_t outcome;
        bool front_end_before;
        bool load_pending;
        bool opens;
    };
    // Only a quit request with outcome 2 opens the results, and only when no front end is shown
    // and no level is pending. Each later row changes one of these conditions.
    const Row rows[] = {
        {"failed", 1, 2, false, false, true},
        {"aborted", 1, 3, false, false, false},
        {"still running", 0, 2, false, false, false},
        {"a front end is shown", 1, 2, true, false, false},
        {"the level is being reloaded", 1, 2, false, true, false},
    };
    for (const Row& r : rows) {
        TailKit k;
        script::Mission& mission = k.sim().drones.missions.mission;
        mission.quit_to_menu = r.quit;
        mission.outcome = r.outcome;
        if (r.front_end_before) k.app().front_end.emplace(ui::MenuState::reset(false));
        if (r.load_pending) k.app().pending_level = k.app().level_id;
        k.tail();
        // Tests show_results and not just the presence of a front end, because one row starts with
        // a front end already open.
        const bool results = k.app().front_end && k.app().front_end->show_results;
        EXPECT_EQ(results, r.opens) << r.what;
    }
    // Once per request: closing the front end does not bring it back, a new request does.
    TailKit k;
    script::Mission& mission = k.sim().drones.missions.mission;
    mission.quit_to_menu = 1;
    mission.outcome = 2;
    k.tail();
    ASSERT_TRUE(k.app().front_end.has_value());
    k.app().front_end.reset();
    k.tail();
    EXPECT_FALSE(k.app().front_end.has_value());
    // A frame has to run with the request lowered before it is raised again. Without that tail the
    // second request would look like the first one still standing, which opens nothing.
    mission.quit_to_menu = 0;
    k.tail();
    mission.quit_to_menu = 1;
    k.tail();
    EXPECT_TRUE(k.app().front_end.has_value());
}

TEST(FrameCamera, TheLookAheadAddsTheSessionsQueuedTurnsFromTheTickBeforeTheNext) {
    TailKit k;
    auto [shared, script] = test::ScriptedSession::make();
    k.app().match_session = shared;
    k.app().clocks.net_tick = 10;
    // The last two analog values are turn and look; the two before them stay zero because the
    // camera checks concern the view angles only.
    const auto entry = [](float turn, float look) {
        sim::SlotInput in;
        in.analog = {0.0f, 0.0f, turn, look};
        return to_input_record(in);
    };
    script->set_local_input(8, entry(1.0f, 0.5f));  // simulated already
    script->set_local_input(9, entry(0.125f, 0.0625f));
    script->set_local_input(11, entry(0.25f, 0.0f));
    // With net_tick 10, the entries from tick 9 on count: 0.125 + 0.25 plus the pending 0.0625
    // gives a turn of 0.4375, and 0.5 + 0.4375 = 0.9375. Tick 10 has no entry, and that gap must
    // not stop the sum before tick 11. The only look that counts is tick 9's 0.0625.
    script->pending = entry(0.0625f, 0.5f);  // its turn counts, its look does not
    k.body().heading = 0.5f;
    k.body().pitch = 0.0f;
    const test::ScopedVariable camlog("GW_CAMLOG", "1");
    const std::string out = k.tail(0);
    EXPECT_NEAR(k.app().camera.yaw, 0.9375f, 1e-6f);
    EXPECT_NEAR(k.app().camera.pitch, 0.0625f * PI / 2, 1e-6f);
    EXPECT_EQ(out, "[camlog] tick 10 sim_yaw 0.5000 cam_yaw 0.9375 pending_turn 0.4375\n");
}

TEST(FrameCamera, AnOnlineMatchLooksAheadByThePendingTurnWithThePitchClamped) {
    TailKit k;
    auto [shared, script] = test::ScriptedSession::make();
    k.app().match_session = shared;
    k.body().heading = 0.5f;
    k.body().pitch = 0.75f;
    // Nothing is queued in this session, so the turn comes from look_delta alone: 0.5 + 0.25 =
    // 0.75. Pitch is clamped before it is scaled, which makes PI / 2 the upper limit.
    k.app().input.look_delta = {0.25f, 0.5f};
    k.tail(0);
    EXPECT_NEAR(k.app().camera.yaw, 0.75f, 1e-6f);
    EXPECT_NEAR(k.app().camera.pitch, PI / 2, 1e-6f);  // 1.25 clamped to 1
    // Dead: the view stays with the simulated look.
    k.sim().drones.death.dying = true;
    // A yaw of 0.25 here would mean that the pending turn was still being added after death.
    k.body().heading = 0.0f;
    k.tail(0);
    EXPECT_NEAR(k.app().camera.yaw, 0.0f, 1e-6f);
}

TEST(WindowTitle, ChangesEveryThirtyTicksWithHealthRoundsHitAndPickUp) {
    TailKit k;
    const std::shared_ptr<test::FakeWindow> window = k.kit.give_window(false, false);
    std::vector<std::uint32_t> changed_at;
    for (std::uint32_t tick = 1; tick <= 90; ++tick) {
        // The half tick checks that the cadence follows the whole part of the clock, which gives
        // changes at exactly 30, 60 and 90.
        k.app().clocks.sim_clock = tick + 0.5;
        const std::uint32_t before = window->title_changes;
        k.tail();
        if (window->title_changes != before) changed_at.push_back(tick);
    }
    EXPECT_EQ(changed_at, (std::vector<std::uint32_t>{30, 60, 90}));

    // age is the number of ticks since the pick-up, and tail is the text expected after the
    // ammunition counts.
    struct Row {
        std::uint8_t kind;
        std::uint32_t age;
        const char* tail;
    };
    // The same take, value 2 and amount 24, reads differently by kind: 2 is a weapon for kind 1
    // and a key for kind 2. Kinds 0 and 9 share the weapon wording. The rows with ages 179 and 180
    // mark the limit: the text is there at 179 and gone at 180.
    const Row rows[] = {
        {1, 0, "  picked up 24 rounds (weapon 0x2)"},
        {2, 10, "  picked up key 2"},
        {3, 179, "  picked up armour"},
        {4, 1, "  picked up a X-9 bonus"},
        {5, 1, "  picked up the item"},
        {6, 1, "  picked up a pickup"},
        {0, 1, "  picked up weapon 0x2"},
        {9, 1, "  picked up weapon 0x2"},
        {3, 180, ""},
    };
    for (const Row& r : rows) {
        sim::Sim& s = k.sim();
        // Set well above the largest age, so 1000 - r.age cannot go below zero.
        s.drones.frame = 1000;
        // The fraction is there on purpose: 57.4 has to be shown as 57.
        s.drones.player_health.health = 57.4f;
        s.drones.player_health.hit_timer = 0;
        s.player.weapon.clip = 7;
        s.player.weapon.reserve = 21;
        s.drones.pickup_takes = {{1000 - r.age, r.kind, 2, 24}};
        EXPECT_EQ(window_title(s), std::string("gw-view \u2014 health 57  PISTOL 7 / 21") + r.tail) << int(r.kind);
    }
    // With the takes gone, whatever follows the ammunition counts can only come from the hit
    // timer.
    k.sim().drones.pickup_takes.clear();
    k.sim().drones.player_health.health = 0.0f;
    k.sim().drones.player_health.hit_timer = 12;
    EXPECT_EQ(window_title(k.sim()), "gw-view \u2014 health 0 (dead)  PISTOL 7 / 21  ** HIT **");
}

TEST(FrontEndTick, SixtyHertzAtMostEightAFrame) {
    struct Row {
        float dt;
        std::uint32_t ticks;
    };
    // 0.1 s is 6 ticks at 60 Hz; a full second would be 60 and is cut to 8. Negative and NaN steps
    // must give no ticks.
    const Row rows[] = {{0.0f, 0}, {1.0f / 60.0f, 1}, {0.1f, 6}, {1.0f, 8}, {-1.0f, 0}, {NAN, 0}};
    for (const Row& r : rows) {
        TailKit k;
        k.app().front_end.emplace();
        testing::internal::CaptureStderr();
        front_end_tick(k.app(), r.dt);
        (void)testing::internal::GetCapturedStderr();
        EXPECT_EQ(k.app().front_end->fe_ticks, r.ticks) << r.dt;
        // A NaN step must not get into the carried clock, because every later sum would then be
        // NaN as well and the menu would stop ticking.
        EXPECT_TRUE(std::isfinite(k.app().tail.menu_clock));
        // Less than one tick may be left over, even after the one-second step. The ticks above the
        // limit are dropped rather than saved up, so a long stall is not replayed over the
        // following frames.
        EXPECT_LT(k.app().tail.menu_clock, 1.0f / 60.0f + 1e-6f) << r.dt;
    }
    // The carry keeps the fraction: 1/120 s twice is one tick.
    float clock = 0.0f;
    EXPECT_EQ(front_end_ticks(clock, 1.0f / 120.0f), 0u);
    EXPECT_EQ(front_end_ticks(clock, 1.0f / 120.0f), 1u);
}

TEST(FrontEndTick, TheBonusPageIsBuiltOnceTheAppHoldsAProfile) {
    TailKit k;
    k.app().front_end.emplace();
    k.app().front_end->page = ui::Page::GwBonus;
    // A step of zero runs no ticks, so building the page cannot depend on one. The first call
    // finds no profile and builds nothing; the second, with the page still selected, has to try
    // again.
    front_end_tick(k.app(), 0.0f);
    EXPECT_FALSE(k.app().front_end->bonus);
    k.app().profile_copy.emplace();
    front_end_tick(k.app(), 0.0f);
    EXPECT_TRUE(k.app().front_end->bonus);
}

TEST(FrameTail, DeveloperChannelWaitsForTick120AndTheStatusCountsDown) {
    TailKit k;
    k.app().dev_panel = std::make_unique<DevState>();
    DevPanel& panel = *k.app().dev_panel;
    panel.channel_request = 9;
    panel.status = "saved";
    // The timer goes down by the ticks passed to the tail: 5 - 3 = 2 keeps the status on the first
    // frame, and the next 3 use up the rest and clear it.
    panel.status_timer = 5;
    k.sim().drones.frame = 119;
    EXPECT_EQ(k.tail(3), "");
    // At frame 119 the request has to be kept, not dropped, so that the tail at frame 120 can
    // still raise it.
    EXPECT_EQ(panel.channel_request, std::optional<std::uint8_t>(9));
    EXPECT_EQ(panel.status, std::optional<std::string>("saved"));
    k.sim().drones.frame = 120;
    EXPECT_EQ(k.tail(3), "[dev] channel 9 raised\n");
    EXPECT_FALSE(panel.channel_request.has_value());
    EXPECT_EQ(k.sim().drones.channels.values[9], 1u);
    EXPECT_FALSE(panel.status.has_value());
}

TEST(FrameTail, APointerReleaseRequestFreesTheCursor) {
    TailKit k;
    const std::shared_ptr<test::FakeWindow> window = k.kit.give_window(false, false);
    (void)window->lock_pointer();
    window->set_pointer_visible(false);
    // Both buttons start as held, so the last check proves that the release drops them along with
    // the request itself.
    k.kit.buttons(true, true);
    k.app().input.release_pointer = true;
    k.tail();
    EXPECT_EQ(window->grab, test::FakeWindow::Grab::Free);
    EXPECT_TRUE(window->pointer_visible);
    EXPECT_FALSE(k.app().input.left_button_held || k.app().input.right_button_held || k.app().input.release_pointer);
}

}  // namespace frame_tail_test
}  // namespace gw::app

namespace gw::app {
namespace frame_tail_test {

TEST(Debriefing, AMatchOverSeenOnFourTicksRaisesOneDebriefing) {
    test::TempDir dir;
    const test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
    // These tests need a match in the simulation, so they build the kit on an arena instead of
    // using TailKit.
    test::AppKit kit(test::match_arena());
    kit.app.config_folder = dir.path();
    auto [shared, script] = test::ScriptedSession::make();
    kit.app.match_session = shared;
    // Late join, join arm, mouse capture and held button are all set beforehand, because the
    // handover is expected to clear each of them.
    kit.app.late_join = 3;
    kit.app.join_arm = JoinArm{3, 50};
    kit.app.input.mouse_captured = true;
    kit.app.input.left_button_held = true;
    ASSERT_TRUE(kit.sim().mp.has_value());
    kit.sim().mp->finished = 1;

    testing::internal::CaptureStderr();
    // Stands for four ticks of one frame that each see the match over; the tail that follows must
    // still produce a single handover.
    for (std::uint32_t tick = 0; tick < 4; ++tick) kit.app.open_debriefing_front_end();
    frame_tail(kit.app, 4, kit.clock_now);
    const std::string out = testing::internal::GetCapturedStderr();

    std::size_t lines = 0;
    // The first search uses the full opening of the line, the later ones a shorter prefix, so a
    // second match-over line is counted even if its wording differs after that.
    for (std::size_t at = out.find("mp: match over \u2014 the debriefing handover ("); at != std::string::npos;
         at = out.find("mp: match over", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << out;
    ASSERT_TRUE(kit.app.front_end.has_value());
    // The debriefing is the finished match's own, and the setup pages show its settings.
    EXPECT_EQ(kit.app.front_end->debrief, kit.sim().mp->build_debrief());
    EXPECT_EQ(kit.app.front_end->flow.screen_id, 0x40000033u);
    EXPECT_EQ(kit.app.front_end->mp_setup.map, kit.sim().mp->setup.arena);
    EXPECT_EQ(kit.app.front_end->mp_setup.scenario, kit.sim().mp->setup.scenario);
    EXPECT_EQ(kit.app.front_end->flow.current_level, ui::FRONT_END_LEVEL);
    EXPECT_EQ(kit.app.front_end->page, ui::Page::MpDebriefing);
    // The tail has to use up the record; one left behind would rebuild the debriefing on the next
    // frame.
    EXPECT_FALSE(kit.app.tail.match_end_record.has_value());
    ASSERT_EQ(script->debrief_reports().size(), 1u);
    EXPECT_FALSE(kit.app.match_session);  // no peers to wait for: the match is taken away
    EXPECT_FALSE(kit.app.debrief_wait.has_value());
    EXPECT_FALSE(kit.app.late_join || kit.app.join_arm);
    EXPECT_FALSE(kit.app.input.mouse_captured || kit.app.input.left_button_held);

    // The flag still raised on the next frame opens nothing more; a new match raises again.
    kit.app.front_end.reset();
    testing::internal::CaptureStderr();
    frame_tail(kit.app, 1, kit.clock_now);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_FALSE(kit.app.front_end.has_value());
    // A frame with the flag down is what arms the debriefing again, so the next raise counts as a
    // new match.
    kit.sim().mp->finished = 0;
    frame_tail(kit.app, 1, kit.clock_now);
    kit.sim().mp->finished = 1;
    testing::internal::CaptureStderr();
    frame_tail(kit.app, 1, kit.clock_now);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("mp: match over"), std::string::npos);
    EXPECT_TRUE(kit.app.front_end.has_value());
}

}  // namespace frame_tail_test
}  // namespace gw::app

namespace gw::app {
namespace frame_tail_test {

TEST(Debriefing, ALobbyMatchWithPeersWaitsForThemWithTheBoardHash) {
    struct Row {
        bool lobby;
        std::vector<std::uint32_t> peers;
        bool waits;
    };
    // Waiting takes both a lobby session and at least one peer; the second and third rows each
    // lack one of the two.
    for (const Row& r : {Row{true, {1, 2}, true}, Row{true, {}, false}, Row{false, {1}, false}}) {
        test::TempDir dir;
        const test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
        test::AppKit kit(test::match_arena());
        kit.app.config_folder = dir.path();
        auto [shared, script] = test::ScriptedSession::make();
        script->made_by_lobby = r.lobby;
        script->peer_slots = r.peers;
        kit.app.match_session = shared;
        kit.app.lobby_session = shared;
        kit.app.clocks.net_tick = 900;
        kit.sim().mp->finished = 1;
        testing::internal::CaptureStderr();
        // Called directly, with no frame tail after it, so the report, the wait and the front end
        // must all be in place when this call returns.
        kit.app.open_debriefing_front_end();
        (void)testing::internal::GetCapturedStderr();
        const std::vector<net::DebriefReport> reports = script->debrief_reports();
        ASSERT_EQ(reports.size(), 1u);
        EXPECT_EQ(reports[0].tick, 900u);
        EXPECT_EQ(kit.app.debrief_wait.has_value(), r.waits);
        EXPECT_EQ(kit.app.match_session != nullptr, r.waits);
        // A lobby's session that is let go is closed; one from the command line is only dropped.
        EXPECT_EQ(script->is_closing, r.lobby && !r.waits);
        if (r.waits) {
            EXPECT_EQ(kit.app.debrief_wait->peers, r.peers);
            // The wait has to hold the very hash that went out in the report; otherwise this side
            // would wait on a board other than the one it announced.
            EXPECT_EQ(kit.app.debrief_wait->board_hash, reports[0].board_hash);
            EXPECT_EQ(kit.app.debrief_wait->deadline, kit.clock_now + std::chrono::seconds(15));
        }
        ASSERT_TRUE(kit.app.front_end.has_value());
        EXPECT_EQ(kit.app.front_end->page, ui::Page::MpDebriefing);
    }
}

// With the match gone, a debriefing page that shows keeps its rows across
// the rebuild; any other page takes the hand-over record's.
TEST(Debriefing, AShownDebriefingIsKeptAcrossTheRebuildWithoutTheMatch) {
    // The slots differ, 3 in the shown debriefing and 5 in the record, so the final comparison
    // tells which of them survived.
    mp::DebriefRow kept_row;
    kept_row.slot = 3;
    mp::DebriefRow record_row;
    record_row.slot = 5;
    const mp::Debrief kept{{kept_row}, std::string("Kade")};
    for (const ui::Page page : {ui::Page::MpDebriefing, ui::Page::Main}) {
        SCOPED_TRACE(ui::page_name(page));
        test::TempDir dir;
        const test::ScopedVariable config{"GW_CONFIG_DIR", dir.path().string().c_str()};
        test::AppKit kit(std::nullopt);
        kit.app.config_folder = dir.path();
        kit.app.front_end = ui::MenuState::reset(false);
        kit.app.front_end->page = page;
        kit.app.front_end->debrief = kept;
        // With no match in the kit, this record is what makes the tail rebuild the front end.
        kit.app.tail.match_end_record = MatchEndRecord{{record_row}, {}};
        frame_tail(kit.app, 1, kit.clock_now);
        ASSERT_TRUE(kit.app.front_end.has_value());
        EXPECT_EQ(kit.app.front_end->page, ui::Page::MpDebriefing);
        EXPECT_EQ(kit.app.front_end->flow.screen_id, 0x40000033u);
        const mp::Debrief from_record{{record_row}, {}};
        EXPECT_EQ(kit.app.front_end->debrief, page == ui::Page::MpDebriefing ? kept : from_record);
    }
}

TEST(FrameTail, TheNetworkSendRunsAtTheSessionsMillisecondClockUnlessClosingOrLeft) {
    TailKit k;
    auto [shared, script] = test::ScriptedSession::make();
    k.app().match_session = shared;
    script->time_ms = 2500;
    k.tail();
    script->is_closing = true;
    k.tail();
    script->is_closing = false;
    script->has_ended = true;  // nothing is sent once the session was left
    k.tail();
    // Three tails ran and one time was recorded: the closing and the ended session each suppress
    // the send on their own, since the other flag is down in both cases.
    EXPECT_EQ(script->exchanged, (std::vector<std::uint64_t>{2500}));
}

}  // namespace frame_tail_test
}  // namespace gw::app

namespace gw::app {
namespace frame_tail_test {

TEST(FrontEndTick, TheFlowsLevelRequestIsTakenOnceAndNeverTwice) {
    struct Row {
        const char* name;
        std::uint32_t level;
        std::optional<std::uint32_t> loading, asked;
        std::optional<std::uint32_t> want;
    };
    // In the third row the request is dropped because that level is already loading, so
    // pending_level stays empty. In the fourth it is already pending and must survive as it is.
    for (const Row& r : {
             Row{"a new level is asked for", 0x07000001, std::nullopt, std::nullopt, 0x07000001},
             Row{"the front end's own level never", ui::FRONT_END_LEVEL, std::nullopt, std::nullopt, std::nullopt},
             Row{"one already loading is dropped", 0x07000001, 0x07000001, std::nullopt, std::nullopt},
             Row{"one already asked for stays one", 0x07000001, std::nullopt, 0x07000001, 0x07000001},
         }) {
        SCOPED_TRACE(r.name);
        TailKit k;
        k.app().scene.reset();
        ui::MenuState& m = k.app().front_end.emplace();
        m.flow.pending = {1, r.level};
        if (r.loading) {
            // The channel only provides the receiver that a pending load needs. The sender ends
            // with this block and sends nothing, so the load's level_id is all that matters.
            auto [sender, receiver] = platform::make_channel<LoadOutcome>();
            k.app().pending_load.emplace(std::move(receiver), k.kit.clock_now);
            k.app().pending_load->level_id = *r.loading;
        }
        k.app().pending_level = r.asked;
        take_flow_level(k.app());
        EXPECT_EQ(k.app().pending_level, r.want);
        // The request is lowered in every row, including those that drop it; left raised, it would
        // be looked at again on each later call.
        EXPECT_EQ(m.flow.pending.set, 0u);
    }
}

}  // namespace frame_tail_test
}  // namespace gw::app

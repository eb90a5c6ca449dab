// The developer tools' share of the frame: the frame-rate figure, the free
// camera's flight, the HTTP panel's commands (taken as data only) and the
// cadence of its status.
#include "app/dev/dev_requests.hpp"

#include <cmath>
#include <numbers>
#include <thread>

#include <gtest/gtest.h>

#include "app/app.hpp"
#include "render/offscreen_shot.hpp"
#include "support/app/app_kit.hpp"

namespace gw::app {
namespace dev_requests_test {

// The figure is a running average whose old share fades with time rather than with the number of
// frames: it is 0.9 to the power dt * 60. From 50, a frame of 1/60 s gives 0.1 * 60 + 0.9 * 50 =
// 51; a frame of 0.1 s keeps 0.9^6 = 0.531 of the old figure and gives about 31.3. A figure of
// zero or less counts as unset and takes 1/dt directly, and a dt of zero or less leaves the figure
// as it was.
TEST(DevRequestsFps, FirstFrameSetsLaterFramesBlendAndNoTimeChangesNothing) {
    struct Case {
        float fps, dt, want;
    };
    const double a_60 = std::pow(0.9, 1.0), a_10 = std::pow(0.9, 6.0);
    const std::vector<Case> cases = {
        {0.0f, 1.0f / 60.0f, 60.0f},
        {-3.0f, 0.1f, 10.0f},
        {50.0f, 0.0f, 50.0f},
        {50.0f, -0.1f, 50.0f},
        {50.0f, 1.0f / 60.0f, static_cast<float>((1 - a_60) * 60.0 + a_60 * 50.0)},
        {50.0f, 0.1f, static_cast<float>((1 - a_10) * 10.0 + a_10 * 50.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "fps " << c.fps << " dt " << c.dt);
        test::AppKit k;
        k.app.dev_panel = std::make_unique<DevState>();
        k.app.dev_panel->fps = c.fps;
        (void)dev_requests(k.app, c.dt);
        // The tolerance scales with the expected value, so a row expecting 0 would demand an exact
        // match.
        EXPECT_NEAR(k.app.dev_panel->fps, c.want, 1e-3f * std::abs(c.want));
    }
}

// Half a second at 8 units per second gives the 4 in the table; left Shift raises the speed to 40,
// hence 20. After a quarter turn of yaw, forward is +x and right is +z, so W with D ends at (4, 0,
// 4): the two moves add up and the diagonal is not cut back to length 4. A pitch of 30 degrees
// splits W into 4 * sin 30 = 2 upwards and 4 * cos 30 ahead.
TEST(DevRequestsFreeCamera, FliesAlongTheFrameCameraBasisAtItsSpeeds) {
    using platform::Key;
    struct Case {
        const char* name;
        std::vector<Key> keys;
        float yaw, pitch;
        Vec3 want;
    };
    const float half_pi = std::numbers::pi_v<float> / 2.0f;
    const std::vector<Case> cases = {
        {"W looks along +z", {Key::KeyW}, 0.0f, 0.0f, {0, 0, 4}},
        {"S backs off", {Key::KeyS}, 0.0f, 0.0f, {0, 0, -4}},
        {"D goes right, along -x", {Key::KeyD}, 0.0f, 0.0f, {-4, 0, 0}},
        {"A goes left", {Key::KeyA}, 0.0f, 0.0f, {4, 0, 0}},
        {"Space rises", {Key::Space}, 0.0f, 0.0f, {0, 4, 0}},
        {"left Control sinks", {Key::ControlLeft}, 0.0f, 0.0f, {0, -4, 0}},
        {"left Shift is fast", {Key::KeyW, Key::ShiftLeft}, 0.0f, 0.0f, {0, 0, 20}},
        {"W and S cancel", {Key::KeyW, Key::KeyS}, 0.0f, 0.0f, {0, 0, 0}},
        {"yaw a quarter turn", {Key::KeyW, Key::KeyD}, half_pi, 0.0f, {4, 0, 4}},
        {"pitched up", {Key::KeyW}, 0.0f, half_pi / 3.0f, {0, 2, 4 * 0.8660254f}},
        {"other keys", {Key::KeyQ, Key::ShiftRight}, 0.0f, 0.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppKit k;
        // The kit starts with a level, where the camera flies only while this flag is set; without
        // it every row would end at the origin.
        k.app.input.noclip = true;
        k.app.input.free_cam_pos = {0, 0, 0};
        k.app.input.free_cam_yaw = c.yaw;
        k.app.input.free_cam_pitch = c.pitch;
        for (const Key key : c.keys) k.hold(key);
        (void)dev_requests(k.app, 0.5f);
        EXPECT_NEAR(k.app.input.free_cam_pos.x, c.want.x, 1e-4f);
        EXPECT_NEAR(k.app.input.free_cam_pos.y, c.want.y, 1e-4f);
        EXPECT_NEAR(k.app.input.free_cam_pos.z, c.want.z, 1e-4f);
    }
}

// Flying and looking agree: W goes along the frame camera's forward axis and
// D along its right axis, at any yaw and pitch.
TEST(DevRequestsFreeCamera, KeysFollowTheDrawnCameraAxes) {
    // Only the first element names std::pair: the list's element type is deduced from it and the
    // braced elements convert to that type.
    for (const auto& [yaw, pitch] : {std::pair{0.3f, 0.0f}, {2.0f, 0.4f}, {-1.0f, -1.2f}}) {
        SCOPED_TRACE(::testing::Message() << "yaw " << yaw << " pitch " << pitch);
        const render::CameraAxes axes = render::camera_axes(yaw, pitch);
        // 0 is the offset of the right axis in the basis; -1 marks forward, which has to be worked
        // out from right and up.
        for (const auto& [key, axis] : {std::pair{platform::Key::KeyD, 0}, {platform::Key::KeyW, -1}}) {
            test::AppKit k;
            k.app.input.noclip = true;
            k.app.input.free_cam_yaw = yaw;
            k.app.input.free_cam_pitch = pitch;
            k.hold(key);
            (void)dev_requests(k.app, 1.0f / 8.0f);  // one unit
            // At 8 units per second an eighth of a second covers a length of 1, so the position
            // can be compared with a unit axis without scaling.
            const Vec3 p = k.app.input.free_cam_pos;
            if (axis == 0) {
                EXPECT_NEAR(p.x, axes[0], 1e-5f);
                EXPECT_NEAR(p.y, axes[1], 1e-5f);
                EXPECT_NEAR(p.z, axes[2], 1e-5f);
            } else {
                // The basis's up is right × forward, so forward is up × right.
                const float* r = &axes[0];
                const float* u = &axes[3];
                // Written out, this is the cross product up × right. At yaw and pitch 0, right is
                // (-1, 0, 0) and up is (0, 1, 0), which gives (0, 0, 1), the +z that W follows in
                // the table above. Swapping the operands would flip the sign.
                const Vec3 f{u[1] * r[2] - u[2] * r[1], u[2] * r[0] - u[0] * r[2], u[0] * r[1] - u[1] * r[0]};
                EXPECT_NEAR(p.x, f.x, 1e-5f);
                EXPECT_NEAR(p.y, f.y, 1e-5f);
                EXPECT_NEAR(p.z, f.z, 1e-5f);
            }
        }
    }
}

// Neither kit sets noclip. With a level the held key must leave the camera exactly where it was;
// without one the same key flies it 4 units.
TEST(DevRequestsFreeCamera, FliesOnlyWhenOnOrWithoutALevel) {
    test::AppKit in_level;
    in_level.hold(platform::Key::KeyW);
    (void)dev_requests(in_level.app, 0.5f);
    EXPECT_EQ(in_level.app.input.free_cam_pos, Vec3{});

    test::AppKit no_level(std::nullopt);
    no_level.hold(platform::Key::KeyW);
    (void)dev_requests(no_level.app, 0.5f);
    EXPECT_FLOAT_EQ(no_level.app.input.free_cam_pos.z, 4.0f);
}

TEST(DevRequests, ClearsTheTickedFlag) {
    test::AppKit k;
    k.app.clocks.ticked_this_frame = true;
    (void)dev_requests(k.app, 1.0f / 60.0f);
    EXPECT_FALSE(k.app.clocks.ticked_this_frame);
}

// A runner that notes the pairs it was handed and answers with their count.
struct NotingRunner {
    std::vector<std::vector<PanelPair>> calls;
    // When set, each reply also asks for a switch to this weapon. The optional keeps weapon 0
    // distinct from no request at all.
    std::optional<std::uint8_t> draw;
    // The returned callable holds a pointer to this object, so the runner must stay in place and
    // outlive each frame that uses it.
    DevCommandRunner runner() {
        return [this](App&, const DevParams& pairs) {
            calls.emplace_back(pairs.begin(), pairs.end());
            DevReply reply;
            reply.reply_text = fmt::format("ran {} pairs", pairs.size());
            reply.switch_request = draw.has_value();
            reply.switch_to = draw.value_or(0);
            return reply;
        };
    }
};

// God and ammo are answered without the runner, so their rows expect no runner calls; the rest
// reach it unless they exceed 4096 bytes or 32 pairs. "do=x&v=" is 7 bytes, so 4096 - 7 more bytes
// land exactly on the limit. Empty pieces count as pairs: "&&==&do" splits into four, and 31
// separators after "do=x" make 32. "do=go%64" would read as god if percent escapes were decoded,
// so the runner call shows that they are not.
TEST(DevRequestsCommands, AnswerEachCommandOnceAndKeepTheLastReply) {
    struct Case {
        const char* name;
        bool panel;
        std::vector<std::string> commands;
        std::vector<std::string> replies;  // the "[panel] " lines in order
        std::size_t runner_calls;
    };
    const std::string long_value(64 * 1024, 'v');
    // 0xff and 0xfe never occur in UTF-8, and 0xc3 at the end lacks its second byte. The command
    // must still split into its two pairs.
    const std::string bad_utf8 = "do=\xff\xfe&k=\xc3";
    const std::vector<Case> cases = {
        {"god twice", true, {"do=god", "do=god"}, {"god mode on", "god mode off"}, 0},
        {"ammo", true, {"do=ammo&x=1"}, {"infinite ammo off"}, 0},  // on from the panel's creation
        {"no panel", false, {"do=god", "do=ammo"}, {"no dev mode", "no dev mode"}, 0},
        {"other commands go to the runner", true, {"do=give&weapon=3", "level=7"}, {"ran 2 pairs", "ran 1 pairs"}, 2},
        {"malformed pairs", true, {"&&==&do"}, {"ran 4 pairs"}, 1},
        {"a 64 KB value is refused", true, {"do=x&v=" + long_value}, {"command too long"}, 0},
        {"4 KiB is the most", true, {"do=x&v=" + std::string(4096 - 7, 'v')}, {"ran 2 pairs"}, 1},
        {"32 pairs are the most", true, {"do=x" + std::string(31, '&')}, {"ran 32 pairs"}, 1},
        {"33 pairs are refused", true, {"do=x" + std::string(32, '&')}, {"command too long"}, 0},
        {"invalid UTF-8", true, {bad_utf8}, {"ran 2 pairs"}, 1},
        {"only blanks are decoded", true, {"do=go%64"}, {"ran 1 pairs"}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppKit k;
        if (c.panel) k.app.dev_panel = std::make_unique<DevState>();
        k.app.dev_http = std::make_shared<DevHttpShared>();
        for (const std::string& command : c.commands) k.app.dev_http->push_command(command);
        NotingRunner runner;
        // The capture spans just the one frame, because its output is compared whole: a missing,
        // repeated or additional line fails the case.
        testing::internal::CaptureStderr();
        const DevRequestsOutcome outcome = dev_requests(k.app, 1.0f / 60.0f, runner.runner());
        const std::string err = testing::internal::GetCapturedStderr();
        std::string lines;
        for (const std::string& r : c.replies) lines += "[panel] " + r + "\n";
        EXPECT_EQ(err, lines);
        // Refused commands count as well, since each of them gets a reply.
        EXPECT_EQ(outcome.commands, c.commands.size());
        EXPECT_EQ(k.app.dev_http->last_reply(), c.replies.back());
        EXPECT_EQ(runner.calls.size(), c.runner_calls);
        // The frame must have emptied the queue, or the next frame would answer the same commands
        // again.
        EXPECT_EQ(k.app.dev_http->take_commands(), std::vector<std::string>{});
    }
}

TEST(DevRequestsCommands, HandTheRunnerTheExactBytes) {
    test::AppKit k;
    k.app.dev_http = std::make_shared<DevHttpShared>();
    // With the 7 bytes before it the command is 4007 bytes long, within the limit. Lone 0x80 bytes
    // are not valid UTF-8, so any replacement or shortening on the way to the runner would show in
    // the comparison.
    const std::string long_value(4000, '\x80');
    k.app.dev_http->push_command("do=x&v=" + long_value);
    NotingRunner runner;
    testing::internal::CaptureStderr();
    (void)dev_requests(k.app, 1.0f / 60.0f, runner.runner());
    (void)testing::internal::GetCapturedStderr();
    ASSERT_EQ(runner.calls.size(), 1u);
    EXPECT_EQ(runner.calls[0], (std::vector<PanelPair>{{"do", "x"}, {"v", long_value}}));
}

// The selection request is passed on in every row, even for a weapon that does not exist or
// without a level. The model request needs more: a level, a weapon index inside its table, and
// assets the level does not hold yet.
TEST(DevRequestsCommands, AWeaponDrawAsksForItsAssetsWhenTheLevelLacksThem) {
    struct Case {
        const char* name;
        bool level;
        std::uint8_t weapon;
        bool level_has_assets;
        std::optional<std::uint8_t> model_request;
    };
    const std::vector<Case> cases = {
        {"assets missing", true, 2, false, 2},
        {"assets held", true, 2, true, std::nullopt},
        {"no such weapon", true, 250, false, std::nullopt},
        {"no level", false, 2, false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppKit k(c.level ? std::optional(test::mission_level()) : std::nullopt);
        if (c.level) {
            sim::Sim& sim = k.sim();
            if (!sim.weapons) sim.weapons.emplace();
            // At least four entries make weapon 2 a valid index whatever the kit's level defines,
            // while 250 is expected to stay out of range.
            if (sim.weapons->weapons.size() < 4) sim.weapons->weapons.resize(4);
            // The kit's level may already hold the weapon, so it is removed first and put back
            // only for the row that wants it held.
            sim.view_model_weapons.erase(c.weapon);
            if (c.level_has_assets) sim.view_model_weapons.insert(c.weapon);
        }
        k.app.dev_http = std::make_shared<DevHttpShared>();
        k.app.dev_http->push_command("do=draw");
        NotingRunner runner;
        runner.draw = c.weapon;
        testing::internal::CaptureStderr();
        (void)dev_requests(k.app, 1.0f / 60.0f, runner.runner());
        (void)testing::internal::GetCapturedStderr();
        EXPECT_EQ(k.app.input.weapon_select_request, c.weapon);
        EXPECT_EQ(k.app.weapon_model_request, c.model_request);
    }
}

// With the lock poisoned the frame still returns normally: it takes no command, counts none and
// leaves no reply.
TEST(DevRequestsCommands, APoisonedLockLeavesTheQueue) {
    test::AppKit k;
    k.app.dev_http = std::make_shared<DevHttpShared>();
    k.app.dev_http->push_command("do=god");
    k.app.dev_http->poison();
    NotingRunner runner;
    const DevRequestsOutcome outcome = dev_requests(k.app, 1.0f / 60.0f, runner.runner());
    EXPECT_EQ(outcome.commands, 0u);
    EXPECT_EQ(k.app.dev_http->last_reply(), "");
}

// The server thread queues while frames take: every command is answered
// once, none is lost between a frame's look at the queue and its lock.
TEST(DevRequestsCommands, CommandsQueuedFromAnotherThreadAreEachAnsweredOnce) {
    test::AppKit k(std::nullopt);
    k.app.dev_http = std::make_shared<DevHttpShared>();
    NotingRunner runner;
    constexpr int COMMANDS = 2000;
    // The thread captures its own shared pointer, so the queue lives as long as the sender does.
    // It touches nothing else that the frames use; the runner's notes belong to the test thread
    // alone.
    std::thread server([shared = k.app.dev_http] {
        // A full queue refuses; the sender tries again, as a browser would.
        for (int i = 0; i < COMMANDS; ++i)
            while (!shared->push_command(fmt::format("n={}", i))) std::this_thread::yield();
    });
    std::size_t answered = 0;
    testing::internal::CaptureStderr();
    // The frame bound ends the loop even if some commands are never answered.
    for (int frame = 0; frame < 1000000 && answered < COMMANDS; ++frame)
        answered += dev_requests(k.app, 1.0f / 60.0f, runner.runner()).commands;
    server.join();
    // One more frame after the sender has finished picks up anything left over, and would push the
    // count past 2000 if a command were answered twice.
    answered += dev_requests(k.app, 1.0f / 60.0f, runner.runner()).commands;
    (void)testing::internal::GetCapturedStderr();
    // This has to be an assertion that stops the test, because the loop below indexes the runner's
    // calls up to COMMANDS. With a single sender the calls must also come in sending order.
    ASSERT_EQ(answered, std::size_t{COMMANDS});
    for (int i = 0; i < COMMANDS; ++i)
        ASSERT_EQ(runner.calls[static_cast<std::size_t>(i)], (std::vector<PanelPair>{{"n", std::to_string(i)}}));
}

// The cadence follows elapsed time, one write per half second: 30 frames at 60 Hz, 15 at 30 Hz and
// 60 at 120 Hz. Frame 0 writes too, and the first interval still ends at frame 29, the thirtieth
// frame. Writes caused by a command or a level change come in addition and do not move the
// schedule: after frame 10 or 40 the next ones are still 29 or 59.
TEST(DevRequestsStatus, RefreshesEveryThirtyFramesOrWhenCommandsRunOrTheLevelChanges) {
    struct Case {
        const char* name;
        float dt;
        std::vector<int> command_frames;
        int level_change_frame;  // -1: none
        std::vector<int> writes;  // frames (from 0) that write the status
    };
    const std::vector<Case> cases = {
        {"60 Hz", 1.0f / 60.0f, {}, -1, {0, 29, 59, 89, 119}},
        {"a command", 1.0f / 60.0f, {10}, -1, {0, 10, 29, 59, 89, 119}},
        {"a level change", 1.0f / 60.0f, {}, 40, {0, 29, 40, 59, 89, 119}},
        {"30 Hz", 1.0f / 30.0f, {}, -1, {0, 14, 29, 44, 59, 74, 89, 104, 119}},
        {"120 Hz", 1.0f / 120.0f, {}, -1, {0, 59, 119}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::AppKit k;
        k.app.dev_http = std::make_shared<DevHttpShared>();
        NotingRunner runner;
        std::vector<int> writes;
        testing::internal::CaptureStderr();
        for (int f = 0; f < 120; ++f) {
            if (std::ranges::find(c.command_frames, f) != c.command_frames.end())
                k.app.dev_http->push_command("do=nothing");
            // The id keeps its new value afterwards, so the expected single write at frame 40
            // shows that a change is reported once and not on each later frame.
            if (f == c.level_change_frame) k.app.level_id += 1;
            if (dev_requests(k.app, c.dt, runner.runner()).status_written) writes.push_back(f);
        }
        (void)testing::internal::GetCapturedStderr();
        EXPECT_EQ(writes, c.writes);
    }
}

}  // namespace dev_requests_test
}  // namespace gw::app

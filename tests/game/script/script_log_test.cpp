// The script logs byte for byte. The switches are read once per process, so
// CTest runs this suite with GW_SCRIPTLOG or GW_LEVELLOG set and names the
// switch in GW_TEST_SCRIPT_LOG; a plain run skips it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/script/script_player.hpp"
#include "script_rig.hpp"

namespace gw::script {
namespace {

using test::script_of;
using test::ScriptAsm;
using test::ScriptRig;

// The expected lines show this id as eight hex digits without a prefix, 06005000.
constexpr std::uint32_t LOG_SCRIPT_ID = 0x06005000;

// An unset variable makes getenv return null, which std::string must not be built from, so it
// becomes an empty string and each test skips itself.
std::string switch_under_test() {
    const char* s = std::getenv("GW_TEST_SCRIPT_LOG");
    return s ? s : "";
}

// The standard error output of one tick of the rig.
std::string logged_tick(ScriptRig& rig) {
    testing::internal::CaptureStderr();
    rig.tick();
    return testing::internal::GetCapturedStderr();
}

TEST(ScriptLog, CommandLinesSaturateTheClockAndPrintParametersInHex) {
    const std::string on = switch_under_test();
    if (on.empty()) GTEST_SKIP() << "run by CTest with a script log switch set";
    struct Row {
        float time;
        const char* tick;
    };
    // A fraction is cut off (4.75 gives 4), negative and NaN times give 0, and 5e9 stops at
    // 4294967295, the largest 32-bit unsigned value. A bare cast from float would be undefined for
    // the last three.
    for (const Row row : {Row{4.75f, "4"}, Row{-3.0f, "0"}, Row{5e9f, "4294967295"}, Row{NAN, "0"}}) {
        ScriptRig rig;
        // Stream 0 only waits, so both lines come from stream 1. Kinds are padded to two digits
        // (20 prints as 0x14), parameters are not (10 prints as a).
        rig.add(LOG_SCRIPT_ID,
                script_of(100, {ScriptAsm{}.wait(99), ScriptAsm{}.command(9, {0x77, 10, 0xFFFFFFFF}).command(20)}));
        rig.start(LOG_SCRIPT_ID);
        rig.player.time = row.time;
        EXPECT_EQ(logged_tick(rig),
                  fmt::format("[scriptlog] tick {0} frame 100 player #1 hash 06005000 stream 1 kind 0x09 params "
                              "[77, a, ffffffff]\n"
                              "[scriptlog] tick {0} frame 100 player #1 hash 06005000 stream 1 kind 0x14 params []\n",
                              row.tick));
    }
}

TEST(ScriptLog, SnapshotAndFinishLinesOnlyUnderTheScriptLog) {
    const std::string on = switch_under_test();
    if (on.empty()) GTEST_SKIP() << "run by CTest with a script log switch set";
    const bool script_log = on == "GW_SCRIPTLOG";
    ScriptRig rig;
    test::ScriptFile f = script_of(100, {ScriptAsm{}.actor(1, 2).wait(99), ScriptAsm{}.command(6, {2})});
    f.keys = {test::ScriptKey{}};
    // The log rounds to two decimals: 1.234 prints as 1.23 and 3.004 as 3.00.
    f.keys[0].position = {1.234f, -2.0f, 3.004f};
    // Both ends of the range are key 0, so stream 0 holds the one key that the snapshot position
    // comes from.
    f.streams[0].first_key = f.streams[0].last_key = 0;
    rig.add(LOG_SCRIPT_ID, f);
    rig.start(LOG_SCRIPT_ID);
    // Either switch gives this line; the snapshot line follows only under GW_SCRIPTLOG.
    const std::string command = "[scriptlog] tick 0 frame 100 player #1 hash 06005000 stream 1 kind 0x06 params [2]\n";
    EXPECT_EQ(logged_tick(rig),
              command + (script_log ? "[scriptlog] event6 hash 06005000 stream 1 prev obj 0 (kind Some(1)) snapshot "
                                      "(1.23,-2.00,3.00)\n"
                                    : ""));
    testing::internal::CaptureStderr();
    std::vector<ScriptEvent> evs;
    // Finishing reports the position kept from the snapshot, and its mode 2 is the parameter of
    // command 6.
    finish_player(rig.player, rig.subs, rig.scene, evs);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              script_log ? "[scriptlog] free hash 06005000 enable at (1.23,-2.00,3.00) mode 2\n" : "");

    ScriptRig first;
    // Here command 6 sits in stream 0 and has no earlier stream to take an entity from. No
    // position is kept, so finishing reports None, and with no parameter the mode is 0.
    first.add(LOG_SCRIPT_ID, script_of(100, {ScriptAsm{}.command(6)}));
    first.start(LOG_SCRIPT_ID);
    EXPECT_EQ(logged_tick(first),
              "[scriptlog] tick 0 frame 100 player #1 hash 06005000 stream 0 kind 0x06 params []\n" +
                  std::string(script_log ? "[scriptlog] event6 hash 06005000 stream 0 prev kind None \u2192 NO "
                                           "entity (the game falls back to the player's own matrix at event time)\n"
                                         : ""));
    testing::internal::CaptureStderr();
    finish_player(first.player, first.subs, first.scene, evs);
    EXPECT_EQ(
        testing::internal::GetCapturedStderr(),
        script_log ? "[scriptlog] free hash 06005000 enable at None (player matrix taken at event time) mode 0\n" : "");
}

}  // namespace
}  // namespace gw::script

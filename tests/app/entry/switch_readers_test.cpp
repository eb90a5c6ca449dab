// The game window's switches are read once per process, so each row of the
// table runs the small report program in a process of its own, under an
// environment that holds only the row's variables.
#include <sched.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/app/built_programs.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace switch_readers_test {

// The report's "name value" lines; `shell_env` is put before the program on a shell line.
std::map<std::string, std::string> report(const std::string& shell_env, const std::string& prefix = "",
                                          std::string* whole = nullptr) {
    // `prefix` comes before `env -i`, so a wrapper such as taskset is still found through the
    // test's own PATH. Passing `whole` also adds --late to the program's arguments and hands back
    // the raw output.
    int status = 0;
    const std::string out =
        test::run_command(prefix + "env -i " + shell_env + " " + test::quoted(test::SWITCH_REPORT_PROGRAM) +
                              (whole != nullptr ? " --late" : ""),
                          &status);
    EXPECT_EQ(status, 0) << out;
    if (whole != nullptr) *whole = out;
    std::map<std::string, std::string> values;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        // Only the first blank splits, so a value may hold blanks or be empty. A line without a
        // blank, such as the "--" separator, is skipped, and emplace keeps the first value when a
        // name comes twice.
        const std::size_t space = line.find(' ');
        if (space != std::string::npos) values.emplace(line.substr(0, space), line.substr(space + 1));
    }
    return values;
}

TEST(SwitchReaders, EachSwitchFollowsItsRuleInAFreshProcess) {
    struct Row {
        std::string env;  // shell words
        std::map<std::string, std::string> expected;
    };
    // The shell's printf turns \377 into the byte 0xFF, which never occurs in UTF-8. The backslash
    // is doubled for C++, and the double quotes keep the byte in one shell word.
    const std::string not_utf8 = "\"$(printf '\\377')\"";
    // A row lists only the names it cares about. The rows tell apart an unset variable, an empty
    // one, one that does not parse and one that is not UTF-8: for GW_NET_HASHDBG, "letters" gives
    // the range 0-17, but the byte 0xFF gives "off".
    const Row rows[] = {
        {"", {{"cull", "off"}, {"portal_walk", "on"}, {"room_cull", "on"}, {"cel_cull", "on"}, {"max_ticks", "4"},
              {"hashdbg", "off"}, {"skip_mat", "[]"}, {"bot_log", "off"}, {"draws", "off"}, {"menu_script", "off"}}},
        {"GW_CULL=", {{"cull", "on"}}},
        {"GW_CULL=0", {{"cull", "on"}}},
        {"GW_CULL=" + not_utf8, {{"cull", "on"}}},  // presence looks at the raw bytes
        {"GW_NOPORTAL= GW_NOROOMCULL=0 GW_NOCELCULL=1",
         {{"portal_walk", "off"}, {"room_cull", "off"}, {"cel_cull", "off"}}},
        {"GW_RECOVERY_LOG= GW_SOUNDLOG= GW_NO_DRONE_MEMO= GW_BOTLOG= GW_PORTAL_DEBUG= GW_DRAWS= GW_CULLDIFF=",
         {{"recovery_log", "on"}, {"sound_log", "on"}, {"no_drone_memo", "on"}, {"bot_log", "on"},
          {"portal_debug", "on"}, {"draws", "on"}, {"cull_diff", "on"}, {"cull", "off"}}},
        {"GW_MAXTICKS=0", {{"max_ticks", "4"}}},
        {"GW_MAXTICKS=-1", {{"max_ticks", "4"}}},
        {"GW_MAXTICKS=abc", {{"max_ticks", "4"}}},
        {"GW_MAXTICKS=1", {{"max_ticks", "1"}}},
        {"GW_MAXTICKS=+2", {{"max_ticks", "2"}}},
        {"GW_MAXTICKS=" + not_utf8, {{"max_ticks", "4"}}},
        {"GW_NET_HASHDBG=120-125", {{"hashdbg", "120-125"}}},
        {"GW_NET_HASHDBG=+120-+125", {{"hashdbg", "120-125"}}},
        {"GW_NET_HASHDBG=letters", {{"hashdbg", "0-17"}}},
        {"GW_NET_HASHDBG=7", {{"hashdbg", "0-17"}}},
        {"GW_NET_HASHDBG=-5", {{"hashdbg", "0-17"}}},
        {"GW_NET_HASHDBG=3-", {{"hashdbg", "0-17"}}},
        {"GW_NET_HASHDBG=", {{"hashdbg", "0-17"}}},
        {"GW_NET_HASHDBG=" + not_utf8, {{"hashdbg", "off"}}},
        {"GW_SKIP_MAT=12,,13", {{"skip_mat", "[12,13]"}}},
        {"GW_SKIP_MAT=' 3 , 7 ,x,9'", {{"skip_mat", "[3,7,9]"}}},
        {"GW_SKIP_MAT=", {{"skip_mat", "[]"}}},
        {"GW_SKIP_MAT=" + not_utf8, {{"skip_mat", "[]"}}},
        {"GW_POSE_THREADS=7", {{"pose_threads", "3"}}},
        {"GW_POSE_THREADS=0", {{"pose_threads", "0"}}},
        {"GW_POSE_THREADS=+2", {{"pose_threads", "2"}}},
        {"GW_MENU_SCRIPT=100:start,50:back", {{"menu_script", "100:start,50:back"}}},
        {"GW_MENU_SCRIPT=", {{"menu_script", ""}}},
        {"GW_MENU_SCRIPT=" + not_utf8, {{"menu_script", "off"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.env);
        const std::map<std::string, std::string> got = report(row.env);
        for (const auto& [name, value] : row.expected) {
            // A name the report lacks ends the test here, before the iterator is used.
            const auto it = got.find(name);
            ASSERT_NE(it, got.end()) << name;
            EXPECT_EQ(it->second, value) << name;
        }
    }
}

// Thirteen processors tell rounding down from rounding up: 13 / 6 is 2 rounded down and 3 rounded
// up.
TEST(SwitchReaders, PoseThreadsDefaultToASixthOfTheProcessors) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ASSERT_EQ(sched_getaffinity(0, sizeof set, &set), 0);
    std::vector<int> cpus;
    // The numbers come from this process's own mask, since the processors it may use need not be 0
    // to 12.
    for (int i = 0; i < CPU_SETSIZE && cpus.size() < 13; ++i)
        if (CPU_ISSET(i, &set)) cpus.push_back(i);
    if (cpus.size() < 13 || !test::have_program("taskset"))
        GTEST_SKIP() << "this process may use " << CPU_COUNT(&set) << " processors; the case needs 13 and taskset";
    std::string list;
    for (const int c : cpus) list += (list.empty() ? "" : ",") + std::to_string(c);
    // A missing name would give an empty string here, which fails the comparison.
    EXPECT_EQ(report("", "taskset -c " + list + " ")["pose_threads"], "2");
}

TEST(SwitchReaders, ChangingAVariableAfterTheFirstReadChangesNothing) {
    std::string out;
    (void)report("GW_CULL= GW_MAXTICKS=3 GW_NET_HASHDBG=4-5 GW_SKIP_MAT=8 GW_POSE_THREADS=2 GW_MENU_SCRIPT=1:start", "",
                 &out);
    // The output holds two reports with a "--" line between them; split + 3 steps over that line
    // and its newline.
    const std::size_t split = out.find("--\n");
    ASSERT_NE(split, std::string::npos) << out;
    EXPECT_EQ(out.substr(0, split), out.substr(split + 3));
    // 3 is not the default of 4, so the two halves are not equal merely because the variables were
    // ignored.
    EXPECT_NE(out.find("max_ticks 3\n"), std::string::npos) << out;
}

}  // namespace switch_readers_test
}  // namespace gw::app

/*
 * Runs the update thread's body and the launcher's side of its messages, separately. run_thread
 * calls the body on the test's own thread and turns what it sent into lines, so a whole update can
 * be compared as a list of strings. The later tests fill a channel by hand and let
 * apply_update_messages carry the messages into a LauncherState. The last one checks that an
 * environment variable stops the thread from being started.
 */
#include "app/launcher/update_thread.hpp"

#include <sys/stat.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/launcher/update_install.hpp"
#include "support/app/launcher/release_feed.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace update_thread_test {

// A message as one line: "status: …", "done: …", "done" or "installed".
std::string line_of(const UpdateMsg& msg) {
    if (const auto* s = std::get_if<UpdateMsg::Status>(&msg.value)) return "status: " + s->text;
    if (const auto* d = std::get_if<UpdateMsg::Done>(&msg.value)) return d->text ? "done: " + *d->text : "done";
    // Whatever is neither Status nor Done ends up here, so a new kind of message would be reported
    // as installed until it gets its own case.
    return "installed";
}

// Runs the thread's body here and collects what it sent, up to the channel's end.
std::vector<std::string> run_thread(const UpdateSetup& setup, const UpdateTarget& target) {
    auto [sender, receiver] = platform::make_channel<UpdateMsg>();
    // The body finishes before the first message is read, so the channel has to hold them all
    // without a reader. The sender is moved in because the channel closes only once its sender is
    // gone.
    update_thread_main(std::move(sender), setup, target);
    std::vector<std::string> lines;
    for (;;) {
        platform::Received<UpdateMsg> got = receiver.try_receive();
        // An empty channel that is still open also ends the loop, and the check below then fails;
        // waiting for more would never end, as nobody is left to send.
        if (!std::holds_alternative<UpdateMsg>(got)) {
            EXPECT_TRUE(std::holds_alternative<platform::ChannelClosed>(got));
            return lines;
        }
        lines.push_back(line_of(std::get<UpdateMsg>(got)));
    }
}

TEST(UpdateThread, ReplacesTheExecutableWithTheVerifiedRelease) {
    const test::ReleaseFeed feed;
    if (!feed.ready()) GTEST_SKIP() << feed.problem();
    const test::TempDir dir;
    const std::filesystem::path folder = dir.path() / "app";
    const std::filesystem::path exe = dir.write_text("app/gw-launcher", "#!/bin/sh\necho old launcher\n");
    ::chmod(exe.c_str(), 0755);
    EXPECT_EQ(run_thread(feed.setup("ok", dir), UpdateTarget{folder, "gw-launcher"}),
              (std::vector<std::string>{"status: Downloading update v0.1.39\u2026",
                                        "status: Installing update v0.1.39\u2026", "installed"}));
    int status = -1;
    // Running both files proves more than their contents would: the new one is executable under
    // the launcher's own name, and the old copy still starts.
    EXPECT_EQ(test::run_command(test::quoted(exe), &status), "payload 0.1.39\n");
    EXPECT_EQ(status, 0);
    EXPECT_EQ(test::run_command(test::quoted(with_old_suffix(exe)), &status), "old launcher\n");
}

TEST(UpdateThread, EndsEveryFailureInOneDoneMessage) {
    const test::ReleaseFeed feed;
    if (!feed.ready()) GTEST_SKIP() << feed.problem();
    const test::TempDir dir;
    const std::string fail_404 = "download failed (exit code: 22): curl: (22) The requested URL returned error: 404";
    const std::string downloading = "status: Downloading update v0.1.39\u2026";
    struct Row {
        const char* name;
        std::string mode;
        ReleaseVersion current;
        bool folder_known;
        std::vector<std::string> lines;
    };
    // A failed check and a failed update are worded differently, and finding nothing newer ends in
    // a Done without text. The unknown folder is noticed only at the install step, so both status
    // lines come first.
    const Row rows[] = {
        {"no network", "404-feed,404-latest", {0, 1, 38}, true,
         {"done: Couldn't check for updates (" + fail_404 + ")."}},
        {"nothing newer", "ok", {0, 1, 39}, true, {"done"}},
        {"no checksum", "404-sha", {0, 1, 38}, true,
         {downloading, "done: Update v0.1.39 failed: " + fail_404 + ". Playing the installed version."}},
        {"folder unknown", "ok", {0, 1, 38}, false,
         {downloading, "status: Installing update v0.1.39\u2026",
          "done: Update v0.1.39 failed: the launcher's folder is unknown. Playing the installed version."}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpdateSetup setup = feed.setup(row.mode, dir);
        setup.current = row.current;
        // The app folder is never created, which is fine because the rows that name it end before
        // anything is installed.
        const UpdateTarget target{row.folder_known ? std::optional(dir.path() / "app") : std::nullopt, "glasswingport"};
        EXPECT_EQ(run_thread(setup, target), row.lines);
    }
    // An install that cannot make its folder.
    const std::filesystem::path blocked = dir.path() / "blocked";
    dir.write_text("blocked", "a file where the launcher's folder should be");
    const std::vector<std::string> lines = run_thread(feed.setup("ok", dir), UpdateTarget{blocked / "app", "glasswingport"});
    // Guards the index below: two status lines and the final message make three.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "done: Update v0.1.39 failed: " + (blocked / "app").string() +
                            ": Not a directory. Playing the installed version.");
}

TEST(UpdateThread, CarriesOnWhenTheLauncherHasGone) {
    const test::TempDir dir;
    // The receiver is moved into an inner block and destroyed there, so the body's messages have
    // nobody to reach.
    auto [sender, receiver] = platform::make_channel<UpdateMsg>();
    { auto gone = std::move(receiver); }
    UpdateSetup setup;  // no work folder: the check fails at once
    // Nothing is compared; the test passes if the body returns without crashing or hanging.
    update_thread_main(std::move(sender), setup, UpdateTarget{dir.path(), "glasswingport"});
}

TEST(UpdateMessages, AreAllAppliedInOrderWithinOneFrame) {
    LauncherState state;
    state.status = std::string(CHECKING_FOR_UPDATES);
    state.updating = true;
    auto [sender, receiver] = platform::make_channel<UpdateMsg>();
    // An optional, so that apply_update_messages can drop the receiver once a final message has
    // arrived.
    std::optional<platform::Receiver<UpdateMsg>> held(std::move(receiver));
    EXPECT_FALSE(apply_update_messages(state, held));  // nothing yet
    EXPECT_TRUE(held.has_value());
    (void)sender.send({UpdateMsg::Status{"one"}});
    (void)sender.send({UpdateMsg::Status{"two"}});
    EXPECT_FALSE(apply_update_messages(state, held));
    EXPECT_EQ(state.status, "two");
    EXPECT_TRUE(state.updating);
    (void)sender.send({UpdateMsg::Status{"three"}});
    (void)sender.send({UpdateMsg::Done{"the end"}});
    (void)sender.send({UpdateMsg::Status{"never read"}});
    // Done stops the reading: its text replaces three, updating is cleared and the receiver is
    // dropped, so the message queued behind it has no effect.
    EXPECT_FALSE(apply_update_messages(state, held));
    EXPECT_EQ(state.status, "the end");
    EXPECT_FALSE(state.updating);
    EXPECT_FALSE(held.has_value());
    // The thread carries on undisturbed after the receiver has gone.
    EXPECT_TRUE(sender.send({UpdateMsg::Status{"late"}}).has_value());

    auto [sender2, receiver2] = platform::make_channel<UpdateMsg>();
    std::optional<platform::Receiver<UpdateMsg>> second(std::move(receiver2));
    state.updating = true;
    (void)sender2.send({UpdateMsg::Done{}});
    EXPECT_FALSE(apply_update_messages(state, second));
    // A Done without text clears the status line instead of leaving the previous text there.
    EXPECT_EQ(state.status, std::nullopt);
    auto [sender3, receiver3] = platform::make_channel<UpdateMsg>();
    std::optional<platform::Receiver<UpdateMsg>> third(std::move(receiver3));
    (void)sender3.send({UpdateMsg::Installed{}});
    // Only Installed makes the call return true; progress and a plain Done return false.
    EXPECT_TRUE(apply_update_messages(state, third));
    EXPECT_FALSE(third.has_value());
}

TEST(UpdateStart, GwNoUpdateEvenEmptyMeansNoCheck) {
    // Being set is what counts, not the value. The refused start also leaves the state untouched,
    // so no status text appears.
    const test::ScopedVariable none("GW_NO_UPDATE", "");
    EXPECT_FALSE(update_wanted());
    LauncherState state;
    EXPECT_FALSE(start_update_thread(state).has_value());
    EXPECT_EQ(state.status, std::nullopt);
    EXPECT_FALSE(state.updating);
}

}  // namespace update_thread_test
}  // namespace gw::app

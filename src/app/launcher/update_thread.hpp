// The update thread: check, download with verification, install, once per
// launcher start. It never touches the launcher's state; it reports through a
// one-way channel that the launcher drains without waiting.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/launcher/launcher_state.hpp"
#include "app/launcher/update_check.hpp"
#include "platform/channel.hpp"

namespace gw::app {

struct UpdateMsg {
    struct Status {  // progress; more messages follow
        std::string text;
    };
    struct Done {  // the thread ends without an install
        std::optional<std::string> text;
    };
    struct Installed {};  // the new files are in the launcher's folder
    std::variant<Status, Done, Installed> value;
};

// The status line's text while the check runs (set by the launcher itself).
inline constexpr std::string_view CHECKING_FOR_UPDATES = "Checking for updates\u2026";

// What is updated: the launcher's folder (none when unknown) and the name of
// its executable there.
struct UpdateTarget {
    std::optional<std::filesystem::path> folder;
    std::string exe_name;
};

// The thread's body: at most two Status messages, then exactly one Done or
// Installed; `sender` goes with the return, which closes the channel. A send
// that finds the receiver gone is passed over.
void update_thread_main(platform::Sender<UpdateMsg> sender, const UpdateSetup& setup, const UpdateTarget& target);
// The launcher's own: the built-in setup, the running executable's folder and name.
void update_thread_main(platform::Sender<UpdateMsg> sender);

// Whether this launcher start looks for updates: not with GW_NO_UPDATE set
// (to anything, empty included), nor in a build without the updater.
bool update_wanted();

// The launcher's side at start: the status text, the updating state, and the
// thread started; none when no update is wanted or no thread could start.
std::optional<platform::Receiver<UpdateMsg>> start_update_thread(LauncherState& state);

// The launcher's side every frame: every waiting message, in order, without
// waiting. A Done or Installed ends the updating state and drops the receiver.
// True when an Installed came: the launcher then starts itself anew.
bool apply_update_messages(LauncherState& state, std::optional<platform::Receiver<UpdateMsg>>& receiver);

}  // namespace gw::app

/*
 * Joins the update's steps to the launcher's window. start_update_thread makes a channel, marks
 * the state as updating and hands the sending end to a detached thread. There update_thread_main
 * checks, downloads and installs in turn, sending a final message at whichever step ends the run.
 * apply_update_messages reads the other end and is the place where those messages change the
 * launcher's state.
 */
#include "app/launcher/update_thread.hpp"

#include <fmt/core.h>

#include "app/launcher/update_install.hpp"
#include "core/switches.hpp"
#include "platform/thread.hpp"

namespace gw::app {
namespace {

std::string failed_text(const Release& release, std::string_view error) {
    return fmt::format("Update {} failed: {}. Playing the installed version.", release.tag, error);
}

}  // namespace

void update_thread_main(platform::Sender<UpdateMsg> sender, const UpdateSetup& setup, const UpdateTarget& target) {
    // A value that comes back (the launcher has gone) is simply dropped.
    const auto send = [&](UpdateMsg msg) { (void)sender.send(std::move(msg)); };
    const std::expected<std::optional<Release>, std::string> checked = check_for_update(setup);
    if (!checked) {
        send({UpdateMsg::Done{fmt::format("Couldn't check for updates ({}).", checked.error())}});
        return;
    }
    // No newer release is a normal end. The Done without text clears the "checking" line when the
    // launcher applies it.
    if (!*checked) {
        send({UpdateMsg::Done{}});
        return;
    }
    // Refers into `checked`, which must therefore outlive every use of `release` below.
    const Release& release = **checked;
    send({UpdateMsg::Status{fmt::format("Downloading update {}\u2026", release.tag)}});
    const std::expected<std::filesystem::path, std::string> stage = download_update(release, setup, target.exe_name);
    if (!stage) {
        send({UpdateMsg::Done{failed_text(release, stage.error())}});
        return;
    }
    send({UpdateMsg::Status{fmt::format("Installing update {}\u2026", release.tag)}});
    if (!target.folder) {
        send({UpdateMsg::Done{failed_text(release, "the launcher's folder is unknown")}});
        return;
    }
    if (const std::expected<void, std::string> installed = install_update(*stage, *target.folder); !installed) {
        send({UpdateMsg::Done{failed_text(release, installed.error())}});
        return;
    }
    send({UpdateMsg::Installed{}});
}

void update_thread_main(platform::Sender<UpdateMsg> sender) {
    // The folder and name are taken before install_update renames the running executable.
    update_thread_main(std::move(sender), default_update_setup(), UpdateTarget{exe_dir(), own_exe_name()});
}

bool update_wanted() { return updater_built_in() && !switch_present("GW_NO_UPDATE"); }

std::optional<platform::Receiver<UpdateMsg>> start_update_thread(LauncherState& state) {
    if (!update_wanted()) return std::nullopt;
    auto [sender, receiver] = platform::make_channel<UpdateMsg>();
    // Set before the thread starts, so that the launcher shows the check from the first frame; a
    // failed start takes both settings back.
    state.status = std::string(CHECKING_FOR_UPDATES);
    state.updating = true;
    if (!platform::spawn_detached("", [to_launcher = std::move(sender)]() mutable {
            update_thread_main(std::move(to_launcher));
        })) {
        // Without the thread there is nothing to wait for.
        state.status.reset();
        state.updating = false;
        return std::nullopt;
    }
    // The explicit move is needed because a structured binding is not moved implicitly on return.
    return std::move(receiver);
}

bool apply_update_messages(LauncherState& state, std::optional<platform::Receiver<UpdateMsg>>& receiver) {
    while (receiver) {
        platform::Received<UpdateMsg> got = receiver->try_receive();
        if (std::holds_alternative<platform::ChannelEmpty>(got)) return false;
        if (std::holds_alternative<platform::ChannelClosed>(got)) {
            // The thread ended without its final message: nothing more will come.
            state.updating = false;
            receiver.reset();
            return false;
        }
        UpdateMsg& msg = std::get<UpdateMsg>(got);
        if (auto* status = std::get_if<UpdateMsg::Status>(&msg.value)) {
            // Later messages overwrite earlier ones: with two Status messages and an Installed
            // waiting, one call walks through all three and returns true.
            state.status = std::move(status->text);
            continue;
        }
        state.updating = false;
        // `msg` lives in the local `got`, so it can still be read after the receiver is gone. With
        // the receiver empty, later calls return false, and a restart is reported just once.
        receiver.reset();
        if (auto* done = std::get_if<UpdateMsg::Done>(&msg.value)) {
            state.status = std::move(done->text);
            return false;
        }
        return true;
    }
    return false;
}

}  // namespace gw::app

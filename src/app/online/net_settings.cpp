/*
 * Collects the raw switch and file text first, resolves it in one step and hands the result to the
 * session, which the reading step never touches.
 */
#include "app/online/net_settings.hpp"

#include <optional>
#include <string>
#include <utility>

#include "app/entry/config_dir.hpp"
#include "core/switches.hpp"
#include "platform/socket.hpp"

namespace gw::app {

net::NetSettingsInput read_net_settings_input() {
    net::NetSettingsInput input;
    input.no_reach = switch_present("GW_NO_REACH");
    input.stun = switch_text("GW_STUN");
    input.lobby_server = switch_text("GW_LOBBY_SERVER");
    input.lobby_service = switch_text("GW_LOBBY_SERVICE");
    // Without a configuration folder net_txt keeps the value it was constructed with.
    if (const std::optional<std::filesystem::path> folder = config_dir())
        input.net_txt = read_config_text(*folder / "net.txt");
    return input;
}

void load_net_settings(const net::SharedSession& session) {
    net::NetSettings settings = net::resolve_net_settings(read_net_settings_input(), platform::resolve_host_port);
    // Without traversal settings the session keeps the ones it had.
    if (settings.reach) session->borrow_mut()->set_reach_settings(std::move(*settings.reach));
    // Handed over on every call, whatever the resolve gave, while the traversal settings above are
    // handed over only when present.
    session->borrow_mut()->set_lobby_service(std::move(settings.lobby_service));
}

}  // namespace gw::app

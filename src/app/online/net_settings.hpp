// The network settings of a session made for online play, as this machine
// gives them: the GW_ variables, "net.txt" of the configuration folder and
// the build's defaults.
#pragma once

#include "net/net_settings.hpp"
#include "net/session.hpp"

namespace gw::app {

// The variables and "net.txt" as they stand now; a missing or unreadable
// file counts as one without keys.
net::NetSettingsInput read_net_settings_input();

// Resolves the settings (a lobby server's name through the system's name
// service, which may wait on the network) and gives them to the session.
// Never fails: a problem only leaves a setting absent.
void load_net_settings(const net::SharedSession& session);

}  // namespace gw::app

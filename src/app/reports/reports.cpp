/*
 * Turns a lobby's state into one line of text: the bot and player lists are built first, then set
 * in brackets among the scalar settings.
 */
#include "app/reports/reports.hpp"

#include <fmt/core.h>
#include <fmt/ranges.h>

namespace gw::app {

std::string match_summary_line(const ui::LobbyState& lobby) {
    std::string bots;
    for (std::size_t i = 0; i < lobby.bots.size(); ++i) {
        const ui::LobbyBot& b = lobby.bots[i];
        // Skipped entries still count in the index, so with only entries 0 and 2 enabled the list
        // reads "b0:... b2:...".
        if (b.enabled == 0) continue;
        if (!bots.empty()) bots += ' ';
        // s, a and hp are the bot's first three settings, as the lobby page carries them.
        bots += fmt::format("b{}:c{}/s{}/t{}/a{}/hp{}", i, b.skin, b.params[0], b.skin_flag, b.params[1], b.params[2]);
    }
    std::string players;
    for (std::size_t i = 0; i < lobby.players.size(); ++i) {
        const ui::LobbyPlayer& p = lobby.players[i];
        if (p.present == 0) continue;
        if (!players.empty()) players += ' ';
        players += fmt::format("p{}:{}/c{}/t{}/r{}", i, p.name, p.skin, p.team, p.ready);
    }
    // With no enabled bot the list stays empty, as "bots=[]"; scen and map print in hex, so 26
    // reads "0x1a".
    return fmt::format(
        "host={} own={} scen={:#x} map={:#x} ws={} limit={} dur={} ff={} pm={} radar={} env={} bots=[{}] "
        "players=[{}] focus={}",
        lobby.is_host != 0, lobby.own_slot, lobby.scenario, lobby.map, lobby.weapon_set, lobby.limit, lobby.duration,
        lobby.friendly_fire, lobby.player_mods, lobby.radar, lobby.enviro, bots, players, lobby.cursor);
}

}  // namespace gw::app

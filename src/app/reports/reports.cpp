#include "app/reports/reports.hpp"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "app/frame/tick_steps.hpp"

namespace gw::app {

std::string LeastReportChain::append_hash_history(const std::deque<HashEntry>& history) {
    std::string text;
    for (const HashEntry& e : history) {
        text += fmt::format("{}", e.tick);
        for (const std::uint64_t h : e.hashes) text += fmt::format(" {:016x}", h);
        text += '\n';
    }
    return text;
}

std::string LeastReportChain::desync_message(std::uint32_t tick, const DesyncParts&) {
    return fmt::format("the match's state diverged at tick {}", tick);
}

std::string match_summary_line(const ui::LobbySetup& setup) {
    std::string bots;
    for (std::size_t i = 0; i < setup.bots.size(); ++i) {
        const ui::LobbySetup::Bot& b = setup.bots[i];
        if (!b.enabled) continue;
        if (!bots.empty()) bots += ' ';
        bots += fmt::format("b{}:c{}/s{}/t{}/a{}/hp{}", i, b.character, b.skill, b.team, b.fourth, b.health);
    }
    std::string players;
    for (std::size_t i = 0; i < setup.players.size(); ++i) {
        const ui::LobbyPlayer& p = setup.players[i];
        if (!p.present) continue;
        if (!players.empty()) players += ' ';
        players += fmt::format("p{}:{}/c{}/t{}/r{}", i, p.name, p.character, p.team, p.ready);
    }
    return fmt::format(
        "host={} own={} scen={:#x} map={:#x} ws={} limit={} dur={} ff={} pm={} radar={} env={} bots=[{}] "
        "players=[{}] focus={}",
        setup.host, setup.own, setup.scenario, setup.map, setup.weapon_set, setup.limit, setup.duration,
        setup.friendly_fire, setup.player_mod, setup.radar, setup.enviro_mod, bots, players, setup.focus);
}

}  // namespace gw::app

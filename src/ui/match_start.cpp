/*
 * Turns the multiplayer setup, its human players and its enabled bots into one match record, then
 * asks the flow for the arena. Everything works on the shared `MenuState`. The options page goes
 * through `confirm_setup`, while the lobby route first copies the lobby into `mp_setup` and then
 * checks it; both checks are `check_setup`. `start_local_match` builds the record for the lobby
 * route too, and tests only for a pending load and for humans, so the setup check has to come
 * before it. `participants` decides who counts as human for the check and the record alike.
 */
#include "ui/match_start.hpp"

#include <algorithm>
#include <chrono>

#include "ui/menu_input.hpp"
#include "ui/menu_state.hpp"
#include "ui/page_switch.hpp"

namespace gw::ui {

namespace {

constexpr std::int64_t NANOS_PER_SECOND = 1'000'000'000;

// Bytes 9, 10, 12 and 13 of each character's bot preset row.
constexpr std::array<std::array<std::uint8_t, 4>, SKIN_COUNT> PRESET_BYTES{{
    {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1},
    {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}, {1, 0, 0, 1}, {0, 0, 0, 1}, {1, 1, 0, 0},
    {1, 5, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 3, 2, 0}, {1, 2, 2, 0}, {1, 4, 0, 0}, {1, 0, 0, 0},
    {1, 0, 4, 0}, {1, 0, 0x18, 0}, {1, 0, 4, 0}, {1, 1, 0, 0}, {1, 0, 0, 0},
}};

// Limits before narrowing, so out-of-range settings stick at the ends instead of wrapping: -4
// gives 0 and 300 gives 255, where a bare cast would give 44.
std::uint8_t byte_of(std::int32_t v) { return static_cast<std::uint8_t>(std::clamp(v, 0, 255)); }

std::size_t enabled_bots(const BotTable& bots) {
    return static_cast<std::size_t>(std::ranges::count_if(bots, [](const LobbyBot& b) { return b.enabled == 1; }));
}

}  // namespace

std::vector<Participant> participants(const MenuState& state) {
    std::vector<Participant> out;
    if (state.hosting == 1) {
        // Empty slots are skipped but the slot numbers are kept: with slots 0 and 3 present, the
        // entries carry 0 and 3, not 0 and 1.
        for (const std::size_t s : state.lobby.present_slots()) {
            const LobbyPlayer& p = state.lobby.players[s];
            // Lobby values are brought into range here: the team keeps only its low bit (3 becomes
            // 1) and the skin stops at 28. Local players below are passed on as they are.
            out.push_back({s, p.team & 1, std::min(p.skin, MAX_SKIN), p.name});
        }
        return out;
    }
    for (std::uint64_t k = 0; k < state.local_players.size(); ++k) {
        const LocalPlayer& p = state.local_players[k];
        if (p.joined == 1) out.push_back({k, p.team, p.skin, p.name});
    }
    return out;
}

BotProfile bot_entry(const LobbyBot& bot) {
    // The limit keeps the lookup inside the 29 preset rows, and the same limited value is written
    // into the entry.
    const std::uint32_t skin = std::min(bot.skin, MAX_SKIN);
    const std::array<std::uint8_t, 4>& preset = PRESET_BYTES[skin];
    const auto word = [](std::int32_t v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 65535)); };
    const std::uint16_t a = word(bot.params[1]);
    const std::uint16_t b = word(bot.params[2]);
    BotProfile entry;
    // The order is the entry's layout. Settings 1 and 2 take two bytes each, low byte first: 300
    // is stored as 0x2C, 0x01. The other settings take one byte each.
    entry.bytes = {byte_of(bot.params[0]),
                   0,
                   static_cast<std::uint8_t>(a),
                   static_cast<std::uint8_t>(a >> 8),
                   static_cast<std::uint8_t>(b),
                   static_cast<std::uint8_t>(b >> 8),
                   byte_of(bot.params[3]),
                   byte_of(bot.params[4]),
                   byte_of(bot.params[5]),
                   preset[0],
                   preset[1],
                   byte_of(bot.params[6]),
                   preset[2],
                   preset[3],
                   1,
                   bot.skin_flag,
                   static_cast<std::uint8_t>(skin),
                   bot.skill_set};
    return entry;
}

std::uint32_t match_seed_from(std::int64_t wall_clock_ns) {
    // The remainder of a negative count would itself be zero or negative, so times before 1970 get
    // a fixed seed.
    if (wall_clock_ns < 0) return 1;
    // The remainder is below one billion and so fits 32 bits; setting bit 0 keeps the seed from
    // being 0. For example, 2,500,000,004 ns gives 500,000,004 and then 500,000,005.
    return static_cast<std::uint32_t>(wall_clock_ns % NANOS_PER_SECOND) | 1u;
}

std::int64_t system_wall_clock_ns() {
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(since).count();
}

// The tests run in order and the first that fails supplies the notice, so an empty side is
// reported before too few players.
std::uint32_t check_setup(const MenuState& state) {
    const MpSetup& setup = state.mp_setup;
    const std::vector<Participant> humans = participants(state);
    const auto human_on = [&](std::uint32_t team) {
        return std::ranges::any_of(humans, [&](const Participant& h) { return h.team == team; });
    };
    const auto bot_on = [&](std::uint8_t side) {
        return std::ranges::any_of(setup.bots, [&](const LobbyBot& b) { return b.enabled == 1 && b.skin_flag == side; });
    };
    const bool teams = team_scenario(setup.scenario);
    // A human or an enabled bot is enough to fill a side; a bot's side is its `skin_flag`.
    if (teams && ((!human_on(1) && !bot_on(1)) || (!human_on(0) && !bot_on(0)))) return EMPTY_SIDE_NOTICE;
    if (!teams && state.hosting == 0 &&
        std::ranges::count_if(humans, [](const Participant& h) { return h.team == 1; }) > 1)
        return TWO_ON_TEAM_NOTICE;
    // One human with one enabled bot passes; one human alone does not.
    return humans.size() + enabled_bots(setup.bots) > 1 ? 0 : TOO_FEW_NOTICE;
}

bool confirm_setup(MenuState& state) {
    // Stored on success too, which clears the notice of an earlier failed attempt.
    state.notice_code = check_setup(state);
    if (state.notice_code != 0) return false;
    state.confirm_return_page = Page::MpOptions;
    plain_switch(state, Page::MpConfirm, 9, 0);
    return true;
}

bool start_local_match(MenuState& state) {
    const std::vector<Participant> humans = participants(state);
    // Tested before anything is changed, so a refused start leaves the state as it was.
    // `load_pending` is set further down, which makes a second call fail here.
    if (state.load_pending != 0 || humans.empty()) return false;
    MpSetup& setup = state.mp_setup;
    setup.enviro[2] &= 1;

    // The front end's names meet the match record's here and nowhere else.
    MatchStart m = MatchStart::defaults();
    m.arena = setup.map;
    // The stored option wins; the menu's own flag is used only when the option has no value. Every
    // human gets the same result.
    const auto map_markers = static_cast<std::uint32_t>(
        state.options.get(MP_PLAYER_OPTION).value_or(static_cast<std::int32_t>(state.mp_player_flag)));
    for (const Participant& h : humans) m.slots[h.slot] = {h.name, h.team, h.skin, 0, map_markers};
    // On the arena without bots the profile list gains no entries here, whatever the setup
    // enables.
    if (setup.map != NO_BOTS_MAP) {
        for (const LobbyBot& bot : setup.bots) {
            if (bot.enabled != 1) continue;
            const std::size_t slot = humans.size() + m.bot_profiles.size();
            // A bot numbered past the last slot gets no team entry, though its profile is still
            // added.
            if (slot < m.slots.size()) m.slots[slot].team = bot.skin_flag;
            m.bot_profiles.push_back(bot_entry(bot));
        }
    }
    m.enabled = 1;
    m.team_play = team_scenario(setup.scenario) ? 1 : 0;
    m.scenario = setup.scenario;
    m.humans = static_cast<std::uint32_t>(humans.size());
    m.bots = static_cast<std::uint32_t>(m.bot_profiles.size());
    m.player_total = m.humans + m.bots;
    m.score_limit = setup.limit;
    // Minutes become seconds, so 10 is stored as 600, while -1 stays as the mark for no limit. The
    // product is taken in 64 bits so that it cannot overflow.
    m.duration = setup.duration == -1 ? -1 : static_cast<std::int32_t>(std::int64_t{setup.duration} * 60);
    m.weapon_set = setup.weapon_set;
    m.triple_damage = setup.player_mods[0];
    m.locational_damage = setup.player_mods[1];
    m.player_overlay = setup.radar;
    m.friendly_fire = setup.friendly_fire;
    m.spawn_rule = setup.enviro[0];
    m.gun_turrets = setup.enviro[1];
    m.vehicles = setup.enviro[4];
    m.bonus_weapon = setup.enviro[3];
    m.destructibles = setup.enviro[2] & 1;

    state.difficulty_set = 1;
    state.difficulty_level = 1;
    if (state.hosting != 0) {
        // The seed must be in the record before the session receives it; the copy kept in
        // `match_start` below then holds the same seed.
        m.match_seed = match_seed_from(state.wall_clock());
        if (state.mpnet) state.mpnet->start_match(m);
    }
    state.match_start = m;

    state.load_pending = 1;
    state.load_level = setup.map;
    menu_music_end(state);
    state.flow.request_level(setup.map, 0, false);
    state.flow.push_flow(MATCH_FADE_STATE, MATCH_FADE_TICKS);
    return true;
}

bool start_online_match(MenuState& state) {
    const LobbyState& lobby = state.lobby;
    if (lobby.is_host != 1 || !lobby.all_ready()) return false;
    MpSetup& setup = state.mp_setup;
    setup.scenario = lobby.scenario;
    setup.map = lobby.map;
    // A scenario or map missing from its table puts the cursor on entry 0, but the setup keeps the
    // lobby's own value.
    state.scenario_cursor = scenario_index(lobby.scenario).value_or(0);
    state.map_cursor = map_position(lobby.map).value_or(0);
    setup.radar = lobby.radar;
    setup.duration = lobby.duration;
    setup.limit = lobby.limit;
    setup.friendly_fire = lobby.friendly_fire;
    setup.weapon_set = lobby.weapon_set;
    setup.player_mods = lobby.player_mods;
    setup.enviro = lobby.enviro;
    setup.bots = lobby.bots;
    for (std::size_t k = 0; k < state.local_players.size(); ++k) {
        const LobbyPlayer& p = lobby.players[k];
        state.local_players[k] = {p.name, 0, p.present != 0 ? JOINED_STATE : 0, p.team, p.skin, p.present, p.ready};
    }
    // Runs only after the copy above, because the check reads bots and scenario from `mp_setup`,
    // not from the lobby. Any notice stops the start on the next line.
    state.notice_code = check_setup(state);
    return state.notice_code == 0 && start_local_match(state);
}

}  // namespace gw::ui

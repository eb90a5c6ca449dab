/*
 * Runs the online side of the menu one frame at a time, with MenuState as the shared record that
 * the steps read and write. menu_net_tick first handles a pending retry, then the games list, then
 * the host's work or the step that fits the client's net_state. A join goes from connecting to the
 * lobby or to a match in progress, and a refusal or timeout ends it. Copies of what was last sent
 * sit in the state, so options, lobby pages and slot reports go out again only after a change.
 * menu_net_reset clears those copies along with the session's state.
 */
#include "ui/online_flow.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "core/process_flags.hpp"
#include "core/text.hpp"
#include "net/join_code.hpp"
#include "net/lan_beacon.hpp"
#include "net/mp_net.hpp"
#include "ui/lobby_state.hpp"
#include "ui/match_start.hpp"
#include "ui/menu_pieces.hpp"
#include "ui/menu_state.hpp"
#include "ui/menu_texts.hpp"

namespace gw::ui {
namespace {

constexpr std::string_view PROFILE_SUFFIX = ".profile";
// The lobby event's changes.
constexpr std::uint8_t EVENT_SKIN = 0;
constexpr std::uint8_t EVENT_TEAM = 1;
constexpr std::uint8_t EVENT_READY = 2;

// A roster name is another machine's text: valid UTF-8 and no longer than
// the lobby keeps, before it becomes a label.
std::string roster_label(const net::RosterEntry& entry) {
    // The cut comes before the label is built, so a label never starts from more than
    // LOBBY_NAME_BYTES of the sender's text.
    return menu_player_label(utf8_cut(entry.name, LOBBY_NAME_BYTES), entry.slot);
}

// Whether `shown` is the entry's label. The tick asks for every slot on
// every frame, so a name shown as it came is recognised without building
// its label.
bool shows_label(std::string_view shown, const net::RosterEntry& entry) {
    const std::string_view name = entry.name;
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    // The ASCII test comes first because plain ASCII is already valid UTF-8; the full check runs
    // just for names with other bytes.
    if (shown == name && name.size() <= LOBBY_NAME_BYTES && (std::ranges::all_of(name, ascii) || utf8_valid(name))) {
        const std::string_view trimmed = trim_white_space(name);
        // A blank name or "player" is not settled here; it goes on to the comparison with the
        // built label, which also takes the slot.
        if (!trimmed.empty() && trimmed != "player") return true;
    }
    return shown == roster_label(entry);
}

// The roster's first entry for each slot, none for a slot it does not list:
// indexed once, as the tick looks every slot up on every frame.
using RosterBySlot = std::array<const net::RosterEntry*, LOBBY_SLOTS>;
// The result points into `roster`, so the caller must keep that vector alive and unchanged while
// it uses the table. Entries with a slot of LOBBY_SLOTS or more are dropped.
RosterBySlot roster_by_slot(const std::vector<net::RosterEntry>& roster) {
    RosterBySlot by_slot{};
    for (const net::RosterEntry& entry : roster)
        if (entry.slot < LOBBY_SLOTS && by_slot[entry.slot] == nullptr) by_slot[entry.slot] = &entry;
    return by_slot;
}

// Sets the fields by position, so the order must follow LocalPlayer.
LocalPlayer joined_player(std::string name, std::uint8_t connected) {
    return LocalPlayer{std::move(name), 0, JOINED_STATE, 0, 0, 1, connected};
}

// The address becomes the row's target, the text a join uses. The version matches when the low
// byte of our protocol number and the whole build agree: with 0x0103 on our side, a game reporting
// 0x03 passes the first test.
GameListing lan_listing(const net::LanGame& game) {
    const net::OwnLobbyEntry ours;
    return GameListing{
        utf8_cut(game.game_name, LISTING_TEXT_BYTES),
        "LAN",
        utf8_cut(game.address, LISTING_TEXT_BYTES),
        game.map,
        game.scenario,
        0,
        static_cast<std::uint8_t>(game.running ? 1 : 0),
        static_cast<std::uint8_t>(game.protocol_version == (ours.protocol_version & 0xFF) && game.build == ours.build),
        game.players,
        game.max_players};
}

// The row's target is the entry's code instead of an address. Ping and in_progress are fixed at 0
// and same_version at 1, not worked out from the entry.
GameListing service_listing(const net::LobbyEntry& entry) {
    return GameListing{utf8_cut(entry.name, LISTING_TEXT_BYTES),
                       "Internet",
                       utf8_cut(entry.code, LISTING_TEXT_BYTES),
                       entry.map,
                       entry.scenario,
                       0,
                       0,
                       1,
                       entry.players,
                       entry.max};
}

// Carries out the automatic re-host or re-join, at most one attempt per tick. Away from its own
// page a retry waits without using up attempts, though its delay still runs down.
void retry_step(MenuState& state) {
    if (!state.net_retry) return;
    NetRetry& retry = *state.net_retry;
    // Tested before the delay, so a retry with no attempts left goes away on the next tick, and
    // reaching the lobby by any route ends it too.
    if (retry.attempts == 0 || state.page == Page::MpOnlineLobby) {
        state.net_retry.reset();
        return;
    }
    // This also counts down while a join is connecting. A join refused early therefore waits out
    // the rest of the 90 frames, while one that times out after 600 is tried again on the next
    // tick.
    if (retry.delay > 0) {
        --retry.delay;
        return;
    }
    if (retry.host == 1) {
        if (state.page != Page::MpHost) return;
        // Success moves the page to the online lobby, so the retry has done its job; just a failed
        // start costs an attempt.
        if (menu_host_start(state)) {
            state.net_retry.reset();
        } else {
            --state.net_retry->attempts;
            state.net_retry->delay = HOST_RETRY_DELAY;
        }
        return;
    }
    if (state.net_state == NET_JOINING_MATCH) {
        state.net_retry.reset();
        return;
    }
    // A join still waiting for its answer must not be started a second time.
    if (state.page != Page::MpNetJoin || state.net_state == NET_CONNECTING) return;
    state.join_text = retry.text;
    state.net_error = NO_NET_ERROR;
    (void)menu_join_start(state);
    if (!state.net_retry) return;
    // A join costs its attempt even when it started, since its result comes later. After the last
    // one the record is dropped on the next tick, but the join in progress carries on.
    --state.net_retry->attempts;
    state.net_retry->delay = JOIN_RETRY_DELAY;
}

void discovery_step(MenuState& state, net::MpNet& net) {
    // A refused or timed-out join leaves the search active, so the list keeps refreshing under the
    // status line.
    const bool active = state.page == Page::MpNetJoin && state.net_state != NET_CONNECTING &&
                        state.net_state != NET_JOINING_MATCH && state.hosting == 0;
    // Called with false as well, which is how the search is turned off once the page is left or a
    // join begins.
    net.set_lan_search(active);
    if (!active) return;
    net.poll();
    std::vector<GameListing> list;
    for (const net::LanGame& game : net.lan_games()) list.push_back(lan_listing(game));
    for (const net::LobbyEntry& entry : net.lobby_list()) list.push_back(service_listing(entry));
    state.game_list = std::move(list);
    // The cursor may equal the list's size: with 3 games it can be 0 to 3. It is pulled back only
    // when the list shrinks below it.
    state.cursor = std::min<std::uint64_t>(state.cursor, state.game_list.size());
}

// The local players as the roster has them (the roster asked once by the caller).
void sync_players(MenuState& state, const RosterBySlot& roster) {
    // A client takes the host's name from slot 0 once, until menu_net_reset clears the player. A
    // host fills this slot itself in menu_host_start.
    if (state.hosting == 0 && state.local_players[0].joined == 0) {
        if (const net::RosterEntry* host = roster[0])
            state.local_players[0] = joined_player(utf8_cut(host->name, LOBBY_NAME_BYTES), 1);
    }
    for (std::uint64_t slot = 1; slot < state.local_players.size(); ++slot) {
        LocalPlayer& player = state.local_players[slot];
        const net::RosterEntry* entry = roster[slot];
        if (entry == nullptr) {
            // The slot left the roster, so its player is cleared; an empty slot is not written
            // again.
            if (player.joined != 0) player = LocalPlayer{};
            continue;
        }
        if (player.joined != 0 && shows_label(player.name, *entry)) continue;
        player = joined_player(roster_label(*entry), entry->present ? 1 : 0);
    }
}

// Host only: mirrors the roster into the lobby's slots from 1 up. Slot 0 is the host's own and is
// not touched.
void roster_step(MenuState& state, const RosterBySlot& roster) {
    for (std::uint64_t slot = 1; slot < LOBBY_SLOTS; ++slot) {
        LobbyPlayer& player = state.lobby.players[slot];
        const net::RosterEntry* entry = roster[slot];
        if (entry == nullptr) {
            if (player.present != 0) player = LobbyPlayer{};
            continue;
        }
        // An unchanged label keeps the whole slot, including the skin, team and ready values set
        // by events_step. Rebuilding it every frame would wipe them.
        if (player.present != 0 && shows_label(player.name, *entry)) continue;
        player = LobbyPlayer{roster_label(*entry), 0, 0, 0, static_cast<std::uint8_t>(entry->present ? 1 : 0), 1};
    }
}

// Empties the session's event queue in one call, so several changes by one player in a frame are
// applied in the order they came.
void events_step(MenuState& state, net::MpNet& net) {
    while (const std::optional<net::LobbyEvent> event = net.next_lobby_event()) {
        // Slot bits beyond 0..15 name no slot.
        if ((event->slot() & 0xF0) != 0) continue;
        LobbyPlayer& player = state.lobby.players[event->slot()];
        // An event for an empty slot is dropped, so roster_step has to run first for a new
        // player's events to count in the same frame.
        if (player.present == 0) continue;
        switch (event->change()) {
            // Values from clients are forced into range: a skin above MAX_SKIN becomes MAX_SKIN,
            // team 3 becomes 1, and any nonzero ready becomes 1.
            case EVENT_SKIN: player.skin = std::min(event->value, MAX_SKIN); break;
            case EVENT_TEAM: player.team = event->value & 1u; break;
            case EVENT_READY: player.ready = event->value != 0 ? 1 : 0; break;
            default: break;
        }
    }
}

void hosting_step(MenuState& state, net::MpNet& net) {
    // The listing's player count is held to 1 to 4, so 0 goes out as 1 and 5 as 4.
    const std::size_t joined = static_cast<std::size_t>(
        std::ranges::count_if(state.local_players, [](const LocalPlayer& p) { return p.joined != 0; }));
    std::string listing = state.local_players[0].name;  // "{}'s game", without a format pass every frame
    listing += "'s game";
    net.set_listing(listing, state.mp_setup.map, state.mp_setup.scenario,
                    static_cast<std::uint8_t>(std::clamp<std::size_t>(joined, 1, 4)));
    net.poll();
    const MatchOptions options = match_options_of(state);
    // An empty options_sent differs from any options, so the first tick after hosting starts
    // always sends them.
    if (state.options_sent != options) {
        net.set_setup(options);
        state.options_sent = options;
    }
    // Must stay a named local: by_slot holds pointers into it through both steps below.
    const std::vector<net::RosterEntry> roster = net.roster();
    const RosterBySlot by_slot = roster_by_slot(roster);
    sync_players(state, by_slot);
    roster_step(state, by_slot);
    events_step(state, net);
    // The page goes out when its message differs from the one sent; a lobby
    // unchanged since then cannot give another message, so it is not built.
    if (state.lobby_message && state.lobby_sent_from == state.lobby) return;
    net::LobbyState message = state.lobby.to_message();
    if (state.lobby_message != message) {
        net.publish_lobby_state(message);
        state.lobby_message = std::move(message);
    }
    // Recorded even when the message came out the same, so the next frame can return early without
    // building it again.
    state.lobby_sent_from = state.lobby;
}

// The reset comes first because it ends the session and sets net_state to idle. It leaves
// join_text alone, so the last target is still there for another try.
void host_gone(MenuState& state, std::string_view notice) {
    menu_net_reset(state);
    state.page = Page::MpNetJoin;
    state.cursor = 0;
    state.notice = std::string(notice);
}

void connecting_step(MenuState& state, net::MpNet& net) {
    // The timer drops before the phase is looked at, but runs out only in the default case. An
    // answer polled on the 600th frame therefore still wins over the timeout.
    if (state.join_timer > 0) --state.join_timer;
    net.poll();
    switch (net.phase()) {
        case net::PHASE_JOINED:
            if (net.late_join_active()) {
                state.net_state = NET_JOINING_MATCH;
                return;
            }
            // Must be set before sync_local_players below, which returns at once for a client that
            // is not in a lobby.
            state.net_state = NET_IN_LOBBY;
            state.lobby.own_slot = net.own_slot();
            state.lobby.is_host = 0;
            state.page = Page::MpOnlineLobby;
            state.cursor = 0;
            sync_local_players(state);
            state.host_options = net.setup();
            return;
        case net::PHASE_REFUSED:
            // The state stays at refused after leaving, so the status line can show it until the
            // next join or reset.
            state.net_state = NET_REFUSED;
            net.leave();
            return;
        default:
            if (state.join_timer == 0) {
                state.net_state = NET_TIMED_OUT;
                net.leave();
            }
            return;
    }
}

void in_lobby_step(MenuState& state, net::MpNet& net) {
    net.poll();
    if (net.phase() == net::PHASE_HOST_GONE) {
        host_gone(state, "The host left the lobby");
        return;
    }
    // The match is joined from the join page, whose status line covers this state; from the next
    // tick menu_net_tick only polls for it.
    if (net.late_join_active()) {
        state.net_state = NET_JOINING_MATCH;
        state.page = Page::MpNetJoin;
        state.cursor = 0;
        return;
    }
    sync_local_players(state);
    state.host_options = net.setup();
    if (std::optional<net::LobbyState> message = net.lobby_state()) {
        state.lobby.apply_message(*message);
        state.lobby_message = std::move(message);
    }
    // The slot number is limited to the last valid index before it is used.
    const LobbyPlayer& own = state.lobby.players[std::min<std::uint64_t>(state.lobby.own_slot, LOBBY_SLOTS - 1)];
    const OwnSlotReport now{own.skin, own.team, own.ready};
    // Compared after the host's page is applied. An empty own_sent differs from any report, so the
    // first frame in a lobby sends the own changes.
    if (state.own_sent != now) {
        for (const net::LobbyEvent& event : state.lobby.own_changes()) net.send_lobby_event(event);
        state.own_sent = now;
    }
    if (const std::optional<MatchStart> start = net.match_start()) menu_begin_online_match(state, *start);
}

}  // namespace

// The values are matched to net::LobbySetup by position, so a change to the order of its fields
// must be repeated here.
MatchOptions match_options_of(const MenuState& state) {
    const MpSetup& s = state.mp_setup;
    return MatchOptions{s.scenario,
                        s.map,
                        s.weapon_set,
                        s.radar,
                        s.friendly_fire,
                        static_cast<std::uint32_t>(s.limit),
                        static_cast<std::uint32_t>(s.duration),
                        s.player_mods[0],
                        s.player_mods[1],
                        s.enviro[0],
                        s.enviro[1],
                        s.enviro[2],
                        s.enviro[3],
                        s.enviro[4]};
}

std::optional<std::uint32_t> port_from_text(std::string_view text) {
    // std::from_chars takes no plus sign, so one is removed: "+7777" gives 7777, while "++7777"
    // fails.
    if (text.starts_with('+')) text.remove_prefix(1);
    std::uint32_t port = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), port);
    // The whole text must be digits that fit 32 bits: "80a", " 80", "-1" and "4294967296" give
    // none. "70000" does read; the port range is checked in menu_host_start.
    if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return port;
}

std::optional<std::string> online_name(const MenuState& state) {
    if (state.profile) {
        const std::string_view codename = trim_white_space(state.profile->name);
        // Trimming only decides whether the name is blank; the name is returned with its spaces.
        if (!codename.empty()) return std::string(state.profile->name);
    }
    if (!GAME_WINDOW_STARTED.load() || !state.profile_folder) return std::nullopt;
    const std::expected<std::vector<std::string>, IoError> names = state.profile_folder->names_by_write_time();
    if (!names) return std::nullopt;
    // Oldest first, so the last match is the newest (a tie goes to the later entry).
    for (auto it = names->rbegin(); it != names->rend(); ++it) {
        if (!it->ends_with(PROFILE_SUFFIX)) continue;
        const std::string_view stem = std::string_view(*it).substr(0, it->size() - PROFILE_SUFFIX.size());
        // A blank stem ends the search with no name instead of trying an older profile.
        // "ACE.profile" gives "ACE".
        if (trim_white_space(stem).empty()) return std::nullopt;
        return std::string(stem);
    }
    return std::nullopt;
}

// Only starts the join; connecting_step follows it from the next net tick work on. A failure sets
// net_error and leaves net_state as it was.
bool menu_join_start(MenuState& state) {
    state.net_error = NO_NET_ERROR;
    state.join_text = std::string(trim_white_space(state.join_text));
    // The text is refused only when it reads neither as IPv4 with a port nor as a join target.
    if (!is_ipv4_port_text(state.join_text) &&
        std::holds_alternative<net::JoinCodeError>(net::parse_join_target(state.join_text))) {
        state.net_error = NET_ERROR_BAD_TARGET;
        return false;
    }
    if (!state.mpnet) {
        state.net_error = NET_ERROR_NO_SESSION;
        return false;
    }
    // The name is given before the join starts, and is empty when no profile supplies one.
    state.mpnet->set_name(online_name(state).value_or(""));
    const std::uint8_t answer = state.mpnet->join(state.join_text);
    if (answer != net::NET_STARTED) {
        state.net_error = answer;
        return false;
    }
    state.net_state = NET_CONNECTING;
    state.join_timer = JOIN_WAIT_FRAMES;
    return true;
}

// On failure only net_error changes in the menu state; page, lobby and hosting are set after the
// session has accepted.
bool menu_host_start(MenuState& state) {
    state.net_error = NO_NET_ERROR;
    if (state.port < LOWEST_HOST_PORT || state.port > HIGHEST_HOST_PORT) {
        state.net_error = NET_ERROR_BAD_TARGET;
        return false;
    }
    std::string name = online_name(state).value_or("Player 1");
    if (!state.mpnet) {
        state.net_error = NET_ERROR_NO_SESSION;
        return false;
    }
    state.mpnet->set_name(name);
    // The range check above makes this narrowing exact, since the port is at most 65535.
    const std::uint8_t answer = state.mpnet->host(static_cast<std::uint16_t>(state.port));
    if (answer != net::NET_STARTED) {
        state.net_error = answer;
        return false;
    }
    state.hosting = 1;
    state.options_sent.reset();
    // Copies the name, which is moved into the lobby below, so this has to come first.
    state.local_players[0] = joined_player(name, 1);
    const MpSetup& s = state.mp_setup;
    state.lobby = LobbyState::create(s.scenario, s.map == 0 ? DEFAULT_LOBBY_MAP : s.map, s.weapon_set, s.radar,
                                     s.friendly_fire, s.limit, s.duration, s.player_mods, s.enviro, s.bots,
                                     std::move(name), state.all_unlocked, s.unlock_mask);
    // With the sent copies empty, the first hosting_step publishes the lobby page whatever an
    // earlier session sent.
    state.lobby_message.reset();
    state.lobby_sent_from.reset();
    state.own_sent.reset();
    state.page = Page::MpOnlineLobby;
    state.cursor = 0;
    return true;
}

// Leaves the page, notice, join_text and net_retry alone; callers that need those changed do it
// themselves. Clearing local_players also lets the next join pick up a new host's name.
void menu_net_reset(MenuState& state) {
    if (state.mpnet) state.mpnet->leave();
    state.hosting = 0;
    state.net_error = NO_NET_ERROR;
    state.net_state = NET_IDLE;
    state.join_timer = 0;
    state.host_options.reset();
    state.options_sent.reset();
    state.local_players = {};
    for (LobbyPlayer& p : state.lobby.players) p = {};
    state.lobby.cursor = 0;
    state.lobby_message.reset();
    state.lobby_sent_from.reset();
    state.own_sent.reset();
}

void menu_net_tick(MenuState& state) {
    if (!state.mpnet) return;
    // Runs first, so a join it starts already counts as connecting below: the search stops and the
    // first poll happens in the same tick.
    retry_step(state);
    net::MpNet& net = *state.mpnet;
    discovery_step(state, net);
    if (state.hosting == 1) hosting_step(state, net);
    switch (state.net_state) {
        case NET_CONNECTING: connecting_step(state, net); break;
        case NET_IN_LOBBY: in_lobby_step(state, net); break;
        case NET_JOINING_MATCH:
            net.poll();
            if (net.phase() == net::PHASE_HOST_GONE) host_gone(state, "The host left the match");
            break;
        default: break;
    }
}

void sync_local_players(MenuState& state) {
    // Outside hosting and the lobby the players are left as they are, not cleared.
    if (!state.mpnet || (state.hosting != 1 && state.net_state != NET_IN_LOBBY)) return;
    const std::vector<net::RosterEntry> roster = state.mpnet->roster();
    sync_players(state, roster_by_slot(roster));
}

void menu_begin_online_match(MenuState& state, const MatchStart& start) {
    MatchStart record = start;
    // Only present slots whose name came blank are filled, from the lobby's own labels.
    for (const std::size_t k : state.lobby.present_slots())
        if (record.slots[k].name.empty()) record.slots[k].name = state.lobby.players[k].name;
    state.load_pending = 1;
    state.load_level = record.arena;
    state.difficulty_set = 1;
    state.difficulty_level = 1;
    state.flow.request_level(record.arena, 0, false);
    state.flow.push_flow(MATCH_FADE_STATE, MATCH_FADE_TICKS);  // dropped while a fade is pending
    // The record is moved last because its arena is read above.
    state.match_start = std::move(record);
    // With both cleared, menu_net_tick runs neither the host's nor the client's step, but the
    // session is not left.
    state.net_state = NET_IDLE;
    state.hosting = 0;
}

void menu_lobby_event(MenuState& state, const std::optional<OnlineEntry>& entry, std::string_view message) {
    menu_net_reset(state);
    // menu_net_reset keeps a pending retry, so it is dropped here; otherwise it could start a
    // session from the page chosen below.
    state.net_retry.reset();
    state.online_entry.text.reset();
    state.match_start.reset();
    state.load_pending = 0;
    state.close_pause = 0;
    state.notice = std::string(message);
    if (!entry) {
        state.page = Page::MpMode;
        state.cursor = 0;
    } else if (entry->is_host == 0) {
        state.join_text = entry->text.value_or("");
        state.page = Page::MpNetJoin;
        state.cursor = 0;
    } else {
        // A text that does not read as a port leaves the earlier port in place.
        if (const std::optional<std::uint32_t> port = port_from_text(entry->text.value_or(""))) state.port = *port;
        state.page = Page::MpHost;
        state.cursor = 1;
    }
    state.page_changed = 1;
    state.sound_mask = 9;
    state.hover.reset();
}

// NO_NET_ERROR and unknown codes give an empty text, which online_status_text takes as no error.
std::string_view net_error_text(std::uint8_t error) {
    switch (error) {
        case NET_ERROR_BAD_TARGET: return "Enter a 4-character code, IP:PORT, or a join code";
        case NET_ERROR_PORT_IN_USE: return "Port already in use";
        case NET_ERROR_NO_SESSION: return "No network session is wired";
        default: return {};
    }
}

// Idle and in-lobby have no line here, so the join page then shows no status.
std::string_view join_state_text(std::uint8_t net_state) {
    switch (net_state) {
        case NET_CONNECTING: return "Connecting...";
        case NET_REFUSED: return "Connection refused";
        case NET_TIMED_OUT: return "Connection timed out";
        case NET_JOINING_MATCH: return "Joining the match in progress...";
        default: return {};
    }
}

std::string online_status_text(const MenuState& state) {
    // An error with a text hides the page's own line, whichever page is open.
    if (const std::string_view error = net_error_text(state.net_error); !error.empty()) return std::string(error);
    switch (state.page) {
        case Page::MpHost: return state.hosting == 1 ? std::string(LISTENING) : "";
        case Page::MpNetJoin: return std::string(join_state_text(state.net_state));
        case Page::MpLobby: return state.host_options ? "" : std::string(WAITING_FOR_HOST);
        case Page::MpOnlineLobby:
            // A client waits here for the first lobby page, while the plain lobby above waits for
            // the host's options.
            return state.hosting == 0 && !state.lobby_message ? std::string(WAITING_FOR_HOST) : "";
        default: return "";
    }
}

}  // namespace gw::ui

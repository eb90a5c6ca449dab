/*
 * Carries a network session from the lobby into a match and out again, and turns its events into
 * changes of the App. A bound session waits in lobby_session until the front end's interface
 * reports a match or a join; it then moves to match_session, whose events pass one by one through
 * a visitor to their handlers. A handler may end the match through return_to_lobby, so the loop
 * looks at the session before each event. The desync handlers share app.desync, and the debriefing
 * wait pumps the same session until the peers are accounted for or the deadline passes.
 */
#include "app/online/online.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

#include <fmt/core.h>

#include "app/frame/level_audio.hpp"
#include "app/frame/level_start.hpp"
#include "app/online/net_settings.hpp"
#include "app/reports/desync_report.hpp"
#include "core/diag.hpp"
#include "core/text.hpp"
#include "net/session_config.hpp"

namespace gw::app {
namespace {

const char* gone_text(net::GoneHow how) { return how == net::GoneHow::Left ? "left" : "timed out"; }

// The pages whose front end drives a lobby session through its network
// interface; a session stays while one of them shows.
bool lobby_page(ui::Page page) {
    // The debriefing page is absent on purpose of the caller: online_lobby_step gives it a branch
    // of its own, where the session is polled rather than left.
    switch (page) {
        case ui::Page::MpJoin:
        case ui::Page::MpMode:
        case ui::Page::MpHost:
        case ui::Page::MpNetJoin:
        case ui::Page::MpLobby:
        case ui::Page::MpOnlineLobby: return true;
        default: return false;
    }
}

// Narrower than lobby_page: on these two pages ensure_mpnet may bind a new session, while the
// other lobby pages only keep one that exists.
bool online_page(const ui::MenuState& m) { return m.page == ui::Page::MpHost || m.page == ui::Page::MpNetJoin; }

// A slot from another machine, or none (with its line) when it names no slot.
std::optional<std::uint8_t> checked_slot(std::uint32_t slot, std::string_view event) {
    // The test runs on the full 32-bit number, before the narrowing: 256 cast first would become 0
    // and pass as slot 0.
    if (slot <= HIGHEST_SLOT) return static_cast<std::uint8_t>(slot);
    diag_text(fmt::format("[net] dropped the {} event of slot {} (slots are 0..{})\n", event, slot, HIGHEST_SLOT));
    return std::nullopt;
}

std::unique_ptr<net::MpNet> make_mp_net(App& app, net::SharedSession session) {
    return app.mpnet_maker ? app.mpnet_maker(std::move(session)) : net::make_mp_net(std::move(session));
}

std::expected<LateJoinLoaded, std::string> run_late_join(App& app, const LateJoinRequest& request) {
    return app.late_join_loader ? app.late_join_loader(request) : late_join_load(request);
}

// The match session's bookkeeping a new match starts from.
void reset_match_bookkeeping(App& app) {
    // state_desync keeps a pending tick and a peer slot that are already set, so leftovers of the
    // last match would hide the first mismatch of the new one.
    app.resyncing = false;
    app.desync = DesyncCheck{};
    app.local_slot = app.match_session ? app.match_session->borrow()->local_slot() : 0;
}

// One step of the desync checker, and what it asks for sent.
void desync_exchange(App& app) {
    // The comparison works on what app.desync holds so far, so the handlers that add a finding or
    // a peer's message to it call this again afterwards.
    for (const DesyncRequest& r : compare_peer_hashes(app.desync)) app.send_desync_request(r);
}

// Whether a peer's component or item message is one the checker takes: from
// the peer whose combined hash differed (any peer before one did, as its
// message may overtake our own finding), and the first of its kind.
template <class Stored>
bool takes_peer_message(const DesyncCheck& c, const std::optional<Stored>& stored, std::uint8_t slot) {
    // With peer_slot 2 a message of slot 3 is refused. Before a peer is named it is stored, and
    // state_desync drops it if slot 2 turns out to be the one.
    return !stored && (!c.peer_slot || *c.peer_slot == slot);
}

void state_desync(App& app, const net::StateDesync& e) {
    diag_text(fmt::format("[net] state desync at tick {}: local {:016x} remote {:016x} \u2014 resyncing "
                          "(the diverged machine replays the host's log)\n",
                          e.tick, e.local_hash, e.remote_hash));
    app.reports.mark_desync(e.tick);
    app.resyncing = true;
    DesyncCheck& c = app.desync;
    c.last_mismatch = app.monotonic_clock();
    // A resync that does not repair the state finds the next hashed tick
    // differing too: the first one stays the one the exchange reports on.
    if (!c.pending_tick) c.pending_tick = e.tick;
    // From here on takes_peer_message refuses other slots, so only messages stored earlier can
    // come from the wrong peer.
    if (!c.peer_slot) {
        c.peer_slot = e.slot;
        // What another peer sent before this one named itself is not compared.
        if (c.peer_components && c.peer_components->slot != e.slot) c.peer_components.reset();
        if (c.peer_detail && c.peer_detail->slot != e.slot) c.peer_detail.reset();
    }
    // The peer's hashes may have arrived before this finding, so the comparison is tried at once.
    desync_exchange(app);
}

// The match leaves the App after its debriefing hand-over; a session the
// lobby made closes once its last datagrams are out.
void release_match(App& app) {
    // The App lets go of the session first, while this local handle keeps it usable for the
    // closing steps. The borrow is declared later and so ends before the handle does.
    const net::SharedSession session = std::exchange(app.match_session, nullptr);
    app.lobby_session.reset();
    if (!session) return;
    auto s = session->borrow_mut();
    if (s->lobby_made()) s->mark_closing();
    s->clear_pending_join();
}

void debrief_event(App& app, DebriefWait& wait, const net::MpEvent& event) {
    if (const auto* gone = std::get_if<net::PlayerGone>(&event)) {
        const std::optional<std::uint8_t> slot = checked_slot(gone->slot, "player-gone");
        if (!slot) return;
        // A slot in either set counts as settled, so a peer that drops out does not hold the wait
        // until its deadline.
        wait.gone.insert(*slot);
        diag_text(fmt::format("[net] player {} {} while the debriefing waits\n", *slot + 1, gone_text(gone->how)));
        if (app.front_end) app.front_end->notice = fmt::format("Player {} left the match.", *slot + 1);
    } else if (const auto* reached = std::get_if<net::DebriefingReached>(&event)) {
        const std::optional<std::uint8_t> slot = checked_slot(reached->slot, "debriefing-reached");
        if (!slot) return;
        wait.reached.insert(*slot);
        // A differing board still counts as reached; it only raises the flag that becomes the
        // notice when the wait ends.
        if (reached->board_hash == wait.board_hash) {
            diag_text(fmt::format("[net] slot {} reached its debriefing at tick {} \u2014 the boards agree\n", *slot,
                                  reached->tick));
        } else {
            wait.board_differed = true;
            diag_text(
                fmt::format("[net] slot {} reached its debriefing at tick {} \u2014 its board differs from ours\n",
                            *slot, reached->tick));
        }
    }
}

// Needs debrief_wait to be set, as it is dereferenced unchecked. Events are applied before
// completeness is tested, so the last peer's arrival ends the wait in the same step, and counts as
// complete even when the deadline has just passed.
void debrief_step(App& app) {
    DebriefWait& wait = *app.debrief_wait;
    if (app.match_session) {
        for (const net::MpEvent& e : step_session(app.match_session)) debrief_event(app, wait, e);
    }
    const bool complete = handover_complete(wait);
    if (!complete && app.monotonic_clock() < wait.deadline) return;
    // Copied out because the reset below destroys the record that `wait` refers to.
    const bool differed = wait.board_differed;
    app.debrief_wait.reset();
    release_match(app);
    diag_text(fmt::format("[net] the match's end handover complete (all peers at their debriefing{}{})\n",
                          differed ? "; a board differed" : "", complete ? "" : "; the wait timed out"));
    if (differed && app.front_end) app.front_end->notice = "A player's debriefing board differs from yours.";
}

void agent_joined(App& app, const net::AgentJoined& e) {
    const std::optional<std::uint8_t> slot = checked_slot(e.slot, "agent-joined");
    if (!slot) return;
    diag_text(fmt::format("[net] agent {} joined\n", *slot));
    if (!app.pending_match_start) return;
    // Emptying the pending start lets only one join start the match. The joiner's slot then gives
    // the head count: slot 1 makes 2 humans.
    mp::MatchStart setup = *std::exchange(app.pending_match_start, std::nullopt);
    // The landed match record keeps one count of humans.
    setup.humans = *slot + 1u;
    // The setup is moved into the App below, so the session and pending_level must take what they
    // need from it first.
    app.match_session->borrow_mut()->start_match(setup);
    app.pending_level = setup.arena;
    app.mp_setup = std::move(setup);
    app.start_match_clock = true;
    // The session answers its own start with a match-starting event, taken
    // only once the arena's load is over: it finds the level requested
    // already, so the host does not load the arena a second time.
    app.close_menu_for_match = true;
}

void match_starting(App& app, net::MatchStarting& e) {
    mp::MatchStart& setup = e.start;
    diag_text(fmt::format("[net] match starting: arena {:08x}, {} humans, seed {:#x}\n", setup.arena, setup.humans,
                          setup.match_seed));
    // Done even when the level was requested earlier: the local slot and the desync state belong
    // to the new match in both cases.
    reset_match_bookkeeping(app);
    // The exchange spends the flag, which agent_joined or the adoption of a started match has set.
    // If it was clear, the arena, the setup and the clock start come from this event, whose setup
    // is moved out last.
    if (!std::exchange(app.close_menu_for_match, false)) {
        app.pending_level = setup.arena;
        app.mp_setup = std::move(setup);
        app.start_match_clock = true;
    }
    if (app.front_end) app.front_end->match_started = true;
}

// Must run before return_to_lobby, which may take away the match session that is dereferenced
// here. The borrow ends on return, so the caller's next step finds the session free.
void refuse_late_join(App& app, std::uint8_t slot) {
    auto session = app.match_session->borrow_mut();
    // No join tick is asked for a replay that failed.
    session->clear_pending_join();
    session->broadcast(net::LeaveMessage{slot, static_cast<std::uint8_t>(net::DropReason::JoinVerifyFailed)});
}

// Runs the whole replay inside this one event and installs the level only if it ended on the
// host's tick with the expected hash. Either failure tells the peers first and then goes back to
// the lobby.
void late_join_handover(App& app, const net::LateJoinHandover& e) {
    const std::optional<std::uint8_t> slot = checked_slot(e.slot, "late-join hand-over");
    if (!slot) return;
    // The replay runs ticks 0..tick; the last tick would make the count wrap.
    if (e.tick == std::numeric_limits<std::uint32_t>::max()) {
        diag_text(fmt::format("[net] dropped a late-join hand-over at tick {} (no tick follows it)\n", e.tick));
        return;
    }
    diag_text(
        fmt::format("[net] late join: slot {} handover, replaying {} ticks from the host's log\n", *slot, e.tick + 1u));
    // The replay counts rows, not ticks: with base_tick 600 and tick 900 it steps rows 0 to 300,
    // and a join at tick 650 becomes index 50.
    LateJoinRequest request{app.image_path, e.start,  e.rows, replay_join_events(e.late_joins, e.base_tick, e.tick),
                            e.base_tick,    *slot,    e.tick, e.state_hash};
    std::expected<LateJoinLoaded, std::string> loaded = run_late_join(app, request);
    // Stored before the result is looked at, so the record exists for a failed replay too.
    app.handover_record = HandoverRecord{e.start, e.tick, e.rows, *slot};
    if (!loaded) {
        diag_text(fmt::format("[net] late join: replay failed: {}\n", loaded.error()));
        refuse_late_join(app, *slot);
        app.return_to_lobby(fmt::format("The join failed: {}", loaded.error()));
        return;
    }
    // An empty reached_tick differs from every tick, so a replay that stepped no row is refused
    // here as well.
    if (loaded->reached_tick != e.tick || !loaded->hash_matches) {
        diag_text(fmt::format("[net] late join: replay hash mismatch at tick {} \u2014 refusing\n", e.tick));
        refuse_late_join(app, *slot);
        app.return_to_lobby("The join could not be verified against the match state");
        return;
    }
    diag_text(fmt::format("[net] late join: replay verified at tick {}\n", e.tick));
    install_loaded_level(app, std::move(loaded->level), app.handover_record->setup.arena);
    // The replayed state already includes e.tick, so play goes on with the one after it; the test
    // for the highest value above keeps this sum from wrapping to 0.
    app.clocks.net_tick = e.tick + 1u;
    // Set only after a verified replay; late_joiner_arms compares slots with it to tell our own
    // join from another player's.
    app.late_join = *slot;
    app.level_id = app.handover_record->setup.arena;
    app.close_front_end();
    app.set_mouse_captured(true);
}

void late_joiner_arms(App& app, const net::LateJoinerArms& e) {
    const std::optional<std::uint8_t> slot = checked_slot(e.slot, "late-joiner-arms");
    if (!slot) return;
    diag_text(fmt::format("[net] late join: slot {} arms at tick {}\n", *slot, e.tick));
    // Recorded for whichever slot joins; only the joining machine goes on to shift its clock.
    app.join_arm = JoinArm{*slot, e.tick};
    if (app.late_join != *slot) return;
    // Unsigned ticks would wrap below zero, hence the guard: arm tick 690 gives a lead of 600, arm
    // tick 60 gives 0.
    const std::uint32_t lead = e.tick > ARM_LEAD_TICKS ? e.tick - ARM_LEAD_TICKS : 0;
    // Puts the clock's start in the past, as if the lead had already been played at 60 ticks a
    // second: a lead of 600 sets it 10 seconds back.
    app.clocks.match_clock_start = app.monotonic_clock() - std::chrono::duration_cast<net::Instant::duration>(
                                                               std::chrono::duration<double>(lead / 60.0));
    app.clocks.net_pacing_carry = 0.0;
}

// Takes the event mutable because handlers move payload out of it, such as the match setup or the
// detail values; an event is spent after this call.
void match_event(App& app, net::MpEvent& event) {
    std::visit(
        [&app]<class E>(E& e) {
            if constexpr (std::is_same_v<E, net::AgentJoined>) {
                agent_joined(app, e);
            } else if constexpr (std::is_same_v<E, net::MatchStarting>) {
                match_starting(app, e);
            } else if constexpr (std::is_same_v<E, net::PlayerGone>) {
                const std::optional<std::uint8_t> slot = checked_slot(e.slot, "player-gone");
                if (slot) {
                    // The line counts players from 1, so slot 0 is shown as player 1.
                    diag_text(fmt::format("[net] player {} {} \u2014 the match runs on with NEUTRAL inputs\n",
                                          *slot + 1, gone_text(e.how)));
                    desync_peer_gone(app, *slot);
                }
            } else if constexpr (std::is_same_v<E, net::StateDesync>) {
                state_desync(app, e);
            } else if constexpr (std::is_same_v<E, net::DesyncDetected>) {
                // Sets neither a peer slot nor resyncing, unlike state_desync. Repeated events
                // leave the first pending tick and the first unrepaired_since as they are.
                DesyncCheck& c = app.desync;
                if (!c.pending_tick) c.pending_tick = e.tick;
                if (!c.unrepaired_since) c.unrepaired_since = app.monotonic_clock();
                desync_exchange(app);
            } else if constexpr (std::is_same_v<E, net::HashDetailReceived>) {
                DesyncCheck& c = app.desync;
                // Leaves only the visitor's lambda; the rest of the batch is still handled.
                if (!takes_peer_message(c, c.peer_detail, e.slot)) return;
                c.peer_detail = PeerDetail{e.detail.detail, e.detail.tick, std::move(e.detail.values), e.slot};
                desync_exchange(app);
            } else if constexpr (std::is_same_v<E, net::HashComponentsReceived>) {
                DesyncCheck& c = app.desync;
                if (!takes_peer_message(c, c.peer_components, e.slot)) return;
                c.peer_components = PeerComponents{e.components.tick, e.components.hashes, e.slot};
                desync_exchange(app);
            } else if constexpr (std::is_same_v<E, net::LostConnection>) {
                // The notice is built before the call, so desync_lobby_notice still reads the App
                // as the match left it.
                app.return_to_lobby(desync_lobby_notice(app, "Lost the connection to the host"));
            } else if constexpr (std::is_same_v<E, net::HostLeft>) {
                app.return_to_lobby(desync_lobby_notice(app, "The host left the match"));
            } else if constexpr (std::is_same_v<E, net::Refused>) {
                app.return_to_lobby("Refused: a different build or the match is full");
            } else if constexpr (std::is_same_v<E, net::ServingRunLog>) {
                if (const std::optional<std::uint8_t> slot = checked_slot(e.slot, "serving-run-log"))
                    diag_text(fmt::format("[net] late join: serving the run log to slot {}\n", *slot));
            } else if constexpr (std::is_same_v<E, net::LateJoinHandover>) {
                late_join_handover(app, e);
            } else if constexpr (std::is_same_v<E, net::LateJoinerArms>) {
                late_joiner_arms(app, e);
            } else {
                // Keeps the chain exhaustive: a new kind of event does not compile until it has a
                // branch of its own.
                static_assert(std::is_same_v<E, net::DebriefingReached>);
                // Only the debriefing wait counts them.
            }
        },
        event);
}

}  // namespace

bool handover_complete(const DebriefWait& wait) {
    // An empty peer list is complete at once. With peers 1 and 2, reached {1} and gone {2} is
    // complete too.
    return std::ranges::all_of(wait.peers,
                               [&wait](std::uint32_t p) { return wait.reached.contains(p) || wait.gone.contains(p); });
}

void online_lobby_step(App& app) {
    if (app.level_id != FRONT_END_LEVEL && app.front_end && app.front_end->flow.top() == ui::MOVIE_STATE &&
        app.scene && app.scene->game_audio)
        app.scene->game_audio->sound_system.reset();
    // Adoption must precede the page test: a starting match may have left the lobby pages, and the
    // test would then leave the very session that the match needs.
    app.adopt_lobby_session();
    if (app.lobby_session && !app.match_session) {
        // The debriefing page only pumps the session to keep it going. On a lobby page neither
        // branch runs, as the front end drives it there.
        if (app.front_end && app.front_end->page == ui::Page::MpDebriefing) {
            app.lobby_session->borrow_mut()->poll();
        } else if (!app.front_end || !lobby_page(app.front_end->page)) {
            app.lobby_session->borrow_mut()->leave();
            app.lobby_session.reset();
        }
    }
    if (app.debrief_wait) debrief_step(app);
}

// The batch has already left the session's queue, so events behind the one that ended the match
// are lost, not handled later.
void handle_match_events(App& app, std::vector<net::MpEvent>& events) {
    for (net::MpEvent& e : events) {
        // A notice or a refused join may have taken the match away.
        if (!app.match_session) break;
        match_event(app, e);
    }
}

void App::ensure_mpnet() {
    // Either session blocks a second binding, so repeated calls are harmless while one exists.
    if (!front_end || !online_page(*front_end) || lobby_session || match_session) return;
    std::expected<net::SharedSession, std::string> bound = session_factory(0);
    if (!bound) return;  // the online pages show their own status; the next action tries again
    load_net_settings(*bound);
    (*bound)->borrow_mut()->mark_lobby_made();
    // The interface gets its own copy of the handle; the original moves into lobby_session last,
    // after its final use here.
    front_end->mpnet = make_mp_net(*this, *bound);
    lobby_session = std::move(*bound);
}

void App::adopt_lobby_session() {
    // A match session that has left would otherwise block both the adoption below and
    // ensure_mpnet. The late-join records go with it, since they describe that match.
    if (match_session && front_end && match_session->borrow()->has_left() &&
        (front_end->page == ui::Page::MpMode || online_page(*front_end))) {
        match_session.reset();
        late_join.reset();
        join_arm.reset();
        handover_record.reset();
    }
    if (!lobby_session || match_session) return;
    const net::AdoptAnswer answer =
        front_end && front_end->mpnet ? front_end->mpnet->adopt_match(lobby_session) : net::AdoptAnswer::Nothing;
    if (answer == net::AdoptAnswer::Nothing) return;
    // With lobby_session empty, online_lobby_step no longer polls or leaves this session; the
    // match owns its pumping from now on.
    net::SharedSession session = std::exchange(lobby_session, nullptr);
    if (front_end) {
        // The flag is true for a host, whose target is its port as text; a joiner keeps the
        // trimmed target it entered.
        if (front_end->hosting)
            rejoin_target = RejoinTarget{fmt::format("{}", front_end->port), true};
        else
            rejoin_target = RejoinTarget{std::string(trim_white_space(front_end->join_target)), false};
    }
    local_slot = session->borrow()->local_slot();
    clocks.net_tick = 0;
    resyncing = false;
    match_session = std::move(session);
    const bool started = answer == net::AdoptAnswer::MatchStarted;
    // A started match needs its clock now, and the raised menu flag stops match_starting from
    // requesting the level again. For a join in progress both are cleared, and late_joiner_arms
    // sets the clock later.
    start_match_clock = started;
    close_menu_for_match = started;
    diag_text(started ? "[net] adopted the lobby's session for the match\n"
                      : "[net] adopted the lobby's session for a join in progress\n");
}

void App::send_desync_request(const DesyncRequest& request) {
    if (!match_session) return;
    // The borrow lasts until return, so a caller must not hold one on the same session.
    auto s = match_session->borrow_mut();
    if (s->has_left()) return;
    if (request.kind == DesyncRequest::Kind::Components)
        s->broadcast(net::ComponentHashMessage{request.tick, request.hashes});
    else
        s->broadcast(net::HashDetailMessage{request.items, request.tick, request.component});
}

}  // namespace gw::app

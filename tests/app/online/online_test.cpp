// Online play in the game window against a scripted session: the front end's
// network interface, the hand-over of the lobby's session, every event of the
// match with its line, the debriefing wait, late joins and their arming, the
// hash reports, and a borrow kept across a session call.
#include "app/online/online.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "app/frame/level_audio.hpp"
#include "support/app/app_kit.hpp"
#include "support/net/loopback_kit.hpp"
#include "support/net/scripted_mp_net.hpp"
#include "support/net/scripted_session.hpp"

namespace gw::app {
namespace online_test {

using namespace std::chrono_literals;
using test::AppKit;
using test::ScriptedMpNet;
using test::ScriptedSession;

ui::MenuState page(ui::Page p) {
    ui::MenuState m;
    m.page = p;
    return m;
}

// An App whose sessions come from one scripted session; binds fail while
// `failing_binds` counts down.
struct OnlineKit {
    // The two callbacks capture this, so a kit must stay where it was built and must not be copied
    // or moved. The shared handle and the raw pointer name the same scripted session: the app
    // works through the first, the tests script and inspect it through the second.
    explicit OnlineKit(std::optional<test::RegressionLevel> level = test::mission_level()) : k(level) {
        auto [sh, raw] = ScriptedSession::make();
        shared = sh;
        s = raw;
        k.app.session_factory = [this](std::uint16_t port) -> std::expected<net::SharedSession, std::string> {
            // The port is recorded before the failure is decided, so bind_ports counts attempts
            // and not successes. Every successful bind hands out the same session, which lets the
            // tests compare handles for identity.
            bind_ports.push_back(port);
            if (failing_binds > 0) {
                --failing_binds;
                return std::unexpected(std::string("address in use"));
            }
            return shared;
        };
        k.app.mpnet_maker = [this](net::SharedSession over) -> std::unique_ptr<net::MpNet> {
            made_over.push_back(over);
            auto made = std::make_unique<ScriptedMpNet>();
            // Ownership passes to the caller with the return. The raw pointer stays usable only as
            // long as the front end keeps the interface.
            mpnet = made.get();
            return made;
        };
    }
    // The match session is the scripted one, its clock started now.
    void in_match() {
        // This puts the app straight into a match without going through the lobby hand-over, so
        // tests of match events do not depend on the adoption code.
        k.app.match_session = shared;
        k.app.clocks.match_clock_start = k.clock_now;
    }
    // The next step of the session queues these events; the update's step 10 handles them.
    std::string handle(std::vector<net::MpEvent> events) {
        // One group of events answers one step of the session. The returned text is everything
        // written to stderr during the call, so comparing it for equality also proves that no
        // other line was logged.
        s->pumps.push_back(std::move(events));
        testing::internal::CaptureStderr();
        online_match_events(k.app);
        return testing::internal::GetCapturedStderr();
    }
    std::string lobby_step() {
        testing::internal::CaptureStderr();
        online_lobby_step(k.app);
        return testing::internal::GetCapturedStderr();
    }

    AppKit k;
    net::SharedSession shared;
    ScriptedSession* s = nullptr;
    // Null until the app asks for an interface through mpnet_maker; not owned here.
    ScriptedMpNet* mpnet = nullptr;
    std::vector<std::uint16_t> bind_ports;
    std::vector<net::SharedSession> made_over;
    int failing_binds = 0;
};

// The interface is made on two pages only, and only while neither a lobby nor a match session
// exists. The count of binds separates not trying, 0 binds, from trying and failing, 1 bind with
// nothing made.
TEST(EnsureMpnet, AnInterfaceOnlyOnTheHostAndJoinPagesWithoutASession) {
    struct Row {
        const char* name;
        std::optional<ui::Page> shown;  // none: no front end
        bool lobby, match;
        int failing;
        std::size_t binds;
        bool made;
    };
    for (const Row& r : {
             Row{"host page", ui::Page::MpHost, false, false, 0, 1, true},
             Row{"join page", ui::Page::MpNetJoin, false, false, 0, 1, true},
             Row{"mode page", ui::Page::MpMode, false, false, 0, 0, false},
             Row{"no front end", std::nullopt, false, false, 0, 0, false},
             Row{"a lobby session already", ui::Page::MpHost, true, false, 0, 0, false},
             Row{"a match session", ui::Page::MpHost, false, true, 0, 0, false},
             Row{"the bind fails", ui::Page::MpHost, false, false, 1, 1, false},
         }) {
        SCOPED_TRACE(r.name);
        OnlineKit o;
        o.failing_binds = r.failing;
        if (r.shown) o.k.app.front_end.emplace(page(*r.shown));
        // This is a different session from the one the factory returns, so a preset session cannot
        // be mistaken for a newly bound one.
        auto [other, other_raw] = ScriptedSession::make();
        if (r.lobby) o.k.app.lobby_session = other;
        if (r.match) o.k.app.match_session = other;
        o.k.app.ensure_mpnet();
        EXPECT_EQ(o.bind_ports.size(), r.binds);
        // Port 0 leaves the choice of a free port to the system; the port that players connect to
        // is set later, when the host page starts hosting.
        for (const std::uint16_t port : o.bind_ports) EXPECT_EQ(port, 0u);
        EXPECT_EQ(o.made_over.size(), r.made ? 1u : 0u);
        if (r.made) {
            EXPECT_EQ(o.made_over[0], o.shared);
            EXPECT_EQ(o.k.app.lobby_session, o.shared);
            ASSERT_TRUE(o.k.app.front_end);
            EXPECT_EQ(o.k.app.front_end->mpnet.get(), o.mpnet);
        } else if (!r.lobby) {
            // A bind that fails or is never tried must leave no lobby session behind. Rows that
            // preset one are excluded, since theirs stays.
            EXPECT_FALSE(o.k.app.lobby_session);
        }
    }
}

TEST(EnsureMpnet, TheHostPageHostsThroughTheGamesInterfaceAndTheJoinPageJoinsIt) {
    // Both games as they run: real sessions on loopback, the interface the game makes.
    AppKit host(std::nullopt), joiner(std::nullopt);
    host.app.front_end.emplace(page(ui::Page::MpHost));
    host.app.ensure_mpnet();
    ui::MenuState& h = *host.app.front_end;
    ASSERT_TRUE(h.mpnet);
    const std::uint16_t port = test::free_loopback_port();
    // The page's port must be set before Accept, which starts the hosting with it. The joiner's
    // address below uses the same number.
    h.port = port;
    h.cursor = 1;
    host.app.menu_input(ui::MenuAction::Accept);
    EXPECT_EQ(h.hosting, 1);
    EXPECT_EQ(h.net_error, net::NET_STARTED);
    EXPECT_NE(ui::online_status_text(h), "Port already in use");
    EXPECT_EQ(h.mpnet->phase(), net::PHASE_HOSTING);

    joiner.app.front_end.emplace(page(ui::Page::MpNetJoin));
    joiner.app.ensure_mpnet();
    ui::MenuState& j = *joiner.app.front_end;
    ASSERT_TRUE(j.mpnet);
    j.cursor = 0;
    j.join_text = fmt::format("127.0.0.1:{}", port);
    joiner.app.menu_input(ui::MenuAction::Accept);
    EXPECT_EQ(j.net_error, net::NET_STARTED);
    // Both sides run on this one thread, so each round has to tick the host and the joiner, or the
    // handshake would stall. The loop stops as soon as the lobby page shows; after 3000 rounds of
    // at least 1 ms it gives up and the checks behind it report the failure.
    for (int i = 0; i < 3000 && j.page != ui::Page::MpOnlineLobby; ++i) {
        ui::menu_net_tick(h);
        ui::menu_net_tick(j);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(j.page, ui::Page::MpOnlineLobby);
    EXPECT_EQ(j.mpnet->own_slot(), 1);
    // The joiner reaching its lobby page does not prove that the host's roster already lists it,
    // so the host's view gets a wait of its own.
    for (int i = 0; i < 3000 && h.mpnet->roster().size() < 2; ++i) {
        ui::menu_net_tick(h);
        ui::menu_net_tick(j);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(h.mpnet->roster().size(), 2u);
    // The host's listing is its own game on its port.
    const std::optional<net::OwnLobbyEntry> listing = host.app.lobby_session->borrow()->own_lobby_entry();
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->port, port);
}

TEST(EnsureMpnet, AFailedBindIsTriedAgainOnTheNextMenuAction) {
    OnlineKit o;
    // The first menu action uses up the one failure and leaves no session, the second binds and
    // gets it, and the third finds it present. That makes two attempts in all.
    o.failing_binds = 1;
    o.k.app.front_end.emplace(page(ui::Page::MpHost));
    o.k.app.apply_menu_actions();
    EXPECT_FALSE(o.k.app.lobby_session);
    o.k.app.apply_menu_actions();
    EXPECT_EQ(o.bind_ports.size(), 2u);
    EXPECT_EQ(o.k.app.lobby_session, o.shared);
    // Once there is a lobby session, later actions make no other.
    o.k.app.apply_menu_actions();
    EXPECT_EQ(o.bind_ports.size(), 2u);
}

TEST(AdoptLobbySession, EachAnswerWithHostingAndJoiningFrontEnds) {
    struct Row {
        const char* name;
        net::AdoptAnswer answer;
        bool hosting;
        std::optional<RejoinTarget> target;
        bool clock_and_close;
        std::string line;
    };
    // A started match sets the match clock going and asks for the menu to close. A join in
    // progress takes over the session but does neither, because its replay has to come first.
    const auto started = net::AdoptAnswer::MatchStarted, joining = net::AdoptAnswer::JoinInProgress;
    for (const Row& r : {
             Row{"no match yet", net::AdoptAnswer::Nothing, true, std::nullopt, false, ""},
             Row{"started, hosting", started, true, RejoinTarget{"7777", true}, true,
                 "[net] adopted the lobby's session for the match\n"},
             Row{"started, joining", started, false, RejoinTarget{"10.0.0.2:27420", false}, true,
                 "[net] adopted the lobby's session for the match\n"},
             Row{"join in progress, hosting", joining, true, RejoinTarget{"7777", true}, false,
                 "[net] adopted the lobby's session for a join in progress\n"},
             Row{"join in progress, joining", joining, false, RejoinTarget{"10.0.0.2:27420", false}, false,
                 "[net] adopted the lobby's session for a join in progress\n"},
         }) {
        SCOPED_TRACE(r.name);
        OnlineKit o;
        ui::MenuState& m = o.k.app.front_end.emplace(page(ui::Page::MpLobby));
        m.hosting = r.hosting;
        m.port = 7777;
        // The blanks, tab and newline around the address must be gone in the rejoin target. A
        // hosting front end ignores this text and uses its port, 7777, instead.
        m.join_target = " \t10.0.0.2:27420 \n";
        auto net = std::make_unique<ScriptedMpNet>();
        net->answer = r.answer;
        // The front end takes the interface over in the next step, so this pointer is the only way
        // left to read which session it was asked about.
        ScriptedMpNet* asked = net.get();
        m.mpnet = std::move(net);
        o.k.app.lobby_session = o.shared;
        o.s->slot = 3;
        // The tick and the resync flag get stale values here, so the zero and the false expected
        // after the adoption can only come from a reset.
        o.k.app.clocks.net_tick = 50;
        o.k.app.resyncing = true;
        // The flag starts as the opposite of what an adoption is expected to leave, so both
        // outcomes need an actual write to pass.
        o.k.app.close_menu_for_match = !r.clock_and_close;
        testing::internal::CaptureStderr();
        o.k.app.adopt_lobby_session();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.line);
        ASSERT_EQ(asked->adopt_asked.size(), 1u);
        EXPECT_EQ(asked->adopt_asked[0], o.shared);
        EXPECT_EQ(o.k.app.rejoin_target, r.target);
        // Without a match the session stays with the lobby and no rejoin target is set, so the
        // question can be asked again later.
        if (r.answer == net::AdoptAnswer::Nothing) {
            EXPECT_EQ(o.k.app.lobby_session, o.shared);
            EXPECT_FALSE(o.k.app.match_session);
            continue;
        }
        EXPECT_FALSE(o.k.app.lobby_session);
        EXPECT_EQ(o.k.app.match_session, o.shared);
        EXPECT_EQ(o.k.app.local_slot, 3u);
        EXPECT_EQ(o.k.app.clocks.net_tick, 0u);
        EXPECT_FALSE(o.k.app.resyncing);
        EXPECT_EQ(o.k.app.start_match_clock, r.clock_and_close);
        EXPECT_EQ(o.k.app.close_menu_for_match, r.clock_and_close);
    }
}

TEST(AdoptLobbySession, AnEndedMatchIsDroppedOnlyOnTheOnlinePages) {
    struct Row {
        ui::Page shown;
        bool ended;
        bool dropped;
    };
    // Two conditions must hold together: the match has ended and one of the online pages is shown.
    // An ended match under the pause page or the debriefing is kept, and so is a running one on
    // the host page.
    for (const Row& r : {Row{ui::Page::MpMode, true, true}, Row{ui::Page::MpHost, true, true},
                         Row{ui::Page::MpNetJoin, true, true}, Row{ui::Page::Pause, true, false},
                         Row{ui::Page::MpDebriefing, true, false}, Row{ui::Page::MpHost, false, false}}) {
        SCOPED_TRACE(static_cast<int>(r.shown));
        OnlineKit o;
        o.k.app.front_end.emplace(page(r.shown));
        o.in_match();
        o.s->has_ended = r.ended;
        // These three belong to the late join of the old match. They go together with the session,
        // or the next match would start with another match's slot and tick.
        o.k.app.late_join = 2;
        o.k.app.join_arm = JoinArm{2, 40};
        o.k.app.handover_record.emplace();
        o.k.app.adopt_lobby_session();
        EXPECT_EQ(!o.k.app.match_session, r.dropped);
        EXPECT_EQ(!o.k.app.late_join, r.dropped);
        EXPECT_EQ(!o.k.app.join_arm, r.dropped);
        EXPECT_EQ(!o.k.app.handover_record, r.dropped);
    }
}

TEST(OnlineLobbyStep, ALobbySessionIsPumpedOnTheDebriefingAndLeftOffTheOnlinePages) {
    struct Row {
        std::optional<ui::Page> shown;
        std::uint32_t steps, left;
        bool kept;
    };
    // Three outcomes are told apart: the debriefing steps the session once and keeps it, the host
    // page keeps it without a step from here, and the pause page or no front end at all leaves it
    // once and lets it go.
    for (const Row& r : {Row{ui::Page::MpDebriefing, 1, 0, true}, Row{ui::Page::MpHost, 0, 0, true},
                         Row{ui::Page::Pause, 0, 1, false}, Row{std::nullopt, 0, 1, false}}) {
        SCOPED_TRACE(r.shown ? static_cast<int>(*r.shown) : -1);
        OnlineKit o;
        if (r.shown) o.k.app.front_end.emplace(page(*r.shown));
        o.k.app.lobby_session = o.shared;
        o.lobby_step();
        EXPECT_EQ(o.s->steps, r.steps);
        EXPECT_EQ(o.s->left, r.left);
        EXPECT_EQ(o.k.app.lobby_session != nullptr, r.kept);
    }
}

TEST(OnlineLobbyStep, AFrontEndMovieOutsideTheFrontEndLevelDropsTheSoundSystem) {
    struct Row {
        const char* name;
        std::uint32_t level;
        std::vector<std::uint8_t> stack;
        bool dropped;
    };
    for (const Row& r : {Row{"movie over a game level", 0x07000001, {3, ui::MOVIE_STATE}, true},
                         Row{"movie over the front-end level", ui::FRONT_END_LEVEL, {3, ui::MOVIE_STATE}, false},
                         Row{"a page over a game level", 0x07000001, {3}, false}}) {
        SCOPED_TRACE(r.name);
        OnlineKit o;
        LevelAudio audio;
        audio.sound_system = audio::SoundSystem::create();
        o.k.app.scene->game_audio = &audio;
        o.k.app.level_id = r.level;
        // The last entry of the stack is the state on top. A movie there drops the sound only
        // while another level than the front end's own is loaded.
        o.k.app.front_end.emplace(page(ui::Page::Start)).flow.states = r.stack;
        o.lobby_step();
        EXPECT_EQ(!audio.sound_system, r.dropped);
        // The audio object is declared after the kit and therefore destroyed before it. Clearing
        // the pointer keeps the scene from referring to a dead object while the kit is torn down.
        o.k.app.scene->game_audio = nullptr;
    }
}

mp::MatchStart start_of(std::uint32_t arena, std::uint32_t humans, std::uint32_t seed) {
    mp::MatchStart s;
    s.arena = arena;
    s.humans = humans;
    s.match_seed = seed;
    return s;
}

TEST(OnlineMatchEvents, EachEventWithItsLine) {
    using Check = std::function<void(OnlineKit&)>;
    struct Row {
        const char* name;
        net::MpEvent event;
        std::string line;
        Check check;
    };
    const Check nothing = [](OnlineKit&) {};
    // Lines about a player count from one, so slot 4 reads as player 5, while lines about agents
    // and slots give the slot itself. The last two hand-over rows cover the limits: slots end at
    // 15, and a hand-over at tick 4294967295 has no successor because adding one would wrap to 0.
    const std::vector<Row> rows = {
        {"agent joined", net::AgentJoined{2}, "[net] agent 2 joined\n",
         [](OnlineKit& o) { EXPECT_TRUE(o.s->started.empty()); }},
        {"player left", net::PlayerGone{4, net::GoneHow::Left},
         "[net] player 5 left \u2014 the match runs on with NEUTRAL inputs\n", nothing},
        {"player timed out", net::PlayerGone{0, net::GoneHow::TimedOut},
         "[net] player 1 timed out \u2014 the match runs on with NEUTRAL inputs\n", nothing},
        {"state desync", net::StateDesync{30, 0x1, 0xABC, 2},
         "[net] state desync at tick 30: local 0000000000000001 remote 0000000000000abc \u2014 resyncing (the "
         "diverged machine replays the host's log)\n",
         [](OnlineKit& o) {
             EXPECT_TRUE(o.k.app.resyncing);
             EXPECT_EQ(o.k.app.reports.desync_tick(), 30u);
             EXPECT_EQ(o.k.app.desync.pending_tick, 30u);
             EXPECT_EQ(o.k.app.desync.peer_slot, 2u);
             // The exchange starts at once; the report waits for the resync's outcome.
             EXPECT_FALSE(o.k.app.desync.unrepaired_since);
             // Exactly one message goes out, our component hashes of tick 30. The value 36 is the
             // tick plus 6 from the rows filled in below, which proves that the row of tick 30 was
             // sent and not a neighbour's.
             ASSERT_EQ(o.s->sent.size(), 1u);
             const auto& c = std::get<net::ComponentHashMessage>(o.s->sent[0]);
             EXPECT_EQ(c.tick, 30u);
             EXPECT_EQ(c.hashes[6], 36u);
         }},
        {"desync detected", net::DesyncDetected{31}, "",
         [](OnlineKit& o) {
             EXPECT_EQ(o.k.app.desync.pending_tick, 31u);
             // This event also marks the tick for comparison, but unlike the state desync it
             // starts the time without a repair at once and logs nothing.
             EXPECT_EQ(o.k.app.desync.unrepaired_since, o.k.clock_now);
         }},
        {"lost connection", net::LostConnection{}, "[net] Lost the connection to the host\n",
         [](OnlineKit& o) {
             // The kit begins without a front end, so the event itself has to open one, or there
             // would be nowhere to show the notice.
             ASSERT_TRUE(o.k.app.front_end);
             EXPECT_EQ(o.k.app.front_end->notice.value_or(""), "Lost the connection to the host");
             // The match is left and gone.
             EXPECT_EQ(o.s->left, 1u);
             EXPECT_FALSE(o.k.app.match_session);
         }},
        {"host left", net::HostLeft{}, "[net] The host left the match\n",
         [](OnlineKit& o) {
             ASSERT_TRUE(o.k.app.front_end);
             EXPECT_EQ(o.k.app.front_end->notice.value_or(""), "The host left the match");
             // The match is left and gone.
             EXPECT_EQ(o.s->left, 1u);
             EXPECT_FALSE(o.k.app.match_session);
         }},
        {"refused", net::Refused{}, "[net] Refused: a different build or the match is full\n",
         [](OnlineKit& o) {
             ASSERT_TRUE(o.k.app.front_end);
             EXPECT_EQ(o.k.app.front_end->notice.value_or(""), "Refused: a different build or the match is full");
             // The match is left and gone.
             EXPECT_EQ(o.s->left, 1u);
             EXPECT_FALSE(o.k.app.match_session);
         }},
        {"serving the run log", net::ServingRunLog{3}, "[net] late join: serving the run log to slot 3\n", nothing},
        {"late joiner arms", net::LateJoinerArms{2, 100}, "[net] late join: slot 2 arms at tick 100\n",
         [](OnlineKit& o) {
             // The arm is recorded for any valid slot, since every machine has to bring the joiner
             // in at the same tick. Only the joiner itself changes its pacing.
             EXPECT_EQ(o.k.app.join_arm, (JoinArm{2, 100}));
             // Another machine's slot: the pacing stays.
             EXPECT_EQ(o.k.app.clocks.match_clock_start, o.k.clock_now - 10s);
         }},
        {"debriefing outside the wait", net::DebriefingReached{1, 50, 7}, "", nothing},
        // Slots from other machines above 15 are never used.
        {"agent in slot 200", net::AgentJoined{200},
         "[net] dropped the agent-joined event of slot 200 (slots are 0..15)\n",
         [](OnlineKit& o) { EXPECT_TRUE(o.s->started.empty()); }},
        {"player gone in slot 200", net::PlayerGone{200, net::GoneHow::Left},
         "[net] dropped the player-gone event of slot 200 (slots are 0..15)\n", nothing},
        {"run log to slot 200", net::ServingRunLog{200},
         "[net] dropped the serving-run-log event of slot 200 (slots are 0..15)\n", nothing},
        {"arm of slot 200", net::LateJoinerArms{200, 100},
         "[net] dropped the late-joiner-arms event of slot 200 (slots are 0..15)\n",
         [](OnlineKit& o) { EXPECT_FALSE(o.k.app.join_arm); }},
        {"hand-over to slot 200", net::LateJoinHandover{200, 40, start_of(0x07000023, 2, 1), {}, {}, 0, 0},
         "[net] dropped the late-join hand-over event of slot 200 (slots are 0..15)\n",
         [](OnlineKit& o) { EXPECT_FALSE(o.k.app.handover_record); }},
        {"hand-over at the last tick", net::LateJoinHandover{2, 0xFFFFFFFF, start_of(0x07000023, 2, 1), {}, {}, 0, 0},
         "[net] dropped a late-join hand-over at tick 4294967295 (no tick follows it)\n",
         [](OnlineKit& o) { EXPECT_FALSE(o.k.app.handover_record); }},
        {"debriefing of slot 200", net::DebriefingReached{200, 50, 7}, "", nothing},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        OnlineKit o;
        o.in_match();
        // The match clock is set 10 seconds into the past so that a restart of the clock would
        // differ from the value left alone.
        o.k.app.clocks.match_clock_start = o.k.clock_now - 10s;
        // With no pending match, the agent-joined row shows the bare event; a pending one would
        // make it start the match as well.
        o.k.app.pending_match_start.reset();
        for (std::uint32_t t = 28; t <= 32; ++t) {
            // Each row carries its own tick plus 6 in the last hash, which makes the five rows
            // distinguishable when one of them is sent.
            HashRow e{t, {}};
            e.hashes[6] = t + 6;
            o.k.app.desync.rows.push_back(e);
        }
        EXPECT_EQ(o.handle({r.event}), r.line);
        // One call steps the session once and takes its events once, for dropped events too.
        EXPECT_EQ(o.s->steps, 1u);
        EXPECT_EQ(o.s->taken, 1u);
        r.check(o);
    }
}

TEST(OnlineMatchEvents, OnlyTheFirstMessagesOfTheDifferingPeerAreTaken) {
    OnlineKit o;
    o.in_match();
    DesyncCheck& c = o.k.app.desync;
    c.rows.push_back(HashRow{12, {1, 2, 3, 4, 5, 6, 7}});
    // Only component 1 has items here, 5 and 6, because it is the one that will turn out to differ
    // at tick 12.
    c.details.push_back(HashDetail{12, {{{1}, {5, 6}, {}, {}, {}, {}, {}}}});
    // Slot 3 speaks before the session names slot 2 as the one that differs.
    o.handle({net::HashComponentsReceived{{12, {8, 8, 8, 8, 8, 8, 8}}, 3}});
    // As long as no slot is named as the differing one, the first sender's hashes are held
    // provisionally, together with its slot. The desync event for slot 2 then has to displace
    // them.
    EXPECT_EQ(c.peer_components, (PeerComponents{12, {8, 8, 8, 8, 8, 8, 8}, 3}));
    const net::ComponentHashMessage first{12, {1, 9, 3, 4, 5, 6, 7}};
    // The order inside this group matters. The desync names slot 2, so slot 3's messages are
    // passed over, and of slot 2's messages the first of each kind counts: the empty components
    // and the items 5, 9 come too late.
    o.handle({net::StateDesync{12, 1, 2, 2}, net::HashComponentsReceived{{12, {9, 9, 9, 9, 9, 9, 9}}, 3},
              net::HashComponentsReceived{first, 2}, net::HashComponentsReceived{{12, {}}, 2},
              net::HashDetailReceived{{{5, 7}, 12, 1}, 3}, net::HashDetailReceived{{{5, 8}, 12, 1}, 2},
              net::HashDetailReceived{{{5, 9}, 12, 1}, 2}});
    EXPECT_EQ(c.peer_components, (PeerComponents{12, first.hashes, 2}));
    // The items 5, 7 and 5, 9 would also differ at index 1, so the result alone could not tell
    // whose detail was used; the stored detail can.
    EXPECT_EQ(c.peer_detail, (PeerDetail{1, 12, {5, 8}, 2}));
    ASSERT_TRUE(c.result);
    // Our components 1, 2, 3 against the peer's 1, 9, 3 differ first at index 1. Within it, our
    // items 5, 6 against 5, 8 again differ first at index 1.
    EXPECT_EQ(c.result->component, 1u);
    EXPECT_EQ(c.result->item, 1u);
    // Our components once, then our items of the first differing component once.
    ASSERT_EQ(o.s->sent.size(), 2u);
    EXPECT_EQ(std::get<net::ComponentHashMessage>(o.s->sent[0]), (net::ComponentHashMessage{12, {1, 2, 3, 4, 5, 6, 7}}));
    // The items can only be sent after the peer's components have arrived, because these decide
    // which component to open up. Repeated messages must not trigger it again.
    EXPECT_EQ(std::get<net::HashDetailMessage>(o.s->sent[1]), (net::HashDetailMessage{{5, 6}, 12, 1}));
}

TEST(OnlineMatchEvents, AnAgentStartsTheHostsPendingMatch) {
    OnlineKit o;
    o.in_match();
    mp::MatchStart pending;
    pending.arena = 0x07000024;
    pending.match_seed = 77;
    o.k.app.pending_match_start = pending;
    o.handle({net::AgentJoined{2}});
    EXPECT_FALSE(o.k.app.pending_match_start);
    ASSERT_EQ(o.s->started.size(), 1u);
    const mp::MatchStart* sent = &o.s->started[0];
    // The test leaves the number of humans in the pending start at its default. The start that
    // goes out says 3 once the agent in slot 2 has joined.
    EXPECT_EQ(sent->humans, 3u);
    EXPECT_EQ(sent->match_seed, 77u);
    EXPECT_EQ(o.k.app.pending_level, 0x07000024u);
    // The host loads the very setup it sent, not the pending one, so that all machines build the
    // match from equal data.
    EXPECT_EQ(o.k.app.mp_setup, *sent);
    EXPECT_TRUE(o.k.app.start_match_clock);
    // A second agent finds no pending match.
    o.handle({net::AgentJoined{3}});
    EXPECT_EQ(o.s->started.size(), 1u);
}

TEST(OnlineMatchEvents, TheMatchStartResetsTheBookkeepingAndLoadsUnlessTheMenuClosesForIt) {
    for (const bool close_menu : {false, true}) {
        SCOPED_TRACE(close_menu);
        OnlineKit o;
        o.in_match();
        o.k.app.front_end.emplace(page(ui::Page::MpLobby));
        o.s->slot = 5;
        // With this flag set, the menu's closing takes care of the loading. The event then still
        // resets the bookkeeping but must not queue the level a second time.
        o.k.app.close_menu_for_match = close_menu;
        // The desync state is filled with leftovers in several fields, and the comparison with a
        // default DesyncCheck afterwards catches any that survives the start.
        o.k.app.desync.peer_components = PeerComponents{};
        o.k.app.desync.pending_tick = 3;
        o.k.app.resyncing = true;
        o.k.app.desync.rows.push_back(HashRow{});
        o.k.app.desync.details.push_back(HashDetail{});
        const std::string line = o.handle({net::MatchStarting{start_of(0x07000023, 4, 0x9E3779B1)}});
        EXPECT_EQ(line, "[net] match starting: arena 07000023, 4 humans, seed 0x9e3779b1\n");
        EXPECT_FALSE(o.k.app.resyncing);
        EXPECT_EQ(o.k.app.desync, DesyncCheck{});
        EXPECT_EQ(o.k.app.local_slot, 5u);
        // The flag is spent by the event in both cases, so it cannot suppress the loading of a
        // later match.
        EXPECT_FALSE(o.k.app.close_menu_for_match);
        EXPECT_TRUE(o.k.app.front_end->match_started);
        EXPECT_EQ(o.k.app.pending_level.has_value(), !close_menu);
        EXPECT_EQ(o.k.app.mp_setup.has_value(), !close_menu);
        EXPECT_EQ(o.k.app.start_match_clock, !close_menu);
        if (!close_menu) {
            EXPECT_EQ(o.k.app.mp_setup->arena, 0x07000023u);
        }
    }
}

// A late joiner's replay as the fake loader gives it.
struct FakeReplay {
    // OneTickEarly differs from Verified only in the tick reached; its hash still claims to match.
    // Error gives no level at all.
    enum class Outcome { Verified, OneTickEarly, Error } outcome;
    std::vector<LateJoinRequest> asked;
};

// The hand-over runs the loader inside the event handling, so the outcome is settled when handle
// returns. Success swaps in the loaded level and continues on the following tick; either failure
// gives the slot back and returns to the menu with a notice.
TEST(LateJoin, TheReplayIsInstalledOnlyWhenItEndsOnTheHandoverTickWithTheHash) {
    struct Row {
        FakeReplay::Outcome outcome;
        std::string last_line;
        std::string notice;
    };
    using O = FakeReplay::Outcome;
    for (const Row& r : {
             Row{O::Verified, "[net] late join: replay verified at tick 40\n", ""},
             Row{O::OneTickEarly, "[net] late join: replay hash mismatch at tick 40 \u2014 refusing\n",
                 "The join could not be verified against the match state"},
             Row{O::Error, "[net] late join: replay failed: the log is cut short\n",
                 "The join failed: the log is cut short"},
         }) {
        SCOPED_TRACE(r.last_line);
        OnlineKit o(test::match_arena());
        o.in_match();
        o.k.app.front_end.emplace(page(ui::Page::MpLobby));
        o.k.app.image_path = "/discs/game.iso";
        FakeReplay replay{r.outcome, {}};
        o.k.app.late_join_loader = [&replay](const LateJoinRequest& req) -> std::expected<LateJoinLoaded, std::string> {
            replay.asked.push_back(req);
            if (replay.outcome == O::Error) return std::unexpected(std::string("the log is cut short"));
            LateJoinLoaded loaded;
            loaded.level.scene = test::build_regression_match(test::match_arena());
            // The early replay stops at tick 39 instead of 40 while hash_matches stays true, so a
            // check of the hash alone would wrongly let it through.
            loaded.reached_tick = replay.outcome == O::Verified ? req.tick : req.tick - 1;
            loaded.hash_matches = true;
            return loaded;
        };
        std::vector<net::TickRow> rows(2);
        // One field differs from its default, so the comparison of the rows further down would
        // notice empty rows being handed on.
        rows[1][3].word_a = 7;
        // Only the join inside the replayed ticks 39..40 reaches the replay, as its row index.
        const std::vector<net::CatchUpEntry> joins{{1, 30}, {4, 40}, {5, 41}};
        const std::string lines =
            o.handle({net::LateJoinHandover{2, 40, start_of(0x07000024, 3, 9), rows, joins, 39, 0xFEED}});
        // The count in the log is the hand-over tick plus one, ticks 0 to 40, although the message
        // carries rows for only two of them. Searching backwards from position 0 makes this a test
        // for the beginning of the text.
        EXPECT_EQ(lines.rfind("[net] late join: slot 2 handover, replaying 41 ticks from the host's log\n", 0), 0u)
            << lines;
        // A failed join goes back to the lobby with its notice last.
        EXPECT_TRUE(lines.ends_with(r.notice.empty() ? r.last_line : r.last_line + "[net] " + r.notice + "\n")) << lines;
        ASSERT_EQ(replay.asked.size(), 1u);
        const LateJoinRequest& req = replay.asked[0];
        EXPECT_EQ(req.image, "/discs/game.iso");
        EXPECT_EQ(req.setup.arena, 0x07000024u);
        EXPECT_EQ(req.rows, rows);
        // The row index is the join's tick minus the base tick: 40 - 39 = 1 for slot 4. The join
        // at 30 lies before the first row and the one at 41 behind the last, so neither has a row
        // to belong to.
        EXPECT_EQ(req.joins, (std::vector<JoinEvent>{{4, 1}}));
        EXPECT_EQ(req.base_tick, 39u);
        EXPECT_EQ(req.slot, 2u);
        EXPECT_EQ(req.tick, 40u);
        EXPECT_EQ(req.expected_hash, 0xFEEDu);
        if (r.outcome == O::Verified) {
            ASSERT_TRUE(o.k.app.handover_record);
            EXPECT_EQ(o.k.app.handover_record->tick, 40u);
            EXPECT_EQ(o.k.app.handover_record->slot, 2u);
            // A verified replay sends nothing during the hand-over itself; only a failed one has a
            // message to send at this point.
            EXPECT_TRUE(o.s->sent.empty());
            // Tick 40 is already contained in the replayed state, so play goes on with 41.
            // Continuing at 40 would simulate that tick twice.
            EXPECT_EQ(o.k.app.clocks.net_tick, 41u);
            EXPECT_EQ(o.k.app.late_join, 2u);
            EXPECT_EQ(o.k.app.level_id, 0x07000024u);
            EXPECT_FALSE(o.k.app.front_end);
        } else {
            // The failed join gives the slot up, with its reason, and asks for no join tick.
            EXPECT_EQ(o.s->pending_joins_cleared, 1u);
            // A mismatch and a loader error both leave with the same reason code; only the notice
            // on screen tells them apart.
            EXPECT_EQ(o.s->sent, (std::vector<net::Message>{
                                     net::LeaveMessage{2, static_cast<std::uint8_t>(net::DropReason::JoinVerifyFailed)}}));
            EXPECT_FALSE(o.k.app.late_join);
            ASSERT_TRUE(o.k.app.front_end);
            EXPECT_EQ(o.k.app.front_end->notice.value_or(""), r.notice);
        }
    }
}

// With no loader set, the app takes its own path to the disc image. The file does not exist, so
// the test needs no game data and checks that the load error reaches the log inside the replay's
// failure line.
TEST(LateJoin, WithoutAFakeLoaderTheArenaIsLoadedFromTheDisc) {
    OnlineKit o;
    o.in_match();
    o.k.app.image_path = "/no/such/disc.iso";
    const std::string lines = o.handle({net::LateJoinHandover{1, 10, start_of(0x07000023, 2, 1), {}, {}, 0, 0}});
    EXPECT_NE(lines.find("[net] late join: replay failed: late join: the arena load failed: "), std::string::npos)
        << lines;
}

TEST(LateJoin, TheJoinersPacingStartsNinetyTicksBeforeItsArmTickAndNeverBelowZero) {
    // For tick 200 the start is 110 ticks ahead, 200 - 90, which at 60 ticks a second puts the
    // clock's start about 1.83 seconds into the past. For tick 60 the difference would be -30, so
    // it is held at zero and the clock starts now.
    for (const auto& [tick, lead] : {std::pair{60u, 0.0}, std::pair{200u, 110.0 / 60.0}}) {
        SCOPED_TRACE(tick);
        OnlineKit o;
        o.in_match();
        // The armed slot has to equal our own late-join slot for the pacing to change; another
        // machine's arm leaves it as it was.
        o.k.app.late_join = 2;
        // A fraction of a tick left over from before would shift the new pacing, hence the check
        // that it ends at zero.
        o.k.app.clocks.net_pacing_carry = 0.75;
        o.handle({net::LateJoinerArms{2, tick}});
        const auto want =
            o.k.clock_now - std::chrono::duration_cast<Instant::duration>(std::chrono::duration<double>(lead));
        EXPECT_EQ(o.k.app.clocks.match_clock_start, want);
        EXPECT_EQ(o.k.app.clocks.net_pacing_carry, 0.0);
    }
}

TEST(LateJoin, TheArmedSlotEntersTheMatchAtItsTick) {
    for (const bool ours : {false, true}) {
        SCOPED_TRACE(ours);
        OnlineKit o(test::match_arena());
        o.in_match();
        sim::Sim& sim = o.k.sim();
        const std::uint8_t slot = 1;
        // The slot is emptied first, so a body found there later can only come from the arming.
        sim.slots[slot].body.reset();
        if (ours) o.k.app.late_join = slot;
        o.k.app.join_arm = JoinArm{slot, 2};
        testing::internal::CaptureStderr();
        // These two frames play ticks 0 and 1, before the arm tick, and the slot must still be
        // empty. The third frame plays tick 2, brings the body in and leaves the tick counter at
        // 3.
        for (int f = 0; f < 2; ++f) o.k.frame(1.0f / 60.0f);
        EXPECT_FALSE(sim.slots[slot].body);
        o.k.frame(1.0f / 60.0f);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(o.k.app.clocks.net_tick, 3u);
        if (ours) {
            // The joiner plays the slot from then on: its body is the local one.
            EXPECT_EQ(o.k.app.local_slot, slot);
            EXPECT_TRUE(sim.local_slot.body);
            EXPECT_NE(err.find("[net] late join: playing slot 1 from tick 2\n"), std::string::npos) << err;
        } else {
            EXPECT_TRUE(sim.slots[slot].body);
            EXPECT_EQ(o.k.app.local_slot, 0u);
            // The health is checked as well because the slot had no body until now and must not
            // enter with whatever value it held before.
            EXPECT_EQ(sim.slot_health[slot], 100.0f);  // a joiner's health
        }
    }
}

TEST(SendDesyncRequest, EachKindAsItsMessageAndNothingOnceTheSessionEnded) {
    const DesyncRequest components{DesyncRequest::Kind::Components, 9, {1, 2, 3, 4, 5, 6, 7}, 0, {}};
    const DesyncRequest detail{DesyncRequest::Kind::Detail, 9, {}, 4, {11, 12}};
    // An ended session still hangs in the app, so its presence alone is not enough: the sending
    // also has to ask whether the match is over.
    for (const bool ended : {false, true}) {
        OnlineKit o;
        o.in_match();
        o.s->has_ended = ended;
        o.k.app.send_desync_request(components);
        o.k.app.send_desync_request(detail);
        if (ended) {
            EXPECT_TRUE(o.s->sent.empty());
            continue;
        }
        ASSERT_EQ(o.s->sent.size(), 2u);
        EXPECT_EQ(std::get<net::ComponentHashMessage>(o.s->sent[0]),
                  (net::ComponentHashMessage{9, {1, 2, 3, 4, 5, 6, 7}}));
        EXPECT_EQ(std::get<net::HashDetailMessage>(o.s->sent[1]), (net::HashDetailMessage{{11, 12}, 9, 4}));
        // The borrow taken for sending must be given back before the call returns, or the next
        // exclusive use of the session would stop the process.
        EXPECT_FALSE(o.shared->borrowed());
    }
    OnlineKit none;
    none.k.app.send_desync_request(components);  // no match: nothing to send to
    EXPECT_TRUE(none.s->sent.empty());
}

TEST(DebriefWait, TheWaitEndsWhenEveryPeerArrivedOrLeftOrAtTheDeadline) {
    using Events = std::vector<net::MpEvent>;
    struct Row {
        const char* name;
        // The position in the list is the frame, and the clock moves on one second after each
        // frame that leaves the wait open. Frames past the end of the list bring no events.
        std::vector<Events> frames;  // one group of events per frame, a second apart
        std::size_t done_at;         // the frame the hand-over completes in
        std::string ending;
        std::string notice;
    };
    const std::uint64_t ours = 0x55;
    const net::DebriefingReached one{1, 900, ours}, two{2, 901, ours};
    const std::string agree1 = "[net] slot 1 reached its debriefing at tick 900 \u2014 the boards agree\n";
    const std::string agree2 = "[net] slot 2 reached its debriefing at tick 901 \u2014 the boards agree\n";
    // Slots 1 and 2 are awaited. A player who leaves counts as settled just as one who arrives, so
    // a departure in frame 0 and an arrival in frame 1 end the wait in frame 1. Slot 1 arriving
    // twice still leaves slot 2 open, and only the deadline in frame 15 ends that wait.
    for (const Row& r : {
             Row{"all reached",
                 {{one, two}},
                 0,
                 agree1 + agree2 +
                     "[net] the match's end handover complete (all peers "
                     "at their debriefing)\n",
                 ""},
             Row{"one timed out",
                 {{net::PlayerGone{2, net::GoneHow::TimedOut}}, {one}},
                 1,
                 agree1 + "[net] the match's end handover complete (all peers at their debriefing)\n",
                 "Player 3 left the match."},
             Row{"duplicates count once",
                 {{one, one}},
                 15,
                 "[net] the match's end handover complete (all peers at their debriefing; the wait timed out)\n",
                 ""},
             Row{"a board differs",
                 {{one, net::DebriefingReached{2, 901, 0x66}}},
                 0,
                 "[net] slot 2 reached its debriefing at tick 901 \u2014 its board differs from ours\n[net] the "
                 "match's end handover complete (all peers at their debriefing; a board differed)\n",
                 "A player's debriefing board differs from yours."},
             Row{"nobody arrives",
                 {},
                 15,
                 "[net] the match's end handover complete (all peers at their debriefing; the wait timed out)\n",
                 ""},
         }) {
        SCOPED_TRACE(r.name);
        OnlineKit o;
        o.in_match();
        o.k.app.front_end.emplace(page(ui::Page::MpDebriefing));
        // Lobby and match refer to the same session here, so the end of the wait has to release
        // both handles.
        o.k.app.lobby_session = o.shared;
        o.s->made_by_lobby = true;
        o.k.app.debrief_wait = DebriefWait{{1, 2}, {}, {}, o.k.clock_now + DEBRIEF_WAIT, ours, false};
        for (const Events& e : r.frames) o.s->pumps.push_back(e);
        std::string last;
        std::size_t frame = 0;
        // The bound of 16 lies one frame beyond the deadline. A wait that never ended would leave
        // the loop with frame at 17, and the index 16 computed below matches no row.
        for (; frame <= 16 && o.k.app.debrief_wait; ++frame) {
            last = o.lobby_step();
            if (o.k.app.debrief_wait) o.k.clock_now += 1s;
        }
        EXPECT_EQ(frame - 1, r.done_at);
        EXPECT_TRUE(last.ends_with(r.ending)) << last;
        EXPECT_FALSE(o.k.app.match_session);
        EXPECT_FALSE(o.k.app.lobby_session);
        EXPECT_TRUE(o.s->is_closing);
        // Joins still queued are cleared once at the end, so none of them is carried past the
        // match.
        EXPECT_EQ(o.s->pending_joins_cleared, 1u);
        EXPECT_EQ(o.k.app.front_end->notice.value_or(""), r.notice);
        EXPECT_FALSE(o.shared->borrowed());
    }
}

TEST(DebriefWait, ASessionTheLobbyDidNotMakeIsNotClosed) {
    OnlineKit o;
    o.in_match();
    // No peers are awaited, so the very first step completes the wait long before the deadline.
    // The session was not marked as made by the lobby, so the app lets go of it without closing
    // it, unlike in the test above.
    o.k.app.debrief_wait = DebriefWait{{}, {}, {}, o.k.clock_now + DEBRIEF_WAIT, 0, false};
    o.lobby_step();
    EXPECT_FALSE(o.k.app.match_session);
    EXPECT_FALSE(o.s->is_closing);
}

TEST(OnlineMatchEventsDeathTest, ABorrowKeptAcrossTheStepStopsTheProcessNamingBothPlaces) {
    // In this style the test program is started again for the child process and runs this test up
    // to the statement, which avoids forking while other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    OnlineKit o;
    o.in_match();
    // The shared borrow is still held when the step asks for an exclusive one. The message has to
    // name both source places, the new borrow first and then the one being held, so the pattern
    // accepts any line number but insists on the two file names.
    EXPECT_DEATH(
        {
            auto held = o.shared->borrow();
            online_match_events(o.k.app);
        },
        "borrow conflict: exclusive borrow at .*online\\.hpp:[0-9]+ while the shared borrow from "
        ".*online_test\\.cpp:[0-9]+ is held");
}

}  // namespace online_test
}  // namespace gw::app

// The front end's network interface over a session: the phase and adoption
// answers read from the session's flags, the operations that keep the name
// or refuse before touching anything, and two real sessions on loopback
// driven through it the way the online pages drive them.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "net/mp_net.hpp"
#include "support/net/loopback_kit.hpp"
#include "support/net/scripted_session.hpp"

namespace gw::net {
namespace mp_net_test {

using test::ScriptedSession;

// Rows that set several flags fix the precedence: left comes before hosting, hosting before
// refused, and a lost host before refused. A match start alone is enough for the joined phase, and
// it is offered for adoption ahead of a join in progress.
TEST(MpNetPhase, TheFirstFlagThatHoldsNamesThePhaseAndTheAdoptionAnswer) {
    struct Row {
        const char* name;
        std::function<void(ScriptedSession&)> set;
        std::uint8_t phase;
        AdoptAnswer adopt;
        bool late;
    };
    // The row setters capture this record by reference, so it has to outlive the loop that calls
    // them.
    const MatchStart start = MatchStart::defaults();
    for (const Row& r : {
             Row{"a fresh client", [](ScriptedSession&) {}, PHASE_IDLE, AdoptAnswer::Nothing, false},
             Row{"hosting and refused", [](ScriptedSession& s) { s.hosted = {27500}; s.was_refused = true; },
                 PHASE_HOSTING, AdoptAnswer::Nothing, false},
             Row{"host lost", [](ScriptedSession& s) { s.lost_host = true; s.was_refused = true; }, PHASE_HOST_GONE,
                 AdoptAnswer::Nothing, false},
             Row{"host left", [](ScriptedSession& s) { s.host_went = true; }, PHASE_HOST_GONE,
                 AdoptAnswer::Nothing, false},
             Row{"refused", [](ScriptedSession& s) { s.was_refused = true; }, PHASE_REFUSED, AdoptAnswer::Nothing,
                 false},
             Row{"slot 0 with a match start", [&](ScriptedSession& s) { s.summary = start; }, PHASE_JOINED,
                 AdoptAnswer::MatchStarted, false},
             Row{"a slot", [](ScriptedSession& s) { s.slot = 2; }, PHASE_JOINED, AdoptAnswer::Nothing, false},
             Row{"a late join under way", [](ScriptedSession& s) { s.slot = 2; s.catching_up = true; },
                 PHASE_JOINED, AdoptAnswer::JoinInProgress, true},
             Row{"a match start during a late join",
                 [&](ScriptedSession& s) { s.slot = 2; s.catching_up = true; s.summary = start; }, PHASE_JOINED,
                 AdoptAnswer::MatchStarted, true},
             Row{"a host is never late", [](ScriptedSession& s) { s.hosted = {1}; s.catching_up = true; },
                 PHASE_HOSTING, AdoptAnswer::Nothing, false},
             Row{"left wins over everything",
                 [&](ScriptedSession& s) {
                     // Each flag set here would give another answer by itself, and the match start
                     // would be offered for adoption. With the ended flag on top the phase is left
                     // and nothing is adopted.
                     s.hosted = {1};
                     s.lost_host = s.was_refused = s.catching_up = true;
                     s.summary = start;
                     s.has_ended = true;
                 },
                 PHASE_LEFT, AdoptAnswer::Nothing, false},
         }) {
        SCOPED_TRACE(r.name);
        // The two names lead to one session: the interface gets the shared handle, while the test
        // sets the flags directly through the other. A new session per row keeps flags from
        // leaking into the next.
        auto [shared, s] = ScriptedSession::make();
        r.set(*s);
        const std::unique_ptr<MpNet> net = make_mp_net(shared);
        EXPECT_EQ(net->phase(), r.phase);
        EXPECT_EQ(net->adopt_match(shared), r.adopt);
        EXPECT_EQ(net->late_join_active(), r.late);
    }
}

// The target has to be judged before anything is changed. A join that stored the name or dialled
// first would leave a trace in one of the two fields checked after the loop.
TEST(MpNetOperations, AnUnreadableTargetLeavesTheSessionUntouched) {
    auto [shared, s] = ScriptedSession::make();
    const std::unique_ptr<MpNet> net = make_mp_net(shared);
    for (const char* target : {"", "xyz!", "   "}) {
        SCOPED_TRACE(target);
        EXPECT_EQ(net->join(target), JOIN_NOT_A_TARGET);
    }
    EXPECT_TRUE(s->dialled.empty());
    EXPECT_TRUE(s->player_name.empty());
    // A readable one is dialled as typed.
    EXPECT_EQ(net->join(" 10.0.0.2:27500 "), NET_STARTED);
    // The surrounding blanks are still there: the session receives the typed text, not a trimmed
    // one.
    EXPECT_EQ(s->dialled, std::vector<std::string>{" 10.0.0.2:27500 "});
}

// The settings live in the session and not in the interface object. Two interfaces made over the
// same session must therefore agree at once, with no poll in between.
TEST(MpNetOperations, HandlesOfOneSessionSeeEachOthersChanges) {
    auto [shared, s] = ScriptedSession::make();
    const std::unique_ptr<MpNet> pages = make_mp_net(shared), window = make_mp_net(shared);
    pages->set_public(false);
    EXPECT_FALSE(window->is_public());
    pages->set_lan_search(true);
    LanGame game;
    game.game_name = "Ann's game";
    game.address = "10.0.0.2:27500";
    // The result is put straight into the session, so no real search is needed for the list to be
    // read through the second interface.
    s->lan = {game};
    EXPECT_EQ(window->lan_games(), s->lan);
    // Switching the search off through one interface empties the list seen through the other.
    window->set_lan_search(false);
    EXPECT_TRUE(pages->lan_games().empty());
    EXPECT_EQ(pages->status_text(), std::nullopt);
    s->code = "ABCD";
    EXPECT_EQ(window->join_code(), "ABCD");
}

// Polls both sessions through their interfaces until `done` holds (3 s at most).
bool poll_until(MpNet& a, MpNet& b, const std::function<bool()>& done) {
    // Both sides are polled before the condition is asked, so it is never judged before at least
    // one round. A condition may itself take things from an interface, as the event wait below
    // does, because it runs once per round.
    for (int i = 0; i < 3000; ++i) {
        a.poll();
        b.poll();
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

TEST(MpNetLoopback, TheNameIsCutByCharactersAndAHeldPortFailsTheHost) {
    // Port 0 lets the system pick a free port, so tests do not collide over a fixed number.
    auto bound = bind_session(0);
    ASSERT_TRUE(bound) << bound.error();
    const std::unique_ptr<MpNet> net = make_mp_net(*bound);
    // Forty letters go in and 31 come out, which shows the limit.
    net->set_name(std::string(40, 'a'));
    ASSERT_FALSE(net->roster().empty());
    EXPECT_EQ(net->roster()[0].name, std::string(31, 'a'));
    std::string wide;
    // Each of these letters takes two bytes in UTF-8, so the name has 31 characters in 62 bytes. A
    // limit counted in bytes would cut it after 15 letters; counted in characters it passes whole.
    for (int i = 0; i < 31; ++i) wide += "\u00e9";
    net->set_name(wide);
    EXPECT_EQ(net->roster()[0].name, wide);

    // The port stays taken for as long as this object lives, so hosting on it has to fail. The
    // failure must leave the session out of the hosting phase and its name as it was.
    const test::HeldLoopbackPort held;
    EXPECT_EQ(net->host(held.port()), HOST_BIND_FAILED);
    EXPECT_NE(net->phase(), PHASE_HOSTING);
    EXPECT_EQ(net->roster()[0].name, wide);
}

TEST(MpNetLoopback, AHostAndAJoinerThroughTheInterfaceMeetAndStartTheMatch) {
    auto host_bound = bind_session(0), join_bound = bind_session(0);
    ASSERT_TRUE(host_bound && join_bound);
    const std::unique_ptr<MpNet> host = make_mp_net(*host_bound), joiner = make_mp_net(*join_bound);
    host->set_name("Ann");
    joiner->set_name("Bob");
    // The joiner has to dial the host by number, so the port is chosen here and not left to the
    // system at binding.
    const std::uint16_t port = test::free_loopback_port();
    ASSERT_EQ(host->host(port), NET_STARTED);
    EXPECT_EQ(host->phase(), PHASE_HOSTING);
    host->set_listing("Ann's game", 0x07000021, 0, 1);
    // The entry is read from the session itself, to show that the name, the port and the listing
    // given through the interface ended up there. No match has started, so it is not running.
    const std::optional<OwnLobbyEntry> listing = (*host_bound)->borrow()->own_lobby_entry();
    ASSERT_TRUE(listing);
    EXPECT_EQ(listing->host_name, "Ann");
    EXPECT_EQ(listing->port, port);
    EXPECT_FALSE(listing->running);

    ASSERT_EQ(joiner->join(fmt::format("127.0.0.1:{}", port)), NET_STARTED);
    ASSERT_TRUE(poll_until(*host, *joiner, [&] { return joiner->phase() == PHASE_JOINED; }));
    EXPECT_EQ(joiner->own_slot(), 1);
    // Being joined does not yet mean that both rosters are complete, so the test waits for two
    // entries on each side before comparing them.
    ASSERT_TRUE(poll_until(*host, *joiner, [&] { return host->roster().size() == 2 && joiner->roster().size() == 2; }));
    // Sorting by slot keeps the comparison independent of the order in which a roster lists its
    // players. The list is taken by value, so it can be sorted freely.
    const auto by_slot = [](std::vector<RosterEntry> r) {
        std::ranges::sort(r, {}, &RosterEntry::slot);
        return r;
    };
    const std::vector<RosterEntry> both{{"Ann", 0, true}, {"Bob", 1, true}};
    EXPECT_EQ(by_slot(host->roster()), both);
    EXPECT_EQ(by_slot(joiner->roster()), both);

    LobbySetup setup;
    setup.map = 0x07000021;
    setup.frag_limit = 10;
    host->set_setup(setup);
    // The setup reaches the joiner by way of polling, so it is compared inside the wait and not
    // straight after the call.
    ASSERT_TRUE(poll_until(*host, *joiner, [&] { return joiner->setup() == setup; }));
    LobbyState state;
    state.setup = setup;
    host->publish_lobby_state(state);
    ASSERT_TRUE(poll_until(*host, *joiner, [&] { return joiner->lobby_state() == state; }));
    // Three different events in a fixed order, so that a lost, repeated or swapped one makes the
    // lists differ.
    const std::vector<LobbyEvent> sent{{0x0001, 7}, {0x0101, 2}, {0x0201, 1}};
    for (const LobbyEvent& e : sent) joiner->send_lobby_event(e);
    std::vector<LobbyEvent> heard;
    ASSERT_TRUE(poll_until(*host, *joiner, [&] {
        while (std::optional<LobbyEvent> e = host->next_lobby_event()) heard.push_back(*e);
        return heard.size() >= sent.size();
    }));
    EXPECT_EQ(heard, sent);
    // Taking an event removes it, so nothing may be left once all three are heard.
    EXPECT_EQ(host->next_lobby_event(), std::nullopt);

    MatchStart start = MatchStart::defaults();
    start.arena = 0x07000021;
    host->start_match(start);
    // Adoption is asked again each round until the start has reached the joiner. The host gives
    // the same answer for its own start.
    ASSERT_TRUE(poll_until(*host, *joiner, [&] {
        return joiner->adopt_match(*join_bound) == AdoptAnswer::MatchStarted;
    }));
    EXPECT_EQ(host->adopt_match(*host_bound), AdoptAnswer::MatchStarted);
    EXPECT_EQ(joiner->match_start()->arena, 0x07000021u);

    joiner->leave();
    EXPECT_EQ(joiner->phase(), PHASE_LEFT);
    EXPECT_EQ(joiner->reach_advice(), std::nullopt);
    // The joiner did receive a match start, but leaving outranks it, so there is nothing left to
    // adopt.
    EXPECT_EQ(joiner->adopt_match(*join_bound), AdoptAnswer::Nothing);
    host->leave();
    EXPECT_EQ(host->phase(), PHASE_LEFT);
}

TEST(MpNetLoopback, ALanSearchFindsTheListedHostAndKeepsItWhenSwitchedOnAgain) {
    auto host_bound = bind_session(0), search_bound = bind_session(0);
    ASSERT_TRUE(host_bound && search_bound);
    const std::unique_ptr<MpNet> host = make_mp_net(*host_bound), search = make_mp_net(*search_bound);
    host->set_name("Ann");
    // The search asks the LAN ports only: the host takes the first one free.
    bool hosting = false;
    // After the first port that can be hosted on, the flag stops further attempts, so the host is
    // not started a second time.
    for (const std::uint16_t port : LAN_PORTS)
        if (!hosting) hosting = host->host(port) == NET_STARTED;
    if (!hosting) GTEST_SKIP() << "every LAN port is taken on this machine";
    host->set_listing("Ann's game", 0x07000021, 0, 1);
    EXPECT_TRUE(search->lan_games().empty());
    search->set_lan_search(true);
    // Whether an answer gets through depends on the machine's network, so silence skips the test
    // and does not fail it.
    if (!poll_until(*host, *search, [&] { return !search->lan_games().empty(); }))
        GTEST_SKIP() << "no LAN answer reached this machine's search socket";
    const std::vector<LanGame> found = search->lan_games();
    EXPECT_EQ(found[0].game_name, "Ann's game");
    // No poll happens between this second switch and the comparison. A list cleared by the switch
    // could not have filled again, so equality shows that it was kept.
    search->set_lan_search(true);
    EXPECT_EQ(search->lan_games(), found);
    // Only switching off empties the list.
    search->set_lan_search(false);
    EXPECT_TRUE(search->lan_games().empty());
}

}  // namespace mp_net_test
}  // namespace gw::net

// The online pages against a scripted network interface: hosting and joining
// with their refusals, the client's connection states, the automatic retry,
// the host's roster, events and lobby page, the client's own reports, the
// games list, the way back after a match, the pages' status lines, the
// online name, and a whole host/join/lobby/start round over a wire.
#include "ui/online_flow.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/process_flags.hpp"
#include "support/memory_folder.hpp"
#include "support/net/scripted_mp_net.hpp"
#include "support/ui/menu_kit.hpp"
#include "ui/menu_input.hpp"
#include "ui/menu_state.hpp"

namespace gw::ui {
namespace online_flow_test {

using test::ScriptedMpNet;

// A front end on `page` holding a scripted interface it can be asked about.
struct Rig {
    // Owns the scripted interface through m.mpnet once the constructor has moved it in.
    MenuState m;
    // Borrowed view of the object m.mpnet owns. The object lives on the heap, so the pointer stays
    // good when a Rig is returned by value, but it must not outlive m. It is null in a Rig built
    // with with_net false.
    ScriptedMpNet* net = nullptr;

    explicit Rig(Page page, bool with_net = true) : m(test::MenuKit().page(page).build()) {
        if (!with_net) return;
        auto made = std::make_unique<ScriptedMpNet>();
        // The raw pointer has to be taken before the move on the next line, which leaves `made`
        // empty.
        net = made.get();
        m.mpnet = std::move(made);
    }
    // Stands in for the frame loop: one call of menu_net_tick is one frame, so the counts given
    // here are the frame counts the tests reason about.
    void ticks(int n) {
        for (int i = 0; i < n; ++i) menu_net_tick(m);
    }
    // A client that has asked to join and waits for the host's answer.
    void connecting() {
        m.join_text = "192.168.1.20:27420";
        // A fatal assertion returns from this helper only. The calling test runs on, so a join
        // that failed to start also shows up in its later checks.
        ASSERT_TRUE(menu_join_start(m));
    }
};

// Packs the change kind into the high byte and the slot bits into the low byte; the shift binds
// tighter than the or. event(1, 2, 0) gives the code 0x0201 with value 0: slot 1, ready state,
// off.
net::LobbyEvent event(std::uint8_t slot_bits, std::uint8_t change, std::uint32_t value) {
    return net::LobbyEvent{static_cast<std::uint16_t>(change << 8 | slot_bits), value};
}

// The accepted range is 1024 to 65535 with both ends included, so the rows sit on each side of
// both limits, plus 0. A refused port leaves the call log empty, which means that not even the
// player's name has been handed to the interface.
TEST(OnlineFlow, HostPortsOutsideTheRangeAreRefusedBeforeAnyCall) {
    struct Row {
        std::uint32_t port;
        bool tried;
    };
    for (const Row& r : {Row{1023, false}, Row{65536, false}, Row{1024, true}, Row{65535, true}, Row{0, false}}) {
        Rig rig(Page::MpHost);
        rig.m.port = r.port;
        EXPECT_EQ(menu_host_start(rig.m), r.tried) << r.port;
        if (r.tried) {
            EXPECT_EQ(rig.net->count("host"), 1u);
            EXPECT_EQ(rig.net->calls.back(), fmt::format("host({})", r.port));
        } else {
            EXPECT_TRUE(rig.net->calls.empty()) << r.port;
            EXPECT_EQ(rig.m.net_error, NET_ERROR_BAD_TARGET);
            EXPECT_EQ(online_status_text(rig.m), "Enter a 4-character code, IP:PORT, or a join code");
        }
    }
}

TEST(OnlineFlow, HostingOpensTheLobbyWithThisMachineInSlotZero) {
    Rig rig(Page::MpHost);
    rig.m.port = 27420;
    rig.m.mp_setup.map = 0;
    ASSERT_TRUE(menu_host_start(rig.m));
    // Comparing the whole log fixes the order as well: the name is set before the port is opened,
    // and nothing else is called while hosting starts.
    EXPECT_EQ(rig.net->calls, (std::vector<std::string>{"set_name(Player 1)", "host(27420)"}));
    EXPECT_EQ(rig.m.hosting, 1);
    EXPECT_EQ(rig.m.page, Page::MpOnlineLobby);
    // The host appears in two tables, local_players for the match and lobby.players for the page.
    // Both must be filled at once, since the roster never writes slot 0 later.
    EXPECT_EQ(rig.m.local_players[0], (LocalPlayer{"Player 1", 0, JOINED_STATE, 0, 0, 1, 1}));
    EXPECT_EQ(rig.m.lobby.players[0].name, "Player 1");
    EXPECT_EQ(rig.m.lobby.players[0].present, 1);
    EXPECT_EQ(rig.m.lobby.map, 0x07000024u);  // a setup without an arena opens on the first
    EXPECT_EQ(rig.m.lobby.is_host, 1);

    Rig taken(Page::MpHost);
    // The interface is asked here and answers with a failure. Hosting must stay 0, and the status
    // text then comes from that answer.
    taken.net->host_answer = net::HOST_BIND_FAILED;
    taken.m.port = 27420;
    EXPECT_FALSE(menu_host_start(taken.m));
    EXPECT_EQ(taken.m.hosting, 0);
    EXPECT_EQ(online_status_text(taken.m), "Port already in use");

    // Without an interface the start fails with a message of its own and must not follow the null
    // pointer.
    Rig none(Page::MpHost, false);
    none.m.port = 27420;
    EXPECT_FALSE(menu_host_start(none.m));
    EXPECT_EQ(online_status_text(none.m), "No network session is wired");
}

// Text is trimmed first. What the page itself takes for an address with a port goes to join() as
// typed; the rest passes through the target parser, which may refuse it. "  10.1:7777 " therefore
// joins as "10.1:7777", while "1.2.3.4.5:7777" falls to the parser and ends there.
TEST(OnlineFlow, AnAddressWithAPortSkipsTheTargetParser) {
    struct Row {
        const char* typed;
        const char* joined;  // null: refused before the interface is asked
    };
    for (const Row& r : {Row{"192.168.1.20:7777", "192.168.1.20:7777"},
                         Row{"  10.1:7777 ", "10.1:7777"},  // an address by the page's own test
                         Row{"1.2.3.4.5:7777", nullptr},    // the target parser refuses it
                         Row{"k7q2", "k7q2"},               // a short code, read by the parser
                         Row{"", nullptr}, Row{"not a target", nullptr}}) {
        Rig rig(Page::MpNetJoin);
        rig.m.join_text = r.typed;
        EXPECT_EQ(menu_join_start(rig.m), r.joined != nullptr) << r.typed;
        if (r.joined != nullptr) {
            EXPECT_EQ(rig.net->calls.back(), fmt::format("join({})", r.joined));
            EXPECT_EQ(rig.m.net_state, NET_CONNECTING);
            // The wait is armed by the start itself, before any tick has run; the ticks then count
            // it down.
            EXPECT_EQ(rig.m.join_timer, JOIN_WAIT_FRAMES);
        } else {
            // Only join is counted, so this row says nothing about other calls the page may have
            // made before it refused the text.
            EXPECT_EQ(rig.net->count("join"), 0u) << r.typed;
            EXPECT_EQ(rig.m.net_error, NET_ERROR_BAD_TARGET);
        }
    }
    // The address is well formed here, and the refusal comes from the interface. Its own answer
    // code is kept in net_error, and the state stays idle, so no wait is running.
    Rig refused(Page::MpNetJoin);
    refused.net->join_answer = net::JOIN_NOT_A_TARGET;
    refused.m.join_text = "10.0.0.2:7777";
    EXPECT_FALSE(menu_join_start(refused.m));
    EXPECT_EQ(refused.m.net_error, net::JOIN_NOT_A_TARGET);
    EXPECT_EQ(refused.m.net_state, NET_IDLE);
}

// Each row changes the interface's answers at the third poll and ticks on from a fresh join. The
// two rows that never get an answer pin the limit exactly: after 599 ticks the client is still
// connecting, and the 600th ends the wait.
TEST(OnlineFlow, AJoinEndsAcceptedRefusedTimedOutOrInARunningMatch) {
    struct Row {
        const char* name;
        std::function<void(ScriptedMpNet&)> at_poll_3;
        int ticks;
        std::uint8_t state;
        Page page;
        bool left;
        const char* status;
    };
    const std::vector<Row> rows{
        {"accepted", [](ScriptedMpNet& n) { n.phase_answer = net::PHASE_JOINED, n.own_slot_answer = 3; }, 3,
         NET_IN_LOBBY, Page::MpOnlineLobby, false, "Waiting for the host..."},
        {"refused", [](ScriptedMpNet& n) { n.phase_answer = net::PHASE_REFUSED; }, 3, NET_REFUSED, Page::MpNetJoin,
         true, "Connection refused"},
        {"running", [](ScriptedMpNet& n) { n.phase_answer = net::PHASE_JOINED, n.late_join = true; }, 3,
         NET_JOINING_MATCH, Page::MpNetJoin, false, "Joining the match in progress..."},
        {"never answered, one frame short", nullptr, 599, NET_CONNECTING, Page::MpNetJoin, false, "Connecting..."},
        {"never answered", nullptr, 600, NET_TIMED_OUT, Page::MpNetJoin, true, "Connection timed out"},
    };
    for (const Row& r : rows) {
        Rig rig(Page::MpNetJoin);
        rig.connecting();
        // The rows without an answer hold an empty std::function. Calling one throws, so it is
        // kept out of the script.
        if (r.at_poll_3) rig.net->script[3] = r.at_poll_3;
        rig.ticks(r.ticks);
        EXPECT_EQ(rig.m.net_state, r.state) << r.name;
        EXPECT_EQ(rig.m.page, r.page) << r.name;
        // A refusal and a timeout must close the session with one leave. An accepted join, or one
        // into a running match, still needs the session and must not leave it.
        EXPECT_EQ(rig.net->count("leave"), r.left ? 1u : 0u) << r.name;
        EXPECT_EQ(online_status_text(rig.m), r.status) << r.name;
        // The slot comes from the interface's answer, 3 in the accepted row, and is_host stays 0
        // because the same lobby page serves host and client.
        if (r.state == NET_IN_LOBBY) {
            EXPECT_EQ(rig.m.lobby.own_slot, 3u);
            EXPECT_EQ(rig.m.lobby.is_host, 0);
        }
    }
}

// The notice depends on how far the client had got, lobby or running match, and not on what the
// interface says at the moment of the loss.
TEST(OnlineFlow, AVanishedHostEndsOnTheJoinPageWithItsNotice) {
    struct Row {
        bool running;
        const char* notice;
    };
    for (const Row& r : {Row{false, "The host left the lobby"}, Row{true, "The host left the match"}}) {
        Rig rig(Page::MpNetJoin);
        rig.connecting();
        rig.net->script[1] = [&](ScriptedMpNet& n) { n.phase_answer = net::PHASE_JOINED, n.late_join = r.running; };
        // late_join is cleared together with the loss, so a notice chosen from the current answer
        // would name the lobby in both rows. Only the state reached at the first poll tells them
        // apart.
        rig.net->script[3] = [](ScriptedMpNet& n) { n.phase_answer = net::PHASE_HOST_GONE, n.late_join = false; };
        rig.ticks(2);
        EXPECT_EQ(rig.m.net_state, r.running ? NET_JOINING_MATCH : NET_IN_LOBBY);
        rig.ticks(1);
        EXPECT_EQ(rig.m.net_state, NET_IDLE) << r.notice;
        EXPECT_EQ(rig.m.page, Page::MpNetJoin);
        EXPECT_EQ(rig.m.notice, std::optional<std::string>(r.notice));
        EXPECT_EQ(rig.net->count("leave"), 1u);
    }
}

TEST(OnlineFlow, AFailedRejoinRetriesEveryNinetyFramesUntilTheLobby) {
    Rig rig(Page::MpNetJoin);
    rig.net->join_answer = net::JOIN_NOT_A_TARGET;
    // The fields are the target, the attempts left, 1 for hosting or 0 for joining, and the frames
    // still to wait. A wait of 0 makes the attempt due on the first tick.
    rig.m.net_retry = NetRetry{"10.0.0.2:7777", 40, 0, 0};
    std::vector<std::uint32_t> joins_at;
    for (std::uint32_t frame = 1; frame <= 200; ++frame) {
        // The count is compared around each tick, so joins_at records the exact frame of an
        // attempt, not just how many there were.
        const std::size_t before = rig.net->count("join");
        menu_net_tick(rig.m);
        if (rig.net->count("join") > before) joins_at.push_back(frame);
    }
    // Each attempt waits out 90 frames of delay and runs on the next.
    EXPECT_EQ(joins_at, (std::vector<std::uint32_t>{1, 92, 183}));
    // Three attempts are spent by frame 200, so 40 has become 37. The last ran at frame 183 and
    // left 90 frames to wait, of which 17 have passed and 73 remain.
    EXPECT_EQ(rig.m.net_retry->attempts, 37u);
    EXPECT_EQ(rig.m.join_text, "10.0.0.2:7777");

    // The next attempt connects; the wait does not retry, the lobby drops it.
    rig.net->join_answer = net::NET_STARTED;
    // With 73 frames left, the attempt runs on the 74th of these ticks, and the other 17 are spent
    // connecting. The 100 ticks that follow bring the wait to 117 frames, well short of the 600
    // that would time it out.
    rig.ticks(91);
    EXPECT_EQ(rig.m.net_state, NET_CONNECTING);
    rig.ticks(100);
    EXPECT_EQ(rig.net->count("join"), 4u);
    rig.net->phase_answer = net::PHASE_JOINED;
    rig.ticks(1);
    EXPECT_EQ(rig.m.page, Page::MpOnlineLobby);
    // The tick that opens the lobby still holds the retry; the tick after it sees the lobby state
    // and drops it. Code that reads net_retry must expect both to be present for one frame.
    ASSERT_TRUE(rig.m.net_retry);
    rig.ticks(1);
    EXPECT_FALSE(rig.m.net_retry);

    // A due retry waits unchanged on another page, and a join into a running
    // match drops it.
    Rig elsewhere(Page::MpMode);
    elsewhere.m.net_retry = NetRetry{"10.0.0.2:7777", 40, 0, 0};
    elsewhere.ticks(5);
    // Not even the attempts or the wait may move while another page is open, so the retry is still
    // due at once when the join page returns.
    EXPECT_EQ(elsewhere.m.net_retry, (NetRetry{"10.0.0.2:7777", 40, 0, 0}));
    elsewhere.m.net_state = NET_JOINING_MATCH;
    elsewhere.ticks(1);
    EXPECT_FALSE(elsewhere.m.net_retry);
    EXPECT_EQ(elsewhere.net->count("join"), 0u);
}

// A host's retry carries its port as text and waits 60 frames instead of 90. The first tick tries
// at once, fails and leaves 39 attempts; the next 60 ticks count the wait down, and the 61st tries
// again.
TEST(OnlineFlow, AFailedRehostRetriesAfterSixtyFrames) {
    Rig rig(Page::MpHost);
    rig.net->host_answer = net::HOST_BIND_FAILED;
    rig.m.port = 27420;
    rig.m.net_retry = NetRetry{"27420", 40, 1, 0};
    rig.ticks(1);
    EXPECT_EQ(rig.m.net_retry, (NetRetry{"27420", 39, 1, 60}));
    rig.net->host_answer = net::NET_STARTED;
    rig.ticks(61);
    EXPECT_EQ(rig.net->count("host"), 2u);
    // Unlike a join, hosting has no answer to wait for: the tick that succeeds opens the lobby and
    // drops the retry together.
    EXPECT_FALSE(rig.m.net_retry);
    EXPECT_EQ(rig.m.page, Page::MpOnlineLobby);
}

// A host in its lobby with one tick behind it.
Rig hosting_rig() {
    Rig rig(Page::MpHost);
    rig.m.port = 27420;
    // A fatal assertion cannot be used in a function that returns a value, so a failed start is
    // reported and the Rig is still handed back. Callers run the ticks they need themselves.
    EXPECT_TRUE(menu_host_start(rig.m));
    return rig;
}

TEST(OnlineFlow, TheRosterFillsAndClearsTheHostsSlotsButNeverSlotZero) {
    Rig rig = hosting_rig();
    // The last name is split into two literals because a hex escape takes in all hex digits that
    // follow, and "bad" consists of nothing else. Joined up, "\xfebad" would be a single escape
    // too large for a char.
    rig.net->roster_answer = {{"someone else", 0, true},
                              {std::string(1024, 'n'), 1, true},
                              {"player", 2, true},
                              {"\xff\xfe"
                               "bad",
                               3, false}};
    rig.ticks(1);
    // A reference into the lobby state, so the checks after the second tick read the new values
    // without fetching the table again.
    const auto& p = rig.m.lobby.players;
    EXPECT_EQ(p[0].name, "Player 1");
    // The 1024 characters are cut to 31 before they reach the slot.
    EXPECT_EQ(p[1], (LobbyPlayer{std::string(31, 'n'), 0, 0, 0, 1, 1}));
    // The bare name "player" is replaced by one built from the slot number plus one, hence "Player
    // 3" for slot 2.
    EXPECT_EQ(p[2].name, "Player 3");
    // Each of the two invalid bytes turns into one U+FFFD, three bytes long in UTF-8. The literal
    // is split for the same reason as the one above.
    EXPECT_EQ(p[3].name,
              "\xEF\xBF\xBD\xEF\xBF\xBD"
              "bad");  // UTF-8 checked
    // The entry's last field is false: the name is still shown, but the slot is neither ready nor
    // connected.
    EXPECT_EQ(p[3].ready, 0);
    // The local players follow slots 1..3 too.
    EXPECT_EQ(rig.m.local_players[1].name, std::string(31, 'n'));
    EXPECT_EQ(rig.m.local_players[3].connected, 0);

    // A slot that keeps its name keeps its values; a slot gone is cleared.
    rig.m.lobby.players[1].skin = 7;
    // Index 2 is the entry for slot 2. Slots 1 and 3 stay listed, so only slot 2 may be cleared,
    // in both tables.
    rig.net->roster_answer.erase(rig.net->roster_answer.begin() + 2);
    rig.ticks(1);
    EXPECT_EQ(p[1].skin, 7u);
    EXPECT_EQ(p[2], LobbyPlayer{});
    EXPECT_EQ(rig.m.local_players[2], LocalPlayer{});
}

// Values past a limit are clamped, not dropped: skin 900 becomes 28 and team 3 becomes 1. An
// unknown change kind or an unusable slot leaves the lobby untouched.
TEST(OnlineFlow, LobbyEventsChangeOnlyAPresentSlotWithinTheirBounds) {
    struct Row {
        const char* name;
        net::LobbyEvent e;
        LobbyPlayer after;
    };
    const LobbyPlayer before{"Vex", 2, 0, 0, 1, 1};
    const std::vector<Row> rows{
        {"skin", event(1, 0, 5), {"Vex", 5, 0, 0, 1, 1}},
        {"skin past the last", event(1, 0, 900), {"Vex", 28, 0, 0, 1, 1}},
        {"team", event(1, 1, 3), {"Vex", 2, 1, 0, 1, 1}},
        {"not ready", event(1, 2, 0), {"Vex", 2, 0, 0, 0, 1}},
        {"other kind", event(1, 7, 1), before},
        {"slot 16", event(16, 0, 5), before},
        {"bit 37", event(1 | 0x20, 0, 5), before},
    };
    for (const Row& r : rows) {
        Rig rig = hosting_rig();
        // The roster must list the same name in slot 1. Otherwise the second tick would refill the
        // slot and overwrite the values installed below, and the event's effect could not be told
        // apart.
        rig.net->roster_answer.push_back({"Vex", 1, true});
        rig.ticks(1);
        rig.m.lobby.players[1] = before;
        // Taken after slot 1 is set, so an ignored event can be checked against the whole lobby
        // and not only against the slot it names.
        const LobbyState lobby = rig.m.lobby;
        rig.net->events = {r.e, event(2, 0, 5)};  // slot 2 is empty
        rig.ticks(1);
        EXPECT_EQ(rig.m.lobby.players[1], r.after) << r.name;
        EXPECT_EQ(rig.m.lobby.players[2], LobbyPlayer{}) << r.name;
        // Ignored events are consumed too; one left in the queue would come round again on the
        // next tick.
        EXPECT_TRUE(rig.net->events.empty());
        if (r.after == before) {
            EXPECT_EQ(rig.m.lobby, lobby) << r.name;
        }
    }
}

// The listing and the LAN search setting go out on each tick. The match options and the lobby page
// go out on the first tick, then again only when they differ from what was sent.
TEST(OnlineFlow, TheHostSendsItsListingEveryFrameAndItsRecordsOnlyOnChange) {
    Rig rig = hosting_rig();
    rig.m.mp_setup.map = 0x07000025;
    rig.m.mp_setup.scenario = 0x20000002;
    rig.ticks(3);
    EXPECT_EQ(rig.net->count("set_listing"), 3u);
    EXPECT_EQ(rig.net->count("set_listing(Player 1's game, 0x7000025, 0x20000002, 1)"), 3u);
    EXPECT_EQ(rig.net->count("set_lan_search(0)"), 3u);
    EXPECT_EQ(rig.net->setups_sent, std::vector<MatchOptions>{match_options_of(rig.m)});
    EXPECT_EQ(rig.net->published.size(), 1u);
    // The limit is held in both the setup and the lobby state. Changing both before one tick must
    // give exactly one new record of each kind, not one for each field.
    rig.m.mp_setup.limit = 25;
    rig.m.lobby.limit = 25;
    rig.ticks(1);
    ASSERT_EQ(rig.net->setups_sent.size(), 2u);
    EXPECT_EQ(rig.net->setups_sent[1].frag_limit, 25u);
    ASSERT_EQ(rig.net->published.size(), 2u);
    // lobby_message keeps the page last published, on the host as well as on a client.
    EXPECT_EQ(rig.m.lobby_message, rig.net->published[1]);
}

TEST(OnlineFlow, TheJoinPageListsLanGamesThenTheLobbyServicesListings) {
    Rig rig(Page::MpNetJoin);
    rig.net->lan.push_back({"Kade's game", "Kade", "192.168.1.20:27420", 0x07000024, 1, 1, true, 8, 2, 16});
    rig.net->lan.push_back({std::string(100, 'g'), "Old", "192.168.1.30:27420", 0x07000024, 1, 0, false, 7, 1, 16});
    rig.net->listings.push_back({"K7Q2", "Vex's game", 0x07000025, 0x20000002, 3, 16});
    // A cursor past the end must be pulled back when the list is rebuilt. With three games found,
    // 9 becomes 3.
    rig.m.cursor = 9;
    rig.ticks(1);
    EXPECT_EQ(rig.net->count("set_lan_search(1)"), 1u);
    ASSERT_EQ(rig.m.game_list.size(), 3u);
    EXPECT_EQ(rig.m.game_list[0],
              (GameListing{"Kade's game", "LAN", "192.168.1.20:27420", 0x07000024, 1, 0, 1, 1, 2, 16}));
    // Game names are cut to 64 characters, since they come from other machines and can be of any
    // length.
    EXPECT_EQ(rig.m.game_list[1].name, std::string(64, 'g'));
    EXPECT_EQ(rig.m.game_list[1].same_version, 0);
    EXPECT_EQ(rig.m.game_list[2],
              (GameListing{"Vex's game", "Internet", "K7Q2", 0x07000025, 0x20000002, 0, 0, 1, 3, 16}));
    EXPECT_EQ(rig.m.cursor, 3u);

    // While connecting the search rests and the list stays.
    rig.connecting();
    // Emptying the answer shows that the list is really left alone: a rebuild during the
    // connection would shrink it to the one lobby service entry.
    rig.net->lan.clear();
    rig.ticks(1);
    EXPECT_EQ(rig.net->count("set_lan_search(0)"), 1u);
    EXPECT_EQ(rig.m.game_list.size(), 3u);
}

TEST(OnlineFlow, AClientReportsItsOwnSlotOnceAndAppliesTheHostsPage) {
    Rig rig(Page::MpNetJoin);
    rig.connecting();
    rig.net->phase_answer = net::PHASE_JOINED;
    rig.net->own_slot_answer = 1;
    // Slot 1 is listed before slot 0 on purpose. Entries go by their slot number, not by their
    // place in the roster.
    rig.net->roster_answer = {{"Vex", 1, true}, {"Kade", 0, true}};
    rig.net->setup_answer = match_options_of(rig.m);
    rig.ticks(1);
    ASSERT_EQ(rig.m.net_state, NET_IN_LOBBY);
    EXPECT_EQ(rig.m.local_players[0].name, "Kade");
    EXPECT_EQ(rig.m.local_players[1].name, "Vex");
    EXPECT_EQ(rig.m.host_options, rig.net->setup_answer);
    rig.ticks(2);
    EXPECT_TRUE(rig.net->events_sent.empty());  // nothing pending: the first report sends nothing

    rig.m.lobby.players[1].skin = 4;
    // The pending mark is what makes a changed value a report. Three ticks follow and just one
    // event goes out, so a change that waits for its echo is not sent again.
    rig.m.lobby.pending_skin = 1;
    rig.ticks(3);
    EXPECT_EQ(rig.net->events_sent, std::vector<net::LobbyEvent>{event(1, 0, 4)});

    // The page is built from the client's own state and so already carries skin 4 for slot 1. That
    // match is the echo which clears pending_skin; the other edits show that the rest of the page
    // is taken over too.
    net::LobbyState page = rig.m.lobby.to_message();
    page.players[1].character = 4;
    page.players[2] = {true, true, 1, 9, 0, "Mo"};
    rig.net->lobby_answer = page;
    rig.ticks(1);
    EXPECT_EQ(rig.m.lobby.pending_skin, 0);
    EXPECT_EQ(rig.m.lobby.players[2].name, "Mo");
    EXPECT_EQ(rig.m.lobby_message, page);
}

// The host's record decides the arena and the names it gives, and the lobby fills only the gaps.
// Both runs, with and without a fade under way, must set up the same load.
TEST(OnlineFlow, AClientsMatchStartsWithTheHostsRecord) {
    for (const bool fading : {false, true}) {
        Rig rig(Page::MpOnlineLobby);
        rig.m.net_state = NET_IN_LOBBY;
        rig.m.lobby.players[0] = {"Kade", 0, 0, 0, 1, 1};
        rig.m.lobby.players[1] = {"Vex", 0, 0, 0, 1, 1};
        if (fading) rig.m.flow.fade_pending = 1;
        MatchStart start;
        start.arena = 0x07000025;
        start.slots[1].name = "Vex (host's)";
        menu_begin_online_match(rig.m, start);
        ASSERT_TRUE(rig.m.match_start);
        EXPECT_EQ(rig.m.match_start->slots[0].name, "Kade");          // an empty name takes the lobby's
        EXPECT_EQ(rig.m.match_start->slots[1].name, "Vex (host's)");  // a name given stays
        EXPECT_EQ(rig.m.load_pending, 1u);
        EXPECT_EQ(rig.m.load_level, 0x07000025u);
        EXPECT_EQ(rig.m.difficulty_level, 1u);
        // A pending fade is not pushed a second time.
        EXPECT_EQ(rig.m.flow.fade_length, fading ? 0u : 84u);
        // Only the run without a pending fade pushes an entry, so the top of the flow is checked
        // in that run alone.
        if (!fading) {
            EXPECT_EQ(rig.m.flow.top(), 8);
        }
        EXPECT_EQ(rig.m.net_state, NET_IDLE);
    }
}

TEST(OnlineFlow, BackFromAMatchLandsOnThePageOfHowItWasReached) {
    struct Row {
        const char* name;
        std::optional<OnlineEntry> entry;
        Page page;
        std::uint64_t cursor;
        std::uint32_t port;
        const char* join_text;
    };
    // Port text may carry a leading plus, but all of it must be a number: "+27420" gives 27420,
    // while "27x" is refused and leaves the old port 1111. The page still changes to the host page
    // in that case.
    const std::vector<Row> rows{
        {"no entry", std::nullopt, Page::MpMode, 0, 1111, "old"},
        {"client", OnlineEntry{0, "10.0.0.2:7777"}, Page::MpNetJoin, 0, 1111, "10.0.0.2:7777"},
        {"host", OnlineEntry{1, "+27420"}, Page::MpHost, 1, 27420, "old"},
        {"host, bad port", OnlineEntry{1, "27x"}, Page::MpHost, 1, 1111, "old"},
    };
    for (const Row& r : rows) {
        Rig rig(Page::Pause);
        // These values are leftovers of the match. They are set so that the checks below can tell
        // a field that was cleared or kept from one that was never touched.
        rig.m.port = 1111;
        rig.m.join_text = "old";
        rig.m.hosting = 1;
        rig.m.load_pending = 1;
        rig.m.net_retry = NetRetry{"x", 3, 0, 0};
        // The landing page follows the entry passed to menu_lobby_event, not this stored one: the
        // first row passes none and lands on MpMode although a host entry is stored here.
        rig.m.online_entry = OnlineEntry{1, "27420"};
        menu_lobby_event(rig.m, r.entry, "Lost the connection to the host");
        EXPECT_EQ(rig.m.page, r.page) << r.name;
        EXPECT_EQ(rig.m.cursor, r.cursor) << r.name;
        EXPECT_EQ(rig.m.port, r.port) << r.name;
        EXPECT_EQ(rig.m.join_text, r.join_text) << r.name;
        EXPECT_EQ(rig.m.notice, std::optional<std::string>("Lost the connection to the host"));
        EXPECT_EQ(rig.m.hosting, 0);
        EXPECT_EQ(rig.m.load_pending, 0u);
        EXPECT_FALSE(rig.m.net_retry);
        EXPECT_FALSE(rig.m.online_entry.text);
        EXPECT_EQ(rig.m.page_changed, 1);
        EXPECT_EQ(rig.m.sound_mask, 9);
        EXPECT_EQ(rig.net->count("leave"), 1u);
    }
}

TEST(OnlineFlow, StatusLinesOfTheOnlinePages) {
    struct Row {
        Page page;
        std::uint8_t error, state, hosting;
        bool message;
        const char* text;
    };
    // An error outranks the connection state: the third row has state 1 and still shows the
    // error's text. On the online lobby page, hosting or having received a lobby page is enough to
    // blank the line.
    for (const Row& r : {
             Row{Page::MpHost, NO_NET_ERROR, 0, 1, false, "Listening"},
             Row{Page::MpHost, NO_NET_ERROR, 0, 0, false, ""},
             Row{Page::MpNetJoin, NET_ERROR_NO_SESSION, 1, 0, false, "No network session is wired"},
             Row{Page::MpNetJoin, NO_NET_ERROR, NET_IN_LOBBY, 0, false, ""},
             Row{Page::MpLobby, NO_NET_ERROR, 0, 0, false, "Waiting for the host..."},
             Row{Page::MpOnlineLobby, NO_NET_ERROR, NET_IN_LOBBY, 0, true, ""},
             Row{Page::MpOnlineLobby, NO_NET_ERROR, 0, 1, false, ""},
         }) {
        Rig rig(r.page, false);
        rig.m.net_error = r.error;
        rig.m.net_state = r.state;
        rig.m.hosting = r.hosting;
        if (r.message) rig.m.lobby_message = net::LobbyState{};
        EXPECT_EQ(online_status_text(rig.m), r.text) << page_name(r.page) << " " << int(r.state);
    }
}

TEST(OnlineName, TheCodenameElseTheNewestProfileThroughTheGameEntry) {
    auto folder = std::make_shared<test::MemoryFolder>();
    // The order of writing matters. "al" is written last and is therefore the newest, though it
    // comes first by name. The files are empty, so the answer has to come from the file name, not
    // from a loaded profile.
    for (const char* name : {"bea.profile", "cy.profile", "al.profile"}) ASSERT_TRUE(folder->replace(name, {}));
    folder->files["notes.txt"] = {};
    struct Row {
        const char* name;
        std::optional<std::string> codename;
        bool game_entry;
        std::optional<std::string> online;
    };
    const std::vector<Row> rows{
        {"codename", "Kade", false, "Kade"},
        {"blank codename, game entry", "  ", true, "al"},
        {"no profile, game entry", std::nullopt, true, "al"},
        {"no profile, no game entry", std::nullopt, false, std::nullopt},
    };
    // The flag belongs to the whole process, so its value is saved here and put back at the end;
    // tests that run later would otherwise inherit it.
    const bool was = GAME_WINDOW_STARTED.load();
    for (const Row& r : rows) {
        GAME_WINDOW_STARTED.store(r.game_entry);
        MenuState m = test::MenuKit().build();
        m.profile_folder = folder;
        if (r.codename) m.profile = script::Profile::make(*r.codename);
        EXPECT_EQ(online_name(m), r.online) << r.name;
    }
    // The same write time: the later entry of the listing wins.
    auto equal = std::make_shared<test::MemoryFolder>();
    equal->files = {{"a.profile", {}}, {"b.profile", {}}};  // listed b, a
    GAME_WINDOW_STARTED.store(true);
    MenuState m = test::MenuKit().build();
    m.profile_folder = equal;
    EXPECT_EQ(online_name(m), std::optional<std::string>("a"));
    GAME_WINDOW_STARTED.store(was);
}

// The row of the lobby page with this kind and number.
std::uint64_t lobby_row(LobbyState& lobby, SetupRowKind kind, std::uint64_t number) {
    // The rows depend on the lobby's state, such as a scenario with teams, so the index is looked
    // up instead of written down. A missing row marks the test as failed but returns 0, and the
    // test goes on with row 0.
    const std::vector<SetupRow> rows = lobby.rows();
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == kind && rows[i].number == number) return i;
    ADD_FAILURE() << "no row " << setup_row_kind_text(kind, number);
    return 0;
}

TEST(OnlineRound, AHostAndAClientRunALobbyToTheMatchStart) {
    Rig host(Page::MpHost), client(Page::MpNetJoin);
    test::ScriptedWire wire;
    wire.host = host.net;
    wire.client = client.net;
    wire.join();
    host.m.profile = script::Profile::make("Kade");
    client.m.profile = script::Profile::make("Vex");
    host.m.mp_setup.scenario = 0x20000002;  // a team scenario: the client's team row exists
    host.m.mp_setup.map = 0x07000025;
    host.m.port = 27420;
    ASSERT_TRUE(menu_host_start(host.m));
    client.m.join_text = "192.168.1.20:27420";
    ASSERT_TRUE(menu_join_start(client.m));
    // The client ticks before the host in each round. What the host publishes in one round is
    // therefore seen by the client in the next, which is why the lobby needs two rounds to settle.
    const auto both = [&](int n) {
        for (int i = 0; i < n; ++i) {
            menu_net_tick(client.m);
            menu_net_tick(host.m);
        }
    };
    both(1);
    ASSERT_EQ(client.m.net_state, NET_IN_LOBBY);
    EXPECT_EQ(client.m.page, Page::MpOnlineLobby);
    EXPECT_EQ(host.m.lobby.players[1], (LobbyPlayer{"Vex", 0, 0, 0, 1, 1}));  // ready on arrival
    both(1);
    EXPECT_EQ(client.m.lobby.players[0].name, "Kade");
    EXPECT_EQ(client.m.lobby.players[1].ready, 1);
    EXPECT_EQ(client.m.host_options, match_options_of(host.m));
    EXPECT_EQ(online_status_text(client.m), "");

    // The client edits its own row, slot 1. Pressing Right moves the team from 0 to 1 and marks it
    // pending; nothing is sent until the next net tick.
    client.m.lobby.cursor = lobby_row(client.m.lobby, SetupRowKind::PlayerTeam, 1);
    ASSERT_TRUE(menu_input(client.m, MenuAction::Right));
    EXPECT_EQ(client.m.lobby.pending_team, 1);
    menu_net_tick(client.m);  // the change goes out
    EXPECT_EQ(client.net->events_sent, std::vector<net::LobbyEvent>{event(1, 1, 1)});
    menu_net_tick(client.m);  // the host's page does not carry it yet
    // The host has not ticked, so its page still says team 0. While the change is pending the
    // client keeps its own value; taking the page as it stands would make the choice jump back.
    EXPECT_EQ(client.m.lobby.players[1].team, 1u);
    EXPECT_EQ(client.m.lobby.pending_team, 1);
    menu_net_tick(host.m);
    EXPECT_EQ(host.m.lobby.players[1].team, 1u);
    menu_net_tick(client.m);
    EXPECT_EQ(client.m.lobby.pending_team, 0);  // echoed
    EXPECT_EQ(client.net->events_sent.size(), 1u);

    host.m.lobby.cursor = lobby_row(host.m.lobby, SetupRowKind::Start, 0);
    ASSERT_TRUE(menu_input(host.m, MenuAction::Accept)) << host.m.notice_code;
    // Accept alone hands the start record to the interface, without a host tick. The client picks
    // it up on its tick in the following round.
    ASSERT_EQ(host.net->started.size(), 1u);
    both(1);
    ASSERT_TRUE(client.m.match_start);
    EXPECT_EQ(client.m.match_start->slots[1].name, "Vex");
    // The team chosen by the client has gone to the host as an event and comes back in the host's
    // start record.
    EXPECT_EQ(client.m.match_start->slots[1].team, 1u);
    for (const MenuState* m : {&host.m, &client.m}) {
        EXPECT_EQ(m->load_pending, 1u);
        EXPECT_EQ(m->load_level, 0x07000025u);
    }
    EXPECT_EQ(client.m.net_state, NET_IDLE);
}

}  // namespace online_flow_test
}  // namespace gw::ui

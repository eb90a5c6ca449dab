// Joining by short code on real loopback sockets: which service a code goes
// to, the look-up's texts and log lines against the lobby server of
// lobby_server.py and the HTTPS stand-in of the lobby service, the dial of
// the host they found with the player's name kept, a retry by a new join,
// and a refusal that is logged once and not retried.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include <fmt/format.h>

#include "net/udp_session.hpp"
#include "support/net/lobby_server_kit.hpp"
#include "support/net/lobby_service_kit.hpp"
#include "support/net/loopback_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::net {
namespace joining_test {

using test::RawPeer;
using test::SteppingClock;

// Port 0 lets the system choose a free port, so tests do not compete for one. A failed bind
// throws, which fails the test at once and spares callers a check. Session time moves only when a
// test advances the clock it passed in.
UdpSession bound(const SteppingClock& clock) {
    std::expected<UdpSession, std::string> s = UdpSession::bind(0, clock.clock());
    if (!s) throw std::runtime_error(s.error());
    return std::move(*s);
}

// Network settings with nothing to ask outside the test: no STUN servers.
ReachSettings quiet_settings(const std::optional<SocketAddress>& lobby_server) {
    ReachSettings settings;
    settings.stun_servers.clear();
    // Forwarding a port means asking a router, which lies outside the test just as a STUN server
    // does.
    settings.forward_port = false;
    settings.lobby_server = lobby_server;
    return settings;
}

// Polls every 20 ms of real time (the answers come from other processes),
// the session's clock 100 ms a poll, until `done` or five seconds.
template <class Done>
void poll_until(UdpSession& s, SteppingClock& clock, Done done) {
    // The deadline is real time, while the session's clock runs five times as fast: at most about
    // 250 rounds, or 25 000 ms for the session. `done` is asked before the first poll, so a
    // condition that already holds polls nothing. Running out of time is not reported, so callers
    // must check the result themselves.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < until) {
        s.poll();
        clock.advance(100);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// Reading takes the messages off the peer, so a second call returns only the hellos that came
// after the first. The refusal test below depends on this.
std::vector<HelloMessage> hellos(RawPeer& peer) { return test::only<HelloMessage>(peer.receive_all()); }

TEST(JoinByCode, GoesToTheServiceWhenOneIsSetAndNeedsAServerOtherwise) {
    SteppingClock clock;
    {
        UdpSession s = bound(clock);
        // A lobby server and a service are both set here, and the service must win: `code_lookup`
        // is filled and `server_lookup` stays empty. The checks follow `join` without a poll, so
        // nothing has to answer on port 9.
        s.set_reach_settings(quiet_settings(SocketAddress::from_ipv4({127, 0, 0, 1}, 9)));
        s.set_lobby_service("https://127.0.0.1:9");
        // The typed text is normalised before the look-up: blanks and the dash go, letters become
        // upper case, and " k7-p9 " is asked for as K7P9.
        ASSERT_TRUE(s.join(" k7-p9 "));
        EXPECT_EQ(s.status_text(), "Looking up K7P9 on the lobby service...");
        ASSERT_TRUE(s.code_lookup());
        EXPECT_EQ(s.code_lookup()->code, "K7P9");
        EXPECT_FALSE(s.server_lookup());
        s.mark_left();
    }
    struct Case {
        const char* what;
        std::optional<ReachSettings> settings;
    };
    // Settings that were never given and settings without a lobby server take different ways into
    // `join`, but must end in the same refusal.
    const Case cases[] = {{"no network settings", std::nullopt}, {"no lobby server", quiet_settings(std::nullopt)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UdpSession s = bound(clock);
        if (c.settings) s.set_reach_settings(*c.settings);
        const SocketAddress before = s.core().endpoint.local_addr();
        // The caller gets a short reason, and the player a longer status text that names the file
        // to edit.
        EXPECT_EQ(s.join("K7P9"), std::unexpected(std::string("no lobby server set")));
        EXPECT_EQ(s.status_text(), "No lobby server is set - 4-character codes need one (net.txt)");
        // A refused join leaves the session as it was: the same local address, still the host, and
        // no look-up or reach state begun.
        EXPECT_EQ(s.core().endpoint.local_addr(), before);
        EXPECT_NE(s.core().host(), nullptr);
        EXPECT_FALSE(s.code_lookup() || s.server_lookup() || s.join_reach());
        s.mark_left();
    }
}

// The states are built directly, without the normalising that `join` does, so `lookup_code` has to
// check the code itself. Only the normalised form passes: "k7p9" is refused for its lower case,
// "K7P" for its length, and the others for characters that would alter the path or start a query.
TEST(JoinByCode, ALookupStateRefusesAnythingButAShortCodeUnasked) {
    // The code becomes part of the request's path; no request may go out for another one.
    const LobbyService service("/nonexistent/curl");
    for (const char* code : {"../v1/host", "K7P", "k7p9", "K7P9/x", "K7P9?"}) {
        CodeLookupState state = CodeLookupState::new_lookup("https://127.0.0.1:9", code);
        service.lookup_code(state);
        // The look-up is settled within the call itself. The error is CodeUnknown, not one about
        // reaching the service, so the code was judged before the missing curl program could
        // matter.
        EXPECT_FALSE(state.pending) << code;
        ASSERT_TRUE(state.outcome) << code;
        EXPECT_EQ(*state.outcome, std::unexpected(CodeLookupError::CodeUnknown)) << code;
    }
}

class JoinAgainstLobbyServer : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in `SetUp` also keeps the test body from running, so the tests may start the
        // server process without asking again.
        if (!test::have_program("python3")) GTEST_SKIP() << "python3 is not installed";
    }
    // A session with network settings naming `server`, its name set.
    UdpSession session_for(const test::LobbyServerProcess& server) {
        // The session runs on the fixture's clock, so tests must hand that same `clock` to
        // `poll_until`. No lobby service is set, which sends short codes to the server.
        UdpSession s = bound(clock);
        s.set_reach_settings(quiet_settings(server.address()));
        s.set_name("Ann");
        return s;
    }
    SteppingClock clock;
};

TEST_F(JoinAgainstLobbyServer, DialsTheHostTheServerKnowsKeepingTheName) {
    RawPeer host;
    const std::uint16_t port = host.address().port();
    // The seed ties the code to two addresses. The one before the slash is dialled and belongs to
    // `host`; the one after it only has to come back as `host_lan`, and no peer of the test
    // listens there.
    test::LobbyServerProcess server({"--seed", fmt::format("K7P9=127.0.0.1:{}/127.0.0.2:{}", port, port)});
    ASSERT_TRUE(server.ready()) << server.problem();
    UdpSession s = session_for(server);
    ASSERT_TRUE(s.join("K7P9"));
    EXPECT_EQ(s.status_text(), "Looking up K7P9 on the lobby server...");
    ASSERT_TRUE(s.server_lookup());
    // This refers into the look-up's own state, which the polling below ends, so it must be read
    // before that.
    const auto& waiting = std::get<LookupWaiting>(s.server_lookup()->state);
    // The nonce has its lowest bit set, which also means that it can't be zero.
    EXPECT_EQ(waiting.nonce % 2, 1u);
    EXPECT_EQ(waiting.tries_left, 10u);
    testing::internal::CaptureStderr();
    poll_until(s, clock, [&] { return s.core().joiner() != nullptr; });
    // Fetched ahead of the assertion, so that capturing has ended and the log can be printed even
    // if the test stops there.
    const std::string log = testing::internal::GetCapturedStderr();
    ASSERT_NE(s.core().joiner(), nullptr) << log;
    // Searched for instead of compared whole, because dialling may log further lines, like the
    // reach line in the lobby service test.
    EXPECT_NE(log.find(fmt::format("[net] code K7P9: the server knows 127.0.0.1:{}\n", port)), std::string::npos)
        << log;
    EXPECT_EQ(s.core().joiner()->host_address, host.address());
    EXPECT_EQ(s.status_text(), "");
    EXPECT_FALSE(s.server_lookup());
    ASSERT_TRUE(s.join_reach());
    EXPECT_EQ(s.join_reach()->host_address(), host.address());
    EXPECT_EQ(s.join_reach()->host_lan(), SocketAddress::from_ipv4({127, 0, 0, 2}, port));
    // The first hello left in the poll that dialled.
    const std::vector<HelloMessage> said = hellos(host);
    ASSERT_FALSE(said.empty());
    EXPECT_EQ(said.front().name, "Ann");
    s.mark_left();
}

TEST_F(JoinAgainstLobbyServer, ShowsEachFailureAndLetsANewJoinTryAgain) {
    struct Case {
        std::vector<std::string> options;
        const char* word;
        const char* status;
    };
    // Refusal 7 and silence show the player the same status, so only the word in the log tells
    // them apart.
    const Case cases[] = {
        {{"--refuse", "0"}, "NotFound", "Code \"K7P9\" was not found on the lobby server"},
        {{"--rate-limit"}, "RateLimited", "The lobby server rate-limited lookups - wait a moment"},
        {{"--refuse", "7"}, "Unsupported", "The lobby server did not answer - an older gw-lobbyd without short codes?"},
        {{"--silent"}, "NoAnswer", "The lobby server did not answer - an older gw-lobbyd without short codes?"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        test::LobbyServerProcess server(c.options);
        ASSERT_TRUE(server.ready()) << server.problem();
        UdpSession s = session_for(server);
        const SocketAddress before = s.core().endpoint.local_addr();
        ASSERT_TRUE(s.join("K7P9"));
        testing::internal::CaptureStderr();
        poll_until(s, clock, [&] { return !s.server_lookup(); });
        // Comparing the whole stream shows that a failure is logged once, however many polls the
        // look-up took.
        EXPECT_EQ(testing::internal::GetCapturedStderr(), fmt::format("[net] code K7P9: lookup failed: {}\n", c.word));
        EXPECT_EQ(s.status_text(), c.status);
        EXPECT_EQ(s.core().endpoint.local_addr(), before);
        EXPECT_NE(s.core().host(), nullptr);
        if (std::string_view(c.word) == "RateLimited") {
            // The first look-up may have sent more than one query, so its count is the base. If it
            // was 1, the single poll after the new join must make it 2.
            const std::size_t asked = server.wait_received("GWDS", 1);
            ASSERT_TRUE(s.join("K7P9"));
            EXPECT_EQ(s.status_text(), "Looking up K7P9 on the lobby server...");
            ASSERT_TRUE(s.server_lookup());
            s.poll();
            EXPECT_EQ(server.wait_received("GWDS", asked + 1), asked + 1);
        }
        s.mark_left();
    }
}

TEST(JoinByCode, DialsTheHostTheLobbyServiceKnows) {
    test::LobbyServiceStandin standin;
    if (!standin.ready()) GTEST_SKIP() << standin.problem();
    struct Case {
        std::string mode;
        std::string log;
        std::string status;
    };
    RawPeer host;
    const std::uint16_t port = host.address().port();
    const Case cases[] = {
        // The dialled host gives the joiner a reach state, whose (still empty)
        // advice line is logged once.
        {fmt::format("at{}", port),
         fmt::format("[net] code K7P9: the service knows 127.0.0.1:{}\n[net]  | code  | my code  | \n", port), ""},
        {"404", "[net] code K7P9: not found on the service\n", "Code K7P9 was not found"},
        {"500", "[net] code K7P9: the service is unreachable\n",
         "The lobby service is unreachable - check lobby_service in net.txt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SteppingClock clock;
        UdpSession s = bound(clock);
        // The lobby server stays set, but each expected log and status speaks of the service, so
        // the server must play no part.
        s.set_reach_settings(quiet_settings(SocketAddress::from_ipv4({127, 0, 0, 1}, 9)));
        s.set_lobby_service(standin.base(c.mode));
        s.set_name("Ann");
        ASSERT_TRUE(s.join("K7P9"));
        testing::internal::CaptureStderr();
        poll_until(s, clock, [&] { return !s.code_lookup(); });
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.log);
        EXPECT_EQ(s.status_text(), c.status);
        // An empty status marks the case that dials; after a failed look-up the session must still
        // be the host.
        if (c.status.empty()) {
            ASSERT_NE(s.core().joiner(), nullptr);
            EXPECT_EQ(s.core().joiner()->host_address, host.address());
            ASSERT_TRUE(s.join_reach());
            EXPECT_EQ(s.join_reach()->host_lan(), SocketAddress::from_ipv4({127, 0, 0, 2}, port));
            const std::vector<HelloMessage> said = hellos(host);
            ASSERT_FALSE(said.empty());
            EXPECT_EQ(said.front().name, "Ann");
        } else {
            EXPECT_NE(s.core().host(), nullptr);
        }
        s.mark_left();
    }
}

TEST(JoinByCode, AnAddressDialEndsARunningLookup) {
    SteppingClock clock;
    UdpSession s = bound(clock);
    s.set_reach_settings(quiet_settings(SocketAddress::from_ipv4({127, 0, 0, 1}, 9)));
    ASSERT_TRUE(s.join("K7P9"));
    // A second code replaces the look-up still running for the first, and no poll is needed for
    // that.
    ASSERT_TRUE(s.join("K7P8"));
    EXPECT_EQ(std::get<LookupWaiting>(s.server_lookup()->state).code, (ShortCode{'K', '7', 'P', '8'}));
    // With a service set, the next code starts the other kind of look-up, so the address dial
    // below has to clear up after both kinds.
    s.set_lobby_service("https://127.0.0.1:9");
    ASSERT_TRUE(s.join("K7P9"));
    RawPeer host;
    ASSERT_TRUE(s.join(host.address().text()));
    EXPECT_FALSE(s.server_lookup() || s.code_lookup());
    EXPECT_EQ(s.status_text(), "");
    ASSERT_TRUE(s.join_reach());
    EXPECT_EQ(s.join_reach()->host_address(), host.address());
    // Only a look-up brings a LAN address; a typed address gives the dialled one alone.
    EXPECT_FALSE(s.join_reach()->host_lan());
    s.mark_left();
}

TEST(JoinByCode, ARefusedJoinIsLoggedOnceAndNotRetried) {
    SteppingClock clock;
    UdpSession s = bound(clock);
    RawPeer host;
    ASSERT_TRUE(s.join(host.address().text()));
    s.poll();
    ASSERT_EQ(hellos(host).size(), 1u);
    // The refusal must come from the dialled host's socket. Its destination joins the loopback
    // address to the session's port, the only part taken from the session's own address.
    host.send(SocketAddress::from_ipv4({127, 0, 0, 1}, s.core().endpoint.local_addr().port()), RefuseMessage{4});
    testing::internal::CaptureStderr();
    // Ten steps of 400 ms give the session 4000 ms in which a retry or a second log line would
    // show.
    for (int k = 0; k < 10; ++k) {
        clock.advance(400);
        s.poll();
    }
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "[net] refused by the host: Full\n");
    EXPECT_TRUE(s.refused());
    EXPECT_TRUE(hellos(host).empty());
    s.mark_left();
}

}  // namespace joining_test
}  // namespace gw::net

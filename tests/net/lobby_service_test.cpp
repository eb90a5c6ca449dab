#include "net/lobby_service.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sstream>

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/process.hpp"
#include "platform/socket.hpp"
#include "support/net/lobby_service_kit.hpp"
#include "support/scoped_variable.hpp"
#include "support/temp_dir.hpp"

namespace gw::net {
namespace lobby_service_test {

// Waits for the request in flight to answer and puts its outcome back where
// the next step will find it, so steps run without sleeps.
void settle(std::optional<PendingRequest>& pending) {
    ASSERT_TRUE(pending);
    auto received = pending->receive();
    ASSERT_EQ(received.index(), 1u);
    auto [sender, receiver] = platform::make_channel<LobbyOutcome>();
    sender.send(std::move(std::get<1>(received)));
    pending = std::move(receiver);
}

// A folder holding a "curl" shell script with the given body, first on PATH
// for the scope.
class FakeCurl {
public:
    explicit FakeCurl(const std::string& body)
        : script_(dir_.write_text("bin/curl", "#!/bin/sh\n" + body)),
          path_("PATH", (dir_.path() / "bin").string().append(":/usr/bin:/bin").c_str()) {
        ::chmod(script_.c_str(), 0755);
    }
    const test::TempDir& dir() const { return dir_; }

private:
    test::TempDir dir_;
    std::filesystem::path script_;
    test::ScopedVariable path_;
};

LobbyListing listing() {
    LobbyListing l;
    l.version = lobby_version_text();
    l.name = "Den \"7\"";
    l.map = 4294967295u;
    l.scenario = 2;
    l.players = 3;
    l.max = 16;
    l.is_public = false;
    l.lan = "192.168.1.20:27015";
    l.port = 65535;
    return l;
}

TEST(LobbyService, BuildsUrlsAndThePublishBody) {
    EXPECT_EQ(lobby_version_text(), "8.1");
    EXPECT_EQ(lobby_host_url("https://lobby.example///"), "https://lobby.example/v1/host");
    EXPECT_EQ(lobby_host_url("https://lobby.example/base"), "https://lobby.example/base/v1/host");
    EXPECT_EQ(lobby_list_url("https://lobby.example/", "8.1"), "https://lobby.example/v1/lobbies?version=8.1");
    EXPECT_EQ(lobby_list_url("https://l", "8 1/+~_-\xC3\xA9"), "https://l/v1/lobbies?version=8%201%2F%2B~_-%C3%A9");
    EXPECT_EQ(lobby_code_url("https://l//", "K7QZ"), "https://l/v1/code/K7QZ");
    EXPECT_EQ(lobby_publish_body(listing(), std::nullopt),
              R"({"version":"8.1","name":"Den \"7\"","map":4294967295,"scenario":2,"players":3,"max":16,)"
              R"("public":false,"lan":"192.168.1.20:27015","port":65535,"code":null})");
    LobbyListing open;
    EXPECT_EQ(lobby_publish_body(open, "K7QZ"),
              R"({"version":"","name":"","map":0,"scenario":0,"players":0,"max":0,"public":true,"lan":"","port":0,)"
              R"("code":"K7QZ"})");
    // The body is JSON our own reader takes back.
    const auto read = json_parse_whole(lobby_publish_body(listing(), "K7QZ"));
    ASSERT_TRUE(read);
    EXPECT_EQ(read->get("name")->as_string() ? *read->get("name")->as_string() : "", "Den \"7\"");
}

TEST(LobbyService, PassesCurlItsExactArgumentVectorAndNoShell) {
    test::TempDir record;
    const auto file = record.path() / "args";
    const FakeCurl curl("for a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + file.string() +
                        "'\nprintf '{\"a\":1}\\n200'\n");
    const auto recorded = [&] {
        std::vector<std::string> args;
        std::string text = test::read_text(file);
        for (std::size_t at = 0; at < text.size();) {
            const std::size_t end = text.find('\0', at);
            args.push_back(text.substr(at, end - at));
            at = end + 1;
        }
        std::filesystem::remove(file);
        return args;
    };
    const std::vector<std::string> head = {"-q", "-sS", "--max-time", "8", "-H", "User-Agent: GlasswingPort-lobby",
                                           "-H", "Accept: application/json", "-w", "\n%{http_code}", "-X"};
    const LobbyService service;

    // A body that a shell would have taken apart.
    const std::string body = "{\"name\":\"$(touch x); `id` 'a' \\\"b\\\"\"}";
    const auto posted = service.run_request({"https://lobby.example/v1/host", body, "POST", 8});
    ASSERT_TRUE(posted) << posted.error();
    EXPECT_EQ(*posted, (LobbyReply{"{\"a\":1}", 200}));
    std::vector<std::string> want = head;
    for (const char* a : {"POST", "-o", "-", "-H", "Content-Type: application/json", "--data-binary"}) want.emplace_back(a);
    want.push_back(body);
    for (const char* a : {"--proto", "=https", "--proto-redir", "=https", "--max-filesize", "1048576", "--url",
                          "https://lobby.example/v1/host"}) {
        want.emplace_back(a);
    }
    EXPECT_EQ(recorded(), want);

    // Plain http is let through on the loopback host alone.
    for (const char* url : {"http://127.0.0.1:8080/v1/lobbies?version=8.1", "https://127.0.0.1/v1/host",
                            "http://[::1]:9/v1/host", "http://localhost/v1/host"}) {
        ASSERT_TRUE(service.run_request({url, std::nullopt, "GET", 8})) << url;
        want = head;
        for (const char* a : {"GET", "-o", "-", "--proto", "=http,https", "--proto-redir", "=https", "--max-filesize",
                              "1048576", "--url", url}) {
            want.emplace_back(a);
        }
        EXPECT_EQ(recorded(), want) << url;
    }

    // Refused before any child starts: the step sees an ordinary failure.
    for (const char* url : {"http://10.77.0.1/v1/host", "http://127.0.0.1@10.77.0.1/v1/host",
                            "http://127.0.0.1.example/v1/host", "ftp://lobby.example/v1/host", "HTTPS://l/v1/host",
                            "file:///etc/passwd"}) {
        EXPECT_EQ(service.run_request({url, std::nullopt, "GET", 8}),
                  LobbyOutcome(std::unexpected(std::string("not an https address: ") + url)));
        EXPECT_FALSE(std::filesystem::exists(file)) << url;
    }
    CodeLookupState lookup = CodeLookupState::new_lookup("http://10.77.0.1", "K7QZ");
    service.lookup_code(lookup);
    settle(lookup.pending);
    service.lookup_code(lookup);
    EXPECT_EQ(lookup.outcome, (std::expected<CodeLookupReply, CodeLookupError>(
                                  std::unexpected(CodeLookupError::ServiceUnreachable))));
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST(LobbyService, CurlHoldsNoDescriptorOfTheGame) {
    // A socket of the session, and a descriptor opened without close-on-exec.
    auto socket = platform::UdpSocket::bind(platform::SocketAddress::from_ipv4({127, 0, 0, 1}, 0));
    ASSERT_TRUE(socket);
    if (::fcntl(7, F_GETFD) != -1) GTEST_SKIP() << "descriptor 7 is taken in this process";
    const int opened = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(opened, 0);
    const int leaky = ::dup2(opened, 7);  // dup2 leaves close-on-exec off
    ::close(opened);
    ASSERT_EQ(leaky, 7);
    // ls alone, not in a pipe: while the shell starts a pipe's commands it
    // holds the pipe's two ends itself, which ls would list.
    const FakeCurl curl("ls /proc/$$/fd\nprintf '\\n200'\n");
    const auto reply = LobbyService().run_request({"https://lobby.example/v1/host", std::nullopt, "GET", 8});
    ::close(leaky);
    ASSERT_TRUE(reply) << reply.error();
    // The shell's own three streams and whatever it opened itself at 10 and up.
    std::istringstream fds(reply->body);
    for (int fd = 0; fds >> fd;) EXPECT_TRUE(fd <= 2 || fd >= 10) << "descriptor " << fd << " reached curl";
}

TEST(LobbyService, ReportsEachWayCurlCanFail) {
    struct Row {
        const char* script;
        LobbyOutcome outcome;
    };
    const Row rows[] = {
        {"echo '  curl: (6) Could not resolve host  ' >&2\nexit 6\n",
         std::unexpected(std::string("curl failed (exit code: 6): curl: (6) Could not resolve host"))},
        {"echo 'half' >&2\nkill -9 $$\n", std::unexpected(std::string("curl failed (signal: 9): half"))},
        {"printf 'no line feed'\n", std::unexpected(std::string("curl printed nothing"))},
        {"printf ''\n", std::unexpected(std::string("curl printed nothing"))},
        {"printf 'body\\nabc'\n", std::unexpected(std::string("curl printed no status: \"abc\""))},
        {"printf 'body\\n \"q\\\\\" '\n", std::unexpected(std::string("curl printed no status: \"\\\"q\\\\\\\"\""))},
        {"printf 'body\\n65536'\n", std::unexpected(std::string("curl printed no status: \"65536\""))},
        {"printf 'body\\n-1'\n", std::unexpected(std::string("curl printed no status: \"-1\""))},
        {"printf 'a\\nb\\n404 \\n'\n", std::unexpected(std::string("curl printed no status: \"\""))},
        {"printf 'a\\nb\\n 404\\r'\n", LobbyReply{"a\nb", 404}},
        {"printf '\\n0'\n", LobbyReply{"", 0}},
        {"printf '\\377\\n200'\n", LobbyReply{"\xEF\xBF\xBD", 200}},
    };
    const LobbyService service;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.script);
        const FakeCurl curl(row.script);
        EXPECT_EQ(service.run_request({"https://lobby.example/v1/host", std::nullopt, "GET", 8}), row.outcome);
    }
    test::TempDir empty;
    const test::ScopedVariable path("PATH", empty.path().c_str());
    EXPECT_EQ(service.run_request({"https://lobby.example/v1/host", std::nullopt, "GET", 8}),
              LobbyOutcome(std::unexpected(std::string("couldn't run curl: No such file or directory"))));
}

class LobbyServiceOverHttps : public ::testing::Test {
protected:
    void SetUp() override {
        if (!standin.ready()) GTEST_SKIP() << standin.problem();
    }
    test::LobbyServiceStandin standin;
    LobbyService service;
};

TEST_F(LobbyServiceOverHttps, RealCurlSplitsBodyAndStatus) {
    struct Row {
        const char* mode;
        const char* path;
        std::optional<LobbyReply> reply;  // none: a failure starting with `failure`
        const char* failure = "";
    };
    const Row rows[] = {
        {"ok", "/v1/host", LobbyReply{R"({"code": "K7QZ"})", 200}},
        {"404", "/v1/code/K7QZ", LobbyReply{R"({"error":"no"})", 404}},
        {"500", "/v1/lobbies?version=8.1", LobbyReply{R"({"error":"no"})", 500}},
        {"notjson", "/v1/host", LobbyReply{"<html>busy</html>", 200}},
        {"lines", "/v1/host", LobbyReply{"line one\n\nline three\n", 200}},
        {"huge", "/v1/host", std::nullopt, "curl failed (exit code: 63): "},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        const auto got = service.run_request({standin.base(row.mode) + row.path, std::nullopt, "GET", 8});
        if (row.reply) {
            ASSERT_TRUE(got) << got.error();
            EXPECT_EQ(*got, *row.reply);
        } else {
            ASSERT_FALSE(got);
            EXPECT_TRUE(got.error().starts_with(row.failure)) << got.error();
        }
    }
    // The time limit ends a stalled transfer as a failure (one second here, to keep the test short).
    const auto stalled = service.run_request({standin.base("stall") + "/v1/host", std::nullopt, "GET", 1});
    ASSERT_FALSE(stalled);
    EXPECT_TRUE(stalled.error().starts_with("curl failed (exit code: 28): ")) << stalled.error();
    // Without the test's certificate curl refuses the service.
    {
        const test::ScopedVariable untrusted("CURL_CA_BUNDLE", "/nonexistent/ca.pem");
        EXPECT_FALSE(service.run_request({standin.base("ok") + "/v1/host", std::nullopt, "GET", 8}));
    }
}

TEST_F(LobbyServiceOverHttps, ListStepsEveryFiveSecondsAndKeepsEntriesOnBadReplies) {
    LobbyListState state{standin.base("ok") + "//", lobby_version_text(), std::nullopt, {}, 0};
    service.list(state, 0);  // the first step asks at once
    settle(state.pending);
    service.list(state, 4999);  // consumes the reply; too early for the next
    EXPECT_FALSE(state.pending);
    const std::vector<LobbyEntry> two = {{"AAAA", "first", 3, 1, 2, 16}, {"BBBB", "second", 4, 0, 1, 4}};
    EXPECT_EQ(state.entries, two);

    std::uint64_t now = 5000;
    for (const char* mode : {"500", "notjson", "empty"}) {
        SCOPED_TRACE(mode);
        state.base_url = standin.base(mode);
        service.list(state, now);
        ASSERT_TRUE(state.pending);
        EXPECT_EQ(state.next_request_ms, now + 5000);
        settle(state.pending);
        now += 5000;
        service.list(state, now - 1);
        EXPECT_EQ(state.entries, std::string_view(mode) == "empty" ? std::vector<LobbyEntry>{} : two);
    }
    const auto requests = standin.wait_requests(4);
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0], R"(req GET /ok/v1/lobbies?version=8.1 "")");
    EXPECT_EQ(requests[3], R"(req GET /empty/v1/lobbies?version=8.1 "")");
}

TEST_F(LobbyServiceOverHttps, HostPublishesKeepsItsCodeAndWithdrawsOnce) {
    LobbyHostState state;
    state.base_url = standin.base("ok");
    service.host(state, 0);  // nothing waiting: nothing sent
    EXPECT_FALSE(state.pending);
    state.set_listing(listing());
    service.host(state, 0);
    EXPECT_FALSE(state.listing);
    settle(state.pending);
    service.host(state, 10000);
    EXPECT_EQ(state.code, "K7QZ");
    EXPECT_EQ(state.code_expires_ms, 130000u);

    // A consumed answer is followed by the next publish on the same step.
    state.set_listing(listing());
    service.host(state, 20000);
    settle(state.pending);
    state.base_url = standin.base("nocode");
    state.set_listing(listing());
    service.host(state, 30000);  // the code again, now kept until 150000
    EXPECT_EQ(state.code_expires_ms, 150000u);
    settle(state.pending);
    service.host(state, 40000);  // no usable code: the old one stays
    EXPECT_EQ(state.code, "K7QZ");
    EXPECT_EQ(state.code_expires_ms, 150000u);

    state.code_expires_ms = 0;
    state.base_url = standin.base("ok");
    state.set_listing(listing());
    service.host(state, UINT64_MAX - 5);
    settle(state.pending);
    service.host(state, UINT64_MAX - 5);
    EXPECT_EQ(state.code_expires_ms, UINT64_MAX);  // saturates

    service.withdraw(state);
    service.withdraw(state);
    state.set_listing(listing());
    service.host(state, 50000);
    EXPECT_FALSE(state.pending);
    EXPECT_TRUE(state.listing);

    const auto requests = standin.wait_requests(5);
    ASSERT_EQ(requests.size(), 5u);
    // The stand-in logs each body as Python's json module writes a string.
    EXPECT_EQ(requests[0], "req POST /ok/v1/host " + json_quote(lobby_publish_body(listing(), std::nullopt)));
    EXPECT_NE(requests[1].find(R"(\"code\":\"K7QZ\"})"), std::string::npos) << requests[1];
    EXPECT_TRUE(requests[2].starts_with("req POST /nocode/v1/host ")) << requests[2];
    EXPECT_EQ(requests[4], R"(req DELETE /ok/v1/host "")");
    EXPECT_EQ(standin.wait_requests(6).size(), 5u);  // one DELETE only
}

TEST_F(LobbyServiceOverHttps, LookUpMakesOneRequestAndJudgesItsStatus) {
    CodeLookupReply host;
    host.public_addr = platform::SocketAddress::from_ipv4({198, 51, 100, 9}, 27015);
    host.lan_addr = platform::SocketAddress::from_ipv4({192, 168, 1, 20}, 27015);
    host.name = "Den";
    host.map = 7;
    host.scenario = 2;
    host.players = 3;
    host.max = 16;
    using Outcome = std::expected<CodeLookupReply, CodeLookupError>;
    struct Row {
        const char* mode;
        Outcome outcome;
    };
    const Row rows[] = {
        {"ok", host},
        {"404", std::unexpected(CodeLookupError::CodeUnknown)},
        {"503", std::unexpected(CodeLookupError::ServiceUnreachable)},
        {"500", std::unexpected(CodeLookupError::ServiceUnreachable)},
        {"notjson", std::unexpected(CodeLookupError::ServiceUnreachable)},
    };
    std::size_t seen = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.mode);
        CodeLookupState state = CodeLookupState::new_lookup(standin.base(row.mode) + "/", "K7QZ");
        service.lookup_code(state);
        settle(state.pending);
        service.lookup_code(state);
        EXPECT_EQ(state.outcome, row.outcome);
        EXPECT_FALSE(state.pending);
        service.lookup_code(state);  // stored: no second request
        EXPECT_FALSE(state.pending);
        const auto requests = standin.wait_requests(++seen);
        ASSERT_EQ(requests.size(), seen);
        EXPECT_EQ(requests.back(), "req GET /" + std::string(row.mode) + "/v1/code/K7QZ \"\"");
    }
}

TEST_F(LobbyServiceOverHttps, LeavingMainWithAWorkerInFlightEndsCleanly) {
    platform::ChildSpec spec;
    spec.program = GW_LOBBY_EXIT_CHILD;
    spec.args = {standin.base("stall") + "/v1/lobbies?version=8.1"};
    spec.capture_errors = true;
    const auto run = platform::run_child_capture(spec, 65536);
    ASSERT_TRUE(run) << run.error().io.text;
    EXPECT_EQ(run->exit_code, 0) << run->error;
    EXPECT_EQ(run->error, "");
}

}  // namespace lobby_service_test
}  // namespace gw::net

// The developer panel's HTTP server, spoken to over real loopback sockets
// with raw request bytes: the answers of each path, the local-browser-only
// checks (Host, Origin, token), the request limits and the queue's bound.
#include "app/dev/dev_http.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "app/dev/dev.hpp"
#include "app/dev/dev_requests.hpp"
#include "formats/text/text_table.hpp"
#include "platform/process.hpp"
#include "support/app/app_kit.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/text/text_table_builder.hpp"

namespace gw::app {
namespace dev_http_test {

using namespace std::chrono_literals;

// One connection from the test: the bytes sent, then everything the server
// writes until it closes (or 5 s pass).
struct RawAnswer {
    // Stays empty when the server closes without answering, which is how the tests recognise a
    // dropped request.
    std::string bytes;
    // Runs from just before the connect to the end of reading, so it includes the time the server
    // waited for more input.
    std::chrono::steady_clock::duration took{};
};

// Blocks the calling test until the exchange ends. The checks in here are EXPECT because gtest's
// ASSERT macros need a function that returns void.
RawAnswer raw_request(std::uint16_t port, std::string_view request) {
    // Close-on-exec keeps the socket out of any program started while it is open.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    EXPECT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    // An empty request leaves a connection that is open and silent, which the idle test needs.
    if (!request.empty()) {
        // MSG_NOSIGNAL turns a write to a connection the server has already closed into an error
        // return; otherwise SIGPIPE would end the whole test program.
        EXPECT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL), std::ssize(request));
    }
    RawAnswer out;
    char buffer[4096];
    for (;;) {
        pollfd watched{fd, POLLIN, 0};
        // The 5000 ms apply to one wait and start again after each chunk, so a slow but steady
        // answer may take longer in total.
        if (::poll(&watched, 1, 5000) <= 0) break;
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        // Zero means the server closed the connection and a negative value means an error such as
        // a reset. Both end the loop and keep the bytes read so far.
        if (got <= 0) break;
        out.bytes.append(buffer, static_cast<std::size_t>(got));
    }
    out.took = std::chrono::steady_clock::now() - start;
    ::close(fd);
    return out;
}

// An answer with no blank line gives an empty string, the same as an answer with an empty body, so
// tests that must tell them apart look at the raw bytes.
std::string body_of(const std::string& answer) {
    const std::size_t at = answer.find("\r\n\r\n");
    return at == std::string::npos ? std::string() : answer.substr(at + 4);
}

// With no line end, find gives npos and substr returns the whole text, so an empty answer gives an
// empty status line.
std::string status_line_of(const std::string& answer) { return answer.substr(0, answer.find("\r\n")); }

std::string content_type_of(const std::string& answer) {
    const std::size_t at = answer.find("Content-Type: ");
    if (at == std::string::npos) return {};
    // 14 is the length of "Content-Type: ". The value runs from there to the line end, so
    // "Content-Type: text/plain" gives "text/plain".
    return answer.substr(at + 14, answer.find("\r\n", at) - at - 14);
}

// A server on a port the system picks, started as the game starts it.
struct Server {
    // Null if the start failed. The constructor records that failure but can't stop the test, so
    // each test asserts this pointer before calling get(), which dereferences it.
    std::shared_ptr<DevHttpShared> shared;
    std::uint16_t port = 0;
    Server() {
        // Port 0 lets the system choose a free port, so servers of tests running side by side
        // don't collide. The real number is read back below.
        std::optional<std::shared_ptr<DevHttpShared>> started = start_dev_http(0);
        EXPECT_TRUE(started.has_value());
        if (started) shared = *started;
        if (shared) port = shared->port();
    }
    // The port is part of the name the server accepts: the right address with another port is
    // answered with 403.
    std::string host() const { return fmt::format("127.0.0.1:{}", port); }
    // A request as the panel's own page sends it.
    std::string get(std::string_view target, std::string_view extra = {}) const {
        // Extra header lines must bring their own line ends, since the last \r\n here is the blank
        // line that closes the head.
        return fmt::format("GET {} HTTP/1.1\r\nHost: {}\r\nX-GW-Token: {}\r\n{}\r\n", target, host(), shared->token(),
                           extra);
    }
};

// No game runs here, so the reply and the status document are set by hand, and queued commands
// stay in the queue until the test takes them.
TEST(DevHttp, AnswersEachPathInTheAnswerFormat) {
    Server s;
    ASSERT_TRUE(s.shared);
    EXPECT_EQ(s.shared->token().size(), 2 * DEV_TOKEN_BYTES);
    // Two lower-case hex digits stand for one token byte, so the token can go into a header or a
    // script string without escaping.
    EXPECT_EQ(s.shared->token().find_first_not_of("0123456789abcdef"), std::string::npos);
    s.shared->set_reply("health 100");
    s.shared->set_status(std::string(DEV_STATUS_NO_LEVEL));

    struct Case {
        const char* name;
        std::string request;
        std::string type, body;
    };
    const std::string token_line = "X-GW-Token: " + s.shared->token() + "\r\n";
    // Paths are matched with their case but without the query, so /api/catalog?x still finds the
    // document. Unknown paths are answered with status 200 and the body "not found", in a content
    // type that names no charset.
    const std::vector<Case> cases = {
        {"a command", s.get("/api/cmd?do=health"), "text/plain; charset=utf-8", "queued"},
        {"an empty command", s.get("/api/cmd"), "text/plain; charset=utf-8", "queued"},
        {"the last reply", s.get("/api/status"), "text/plain; charset=utf-8", "health 100"},
        {"the status document", s.get("/api/catalog?x"), "application/json", std::string(DEV_STATUS_NO_LEVEL)},
        {"paths are case-sensitive", s.get("/API/status"), "text/plain", "not found"},
        {"an unknown api path", s.get("/api/nothing"), "text/plain", "not found"},
        {"bare line feeds and a lower-case header name",
         fmt::format("GET /api/status HTTP/1.1\nhost: {}\nx-gw-token: {}\n\n", s.host(), s.shared->token()),
         "text/plain; charset=utf-8", "health 100"},
        {"localhost and the panel's own origin",
         fmt::format("GET /api/status HTTP/1.1\r\nHost: localhost:{}\r\nOrigin: http://localhost:{}\r\n{}\r\n", s.port,
                     s.port, token_line),
         "text/plain; charset=utf-8", "health 100"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = raw_request(s.port, c.request).bytes;
        // Comparing the whole answer pins the header order and the length along with the body.
        EXPECT_EQ(answer, fmt::format("HTTP/1.1 200 OK\r\nContent-Type: {}\r\nContent-Length: {}\r\nCache-Control: "
                                      "no-store\r\nConnection: close\r\n\r\n{}",
                                      c.type, c.body.size(), c.body));
    }
    // The two commands come out in order of arrival and without the question mark. A request with
    // no query is queued as an empty command instead of being dropped, and the other paths queue
    // nothing.
    EXPECT_EQ(s.shared->take_commands(), (std::vector<std::string>{"do=health", ""}));

    // The page, for a request line of one word too, carries the token and
    // names no outside resource.
    for (const std::string& request :
         {s.get("/"), fmt::format("GET\r\nHost: {}\r\n\r\n", s.host()), s.get("/?reload=1")}) {
        // The one-word request carries no token and still gets the page: the page is where the
        // browser learns the token, so it can't ask for one. The Host check applies to it all the
        // same.
        const std::string answer = raw_request(s.port, request).bytes;
        EXPECT_EQ(status_line_of(answer), "HTTP/1.1 200 OK");
        EXPECT_EQ(content_type_of(answer), "text/html; charset=utf-8");
        const std::string page = body_of(answer);
        EXPECT_EQ(page, dev_panel_page(s.shared->token()));
        EXPECT_NE(page.find("const TOKEN = \"" + s.shared->token() + "\""), std::string::npos);
        EXPECT_NE(page.find("<title>gw-view dev panel</title>"), std::string::npos);
        EXPECT_NE(page.find("NPCs (spawn in front of the player)"), std::string::npos);
        EXPECT_NE(page.find("Weapons (give to the player)"), std::string::npos);
        // Searching for the bare word catches both http and https addresses anywhere in the page.
        EXPECT_EQ(page.find("http"), std::string::npos);
        // innerHTML would parse a string as markup, so a name from the game's text holding a tag
        // could change the page.
        EXPECT_EQ(page.find("innerHTML"), std::string::npos);
    }
}

TEST(DevHttp, AnswersOnlyTheLocalBrowserThatHoldsTheToken) {
    Server s;
    ASSERT_TRUE(s.shared);
    // A known reply is stored so that a status request let through by mistake would show up in the
    // compared answer.
    s.shared->set_reply("secret reply");
    const std::string token = "X-GW-Token: " + s.shared->token() + "\r\n";
    const std::string host = "Host: " + s.host() + "\r\n";
    struct Case {
        const char* name;
        std::string request;
    };
    // Page requests need no token, so their refusals rest on Host and Origin alone. The token
    // cases send a valid Host, which leaves the token as the one thing wrong. A second Host header
    // is refused even when the first is right, and an Origin with the right name fails if its
    // scheme is https.
    const std::vector<Case> cases = {
        // A page of another site whose name was pointed at 127.0.0.1 sends its own name.
        {"a foreign host asking for the page",
         "GET / HTTP/1.1\r\nHost: attacker.example:" + std::to_string(s.port) + "\r\n\r\n"},
        {"a foreign host with the token", "GET /api/status HTTP/1.1\r\nHost: attacker.example\r\n" + token + "\r\n"},
        {"the right name on another port", "GET / HTTP/1.1\r\nHost: 127.0.0.1:1\r\n\r\n"},
        {"no host", "GET / HTTP/1.1\r\n\r\n"},
        {"two hosts", "GET / HTTP/1.1\r\n" + host + "Host: attacker.example\r\n\r\n"},
        {"a foreign origin",
         "GET /api/cmd?do=god HTTP/1.1\r\n" + host + "Origin: http://attacker.example\r\n" + token + "\r\n"},
        {"an https origin", "GET / HTTP/1.1\r\n" + host + "Origin: https://" + s.host() + "\r\n\r\n"},
        {"a null origin", "GET / HTTP/1.1\r\n" + host + "Origin: null\r\n\r\n"},
        {"no token", "GET /api/cmd?do=god HTTP/1.1\r\n" + host + "\r\n"},
        {"a wrong token", "GET /api/status HTTP/1.1\r\n" + host + "X-GW-Token: " + std::string(32, '0') + "\r\n\r\n"},
        {"a token cut short",
         "GET /api/status HTTP/1.1\r\n" + host + "X-GW-Token: " + s.shared->token().substr(1) + "\r\n\r\n"},
        {"an empty token", "GET /api/catalog HTTP/1.1\r\n" + host + "X-GW-Token:\r\n\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = raw_request(s.port, c.request).bytes;
        // The answer is the same whichever check failed, so the client isn't told which one it
        // was.
        EXPECT_EQ(answer,
                  "HTTP/1.1 403 Forbidden\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 9\r\n"
                  "Cache-Control: no-store\r\nConnection: close\r\n\r\nforbidden");
        EXPECT_EQ(answer.find(s.shared->token()), std::string::npos);
    }
    // The refused do=god requests left nothing behind, so the checks come before the queue.
    EXPECT_EQ(s.shared->take_commands(), std::vector<std::string>{});
}

// A real client confirms that the checks accept ordinary requests. curl writes the Host header
// from the address, with the port, and sends no Origin, so a missing Origin has to be allowed.
TEST(DevHttp, CurlWithTheTokenQueuesACommand) {
    const std::optional<std::filesystem::path> curl = platform::find_program("curl");
    if (!curl) GTEST_SKIP() << "curl is not installed (Debian package curl)";
    Server s;
    ASSERT_TRUE(s.shared);
    platform::ChildSpec child;
    child.program = *curl;
    // -s hides the progress display and -i puts the response head into the output, where
    // status_line_of and body_of expect it.
    child.args = {"-s", "-i", "-H", "X-GW-Token: " + s.shared->token(),
                 fmt::format("http://127.0.0.1:{}/api/cmd?do=health", s.port)};
    const std::expected<platform::ChildRun, platform::SpawnError> run = platform::run_child_capture(child, 1 << 16);
    ASSERT_TRUE(run);
    EXPECT_EQ(run->exit_code, 0);
    EXPECT_EQ(status_line_of(run->output), "HTTP/1.1 200 OK");
    EXPECT_EQ(body_of(run->output), "queued");
    EXPECT_EQ(s.shared->take_commands(), std::vector<std::string>{"do=health"});
}

TEST(DevHttp, AnIdleOrOversizedRequestGetsNoAnswerAndFreesTheServer) {
    Server s;
    ASSERT_TRUE(s.shared);
    // A client that sends nothing, and one that never ends its headers, are
    // dropped after the read time-out.
    for (const std::string& request : {std::string(), s.get("/api/status").substr(0, 40)}) {
        // The cut after 40 bytes falls inside the Host line: the request line takes 26 with its
        // line end, leaving "Host: 127.0.0.". The server therefore waits for an end of headers
        // that doesn't come.
        const RawAnswer idle = raw_request(s.port, request);
        EXPECT_EQ(idle.bytes, "");
        // The lower bound shows that the server really waited, with 100 ms of slack for timers;
        // the upper one leaves 2 s for a busy machine.
        EXPECT_GE(idle.took, DEV_REQUEST_WAIT - 100ms);
        EXPECT_LT(idle.took, DEV_REQUEST_WAIT + 2s);
    }
    // A head beyond 8 KiB is dropped at once; one that ends exactly at the
    // limit is answered.
    const std::string head = s.get("/api/status");
    const std::string padding_line = "X-Pad: ";
    // The head gives up its last line end (2 bytes) and the padded line adds two (4 bytes), a net
    // 2 besides the padding itself. With a limit of 8192 and a head of 120, room is 8192 - 120 - 7
    // - 2 = 8063, and 118 + 7 + 8063 + 4 is 8192 again.
    const std::size_t room = DEV_REQUEST_LIMIT - head.size() - padding_line.size() - 2;
    const std::string at_limit = head.substr(0, head.size() - 2) + padding_line + std::string(room, 'p') + "\r\n\r\n";
    ASSERT_EQ(at_limit.size(), DEV_REQUEST_LIMIT);
    EXPECT_EQ(status_line_of(raw_request(s.port, at_limit).bytes), "HTTP/1.1 200 OK");
    // One byte more, but still with a proper end of headers, so it is the size that gets it
    // dropped.
    const std::string over = head.substr(0, head.size() - 2) + padding_line + std::string(room + 1, 'p') + "\r\n\r\n";
    const RawAnswer dropped = raw_request(s.port, over);
    EXPECT_EQ(dropped.bytes, "");
    // A drop quicker than the read time-out shows that the size limit acted, not the wait.
    EXPECT_LT(dropped.took, DEV_REQUEST_WAIT);
    // The server goes on with the next connection.
    EXPECT_EQ(body_of(raw_request(s.port, s.get("/API/x")).bytes), "not found");
}

TEST(DevHttp, AFullQueueRefusesTheCommand) {
    Server s;
    ASSERT_TRUE(s.shared);
    // Fills all places but one directly, without a connection for each, so that the next command
    // over the socket takes the last place.
    for (std::size_t i = 0; i + 1 < DEV_QUEUE_LIMIT; ++i) ASSERT_TRUE(s.shared->push_command(std::to_string(i)));
    EXPECT_EQ(body_of(raw_request(s.port, s.get("/api/cmd?do=last")).bytes), "queued");
    EXPECT_EQ(body_of(raw_request(s.port, s.get("/api/cmd?do=over")).bytes), "queue full");
    const std::optional<std::vector<std::string>> taken = s.shared->take_commands();
    ASSERT_TRUE(taken);
    ASSERT_EQ(taken->size(), DEV_QUEUE_LIMIT);
    // The refused command neither replaced an older one nor joined the queue.
    EXPECT_EQ(taken->back(), "do=last");
    // Taking the commands empties the queue, so new ones are accepted straight away.
    EXPECT_EQ(body_of(raw_request(s.port, s.get("/api/cmd?do=again")).bytes), "queued");
}

TEST(DevHttp, ABusyPortStartsNoPanel) {
    // Whoever holds the port (this test or another program), the panel does not start on it.
    const std::expected<platform::TcpListener, IoError> holder = platform::TcpListener::bind_loopback(7007);
    // If the bind above failed, another program already holds the port, and the panel must refuse
    // it just the same. The holder stays alive to the end of the test, which keeps the port busy.
    EXPECT_EQ(start_dev_http(7007), std::nullopt);
    // Binding again shows that the port really was in use, so the refusal above wasn't for some
    // other reason.
    const std::expected<platform::TcpListener, IoError> taken =
        platform::TcpListener::bind_loopback(holder ? holder->port() : 7007);
    EXPECT_FALSE(taken.has_value());
}

// The game's side: a command queued over the socket runs in the next frame
// and its reply is what /api/status answers; the status document follows.
TEST(DevHttp, TheNextFrameRunsTheQueueAndTheAnswersFollow) {
    Server s;
    ASSERT_TRUE(s.shared);
    test::AppKit k;
    k.app.dev_panel = std::make_unique<DevState>();
    k.app.dev_http = s.shared;
    // Before the first frame no status document has been written, so the body is empty; even the
    // document for no level has to be set by someone.
    EXPECT_EQ(body_of(raw_request(s.port, s.get("/api/catalog")).bytes), "");
    EXPECT_EQ(body_of(raw_request(s.port, s.get("/api/cmd?do=god")).bytes), "queued");
    EXPECT_EQ(body_of(raw_request(s.port, s.get("/api/cmd")).bytes), "queued");
    // Capturing starts just before the frame, so the text checked below is what that frame logged.
    testing::internal::CaptureStderr();
    k.frame(1.0f / 60.0f);
    const std::string err = testing::internal::GetCapturedStderr();
    // One frame runs both commands, in queue order, and logs one line for each.
    EXPECT_NE(err.find("[panel] god mode on\n[panel] no command\n"), std::string::npos) << err;
    // The second command's reply has replaced the first, so a client that queues several at once
    // reads back the last one.
    EXPECT_EQ(body_of(raw_request(s.port, s.get("/api/status")).bytes), "no command");
    // The frame that ran the commands wrote the level's document.
    const std::string catalog = body_of(raw_request(s.port, s.get("/api/catalog")).bytes);
    // Doubled braces are fmt's escape for a literal brace, and the level id is written as eight
    // hex digits. Just the start and the end are compared, as the middle depends on the level.
    EXPECT_TRUE(catalog.starts_with(fmt::format(R"({{"level":"{:08x}","stamp":)", k.app.level_id))) << catalog;
    EXPECT_TRUE(catalog.ends_with("]}")) << catalog;
}

TEST(DevStatusJson, EscapesQuotesBackslashesAndControlCharacters) {
    const struct {
        std::string_view text, json;
    } cases[] = {
        {"plain", "plain"},
        {"say \"hi\"", "say \\\"hi\\\""},
        {"back\\slash", "back\\\\slash"},
        {"bell\x07 tab\t nl\n", "bell\\u0007 tab\\u0009 nl\\u000a"},
        {"\x1f\x20\x7f", "\\u001f \x7f"},
        {"caf\xc3\xa9", "caf\xc3\xa9"},
    };
    for (const auto& c : cases) {
        // append_json_text adds to what is already there, so each case starts with an empty
        // string.
        std::string out;
        append_json_text(out, c.text);
        EXPECT_EQ(out, c.json) << c.text;
    }
}

TEST(DevStatusJson, TheNoneDocumentWithoutALevel) {
    test::AppKit k(std::nullopt);
    // The five keys are the same as in a loaded level's document, so a reader needs no special
    // case for missing ones.
    EXPECT_EQ(dev_status_json(k.app), R"({"level":"none","stamp":0,"current":{},"weapons":[],"npcs":[]})");
}

// The document of a kit level, read back by Python's own JSON reader: one
// weapons row per listed weapon in order, one npcs row per distinct skin in
// first-seen order, the stamp the sum of the free counts.
TEST(DevStatusJson, AKitLevelsDocumentReadsBackAsJson) {
    const std::optional<std::filesystem::path> python = platform::find_program("python3");
    if (!python) GTEST_SKIP() << "python3 is not installed";
    test::AppKit k;
    k.app.level_id = 0x07000001;
    // The first listed weapon's name, from the game's text, holds a quote, a
    // backslash and a control character.
    test::TextTableBuilder texts;
    const std::uint32_t name = texts.add_string("Say \"hi\"\x07 \\ end");
    texts.fixups({0});
    k.app.text_table = *TextTable::parse(texts.build().bytes);
    // The list is read first to learn which weapon comes first; that record is then copied, given
    // the new name and written back under the same id.
    const std::vector<WeaponListEntry> listed = weapon_list(k.app);
    ASSERT_FALSE(listed.empty());
    test::WeaponRecordBuilder named;
    named.bytes = k.sim().weapons->weapons.at(listed[0].id);
    named.name_text(name);
    k.sim().weapons->weapons.at(listed[0].id) = named.bytes;
    DevNpcRecords& npcs = k.app.dev_npcs;
    // Slot 0 is taken and slot 1 is free.
    npcs.slots = {{1, 0}, {0, 0}};
    // Of the three 05000006 entries, the two that use slot 0 are blocked. That leaves {1, 40} as
    // the free one, although 40 lies past the two slots. 05000009 uses no slot and so counts as
    // free. The stamp is 1 + 1 = 2.
    npcs.pool = {{0x05000006, {}, {0}}, {0x05000009, {}, {}}, {0x05000006, {}, {1, 40}}, {0x05000006, {}, {0, 1}}};
    const std::string doc = dev_status_json(k.app);
    EXPECT_EQ(doc.find('\n'), std::string::npos);
    EXPECT_TRUE(doc.starts_with(R"({"level":"07000001","stamp":2,"current":{"weapon":)")) << doc.substr(0, 80);
    EXPECT_NE(doc.find(R"("name":"Say \"hi\"\u0007 \\ end")"), std::string::npos) << doc;

    platform::ChildSpec child;
    child.program = *python;
    // Python dicts keep insertion order, so list(d) checks the order of the top-level keys, while
    // the sorted lists check just which keys are present.
    child.args = {"-c",
                 "import json,sys\n"
                 "d=json.loads(sys.argv[1])\n"
                 "print(list(d))\n"
                 "print(sorted(d['current']))\n"
                 "print([w['id'] for w in d['weapons']])\n"
                 "print(sorted(d['weapons'][0]))\n"
                 "print(repr(d['weapons'][0]['name']))\n"
                 "print(d['npcs'])\n",
                 doc};
    const std::expected<platform::ChildRun, platform::SpawnError> run = platform::run_child_capture(child, 1 << 20);
    ASSERT_TRUE(run);
    // json.loads raises on a malformed document, which makes Python exit with a non-zero code, so
    // this is the check that the text is valid JSON.
    ASSERT_EQ(run->exit_code, 0) << doc;
    std::string ids;
    // Joined with a comma and a space to match the way Python prints a list of integers.
    for (const WeaponListEntry& w : weapon_list(k.app)) ids += fmt::format("{}{}", ids.empty() ? "" : ", ", w.id);
    // The first weapon's keys, and its name as Python reads it back.
    const std::string first_weapon =
        "['ammo', 'clip', 'cls', 'fp', 'gadget', 'held', 'id', 'label', 'name', 'proj', 'sel', 'tp']\n"
        "'Say \"hi\"\\x07 \\\\ end'\n";
    // Rows follow the first appearance of a skin in the pool: 05000006 comes first and gathers its
    // later entries into a total of 3.
    const std::string npc_rows =
        "[{'skin': '05000006', 'free': 1, 'total': 3}, {'skin': '05000009', 'free': 1, 'total': 1}]\n";
    EXPECT_EQ(run->output, "['level', 'stamp', 'current', 'weapons', 'npcs']\n"
                           "['ammo_type', 'clip', 'fire_mode', 'name', 'spare', 'weapon']\n[" +
                               ids + "]\n" + first_weapon + npc_rows);
}

}  // namespace dev_http_test
}  // namespace gw::app

// The UPnP client's readers and writers as tables, and its HTTP exchange
// against TCP peers scripted here on loopback.
#include "net/upnp.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace gw::net {
namespace upnp_test {

using platform::SocketAddress;
using platform::TcpListener;
using platform::TcpStream;

// A view of the same bytes, not a copy: the text must outlive the span. Passing a literal or a
// row's string is fine, since both last through the call.
std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(HttpUrl, SplitsOnlyPlainHttpUrls) {
    struct Row {
        std::string url;
        std::optional<HttpUrl> expected;
    };
    const std::vector<Row> rows{
        {"http://192.168.1.1:5000/rootDesc.xml", HttpUrl{"192.168.1.1:5000", "/rootDesc.xml"}},
        {"http://192.168.1.1", HttpUrl{"192.168.1.1:80", "/"}},
        {"http://192.168.1.1/a/b?x=1:2", HttpUrl{"192.168.1.1:80", "/a/b?x=1:2"}},
        {"http://[fe80::1]/d.xml", HttpUrl{"[fe80::1]", "/d.xml"}},
        {"http://", HttpUrl{":80", "/"}},
        {"HTTP://192.168.1.1/", std::nullopt},
        {"https://192.168.1.1/", std::nullopt},
        {"192.168.1.1:5000/rootDesc.xml", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(parse_http_url(row.url), row.expected) << row.url;
}

TEST(HttpHeaders, FindTheFirstMatchingLineIgnoringCase) {
    // Mixes CR LF with a bare LF, pads one header with spaces on both sides of its colon and
    // repeats Location, whose second value must not win.
    const std::string answer =
        "HTTP/1.1 200 OK\r\nLOCATION: http://192.168.1.1:5000/rootDesc.xml\r\n  Server :  x  \r\n"
        "Location: second\nNo colon here\r\nEmpty:\r\n";
    struct Row {
        std::string name;
        std::optional<std::string> value;
    };
    // An empty value and a missing header are different results: "Empty:" gives "", while a line
    // without a colon, such as the status line, gives nothing.
    const std::vector<Row> rows{
        {"location", "http://192.168.1.1:5000/rootDesc.xml"},
        {"SERVER", "x"},
        {"empty", ""},
        {"http/1.1 200 ok", std::nullopt},
        {"No colon here", std::nullopt},
        {"st", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(header_value(answer, row.name), row.value) << row.name;
    EXPECT_FALSE(header_value("", "location"));
}

TEST(HttpChunks, DecodeUntilTheFirstBadOrLastChunk) {
    // The whole value must be the one word, in any case. Even a trailing space fails, so the value
    // has to be trimmed first, as header_value does.
    EXPECT_TRUE(is_chunked("chunked"));
    EXPECT_TRUE(is_chunked("Chunked"));
    EXPECT_FALSE(is_chunked("gzip, chunked"));
    EXPECT_FALSE(is_chunked("chunked "));
    struct Row {
        std::string name, chunked, decoded;
    };
    // Decoding never fails: it stops and keeps what it has. Sizes are hexadecimal, so "+A " takes
    // 10 bytes and " b" takes 11. The CR LF after a chunk may be missing: in "2\r\nab3\r\ncde" the
    // next size is read right after "ab". A chunk longer than the rest adds nothing, not even the
    // part that came. Sixteen f digits still fit in 64 bits, so that row is stopped by the
    // comparison with the remaining length, which must not overflow; one followed by sixteen zeros
    // does not fit and fails as a number.
    const std::vector<Row> rows{
        {"two chunks and an extension", "5\r\nhello\r\n5;x=1\r\nthere\r\n0\r\n\r\n", "hellothere"},
        {"a chunk longer than what remains", "5\r\nhel", ""},
        {"sizes in either case, a plus, spaces", "+A \r\n0123456789\r\n b\r\nabcdefghijk\r\n", "0123456789abcdefghijk"},
        {"no CR LF after a chunk", "2\r\nab3\r\ncde\r\n0\r\n", "abcde"},
        {"a bad size line stops", "2\r\nab\r\nzz\r\ncd\r\n", "ab"},
        {"a minus stops", "-2\r\nab\r\n", ""},
        {"a lone plus stops", "+\r\nab\r\n", ""},
        {"an empty size line stops", "\r\nab\r\n", ""},
        {"a size beyond 64 bits stops", "2\r\nab\r\n10000000000000000\r\nc\r\n", "ab"},
        {"the largest 64-bit size is longer than what remains", "ffffffffffffffff\r\nab\r\n", ""},
        {"no size line end", "2", ""},
        {"the trailer is not read", "1\r\na\r\n0\r\nX-Trailer: 1\r\n\r\n", "a"},
    };
    for (const Row& row : rows) EXPECT_EQ(dechunk(row.chunked), row.decoded) << row.name;
}

TEST(HttpAnswer, ReadsStatusAndBody) {
    struct Row {
        std::string name, answer;
        std::string outcome;  // "status|body" or the error's text
    };
    // The body is all that follows the header end, so "hello world" stays whole although
    // Content-Length says 5. The header end is looked for before the status: an empty answer lacks
    // both and reports the header end. 4294967296 is 2^32, one more than a 32-bit status can hold.
    // Chunks must be joined before invalid bytes are replaced; the other way round, each half of a
    // split character would become U+FFFD.
    const std::vector<Row> rows{
        {"Content-Length is not used", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello world",
         "200|hello world"},
        {"a 1.0 404 without body", "HTTP/1.0 404 Not Found\r\n\r\n", "404|"},
        {"a status with a plus", "HTTP/1.1 +200 OK\r\n\r\nx", "200|x"},
        {"only the version", "HTTP/1.1\r\n\r\n", R"(Io("no HTTP status"))"},
        {"a word that is no number", "HTTP/1.1 OK 200\r\n\r\n", R"(Io("no HTTP status"))"},
        {"a status beyond 32 bits", "HTTP/1.1 4294967296 Big\r\n\r\n", R"(Io("no HTTP status"))"},
        {"the stream ends after the status line", "HTTP/1.1 200 OK\r\n", R"(Io("no HTTP header end"))"},
        {"nothing at all", "", R"(Io("no HTTP header end"))"},
        {"chunked, any case, no space after the colon",
         "HTTP/1.1 200 OK\r\ntransfer-encoding:Chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n", "200|hello"},
        {"a list coding is left alone", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, chunked\r\n\r\n1\r\na\r\n0\r\n",
         "200|1\r\na\r\n0\r\n"},
        // "é" is C3 A9: split between two chunks it still comes out whole.
        {"a character split between chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\na\xC3\r\n1\r\n\xA9\r\n0\r\n\r\n", "200|a\xC3\xA9"},
        {"invalid bytes become U+FFFD", "HTTP/1.1 200 OK\r\n\r\na\xFF", "200|a\xEF\xBF\xBD"},
    };
    for (const Row& row : rows) {
        // Works on bytes already in memory, so these rows test the reading without any socket or
        // timing.
        const auto got = read_http_answer(bytes_of(row.answer));
        const std::string outcome =
            got ? std::to_string(got->first) + "|" + got->second : got.error().to_string();
        EXPECT_EQ(outcome, row.outcome) << row.name;
    }
}

TEST(HttpRequest, WritesTheFixedHeadersThenTheCallersInOrder) {
    // Content-Length is sent even without a body, as 0. "Connection: close" matters to the reader,
    // which takes the end of the stream as the end of the body.
    EXPECT_EQ(http_request_bytes("192.168.1.1:5000", "GET", "/rootDesc.xml", {}, {}),
              "GET /rootDesc.xml HTTP/1.1\r\nHost: 192.168.1.1:5000\r\nConnection: close\r\n"
              "Content-Length: 0\r\n\r\n");
    // B comes before A to show that the caller's headers are neither sorted nor merged into the
    // fixed ones. The length 3 is that of "xyz".
    EXPECT_EQ(http_request_bytes("h:1", "POST", "/c", {{"B", "2"}, {"A", "1"}}, bytes_of("xyz")),
              "POST /c HTTP/1.1\r\nHost: h:1\r\nConnection: close\r\nContent-Length: 3\r\nB: 2\r\nA: 1\r\n\r\nxyz");
}

// A TCP peer on 127.0.0.1 that takes one connection, reads the request
// (its head and Content-Length body) and plays its script.
class ScriptedPeer {
public:
    using Script = std::function<void(TcpStream&)>;
    // Port 0 lets the system choose a free port. If binding fails, no thread is started and
    // ready() stays false. The listener is in place before the thread starts, so a client may
    // connect at once, even before accept is reached.
    explicit ScriptedPeer(Script script) {
        auto bound = TcpListener::bind_loopback(0);
        if (!bound) return;
        listener_.emplace(std::move(*bound));
        thread_ = std::thread([this, script = std::move(script)] {
            auto stream = listener_->accept();
            if (!stream) return;
            std::array<std::uint8_t, 4096> buffer{};
            // A request may arrive in pieces, so reading goes on until head and body are complete.
            // A time-out, an error or an early close ends the loop too, and the script still runs,
            // so the test sees a short request instead of a hang.
            while (!request_complete()) {
                const auto got = stream->read_some(buffer, std::chrono::seconds(5));
                if (!got || *got == 0) break;
                request_.append(reinterpret_cast<const char*>(buffer.data()), *got);
            }
            // The stream belongs to this thread's function, so the connection closes when the
            // script returns. That is how a script ends its answer.
            script(*stream);
        });
    }
    // The thread uses this object's members, so it must have ended before they are destroyed. A
    // std::thread that is still joinable at its destruction would also end the program.
    ~ScriptedPeer() { finish(); }
    // The thread holds `this`, so the object must stay where it was built. Deleting the copies
    // also keeps the compiler from supplying moves.
    ScriptedPeer(const ScriptedPeer&) = delete;
    ScriptedPeer& operator=(const ScriptedPeer&) = delete;

    // To be checked before host_port, which reads the listener without asking whether there is
    // one.
    bool ready() const { return listener_.has_value(); }
    std::string host_port() const { return "127.0.0.1:" + std::to_string(listener_->port()); }
    // Waits for the script to end: the request as it arrived.
    const std::string& finish() {
        // The join puts the thread's writes to request_ before the read below. A second call finds
        // nothing to join and returns the same text, so the destructor may run after a test has
        // called this. Call it only after the client's exchange, because the script waits for the
        // client.
        if (thread_.joinable()) thread_.join();
        return request_;
    }

private:
    // Counts the bytes after the blank line. For "GET / HTTP/1.1\r\nContent-Length: 3\r\n\r\nxyz"
    // the blank line is found at 33 and the size is 40, so 40 - 33 - 4 = 3 bytes of body are there
    // and the request is complete. Without the header no body is expected.
    bool request_complete() const {
        const std::size_t end = request_.find("\r\n\r\n");
        if (end == std::string::npos) return false;
        // Searches the head only, so that text in the body cannot pass for a header.
        const auto length = header_value(std::string_view(request_).substr(0, end), "content-length");
        return request_.size() - end - 4 >= (length ? std::stoul(*length) : 0);
    }
    std::optional<TcpListener> listener_;
    // Written by the thread without a lock, so others may read it only after the join in finish().
    std::string request_;
    std::thread thread_;
};

// The result of the write is dropped because the client may already have gone; the tests judge by
// what the client reports.
void send_text(TcpStream& stream, std::string_view text) { (void)stream.write_all(bytes_of(text)); }

// Holds the connection until the client goes.
void wait_for_close(TcpStream& stream) {
    // What arrives is thrown away; the reads serve to notice the close.
    std::array<std::uint8_t, 256> buffer{};
    for (;;) {
        // The 20 seconds are well above the time after which the client is expected to give up, so
        // in a passing run the client ends the connection, not this side.
        const auto got = stream.read_some(buffer, std::chrono::seconds(20));
        if (!got || *got == 0) return;
    }
}

TEST(HttpRequest, ExchangesWithScriptedPeers) {
    using std::chrono::milliseconds;
    struct Row {
        std::string name;
        ScriptedPeer::Script script;
        std::string outcome;  // "status|body size" or the error's text
        // Bounds on the time the client takes. Rows that do not set them must finish in under 2
        // seconds.
        milliseconds at_least{0}, below{2000};
    };
    // Used by the scripts by reference, from the peers' threads. It outlives them, since each peer
    // is joined within its turn of the loop.
    const std::string head = "HTTP/1.1 200 OK\r\n\r\n";
    // The silent peer is left by the read time-out, and since nothing had arrived the error is the
    // missing header end. The limit on size counts the head too: with 256 KiB and a head of 19
    // bytes the body is 262144 - 19 = 262125. The trickle sends a byte every 250 ms, so no single
    // read times out, and only the limit on the whole exchange, about 10 seconds, can stop it.
    // Both cut answers still count as a 200.
    const std::vector<Row> rows{
        {"Content-Length is not used",
         [](TcpStream& s) { send_text(s, "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello world"); }, "200|11"},
        {"the peer closes after the status line", [](TcpStream& s) { send_text(s, "HTTP/1.1 200 OK\r\n"); },
         R"(Io("no HTTP header end"))"},
        {"a 1.0 404 without body", [](TcpStream& s) { send_text(s, "HTTP/1.0 404 Not Found\r\n\r\n"); }, "404|0"},
        {"a peer that never answers is left after the read time-out", wait_for_close, R"(Io("no HTTP header end"))",
         milliseconds(2900), milliseconds(6000)},
        {"a peer that streams forever is cut at 256 KiB",
         [&](TcpStream& s) {
             send_text(s, head);
             const std::string block(1024, 'x');
             while (s.write_all(bytes_of(block))) {
             }
         },
         "200|" + std::to_string(HTTP_ANSWER_LIMIT - head.size())},
        {"a peer that trickles forever is cut after 10 s",
         [&](TcpStream& s) {
             send_text(s, head);
             while (s.write_all(bytes_of("x"))) std::this_thread::sleep_for(milliseconds(250));
         },
         "", milliseconds(9900), milliseconds(13000)},
    };
    for (const Row& row : rows) {
        // One peer serves one connection, so each row needs its own.
        ScriptedPeer peer(row.script);
        ASSERT_TRUE(peer.ready());
        // Started after the peer is ready, so the time measured is that of the client's exchange.
        const auto start = std::chrono::steady_clock::now();
        const auto got = http_request(peer.host_port(), "GET", "/rootDesc.xml", {}, {});
        const auto took = std::chrono::steady_clock::now() - start;
        // Gives the size of the body, not its text, to keep a failure message short when the body
        // is some 256 KiB.
        const std::string outcome =
            got ? std::to_string(got->status) + "|" + std::to_string(got->body.size()) : got.error().to_string();
        // A trickle's length depends on the timing: only its status is known.
        EXPECT_EQ(row.outcome.empty() ? outcome.substr(0, 4) : outcome, row.outcome.empty() ? "200|" : row.outcome)
            << row.name;
        // The lower bound matters as much as the upper: it shows that the client really waited and
        // did not give up at once.
        EXPECT_GE(took, row.at_least) << row.name;
        EXPECT_LT(took, row.below) << row.name;
        // Comes after http_request has returned. The endless scripts stop only when the client has
        // closed its end, so waiting for them earlier would block for good.
        const std::string request = peer.finish();
        EXPECT_EQ(request, "GET /rootDesc.xml HTTP/1.1\r\nHost: " + peer.host_port() +
                               "\r\nConnection: close\r\nContent-Length: 0\r\n\r\n")
            << row.name;
        // The addresses are those of the connection itself. An error carries none, so they are
        // checked only after a success.
        if (got) {
            EXPECT_EQ(got->local_addr.ipv4(), (Ipv4{127, 0, 0, 1})) << row.name;
            EXPECT_EQ(got->peer_addr.text(), peer.host_port()) << row.name;
        }
    }
}

TEST(HttpRequest, ReportsTheSystemsTextWhenNobodyListens) {
    // The block closes the listener on its way out, which leaves a port number that was free a
    // moment ago and that nobody listens on now.
    std::uint16_t port = 0;
    {
        auto listener = TcpListener::bind_loopback(0);
        ASSERT_TRUE(listener);
        port = listener->port();
    }
    const auto got = http_request("127.0.0.1:" + std::to_string(port), "GET", "/", {}, {});
    ASSERT_FALSE(got);
    // The system's own wording is passed on, without the address or a prefix.
    EXPECT_EQ(got.error().to_string(), R"(Io("Connection refused"))");
}

TEST(UpnpXml, FindsTheTextOfAStartTagByItsLocalName) {
    struct Row {
        std::string xml, name;
        std::optional<std::string> text;
    };
    // This is a scan for tags, not an XML parser. The name is compared after the last colon, with
    // case, and only directly after "<", so an attribute called b or the text "errorCode" does not
    // match. Self-closing and end tags are passed over. The text runs to the next "</" of whatever
    // element, hence "one<b>two", is trimmed, and keeps "&amp;" as it is. In "<a <b>x</b>" the
    // first tag runs to the first ">", so the b inside it is not a tag of its own.
    const std::vector<Row> rows{
        {"<u:NewExternalIPAddress>203.0.113.7</u:NewExternalIPAddress>", "NewExternalIPAddress", "203.0.113.7"},
        {"<a:b:errorCode xmlns:a=\"x\">\n 718 \n</a:b:errorCode>", "errorCode", "718"},
        {"<URLBase/><URLBase>http://h/</URLBase>", "URLBase", "http://h/"},
        {"<URLBase /><x>y</x>", "URLBase", std::nullopt},
        {"</URLBase><URLBase>b</URLBase>", "URLBase", "b"},
        {"<urlbase>a</urlbase>", "URLBase", std::nullopt},
        {"<URLBase>no end", "URLBase", std::nullopt},
        {"<URLBase", "URLBase", std::nullopt},
        {"<a>one<b>two</b></a>", "a", "one<b>two"},
        {"<a></a>", "a", ""},
        {"<a>&amp;</a>", "a", "&amp;"},
        {"", "a", std::nullopt},
        {"<d>errorCode</d><errorCode>7</errorCode>", "errorCode", "7"},
        {"<a <b>x</b>", "b", std::nullopt},
        {"t>x<y b>z</y><b>w</b>", "b", "w"},
        {"<p:b q:b>v</p:b>", "b", "v"},
    };
    for (const Row& row : rows) {
        // Made into an optional string so that a missing element and an empty one stay apart in
        // the comparison.
        const auto got = xml_element_text(row.xml, row.name);
        EXPECT_EQ(got ? std::optional<std::string>(*got) : std::nullopt, row.text) << row.xml;
    }
}

// Without a control URL the element is left out altogether, which is not the same as an empty one.
std::string service(std::string_view type, std::optional<std::string_view> control) {
    std::string out = "<service><serviceType>" + std::string(type) + "</serviceType>";
    if (control) out += "<controlURL>" + std::string(*control) + "</controlURL>";
    return out + "</service>";
}

TEST(UpnpDescription, ChoosesTheWanConnectionService) {
    const std::string ip1 = "urn:schemas-upnp-org:service:WANIPConnection:1";
    const std::string ip2 = "urn:schemas-upnp-org:service:WANIPConnection:2";
    const std::string ppp = "urn:schemas-upnp-org:service:WANPPPConnection:1";
    const std::string other = "urn:schemas-upnp-org:service:Layer3Forwarding:1";
    using Choice = std::optional<std::pair<std::string, std::string>>;
    struct Row {
        std::string name, description;
        Choice choice;
    };
    // An IP service wins over a PPP one wherever it stands, and among equals the first with a
    // control URL is taken. Both versions of the IP service are accepted. The control URL comes
    // back as written ("ctl" without a slash), because place_control_url completes it in a later
    // step. A serviceType outside a service block does not count.
    const std::vector<Row> rows{
        {"IP after PPP wins", service(ppp, "/ppp") + service(ip1, "/ip"), Choice{{ip1, "/ip"}}},
        {"PPP alone", service(other, "/l3") + service(ppp, "/ppp"), Choice{{ppp, "/ppp"}}},
        {"the first PPP of two", service(ppp, "/a") + service(ppp, "/b"), Choice{{ppp, "/a"}}},
        {"IP without a control URL is skipped", service(ip1, std::nullopt) + service(ip2, "/v2"),
         Choice{{ip2, "/v2"}}},
        {"the type is trimmed", service("  " + ip2 + "\n", "ctl"), Choice{{ip2, "ctl"}}},
        {"nothing usable", service(other, "/l3") + "<serviceType>" + ip1 + "</serviceType>", std::nullopt},
        // A block runs to its own end tag: the next block's URL is not borrowed.
        {"a block without a control URL stops at its end tag",
         "<service><serviceType>" + ip1 + "</serviceType></service><controlURL>/x</controlURL>", std::nullopt},
        {"case matters", service("urn:x:wanipconnection:1", "/c"), std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(Upnp::find_wan_service(row.description), row.choice) << row.name;
}

TEST(UpnpDescription, PlacesTheControlUrl) {
    // Where the description was fetched from: the host that applies when neither the control URL
    // nor a usable URLBase names one.
    const HttpUrl location{"192.168.1.1:5000", "/rootDesc.xml"};
    const std::string base = "<URLBase>http://10.0.0.1:2869/base/</URLBase>";
    struct Row {
        std::string description, control;
        Upnp::ControlPlace place;
    };
    // An absolute control URL brings its own host; otherwise the host is that of URLBase, or of
    // the location if URLBase is absent or not plain http. Only the host of URLBase is used:
    // "/base/" does not become part of the path, so "ctl/IPConn" gives "/ctl/IPConn". The result
    // may name a host other than the location's. This step does not refuse that; the gateway tests
    // expect the refusal when the gateway is fetched.
    const std::vector<Row> rows{
        {"", "ctl/IPConn", {"192.168.1.1:5000", "/ctl/IPConn"}},
        {"", "/ctl/IPConn", {"192.168.1.1:5000", "/ctl/IPConn"}},
        {"", "", {"192.168.1.1:5000", "/"}},
        {base, "ctl/IPConn", {"10.0.0.1:2869", "/ctl/IPConn"}},
        {"<URLBase>https://10.0.0.1/</URLBase>", "/c", {"192.168.1.1:5000", "/c"}},
        {base, "http://192.168.1.1:49000/upnp/control/WANIPConn1", {"192.168.1.1:49000", "/upnp/control/WANIPConn1"}},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Upnp::place_control_url(location, row.description, row.control), row.place) << row.control;
}

TEST(UpnpSoap, BuildsTheEnvelopeAndHeadersOfAnAction) {
    const std::string type = "urn:schemas-upnp-org:service:WANIPConnection:1";
    // The argument order is external port, internal port, client, lease. The envelope must keep
    // the order of this list, which is why the text is compared whole.
    const SoapArguments add = Upnp::mapping_arguments(5000, 5000, {192, 168, 1, 23}, 3600);
    EXPECT_EQ(Upnp::soap_envelope(type, "AddPortMapping", add),
              "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:AddPortMapping "
              "xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\"><NewRemoteHost></NewRemoteHost>"
              "<NewExternalPort>5000</NewExternalPort><NewProtocol>UDP</NewProtocol>"
              "<NewInternalPort>5000</NewInternalPort><NewInternalClient>192.168.1.23</NewInternalClient>"
              "<NewEnabled>1</NewEnabled><NewPortMappingDescription>GlasswingPort</NewPortMappingDescription>"
              "<NewLeaseDuration>3600</NewLeaseDuration></u:AddPortMapping></s:Body></s:Envelope>");
    // Different ports show that the first parameter is the external one; with 5000 for both, a
    // swap would go unnoticed.
    EXPECT_EQ(Upnp::mapping_arguments(65535, 7, {10, 0, 0, 9}, 0)[1].second, "65535");
    // Index 7 is the lease, the last argument. Zero is written out as "0" and not left empty.
    EXPECT_EQ(Upnp::mapping_arguments(65535, 7, {10, 0, 0, 9}, 0)[7].second, "0");
    // An action without arguments still gets a start and an end tag, with nothing between them.
    EXPECT_EQ(Upnp::soap_envelope(type, "GetExternalIPAddress", {}),
              "<?xml version=\"1.0\"?>\r\n<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><u:GetExternalIPAddress "
              "xmlns:u=\"urn:schemas-upnp-org:service:WANIPConnection:1\"></u:GetExternalIPAddress>"
              "</s:Body></s:Envelope>");
    // The quotation marks are part of the SOAPAction value, around the service type, "#" and the
    // action.
    EXPECT_EQ(Upnp::soap_headers(type, "DeletePortMapping"),
              (HttpHeaders{{"Content-Type", "text/xml; charset=\"utf-8\""},
                           {"SOAPAction", "\"urn:schemas-upnp-org:service:WANIPConnection:1#DeletePortMapping\""}}));
}

TEST(UpnpSoap, ReadsFaults) {
    struct Row {
        std::uint32_t status;
        std::string body, error;
    };
    // The code comes from the first errorCode if that is an unsigned number, where spaces around
    // it and a plus are allowed. Otherwise the HTTP status stands in: "x718" with status 500 gives
    // 500, and "-1" with 403 gives 403. A missing description is an empty text, not an error.
    const std::vector<Row> rows{
        {500, "<errorCode> 718 </errorCode><errorDescription>ConflictInMappingEntry</errorDescription>",
         R"(Soap(718, "ConflictInMappingEntry"))"},
        {500, "", R"(Soap(500, ""))"},
        {500, "<errorDescription>busy</errorDescription>", R"(Soap(500, "busy"))"},
        {500, "<errorCode>x718</errorCode>", R"(Soap(500, ""))"},
        {500, "<errorCode>+725</errorCode><errorCode>1</errorCode>", R"(Soap(725, ""))"},
        {403, "<e:errorCode>-1</e:errorCode>", R"(Soap(403, ""))"},
    };
    for (const Row& row : rows) EXPECT_EQ(Upnp::soap_fault(row.status, row.body).to_string(), row.error) << row.body;
}

TEST(UpnpError, PrintsEachKind) {
    EXPECT_EQ(UpnpError(UpnpError::NoGateway{}).to_string(), "NoGateway");
    EXPECT_EQ(UpnpError(UpnpError::NoService{}).to_string(), "NoService");
    // Quotes and backslashes in the message are escaped, so the text printed between the outer
    // quotes stays unambiguous.
    EXPECT_EQ(UpnpError(UpnpError::Io{"no \"local\" IPv4\\"}).to_string(), R"(Io("no \"local\" IPv4\\"))");
    EXPECT_EQ(UpnpError(UpnpError::Soap{718, "Conflict"}).to_string(), R"(Soap(718, "Conflict"))");
    // Only a gateway's fault has a code; for the other kinds the result is empty, not 0.
    EXPECT_EQ(UpnpError(UpnpError::Soap{718, ""}).soap_code(), 718u);
    EXPECT_FALSE(UpnpError(UpnpError::NoService{}).soap_code());
}

TEST(UpnpSearch, SendsTheFixedRequestAndBelievesAnswersOnlyAboutTheirSender) {
    // The function takes nothing but the target, so the HOST line names the multicast group even
    // when a single address is searched.
    EXPECT_EQ(Upnp::search_request("urn:schemas-upnp-org:device:InternetGatewayDevice:1"),
              "M-SEARCH * HTTP/1.1\r\nHOST: 239.255.255.250:1900\r\n"
              "ST: urn:schemas-upnp-org:device:InternetGatewayDevice:1\r\nMAN: \"ssdp:discover\"\r\nMX: 2\r\n\r\n");
    const SocketAddress router = SocketAddress::from_ipv4({192, 168, 1, 1}, 1900);
    struct Row {
        std::string answer;
        SocketAddress from;
        std::optional<std::string> location;
    };
    const std::vector<Row> rows{
        {"HTTP/1.1 200 OK\r\nLocation: http://192.168.1.1:5000/rootDesc.xml\r\n\r\n", router,
         "http://192.168.1.1:5000/rootDesc.xml"},
        {"NOTIFY\r\nLOCATION:http://192.168.1.1/d.xml\r\n", SocketAddress::from_ipv4({192, 168, 1, 1}, 40000),
         "http://192.168.1.1/d.xml"},
        {"HTTP/1.1 200 OK\r\nST: x\r\n\r\n", router, std::nullopt},
        {"LOCATION: http://192.168.1.2:5000/rootDesc.xml\r\n", router, std::nullopt},
        {"LOCATION: http://127.0.0.1:5000/rootDesc.xml\r\n", SocketAddress::from_ipv4({127, 0, 0, 1}, 1900),
         std::nullopt},
        {"LOCATION: http://0.0.0.0:5000/rootDesc.xml\r\n", SocketAddress::from_ipv4({0, 0, 0, 0}, 1900),
         std::nullopt},
        {"LOCATION: http://router.lan:5000/rootDesc.xml\r\n", router, std::nullopt},
        {"LOCATION: https://192.168.1.1:5000/rootDesc.xml\r\n", router, std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(Upnp::answer_location(row.answer, row.from), row.location) << row.answer;
}

TEST(UpnpSearch, RefusesAnAddressThatIsNoNumericSocketAddress) {
    // The port is missing. With a window of zero a well-formed address would end in NoGateway, so
    // the Io text shows that the address itself was refused.
    const auto got = Upnp::discover("239.255.255.250", std::chrono::milliseconds(0));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().to_string(), R"(Io("bad ssdp addr 239.255.255.250"))");
}

TEST(UpnpSearch, AZeroWindowHearsNothing) {
    // Answers from a loopback responder would not count anyway; the point is
    // that nothing is read once the window is over.
    const auto got = Upnp::discover("127.0.0.1:9", std::chrono::milliseconds(0));
    ASSERT_FALSE(got);
    EXPECT_EQ(got.error().to_string(), "NoGateway");
}

TEST(UpnpMapping, RefusesAGatewayWithoutLocalIpv4BeforeSending) {
    // The local address is left unset on purpose, while the control address and path are filled
    // in, so that nothing else is lacking.
    UpnpGateway gateway;
    gateway.control_addr = SocketAddress::from_ipv4({127, 0, 0, 1}, 9);
    gateway.control_path = "/ctl";
    const auto got = Upnp::add_port_mapping(gateway, 5000, 5000, 3600);
    ASSERT_FALSE(got);
    // The message is about the missing address and not about a connection, which shows that the
    // check comes first. Without that address there would be nothing to put in NewInternalClient.
    EXPECT_EQ(got.error().to_string(), R"(Io("no local IPv4"))");
}

TEST(UpnpSoap, PostsTheActionAndReadsTheExternalAddress) {
    struct Row {
        std::string answer, outcome;
    };
    const std::string ok = "HTTP/1.1 200 OK\r\n\r\n";
    // The address must be four plain decimal numbers: three parts, a port, IPv6 and leading zeros
    // are all refused, while spaces around it are trimmed. A fault in an answer with status 200 is
    // not read as a fault and only lacks the address; with status 500 its code and text are
    // reported.
    const std::vector<Row> rows{
        {ok + "<u:NewExternalIPAddress> 203.0.113.7 </u:NewExternalIPAddress>", "203.0.113.7:0"},
        {ok + "<NewExternalIPAddress></NewExternalIPAddress>", R"(Io("no NewExternalIPAddress"))"},
        {ok + "<NewExternalIPAddress>203.0.113</NewExternalIPAddress>", R"(Io("no NewExternalIPAddress"))"},
        {ok + "<NewExternalIPAddress>203.0.113.7:1</NewExternalIPAddress>", R"(Io("no NewExternalIPAddress"))"},
        {ok + "<NewExternalIPAddress>2001:db8::1</NewExternalIPAddress>", R"(Io("no NewExternalIPAddress"))"},
        {ok + "<NewExternalIPAddress>0203.000.113.007</NewExternalIPAddress>", R"(Io("no NewExternalIPAddress"))"},
        {ok + "<s:Fault><errorCode>501</errorCode></s:Fault>", R"(Io("no NewExternalIPAddress"))"},
        {"HTTP/1.1 500 Internal Server Error\r\n\r\n<errorCode>501</errorCode><errorDescription>ActionFailed"
         "</errorDescription>",
         R"(Soap(501, "ActionFailed"))"},
    };
    for (const Row& row : rows) {
        // The peer runs its script after it has read the whole POST, so the request is complete by
        // the time the client gets its answer.
        ScriptedPeer peer([&](TcpStream& s) { send_text(s, row.answer); });
        ASSERT_TRUE(peer.ready());
        // Filled in by hand, with no search or description. The local address stays unset because
        // asking for the external address does not need it, unlike adding a mapping.
        UpnpGateway gateway;
        gateway.service_type = "urn:schemas-upnp-org:service:WANIPConnection:1";
        gateway.control_path = "/ctl/IPConn";
        gateway.control_addr = *SocketAddress::parse(peer.host_port());
        const auto got = Upnp::external_ip(gateway);
        // The address is printed through a socket address with port 0, hence the ":0" in the
        // successful row.
        EXPECT_EQ(got ? SocketAddress::from_ipv4(*got, 0).text() : got.error().to_string(), row.outcome)
            << row.answer;
        // The envelope's form has its own test above; here it serves to check that it is posted
        // unchanged and that Content-Length is its size in bytes.
        const std::string envelope = Upnp::soap_envelope(gateway.service_type, "GetExternalIPAddress", {});
        EXPECT_EQ(peer.finish(), "POST /ctl/IPConn HTTP/1.1\r\nHost: " + peer.host_port() +
                                     "\r\nConnection: close\r\nContent-Length: " + std::to_string(envelope.size()) +
                                     "\r\nContent-Type: text/xml; charset=\"utf-8\"\r\nSOAPAction: "
                                     "\"urn:schemas-upnp-org:service:WANIPConnection:1#GetExternalIPAddress\"\r\n\r\n" +
                                     envelope);
    }
}

}  // namespace upnp_test
}  // namespace gw::net

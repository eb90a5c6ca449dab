// The UPnP client against gateways on a test network: the scripted gateway
// of fake_gateway.py in each of its modes, Debian's miniupnpd, and Debian's
// upnpc as an independent client of the scripted gateway. The client runs on
// the lan machine 10.77.1.2, the gateways on the router 10.77.1.1.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "net/natpmp.hpp"
#include "net/upnp.hpp"
#include "platform/process.hpp"
#include "support/net/fake_gateway_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::net {
namespace upnp_gateway_test {

using std::chrono::milliseconds;

// How long a search listens for answers. A silent gateway costs the tests this whole wait, so it
// is kept short.
constexpr milliseconds WINDOW{500};
// The description URL that both gateways must announce: the scripted one by default, and miniupnpd
// because its configuration below sets port 5000.
const std::string LOCATION = "http://10.77.1.1:5000/rootDesc.xml";

// Builds a new router lab for each test, so rules and mappings made by one test are not there for
// the next.
class UpnpGatewayTest : public ::testing::Test {
protected:
    // A skip or a failed ASSERT here keeps gtest from running the test body. The lab is asked
    // whether it can exist before it is built, and the bodies may then use lab_ without a check.
    void SetUp() override {
        if (const auto why = test::RouterLab::unavailable()) GTEST_SKIP() << *why;
        if (!platform::find_program("python3")) GTEST_SKIP() << "python3 is not installed";
        lab_.emplace();
        ASSERT_TRUE(lab_->ready()) << lab_->problem();
    }

    // Runs `fn` on the lan machine.
    template <class Fn>
    auto on_lan(Fn fn) {
        // run_in reports only whether the function ran, so the value comes out through this
        // captured optional. It also means that `fn` must return a value, not void, and that the
        // result type needs no default constructor.
        std::optional<decltype(fn())> result;
        EXPECT_TRUE(lab_->lab().run_in(lab_->lan(), [&] { result.emplace(fn()); }));
        return std::move(*result);
    }

    // Asks anew on each call, so a test can compare the rules before and after a deletion.
    std::string nft_table() { return test::gateway_nft_table(*lab_); }

    // Stays empty until SetUp has passed its skip checks, since a lab cannot be built on a machine
    // without the means for it.
    std::optional<test::RouterLab> lab_;
};

std::string outcome_text(const std::expected<UpnpMapping, UpnpError>& got) {
    if (!got) return got.error().to_string();
    return platform::SocketAddress::from_ipv4(got->external_ip, got->external_port).text() + "/" +
           std::to_string(got->lease_secs);
}

TEST_F(UpnpGatewayTest, MapsThePortThroughTheScriptedGatewayInEachMode) {
    struct Row {
        std::string name;
        std::vector<std::string> options;
        std::string outcome;
        std::vector<std::string> mapped;  // the gateway's "mapped" lines
    };
    // With conflicts up to 5004, the external ports 5000 to 5004 are refused and the sixth try,
    // 5005, is granted, while the internal port stays 5000. With conflicts up to 5009 all ten
    // tries (5000 to 5009) fail and the gateway's 718 comes back. Where timed leases are refused
    // with 725, the mapping is made with lease 0, which the outcome shows after the slash. Rows
    // that end in an error expect no "mapped" line.
    const std::vector<Row> rows{
        {"granted", {}, "203.0.113.7:5000/3600", {"mapped 5000 10.77.1.2:5000 3600"}},
        {"718 up to 5004", {"--mode", "conflict", "--conflict-until", "5004"}, "203.0.113.7:5005/3600",
         {"mapped 5005 10.77.1.2:5000 3600"}},
        {"718 for all ten ports", {"--mode", "conflict", "--conflict-until", "5009"},
         R"(Soap(718, "ConflictInMappingEntry"))", {}},
        {"725 for timed leases", {"--mode", "permanent"}, "203.0.113.7:5000/0", {"mapped 5000 10.77.1.2:5000 0"}},
        {"a chunked description", {"--mode", "chunked"}, "203.0.113.7:5000/3600", {"mapped 5000 10.77.1.2:5000 3600"}},
        {"a URLBase", {"--mode", "urlbase"}, "203.0.113.7:5000/3600", {"mapped 5000 10.77.1.2:5000 3600"}},
        {"WANPPPConnection only", {"--mode", "wanppp"}, "203.0.113.7:5000/3600", {"mapped 5000 10.77.1.2:5000 3600"}},
        {"a silent gateway", {"--mode", "silent"}, "NoGateway", {}},
        {"answers naming loopback and another host are ignored", {"--mode", "foreign"}, "NoGateway", {}},
        {"a control URL on 127.0.0.1:7007 is refused", {"--mode", "elsewhere"},
         R"(Io("control URL on another host"))", {}},
        {"a control path with a space", {"--mode", "unsafe"}, "NoService", {}},
        {"a refusing gateway", {"--mode", "refuse"}, R"(Soap(606, "Action not authorized"))", {}},
    };
    for (const Row& row : rows) {
        // Names the row in any failure below, since all rows share the same checks.
        SCOPED_TRACE(row.name);
        // A new gateway per row, so the lines counted below belong to this row's options alone.
        test::FakeGateway gateway(*lab_, row.options);
        ASSERT_TRUE(gateway.ready()) << gateway.problem();
        // The request is the same in all rows: port 5000 for 3600 seconds. Differences in the
        // outcome therefore come from the gateway's mode.
        const auto got = on_lan([] { return Upnp::map_port(UPNP_SSDP_ADDR, 5000, 3600, WINDOW); });
        EXPECT_EQ(outcome_text(got), row.outcome);
        // Compares what the gateway recorded with what the client returned, so a client that
        // reports success without a mapping, or an error after making one, is caught.
        EXPECT_EQ(gateway.wait_lines("mapped", row.mapped.size(), milliseconds(200)), row.mapped);
        // The five search targets, in order, were heard on the multicast group.
        std::vector<std::string> searches;
        // The expected lines come from the client's own target list, but the count 5 below is
        // written out: a change in the number of targets must change it too.
        for (const std::string_view target : UPNP_SEARCH_TARGETS) searches.push_back("ssdp " + std::string(target));
        EXPECT_EQ(gateway.wait_lines("ssdp", 5), searches);
        if (got) {
            // In this mode the description lies under /desc/, yet the control path expected below
            // is still /ctl/IPConn. It must not pick up the directory of the description.
            const bool urlbase = row.options == std::vector<std::string>{"--mode", "urlbase"};
            EXPECT_EQ(got->gateway.location, urlbase ? "http://10.77.1.1:5000/desc/rootDesc.xml" : LOCATION);
            EXPECT_EQ(got->gateway.control_path, "/ctl/IPConn");
            EXPECT_EQ(got->gateway.control_addr.text(), "10.77.1.1:5000");
            // The lan machine's own address, the same one the gateway logs as the target of the
            // mapping. The router can forward to the client only if this is right.
            EXPECT_EQ(got->gateway.local_ipv4, (Ipv4{10, 77, 1, 2}));
        }
    }
}

TEST_F(UpnpGatewayTest, AppliesAndRemovesTheMappingAndAsksTheArgumentsInOrder) {
    // This mode refuses timed leases, so a single map_port call shows both the first request and
    // its retry with lease 0.
    test::FakeGateway gateway(*lab_, {"--mode", "permanent"});
    ASSERT_TRUE(gateway.ready()) << gateway.problem();
    const auto got = on_lan([] { return Upnp::map_port(UPNP_SSDP_ADDR, 5000, 3600, WINDOW); });
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(got->gateway.service_type, "urn:schemas-upnp-org:service:WANIPConnection:1");
    // Ends just before the lease number, because the two requests must agree in everything else.
    // NewRemoteHost is sent empty, not left out.
    const std::string add =
        "soap AddPortMapping NewRemoteHost= NewExternalPort=5000 NewProtocol=UDP NewInternalPort=5000 "
        "NewInternalClient=10.77.1.2 NewEnabled=1 NewPortMappingDescription=GlasswingPort NewLeaseDuration=";
    // The outside address is asked for after the mapping has been granted, so it comes third.
    EXPECT_EQ(gateway.wait_lines("soap", 3),
              (std::vector<std::string>{add + "3600", add + "0", "soap GetExternalIPAddress"}));
    // Looks at the router's packet rules as well as the gateway's log: the mapping has to forward
    // packets, not just be acknowledged.
    EXPECT_NE(nft_table().find("udp dport 5000 dnat to 10.77.1.2:5000"), std::string::npos) << nft_table();

    // Deletes through the gateway kept in the mapping, without a new search. The port is the
    // external one.
    const auto removed = on_lan([&] { return Upnp::delete_port_mapping(got->gateway, 5000); });
    EXPECT_TRUE(removed) << removed.error().to_string();
    EXPECT_EQ(gateway.wait_lines("soap DeletePortMapping", 1),
              std::vector<std::string>{"soap DeletePortMapping NewRemoteHost= NewExternalPort=5000 NewProtocol=UDP"});
    // This mapping was the only one, so no dnat rule at all may be left in the table.
    EXPECT_EQ(nft_table().find("dnat"), std::string::npos) << nft_table();
    // A second deletion finds nothing: the gateway's own fault comes back.
    const auto again = on_lan([&] { return Upnp::delete_port_mapping(got->gateway, 5000); });
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error().to_string(), R"(Soap(714, "NoSuchEntryInArray"))");
}

TEST_F(UpnpGatewayTest, ADeviceThatStreamsForeverIsLeftWithinTheBound) {
    test::FakeGateway gateway(*lab_, {"--mode", "stream"});
    ASSERT_TRUE(gateway.ready()) << gateway.problem();
    const auto start = std::chrono::steady_clock::now();
    // Calls fetch_gateway directly with the known URL, so the time measured holds no search
    // window.
    const auto got = on_lan([] { return Upnp::fetch_gateway(LOCATION); });
    // upnp_test.cpp expects one exchange to be cut after about 10 seconds or 256 KiB; 12 seconds
    // leaves some room above that.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(12));
    ASSERT_FALSE(got);
    // A cut answer is not an I/O error: what arrived is read as a description, and no usable
    // service is found in it.
    EXPECT_EQ(got.error().to_string(), "NoService");
}

TEST_F(UpnpGatewayTest, SearchesMulticastOrUnicastAndReadsDescriptionErrors) {
    test::FakeGateway gateway(*lab_);
    ASSERT_TRUE(gateway.ready()) << gateway.problem();
    // A zero window still sends all five requests, but hears no answer.
    const auto none = on_lan([] { return Upnp::discover(UPNP_SSDP_ADDR, milliseconds(0)); });
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().to_string(), "NoGateway");
    // Shows that the sending does not depend on the window: the NoGateway above comes from not
    // listening, not from having asked nothing.
    EXPECT_EQ(gateway.wait_lines("ssdp", 5).size(), 5u);
    // The gateway's own address is searched without the group.
    const auto direct = on_lan([] { return Upnp::discover("10.77.1.1:1900", WINDOW); });
    ASSERT_TRUE(direct) << direct.error().to_string();
    // However many of the search requests are answered, the location must be listed once.
    EXPECT_EQ(*direct, std::vector<std::string>{LOCATION});
    struct Row {
        std::string location, error;
    };
    // The three rows fail at different stages: the URL is refused before any connection, the
    // server answers with a status other than success, and nobody listens on port 5001, which
    // gives the system's own text.
    const std::vector<Row> rows{
        {"https://10.77.1.1:5000/rootDesc.xml", R"(Io("bad location https://10.77.1.1:5000/rootDesc.xml"))"},
        {"http://10.77.1.1:5000/missing.xml", R"(Io("description HTTP 404"))"},
        {"http://10.77.1.1:5001/rootDesc.xml", R"(Io("Connection refused"))"},
    };
    for (const Row& row : rows) {
        const auto got = on_lan([&] { return Upnp::fetch_gateway(row.location); });
        ASSERT_FALSE(got) << row.location;
        EXPECT_EQ(got.error().to_string(), row.error);
    }
}

TEST_F(UpnpGatewayTest, TheScriptedGatewayMapsForNatPmpToo) {
    test::FakeGateway gateway(*lab_);
    ASSERT_TRUE(gateway.ready()) << gateway.problem();
    // NAT-PMP has no search step here: the request goes straight to the router's address.
    const auto router = platform::SocketAddress::from_ipv4({10, 77, 1, 1}, NATPMP_PORT);
    const auto got = on_lan([&] { return NatPmp::map_udp(router, 6000, 3600); });
    ASSERT_TRUE(got) << got.error().to_string();
    EXPECT_EQ(platform::SocketAddress::from_ipv4(got->external_ip, got->external_port).text(), "203.0.113.7:6000");
    // The line has the same form as for UPnP: external port, internal address and port, then
    // lease.
    EXPECT_EQ(gateway.wait_lines("mapped", 1), std::vector<std::string>{"mapped 6000 10.77.1.2:6000 3600"});
    const auto removed = on_lan([&] { return NatPmp::unmap_udp(router, 6000); });
    EXPECT_TRUE(removed) << removed.error().to_string();
    EXPECT_EQ(gateway.wait_lines("unmapped", 1), std::vector<std::string>{"unmapped 6000"});
}

TEST_F(UpnpGatewayTest, DebiansClientGetsTheSameAnswersFromTheScriptedGateway) {
    if (!platform::find_program("upnpc")) GTEST_SKIP() << "upnpc is not installed (tools/setup installs miniupnpc)";
    test::FakeGateway gateway(*lab_);
    ASSERT_TRUE(gateway.ready()) << gateway.problem();
    // Runs upnpc as a child process inside the lan machine's network namespace, which is why
    // on_lan is not needed. The -u option hands it the description URL, so it does no search of
    // its own.
    const auto upnpc = [&](std::vector<std::string> args) {
        platform::ChildSpec spec;
        spec.program = "ip";
        spec.args = {"netns", "exec", lab_->lan(), "upnpc", "-u", LOCATION};
        spec.args.insert(spec.args.end(), args.begin(), args.end());
        spec.capture_errors = true;
        const auto run = platform::run_child_capture(spec, 64 * 1024);
        // Both output streams are joined so that a check finds its text in either. If the child
        // cannot be run, the replacement text shows up in the failure message.
        return run ? run->output + run->error : std::string("upnpc did not run");
    };
    // Uses the description that our client sends, so that the recorded arguments can match ours
    // word for word.
    const std::string added = upnpc({"-e", "GlasswingPort", "-a", "10.77.1.2", "6000", "6000", "UDP", "3600"});
    EXPECT_NE(added.find("ExternalIPAddress = 203.0.113.7"), std::string::npos) << added;
    EXPECT_NE(added.find("external 203.0.113.7:6000 UDP is redirected to internal 10.77.1.2:6000"), std::string::npos)
        << added;
    // It sends the same AddPortMapping arguments in the same order as ours.
    EXPECT_EQ(gateway.wait_lines("soap AddPortMapping", 1),
              std::vector<std::string>{"soap AddPortMapping NewRemoteHost= NewExternalPort=6000 NewProtocol=UDP "
                                       "NewInternalPort=6000 NewInternalClient=10.77.1.2 NewEnabled=1 "
                                       "NewPortMappingDescription=GlasswingPort NewLeaseDuration=3600"});
    // The deletion is judged by the gateway's own line; upnpc's text is printed only if that check
    // fails.
    const std::string deleted = upnpc({"-d", "6000", "UDP"});
    EXPECT_EQ(gateway.wait_lines("unmapped", 1), std::vector<std::string>{"unmapped 6000"}) << deleted;
}

TEST_F(UpnpGatewayTest, MiniupnpdIsFoundAndReportsItsFaults) {
    if (!platform::find_program("miniupnpd") || !platform::find_program("nft")) {
        GTEST_SKIP() << "miniupnpd or nft is not installed (tools/setup installs miniupnpd-nftables and nftables)";
    }
    // Declared before the child and the stopper, so it is destroyed after them: the daemon has
    // ended before its directory goes.
    test::TempDir dir;
    // Port 5000 makes the daemon's URL equal to LOCATION, and the forced version 1 description
    // gives the WANIPConnection:1 type checked below.
    auto child = test::start_miniupnpd(*lab_, dir, R"(http_port=5000
force_igd_desc_v1=yes
enable_natpmp=no
enable_upnp=yes
secure_mode=yes
)");
    ASSERT_TRUE(child) << child.error();
    // Ends the daemon on every way out of the test, including the early return of a failed ASSERT.
    // The signal must come before the wait, because the daemon would not end by itself.
    struct Stop {
        platform::ChildProcess& child;
        ~Stop() {
            ::kill(child.pid(), SIGTERM);
            (void)child.wait();
        }
    } stop{*child};

    // Until the daemon listens, the search hears nothing.
    std::optional<std::expected<std::vector<std::string>, UpnpError>> found;
    // Up to ten searches of 500 ms, about five seconds in all, ending at the first that succeeds.
    // The outer optional tells "not tried yet" from a search that failed.
    for (int i = 0; i < 10 && !(found && *found); ++i)
        found = on_lan([] { return Upnp::discover(UPNP_SSDP_ADDR, WINDOW); });
    // On failure prints the last search error together with the daemon's log, which may tell why
    // it did not start.
    ASSERT_TRUE(found && *found) << (found ? found->error().to_string() : "") << test::read_text_if_any(dir.path() / "miniupnpd.log");
    EXPECT_EQ(**found, std::vector<std::string>{LOCATION});

    const auto gateway = on_lan([] { return Upnp::fetch_gateway(LOCATION); });
    ASSERT_TRUE(gateway) << gateway.error().to_string();
    EXPECT_EQ(gateway->control_path, "/ctl/IPConn");
    EXPECT_EQ(gateway->service_type, "urn:schemas-upnp-org:service:WANIPConnection:1");
    EXPECT_EQ(gateway->control_addr.text(), "10.77.1.1:5000");
    EXPECT_EQ(gateway->local_ipv4, (Ipv4{10, 77, 1, 2}));
    // The outside address is private, so the daemon reports none and maps nothing.
    const auto outside = on_lan([&] { return Upnp::external_ip(*gateway); });
    ASSERT_FALSE(outside);
    EXPECT_EQ(outside.error().to_string(), R"(Io("no NewExternalIPAddress"))");
    // fetch_gateway has filled in the local address, so the request passes the client's own check
    // and the 501 is the daemon's answer.
    const auto added = on_lan([&] { return Upnp::add_port_mapping(*gateway, 5000, 5000, 3600); });
    ASSERT_FALSE(added);
    EXPECT_EQ(added.error().to_string(), R"(Soap(501, "ActionFailed"))");
}

}  // namespace upnp_gateway_test
}  // namespace gw::net

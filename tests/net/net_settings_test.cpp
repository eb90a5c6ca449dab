// The network settings made from the variables and "net.txt", over a fake
// name service so nothing here asks the machine's.
#include "net/net_settings.hpp"

#include <gtest/gtest.h>

#include <map>

namespace gw::net {
namespace net_settings_test {

SocketAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d, std::uint16_t port) {
    return SocketAddress::from_ipv4({a, b, c, d}, port);
}

// Names to addresses; every text asked for is noted.
struct FakeResolver {
    std::vector<std::string> asked;
    // The returned function keeps `this`, so the FakeResolver must outlive it.
    HostResolver resolver() {
        return [this](std::string_view text) -> std::expected<std::vector<SocketAddress>, std::string> {
            // Noted before the lookup, so names that fail are recorded as well.
            asked.emplace_back(text);
            // The keys carry the port: "lobby.test" is found only if 27500 was appended before
            // asking. Its IPv6 address comes first, so taking the first address of whatever kind
            // would fail. The std::less<> lets a string_view be looked up directly.
            const std::map<std::string, std::vector<SocketAddress>, std::less<>> names{
                {"lobby.test:27500", {SocketAddress::from_ipv6({}, 27500), v4(10, 77, 1, 1, 27500)}},
                {"lobby.test:4000", {v4(10, 77, 1, 1, 4000)}},
                {"six.test:27500", {SocketAddress::from_ipv6({}, 27500)}},
            };
            const auto found = names.find(text);
            if (found == names.end()) return std::unexpected(std::string("Name or service not known"));
            return found->second;
        };
    }
};

// Fields not set here keep their defaults, which the rows use as "variable not set".
NetSettingsInput input(std::optional<std::string> net_txt = std::nullopt) {
    NetSettingsInput in;
    in.net_txt = std::move(net_txt);
    return in;
}

// The expected service when neither a variable nor the file decides. An empty built-in text counts
// as no service, so the rows hold whichever default is built in.
std::optional<std::string> built_in_service() {
    if (default_lobby_service().empty()) return std::nullopt;
    return std::string(default_lobby_service());
}

TEST(NetSettings, FollowTheVariablesTheFileAndTheDefaults) {
    struct Row {
        const char* name;
        NetSettingsInput in;
        // When false, the settings must have no reach part at all, and the row's stun and server
        // are not compared.
        bool reach;
        std::vector<std::string> stun;
        std::optional<SocketAddress> server;
        std::optional<std::string> service;
    };
    const std::vector<std::string> defaults = default_stun_servers();
    // Takes the input by value and returns the edited copy, so each row can be written as one
    // expression.
    const auto with = [](NetSettingsInput in, auto edit) {
        edit(in);
        return in;
    };
    // A usable server leaves the service empty; one that cannot be used (IPv6, unknown name,
    // leading blank) falls back to the service. A variable that is set but blank still counts as
    // set: blank GW_STUN gives an empty list, not the defaults, and a blank service variable hides
    // the file's line. With no_reach the file's server is passed over, so its service stays.
    const Row rows[] = {
        {"nothing set", input(), true, defaults, std::nullopt, built_in_service()},
        {"an empty GW_NO_REACH keeps the service",
         with(input(), [](auto& in) { in.no_reach = true; in.lobby_service = " https://a.test "; }), false, {},
         std::nullopt, "https://a.test"},
        {"GW_NO_REACH with a server in the file",
         with(input("lobby_server = 10.0.0.5\nlobby_service = https://b.test\n"), [](auto& in) { in.no_reach = true; }),
         false, {}, std::nullopt, "https://b.test"},
        {"GW_STUN with blanks and empty pieces", with(input(), [](auto& in) { in.stun = " a:1 , ,b:2 "; }), true,
         {"a:1", "b:2"}, std::nullopt, built_in_service()},
        {"an empty GW_STUN asks nobody", with(input(), [](auto& in) { in.stun = " "; }), true, {}, std::nullopt,
         built_in_service()},
        {"port 27500 appended", with(input(), [](auto& in) { in.lobby_server = "10.0.0.5"; }), true, defaults,
         v4(10, 0, 0, 5, 27500), std::nullopt},
        {"a port kept", with(input(), [](auto& in) { in.lobby_server = "10.0.0.5:4000"; }), true, defaults,
         v4(10, 0, 0, 5, 4000), std::nullopt},
        {"a name resolved to its first IPv4 address", with(input(), [](auto& in) { in.lobby_server = "lobby.test"; }),
         true, defaults, v4(10, 77, 1, 1, 27500), std::nullopt},
        {"an IPv6-only name", with(input(), [](auto& in) { in.lobby_server = "six.test"; }), true, defaults,
         std::nullopt, built_in_service()},
        {"a numeric IPv6 address", with(input(), [](auto& in) { in.lobby_server = "[::1]:27500"; }), true, defaults,
         std::nullopt, built_in_service()},
        {"a name that fails", with(input(), [](auto& in) { in.lobby_server = "gone.test"; }), true, defaults,
         std::nullopt, built_in_service()},
        {"the variable untrimmed", with(input(), [](auto& in) { in.lobby_server = " 10.0.0.5"; }), true, defaults,
         std::nullopt, built_in_service()},
        {"an empty server", with(input(), [](auto& in) { in.lobby_server = ""; }), true, defaults, std::nullopt,
         built_in_service()},
        {"the variable before the file",
         with(input("lobby_server=10.9.9.9\n"), [](auto& in) { in.lobby_server = "lobby.test:4000"; }), true,
         defaults, v4(10, 77, 1, 1, 4000), std::nullopt},
        {"two server lines use the first", input("lobby_server = \"10.0.0.5\"\nlobby_server=10.0.0.6\n"), true,
         defaults, v4(10, 0, 0, 5, 27500), std::nullopt},
        {"keys are compared exactly", input("Lobby_Server=10.0.0.5\n# lobby_service=https://c.test\n"), true,
         defaults, std::nullopt, built_in_service()},
        {"a server wins over a service",
         with(input("lobby_server=10.0.0.5\n"), [](auto& in) { in.lobby_service = "https://a.test"; }), true,
         defaults, v4(10, 0, 0, 5, 27500), std::nullopt},
        {"an empty service line is no service", input("lobby_service =\n"), true, defaults, std::nullopt,
         std::nullopt},
        {"a blank service variable is no service",
         with(input("lobby_service=https://c.test\n"), [](auto& in) { in.lobby_service = "  "; }), true, defaults,
         std::nullopt, std::nullopt},
        {"the service from the file", input("x\nlobby_service = \"https://c.test/api\"\n"), true, defaults,
         std::nullopt, "https://c.test/api"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new resolver for each row, so `asked` holds that row's lookups alone.
        FakeResolver names;
        const NetSettings got = resolve_net_settings(row.in, names.resolver());
        ASSERT_EQ(got.reach.has_value(), row.reach);
        if (got.reach) {
            EXPECT_EQ(got.reach->stun_servers, row.stun);
            EXPECT_EQ(got.reach->lobby_server, row.server);
        }
        EXPECT_EQ(got.lobby_service, row.service);
        for (const std::string& asked : names.asked)
            EXPECT_FALSE(SocketAddress::parse(asked)) << "a numeric address went to the name service: " << asked;
    }
}

TEST(NetSettings, StartFromTheTraversalDefaults) {
    // The values are written out instead of taken from the header, so changing a default there
    // fails here. The address is the standard SSDP multicast group and port.
    const ReachSettings reach;
    EXPECT_EQ(reach.ssdp_addr, "239.255.255.250:1900");
    EXPECT_EQ(reach.upnp_wait, std::chrono::milliseconds(1500));
    EXPECT_FALSE(reach.natpmp_gateway);
    EXPECT_FALSE(reach.lobby_server);
    EXPECT_TRUE(reach.forward_port);
}

TEST(NetTxt, TakesTheFirstLineOfEachKeyTrimmedAndUnquoted) {
    EXPECT_EQ(parse_net_txt("lobby_server = \"10.0.0.5\"\r\nlobby_service=\"\"https://a.test\"\r\n"
                            "lobby_server=10.0.0.6\nno equals sign\n lobby_service = x"),
              (NetTxt{"10.0.0.5", "https://a.test"}));
    // The split is at the first equals sign, so the value keeps the second. A key that is absent
    // stays nullopt, which differs from one present with an empty value: "lobby_service =" in the
    // table above switches the built-in service off.
    EXPECT_EQ(parse_net_txt("lobby_server = a = b\n"), (NetTxt{"a = b", std::nullopt}));
    EXPECT_EQ(parse_net_txt(""), NetTxt{});
}

}  // namespace net_settings_test
}  // namespace gw::net

/*
 * Sets up a small routed network from Linux network namespaces and runs a port-mapping gateway on
 * its router, either miniupnpd or a scripted one in Python. RouterLab builds the LAN side and the
 * router's outside link; further machines and address translation are added by later calls. The
 * gateways are started inside the router's namespace, so they need a lab that came up without a
 * problem. FakeGateway talks to its tests through a log file, which is polled for lines.
 */
#include "support/net/fake_gateway_kit.hpp"

#include <signal.h>
#include <sys/wait.h>

#include <sstream>
#include <thread>

#include "support/source_dir.hpp"

namespace gw::test {

// Setup stops at the first failure and leaves its text in problem_; nothing is thrown. lan_ and
// router_ stay unset when the machines could not be made.
RouterLab::RouterLab() {
    if (!lab_.ready()) {
        problem_ = lab_.problem();
        return;
    }
    const auto lan = lab_.add_machine("10.77.1.2/24");
    const auto router = lab_.add_machine("10.77.1.1/24");
    if (!lan || !router) {
        problem_ = lab_.problem();
        return;
    }
    // Stored before the steps are built, because these name the router's namespace through
    // router_.
    lan_ = *lan;
    router_ = *router;
    // The outside link: a veth pair with both ends on the router.
    const std::vector<std::vector<std::string>> steps{
        {"-n", router_, "link", "add", "wan0", "type", "veth", "peer", "name", "wan1"},
        {"-n", router_, "addr", "add", "10.77.2.1/24", "dev", "wan0"},
        {"-n", router_, "link", "set", "wan1", "up"},
        {"-n", router_, "link", "set", "wan0", "up"},
    };
    // run_command gives a text only on failure. The order matters: the veth pair must exist before
    // its ends can get an address or be brought up.
    for (const auto& step : steps) {
        if (const auto failed = run_command("ip", step)) {
            problem_ = *failed;
            return;
        }
    }
}

// Moves the wan1 end of the router's veth pair into a new machine, which then is the router's
// neighbour outside. There is only one wan1, so this works once per lab; a second call no longer
// finds it on the router and fails.
std::optional<std::string> RouterLab::add_wan_machine() {
    // Made without an address, since its link to the router is the wan1 moved in below.
    const auto wan = lab_.add_machine(std::nullopt);
    if (!wan) {
        problem_ = lab_.problem();
        return std::nullopt;
    }
    // The move comes first because an interface loses its addresses and goes down when it changes
    // namespace.
    const std::vector<std::vector<std::string>> steps{
        {"-n", router_, "link", "set", "wan1", "netns", *wan},
        {"-n", *wan, "addr", "add", "10.77.2.2/24", "dev", "wan1"},
        {"-n", *wan, "link", "set", "wan1", "up"},
    };
    for (const auto& step : steps) {
        if (const auto failed = run_command("ip", step)) {
            problem_ = *failed;
            return std::nullopt;
        }
    }
    return wan;
}

// The address has to lie in the router's LAN subnet, or the kernel refuses the default route as
// having an unreachable gateway.
std::optional<std::string> RouterLab::add_lan_machine(const std::string& address) {
    const auto machine = lab_.add_machine(address);
    if (!machine) {
        problem_ = lab_.problem();
        return std::nullopt;
    }
    // "replace" works whether or not the machine already has a default route; "add" would fail on
    // an existing one.
    if (const auto failed =
            run_command("ip", {"-n", *machine, "route", "replace", "default", "via", "10.77.1.1", "dev", "eth0"})) {
        problem_ = *failed;
        return std::nullopt;
    }
    return machine;
}

// Returns the failure text, or nullopt on success, and leaves problem_ alone. The LAN machine
// needs the default route to send outside traffic to the router, and the router needs forwarding
// switched on to pass it along.
std::optional<std::string> RouterLab::masquerade() {
    const std::vector<std::vector<std::string>> steps{
        {"-n", lan_, "route", "replace", "default", "via", "10.77.1.1", "dev", "eth0"},
        {"netns", "exec", router_, "sysctl", "-q", "-w", "net.ipv4.ip_forward=1"},
    };
    for (const auto& step : steps)
        if (auto failed = run_command("ip", step)) return failed;
    // Qualified because the plain name would find this member function and not the free one.
    return test::masquerade(router_, {"ip", "saddr", "10.77.1.0/24", "oifname", "wan0"});
}

// The nftables rules are loaded before the daemon starts, because its configuration names their
// table and chains. The base chains hook into the kernel and jump to empty chains, which the
// daemon fills with its mappings.
std::expected<platform::ChildProcess, std::string> start_miniupnpd(const RouterLab& lab, const TempDir& dir,
                                                                   std::string_view settings) {
    const auto rules = dir.write_text("upnp.nft", R"(table inet gwupnp {
    chain forward { type filter hook forward priority 0; policy accept; jump miniupnpd; }
    chain miniupnpd { }
    chain prerouting { type nat hook prerouting priority -100; policy accept; jump prerouting_miniupnpd; }
    chain postrouting { type nat hook postrouting priority 100; policy accept; jump postrouting_miniupnpd; }
    chain prerouting_miniupnpd { }
    chain postrouting_miniupnpd { }
}
)");
    // Each network namespace has its own ruleset, so nft must run inside the router's.
    if (const auto failed = run_command("ip", {"netns", "exec", lab.router(), "nft", "-f", rules.string()}))
        return std::unexpected(*failed);
    // Permission lines apply in order, the first match deciding: a LAN client may map port 5000
    // but not 80. The caller's settings are added after the final deny, so they can set options
    // but not open more ports.
    const auto config = dir.write_text("miniupnpd.conf", std::string(R"(ext_ifname=wan0
listening_ip=eth0
upnp_table_name=gwupnp
upnp_nat_table_name=gwupnp
upnp_forward_chain=miniupnpd
upnp_nat_chain=prerouting_miniupnpd
upnp_nat_postrouting_chain=postrouting_miniupnpd
uuid=3c1f5e0a-2b8d-4c6e-9f10-0a1b2c3d4e5f
allow 1024-65535 10.77.1.0/24 1024-65535
deny 0-65535 0.0.0.0/0 0-65535
)") + std::string(settings));
    platform::ChildSpec spec;
    spec.program = "miniupnpd";
    // With -d the daemon stays in the foreground, so the spawned child is the daemon itself.
    spec.args = {"-d", "-f", config.string(), "-P", (dir.path() / "miniupnpd.pid").string()};
    spec.log = dir.path() / "miniupnpd.log";
    auto child = lab.lab().spawn_in(lab.router(), spec);
    if (!child) return std::unexpected("miniupnpd did not start: " + child.error().io.text);
    return std::move(*child);
}

// Returns only when the script has logged a line starting with "ready" or 10 seconds have passed.
// A failure is left in problem_ for the caller to check before using the gateway.
FakeGateway::FakeGateway(const RouterLab& lab, const std::vector<std::string>& options) {
    if (!platform::find_program("python3")) {
        problem_ = "python3 is not installed";
        return;
    }
    platform::ChildSpec spec;
    spec.program = "python3";
    spec.args = {source_path("tests/support/net/fake_gateway.py").string(), "--lan", "10.77.1.1", "--outside",
                 std::string(OUTSIDE)};
    spec.args.insert(spec.args.end(), options.begin(), options.end());
    spec.log = folder_.path() / "gateway.log";
    auto child = lab.lab().spawn_in(lab.router(), spec);
    if (!child) {
        problem_ = "the scripted gateway did not start: " + child.error().io.text;
        return;
    }
    // Kept before the wait, so the destructor also stops a gateway that started but never got
    // ready.
    pid_ = child->pid();
    if (wait_lines("ready", 1, std::chrono::seconds(10)).empty())
        problem_ = "the scripted gateway did not get ready: " + read_text_if_any(*spec.log);
}

FakeGateway::~FakeGateway() {
    // Without a started process there is nothing to stop, and kill with 0 or -1 would signal whole
    // groups of processes.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    // Waiting reaps the child and makes sure it has ended before folder_, which holds its log, is
    // destroyed.
    int status = 0;
    ::waitpid(pid_, &status, 0);
}

// Reads the whole log anew on each call. A last line without its newline is returned too, so it
// may be half written.
std::vector<std::string> FakeGateway::lines() const {
    std::istringstream text(read_text_if_any(folder_.path() / "gateway.log"));
    std::vector<std::string> out;
    for (std::string line; std::getline(text, line);) out.push_back(line);
    return out;
}

// Looks at the log at least once, even with no patience, then every 20 ms. At the deadline it
// returns what it has, so the caller must compare the size with count; there can also be more
// lines than asked for.
std::vector<std::string> FakeGateway::wait_lines(std::string_view prefix, std::size_t count,
                                                 std::chrono::milliseconds patience) const {
    const auto until = std::chrono::steady_clock::now() + patience;
    for (;;) {
        std::vector<std::string> found;
        for (std::string& line : lines())
            if (line.starts_with(prefix)) found.push_back(std::move(line));
        if (found.size() >= count || std::chrono::steady_clock::now() >= until) return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

// An empty string means that the command could not be run. The exit code is not looked at, so a
// missing table shows only as output without its rules.
std::string gateway_nft_table(const RouterLab& lab) {
    platform::ChildSpec spec;
    spec.program = "ip";
    spec.args = {"netns", "exec", lab.router(), "nft", "list", "table", "ip", "gwfake"};
    const auto run = platform::run_child_capture(spec, 64 * 1024);
    return run ? run->output : std::string();
}

}  // namespace gw::test

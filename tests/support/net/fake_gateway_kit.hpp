// A home network in test namespaces, and the scripted UPnP gateway of
// fake_gateway.py running on its router. The router's lan address is
// 10.77.1.1, the lan machine's 10.77.1.2; the router's outside link
// (10.77.2.1 on "wan0") leads nowhere, or to the lab's own wan machine
// 10.77.2.2, so nothing leaves the lab.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <expected>
#include <string>
#include <string_view>
#include <vector>

#include "support/net/net_lab.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

class RouterLab {
public:
    // Check `problem()`; `unavailable()` says first why no lab can be made here.
    RouterLab();
    static std::optional<std::string> unavailable() { return NetLab::unavailable(); }

    const std::string& problem() const { return problem_; }
    bool ready() const { return problem_.empty(); }
    const NetLab& lab() const { return lab_; }
    const std::string& lan() const { return lan_; }
    const std::string& router() const { return router_; }

    // The Internet as far as the lab goes: the outside link's far end moved
    // into a machine of its own at 10.77.2.2, or none (see `problem()`).
    std::optional<std::string> add_wan_machine();
    // Another machine on the lan at `address` ("10.77.1.3/24") whose way out
    // is the router; none when it could not be made.
    std::optional<std::string> add_lan_machine(const std::string& address);
    // A home router's forwarding: the router passes datagrams between its
    // links and masquerades the lan's going out on wan0, and the lan machine
    // goes out through it. What failed, or none.
    std::optional<std::string> masquerade();

private:
    NetLab lab_;
    std::string lan_, router_;
    std::string problem_;
};

// The gateways' nft table "gwfake" on the router as `nft list` prints it;
// empty when there is none.
std::string gateway_nft_table(const RouterLab& lab);

// Debian's miniupnpd on the router of `lab`, serving the lan (eth0) with
// wan0 as its outside link, in an nft table and chains of its own; its
// configuration is the common part and then `settings` (lines such as
// "enable_upnp=yes"). Files and log go into `dir`. The caller ends it.
std::expected<platform::ChildProcess, std::string> start_miniupnpd(const RouterLab& lab, const TempDir& dir,
                                                                   std::string_view settings);

// fake_gateway.py on the router of `lab`, answering for 10.77.1.1 with the
// outside address 203.0.113.7 and the `options` given after those
// ("--mode", "conflict", "--conflict-until", "5004", ...). Ended by its pid
// when the kit goes.
class FakeGateway {
public:
    static constexpr std::string_view OUTSIDE = "203.0.113.7";

    FakeGateway(const RouterLab& lab, const std::vector<std::string>& options = {});
    ~FakeGateway();
    FakeGateway(const FakeGateway&) = delete;
    FakeGateway& operator=(const FakeGateway&) = delete;

    // Empty once the gateway said it is ready: what kept it from running.
    const std::string& problem() const { return problem_; }
    bool ready() const { return problem_.empty(); }
    // The event lines it has printed so far ("ssdp …", "soap …", "mapped …").
    std::vector<std::string> lines() const;
    // The lines beginning with `prefix`, once at least `count` have come or
    // `patience` has passed.
    std::vector<std::string> wait_lines(std::string_view prefix, std::size_t count,
                                        std::chrono::milliseconds patience = std::chrono::seconds(3)) const;

private:
    TempDir folder_;
    std::string problem_;
    pid_t pid_ = -1;
};

}  // namespace gw::test

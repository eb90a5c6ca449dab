// Network namespaces for tests that need real sockets on a real (virtual)
// network: machines joined by veth pairs to one bridge, addresses from
// 10.77.0.0/16. Names carry the process id and a counter, so test programs
// may run side by side; everything made is removed by the destructor, and
// by a set-up that fails half way. Nothing reaches past the namespaces the
// lab made: the bridge has no uplink and the host's own network is never
// touched.
#pragma once

#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/process.hpp"

namespace gw::test {

class NetLab {
public:
    // Why no lab can be made here (not root, no `ip`); none when it can.
    static std::optional<std::string> unavailable();

    // An empty lab: a namespace holding its bridge. Check `ready()`.
    NetLab();
    ~NetLab();
    NetLab(const NetLab&) = delete;
    NetLab& operator=(const NetLab&) = delete;

    bool ready() const { return problem_.empty(); }
    // What failed in the set-up (the command and its error); empty when all is well.
    const std::string& problem() const { return problem_; }
    // The namespaces made so far, the bridge's first.
    const std::vector<std::string>& namespaces() const { return namespaces_; }

    // A new namespace with its loopback up: the name, or none when it could
    // not be made (see `problem()`). With an `address` ("10.77.1.2/24") it
    // is linked to the bridge as "eth0" with that address and a default
    // route through it, so the system has a source address to pick.
    std::optional<std::string> add_machine(const std::optional<std::string>& address);

    // Runs `fn` on a thread moved into namespace `ns`, and waits for it.
    // Sockets made there stay in that namespace when used from elsewhere.
    // False when the thread could not enter the namespace.
    bool run_in(const std::string& ns, const std::function<void()>& fn) const;
    // Starts a program inside namespace `ns` (through `ip netns exec`).
    std::expected<platform::ChildProcess, platform::SpawnError> spawn_in(const std::string& ns,
                                                                         const platform::ChildSpec& spec) const;

private:
    bool ip(const std::vector<std::string>& args);
    std::string name(const std::string& role) const;

    std::string tag_;
    std::string bridge_ns_;
    std::vector<std::string> namespaces_;  // in creation order
    std::string problem_;
};

// A nat table "gwnat" in namespace `router` masquerading what `match`
// selects (nft words, such as "ip", "saddr", "10.77.1.0/24"), with the
// ports picked at random when `random`: what failed, or none.
std::optional<std::string> masquerade(const std::string& router, const std::vector<std::string>& match,
                                      bool random = false);

// Runs `program` with `args` to its end: why it failed (the command, its
// exit code and error output), or none when it exited with 0.
std::optional<std::string> run_command(const std::string& program, const std::vector<std::string>& args);

}  // namespace gw::test

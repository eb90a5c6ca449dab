/*
 * Builds the virtual network by running the `ip` program step by step, and offers ways to run code
 * or programs inside its namespaces. The first command that fails leaves its text in `problem_`,
 * which ends the set-up and makes later `add_machine` calls give none. `masquerade` and
 * `run_command` keep no state of a lab and hand their failure text straight back.
 */
#include "support/net/net_lab.hpp"

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <atomic>
#include <thread>

#include <fmt/format.h>

namespace gw::test {
namespace {

// Tells labs of one process apart, as the process id in the tag does for processes; atomic, so
// labs made on several threads still differ.
std::atomic<unsigned> lab_counter{0};

}  // namespace

std::optional<std::string> NetLab::unavailable() {
    if (::geteuid() != 0) return "network namespaces need root";
    if (!platform::find_program("ip")) return "the ip program (iproute2) is not installed";
    return std::nullopt;
}

NetLab::NetLab() : tag_(fmt::format("gwlab{}-{}", ::getpid(), lab_counter.fetch_add(1))) {
    if (const auto why = unavailable()) {
        problem_ = *why;
        return;
    }
    const std::string ns = name("sw");
    if (!ip({"netns", "add", ns})) return;
    bridge_ns_ = ns;
    // Recorded once the namespace exists and before the bridge is made, so the destructor removes
    // it even when the next step fails.
    namespaces_.push_back(ns);
    if (!ip({"-n", ns, "link", "add", "br0", "type", "bridge"}) || !ip({"-n", ns, "link", "set", "br0", "up"})) return;
}

NetLab::~NetLab() {
    // Deleting a namespace takes its links, and the veth peers with them.
    for (auto it = namespaces_.rbegin(); it != namespaces_.rend(); ++it) {
        platform::ChildSpec spec;
        spec.program = "ip";
        spec.args = {"netns", "del", *it};
        (void)platform::run_child_capture(spec, 4096);
    }
}

std::string NetLab::name(const std::string& role) const { return tag_ + "-" + role; }

bool NetLab::ip(const std::vector<std::string>& args) {
    platform::ChildSpec spec;
    spec.program = "ip";
    spec.args = args;
    spec.capture_errors = true;
    const auto run = platform::run_child_capture(spec, 64 * 1024);
    if (run && run->exit_code == 0) return true;
    std::string command = "ip";
    for (const std::string& a : args) command += " " + a;
    // A command that ran and failed gives its own error output; one that could not be run gives
    // the spawn error.
    problem_ = fmt::format("{} failed: {}", command, run ? run->error : run.error().io.text);
    return false;
}

std::optional<std::string> NetLab::add_machine(const std::optional<std::string>& address) {
    if (!ready()) return std::nullopt;
    // The bridge's namespace takes index 0, so the first machine gets 1: with the tag
    // "gwlab4321-0" it is "gwlab4321-0-m1", on bridge port "p1".
    const std::size_t index = namespaces_.size();
    const std::string ns = name(fmt::format("m{}", index));
    if (!ip({"netns", "add", ns})) return std::nullopt;
    namespaces_.push_back(ns);
    if (!ip({"-n", ns, "link", "set", "lo", "up"})) return std::nullopt;
    if (!address) return ns;
    // Interface names live in their namespace, so short fixed ones do.
    const std::string port = fmt::format("p{}", index);
    // The pair's far end is created directly inside the machine's namespace, so "eth0" never meets
    // an interface of that name elsewhere. The default route comes last because the kernel refuses
    // a route over a link that is down.
    if (!ip({"-n", bridge_ns_, "link", "add", port, "type", "veth", "peer", "name", "eth0", "netns", ns}) ||
        !ip({"-n", bridge_ns_, "link", "set", port, "master", "br0", "up"}) ||
        !ip({"-n", ns, "addr", "add", *address, "dev", "eth0"}) || !ip({"-n", ns, "link", "set", "eth0", "up"}) ||
        !ip({"-n", ns, "route", "add", "default", "dev", "eth0"})) {
        return std::nullopt;
    }
    return ns;
}

// The join makes it fine for `fn` to capture the caller's locals by reference. An exception must
// not leave `fn`: on this thread it would end the whole program.
bool NetLab::run_in(const std::string& ns, const std::function<void()>& fn) const {
    bool entered = false;
    std::thread worker([&] {
        const int fd = ::open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        // The network namespace belongs to the thread, so only this one moves.
        entered = ::setns(fd, CLONE_NEWNET) == 0;
        ::close(fd);
        // The descriptor is no longer needed here, since the thread's membership keeps the
        // namespace alive.
        if (entered) fn();
    });
    worker.join();
    return entered;
}

std::expected<platform::ChildProcess, platform::SpawnError> NetLab::spawn_in(const std::string& ns,
                                                                             const platform::ChildSpec& spec) const {
    // Copying keeps the caller's other settings; only the command is wrapped, so "prog" with "-x"
    // becomes `ip netns exec <ns> prog -x`.
    platform::ChildSpec inside = spec;
    inside.program = "ip";
    inside.args = {"netns", "exec", ns, spec.program.string()};
    inside.args.insert(inside.args.end(), spec.args.begin(), spec.args.end());
    return platform::spawn_child(inside);
}

std::optional<std::string> masquerade(const std::string& router, const std::vector<std::string>& match, bool random) {
    std::vector<std::string> rule{"netns", "exec", router, "nft", "add", "rule", "ip", "gwnat", "post"};
    rule.insert(rule.end(), match.begin(), match.end());
    rule.push_back("masquerade");
    if (random) rule.push_back("random");
    const std::vector<std::vector<std::string>> steps{
        {"netns", "exec", router, "nft", "add", "table", "ip", "gwnat"},
        {"netns", "exec", router, "nft", "add", "chain", "ip", "gwnat", "post", "{", "type", "nat", "hook",
         "postrouting", "priority", "100", ";", "}"},
        rule,
    };
    // The chain needs its table and the rule needs its chain, so the first failure ends the run.
    // Adding a table or chain that exists is no error to nft, so a second call for the same router
    // just appends another rule.
    for (const auto& step : steps)
        if (auto failed = run_command("ip", step)) return failed;
    return std::nullopt;
}

// A returned text means failure, the reverse of `NetLab::ip`, where true means success.
std::optional<std::string> run_command(const std::string& program, const std::vector<std::string>& args) {
    platform::ChildSpec spec;
    spec.program = program;
    spec.args = args;
    spec.capture_errors = true;
    const auto run = platform::run_child_capture(spec, 4096);
    std::string command = program;
    for (const std::string& arg : args) command += " " + arg;
    if (!run) return command + ": did not start";
    if (run->exit_code != 0) return command + ": exit " + std::to_string(run->exit_code) + ": " + run->error;
    return std::nullopt;
}

}  // namespace gw::test

// The local address probe: on this machine it names the source address the
// system's routing table gives for the documentation address (asked of
// `ip route get` as an independent check), and in a network namespace of its
// own, where nothing is routed, it finds none. The gateway ranking is pure:
// the probe's answer is handed in.
#include "net/local_address.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "platform/socket.hpp"

namespace gw::net {
namespace local_address_test {

// What `ip -4 route get 192.0.2.1` prints, or none when it cannot run.
std::optional<std::string> ip_route_get() {
    // The child writes its standard output into this pipe and the parent reads it to the end. An
    // empty optional means the command could not be run, which is different from an empty text,
    // where it ran and printed nothing to standard output.
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        // execvp looks ip up in PATH and returns only when it fails, so the exit line below runs
        // only then. Its status of 127 is what the parent takes for "no such program".
        const char* argv[] = {"ip", "-4", "route", "get", "192.0.2.1", nullptr};
        ::execvp("ip", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    // The parent has closed its own write end by now. read returns 0 only when no write end is
    // left open, so with that one still open this loop would never end.
    std::string out;
    std::array<char, 256> buffer{};
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer.data(), buffer.size())) > 0;)
        out.append(buffer.data(), static_cast<std::size_t>(got));
    ::close(pipe_ends[0]);
    // Waiting comes after the pipe is drained: a child blocked on a full pipe would never exit,
    // and both sides would hang.
    int status = 0;
    ::waitpid(child, &status, 0);
    // Other exit statuses, non-zero ones included, still hand back the text. An ip that finds no
    // route complains on standard error, which is not captured, so the caller gets a text without
    // a source address.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return std::nullopt;
    return out;
}

TEST(LocalAddress, NamesTheRoutesSourceAddress) {
    const std::optional<std::string> text = local_ipv4_address();
    const auto probe = outgoing_interface_probe();
    // The text and the raw address answer the same question, so either both are there or neither
    // is.
    EXPECT_EQ(text.has_value(), probe.has_value());
    if (text) {
        const auto parsed = platform::SocketAddress::parse(*text + ":0");
        ASSERT_TRUE(parsed.has_value()) << *text;
        // The probe is compared as an optional, so an empty one fails the check instead of being
        // dereferenced.
        EXPECT_EQ(parsed->ipv4(), probe);
        EXPECT_NE(*text, "0.0.0.0");
    }
    const std::optional<std::string> route = ip_route_get();
    // The skip stands after the checks above, so those still count on a machine without ip.
    if (!route) GTEST_SKIP() << "no ip program to compare the routing table with";
    const std::size_t src = route->find(" src ");
    if (src == std::string::npos) {
        EXPECT_EQ(text, std::nullopt) << *route;
        return;
    }
    const std::size_t start = src + 5, end = route->find(' ', start);
    ASSERT_TRUE(text.has_value()) << *route;
    EXPECT_EQ(*text, route->substr(start, end - start));
}

// The probe runs in a child that moved into a fresh network namespace (with
// a user namespace where plain users need one): only a loopback that is down.
TEST(LocalAddress, FindsNoneWithoutARoute) {
    // A namespace change holds for the process that makes it, so a child makes it and the other
    // tests keep their network.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The exit status carries the verdict: 2 for no namespace, 1 for an address found, 0 for
        // none. _exit leaves without running the exit handlers copied from the test program.
        if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(2);
        ::_exit(local_ipv4_address() || outgoing_interface_probe() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child killed by a signal has no exit status, so a crash in the probe fails here and is not
    // read as a verdict.
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no network namespace could be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "an address was found with nothing routed";
}

// The expected lists form three groups: the presumed gateway, which is the probe's network with a
// last number of 1, then other hosts, then link-local ones. Within a group the order found is
// kept.
TEST(RankLocations, PutsThePresumedGatewayFirstAndLinkLocalLast) {
    using List = std::vector<std::string>;
    struct Case {
        const char* what;
        std::optional<Ipv4> probe;
        List found;
        List ranked;
    };
    const Ipv4 home{192, 168, 1, 37};
    const Case cases[] = {
        {"gateway, other device, link-local", home,
         {"http://169.254.3.4:80/d.xml", "http://192.168.1.20:49152/d.xml", "http://192.168.1.1:5000/rootDesc.xml"},
         {"http://192.168.1.1:5000/rootDesc.xml", "http://192.168.1.20:49152/d.xml", "http://169.254.3.4:80/d.xml"}},
        {"the .1 host without a port is no gateway", home,
         {"http://192.168.1.20:80/", "http://192.168.1.1/rootDesc.xml"},
         {"http://192.168.1.20:80/", "http://192.168.1.1/rootDesc.xml"}},
        {"the .10 host is no gateway", home,
         {"http://192.168.1.10:80/", "http://192.168.1.1:80/"},
         {"http://192.168.1.1:80/", "http://192.168.1.10:80/"}},
        {"another network's .1 is no gateway", home,
         {"http://192.168.2.1:80/", "http://10.0.0.1:80/"},
         {"http://192.168.2.1:80/", "http://10.0.0.1:80/"}},
        {"no probe: only link-local moves", std::nullopt,
         {"http://169.254.1.1:80/", "http://192.168.1.1:80/", "http://10.0.0.2:80/"},
         {"http://192.168.1.1:80/", "http://10.0.0.2:80/", "http://169.254.1.1:80/"}},
        {"ties keep the order found", home,
         {"http://169.254.9.9:1/b", "http://192.168.1.1:2/a", "http://10.1.1.1:1/", "http://169.254.1.1:1/a",
          "http://192.168.1.1:1/b", "http://10.0.0.9:1/"},
         {"http://192.168.1.1:2/a", "http://192.168.1.1:1/b", "http://10.1.1.1:1/", "http://10.0.0.9:1/",
          "http://169.254.9.9:1/b", "http://169.254.1.1:1/a"}},
        {"a link-local gateway stays first", Ipv4{169, 254, 7, 5},
         {"http://10.0.0.1:80/", "http://169.254.7.1:80/", "http://169.254.8.1:80/"},
         {"http://169.254.7.1:80/", "http://10.0.0.1:80/", "http://169.254.8.1:80/"}},
        {"short and upper-case texts are not link-local", std::nullopt,
         {"http://169.254", "HTTP://169.254.1.1:80/", "http://1.2.3.4:80/"},
         {"http://169.254", "HTTP://169.254.1.1:80/", "http://1.2.3.4:80/"}},
        {"nothing found", home, {}, {}},
    };
    for (const Case& c : cases) {
        // Ranking reorders the list in place, so it works on a copy and the table stays constant.
        List list = c.found;
        rank_locations(list, c.probe);
        EXPECT_EQ(list, c.ranked) << c.what;
    }
}

}  // namespace local_address_test
}  // namespace gw::net

// The local address probe: on this machine it names the source address the
// system's routing table gives for the documentation address (asked of
// `ip route get` as an independent check), and in a network namespace of its
// own, where nothing is routed, it finds none.
#include "net/local_address.hpp"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <string>

#include "platform/socket.hpp"

namespace gw::net {
namespace {

// What `ip -4 route get 192.0.2.1` prints, or none when it cannot run.
std::optional<std::string> ip_route_get() {
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return std::nullopt;
    const pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        ::dup2(pipe_ends[1], STDOUT_FILENO);
        ::close(pipe_ends[0]);
        ::close(pipe_ends[1]);
        const char* argv[] = {"ip", "-4", "route", "get", "192.0.2.1", nullptr};
        ::execvp("ip", const_cast<char* const*>(argv));
        ::_exit(127);
    }
    ::close(pipe_ends[1]);
    std::string out;
    std::array<char, 256> buffer{};
    for (ssize_t got; (got = ::read(pipe_ends[0], buffer.data(), buffer.size())) > 0;)
        out.append(buffer.data(), static_cast<std::size_t>(got));
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 127) return std::nullopt;
    return out;
}

TEST(LocalAddress, NamesTheRoutesSourceAddress) {
    const std::optional<std::string> text = local_ipv4_address();
    const auto probe = outgoing_interface_probe();
    EXPECT_EQ(text.has_value(), probe.has_value());
    if (text) {
        const auto parsed = platform::SocketAddress::parse(*text + ":0");
        ASSERT_TRUE(parsed.has_value()) << *text;
        EXPECT_EQ(parsed->ipv4(), probe);
        EXPECT_NE(*text, "0.0.0.0");
    }
    const std::optional<std::string> route = ip_route_get();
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
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if (::unshare(CLONE_NEWNET) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) ::_exit(2);
        ::_exit(local_ipv4_address() || outgoing_interface_probe() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "no network namespace could be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "an address was found with nothing routed";
}

}  // namespace
}  // namespace gw::net

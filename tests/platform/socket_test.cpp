// Datagram sockets on the loopback addresses: address texts both ways, exact
// comparison, ports that are held, and datagrams longer than the buffer; the
// loopback TCP listener: its port, a held port, reads that wait and end.
#include "platform/socket.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fcntl.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <thread>
#include <string>
#include <vector>

namespace gw::platform {
namespace {

// Port 0 asks the system for any free port, so tests do not collide; the port really given is read
// back with local_addr().
const SocketAddress LOOPBACK_ANY = SocketAddress::from_ipv4({127, 0, 0, 1}, 0);

TEST(SocketAddress, ParsesAndWritesNumericForms) {
    struct Case {
        const char* text;
        const char* written;  // nullptr: refused
    };
    // The refused rows sit close to valid ones: 65536 is one past the largest port, 127.1 is a
    // short form some parsers take, and ::1:80 without brackets could itself be read as an
    // address.
    const Case cases[] = {
        {"127.0.0.1:9000", "127.0.0.1:9000"},
        {"0.0.0.0:0", "0.0.0.0:0"},
        {"[::1]:65535", "[::1]:65535"},
        {"[fe80::1:2]:7", "[fe80::1:2]:7"},
        {"127.0.0.1", nullptr},
        {"127.0.0.1:65536", nullptr},
        {"127.0.0.1:-1", nullptr},
        {"127.0.0.1: 80", nullptr},
        {"localhost:80", nullptr},
        {"127.1:80", nullptr},
        {"[::1:80", nullptr},
        {"[::1]80", nullptr},
        {"::1:80", nullptr},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = SocketAddress::parse(c.text);
        if (c.written == nullptr) {
            EXPECT_FALSE(parsed.has_value());
        } else {
            ASSERT_TRUE(parsed.has_value());
            EXPECT_EQ(parsed->text(), c.written);
        }
    }
    const auto v4 = SocketAddress::parse("10.1.2.3:4");
    ASSERT_TRUE(v4.has_value());
    EXPECT_EQ(v4->ipv4(), (std::array<std::uint8_t, 4>{10, 1, 2, 3}));
    EXPECT_EQ(v4->port(), 4);
    // An IPv6 address has no four-byte form, so the result is empty and not a shortened address.
    EXPECT_FALSE(SocketAddress::parse("[::1]:4")->ipv4().has_value());
}

TEST(SocketAddress, ComparesFamilyAddressPortFlowAndScope) {
    const std::array<std::uint8_t, 16> one{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    // After the port come the flow value and the scope. The comparisons below change one field at
    // a time, so each must count on its own.
    const auto base = SocketAddress::from_ipv6(one, 5, 0, 0);
    EXPECT_EQ(base, SocketAddress::from_ipv6(one, 5, 0, 0));
    EXPECT_NE(base, SocketAddress::from_ipv6(one, 6, 0, 0));
    EXPECT_NE(base, SocketAddress::from_ipv6(one, 5, 1, 0));
    EXPECT_NE(base, SocketAddress::from_ipv6(one, 5, 0, 2));
    // A scope other than zero is written after a percent sign inside the brackets; the flow value
    // does not appear in the text.
    EXPECT_EQ(SocketAddress::from_ipv6(one, 5, 0, 2).text(), "[::1%2]:5");
    // 0.0.0.1 as IPv4 is not ::1 even though the bytes kept could be read alike.
    EXPECT_NE(SocketAddress::from_ipv4({0, 0, 0, 1}, 5), SocketAddress::from_ipv6({}, 5));
    EXPECT_NE(SocketAddress::from_ipv4({127, 0, 0, 1}, 5), SocketAddress::from_ipv4({127, 0, 0, 2}, 5));
}

TEST(ResolveHostPort, TakesNumericFormsAsTheyStandAndLooksUpNames) {
    EXPECT_EQ(resolve_host_port("10.1.2.3:4"), (std::vector<SocketAddress>{SocketAddress::parse("10.1.2.3:4").value()}));
    EXPECT_EQ(resolve_host_port("[::1]:4"), (std::vector<SocketAddress>{SocketAddress::parse("[::1]:4").value()}));
    // In turn: no port at all, an empty port, a port out of range, an empty host and an empty
    // text.
    for (const char* bad : {"localhost", "localhost:", "localhost:65536", ":80", ""}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(resolve_host_port(bad).has_value());
    }
    // The machine's own name is answered from its hosts file, without the network.
    const auto local = resolve_host_port("localhost:27500");
    // Whether the name resolves depends on the machine's setup, so a failure skips the rest and
    // does not fail the test.
    if (!local) GTEST_SKIP() << "this machine does not resolve localhost: " << local.error();
    for (const SocketAddress& a : *local) EXPECT_EQ(a.port(), 27500);
    const bool loopback_v4 = std::any_of(local->begin(), local->end(), [](const SocketAddress& a) {
        return a == SocketAddress::from_ipv4({127, 0, 0, 1}, 27500);
    });
    const bool any_v4 = std::any_of(local->begin(), local->end(),
                                    [](const SocketAddress& a) { return a.family() == SocketAddress::Family::V4; });
    // A machine may map localhost to IPv6 alone. The IPv4 loopback is demanded only when some IPv4
    // address came back.
    if (any_v4) {
        EXPECT_TRUE(loopback_v4);
    }
}

TEST(UdpSocket, DeliversWholeDatagramsAndReportsLongerOnesTruncated) {
    auto a = UdpSocket::bind(LOOPBACK_ANY);
    auto b = UdpSocket::bind(LOOPBACK_ANY);
    ASSERT_TRUE(a.has_value()) << a.error().text;
    ASSERT_TRUE(b.has_value()) << b.error().text;
    const auto to = b->local_addr();
    ASSERT_TRUE(to.has_value());
    EXPECT_NE(to->port(), 0);

    // The buffer's 16 bytes set the boundary: a datagram of 16 must arrive whole, and one of 17
    // must be marked truncated.
    std::vector<std::uint8_t> buffer(16, 0xEE);
    EXPECT_FALSE(b->receive(buffer).has_value());  // nothing waits: at once

    const std::vector<std::uint8_t> fits{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const std::vector<std::uint8_t> longer(17, 9);
    ASSERT_EQ(a->send_to(*to, fits), 16u);
    ASSERT_EQ(a->send_to(*to, longer), 17u);
    // An empty datagram is still a datagram. Its receive must succeed with size 0, unlike the
    // receive with nothing waiting, which yields no value.
    ASSERT_EQ(a->send_to(*to, {}), 0u);

    const auto first = b->receive(buffer);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->from, a->local_addr());
    EXPECT_EQ(first->size, 16u);
    EXPECT_FALSE(first->truncated);
    EXPECT_EQ(buffer, fits);
    const auto second = b->receive(buffer);
    ASSERT_TRUE(second.has_value());
    EXPECT_TRUE(second->truncated);
    // The byte that did not fit was discarded with its datagram: this receive gets the empty
    // datagram and not the remainder of the longer one.
    const auto empty = b->receive(buffer);
    ASSERT_TRUE(empty.has_value());
    EXPECT_EQ(empty->size, 0u);
    EXPECT_FALSE(empty->truncated);
    EXPECT_FALSE(b->receive(buffer).has_value());
}

TEST(UdpSocket, RefusesAPortAnotherSocketHolds) {
    auto held = UdpSocket::bind(LOOPBACK_ANY);
    ASSERT_TRUE(held.has_value());
    const auto address = held->local_addr();
    ASSERT_TRUE(address.has_value());
    // The address now carries the port the first socket was given, so this asks for exactly the
    // one in use.
    const auto again = UdpSocket::bind(*address);
    ASSERT_FALSE(again.has_value());
    EXPECT_EQ(again.error().text, "Address already in use");

    // Once the holder is gone the port is free again.
    { const UdpSocket gone = std::move(*held); }
    // The holder was moved into a local that has already been destroyed. This bind works only if
    // the move passed on the descriptor and the local closed it.
    EXPECT_TRUE(UdpSocket::bind(*address).has_value());
}

TEST(UdpSocket, WorksOnIpv6Loopback) {
    const auto any = SocketAddress::parse("[::1]:0");
    auto a = UdpSocket::bind(*any);
    // Only the first bind may skip the test. Once one socket could use the loopback, a failure of
    // the second is a real one.
    if (!a) GTEST_SKIP() << "no IPv6 loopback here: " << a.error().text;
    auto b = UdpSocket::bind(*any);
    ASSERT_TRUE(b.has_value());
    const std::vector<std::uint8_t> bytes{7, 8};
    ASSERT_TRUE(a->send_to(*b->local_addr(), bytes).has_value());
    std::vector<std::uint8_t> buffer(8);
    const auto got = b->receive(buffer);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(got->from, *a->local_addr());
    EXPECT_EQ(got->from.family(), SocketAddress::Family::V6);
    EXPECT_EQ(got->size, 2u);
}

TEST(UdpSocket, SetsBroadcastAndTimeout) {
    auto socket = UdpSocket::bind(LOOPBACK_ANY);
    ASSERT_TRUE(socket.has_value());
    EXPECT_TRUE(socket->set_broadcast(true).has_value());
    EXPECT_TRUE(socket->set_receive_timeout(1).has_value());
}

// The socket descriptors this process holds, by number.
std::set<int> socket_fds() {
    std::set<int> out;
    // Each entry here is a link named after the descriptor's number, and a socket's link reads
    // "socket:[...]". A link that cannot be read is passed over, since a descriptor may close
    // between the listing and the reading.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        std::error_code ec;
        const auto target = std::filesystem::read_symlink(entry.path(), ec);
        if (!ec && target.string().starts_with("socket:")) out.insert(std::stoi(entry.path().filename().string()));
    }
    return out;
}

// The open-file flags the system reports for a descriptor (its own octal).
int fd_flags(int fd) {
    std::ifstream info("/proc/self/fdinfo/" + std::to_string(fd));
    for (std::string word; info >> word;) {
        if (word == "flags:") {
            std::string octal;
            info >> octal;
            // The number is in base 8. On x86-64 Linux, 02004002 is close-on-exec (02000000),
            // non-blocking (04000) and read-write (2) added together.
            return std::stoi(octal, nullptr, 8);
        }
    }
    return -1;
}

// Read from the system's own account of the descriptor, not from the calls made.
TEST(UdpSocket, OpensCloseOnExecAndSwitchesBlocking) {
    // The socket class is not asked for its descriptor; the new one is found by comparing the sets
    // before and after the bind. Both sets are sorted, as set_difference requires.
    const std::set<int> before = socket_fds();
    auto socket = UdpSocket::bind(LOOPBACK_ANY);
    ASSERT_TRUE(socket.has_value());
    std::vector<int> added;
    std::ranges::set_difference(socket_fds(), before, std::back_inserter(added));
    // Exactly one new entry is needed before added[0] can be taken as this socket's descriptor.
    ASSERT_EQ(added.size(), 1u);
    const int fd = added[0];
    EXPECT_NE(fd_flags(fd) & O_CLOEXEC, 0);
    EXPECT_NE(fd_flags(fd) & O_NONBLOCK, 0);
    ASSERT_TRUE(socket->set_nonblocking(false).has_value());
    EXPECT_EQ(fd_flags(fd) & O_NONBLOCK, 0);
    // Changing the blocking mode must leave close-on-exec as it was.
    EXPECT_NE(fd_flags(fd) & O_CLOEXEC, 0);
    // A receive still returns at once with nothing waiting.
    std::array<std::uint8_t, 16> buffer{};
    // The descriptor is in blocking mode at this point, so returning at once cannot depend on the
    // non-blocking flag. A receive that relied on it would hang the test here.
    EXPECT_FALSE(socket->receive(buffer).has_value());
    ASSERT_TRUE(socket->set_nonblocking(true).has_value());
    EXPECT_NE(fd_flags(fd) & O_NONBLOCK, 0);
}

// A client of the test's own, connected to the listener's port.
int connect_to(std::uint16_t port) {
    // The raw descriptor belongs to the caller, which must close it.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    // Port and address go into the structure in network byte order, hence the conversions.
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to), 0);
    return fd;
}

TEST(TcpListener, TakesAFreePortAndRefusesOneThatIsListenedOn) {
    std::expected<TcpListener, IoError> first = TcpListener::bind_loopback(0);
    ASSERT_TRUE(first) << first.error().text;
    EXPECT_NE(first->port(), 0);
    // The first listener is still alive here and holds the port it was given.
    const std::expected<TcpListener, IoError> second = TcpListener::bind_loopback(first->port());
    ASSERT_FALSE(second);
    EXPECT_EQ(second.error().code, std::errc::address_in_use);
}

TEST(TcpListener, ReadsWaitAtMostTheirTimeAndEndAtTheStreamsEnd) {
    std::expected<TcpListener, IoError> listener = TcpListener::bind_loopback(0);
    ASSERT_TRUE(listener);
    // Connecting before accept() works in a single thread because the system completes the
    // connection for a listening socket and queues it until it is accepted.
    const int client = connect_to(listener->port());
    std::expected<TcpStream, IoError> stream = listener->accept();
    ASSERT_TRUE(stream);
    std::array<std::uint8_t, 8> buffer{};

    const auto start = std::chrono::steady_clock::now();
    const std::expected<std::size_t, IoError> idle = stream->read_some(buffer, std::chrono::milliseconds(200));
    const auto waited = std::chrono::steady_clock::now() - start;
    ASSERT_FALSE(idle);
    EXPECT_EQ(idle.error().code, std::errc::timed_out);
    // The lower bound lies 10 ms under the requested 200 to allow for timer rounding, and the
    // upper one leaves room for a busy machine.
    EXPECT_GE(waited, std::chrono::milliseconds(190));
    EXPECT_LT(waited, std::chrono::seconds(2));

    ASSERT_EQ(::send(client, "hello", 5, MSG_NOSIGNAL), 5);
    const std::expected<std::size_t, IoError> got = stream->read_some(buffer, std::chrono::seconds(5));
    ASSERT_TRUE(got);
    // The read reports how many bytes it stored, and only that many at the front of the buffer
    // belong to the message.
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(*got)), "hello");
    const std::string reply = "answer";
    EXPECT_TRUE(stream->write_all(std::span(reinterpret_cast<const std::uint8_t*>(reply.data()), reply.size())));
    char back[16] = {};
    // Six is the length of "answer", so the whole reply arrived.
    EXPECT_EQ(::recv(client, back, sizeof back, 0), 6);
    ::close(client);
    // With the client closed, the read succeeds with 0 bytes. That is how the stream's end differs
    // from the earlier quiet spell, which was a timed_out error.
    const std::expected<std::size_t, IoError> end = stream->read_some(buffer, std::chrono::seconds(5));
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, 0u);
}

TEST(FillRandom, TwoDrawsDiffer) {
    // Two draws of 64 bytes agree only by a chance of 2^-512.
    std::array<std::uint8_t, 64> a{}, b{};
    // Both arrays start zeroed, so a fill that reported success without writing would leave them
    // equal and fail the comparison.
    ASSERT_TRUE(fill_random(a));
    ASSERT_TRUE(fill_random(b));
    EXPECT_NE(a, b);
}

}  // namespace
}  // namespace gw::platform

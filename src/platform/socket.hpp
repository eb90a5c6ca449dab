// UDP datagram sockets and their addresses, outgoing TCP connections, and a
// loopback TCP listener.
// Every socket is closed in child processes. A UDP socket starts
// non-blocking and never shares its port: a second bind of a port that a
// socket holds fails.
// A datagram longer than the receive buffer is reported as truncated and
// dropped whole, never handed on cut.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/io_error.hpp"

namespace gw::platform {

// An IPv4 or IPv6 address with its port. Two addresses are equal only when
// family, address and port agree, and for IPv6 also flow information and scope.
class SocketAddress {
public:
    enum class Family : std::uint8_t { V4, V6 };

    // 0.0.0.0:0.
    SocketAddress() = default;
    static SocketAddress from_ipv4(std::array<std::uint8_t, 4> octets, std::uint16_t port);
    static SocketAddress from_ipv6(const std::array<std::uint8_t, 16>& octets, std::uint16_t port,
                                   std::uint32_t flow_info = 0, std::uint32_t scope_id = 0);
    // A numeric "a.b.c.d:port" or "[v6]:port"; none for anything else (no names are looked up).
    static std::optional<SocketAddress> parse(std::string_view text);

    Family family() const { return family_; }
    // The four octets of an IPv4 address; none for IPv6.
    std::optional<std::array<std::uint8_t, 4>> ipv4() const;
    // The sixteen octets of the address (an IPv4 address in the first four).
    const std::array<std::uint8_t, 16>& octets() const { return octets_; }
    std::uint16_t port() const { return port_; }
    std::uint32_t flow_info() const { return flow_info_; }
    std::uint32_t scope_id() const { return scope_id_; }
    // "a.b.c.d:port" or "[v6]:port" ("[v6%scope]:port" with a scope).
    std::string text() const;

    bool operator==(const SocketAddress&) const = default;

private:
    Family family_ = Family::V4;
    std::array<std::uint8_t, 16> octets_{};
    std::uint16_t port_ = 0;
    std::uint32_t flow_info_ = 0;
    std::uint32_t scope_id_ = 0;
};

// The addresses of a host-and-port text, in the system's order: "[v6]:port"
// and "a.b.c.d:port" as they stand, else the part before the last ":" looked
// up with the system's name service (which may wait on the network), or why
// there are none.
std::expected<std::vector<SocketAddress>, std::string> resolve_host_port(std::string_view text);

class UdpSocket {
public:
    // One datagram taken from a socket: its sender and its length. A truncated
    // datagram was longer than the buffer; its bytes are not to be used.
    struct Received {
        SocketAddress from;
        std::size_t size = 0;
        bool truncated = false;
    };

    // Opens a non-blocking datagram socket of the address's family bound to it.
    static std::expected<UdpSocket, IoError> bind(const SocketAddress& address);

    UdpSocket(UdpSocket&& other) noexcept;
    UdpSocket& operator=(UdpSocket&& other) noexcept;
    UdpSocket(const UdpSocket&) = delete;
    UdpSocket& operator=(const UdpSocket&) = delete;
    ~UdpSocket();

    // Sends one datagram; the bytes the system took.
    std::expected<std::size_t, IoError> send_to(const SocketAddress& to, std::span<const std::uint8_t> bytes);
    // Takes the next waiting datagram into `buffer`; none when nothing waits
    // or the receive fails. An interrupted receive is retried.
    std::optional<Received> receive(std::span<std::uint8_t> buffer);
    // Waits for the next datagram (as long as `set_receive_timeout` allows)
    // on a socket made blocking with `set_nonblocking(false)`. A wait that
    // runs out is an error whose `IoError::code` is `std::errc::timed_out`;
    // an interrupted wait is resumed.
    std::expected<Received, IoError> receive_wait(std::span<std::uint8_t> buffer);
    // Fixes the peer of a datagram socket. Nothing is sent: the system only
    // picks the route, and with it the local address `local_addr` then shows.
    std::expected<void, IoError> connect(const SocketAddress& peer);
    // The bound address; none when the system cannot tell.
    std::optional<SocketAddress> local_addr() const;
    std::expected<void, IoError> set_broadcast(bool on);
    // Whether a wait on the socket returns at once. `receive` never waits
    // either way; this matters to a caller that waits on the socket itself.
    std::expected<void, IoError> set_nonblocking(bool on);
    // How long a blocking receive may wait; 0 is no limit. A non-blocking
    // socket never waits, so this matters to `receive_wait` and to a caller
    // that waits on the socket itself.
    std::expected<void, IoError> set_receive_timeout(std::uint32_t milliseconds);
    // Sends multicast datagrams out of the interface that holds `local`
    // (rather than wherever the routing table points the group).
    std::expected<void, IoError> set_multicast_interface(std::array<std::uint8_t, 4> local);

private:
    explicit UdpSocket(int fd) : fd_(fd) {}
    void close();
    int fd_ = -1;
};

// One TCP connection, accepted or made. Reads wait at most the time given;
// writes give up after the stream's send time-out. Closed when dropped.
class TcpStream {
public:
    // Connects to `peer`, waiting at most `timeout` for the connection to be
    // made; the stream is blocking once connected. A connection that is not
    // made in time fails with `std::errc::timed_out`.
    static std::expected<TcpStream, IoError> connect(const SocketAddress& peer, std::chrono::milliseconds timeout);

    TcpStream(TcpStream&& other) noexcept;
    TcpStream& operator=(TcpStream&& other) noexcept;
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;
    ~TcpStream();

    // Up to `buffer.size()` bytes, 0 at the end of the stream; an error when
    // nothing came within `wait` (then `IoError::code` is `std::errc::timed_out`) or the
    // read failed. An interrupted wait is resumed with the time that is left.
    std::expected<std::size_t, IoError> read_some(std::span<std::uint8_t> buffer, std::chrono::milliseconds wait);
    // Every byte, or why not; a peer that went away is an error, never a signal.
    std::expected<void, IoError> write_all(std::span<const std::uint8_t> bytes);
    // The system's own limits on one blocking receive and one send; 0 is no
    // limit. `read_some` keeps its own wait either way.
    std::expected<void, IoError> set_read_timeout(std::uint32_t milliseconds);
    std::expected<void, IoError> set_write_timeout(std::uint32_t milliseconds);
    // This end's address.
    std::expected<SocketAddress, IoError> local_addr() const;

private:
    friend class TcpListener;
    explicit TcpStream(int fd) : fd_(fd) {}
    void close();
    int fd_ = -1;
};

// A TCP socket listening on 127.0.0.1 only. The bind fails while another
// socket listens on the port; a port left in TIME_WAIT by an earlier run may
// be taken again (the listener's usual SO_REUSEADDR).
class TcpListener {
public:
    // `port` 0 takes a free port the system picks (see `port`).
    static std::expected<TcpListener, IoError> bind_loopback(std::uint16_t port);

    TcpListener(TcpListener&& other) noexcept;
    TcpListener& operator=(TcpListener&& other) noexcept;
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;
    ~TcpListener();

    // The bound port.
    std::uint16_t port() const { return port_; }
    // Waits for the next connection; an interrupted wait is resumed.
    std::expected<TcpStream, IoError> accept();

private:
    TcpListener(int fd, std::uint16_t port) : fd_(fd), port_(port) {}
    void close();
    int fd_ = -1;
    std::uint16_t port_ = 0;
};

// Fills `bytes` from the system's random source; false when it cannot.
bool fill_random(std::span<std::uint8_t> bytes);

}  // namespace gw::platform

/*
 * Wraps the system's UDP and TCP sockets, socket addresses and random bytes. Addresses pass
 * through one pair of conversions: to_system before a bind, connect or send, and from_system after
 * a receive, a name lookup or a question for the local address. A socket object owns its
 * descriptor; moving it leaves -1 behind, and the destructor closes what is still held. UDP
 * sockets open non-blocking, whereas connected and accepted TCP streams are blocking and take
 * their limits from poll deadlines or socket time-outs.
 */
#include "platform/socket.hpp"

#include <arpa/inet.h>
#include <netdb.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <utility>

namespace gw::platform {

namespace {

// The address in the system's form, with its length.
struct SystemAddress {
    sockaddr_storage storage{};
    socklen_t length = 0;
};

// Ports and flow info are numbers in host order and need swapping, while the octets already lie in
// network order and are copied as they are. The length is that of the family's own structure, not
// of the larger storage, because the system calls take it as the address size.
SystemAddress to_system(const SocketAddress& address) {
    SystemAddress out;
    if (address.family() == SocketAddress::Family::V4) {
        sockaddr_in v4{};
        v4.sin_family = AF_INET;
        v4.sin_port = htons(address.port());
        std::memcpy(&v4.sin_addr, address.octets().data(), 4);
        std::memcpy(&out.storage, &v4, sizeof v4);
        out.length = sizeof v4;
    } else {
        sockaddr_in6 v6{};
        v6.sin6_family = AF_INET6;
        v6.sin6_port = htons(address.port());
        v6.sin6_flowinfo = htonl(address.flow_info());
        v6.sin6_scope_id = address.scope_id();
        std::memcpy(&v6.sin6_addr, address.octets().data(), 16);
        std::memcpy(&out.storage, &v6, sizeof v6);
        out.length = sizeof v6;
    }
    return out;
}

// The length is checked before the structure is read, so a short or empty address gives nullopt
// instead of zeros that look like a real one. Families other than IPv4 and IPv6 also give nullopt.
std::optional<SocketAddress> from_system(const sockaddr_storage& storage, socklen_t length) {
    if (storage.ss_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in v4{};
        std::memcpy(&v4, &storage, sizeof v4);
        std::array<std::uint8_t, 4> octets{};
        std::memcpy(octets.data(), &v4.sin_addr, 4);
        return SocketAddress::from_ipv4(octets, ntohs(v4.sin_port));
    }
    if (storage.ss_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 v6{};
        std::memcpy(&v6, &storage, sizeof v6);
        std::array<std::uint8_t, 16> octets{};
        std::memcpy(octets.data(), &v6.sin6_addr, 16);
        return SocketAddress::from_ipv6(octets, ntohs(v6.sin6_port), ntohl(v6.sin6_flowinfo), v6.sin6_scope_id);
    }
    return std::nullopt;
}

// Accepts decimal digits only: from_chars takes no blanks and no plus sign, nor a minus for an
// unsigned value, and the end check refuses "80x". Five characters can't overflow `value`, so
// 65536 to 99999 are caught by the range test. 0 is allowed, and "00080" reads as 80.
std::optional<std::uint16_t> parse_port(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc{} || end != text.data() + text.size() || value > 0xFFFF) return std::nullopt;
    return static_cast<std::uint16_t>(value);
}

}  // namespace

SocketAddress SocketAddress::from_ipv4(std::array<std::uint8_t, 4> octets, std::uint16_t port) {
    SocketAddress out;
    out.family_ = Family::V4;
    // The four bytes take the front of the sixteen-byte array, which is where ipv4(), text() and
    // to_system() read them.
    std::copy(octets.begin(), octets.end(), out.octets_.begin());
    out.port_ = port;
    return out;
}

SocketAddress SocketAddress::from_ipv6(const std::array<std::uint8_t, 16>& octets, std::uint16_t port,
                                       std::uint32_t flow_info, std::uint32_t scope_id) {
    SocketAddress out;
    out.family_ = Family::V6;
    out.octets_ = octets;
    out.port_ = port;
    out.flow_info_ = flow_info;
    out.scope_id_ = scope_id;
    return out;
}

// Takes numeric addresses only and never asks a name server. An IPv6 address needs brackets,
// because its own colons would hide where the port begins.
std::optional<SocketAddress> SocketAddress::parse(std::string_view text) {
    if (!text.empty() && text.front() == '[') {
        const auto close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') return std::nullopt;
        // For "[::1]:80" the bracket closes at index 4, so the host is the 3 characters from index
        // 1, "::1", and the port text starts at index 6.
        const std::string host(text.substr(1, close - 1));
        const auto port = parse_port(text.substr(close + 2));
        in6_addr address{};
        if (!port || inet_pton(AF_INET6, host.c_str(), &address) != 1) return std::nullopt;
        std::array<std::uint8_t, 16> octets{};
        std::memcpy(octets.data(), &address, 16);
        return from_ipv6(octets, *port);
    }
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::string host(text.substr(0, colon));
    const auto port = parse_port(text.substr(colon + 1));
    in_addr address{};
    // inet_pton takes only the four-part dotted decimal form.
    if (!port || inet_pton(AF_INET, host.c_str(), &address) != 1) return std::nullopt;
    std::array<std::uint8_t, 4> octets{};
    std::memcpy(octets.data(), &address, 4);
    return from_ipv4(octets, *port);
}

std::optional<std::array<std::uint8_t, 4>> SocketAddress::ipv4() const {
    if (family_ != Family::V4) return std::nullopt;
    return std::array<std::uint8_t, 4>{octets_[0], octets_[1], octets_[2], octets_[3]};
}

std::string SocketAddress::text() const {
    char host[INET6_ADDRSTRLEN] = {};
    if (family_ == Family::V4) {
        inet_ntop(AF_INET, octets_.data(), host, sizeof host);
        return std::string(host) + ":" + std::to_string(port_);
    }
    inet_ntop(AF_INET6, octets_.data(), host, sizeof host);
    std::string out = "[" + std::string(host);
    if (scope_id_ != 0) out += "%" + std::to_string(scope_id_);
    return out + "]:" + std::to_string(port_);
}

// Tries the numeric form first, so a plain address costs no lookup. Otherwise the name goes to
// getaddrinfo, which may block while name servers answer. On success the list has at least one
// entry, in the order the resolver gave.
std::expected<std::vector<SocketAddress>, std::string> resolve_host_port(std::string_view text) {
    if (const std::optional<SocketAddress> numeric = SocketAddress::parse(text))
        return std::vector<SocketAddress>{*numeric};
    const auto colon = text.rfind(':');
    if (colon == std::string_view::npos) return std::unexpected(std::string("no port in the address"));
    const std::string host(text.substr(0, colon));
    const auto port = parse_port(text.substr(colon + 1));
    if (!port || host.empty()) return std::unexpected(std::string("invalid address"));
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Naming one socket type keeps the resolver from listing the same address once per type. The
    // addresses themselves serve TCP just as well.
    hints.ai_socktype = SOCK_DGRAM;
    addrinfo* found = nullptr;
    if (const int rc = ::getaddrinfo(host.c_str(), nullptr, &hints, &found); rc != 0)
        return std::unexpected(std::string(::gai_strerror(rc)));
    std::vector<SocketAddress> out;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addr == nullptr || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        // The copy into a zeroed, aligned storage lets from_system read it; the size test above
        // keeps the copy within bounds.
        sockaddr_storage storage{};
        std::memcpy(&storage, a->ai_addr, a->ai_addrlen);
        std::optional<SocketAddress> address = from_system(storage, a->ai_addrlen);
        if (!address) continue;
        // getaddrinfo was given no service, so its results carry port 0. The address is rebuilt
        // with the parsed port, and IPv6 keeps its scope, which a link-local address needs to be
        // reachable.
        out.push_back(address->family() == SocketAddress::Family::V4
                          ? SocketAddress::from_ipv4(*address->ipv4(), *port)
                          : SocketAddress::from_ipv6(address->octets(), *port, address->flow_info(),
                                                     address->scope_id()));
    }
    ::freeaddrinfo(found);
    if (out.empty()) return std::unexpected(std::string("no address found"));
    return out;
}

// The socket starts non-blocking. A caller who wants receive_wait() to wait must first call
// set_nonblocking(false). Binding to port 0 lets the system choose, and local_addr() then tells
// the port.
std::expected<UdpSocket, IoError> UdpSocket::bind(const SocketAddress& address) {
    const int domain = address.family() == SocketAddress::Family::V4 ? AF_INET : AF_INET6;
    // No SO_REUSEADDR: a port that another socket holds must refuse the bind.
    const int fd = ::socket(domain, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    // From here the object owns fd, so the error return below closes it too. The errno is read
    // before that destructor runs and could change it.
    UdpSocket socket(fd);
    const SystemAddress system = to_system(address);
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&system.storage), system.length) != 0) {
        return std::unexpected(IoError::from_errno(errno));
    }
    return socket;
}

UdpSocket::UdpSocket(UdpSocket&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

UdpSocket& UdpSocket::operator=(UdpSocket&& other) noexcept {
    // Without this test a self-move would close the socket it is meant to keep.
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

UdpSocket::~UdpSocket() { close(); }

// Setting -1 makes a repeated close harmless; otherwise the destructor could close a number the
// system has since given to something else.
void UdpSocket::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Sends one datagram. On a non-blocking socket a full send buffer comes back as an EAGAIN error,
// and trying again is up to the caller.
std::expected<std::size_t, IoError> UdpSocket::send_to(const SocketAddress& to, std::span<const std::uint8_t> bytes) {
    const SystemAddress system = to_system(to);
    for (;;) {
        const ssize_t sent = ::sendto(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                                      reinterpret_cast<const sockaddr*>(&system.storage), system.length);
        if (sent >= 0) return static_cast<std::size_t>(sent);
        if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
    }
}

namespace {

// One datagram from `fd`, or the errno of the failed receive. `flags` adds
// MSG_DONTWAIT for the receive that never waits.
std::expected<UdpSocket::Received, int> receive_from(int fd, std::span<std::uint8_t> buffer, int flags) {
    for (;;) {
        // Built anew for each try, because recvmsg writes the sender's address length and the
        // flags into the header.
        sockaddr_storage from{};
        iovec vector{buffer.data(), buffer.size()};
        msghdr header{};
        header.msg_name = &from;
        header.msg_namelen = sizeof from;
        header.msg_iov = &vector;
        header.msg_iovlen = 1;
        // With MSG_TRUNC the result is the datagram's whole length, so a cut one shows.
        const ssize_t got = ::recvmsg(fd, &header, MSG_TRUNC | flags);
        if (got < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(errno);
        }
        const auto address = from_system(from, header.msg_namelen);
        if (!address) return std::unexpected(EAFNOSUPPORT);
        const auto size = static_cast<std::size_t>(got);
        // A 1500-byte datagram in a 1200-byte buffer gives got = 1500: truncated is set and the
        // reported size is 1200, the bytes really there. The rest of the datagram is gone, as the
        // next receive takes the next one.
        const bool truncated = size > buffer.size() || (header.msg_flags & MSG_TRUNC) != 0;
        return UdpSocket::Received{*address, truncated ? std::min(size, buffer.size()) : size, truncated};
    }
}

}  // namespace

// MSG_DONTWAIT makes this return at once even when the socket has been set to blocking.
std::optional<UdpSocket::Received> UdpSocket::receive(std::span<std::uint8_t> buffer) {
    // EAGAIN (nothing waiting) and any other failure read the same here.
    auto got = receive_from(fd_, buffer, MSG_DONTWAIT);
    if (!got) return std::nullopt;
    return *got;
}

// Waits only on a blocking socket, and without end unless set_receive_timeout() has set a limit.
// On a non-blocking socket with nothing waiting, ETIMEDOUT comes back at once.
std::expected<UdpSocket::Received, IoError> UdpSocket::receive_wait(std::span<std::uint8_t> buffer) {
    auto got = receive_from(fd_, buffer, 0);
    if (got) return *got;
    // The receive time-out ends the wait with EAGAIN.
    const int err = got.error() == EAGAIN || got.error() == EWOULDBLOCK ? ETIMEDOUT : got.error();
    return std::unexpected(IoError::from_errno(err));
}

// Sends nothing for UDP: it records the peer, after which the system delivers only datagrams from
// that address.
std::expected<void, IoError> UdpSocket::connect(const SocketAddress& peer) {
    const SystemAddress system = to_system(peer);
    for (;;) {
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&system.storage), system.length) == 0) return {};
        if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
    }
}

std::optional<SocketAddress> UdpSocket::local_addr() const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) return std::nullopt;
    return from_system(storage, length);
}

// Without this option the system refuses to send to a broadcast address.
std::expected<void, IoError> UdpSocket::set_broadcast(bool on) {
    const int value = on ? 1 : 0;
    if (::setsockopt(fd_, SOL_SOCKET, SO_BROADCAST, &value, sizeof value) != 0) {
        return std::unexpected(IoError::from_errno(errno));
    }
    return {};
}

// Reads the flags first and changes one bit, so other status flags on the descriptor survive. The
// second call is skipped when nothing would change.
std::expected<void, IoError> UdpSocket::set_nonblocking(bool on) {
    const int flags = ::fcntl(fd_, F_GETFL);
    if (flags < 0) return std::unexpected(IoError::from_errno(errno));
    const int wanted = on ? flags | O_NONBLOCK : flags & ~O_NONBLOCK;
    if (wanted != flags && ::fcntl(fd_, F_SETFL, wanted) != 0) return std::unexpected(IoError::from_errno(errno));
    return {};
}

namespace {

// Splits the limit because tv_usec must stay below one million: 2500 ms becomes 2 s and 500000 µs.
// A limit of 0 means no time-out at all to the system, not an immediate one.
std::expected<void, IoError> set_time_limit(int fd, int option, std::uint32_t milliseconds) {
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(milliseconds / 1000);
    limit.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    if (::setsockopt(fd, SOL_SOCKET, option, &limit, sizeof limit) != 0) {
        return std::unexpected(IoError::from_errno(errno));
    }
    return {};
}

}  // namespace

std::expected<void, IoError> UdpSocket::set_receive_timeout(std::uint32_t milliseconds) {
    return set_time_limit(fd_, SO_RCVTIMEO, milliseconds);
}

// Chooses the interface for outgoing IPv4 multicast by its local address, with the bytes already
// in network order. It doesn't affect which groups are received.
std::expected<void, IoError> UdpSocket::set_multicast_interface(std::array<std::uint8_t, 4> local) {
    in_addr address{};
    std::memcpy(&address, local.data(), 4);
    if (::setsockopt(fd_, IPPROTO_IP, IP_MULTICAST_IF, &address, sizeof address) != 0) {
        return std::unexpected(IoError::from_errno(errno));
    }
    return {};
}

}  // namespace gw::platform

namespace gw::platform {

namespace {

// A peer that stops reading holds a write no longer than this.
constexpr std::uint32_t SEND_TIMEOUT_MS = 2000;

}  // namespace

// Connects with a time limit. The socket is opened non-blocking so that connect returns at once
// and poll can do the waiting, then made blocking for later use. With a timeout of zero or less, a
// connection that isn't made immediately ends in ETIMEDOUT.
std::expected<TcpStream, IoError> TcpStream::connect(const SocketAddress& peer, std::chrono::milliseconds timeout) {
    const int domain = peer.family() == SocketAddress::Family::V4 ? AF_INET : AF_INET6;
    const int fd = ::socket(domain, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    TcpStream stream(fd);
    const SystemAddress system = to_system(peer);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&system.storage), system.length) != 0) {
        // After EINTR the attempt goes on in the background just as after EINPROGRESS, so both are
        // waited for instead of calling connect again.
        if (errno != EINPROGRESS && errno != EINTR) return std::unexpected(IoError::from_errno(errno));
        const auto deadline = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            // The cast drops fractions, so less than a whole millisecond left counts as timed out.
            // Measuring from a fixed deadline keeps signals from lengthening the wait.
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0) return std::unexpected(IoError::from_errno(ETIMEDOUT));
            pollfd watched{fd, POLLOUT, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
            if (ready < 0 && errno != EINTR) return std::unexpected(IoError::from_errno(errno));
            if (ready > 0) break;
        }
        // A writable socket means only that the attempt is over. SO_ERROR tells how it ended, with
        // 0 for success and otherwise an errno such as ECONNREFUSED.
        int failure = 0;
        socklen_t length = sizeof failure;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &length) != 0) failure = errno;
        if (failure != 0) return std::unexpected(IoError::from_errno(failure));
    }
    const int flags = ::fcntl(fd, F_GETFL);
    // write_all relies on a blocking socket: on a non-blocking one a full send buffer would end it
    // with EAGAIN.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return std::unexpected(IoError::from_errno(errno));
    return stream;
}

std::expected<void, IoError> TcpStream::set_read_timeout(std::uint32_t milliseconds) {
    return set_time_limit(fd_, SO_RCVTIMEO, milliseconds);
}

std::expected<void, IoError> TcpStream::set_write_timeout(std::uint32_t milliseconds) {
    return set_time_limit(fd_, SO_SNDTIMEO, milliseconds);
}

std::expected<SocketAddress, IoError> TcpStream::local_addr() const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return std::unexpected(IoError::from_errno(errno));
    const std::optional<SocketAddress> address = from_system(storage, length);
    if (!address) return std::unexpected(IoError::from_errno(EAFNOSUPPORT));
    return *address;
}

TcpStream::TcpStream(TcpStream&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

TcpStream& TcpStream::operator=(TcpStream&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

TcpStream::~TcpStream() { close(); }

void TcpStream::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Returns as soon as some bytes are there, possibly fewer than the buffer holds. With a non-empty
// buffer, 0 means the peer has finished sending. The wait argument bounds the call, not the
// socket's read time-out, and a wait of zero gives ETIMEDOUT without looking for data.
std::expected<std::size_t, IoError> TcpStream::read_some(std::span<std::uint8_t> buffer,
                                                         std::chrono::milliseconds wait) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return std::unexpected(IoError::from_errno(ETIMEDOUT));
        pollfd watched{fd_, POLLIN, 0};
        const int ready = ::poll(&watched, 1, static_cast<int>(std::min<std::int64_t>(left.count(), 1 << 30)));
        if (ready < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(IoError::from_errno(errno));
        }
        if (ready == 0) continue;  // the deadline is checked at the top
        // poll can report data that is no longer there when it is read. MSG_DONTWAIT turns that
        // into EAGAIN and another turn of the loop, where a blocking read could outlast the
        // deadline.
        const ssize_t got = ::recv(fd_, buffer.data(), buffer.size(), MSG_DONTWAIT);
        if (got >= 0) return static_cast<std::size_t>(got);
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
        return std::unexpected(IoError::from_errno(errno));
    }
}

// send may take only part of the bytes, so the span shrinks until it is empty; an empty span
// succeeds without a call. A write time-out applies to each send, not to the whole, and surfaces
// as EAGAIN. After an error, part of the data may already have gone out.
std::expected<void, IoError> TcpStream::write_all(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed connection an EPIPE error instead of a SIGPIPE that could
        // end the process.
        const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(IoError::from_errno(errno));
        }
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return {};
}

std::expected<TcpListener, IoError> TcpListener::bind_loopback(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return std::unexpected(IoError::from_errno(errno));
    TcpListener listener(fd, port);
    // Only for a port an earlier run left in TIME_WAIT: on this system a
    // second listener on a port still listened on is refused all the same.
    const int on = 1;
    if (::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        return std::unexpected(IoError::from_errno(errno));
    const SystemAddress system = to_system(SocketAddress::from_ipv4({127, 0, 0, 1}, port));
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&system.storage), system.length) != 0 || ::listen(fd, 16) != 0)
        return std::unexpected(IoError::from_errno(errno));
    // With port 0 the system picks a free port at bind, so the real number is read back into
    // port_. For a fixed port this returns the same number.
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&storage), &length) != 0)
        return std::unexpected(IoError::from_errno(errno));
    const std::optional<SocketAddress> bound = from_system(storage, length);
    if (!bound) return std::unexpected(IoError::from_errno(EAFNOSUPPORT));
    listener.port_ = bound->port();
    return listener;
}

TcpListener::TcpListener(TcpListener&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), port_(std::exchange(other.port_, 0)) {}

TcpListener& TcpListener::operator=(TcpListener&& other) noexcept {
    if (this != &other) {
        close();
        fd_ = std::exchange(other.fd_, -1);
        port_ = std::exchange(other.port_, 0);
    }
    return *this;
}

TcpListener::~TcpListener() { close(); }

void TcpListener::close() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

// Blocks until a connection arrives. The time limit is set on each new stream because one slow
// reader would otherwise hold write_all without end.
std::expected<TcpStream, IoError> TcpListener::accept() {
    for (;;) {
        const int fd = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) {
            TcpStream stream(fd);
            (void)stream.set_write_timeout(SEND_TIMEOUT_MS);
            return stream;
        }
        if (errno != EINTR) return std::unexpected(IoError::from_errno(errno));
    }
}

// getrandom may deliver fewer bytes than asked for, so the loop goes on with the remainder. When
// it returns false the buffer may be partly filled and must not be used as random data.
bool fill_random(std::span<std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t got = ::getrandom(bytes.data(), bytes.size(), 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes = bytes.subspan(static_cast<std::size_t>(got));
    }
    return true;
}

}  // namespace gw::platform

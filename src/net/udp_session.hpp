// A network session over its UDP endpoint: the session core and the
// operations the other steps share (sending to everyone, the roster,
// dropping a slot), and the receiving half that reads every waiting
// datagram and acts on the match datagrams among them. The session reads
// no clock of its own: the clock pair is handed in, so a test can step it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "net/roster.hpp"
#include "net/session_core.hpp"
#include "net/session_event.hpp"

namespace gw::net {

// Milliseconds: `monotonic` since the session began, `wall` since the epoch.
struct SessionClock {
    std::function<std::uint64_t()> monotonic;
    std::function<std::uint64_t()> wall;

    // The steady clock from the moment of the call, and the system clock.
    static SessionClock system();
};

class UdpSession {
public:
    UdpSession(SessionCore core, SessionClock clock) : core_(std::move(core)), clock_(std::move(clock)) {}
    UdpSession(UdpSession&& other) noexcept;
    UdpSession& operator=(UdpSession&&) = delete;
    UdpSession(const UdpSession&) = delete;
    UdpSession& operator=(const UdpSession&) = delete;
    // Says goodbye (a graceful leave of the own slot) unless the leave
    // notice went out already; the endpoint closes with the core.
    ~UdpSession();

    SessionCore& core() { return core_; }
    const SessionCore& core() const { return core_; }
    const SessionClock& clock() const { return clock_; }
    // Takes the time of this step from the monotonic clock.
    void read_clock() { core_.now_ms = clock_.monotonic(); }
    // Set once the leave notice has been sent, so tear-down sends no second one.
    void mark_left() { left_ = true; }

    // The own name becomes the first 31 characters of `name`.
    void set_name(std::string_view name);
    // To the host (joiner), or to every connected peer in admission order (host).
    void broadcast(const Message& message);
    void broadcast_roster();
    // The own entry, the host's or every connected peer's, sorted by slot (stably).
    std::vector<SessionPlayer> roster() const;
    // Takes a slot out of the match; slot 0 and slots above 15 are ignored.
    void drop_slot(std::uint8_t slot, std::string_view name, DropReason reason, SessionEvents& events);
    // The host's address as a joiner; 127.0.0.1:0 as a host.
    SocketAddress host_address() const;

    void send_message(const SocketAddress& to, const Message& message);
    // The host's acceptance of a joiner into `slot`; nothing on a joiner.
    void send_hello_accept(const SocketAddress& to, std::uint8_t slot);

    // Reads every waiting datagram: match datagrams are handled, the others
    // kept aside (the 64 newest).
    void receive_step(SessionEvents& events);
    // Acts on one decoded message from `source`; every rejection is silent.
    void handle_datagram(const SocketAddress& source, Message message, SessionEvents& events);

private:
    void host_datagram(HostRole& host, const SocketAddress& source, Message& message, SessionEvents& events);
    void joiner_datagram(JoinerRole& joiner, const SocketAddress& source, Message& message, SessionEvents& events);
    void host_hello(HostRole& host, const SocketAddress& source, const HelloMessage& hello, SessionEvents& events);
    void host_inputs(PeerRecord& peer, const InputsMessage& inputs);
    void joiner_inputs(JoinerRole& joiner, const InputsMessage& inputs);
    void joiner_accept(JoinerRole& joiner, HelloAcceptMessage& accept, SessionEvents& events);
    void joiner_leave(const LeaveMessage& leave, SessionEvents& events);
    void joiner_delay(const DelayMessage& delay);
    void take_pong(PeerRecord& peer, std::uint32_t echoed);

    SessionCore core_;
    SessionClock clock_;
    std::vector<std::uint8_t> scratch_;  // the datagram being encoded
    bool left_ = false;
    bool live_ = true;  // false once moved from
};

}  // namespace gw::net

// A lockstep match on loopback as the game plays it, for tests: a host and
// joiners, each joiner behind its own impairment relay, every session
// stepped frame by frame on one stepping clock, and beside each session a
// fake simulation that drives it exactly as the frame update does.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "net/udp_session.hpp"
#include "support/net/impairment_relay.hpp"
#include "support/net/loopback_kit.hpp"

namespace gw::test {

// A stand-in for the game's simulation: its state is a state hash folded
// over the wire bytes of every row it steps. Each frame it takes the ticks
// the update's pacing says are due towards its match clock (which starts
// when its session does): for each it hands its slot's seeded input over,
// takes the tick's row when it is complete, logs it, steps it and reports
// the hash, in the update's order. A frame that was due a tick and took
// none is a stalled frame; as in the update, the match clock then starts
// over from the tick it waits for, so the wait is not caught up.
class FakeLockstepSim {
public:
    FakeLockstepSim(net::UdpSession& session, std::uint32_t seed, std::uint32_t last_tick)
        : session_(&session), seed_(seed), last_tick_(last_tick) {}

    // The input `slot` plays at `tick`; among them -0.0 and NaN analog values.
    static net::InputRecord input_for(std::uint32_t seed, std::uint8_t slot, std::uint32_t tick);
    // Folds the row into the state and gives the new hash.
    std::uint64_t step(const net::TickRow& row);
    // One frame of the update; true when it took a tick.
    bool frame();
    // The step of `tick` flips a bit of the state once: this machine parts
    // from the others there.
    void perturb_at(std::uint32_t tick) { perturb_at_ = tick; }
    // The update's late-join load: replays the handed rows from their base
    // up to the target tick (a resync starts over from nothing), then plays
    // on from the tick after it. True when the replay reached the host's hash.
    bool adopt(const net::SessionEvent::CatchUpReady& ready);
    // The update's answer to the own join tick: the match clock is set so
    // that the tick 90 before it is now, where the host seeded it.
    void arm(std::uint32_t join_tick);
    // The hash after each tick played, by tick (the replayed ones included).

    std::uint32_t next_tick() const { return next_tick_; }
    bool done() const { return next_tick_ > last_tick_; }
    const std::vector<std::uint64_t>& hashes() const { return hashes_; }
    std::uint64_t frames() const { return frames_; }
    std::uint64_t stalled_frames() const { return stalled_frames_; }
    std::uint64_t longest_stall_frames() const { return longest_stall_; }
    // The session time at which the first tick was taken; none before.
    std::optional<std::uint64_t> first_taken_ms() const { return first_taken_ms_; }

private:
    net::UdpSession* session_;
    std::uint32_t seed_;
    std::uint32_t last_tick_;
    std::uint32_t next_tick_ = 0;
    std::uint64_t state_ = 0;
    std::vector<std::uint64_t> hashes_;
    std::uint64_t frames_ = 0;
    std::uint64_t stalled_frames_ = 0;
    std::uint64_t stall_run_ = 0;
    std::uint64_t longest_stall_ = 0;
    std::optional<std::uint64_t> first_taken_ms_;
    std::optional<double> clock_start_ms_;
    double carry_ = 0.0;
    std::optional<std::uint32_t> perturb_at_;
};

struct RigOptions {
    std::size_t joiners = 3;
    LinkImpairment link;
    std::uint32_t seed = 1;
    std::uint32_t ticks = 3600;  // the match plays ticks 0 … ticks − 1
    std::uint64_t lobby_ms = 1500;  // round trips are measured before the start
    net::SessionConfig config = net::SessionConfig::defaults();
};

class LockstepRig {
public:
    static constexpr std::uint64_t FRAME_MS = 16;

    explicit LockstepRig(const RigOptions& options);
    LockstepRig(const LockstepRig&) = delete;
    LockstepRig& operator=(const LockstepRig&) = delete;
    ~LockstepRig();

    // The joiners say hello until accepted, the lobby runs its time, then the
    // host starts the match. False when some joiner was not admitted.
    bool admit_and_start();
    // One frame: every session's receive step, the host's delay evaluation
    // and exchange (as the poll does), the fake simulations' frame, a second
    // exchange (as the update does), the relays in between.
    void frame();
    // Frames until every simulation played its last tick; false at `max_frames`.
    bool play(std::uint64_t max_frames);
    // Frames until `done` holds; false when it still does not at `max_frames`.
    bool play_until(const std::function<bool()>& done, std::uint64_t max_frames);
    // A joiner that arrives now, behind its own relay, playing the same ticks:
    // it says hello every hello interval until accepted. Its session index.
    std::size_t add_joiner(const LinkImpairment& link);
    // Every event session `i` raised so far, oldest first.
    const net::SessionEvents& events(std::size_t i) const { return events_.at(i); }
    // Whether session `i`'s simulation reached the host's hash at each catch-up it replayed.
    const std::vector<bool>& replays(std::size_t i) const { return replays_.at(i); }

    SteppingClock& clock() { return clock_; }
    net::UdpSession& host() { return *host_; }
    net::UdpSession& joiner(std::size_t i) { return *joiners_.at(i); }
    ImpairmentRelay& relay(std::size_t i) { return *relays_.at(i); }
    FakeLockstepSim& sim(std::size_t i) { return sims_.at(i); }  // 0: the host's
    std::size_t sessions() const { return joiners_.size() + 1; }
    net::UdpSession& session(std::size_t i) { return i == 0 ? host() : joiner(i - 1); }
    // The relays' ledgers' tails, for a failure message.
    std::string ledgers() const;

private:
    void pump_relays();
    void say_hello(std::size_t joiner, std::uint64_t now);

    RigOptions options_;
    SteppingClock clock_;
    std::unique_ptr<net::UdpSession> host_;
    std::vector<std::unique_ptr<ImpairmentRelay>> relays_;
    std::vector<std::unique_ptr<net::UdpSession>> joiners_;
    std::vector<FakeLockstepSim> sims_;
    std::vector<net::SessionEvents> events_;  // per session
    std::vector<std::vector<bool>> replays_;  // per session
};

}  // namespace gw::test

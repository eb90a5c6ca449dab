/*
 * Plays a whole lockstep match in one process: a host and its joiners on one hand-driven clock,
 * each joiner behind a relay of its own. `frame` moves datagrams, runs the session steps, lets
 * each toy simulation take its ticks, and then advances the clock. A simulation's state is a
 * running hash of the input rows, so any difference in inputs or their order shows up as differing
 * hashes. `admit_and_start` must succeed before `play` can get anywhere, since a simulation takes
 * no tick until its session has started.
 */
#include "support/net/lockstep_rig.hpp"

#include <algorithm>
#include <bit>

#include "core/state_hash.hpp"
#include "net/pacing.hpp"

namespace gw::test {

namespace {

std::uint64_t mix(std::uint64_t z) {
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Analog values as a pad gives them, with the two that a careless copy
// changes: a negative zero and a NaN with a payload.
float analog_value(std::uint64_t bits) {
    switch (bits % 8) {
        case 0: return -0.0f;
        case 1: return std::bit_cast<float>(std::uint32_t{0x7FC01234});
        case 2: return 0.0f;
        // Sixteen bits become a value from -1 to just under 1: 0xC000 is 49152, less 32768 is
        // 16384, which gives 0.5.
        default: return static_cast<float>(static_cast<std::int32_t>(bits >> 8 & 0xFFFF) - 32768) / 32768.0f;
    }
}

}  // namespace

// Depends on nothing but its arguments, so asking again for a tick after a stall gives the same
// input. Ticks 8 to 11 share `held`, while `each` differs from tick to tick.
net::InputRecord FakeLockstepSim::input_for(std::uint32_t seed, std::uint8_t slot, std::uint32_t tick) {
    // Held for four ticks at a time, as a player's hands are.
    const std::uint64_t held = mix(std::uint64_t{seed} << 40 ^ std::uint64_t{slot} << 32 ^ (tick / 4));
    const std::uint64_t each = mix(held ^ tick);
    net::InputRecord r;
    r.analog = {analog_value(held), analog_value(held >> 16), analog_value(each), analog_value(each >> 24)};
    r.word_a = static_cast<std::uint16_t>(held >> 20);
    r.word_b = static_cast<std::uint16_t>(tick);
    r.byte_a = static_cast<std::uint8_t>(each >> 40);
    r.byte_b = static_cast<std::uint8_t>(each >> 48);
    r.byte_c = static_cast<std::uint8_t>(held >> 56);
    // Two bits must both be zero, so about one tick in four carries a choice and the others keep
    // the record's default.
    if ((each & 0x30) == 0) r.choice = static_cast<std::uint8_t>(each >> 8 & 0x7F);
    for (std::size_t b = 0; b < r.buttons.size(); ++b) r.buttons[b] = (held >> (b + 3) & 1u) != 0;
    r.flags[0] = (each >> 60 & 1u) != 0;
    return r;
}

// The old state is hashed first, so one differing byte carries into every later tick. Hashing wire
// bytes, not float values, tells a negative zero from zero and keeps a NaN's payload.
std::uint64_t FakeLockstepSim::step(const net::TickRow& row) {
    StateHash hash;
    hash.u64(state_);
    for (const net::InputRecord& record : row) {
        for (const std::uint8_t byte : record.wire()) hash.u8(byte);
    }
    state_ = hash.value();
    return state_;
}

bool FakeLockstepSim::adopt(const net::SessionEvent::CatchUpReady& ready) {
    state_ = 0;
    // Keeps `hashes_[t]` the hash of tick t: ticks about to be replayed are cut off, and ticks a
    // late joiner did not take are filled with zeros.
    hashes_.resize(ready.base_tick);
    std::uint32_t t = ready.base_tick;
    for (const net::TickRow& row : ready.rows) {
        if (t > ready.target_tick) break;
        const std::uint64_t h = step(row);
        session_->record_state_hash(t, h);
        hashes_.push_back(h);
        t += 1;
    }
    next_tick_ = ready.target_tick + 1;
    // Sets the clock as if `next_tick_` were due right now, so the replay is not followed by a
    // rush to catch up.
    clock_start_ms_ = static_cast<double>(session_->core().now_ms) - static_cast<double>(next_tick_) * net::TICK_MS;
    // Too few rows also fail: from base 100 to target 149 takes 50 rows, and with 48 `t` stops at
    // 148 instead of 150.
    return t == next_tick_ && state_ == ready.hash;
}

void FakeLockstepSim::arm(std::uint32_t join_tick) {
    // Starts the clock 90 ticks ahead of the join, or at zero for an early one: joining at 300
    // gives 210, joining at 60 gives 0.
    const std::uint32_t lead = join_tick > 90 ? join_tick - 90 : 0;
    clock_start_ms_ = static_cast<double>(session_->core().now_ms) - static_cast<double>(lead) * net::TICK_MS;
}

bool FakeLockstepSim::frame() {
    if (!session_->core().started || done()) return false;
    const std::uint64_t now = session_->core().now_ms;
    const auto now_ms = static_cast<double>(now);
    if (!clock_start_ms_) clock_start_ms_ = now_ms;
    // The match clock runs from this machine's start; the pacing of the
    // update says how many ticks this frame takes towards it.
    const auto target = static_cast<std::uint32_t>((now_ms - *clock_start_ms_) / net::TICK_MS) + 1;
    const std::uint32_t due = net::net_pacing_ticks(target, next_tick_, 0.016f, 8, carry_);
    if (due == 0) return false;
    frames_ += 1;
    bool took = false;
    for (std::uint32_t n = 0; n < due && !done(); ++n) {
        const std::uint32_t t = next_tick_;
        // The machine's own input goes in before the row is asked for, because the row holds every
        // slot's input, this one included.
        session_->set_local_input(t, input_for(seed_, session_->core().local_slot, t));
        const auto row = session_->tick_inputs(t);
        if (!row) break;
        took = true;
        if (!first_taken_ms_) first_taken_ms_ = now;
        session_->put_tick_row(t, *row);
        std::uint64_t h = step(*row);
        if (perturb_at_ && t == *perturb_at_) {
            // Changes the state as well as the reported hash, so the divergence lasts beyond this
            // tick until a replay rebuilds the state.
            state_ = h ^= 1;
            perturb_at_.reset();  // once: a replay of the host's log repairs it
        }
        session_->record_state_hash(t, h);
        hashes_.push_back(h);
        next_tick_ += 1;
    }
    if (!took) {
        // Time spent waiting is taken off the match clock, so the ticks missed in a stall do not
        // all fall due at once afterwards. A frame that took some ticks before running out of rows
        // does not count as stalled.
        clock_start_ms_ = now_ms - static_cast<double>(next_tick_) * net::TICK_MS;
        stalled_frames_ += 1;
        stall_run_ += 1;
        longest_stall_ = std::max(longest_stall_, stall_run_);
        return false;
    }
    stall_run_ = 0;
    return true;
}

// The host comes first because the relays need its address, and each joiner dials its relay
// instead of the host. In `sims_`, `events_` and `replays_` index 0 is the host and joiner i is at
// i + 1. `options.ticks` must be at least 1, or the last tick wraps around.
LockstepRig::LockstepRig(const RigOptions& options) : options_(options) {
    host_ = std::make_unique<net::UdpSession>(make_loopback_session(Role::Host, clock_, {}, options.config));
    const platform::SocketAddress host_at = host_->core().endpoint.local_addr();
    const std::uint32_t last_tick = options.ticks - 1;
    for (std::size_t i = 0; i < options.joiners; ++i) {
        // Gives each link its own random sequence: seed 2 makes 15838 for the first relay and
        // 15839 for the second.
        relays_.push_back(std::make_unique<ImpairmentRelay>(host_at, options.link,
                                                            options.seed * 7919u + static_cast<std::uint32_t>(i)));
        joiners_.push_back(std::make_unique<net::UdpSession>(
            make_loopback_session(Role::Joiner, clock_, relays_.back()->joiner_side(), options.config)));
    }
    sims_.emplace_back(*host_, options.seed, last_tick);
    for (auto& joiner : joiners_) sims_.emplace_back(*joiner, options.seed, last_tick);
    events_.resize(sessions());
    replays_.resize(sessions());
}

std::size_t LockstepRig::add_joiner(const LinkImpairment& link) {
    const platform::SocketAddress host_at = host_->core().endpoint.local_addr();
    const auto i = static_cast<std::uint32_t>(joiners_.size());
    relays_.push_back(std::make_unique<ImpairmentRelay>(host_at, link, options_.seed * 7919u + i));
    joiners_.push_back(std::make_unique<net::UdpSession>(
        make_loopback_session(Role::Joiner, clock_, relays_.back()->joiner_side(), options_.config)));
    sims_.emplace_back(*joiners_.back(), options_.seed, options_.ticks - 1);
    events_.emplace_back();
    replays_.emplace_back();
    // This is a session index, not a joiner index: a third joiner is `joiners_[2]` but session 3.
    return sessions() - 1;
}

void LockstepRig::say_hello(std::size_t joiner, std::uint64_t now) {
    const net::SessionConfig& config = options_.config;
    net::JoinerRole& role = *joiners_[joiner]->core().joiner();
    // A hello may be lost on the link, so it is repeated at the configured interval until the host
    // accepts.
    if (role.accepted || now < role.next_hello_ms) return;
    joiners_[joiner]->send_message(role.host_address, net::HelloMessage{config.protocol, config.build, "joiner"});
    role.next_hello_ms = now + config.hello_interval_ms;
}

bool LockstepRig::play_until(const std::function<bool()>& done, std::uint64_t max_frames) {
    for (std::uint64_t n = 0; n < max_frames; ++n) {
        if (done()) return true;
        frame();
    }
    // Asked once more so that a condition met by the last frame still counts.
    return done();
}

LockstepRig::~LockstepRig() {
    host_->mark_left();
    for (auto& joiner : joiners_) joiner->mark_left();
}

void LockstepRig::pump_relays() {
    const std::uint64_t now = host_->clock().monotonic();
    for (auto& relay : relays_) relay->pump(now);
}

void LockstepRig::frame() {
    const std::uint64_t now = host_->clock().monotonic();
    pump_relays();
    // Remembers where this frame's events begin, so that the loop below handles each event once
    // although `events_` keeps them all.
    std::vector<std::size_t> seen(sessions());
    for (std::size_t i = 0; i < sessions(); ++i) {
        seen[i] = events_[i].size();
        session(i).read_clock();
        session(i).receive_step(events_[i]);
        // Before the start `admit_and_start` sends the hellos; this covers joiners added to a
        // running match.
        if (i > 0 && host_->core().started) say_hello(i - 1, now);
    }
    host_->adapt_input_delay();
    for (std::size_t i = 0; i < sessions(); ++i) session(i).exchange_inputs(now);
    // The poll's catch-up and hash steps, then the update's late-join load.
    for (std::size_t i = 0; i < sessions(); ++i) {
        net::UdpSession& s = session(i);
        s.join_ready_step();
        s.resync_step(events_[i]);
        s.compare_hashes(events_[i]);
        s.prune_history();
        for (std::size_t e = seen[i]; e < events_[i].size(); ++e) {
            const net::SessionEvent::Value& value = events_[i][e].value;
            if (const auto* ready = std::get_if<net::SessionEvent::CatchUpReady>(&value)) {
                // Notes whether the replay reached the host's hash, one entry for each catch-up.
                replays_[i].push_back(sims_[i].adopt(*ready));
            } else if (const auto* joins = std::get_if<net::SessionEvent::SlotJoins>(&value);
                       joins != nullptr && i > 0 && joins->slot == s.core().local_slot) {
                sims_[i].arm(joins->tick);
            }
        }
    }
    pump_relays();
    for (FakeLockstepSim& sim : sims_) sim.frame();
    // A second exchange, now that the simulations have set their inputs for the new ticks, and the
    // pump after it hands the result to the relays in the same frame.
    for (std::size_t i = 0; i < sessions(); ++i) session(i).exchange_inputs(now);
    pump_relays();
    // Time stands still until here, so every step and relay of one frame sees the same moment.
    clock_.advance(FRAME_MS);
}

bool LockstepRig::admit_and_start() {
    std::uint64_t lobby_until = 0;
    // Ten seconds of hellos at most.
    for (std::uint64_t frames = 0; frames < 625; ++frames) {
        const std::uint64_t now = host_->clock().monotonic();
        bool all = true;
        for (std::size_t i = 0; i < joiners_.size(); ++i) {
            if (joiners_[i]->core().joiner()->accepted) continue;
            all = false;
            say_hello(i, now);
        }
        // Zero means the wait has not begun. It starts once all joiners are accepted, and frames
        // keep running meanwhile.
        if (all && lobby_until == 0) lobby_until = now + options_.lobby_ms;
        if (all && now >= lobby_until) {
            MatchStart match;
            match.match_seed = options_.seed;
            host_->start_match(match);
            return true;
        }
        frame();
    }
    return false;
}

bool LockstepRig::play(std::uint64_t max_frames) {
    for (std::uint64_t n = 0; n < max_frames; ++n) {
        if (std::all_of(sims_.begin(), sims_.end(), [](const FakeLockstepSim& s) { return s.done(); })) return true;
        frame();
    }
    return std::all_of(sims_.begin(), sims_.end(), [](const FakeLockstepSim& s) { return s.done(); });
}

std::string LockstepRig::ledgers() const {
    std::string out;
    for (std::size_t i = 0; i < relays_.size(); ++i) {
        out += "relay " + std::to_string(i) + ":\n" + relays_[i]->ledger_tail(60);
    }
    return out;
}

}  // namespace gw::test

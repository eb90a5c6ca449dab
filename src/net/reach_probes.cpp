/*
 * Encodes and reads the 12-byte probes and runs the host's and the joiner's halves of the
 * exchange. Datagrams come in through the two `classify` methods, which send nothing themselves
 * but record what arrived: an answered target, a reply owed, the address that answered. Sending
 * waits for the `probe_step` methods, which work from that record and the caller's clock. The
 * `info` methods turn the same state into summaries and join codes.
 */
#include "net/reach_probes.hpp"

#include <algorithm>
#include <cstring>
#include <variant>

#include "net/reach.hpp"

namespace gw::net {

using platform::SocketAddress;

namespace {

// Indexed by the value of `ProbeKind`, so the rows must keep that enum's order.
constexpr std::array<std::array<char, 3>, 3> PROBE_MAGICS{{{'G', 'W', 'P'}, {'G', 'W', 'Q'}, {'G', 'W', 'R'}}};
constexpr std::uint64_t LCG_MULTIPLIER = 6364136223846793005ULL;
constexpr std::uint64_t LCG_INCREMENT = 1442695040888963407ULL;
constexpr std::array<std::uint8_t, 4> BROADCAST_V4{255, 255, 255, 255};
constexpr std::array<std::uint8_t, 4> LOOPBACK_V4{127, 0, 0, 1};

void send_probe(const ReachSend& send, const SocketAddress& to, ProbeKind kind, std::uint64_t token) {
    const std::array<std::uint8_t, PROBE_SIZE> bytes = encode_probe({kind, token});
    send(to, bytes);
}

// Only these can be a STUN answer: a full header whose two top bits are
// clear, with the magic cookie. The table's own reading checks the same
// first; asking here spares every foreign datagram the call.
bool may_be_stun(std::span<const std::uint8_t> bytes) {
    // The size test comes first so that the indexing stays in bounds. The cookie is compared
    // highest byte first, as it travels. A probe can't pass: its first byte 'G' is 71.
    return bytes.size() >= STUN_HEADER_SIZE && bytes[0] < 64 && bytes[4] == (STUN_MAGIC_COOKIE >> 24) &&
           bytes[5] == ((STUN_MAGIC_COOKIE >> 16) & 0xFF) && bytes[6] == ((STUN_MAGIC_COOKIE >> 8) & 0xFF) &&
           bytes[7] == (STUN_MAGIC_COOKIE & 0xFF);
}

std::optional<SocketAddress> target_address(std::string_view text, std::uint8_t* flags) {
    const JoinTarget parsed = parse_join_target(text);
    if (const auto* code = std::get_if<JoinCode>(&parsed)) {
        if (flags != nullptr) *flags = code->flags;
        return SocketAddress::from_ipv4(code->address, code->port);
    }
    // A plain address leaves `flags` untouched, so a joiner's host flags stay 0 then.
    if (const auto* address = std::get_if<JoinAddress>(&parsed))
        return SocketAddress::from_ipv4(address->address, address->port);
    return std::nullopt;
}

}  // namespace

std::array<std::uint8_t, PROBE_SIZE> encode_probe(const Probe& probe) {
    std::array<std::uint8_t, PROBE_SIZE> out{};
    const std::array<char, 3>& magic = PROBE_MAGICS[static_cast<std::size_t>(probe.kind)];
    std::memcpy(out.data(), magic.data(), magic.size());
    // Lowest byte first: token 0x0102 puts 0x02 in byte 4 and 0x01 in byte 5.
    for (std::size_t i = 0; i < 8; ++i) out[4 + i] = static_cast<std::uint8_t>(probe.token >> (8 * i));
    return out;
}

std::optional<Probe> decode_probe(std::span<const std::uint8_t> bytes) {
    // Read on every set-aside datagram of every poll: the length and two
    // bytes turn nearly all foreign datagrams away.
    if (bytes.size() != PROBE_SIZE || bytes[0] != 'G' || bytes[1] != 'W') return std::nullopt;
    ProbeKind kind;
    switch (bytes[2]) {
        case 'P': kind = ProbeKind::Punch; break;
        case 'Q': kind = ProbeKind::Query; break;
        case 'R': kind = ProbeKind::Reply; break;
        default: return std::nullopt;
    }
    std::uint64_t token = 0;
    for (std::size_t i = 0; i < 8; ++i) token |= std::uint64_t{bytes[4 + i]} << (8 * i);
    return Probe{kind, token};
}

std::uint64_t next_punch_token(std::uint64_t& state) {
    // Unsigned overflow wraps, which is the generator's modulus of 2^64.
    state = state * LCG_MULTIPLIER + LCG_INCREMENT;
    return state;
}

std::expected<SocketAddress, JoinCodeError> HostReach::add_punch_target(std::string_view text) {
    const JoinTarget parsed = parse_join_target(text);
    if (const auto* error = std::get_if<JoinCodeError>(&parsed)) return std::unexpected(*error);
    const std::optional<SocketAddress> address = target_address(text, nullptr);
    // A short code names no address to punch toward.
    if (!address) return std::unexpected(JoinCodeError{JoinCodeError::Kind::Malformed});
    // Keeps one entry per address. The replacement gets a new token and a new lifetime, and moves
    // to the end of the list.
    std::erase_if(targets_, [&](const PunchTarget& t) { return t.address == *address; });
    targets_.push_back(PunchTarget{.address = *address, .token = next_punch_token(token_state_)});
    return *address;
}

bool HostReach::classify(const SocketAddress& from, std::span<const std::uint8_t> bytes) {
    // Whatever a datagram holds, coming from a target's address makes it that target's answer,
    // even after the target expired. This alone doesn't claim the datagram; the checks below
    // decide that.
    for (PunchTarget& target : targets_)
        if (target.address == from) target.state = PunchState::answered;
    const std::optional<Probe> probe = decode_probe(bytes);
    if (probe && probe->kind == ProbeKind::Query) {
        // A full queue drops the answer but still claims the datagram; the joiner's later bursts
        // ask again.
        if (replies_.size() < MAX_QUEUED_REPLIES) replies_.push_back({from, probe->token});
        return true;
    }
    if (stun_ && may_be_stun(bytes) && stun_->accept_reply(bytes, from)) return true;
    return probe && probe->kind == ProbeKind::Punch;
}

void HostReach::probe_step(std::uint64_t now, const ReachSend& send) {
    for (PunchTarget& target : targets_) {
        if (target.state != PunchState::active) continue;
        // The lifetime counts from the first step that sees the target, not from its adding.
        // `next_send_ms` is still 0, so the first punch leaves in that same step.
        if (!target.started) {
            target.started = true;
            target.start_ms = now;
        }
        // `min` keeps the unsigned difference at 0 should `now` fall behind the start. With a
        // start at 1000, a step at 15999 may still punch and one at 16000 expires the target.
        if (now - std::min(now, target.start_ms) > PUNCH_LIFETIME_MS) {
            target.state = PunchState::expired;
        } else if (now >= target.next_send_ms) {
            target.next_send_ms = now + PUNCH_INTERVAL_MS;
            send_probe(send, target.address, ProbeKind::Punch, target.token);
        }
    }
    // The queue keeps its room for the next step's answers.
    for (const QueuedReply& reply : replies_) send_probe(send, reply.to, ProbeKind::Reply, reply.token);
    replies_.clear();
}

HostReachInfo HostReach::info() const {
    HostReachInfo out;
    // While `kind_` is `checking` or `no_public` there is no code, even if an endpoint is already
    // known.
    if (kind_ != ReachKind::checking && kind_ != ReachKind::no_public && public_endpoint_) {
        if (const std::optional<std::array<std::uint8_t, 4>> ip = public_endpoint_->ipv4()) {
            std::uint8_t flags = 0;
            if (kind_ == ReachKind::public_only) flags |= JOIN_FLAG_PUBLIC_ONLY;
            if (ports_differ_) flags |= JOIN_FLAG_PORTS_DIFFER;
            out.code = encode_join_code({*ip, public_endpoint_->port(), JOIN_CODE_PROTOCOL, flags});
        }
    }
    out.note = note_;
    for (const PunchTarget& target : targets_) out.targets.emplace_back(target.address, target.state);
    out.kind = kind_;
    out.ports_differ = ports_differ_;
    out.port = port_;
    out.public_endpoint = public_endpoint_;
    return out;
}

JoinReach::JoinReach(std::string_view target, std::uint64_t seed, std::shared_ptr<ReachShared> shared)
    : shared_(std::move(shared)), seed_(seed) {
    // Set in the body, not the initialiser list: `host_flags_` is declared after `host_address_`,
    // so its default of 0 would overwrite the flags written here.
    host_address_ = target_address(target, &host_flags_);
}

bool JoinReach::classify(const SocketAddress& from, std::span<const std::uint8_t> bytes) {
    const std::optional<Probe> probe = decode_probe(bytes);
    if (probe && probe->kind == ProbeKind::Reply) {
        // A reply with another token is claimed but ignored. The first matching one fixes the
        // address, and later ones don't move it.
        if (probe->token == seed_ && !answering_) answering_ = from;
        return true;
    }
    if (stun_ && may_be_stun(bytes) && stun_->accept_reply(bytes, from)) return true;
    return probe && probe->kind == ProbeKind::Punch;
}

void JoinReach::probe_step(std::uint64_t now, const ReachSend& send) {
    if (!public_endpoint_ || !host_address_ || answering_ || bursts_ >= PROBE_BURSTS || now < next_burst_ms_) return;
    // Only a joiner that shares the host's public address can sit behind the same router.
    if (public_endpoint_->ipv4() != host_address_->ipv4()) return;
    bursts_ += 1;
    next_burst_ms_ = now + PROBE_BURST_MS;
    const std::uint16_t port = host_address_->port();
    // Broadcast looks for a host on the local network, loopback for one on this machine. The reply
    // must bring `seed_` back to count.
    send_probe(send, SocketAddress::from_ipv4(BROADCAST_V4, port), ProbeKind::Query, seed_);
    send_probe(send, SocketAddress::from_ipv4(LOOPBACK_V4, port), ProbeKind::Query, seed_);
    if (host_lan_) {
        if (const std::optional<std::array<std::uint8_t, 4>> lan = host_lan_->ipv4())
            send_probe(send, SocketAddress::from_ipv4(*lan, port), ProbeKind::Query, seed_);
    }
}

JoinReachInfo JoinReach::info(std::uint64_t now) const {
    JoinReachInfo out;
    if (host_address_) {
        out.host_address = host_address_->ipv4().value_or(std::array<std::uint8_t, 4>{});
        out.host_port = host_address_->port();
    }
    out.host_public_only = (host_flags_ & JOIN_FLAG_PUBLIC_ONLY) != 0;
    if (!stun_) return out;
    const std::vector<StunQuery>& queries = stun_->queries();
    // A finished table counts as usable even without an answer, so a reader isn't left waiting.
    out.stun_usable =
        stun_->is_finished(now) || std::ranges::any_of(queries, [](const StunQuery& q) { return q.answered; });
    const auto mapped = stun_->mapped_addresses();
    // One answer can't show a difference. Two answers with the same address but ports 5000 and
    // 5001 do, and the code then carries both flags.
    const bool differ =
        mapped.size() >= 2 && !std::ranges::all_of(mapped, [&](const auto& m) { return m == mapped.front(); });
    if (!mapped.empty()) {
        const std::uint8_t flags = differ ? JOIN_FLAG_PUBLIC_ONLY | JOIN_FLAG_PORTS_DIFFER : JOIN_FLAG_PUBLIC_ONLY;
        out.own_code = encode_join_code({mapped.front().first, mapped.front().second, JOIN_CODE_PROTOCOL, flags});
    }
    out.both_differ = differ && (host_flags_ & JOIN_FLAG_PORTS_DIFFER) != 0;
    return out;
}

}  // namespace gw::net

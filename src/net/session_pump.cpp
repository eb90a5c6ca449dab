// The receiving half of a session: every waiting datagram is read, the match
// datagrams among them are acted on by role, the rest kept aside for the
// other packet families that share the endpoint.
#include <algorithm>
#include <bit>

#include "net/datagram.hpp"
#include "net/udp_session.hpp"

namespace gw::net {

namespace {

// take_ack has to filter this value out before comparing ticks. Taken as a tick it would be the
// highest a 32-bit field can hold, and no later acknowledgement could ever pass it.
constexpr std::uint32_t NO_ACK = 0xFFFFFFFF;

// The acceptance carries these settings in single bytes, so a large value saturates: 300 goes out
// as 255, where a bare cast would wrap it to 44.
std::uint8_t clamp_byte(std::uint32_t value) { return static_cast<std::uint8_t>(std::min<std::uint32_t>(value, 255)); }

// Their acknowledgement never moves backwards; an equal one adds its bits.
void take_ack(PeerRecord& peer, const InputsMessage& inputs, std::uint64_t now_ms) {
    if (inputs.ack_tick == NO_ACK) return;
    if (!peer.their_ack || inputs.ack_tick > *peer.their_ack) {
        peer.their_ack = inputs.ack_tick;
        // The bits belong to the tick they came with, so a newer tick replaces the mask, and only
        // a repeat of the same tick merges into it. The time moves on an advance alone; a repeat
        // leaves last_ack_ms as it was.
        peer.ack_mask = inputs.ack_bits;
        peer.last_ack_ms = now_ms;
    } else if (inputs.ack_tick == *peer.their_ack) {
        peer.ack_mask |= inputs.ack_bits;
    }
}

// The slots of the mask (at least one, for the tick count) and the ticks the records cover.
struct Coverage {
    std::size_t slots = 1;
    std::size_t ticks = 0;
};

Coverage coverage_of(const InputsMessage& inputs) {
    // Records lie tick by tick, one for each set bit of the mask. A mask of 0b0101 with 6 records
    // gives 2 slots and 3 ticks; a seventh record would be a partial tick and the division drops
    // it. The minimum of one slot keeps an empty mask from dividing by zero.
    const auto slots = static_cast<std::size_t>(std::max(std::popcount(inputs.slot_mask), 1));
    return {slots, inputs.records.size() / slots};
}

// Ticks beyond the horizon are not kept: the tables would otherwise grow
// without end from datagrams that name ticks far ahead, as pruning removes
// only old ticks.
bool within_horizon(std::uint64_t tick, std::uint32_t current) {
    // The sum is made in 64 bits, since near the top of the 32-bit range it would wrap to a small
    // number and turn away valid ticks.
    return tick <= std::uint64_t{current} + INPUT_HORIZON_TICKS;
}

void store_hash_pair(PeerRecord& peer, const StateHashMessage& pair) {
    peer.hashes[pair.tick] = pair.hash;
    // When both halves name the same tick, the newer field's hash stands and the previous one is
    // ignored. A hash that arrives again for a stored tick overwrites it.
    if (pair.previous_tick != pair.tick) peer.hashes[pair.previous_tick] = pair.previous_hash;
}

// PT_HASHCOMPS and PT_HASHDETAIL as the poll's events, naming the sender's slot.
bool hash_report(Message& message, std::uint8_t slot, SessionEvents& events) {
    // A true result means the message has been turned into an event and must not be read again,
    // because the detail's values are moved out of it.
    if (auto* comps = std::get_if<ComponentHashMessage>(&message)) {
        events.emplace_back(SessionEvent::HashComponents{comps->tick, comps->hashes, slot});
        return true;
    }
    if (auto* detail = std::get_if<HashDetailMessage>(&message)) {
        events.emplace_back(SessionEvent::HashDetail{detail->tick, detail->detail, std::move(detail->values), slot});
        return true;
    }
    return false;
}

}  // namespace

void UdpSession::send_hello_accept(const SocketAddress& to, std::uint8_t slot) {
    const HostRole* host = core_.host();
    // Only a host has a seed and settings to hand out, so under the joiner role nothing is sent.
    if (host == nullptr) return;
    send_message(to, HelloAcceptMessage{core_.config.protocol, core_.config.build, core_.name, slot,
                                        clamp_byte(core_.config.input_delay), clamp_byte(core_.config.hash_interval),
                                        host->seed, host->settings});
}

void UdpSession::receive_step(SessionEvents& events) {
    // One call drains the endpoint: the loop ends only when recv_from has nothing more to give.
    // Events pile up in arrival order.
    while (auto datagram = core_.endpoint.recv_from()) {
        // The counters are raised before decoding, so datagrams of other packet families count as
        // received traffic too.
        core_.bytes_received += datagram->bytes.size();
        core_.packets_received += 1;
        if (auto message = decode_message(datagram->bytes)) {
            handle_datagram(datagram->from, std::move(*message), events);
            continue;
        }
        // The queue is bounded by discarding its oldest entry first, so when nobody collects the
        // datagrams the newest ones survive.
        if (core_.set_aside.size() >= SET_ASIDE_LIMIT) core_.set_aside.pop_front();
        core_.set_aside.push_back({datagram->from, std::move(datagram->bytes)});
    }
}

void UdpSession::handle_datagram(const SocketAddress& source, Message message, SessionEvents& events) {
    if (HostRole* host = core_.host()) {
        host_datagram(*host, source, message, events);
    } else {
        // The joiner role is dereferenced without a check, so a session must hold one of the two
        // roles whenever datagrams are handled.
        joiner_datagram(*core_.joiner(), source, message, events);
    }
}

void UdpSession::host_datagram(HostRole& host, const SocketAddress& source, Message& message,
                               SessionEvents& events) {
    // A hello is dealt with ahead of the address lookup because its sender usually has no record
    // yet. Every other kind needs one, and a datagram from an unknown address is dropped.
    if (const auto* hello = std::get_if<HelloMessage>(&message)) {
        host_hello(host, source, *hello, events);
        return;
    }
    const auto found = std::find_if(host.peers.begin(), host.peers.end(),
                                    [&](const PeerRecord& p) { return p.address == source; });
    if (found == host.peers.end()) return;
    PeerRecord& peer = *found;
    // Any decoded message from a known address sets this, including the hash reports that return
    // on the next line without refreshing last_heard.
    peer.heard_back = true;
    if (hash_report(message, peer.slot, events)) return;

    if (const auto* leave = std::get_if<LeaveMessage>(&message)) {
        // The record found by address names the slot; the message's slot byte is not trusted.
        const std::uint8_t slot = peer.slot;
        // The name and slot are copied because the erase below destroys the record that `peer`
        // refers to. The erase comes before drop_slot, so the notices drop_slot broadcasts no
        // longer go to the one who left.
        const std::string name = peer.name;
        host.peers.erase(found);
        drop_slot(slot, name, drop_reason_from_byte(leave->reason), events);
        return;
    }
    if (const auto* inputs = std::get_if<InputsMessage>(&message)) {
        host_inputs(peer, *inputs);
    } else if (const auto* pair = std::get_if<StateHashMessage>(&message)) {
        peer.last_heard = core_.now_ms;
        // While a peer is marked resyncing its hashes are not stored, yet the datagram still
        // counts as a sign of life.
        if (!peer.resyncing) store_hash_pair(peer, *pair);
    } else if (std::holds_alternative<KeepAliveMessage>(message)) {
        peer.last_heard = core_.now_ms;
    } else if (auto* lobby = std::get_if<LobbyMessage>(&message)) {
        peer.last_heard = core_.now_ms;
        events.emplace_back(SessionEvent::LobbyData{std::move(lobby->bytes), peer.slot});
    } else if (const auto* ping = std::get_if<PingMessage>(&message)) {
        peer.last_heard = core_.now_ms;
        // The clock value goes back untouched. Only the sender compares it, against its own clock,
        // so the two machines need no common time.
        send_message(source, PongMessage{ping->clock});
    } else if (const auto* pong = std::get_if<PongMessage>(&message)) {
        take_pong(peer, pong->clock);
    } else if (std::holds_alternative<ResyncMessage>(message)) {
        host_resync(peer, events);
    } else if (const auto* ack = std::get_if<ChunkAckMessage>(&message)) {
        host_chunk_ack(peer, ack->index);
    } else if (std::holds_alternative<JoinReadyMessage>(message)) {
        host_join_ready(peer, events);
    }
    // Every other kind is not a host's to take.
}

void UdpSession::host_hello(HostRole& host, const SocketAddress& source, const HelloMessage& hello,
                            SessionEvents& events) {
    // A bound session that was never asked to host admits nobody: no stranger
    // takes a slot of a lobby this machine did not open.
    if (!hosting_) return;
    // Protocol and build are compared before anything else, so a newcomer to a running match must
    // pass them as well. Refusals are numbered from one on the wire: 1 for the protocol, 2 for the
    // build, 4 for a full table. joiner_datagram shifts them down by one.
    if (hello.protocol != core_.config.protocol) {
        send_message(source, RefuseMessage{1});
        return;
    }
    if (hello.build != core_.config.build) {
        send_message(source, RefuseMessage{2});
        return;
    }
    // Once the match runs, the lobby path below is closed: a hello goes to begin_late_join even if
    // its address already has a record.
    if (core_.started) {
        begin_late_join(source, hello.name, events);
        return;
    }
    // A joiner whose acceptance was lost says hello again. It gets the same slot back, with no
    // second record, event or roster broadcast.
    for (PeerRecord& peer : host.peers) {
        if (peer.address == source) {
            peer.last_heard = core_.now_ms;
            send_hello_accept(source, peer.slot);
            return;
        }
    }
    // Slot 0 is the host's, so the search starts at 1 and takes the lowest number no peer record
    // holds. With peers at 1, 2 and 4 the newcomer gets 3.
    std::uint8_t slot = 1;
    while (slot < SLOT_COUNT && std::any_of(host.peers.begin(), host.peers.end(),
                                            [slot](const PeerRecord& p) { return p.slot == slot; })) {
        ++slot;
    }
    if (slot >= SLOT_COUNT) {
        send_message(source, RefuseMessage{4});
        return;
    }
    PeerRecord peer = PeerRecord::create(source, slot, hello.name, core_.now_ms);
    // Copied out now, since the next line moves the record into the list and the join event still
    // needs the name.
    const std::string name = peer.name;
    host.peers.push_back(std::move(peer));
    // broadcast_roster builds its mask from `present`, so the slot has to be marked before that
    // call.
    core_.present[slot] = true;
    // A slot taken again is no longer announced as left.
    cancel_departures(slot);
    send_hello_accept(source, slot);
    events.emplace_back(SessionEvent::PeerJoined{name, slot});
    broadcast_roster();
}

// Works in two passes. The first notes which ticks arrived, whatever slots the datagram carries,
// and serves the acknowledgements; the second stores the sender's own inputs and is skipped when
// its slot is not in the mask.
void UdpSession::host_inputs(PeerRecord& peer, const InputsMessage& inputs) {
    peer.last_heard = core_.now_ms;
    peer.inputs_heard = true;
    take_ack(peer, inputs, core_.now_ms);
    const Coverage cover = coverage_of(inputs);
    const std::uint32_t current = core_.current_tick();
    for (std::size_t i = 0; i < cover.ticks; ++i) {
        // Counting in 64 bits keeps a first_tick of 0xFFFFFFFF from wrapping to tick 0 at i = 1.
        // The ticks only rise, so the first one past the horizon ends the loop.
        const std::uint64_t tick = std::uint64_t{inputs.first_tick} + i;
        if (!within_horizon(tick, current)) break;
        peer.received_ticks.insert(static_cast<std::uint32_t>(tick));
    }
    if (!peer.received_ticks.empty()) {
        const std::uint32_t highest = *peer.received_ticks.rbegin();
        // The time is stamped only when the highest tick rises. A peer that keeps resending old
        // ticks refreshes last_heard but leaves this time standing.
        if (!peer.highest_received || highest > *peer.highest_received) {
            peer.highest_received = highest;
            peer.highest_received_ms = core_.now_ms;
        }
    }
    // An acknowledgement is owed only for a datagram that holds at least one whole tick; one that
    // merely carries an acknowledgement asks for none in return.
    if (inputs.records.size() >= cover.slots) peer.ack_owed = true;

    // Only the sender's own slot is taken: a joiner speaks for no one else.
    const std::uint8_t slot = peer.slot;
    // The range test comes first because the slot is then used as a shift count and as a table
    // index. The host's own inputs are never taken from a datagram.
    if (slot >= SLOT_COUNT || slot == core_.local_slot || (inputs.slot_mask >> slot & 1u) == 0) return;
    // The slot's place within each tick's group is the number of mask bits below it. With mask
    // 0b1011 and slot 3, two lower bits are set, so j is 2; groups are 3 records long, and the
    // second tick (i = 1) is read at index 1 * 3 + 2 = 5.
    const auto j = static_cast<std::size_t>(std::popcount(static_cast<std::uint16_t>(inputs.slot_mask & ((1u << slot) - 1))));
    SlotInputs& table = core_.inputs[slot];
    for (std::size_t i = 0; i < cover.ticks; ++i) {
        const std::uint64_t tick = std::uint64_t{inputs.first_tick} + i;
        if (!within_horizon(tick, current)) break;
        const std::size_t index = i * cover.slots + j;
        if (index >= inputs.records.size()) break;
        // The first copy of a tick stands: the peers may have been sent it
        // already, so a later different copy (a resyncing peer resends its
        // ticks as neutral) must not change it here.
        // A tick below the pruned history is stale: it would go again at once.
        if (tick < core_.prune_mark) continue;
        table.try_emplace(static_cast<std::uint32_t>(tick), inputs.records[index]);
    }
}

void UdpSession::take_pong(PeerRecord& peer, std::uint32_t echoed) {
    peer.last_heard = core_.now_ms;
    peer.pongs += 1;
    // The echo holds only the low 32 bits of this machine's clock, and unsigned subtraction stays
    // right across a wrap: an echo of 4294967290 answered when the low bits read 10 gives 16 ms.
    const auto sample = static_cast<std::uint32_t>(static_cast<std::uint32_t>(core_.now_ms) - echoed);
    peer.add_rtt_sample(static_cast<double>(sample));
}

void UdpSession::joiner_datagram(JoinerRole& joiner, const SocketAddress& source, Message& message,
                                 SessionEvents& events) {
    // A joiner talks to the host alone; whatever comes from another address is dropped before any
    // state changes.
    if (source != joiner.host_address) return;
    const auto refresh = [&] {
        // There is no host record until the acceptance arrives, so before that a refresh does
        // nothing.
        if (joiner.host_peer) joiner.host_peer->last_heard = core_.now_ms;
    };
    std::visit(
        [&](auto& m) {
            using M = std::decay_t<decltype(m)>;
            if constexpr (std::is_same_v<M, HelloAcceptMessage>) {
                joiner_accept(joiner, m, events);
            } else if constexpr (std::is_same_v<M, RefuseMessage>) {
                // Wire reasons 1 to 3 become 0 to 2. Everything else, including 0, 4 and numbers
                // this build does not know, becomes 3.
                const std::uint8_t reason = m.reason >= 1 && m.reason <= 3 ? static_cast<std::uint8_t>(m.reason - 1) : 3;
                events.emplace_back(SessionEvent::Refused{reason});
                joiner.next_hello_ms = NEVER_MS;
            } else if constexpr (std::is_same_v<M, InputsMessage>) {
                joiner_inputs(joiner, m);
            } else if constexpr (std::is_same_v<M, StateHashMessage>) {
                if (joiner.host_peer) {
                    refresh();
                    store_hash_pair(*joiner.host_peer, m);
                }
            } else if constexpr (std::is_same_v<M, KeepAliveMessage>) {
                refresh();
            } else if constexpr (std::is_same_v<M, LeaveMessage>) {
                joiner_leave(m, events);
            } else if constexpr (std::is_same_v<M, RosterMessage>) {
                // Every slot is copied, but the event is raised only if at least one bit differs,
                // so a repeated roster stays silent.
                bool changed = false;
                for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
                    const bool on = (m.present >> s & 1u) != 0;
                    changed = changed || core_.present[s] != on;
                    core_.present[s] = on;
                }
                if (changed) events.emplace_back(SessionEvent::RosterChanged{core_.present});
            } else if constexpr (std::is_same_v<M, GoMessage>) {
                // Only the first go counts. A repeat cannot move start_tick under a match that has
                // already begun.
                if (!core_.started) {
                    core_.started = true;
                    core_.start_tick = m.start_tick;
                    events.emplace_back(SessionEvent::Started{m.start_tick});
                }
            } else if constexpr (std::is_same_v<M, LobbyMessage>) {
                if (joiner.host_peer) {
                    refresh();
                    // The event names slot 0, the host's, because a joiner receives lobby data
                    // from no one else.
                    events.emplace_back(SessionEvent::LobbyData{std::move(m.bytes), 0});
                }
            } else if constexpr (std::is_same_v<M, PingMessage>) {
                refresh();
                send_message(source, PongMessage{m.clock});
            } else if constexpr (std::is_same_v<M, PongMessage>) {
                if (joiner.host_peer) take_pong(*joiner.host_peer, m.clock);
            } else if constexpr (std::is_same_v<M, DelayMessage>) {
                refresh();
                joiner_delay(m);
            } else if constexpr (std::is_same_v<M, ComponentHashMessage> || std::is_same_v<M, HashDetailMessage>) {
                hash_report(message, 0, events);
            } else if constexpr (std::is_same_v<M, CatchUpMessage>) {
                joiner_catch_up(joiner, m);
            } else if constexpr (std::is_same_v<M, ChunkMessage>) {
                joiner_chunk(joiner, m, events);
            } else if constexpr (std::is_same_v<M, JoinTickMessage>) {
                joiner_join_tick(joiner, m, events);
            }
            // Hellos, chunk acknowledgements, join-ready and resync requests
            // are not a joiner's to take.
        },
        message);
}

void UdpSession::joiner_accept(JoinerRole& joiner, HelloAcceptMessage& accept, SessionEvents& events) {
    // A second acceptance is normally ignored. While catching up, or with a catch-up requested,
    // its seed, settings and input delay replace the earlier ones, but the local slot and the host
    // record stay as first set.
    if (joiner.accepted) {
        if (core_.catching_up || core_.catch_up_requested) {
            joiner.accepted_settings = AcceptedSettings{accept.seed, std::move(accept.settings)};
            core_.config.input_delay = accept.input_delay;
        }
        return;
    }
    if (accept.protocol != core_.config.protocol || accept.build != core_.config.build) {
        events.emplace_back(SessionEvent::Refused{0});
        return;
    }
    // A slot beyond the table would index past it; such an acceptance is not one.
    if (accept.slot >= SLOT_COUNT) return;
    joiner.accepted = true;
    core_.local_slot = accept.slot;
    // The settings are copied here because the event at the end moves them out of the message;
    // swapping the two would store emptied settings.
    joiner.accepted_settings = AcceptedSettings{accept.seed, accept.settings};
    joiner.host_peer = PeerRecord::create(joiner.host_address, 0, accept.name, core_.now_ms);
    core_.config.input_delay = accept.input_delay;
    events.emplace_back(SessionEvent::Accepted{std::move(accept.settings), accept.slot, accept.seed, accept.input_delay});
}

void UdpSession::joiner_inputs(JoinerRole& joiner, const InputsMessage& inputs) {
    const Coverage cover = coverage_of(inputs);
    const std::uint32_t current = core_.current_tick();
    // Only the acknowledgement bookkeeping depends on the host record. The inputs themselves are
    // stored further down with or without it.
    if (PeerRecord* host = joiner.host_peer ? &*joiner.host_peer : nullptr) {
        host->last_heard = core_.now_ms;
        take_ack(*host, inputs, core_.now_ms);
        for (std::size_t i = 0; i < cover.ticks; ++i) {
            const std::uint64_t tick = std::uint64_t{inputs.first_tick} + i;
            if (!within_horizon(tick, current)) break;
            host->received_ticks.insert(static_cast<std::uint32_t>(tick));
        }
        if (inputs.records.size() >= cover.slots) host->ack_owed = true;
    }
    // The slots outside the mask are neutral at these ticks: the host says so by leaving them out.
    for (std::size_t i = 0; i < cover.ticks; ++i) {
        const std::uint64_t tick = std::uint64_t{inputs.first_tick} + i;
        if (!within_horizon(tick, current)) break;
        // Counts the carried slots within one tick. With mask 0b0101 slot 0 reads the group's
        // record 0 and slot 2 its record 1, while slots 1 and 3 become neutral. The joiner's own
        // slot must advance the count too, although its record is not stored, or later slots would
        // read the wrong one.
        std::size_t j = 0;
        for (std::size_t s = 0; s < SLOT_COUNT; ++s) {
            const bool carried = (inputs.slot_mask >> s & 1u) != 0;
            std::optional<InputRecord> record;
            if (carried) {
                const std::size_t index = i * cover.slots + j++;
                if (index < inputs.records.size()) record = inputs.records[index];
            } else {
                record = InputRecord::neutral();
            }
            if (record && s != core_.local_slot && tick >= core_.prune_mark) {
                // The host's copy replaces what is stored, the opposite of host_inputs, where the
                // first copy stands: for a joiner the host's word on the other slots is final.
                core_.inputs[s].insert_or_assign(static_cast<std::uint32_t>(tick), *record);
            }
        }
    }
}

void UdpSession::joiner_leave(const LeaveMessage& leave, SessionEvents& events) {
    // This must be tested before the slot. drop_slot announces the end of a match with slot 0,
    // which would otherwise be reported as the host leaving.
    if (leave.reason == static_cast<std::uint8_t>(DropReason::MatchEnded)) {
        core_.match_ended = true;
        events.emplace_back(SessionEvent::MatchEnded{DropReason::MatchEnded});
        return;
    }
    const DropReason reason = drop_reason_from_byte(leave.reason);
    if (leave.slot == 0) {
        // Leave notices can arrive more than once; the flag limits the event to one.
        if (!core_.host_left_reported) {
            core_.host_left_reported = true;
            events.emplace_back(SessionEvent::HostLeft{});
        }
    } else if (leave.slot < SLOT_COUNT) {
        core_.present[leave.slot] = false;
        events.emplace_back(SessionEvent::PeerLeft{leave.slot, reason});
    }
}

void UdpSession::joiner_delay(const DelayMessage& delay) {
    // A delay of zero is stored as one tick.
    const std::uint32_t value = delay.delay == 0 ? 1 : delay.delay;
    auto& schedule = core_.delay_schedule;
    // The schedule is kept sorted by tick with one entry per tick. The search relies on that
    // order, and inserting at the found place preserves it; a second change for the same tick
    // overwrites the first.
    const auto at = std::lower_bound(schedule.begin(), schedule.end(), delay.tick,
                                     [](const DelayChange& c, std::uint32_t tick) { return c.tick < tick; });
    if (at != schedule.end() && at->tick == delay.tick) {
        at->delay = value;
    } else {
        schedule.insert(at, DelayChange{delay.tick, value});
    }
    // The next tick to be consumed, or the start tick if none has been. The sum is widened so that
    // it cannot wrap.
    const std::uint64_t consumed = core_.consumed_tick ? std::uint64_t{*core_.consumed_tick} + 1 : core_.start_tick;
    // Old changes are dropped from the front while five or more remain and the following one is
    // already in force, so the entry that governs `consumed` survives. With changes at 10, 20, 30,
    // 40, 50 and 60 and consumed at 35, the first two go, and 30, still in force, leads the four
    // that are left.
    std::size_t drop = 0;
    while (schedule.size() - drop >= 5 && schedule[drop + 1].tick <= consumed) ++drop;
    schedule.erase(schedule.begin(), schedule.begin() + static_cast<std::ptrdiff_t>(drop));
}

}  // namespace gw::net

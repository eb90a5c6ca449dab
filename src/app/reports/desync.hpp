// The desync checker of an online match: the last 600 ticks' component
// hashes and per-item hash lists, their text form for a report, and the
// short exchange with the peer whose combined hash differed that names the
// first differing component and, inside it, the first differing item. The
// checker does no networking: its step says what to send, the update sends
// it and hands it what arrives.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/sim/component_hashes.hpp"

namespace gw::app {

// The seven component hashes of a tick, in the components' fixed order.
using ComponentValues = std::array<std::uint64_t, sim::COMPONENT_COUNT>;
// Per component, the hashes of its items in the component's own order.
using ItemLists = std::array<std::vector<std::uint64_t>, sim::COMPONENT_COUNT>;

inline constexpr std::size_t HASH_HISTORY_LIMIT = 600;

struct HashRow {
    std::uint32_t tick = 0;
    ComponentValues hashes{};
    bool operator==(const HashRow&) const = default;
};

struct HashDetail {
    std::uint32_t tick = 0;
    ItemLists lists{};
    bool operator==(const HashDetail&) const = default;
};

// The history rule of rows and details alike: an entry not newer than the
// newest stored one is dropped; otherwise the oldest goes once 600 are
// stored, and the entry is appended. The histories stay in rising tick order.
template <class Entry>
void push_hash_history(std::deque<Entry>& history, Entry entry) {
    if (!history.empty() && history.back().tick >= entry.tick) return;
    if (history.size() >= HASH_HISTORY_LIMIT) history.pop_front();
    history.push_back(std::move(entry));
}

void record_hash_detail(std::deque<HashDetail>& details, std::uint32_t tick, ItemLists lists);
// The breakdown's seven lists in component order.
ItemLists item_lists(sim::ComponentBreakdown breakdown);

// "hash-history.txt": the header "# tick" and the seven names, then one line
// per row, oldest first: the tick and the seven hashes as 16 hex digits.
std::string append_hash_history(const std::deque<HashRow>& rows);
// The rows of a history text in text order. Only lines of exactly eight
// fields whose first is an unsigned 32-bit decimal count; a hash field that
// is not hexadecimal or overflows 64 bits reads as 0. At most 600 rows are
// kept, as no history holds more; later lines are not read.
std::vector<HashRow> parse_hash_history(std::string_view text);

// The FNV-1a fold of seven hashes that the peers exchange each tick.
std::uint64_t combined_hash(const ComponentValues& hashes);

struct DesyncResult {
    std::optional<std::uint64_t> item;  // the first differing item
    std::vector<std::uint64_t> local_items;
    std::vector<std::uint64_t> peer_items;
    std::size_t component = 0;  // 0..6
    ComponentValues local{};
    ComponentValues peer{};
    std::uint32_t tick = 0;
    bool operator==(const DesyncResult&) const = default;
};

// What a step asks the update to send: the local seven hashes of the tick
// (kind 0), or the local item list of one component (kind 1).
struct DesyncRequest {
    enum class Kind : std::uint8_t { Components = 0, Detail = 1 };
    Kind kind = Kind::Components;
    std::uint32_t tick = 0;
    ComponentValues hashes{};  // kind 0
    std::uint8_t component = 0;  // kind 1
    std::vector<std::uint64_t> items;  // kind 1
    bool operator==(const DesyncRequest&) const = default;
};

// What the peer sent, and from which slot.
struct PeerComponents {
    std::uint32_t tick = 0;
    ComponentValues hashes{};
    std::uint8_t slot = 0;
    bool operator==(const PeerComponents&) const = default;
};
struct PeerDetail {
    std::size_t component = 0;
    std::uint32_t tick = 0;
    std::vector<std::uint64_t> items;
    std::uint8_t slot = 0;
    bool operator==(const PeerDetail&) const = default;
};

struct ToldDesync {
    std::string notice;
    std::chrono::steady_clock::time_point at;
    bool operator==(const ToldDesync&) const = default;
};

// Reset to its empty state when a match starts; examines at most one desync
// per match (a later difference leaves `pending_tick` at the first).
struct DesyncCheck {
    std::optional<std::uint32_t> pending_tick;
    bool components_sent = false;
    bool detail_sent = false;
    std::optional<PeerComponents> peer_components;  // the first received
    std::optional<std::size_t> first_component;
    std::optional<PeerDetail> peer_detail;  // the first received
    std::deque<HashRow> rows;
    std::deque<HashDetail> details;
    std::optional<DesyncResult> result;

    // The update's share. The peer whose combined hash differed: only its
    // component and item messages are taken, so that with several peers an
    // agreeing one is never compared against.
    std::optional<std::uint8_t> peer_slot;
    // When the session said its resync could not repair the desync: the
    // report is filed from then on, or the wait ends 3 seconds later.
    std::optional<std::chrono::steady_clock::time_point> unrepaired_since;
    // A desync the player was told of: the notice the lobby return carries
    // and when it was told. The return waits until no peer is left in the
    // match or a while has passed, so that the peer, which files its own
    // report from this machine's answers, has them.
    std::optional<ToldDesync> told;
    // When the last state mismatch of the match was reported.
    std::optional<std::chrono::steady_clock::time_point> last_mismatch;
    bool operator==(const DesyncCheck&) const = default;
};

// One step of the exchange; the requests to send, often none.
std::vector<DesyncRequest> compare_peer_hashes(DesyncCheck& check);

// Sets the result unless one is set: the first index below the shorter
// list's length at which the lists differ, else that length when the
// lengths differ, else no item; no item without a component. A result
// without a component carries component 6.
void finish_desync(DesyncCheck& check, std::uint32_t tick, const ComponentValues& local, const ComponentValues& peer,
                   std::optional<std::size_t> component, std::vector<std::uint64_t> local_items,
                   std::vector<std::uint64_t> peer_items);

// "desync at tick {tick} — first diverging component {name}[, slot/item {item}]".
std::string desync_message(const DesyncResult& result);

}  // namespace gw::app

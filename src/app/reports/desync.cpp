/*
 * Finds the component, and within it the item, at which two peers' states part at one tick, and
 * turns hash histories into text and back. The update calls compare_peer_hashes repeatedly on one
 * DesyncCheck; each call goes as far as the stored rows, details and peer messages allow, and the
 * flags in the check let the next call resume there. Components must be settled before details,
 * because the first differing component selects which item list is exchanged. finish_desync ends
 * the walk by storing the result, which desync_message then puts into words.
 */
#include "app/reports/desync.hpp"

#include <algorithm>
#include <charconv>

#include <fmt/format.h>

namespace gw::app {
namespace {

constexpr std::size_t ROW_FIELDS = 1 + sim::COMPONENT_COUNT;
// A result whose seven components all agreed (only the fold differed) names the last one.
constexpr std::size_t FOLD_COMPONENT = sim::COMPONENT_COUNT - 1;

bool white(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The whole field as a number of the base, with one optional leading "+".
template <class T>
std::optional<T> field_number(std::string_view field, int base) {
    // std::from_chars accepts no leading "+", so one is taken off here. "+12" in base 10 gives 12,
    // while "+", "++12" and "-12" give nothing.
    if (field.starts_with('+')) field.remove_prefix(1);
    if (field.empty() || field.front() == '+' || field.front() == '-') return std::nullopt;
    T value = 0;
    const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value, base);
    // The number must fill the field: "0x1f" in base 16 stops after the 0 and is refused, as is a
    // value too large for T.
    if (error != std::errc() || end != field.data() + field.size()) return std::nullopt;
    return value;
}

// Up to `N + 1` fields of the line split at runs of white space; the count
// says whether the line had more than N.
template <std::size_t N>
std::size_t split_fields(std::string_view line, std::array<std::string_view, N>& fields) {
    std::size_t count = 0;
    std::size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && white(line[at])) ++at;
        if (at == line.size()) break;
        std::size_t end = at;
        while (end < line.size() && !white(line[end])) ++end;
        // One field too many ends the scan, and N + 1 can never equal N, so the caller's single
        // comparison refuses long and short lines alike. With fewer than N fields the rest of the
        // array keeps what an earlier line left, so check the count before reading it.
        if (count == N) return N + 1;
        fields[count++] = line.substr(at, end - at);
        at = end;
    }
    return count;
}

// Returns a pointer into the history, or null when the tick is not stored. It stays good only
// while that entry is in the deque: push_hash_history pops the oldest once the limit is reached,
// so don't keep it across a push.
template <class Entry>
const Entry* find_tick(const std::deque<Entry>& history, std::uint32_t tick) {
    // The newest entries are the likeliest.
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (it->tick == tick) return &*it;
    return nullptr;
}

bool peer_components_for(const DesyncCheck& c, std::uint32_t tick) {
    return c.peer_components && c.peer_components->tick == tick;
}

}  // namespace

void record_hash_detail(std::deque<HashDetail>& details, std::uint32_t tick, ItemLists lists) {
    push_hash_history(details, HashDetail{tick, std::move(lists)});
}

// The position in the returned array is the component number that first_component and
// DesyncRequest carry, so this order must match that of the hashes and of sim::COMPONENT_NAMES.
ItemLists item_lists(sim::ComponentBreakdown b) {
    return {std::move(b.frame_rng), std::move(b.bodies), std::move(b.vitals), std::move(b.combat),
            std::move(b.match),     std::move(b.bots),   std::move(b.world)};
}

std::string append_hash_history(const std::deque<HashRow>& rows) {
    std::string text = "# tick";
    for (const std::string_view name : sim::COMPONENT_NAMES) {
        text += ' ';
        text += name;
    }
    text += '\n';
    // An upper bound per row: up to 10 digits of tick with one byte to spare, a space and 16
    // digits for each hash, and the line feed. With seven components that is 11 + 119 + 1 = 131
    // bytes.
    text.reserve(text.size() + rows.size() * (11 + sim::COMPONENT_COUNT * 17 + 1));
    for (const HashRow& row : rows) {
        fmt::format_to(std::back_inserter(text), "{}", row.tick);
        for (const std::uint64_t h : row.hashes) fmt::format_to(std::back_inserter(text), " {:016x}", h);
        text += '\n';
    }
    return text;
}

std::vector<HashRow> parse_hash_history(std::string_view text) {
    std::vector<HashRow> rows;
    std::array<std::string_view, ROW_FIELDS> fields;
    while (!text.empty() && rows.size() < HASH_HISTORY_LIMIT) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (split_fields(line, fields) != ROW_FIELDS) continue;
        const std::optional<std::uint32_t> tick = field_number<std::uint32_t>(fields[0], 10);
        // The header line "# tick ..." also has eight fields, but "#" is not a number, so it is
        // dropped here if the count did not already do so.
        if (!tick) continue;
        HashRow row{*tick, {}};
        for (std::size_t c = 0; c < sim::COMPONENT_COUNT; ++c)
            row.hashes[c] = field_number<std::uint64_t>(fields[c + 1], 16).value_or(0);
        rows.push_back(row);
    }
    return rows;
}

std::uint64_t combined_hash(const ComponentValues& v) {
    return sim::ComponentHashes{v[0], v[1], v[2], v[3], v[4], v[5], v[6]}.combined();
}

// Each missing piece returns early with the requests gathered so far, and a later call tries
// again. When everything is at hand, one call can yield both requests and the result.
std::vector<DesyncRequest> compare_peer_hashes(DesyncCheck& c) {
    std::vector<DesyncRequest> requests;
    if (!c.pending_tick) return requests;
    const std::uint32_t tick = *c.pending_tick;
    if (!c.components_sent) {
        const HashRow* row = find_tick(c.rows, tick);
        if (!row) return requests;
        requests.push_back({DesyncRequest::Kind::Components, tick, row->hashes, 0, {}});
        // Set only once the row was found, so the request goes out one time, yet is not lost when
        // the row of the pending tick is not stored yet.
        c.components_sent = true;
        if (c.result) return requests;
    }
    if (!c.first_component) {
        const HashRow* row = find_tick(c.rows, tick);
        if (!row || !peer_components_for(c, tick)) return requests;
        const ComponentValues& peer = c.peer_components->hashes;
        const auto differs = std::ranges::mismatch(row->hashes, peer);
        // All seven hashes agree, so only the combined value differed. There is no item list to
        // ask for, and the result is set without a component.
        if (differs.in1 == row->hashes.end()) {
            finish_desync(c, tick, row->hashes, peer, std::nullopt, {}, {});
            return requests;
        }
        // The index of the first differing pair: hashes 1, 2, 3 against 1, 2, 9 in the first three
        // places give component 2. It is stored, so later calls keep to the same component.
        c.first_component = static_cast<std::size_t>(differs.in1 - row->hashes.begin());
    }
    const std::size_t component = *c.first_component;
    if (!c.detail_sent) {
        const HashDetail* detail = find_tick(c.details, tick);
        if (!detail) return requests;
        requests.push_back({DesyncRequest::Kind::Detail, tick, {}, static_cast<std::uint8_t>(component),
                            detail->lists[component]});
        c.detail_sent = true;
        if (c.result) return requests;
    }
    if (!c.result) {
        const HashRow* row = find_tick(c.rows, tick);
        if (!row || !peer_components_for(c, tick) || c.details.empty()) return requests;
        const HashDetail* detail = find_tick(c.details, tick);
        // The peer's list counts only if it is for the same component and tick; comparing lists of
        // two different components would name a meaningless item.
        if (!detail || !c.peer_detail || c.peer_detail->component != component || c.peer_detail->tick != tick)
            return requests;
        finish_desync(c, tick, row->hashes, c.peer_components->hashes, component, detail->lists[component],
                      c.peer_detail->items);
    }
    return requests;
}

void finish_desync(DesyncCheck& c, std::uint32_t tick, const ComponentValues& local, const ComponentValues& peer,
                   std::optional<std::size_t> component, std::vector<std::uint64_t> local_items,
                   std::vector<std::uint64_t> peer_items) {
    if (c.result) return;
    std::optional<std::uint64_t> item;
    if (component) {
        // Only the common length is compared, as std::mismatch would otherwise read past the end
        // of a shorter peer list. Local 5, 6, 7 against peer 5, 9 gives item 1; against peer 5, 6
        // it gives item 2, the first position only one side has.
        const std::size_t n = std::min(local_items.size(), peer_items.size());
        const auto differs = std::mismatch(local_items.begin(), local_items.begin() + static_cast<std::ptrdiff_t>(n),
                                           peer_items.begin());
        if (differs.first != local_items.begin() + static_cast<std::ptrdiff_t>(n))
            item = static_cast<std::uint64_t>(differs.first - local_items.begin());
        else if (local_items.size() != peer_items.size())
            item = n;
    }
    // Filled by position in the member order of DesyncResult. `local` and `peer` share a type, so
    // swapping them would still compile. The lists are moved only now, after the comparison above
    // has read them.
    c.result = DesyncResult{item,  std::move(local_items), std::move(peer_items), component.value_or(FOLD_COMPONENT),
                            local, peer,                   tick};
}

std::string desync_message(const DesyncResult& r) {
    // The component is always 0..6: the checker stores no other.
    const std::string_view name = sim::COMPONENT_NAMES.at(r.component);
    const std::string suffix = r.item ? fmt::format(", slot/item {}", *r.item) : std::string();
    return fmt::format("desync at tick {} \u2014 first diverging component {}{}", r.tick, name, suffix);
}

}  // namespace gw::app

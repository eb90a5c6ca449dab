// The desync checker by hand, without a network: the history rule of rows
// and item lists, the history text and its parser, the item rule, the
// exchange stage by stage and the desync message.
#include "app/reports/desync.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

namespace gw::app {
namespace desync_test {

// Each test sets up state by hand, calls one of the desync functions and compares whole results,
// so no socket or simulation is involved. Rows and item lists go into two histories keyed by tick.
// compare_peer_hashes works from a single DesyncCheck that holds those histories, the peer's
// answers and the flags for what was already sent. Its tests add one input at a time, because each
// call only goes as far as the present data allows. values(base) gives seven consecutive numbers,
// so rows built from two different bases differ in every component.
ComponentValues values(std::uint64_t base) { return {base, base + 1, base + 2, base + 3, base + 4, base + 5, base + 6}; }

TEST(HashHistory, KeepsTheFirstOfATickAndTheNewestSixHundredForRowsAndItemLists) {
    std::deque<HashRow> rows;
    std::deque<HashDetail> details;
    // Ticks 0 to 599 fill both histories exactly to their limit, so nothing has been removed
    // before the repeated ticks are tried.
    for (std::uint32_t t = 0; t < 600; ++t) {
        push_hash_history(rows, HashRow{t, values(t)});
        record_hash_detail(details, t, ItemLists{{{t}}});
    }
    // The same tick again and an older one are dropped: the first row of a tick stays.
    for (const std::uint32_t t : {599u, 12u}) {
        // The base 9999 occurs nowhere else, so a row for tick 599 that was overwritten instead of
        // dropped shows up in back().
        push_hash_history(rows, HashRow{t, values(9999)});
        record_hash_detail(details, t, ItemLists{{{9999}}});
    }
    ASSERT_EQ(rows.size(), 600u);
    EXPECT_EQ(rows.back(), (HashRow{599, values(599)}));
    EXPECT_EQ(details.back().lists[0], std::vector<std::uint64_t>{599});
    // The 601st removes the oldest: the histories start one tick later.
    push_hash_history(rows, HashRow{700, values(700)});
    // An item list with nothing in it still takes a place. The limit counts entries, not a span of
    // ticks: 700 follows 599, yet only tick 0 goes and the front is 1.
    record_hash_detail(details, 700, ItemLists{});
    ASSERT_EQ(rows.size(), 600u);
    ASSERT_EQ(details.size(), 600u);
    EXPECT_EQ(rows.front().tick, 1u);
    EXPECT_EQ(details.front().tick, 1u);
    EXPECT_EQ(rows.back().tick, 700u);
    EXPECT_EQ(details.back().tick, 700u);
}

constexpr std::string_view HEADER = "# tick frame_rng bodies vitals combat match bots world\n";

TEST(HashHistoryText, RendersTheHeaderAndOneLinePerRowAndParsesBack) {
    EXPECT_EQ(append_hash_history({}), HEADER);
    // The values cover zero, small numbers that need padding, letters and the full 64 bits. The
    // second tick is the largest a 32-bit number holds.
    const std::deque<HashRow> rows{{7, {0, 1, 0xABCDEF, ~0ull, 5, 6, 0x0123456789ABCDEFull}}, {4294967295u, values(0)}};
    const std::string text = append_hash_history(rows);
    // Ticks are written in decimal without padding, values as sixteen lowercase hex digits.
    EXPECT_EQ(text, std::string(HEADER) +
                        "7 0000000000000000 0000000000000001 0000000000abcdef ffffffffffffffff 0000000000000005 "
                        "0000000000000006 0123456789abcdef\n"
                        "4294967295 0000000000000000 0000000000000001 0000000000000002 0000000000000003 "
                        "0000000000000004 0000000000000005 0000000000000006\n");
    EXPECT_EQ(parse_hash_history(text), std::vector<HashRow>(rows.begin(), rows.end()));
    // Carriage returns before the line feeds change nothing.
    std::string crlf;
    for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    EXPECT_EQ(parse_hash_history(crlf), parse_hash_history(text));
}

// A bad tick or a wrong number of fields drops the whole line, while a bad value only turns into 0
// and its neighbours stay. So "12 zz 1 2 3 4 5 6" still gives a row, with 0 in the first
// component.
TEST(HashHistoryText, ReadsEachLineByTheFieldRules) {
    struct Row {
        const char* line;
        std::optional<HashRow> row;
    };
    const std::string zeros = " 0 0 0 0 0 0";
    // One leading plus is accepted for ticks and values; "++1", "-1", "0x1" and a lone "+" all
    // read as 0. Overflow is judged by value, not by digit count: sixteen zeros and a 1 give 1,
    // but a 1 followed by sixteen zeros needs 65 bits and gives 0.
    const Row rows[] = {
        {"12 zz 1 2 3 4 5 6", HashRow{12, {0, 1, 2, 3, 4, 5, 6}}},
        {"-12 1 1 2 3 4 5 6", std::nullopt},
        {"4294967296 1 1 2 3 4 5 6", std::nullopt},
        {"1x 1 1 2 3 4 5 6", std::nullopt},
        {"+12 +Ff 1 2 3 4 5 6", HashRow{12, {0xFF, 1, 2, 3, 4, 5, 6}}},
        {"3 10000000000000000 1 2 3 4 5 6", HashRow{3, {0, 1, 2, 3, 4, 5, 6}}},       // 17 significant digits
        {"3 00000000000000001 1 2 3 4 5 6", HashRow{3, {1, 1, 2, 3, 4, 5, 6}}},       // 17 digits, one significant
        {"3 ++1 -1 0x1 + 4 5 6", HashRow{3, {0, 0, 0, 0, 4, 5, 6}}},
        {"  5\t1   1 2 3 4 5 6  ", HashRow{5, {1, 1, 2, 3, 4, 5, 6}}},
        {"5 1 2 3 4 5 6", std::nullopt},      // seven fields
        {"5 1 2 3 4 5 6 7 8", std::nullopt},  // nine fields
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.line);
        const std::vector<HashRow> parsed = parse_hash_history(fmt::format("{}{}\n", HEADER, r.line));
        EXPECT_EQ(parsed, r.row ? std::vector<HashRow>{*r.row} : std::vector<HashRow>{});
    }
}

TEST(HashHistoryText, KeepsNoMoreRowsThanAHistoryHolds) {
    std::string text(HEADER);
    // The parser keeps the first 600 lines and ignores the rest, so the last tick is 599.
    // push_hash_history does the opposite and gives up its oldest row.
    for (int t = 0; t < 700; ++t) text += fmt::format("{} 1 2 3 4 5 6 7\n", t);
    const std::vector<HashRow> rows = parse_hash_history(text);
    ASSERT_EQ(rows.size(), HASH_HISTORY_LIMIT);
    EXPECT_EQ(rows.back().tick, 599u);
}

// The item is a position in the lists, not a value: {1, 2, 3} against {1, 9, 3} gives 1. If one
// list is the start of the other, it is the shorter length, here 3.
TEST(FinishDesync, NamesTheFirstDifferingItemOnce) {
    struct Row {
        const char* name;
        std::optional<std::size_t> component;
        std::vector<std::uint64_t> local, peer;
        std::optional<std::uint64_t> item;
        // Without a component the result stores 6, the last index.
        std::size_t stored_component;
    };
    const Row rows[] = {
        {"a longer peer list", 2, {1, 2, 3}, {1, 2, 3, 4}, 3, 2},
        {"a differing item", 1, {1, 2, 3}, {1, 9, 3}, 1, 1},
        {"equal lists", 0, {1, 2, 3}, {1, 2, 3}, std::nullopt, 0},
        {"no component", std::nullopt, {}, {}, std::nullopt, 6},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        DesyncCheck c;
        finish_desync(c, 40, values(1), values(2), r.component, r.local, r.peer);
        ASSERT_TRUE(c.result);
        EXPECT_EQ(*c.result, (DesyncResult{r.item, r.local, r.peer, r.stored_component, values(1), values(2), 40}));
        // A second result changes nothing.
        finish_desync(c, 41, values(3), values(3), 5, {7}, {8});
        EXPECT_EQ(c.result->tick, 40u);
    }
}

TEST(DesyncMessage, NamesTickComponentAndItem) {
    DesyncResult r;
    r.tick = 900;
    r.component = 1;
    r.item = 5;
    EXPECT_EQ(desync_message(r), "desync at tick 900 \u2014 first diverging component bodies, slot/item 5");
    // Without an item the comma and the slot part disappear too, leaving no empty field in the
    // text.
    r.item.reset();
    r.component = 6;
    EXPECT_EQ(desync_message(r), "desync at tick 900 \u2014 first diverging component world");
}

TEST(ComparePeerHashes, RunsTheExchangeStageByStage) {
    DesyncCheck c;
    EXPECT_TRUE(compare_peer_hashes(c).empty());  // nothing pending
    c.pending_tick = 20;
    // The local row of the tick is not there yet: nothing, and nothing marked sent.
    push_hash_history(c.rows, HashRow{19, values(0)});
    EXPECT_TRUE(compare_peer_hashes(c).empty());
    EXPECT_FALSE(c.components_sent);

    ComponentValues local = values(0);
    push_hash_history(c.rows, HashRow{20, local});
    // Only component 3 has items, so the detail request below can take its list from nowhere else.
    record_hash_detail(c.details, 20, ItemLists{{{1}, {}, {}, {10, 11, 12}, {}, {}, {}}});
    // A components request carries the seven local values and leaves the component at 0 and the
    // list empty; a detail request fills those two and leaves the values zero.
    EXPECT_EQ(compare_peer_hashes(c), (std::vector<DesyncRequest>{{DesyncRequest::Kind::Components, 20, local, 0, {}}}));
    EXPECT_TRUE(c.components_sent);
    EXPECT_TRUE(compare_peer_hashes(c).empty());  // waiting for the peer's components

    // The peer's components of another tick never match.
    c.peer_components = PeerComponents{19, values(7), 0};
    EXPECT_TRUE(compare_peer_hashes(c).empty());
    EXPECT_FALSE(c.first_component);

    ComponentValues peer = local;
    // Flipping the lowest bit turns 3 into 2 here and 5 into 4 below. With two components
    // differing, the lower index must win.
    peer[3] ^= 1;
    peer[5] ^= 1;
    c.peer_components = PeerComponents{20, peer, 0};
    EXPECT_EQ(compare_peer_hashes(c),
              (std::vector<DesyncRequest>{{DesyncRequest::Kind::Detail, 20, {}, 3, {10, 11, 12}}}));
    EXPECT_EQ(c.first_component, 3u);
    EXPECT_TRUE(c.detail_sent);
    EXPECT_FALSE(c.result);

    // The tick fits but the component does not. Accepting this list would end the exchange with
    // item 1, since 99 differs from 11.
    c.peer_detail = PeerDetail{2, 20, {10, 99}, 0};  // another component's list
    EXPECT_TRUE(compare_peer_hashes(c).empty());
    EXPECT_FALSE(c.result);
    c.peer_detail = PeerDetail{3, 20, {10, 11, 13}, 0};
    EXPECT_TRUE(compare_peer_hashes(c).empty());
    ASSERT_TRUE(c.result);
    // The lists first differ at position 2, 12 against 13.
    EXPECT_EQ(*c.result, (DesyncResult{2, {10, 11, 12}, {10, 11, 13}, 3, local, peer, 20}));
}

// When every component matches there is no list to ask for, so the result comes without a detail
// request and with 6 as the component.
TEST(ComparePeerHashes, AgreeingComponentsGiveTheFoldWithoutAnItem) {
    DesyncCheck c;
    c.pending_tick = 5;
    push_hash_history(c.rows, HashRow{5, values(3)});
    c.peer_components = PeerComponents{5, values(3), 1};
    EXPECT_EQ(compare_peer_hashes(c).size(), 1u);  // our components, then the result at once
    ASSERT_TRUE(c.result);
    EXPECT_EQ(*c.result, (DesyncResult{std::nullopt, {}, {}, 6, values(3), values(3), 5}));
    EXPECT_FALSE(c.detail_sent);
}

}  // namespace desync_test
}  // namespace gw::app

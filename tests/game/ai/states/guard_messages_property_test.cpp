#include <gtest/gtest.h>

#include "support/game/ai/states/calm_kit.hpp"
#include "support/game/ai/states/message_driver.hpp"
#include "support/game/tick/tick_kit.hpp"

namespace gw::ai {
namespace {

constexpr std::size_t DISPATCHES = 1'000'000;

TEST(GuardMessages, RandomMessagesToTableStatesStayWithinTheTableAndTheChangeBound) {
    auto level = test::empty_level_refs();
    test::CalmLevel tables;
    tables.tables = test::anim_tables_with({0x0A, 0x19, 0x21, 0x22, 0x24, 0x37, 0x61, 0x67, 0x6B, 0x72});
    tables.nav = test::row_graph(8);
    tables.rows = test::type_rows({{4, 0x04}, {2, 0x07}});
    tables.wire(level->refs);
    const std::size_t cases = DISPATCHES;
    constexpr std::size_t BYTES_PER_CASE = 40;  // more than a case reads
    Rng bytes_rng = Rng::for_level(2026);
    std::vector<std::uint8_t> bytes(BYTES_PER_CASE);
    std::uint64_t dispatches = 0;
    int most = 0;
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < cases; ++i) {
        for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(bytes_rng.below_int(256));
        // One case per call: the driver reads fewer bytes than given and stops at their end.
        const test::MessageDriveReport r = test::drive_guard_messages(std::span(bytes).first(32), level->refs);
        dispatches += r.dispatches;
        most = std::max(most, r.most_changes);
        faults.insert(faults.end(), r.faults.begin(), r.faults.end());
        if (faults.size() > 20) break;
    }
    EXPECT_GE(dispatches, cases);
    EXPECT_LE(most, 17);
    EXPECT_TRUE(faults.empty()) << faults.front();
}

// The fuzz target's set-up: a level whose tables are all empty.
TEST(GuardMessages, ALevelWithoutTablesTakesEveryMessageToo) {
    const test::BareLevel bare;
    Rng bytes_rng = Rng::for_level(7);
    std::vector<std::uint8_t> bytes(32 * 4000);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(bytes_rng.below_int(256));
    const test::MessageDriveReport r = test::drive_guard_messages(bytes, bare.refs);
    EXPECT_GT(r.dispatches, 3000u);
    EXPECT_TRUE(r.faults.empty()) << r.faults.front();
}

// No navigation network and no animation tables at all: routes answer "no
// route" and animation requests ask for nothing, in every state.
TEST(GuardMessages, ALevelWithoutANetworkOrAnimationsTakesEveryMessage) {
    test::BareLevel bare;
    bare.refs.nav = nullptr;
    bare.refs.anim_tables = nullptr;
    Rng bytes_rng = Rng::for_level(8);
    std::vector<std::uint8_t> bytes(32 * 4000);
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(bytes_rng.below_int(256));
    const test::MessageDriveReport r = test::drive_guard_messages(bytes, bare.refs);
    EXPECT_GT(r.dispatches, 3000u);
    EXPECT_TRUE(r.faults.empty()) << r.faults.front();
}

}  // namespace
}  // namespace gw::ai

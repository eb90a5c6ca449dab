/*
 * Checks that reserving a large table calls the installed advice function once with the table's
 * whole block, and makes no call when none is installed or nothing was reserved.
 */
#include "core/page_advice.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace gw {
namespace {

struct Advised {
    const void* data = nullptr;
    std::size_t bytes = 0;
    int calls = 0;
};
// The advice is a plain function with no context argument, so what it sees has to be kept in a
// global.
Advised advised;

void record(void* data, std::size_t bytes) noexcept {
    advised.data = data;
    advised.bytes = bytes;
    ++advised.calls;
}

TEST(PageAdvice, TheInstalledAdviceSeesEachReservedTableWhole) {
    advised = {};
    std::vector<std::uint32_t> before;
    reserve_large_table(before, 1000);  // nothing installed yet: no call, the room is still made
    EXPECT_EQ(advised.calls, 0);
    EXPECT_GE(before.capacity(), 1000u);

    set_large_table_advice(&record);
    std::vector<std::uint32_t> table;
    reserve_large_table(table, 1000);
    EXPECT_EQ(advised.calls, 1);
    EXPECT_EQ(advised.data, table.data());
    // The size follows the capacity, which may be larger than the 1000 elements asked for.
    EXPECT_EQ(advised.bytes, table.capacity() * sizeof(std::uint32_t));
    std::vector<std::uint32_t> none;
    reserve_large_table(none, 0);  // no block, no advice
    EXPECT_EQ(advised.calls, 1);

    set_large_table_advice(nullptr);
    std::vector<std::uint32_t> after;
    reserve_large_table(after, 1000);
    EXPECT_EQ(advised.calls, 1);
}

}  // namespace
}  // namespace gw

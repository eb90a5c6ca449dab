// Borrows of a shared value: shared ones side by side, an exclusive one
// alone, and a conflicting borrow stops the process naming both places.
#include "core/borrow_cell.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace gw {
namespace {

using Cell = BorrowCell<std::string>;

// The cell takes over the string through the unique_ptr, so the borrows are the way to reach it
// afterwards.
Cell cell_of(const char* text) { return Cell(std::make_unique<std::string>(text)); }

TEST(BorrowCell, SharedBorrowsTogetherThenOneExclusive) {
    Cell c = cell_of("lobby");
    {
        const auto a = c.borrow();
        const auto b = c.borrow();
        EXPECT_EQ(*a, "lobby");
        EXPECT_EQ(b->size(), 5u);
        // True while at least one guard lives. Both are released at the closing brace, and the
        // check after it needs the count to be back at zero.
        EXPECT_TRUE(c.borrowed());
    }
    EXPECT_FALSE(c.borrowed());
    {
        const auto w = c.borrow_mut();
        *w = "match";
    }
    EXPECT_FALSE(c.borrowed());
    // The temporary guard lasts until the end of this statement, long enough for the comparison.
    EXPECT_EQ(*c.borrow(), "match");
}

TEST(BorrowCellDeathTest, AConflictingBorrowNamesBothPlaces) {
    // This style starts the test program anew for each death test instead of just forking it,
    // which holds up when other threads are running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* name;
        void (*run)(Cell&);
        // A regular expression; the line numbers are matched as digits, so the test survives moved
        // lines.
        const char* message;
    };
    const Row rows[] = {
        {"exclusive over shared",
         [](Cell& c) {
             // The guard needs a name: an unnamed one would be gone before the next line and no
             // conflict would arise.
             const auto r = c.borrow();
             const auto w = c.borrow_mut();
         },
         "borrow conflict: exclusive borrow at .*borrow_cell_test.cpp:[0-9]+ while the shared borrow from "
         ".*borrow_cell_test.cpp:[0-9]+ is held"},
        {"shared over exclusive",
         [](Cell& c) {
             const auto w = c.borrow_mut();
             const auto r = c.borrow();
         },
         "borrow conflict: shared borrow at .*borrow_cell_test.cpp:[0-9]+ while the exclusive borrow from "
         ".*borrow_cell_test.cpp:[0-9]+ is held"},
        {"exclusive twice",
         [](Cell& c) {
             const auto w = c.borrow_mut();
             const auto v = c.borrow_mut();
         },
         "borrow conflict: exclusive borrow at .* while the exclusive borrow from .* is held"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Cell c = cell_of("x");
        // The statement runs in a child process, so the borrows do not touch this process's cell.
        EXPECT_DEATH(row.run(c), row.message);
    }
}

}  // namespace
}  // namespace gw

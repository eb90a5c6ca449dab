// Advice on how the system should map the large tables a level builds once
// (the collision world's triangles, nodes and grid). Such a table is written
// page by page right after it is reserved; where the system maps each large
// block afresh, every first write of a small page is a fault, and at a
// million triangles those faults are a large share of the build. The program
// installs a way to ask for large pages at start-up; without one the advice
// does nothing. Advice never changes a table's contents, only its mapping.
#pragma once

#include <cstddef>
#include <vector>

namespace gw {

// Called with a block that is about to be written from start to end. It may
// not touch the block's bytes, and it must not fail.
using LargeTableAdvice = void (*)(void* data, std::size_t bytes) noexcept;

// Installs the advice for the rest of the process (null removes it).
void set_large_table_advice(LargeTableAdvice advice) noexcept;

// Passes the block to the installed advice, if any.
void advise_large_table(void* data, std::size_t bytes) noexcept;

// Reserves room for `count` elements and advises the block: to be used on an
// empty vector that is then filled to about that size.
template <class T>
void reserve_large_table(std::vector<T>& table, std::size_t count) {
    table.reserve(count);
    if (table.capacity() != 0) advise_large_table(table.data(), table.capacity() * sizeof(T));
}

}  // namespace gw

// Lists that are usually short: an empty one allocates nothing, the first
// element brings room for four, and growth after that is the vector's own.
// The small lists of the frame update (script entries, panel pairs, labels,
// targets) are built this way, so a frame that finds nothing costs no
// allocation and a typical handful costs one.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

namespace gw {

inline constexpr std::size_t SHORT_LIST_FIRST_ROOM = 4;

template <class T, class... Args>
T& short_list_push(std::vector<T>& list, Args&&... args) {
    if (list.capacity() == 0) list.reserve(SHORT_LIST_FIRST_ROOM);
    return list.emplace_back(std::forward<Args>(args)...);
}

}  // namespace gw

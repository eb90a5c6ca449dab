// Every allocation of the process counted, in builds with a sanitizer: its
// allocator reports each one to a hook. Elsewhere nothing is counted, and the
// tests that need the count skip.
//
//   if (!test::count_allocations()) GTEST_SKIP() << "...";
//   const std::uint64_t before = test::allocations_so_far();
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define GW_COUNTS_ALLOCATIONS 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define GW_COUNTS_ALLOCATIONS 1
#endif
#endif

#ifdef GW_COUNTS_ALLOCATIONS
// The sanitizers' allocator interface (not every compiler ships its header).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace gw::test {

inline std::atomic<std::uint64_t>& allocation_counter() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

// Starts counting, once per process (the allocator keeps a handful of hooks
// and never drops one); false where allocations cannot be counted.
inline bool count_allocations() {
#ifdef GW_COUNTS_ALLOCATIONS
    static const bool hooked =
        __sanitizer_install_malloc_and_free_hooks(
            [](const volatile void*, std::size_t) { allocation_counter().fetch_add(1, std::memory_order_relaxed); },
            [](const volatile void*) {}) != 0;
    return hooked;
#else
    return false;
#endif
}

inline std::uint64_t allocations_so_far() { return allocation_counter().load(); }

}  // namespace gw::test

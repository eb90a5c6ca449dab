#include "platform/memory.hpp"

#include <sys/mman.h>

#include <cstdint>

namespace gw::platform {

void advise_large_pages(void* data, std::size_t bytes) noexcept {
#if defined(MADV_HUGEPAGE)
    // The system's transparent large pages are 2 MiB on the processors the
    // program runs on; a block is advised from its first such boundary to
    // its last.
    constexpr std::uintptr_t LARGE_PAGE = std::uintptr_t{1} << 21;
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    if (data == nullptr || bytes < LARGE_PAGE || begin > UINTPTR_MAX - bytes) return;
    const std::uintptr_t first = (begin + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const std::uintptr_t last = (begin + bytes) & ~(LARGE_PAGE - 1);
    if (first >= last) return;
    // Advice only: a system that refuses it maps the block as before.
    (void)madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
#else
    (void)data;
    (void)bytes;
#endif
}

}  // namespace gw::platform

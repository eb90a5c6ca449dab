#include "core/page_advice.hpp"

#include <atomic>

namespace gw {

namespace {
// Installed once at start-up and read by whichever thread builds a level.
std::atomic<LargeTableAdvice> installed{nullptr};
}  // namespace

void set_large_table_advice(LargeTableAdvice advice) noexcept { installed.store(advice, std::memory_order_release); }

void advise_large_table(void* data, std::size_t bytes) noexcept {
    if (const LargeTableAdvice advice = installed.load(std::memory_order_acquire)) advice(data, bytes);
}

}  // namespace gw

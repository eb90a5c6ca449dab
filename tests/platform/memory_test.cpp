#include "platform/memory.hpp"

#include <cstdint>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

namespace gw::platform {
namespace {

// Advice is only advice: whatever block it is given, large or small, aligned
// or not, the bytes already written stay and the rest can still be written.
TEST(LargePages, AdviceKeepsEveryByteOfTheBlock) {
    constexpr std::size_t MIB = std::size_t{1} << 20;
    for (const std::size_t bytes : {std::size_t{0}, std::size_t{100}, 2 * MIB - 1, 2 * MIB, 9 * MIB + 123}) {
        for (const std::size_t offset : {std::size_t{0}, std::size_t{3}}) {
            SCOPED_TRACE(testing::Message() << bytes << " bytes at offset " << offset);
            const std::unique_ptr<unsigned char, decltype(&std::free)> block(
                static_cast<unsigned char*>(std::malloc(bytes + offset + 1)), &std::free);
            ASSERT_NE(block, nullptr);
            unsigned char* const data = block.get() + offset;
            const std::size_t half = bytes / 2;
            for (std::size_t i = 0; i < half; ++i) data[i] = static_cast<unsigned char>(i * 7 + 1);
            advise_large_pages(data, bytes);
            for (std::size_t i = half; i < bytes; ++i) data[i] = static_cast<unsigned char>(i * 7 + 1);
            std::size_t wrong = 0;
            for (std::size_t i = 0; i < bytes; ++i) wrong += data[i] != static_cast<unsigned char>(i * 7 + 1);
            EXPECT_EQ(wrong, 0u);
        }
    }
    advise_large_pages(nullptr, 4 * MIB);  // no block: nothing to advise
}

}  // namespace
}  // namespace gw::platform

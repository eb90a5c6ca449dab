// A 64-bit fingerprint of a level's start record, taken right after the
// hand-over for the run's state object.
#pragma once

#include <cstdint>
#include <span>

namespace gw::script {

// The fields of one 48-byte entry that the fingerprint reads.
struct StartEntry {
    std::uint32_t w0 = 0;
    std::int32_t w1 = 0, w2 = 0, w3 = 0, w4 = 0;
    std::uint8_t b0 = 0, b1 = 0;
};

// The record's tagged value: form 0, form 1 (contents not hashed) or form 2
// carrying `value`.
struct StartTag {
    std::uint32_t form = 0;
    std::uint32_t value = 0;
};

std::uint64_t start_fingerprint(std::span<const StartEntry> entries, const StartTag& tag);

}  // namespace gw::script

/*
 * Folds each entry's seven fields, in span order, and then one tag word into a running 64-bit
 * hash, so the order of entries and steps is part of the result.
 */
#include "game/mission/start_fingerprint.hpp"

#include <bit>

namespace gw::script {
namespace {

std::uint64_t step(std::uint64_t h, std::uint64_t v) { return std::rotl((h ^ v) * 0x100000001b3ull, 7); }
// Signed words feed their 64-bit sign extension.
std::uint64_t widen(std::int32_t v) { return static_cast<std::uint64_t>(static_cast<std::int64_t>(v)); }

}  // namespace

std::uint64_t start_fingerprint(std::span<const StartEntry> entries, const StartTag& tag) {
    std::uint64_t h = 0xcbf29ce484222325ull;
    for (const StartEntry& e : entries) {
        h = step(h, e.b0);
        h = step(h, e.b1);
        h = step(h, e.w0);
        h = step(h, widen(e.w1));
        h = step(h, widen(e.w2));
        h = step(h, widen(e.w3));
        h = step(h, widen(e.w4));
    }
    const std::uint64_t v = tag.form == 0 ? 0 : tag.form == 1 ? 1 : tag.value;
    // With no entries this is the one step taken, applied to the start value.
    return step(h, v);
}

}  // namespace gw::script

#include <string_view>

#include "seeds/seeds.hpp"

namespace {

std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// "match-log.bin" of `rows` ticks from tick 600: the header, then 448 bytes a
// row (any 28 bytes are an input record).
std::vector<std::uint8_t> match_log(std::uint8_t rows) {
    std::vector<std::uint8_t> out{0x58, 0x02, 0, 0, rows, 0, 0, 0};
    for (std::size_t i = 0; i < std::size_t{rows} * 16 * 28; ++i) out.push_back(static_cast<std::uint8_t>(i * 7));
    return out;
}

}  // namespace

GW_SEEDS(match_log) { return {{"empty", match_log(0)}, {"two_rows", match_log(2)}}; }

GW_SEEDS(hash_history) {
    return {{"history", text_bytes("# tick frame_rng bodies vitals combat match bots world\n"
                                   "599 0000000000000001 00000000000000ab 0000000000000000 ffffffffffffffff "
                                   "0123456789abcdef 0000000000000005 0000000000000006\n"
                                   "600 1 2 3 4 5 6 7\r\n+7 +fF zz 10000000000000000 0 0 0 0\n")}};
}

#include <string_view>

#include "net/input_record.hpp"
#include "seeds/seeds.hpp"

namespace {

std::vector<std::uint8_t> text_bytes(std::string_view text) { return {text.begin(), text.end()}; }

// "match-log.bin" of `rows` ticks from tick 600, written field by field.
std::vector<std::uint8_t> match_log(std::uint32_t rows) {
    std::vector<std::uint8_t> out{0x58, 0x02, 0, 0, static_cast<std::uint8_t>(rows), 0, 0, 0};
    for (std::uint32_t t = 0; t < rows; ++t) {
        for (std::size_t s = 0; s < gw::net::SLOT_COUNT; ++s) {
            gw::net::InputRecord r;
            r.analog[0] = static_cast<float>(t);
            r.word_a = static_cast<std::uint16_t>(s);
            r.buttons[s % 8] = true;
            const std::size_t at = out.size();
            out.resize(at + gw::net::INPUT_RECORD_SIZE);
            r.encode(out, at);
        }
    }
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

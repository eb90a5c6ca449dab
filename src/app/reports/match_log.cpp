/*
 * Writes and reads the match log as one flat buffer. Both directions walk the rows and their
 * records in the same order with an offset that grows by INPUT_RECORD_SIZE.
 */
#include "app/reports/match_log.hpp"

#include "core/buf.hpp"

namespace gw::app {

std::vector<std::uint8_t> encode_match_log(std::uint32_t first_tick, std::span<const net::TickRow> rows) {
    // The full size is set up front because records are encoded in place: two rows take 8 + 2 *
    // 448 = 904 bytes.
    std::vector<std::uint8_t> out(MATCH_LOG_HEADER + MATCH_LOG_ROW * rows.size());
    const auto count = static_cast<std::uint32_t>(rows.size());
    for (std::size_t i = 0; i < 4; ++i) {
        out[i] = static_cast<std::uint8_t>(first_tick >> (8 * i));
        out[4 + i] = static_cast<std::uint8_t>(count >> (8 * i));
    }
    std::size_t at = MATCH_LOG_HEADER;
    for (const net::TickRow& row : rows) {
        for (const net::InputRecord& record : row) {
            record.encode(out, at);
            at += net::INPUT_RECORD_SIZE;
        }
    }
    return out;
}

// The row count is compared with a quotient, so no product can overflow: 904 bytes hold (904 - 8)
// / 448 = 2 rows, and a count of 3 is refused.
std::expected<MatchLog, std::string> read_match_log(std::span<const std::uint8_t> bytes) {
    const auto truncated = [] { return std::unexpected(std::string(MATCH_LOG_TRUNCATED)); };
    if (bytes.size() < MATCH_LOG_HEADER) return truncated();
    MatchLog log{le32(bytes.data()), {}};
    const std::uint32_t count = le32(bytes.data() + 4);
    // The count comes from the file: it must fit the bytes before room is made for it.
    if (count > (bytes.size() - MATCH_LOG_HEADER) / MATCH_LOG_ROW) return truncated();
    log.rows.resize(count);
    std::size_t at = MATCH_LOG_HEADER;
    for (net::TickRow& row : log.rows) {
        for (net::InputRecord& record : row) {
            std::optional<net::InputRecord> read = net::InputRecord::decode(bytes, at);
            // A record that decode refuses is reported as truncated too.
            if (!read) return truncated();
            record = *read;
            at += net::INPUT_RECORD_SIZE;
        }
    }
    return log;
}

}  // namespace gw::app

// The level's 256 trigger channels: the one link between triggers, doors,
// props, scripts, missions and guards. Producers set a channel; whoever watches
// it sees the change on its next step.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

namespace gw {

// One set of a channel, packed in a 64-bit word: frame in bits 0-31, channel in
// 32-39, value in 40-47, script flag in 48-55.
struct ChannelChange {
    std::uint64_t word = 0;

    static ChannelChange make(std::uint32_t frame, std::uint8_t channel, std::uint8_t value) {
        return {std::uint64_t{frame} | std::uint64_t{channel} << 32 | std::uint64_t{value} << 40};
    }
    std::uint32_t frame() const { return static_cast<std::uint32_t>(word); }
    std::uint8_t channel() const { return static_cast<std::uint8_t>(word >> 32); }
    std::uint8_t value() const { return static_cast<std::uint8_t>(word >> 40); }
    std::uint8_t script() const { return static_cast<std::uint8_t>(word >> 48); }
    bool operator==(const ChannelChange&) const = default;
};

// The diagnostic logs of a set; the process's values come from GW_CHWATCH and
// GW_LEVELLOG, each read once.
struct ChannelLogs {
    std::optional<std::uint32_t> watched;  // the channel GW_CHWATCH names
    bool level_log = false;                // GW_LEVELLOG is "1"

    static const ChannelLogs& process();
};

// GW_CHWATCH's value as a channel: every leading "0x" stripped, then a
// hexadecimal u32 with an optional leading "+". None when it does not parse.
std::optional<std::uint32_t> parse_channel_watch(std::string_view text);

struct Channels {
    static constexpr std::size_t COUNT = 256;

    std::vector<std::uint8_t> values = std::vector<std::uint8_t>(COUNT, 0);
    std::vector<std::uint32_t> set_frames = std::vector<std::uint32_t>(COUNT, 0);
    std::optional<std::vector<ChannelChange>> history;  // absent unless a caller asks for it
    std::set<std::uint8_t> script_written;

    // Channel numbers above 255 are ignored. Logs to the standard error stream
    // as the process's switches say.
    void set(std::uint32_t channel, std::uint8_t value, std::uint32_t frame) {
        set(channel, value, frame, ChannelLogs::process(), stderr);
    }
    // The same with the logs given and written to `log`.
    void set(std::uint32_t channel, std::uint8_t value, std::uint32_t frame, const ChannelLogs& logs, std::FILE* log);

    // The value of channel n; a number outside 0-255 reads as clear.
    std::uint8_t value(std::uint32_t n) const { return n < values.size() ? values[n] : 0; }
    bool is_set(std::uint32_t n) const { return value(n) != 0; }
};

}  // namespace gw

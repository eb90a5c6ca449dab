/*
 * Stores channel values and writes the diagnostic lines about them. The log switches are parsed
 * once into a shared ChannelLogs, and set checks each change against them before it stores the new
 * value.
 */
#include "core/channels.hpp"

#include <fmt/format.h>

#include "core/switches.hpp"

namespace gw {

std::optional<std::uint32_t> parse_channel_watch(std::string_view text) {
    while (text.starts_with("0x")) text.remove_prefix(2);
    // One plus is taken, and only after the prefixes: "0x+1f" gives 0x1f, while "+0x1f" fails at
    // the x.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        int digit = 0;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return std::nullopt;
        // Leading zeros are free; anything past 32 significant bits is not a channel.
        value = value << 4 | static_cast<std::uint64_t>(digit);
        // Checked after every digit, so the next shift by four cannot overflow 64 bits.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

const ChannelLogs& ChannelLogs::process() {
    static const ChannelLogs logs = [] {
        ChannelLogs l;
        if (const auto watch = switch_text("GW_CHWATCH")) l.watched = parse_channel_watch(*watch);
        const auto level = switch_text("GW_LEVELLOG");
        l.level_log = level && *level == "1";
        return l;
    }();
    return logs;
}

void Channels::set(std::uint32_t channel, std::uint8_t value, std::uint32_t frame, const ChannelLogs& logs,
                   std::FILE* log) {
    // A watched number above 255 parses but never matches, since such sets end here.
    if (channel > 255) return;
    if (logs.watched && *logs.watched == channel) {
        // The standard library of this toolchain has no stack trace; the
        // caller's return address is what the line can name.
        const std::string backtrace = fmt::format("    at {}", fmt::ptr(__builtin_return_address(0)));
        fmt::print(log, "[chwatch] frame {} set ch 0x{:02x} = {} from\n{}\n", frame, channel, value, backtrace);
    }
    // Clearing a channel keeps the frame of its last nonzero set.
    if (value != 0) set_frames[channel] = frame;
    if (history) history->push_back(ChannelChange::make(frame, static_cast<std::uint8_t>(channel), value));
    // Must run before the store below, as it needs the old value: 0 to 5 is logged, 5 to 7 is not.
    if (value != 0 && logs.level_log && values[channel] == 0)
        fmt::print(log, "[levellog] frame {} channel 0x{:02x} = {}\n", frame, channel, value);
    values[channel] = value;
}

}  // namespace gw

/*
 * Checks how setting a channel updates its value and the frame it was set in, adds to an optional
 * history and writes to two logs. Each call brings its own log choices and output stream, so the
 * tests pass a temporary file and compare its text. The level log reports a clear channel becoming
 * set, while the watch log reports every set of one chosen channel. The last test covers the text
 * form in which that channel is given.
 */
#include "core/channels.hpp"

#include <cstdio>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace gw {
namespace {

// Everything written to a temporary stream, read back.
class Captured {
public:
    Captured() : file_(std::tmpfile()) {}
    ~Captured() { std::fclose(file_); }
    // A copy would close the same stream a second time in its destructor.
    Captured(const Captured&) = delete;
    Captured& operator=(const Captured&) = delete;
    std::FILE* file() { return file_; }
    std::string text() {
        std::fflush(file_);
        std::rewind(file_);
        std::string out;
        // The character is kept as an int so that EOF stays distinct from a byte of 0xFF.
        for (int c; (c = std::fgetc(file_)) != EOF;) out.push_back(static_cast<char>(c));
        // Back to the end, so that later writes append; C also requires a repositioning between
        // reading and writing on one stream.
        std::fseek(file_, 0, SEEK_END);
        return out;
    }

private:
    std::FILE* file_;
};

TEST(Channels, StoreValuesAndSetFramesAndIgnoreNumbersAbove255) {
    Channels ch;
    for (std::uint32_t n = 0; n < 256; ++n) {
        EXPECT_EQ(ch.value(n), 0);
        EXPECT_EQ(ch.set_frames[n], 0u);
    }
    // The history is optional and records once it exists, so the changes below are the first in
    // it.
    ch.history.emplace();
    Captured log;
    const ChannelLogs watching_256{256, true};
    ch.set(7, 1, 100, watching_256, log.file());
    ch.set(7, 0, 105, watching_256, log.file());
    EXPECT_EQ(ch.value(7), 0);
    // Clearing the channel in frame 105 leaves the frame of its last set, 100, in place.
    EXPECT_EQ(ch.set_frames[7], 100u);
    ch.set(8, 3, 110, {}, log.file());
    EXPECT_TRUE(ch.is_set(8));
    EXPECT_EQ(ch.value(8), 3);
    ch.set(256, 1, 120, watching_256, log.file());
    ch.set(300, 1, 120, watching_256, log.file());
    EXPECT_EQ(ch.value(256), 0);
    EXPECT_EQ(ch.value(0xFFFFFFFFu), 0);
    EXPECT_EQ(ch.values.size(), 256u);
    // Only the clear channel 7 becoming set speaks, and only in the level log.
    EXPECT_EQ(log.text(), "[levellog] frame 100 channel 0x07 = 1\n");
    // Five calls but three entries: the ones for 256 and 300 are dropped before the history too.
    ASSERT_EQ(ch.history->size(), 3u);
    EXPECT_EQ((*ch.history)[0], ChannelChange::make(100, 7, 1));
    // The low 32 bits hold the frame, 105 = 0x69, and the channel 7 sits above them. The value 0
    // adds no bits.
    EXPECT_EQ((*ch.history)[1].word, 0x0000'0007'0000'0069u);
    EXPECT_EQ((*ch.history)[2].value(), 3);
    EXPECT_EQ((*ch.history)[2].frame(), 110u);
}

TEST(Channels, WriteTheLevelLogAndTheWatchLog) {
    Channels ch;
    Captured level;
    const ChannelLogs level_log{std::nullopt, true};
    ch.set(45, 1, 12, level_log, level.file());
    ch.set(45, 1, 13, level_log, level.file());
    ch.set(45, 0, 14, level_log, level.file());
    ch.set(5, 2, 15, level_log, level.file());
    // Setting a set channel again in frame 13 and clearing it in frame 14 both stay silent.
    EXPECT_EQ(level.text(), "[levellog] frame 12 channel 0x2d = 1\n[levellog] frame 15 channel 0x05 = 2\n");

    Captured watch;
    const ChannelLogs watching{45, false};
    ch.set(45, 1, 20, watching, watch.file());
    ch.set(45, 1, 21, watching, watch.file());
    ch.set(45, 0, 22, watching, watch.file());
    ch.set(46, 1, 23, watching, watch.file());
    const std::string text = watch.text();
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = text.find("[chwatch] frame ", at)) != std::string::npos; ++at) ++lines;
    // The repeat in frame 21 and the clear in frame 22 count here, unlike in the level log;
    // channel 46 is not watched.
    EXPECT_EQ(lines, 3u);
    EXPECT_TRUE(text.starts_with("[chwatch] frame 20 set ch 0x2d = 1 from\n")) << text;
    EXPECT_NE(text.find("[chwatch] frame 22 set ch 0x2d = 0 from\n"), std::string::npos);
}

TEST(Channels, ParseTheWatchedChannel) {
    struct Row {
        const char* text;
        std::optional<std::uint32_t> channel;
    };
    // Hexadecimal without regard to a leading 0x, even a doubled one, but with a lower-case x
    // only. A plus sign may follow the prefix, so 0x+2d is 45. Leading zeros do not count toward
    // the size, while 100000000 is 2 to the power of 32 and no longer fits. At least one digit is
    // needed.
    const Row rows[] = {
        {"1f", 31},
        {"0x1f", 31},
        {"0x0x1f", 31},
        {"+1f", 31},
        {"0000000001f", 31},
        {"0X1F", std::nullopt},
        {"0x", std::nullopt},
        {"", std::nullopt},
        {"-1", std::nullopt},
        {"1 f", std::nullopt},
        {"100000000", std::nullopt},
        {"ffffffff", 0xFFFFFFFFu},
        {"0x+2d", 45},
        {"+", std::nullopt},
    };
    for (const Row& row : rows) EXPECT_EQ(parse_channel_watch(row.text), row.channel) << row.text;
}

}  // namespace
}  // namespace gw

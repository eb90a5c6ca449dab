// The replay file: the encoder against the layout written out by hand, the
// reader's round trips and refusals, the two mappings between the step's
// input and a record, and the file operations with their error texts.
#include "app/reports/replay.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "app/load/loaded_level.hpp"
#include "core/error.hpp"
#include "platform/file.hpp"
#include "support/app/replay_kit.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace replay_test {

// Headers built by the test kit go through encode_replay and read_replay and are compared as whole
// values, so a field lost on the way fails the comparison. test::ReplayFile lays out the same
// header apart from the encoder, in a chosen version and with a record count that may be
// overstated, which supplies the version 1 and damaged inputs. The mapping tests pair
// tick_input_from with replay_tick_from, and the file tests run write_replay_file and open_replay
// inside a temporary folder. The tests share no state and may run in any order.
TEST(ReplayFile, TheEncoderWritesTheLayoutAndTheReaderGivesTheHeaderBack) {
    const ReplayHeader h = test::full_replay_header(70);
    const std::vector<std::uint8_t> bytes = encode_replay(h);
    // A round trip alone would still pass if encoder and reader made the same mistake, so the
    // bytes are first held against an independent writer.
    EXPECT_EQ(bytes, (test::ReplayFile{h, std::nullopt}.bytes(3)));
    const std::expected<ReplayHeader, Error> back = read_replay(bytes);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_EQ(*back, h);

    // Bytes after the last record are ignored.
    std::vector<std::uint8_t> longer = bytes;
    longer.insert(longer.end(), {1, 2, 3});
    EXPECT_EQ(read_replay(longer), h);
}

TEST(ReplayFile, TheEdgesOfTheLayout) {
    // No ticks, no scenario: 56 bytes beside the two texts.
    ReplayHeader bare = test::full_replay_header(0);
    bare.flags = 0;
    bare.scenario.reset();
    const std::vector<std::uint8_t> bare_bytes = encode_replay(bare);
    // The 56 bytes are 12 of magic, version and flags, three length bytes for the texts, and 41
    // that follow the texts and end with the record count.
    EXPECT_EQ(bare_bytes.size(), 56 + bare.level.size() + bare.build_id.size());
    EXPECT_EQ(read_replay(bare_bytes), bare);

    // A level name of 300 bytes keeps its first 255.
    ReplayHeader longname = bare;
    // A text's length is stored in one byte, so 255 is the longest it can be. The encoder cuts a
    // longer name instead of failing.
    longname.level = std::string(300, 'x');
    const std::expected<ReplayHeader, Error> cut = read_replay(encode_replay(longname));
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->level, std::string(255, 'x'));

    // Absent options are written as 0 and read back present and all false.
    bare.options.reset();
    // Version 3 has an options byte either way, so the reader cannot tell absent options from
    // options that are all off.
    EXPECT_EQ(read_replay(encode_replay(bare))->options, ReplayOptions{});

    // Invalid UTF-8 becomes U+FFFD, without an error.
    ReplayHeader odd = bare;
    // The literal is split because a hex escape takes as many hex digits as follow it: written in
    // one piece, the b would become part of the escape.
    odd.level = "a\xFF" "b";
    EXPECT_EQ(read_replay(encode_replay(odd))->level, "a\uFFFD" "b");
}

TEST(ReplayFile, AVersionOneFileHasNoOptionsAndShortRecords) {
    const ReplayHeader h = test::full_replay_header(9);
    const std::vector<std::uint8_t> v1 = test::ReplayFile{h, std::nullopt}.bytes(1);
    // Version 1 lacks the options byte in the header and one byte in each record: 1 + 9 bytes less
    // for nine ticks, with records of 21 bytes instead of 22.
    EXPECT_EQ(v1.size(), encode_replay(h).size() - 1 - 9);
    const std::expected<ReplayHeader, Error> back = read_replay(v1);
    ASSERT_TRUE(back) << back.error().message();
    EXPECT_FALSE(back->options);
    ASSERT_EQ(back->ticks.size(), 9u);
    for (std::size_t i = 0; i < 9; ++i) {
        // The byte missing from a version 1 record is the one that holds dpad, flag_x and flag_y,
        // so these read back as zero and false while the other fields must survive.
        ReplayTick want = h.ticks[i];
        want.dpad = 0;
        want.flag_x = want.flag_y = false;
        EXPECT_EQ(back->ticks[i], want) << i;
    }
}

TEST(ReplayFile, DamagedFilesAreRefusedWithTheirTexts) {
    const ReplayHeader h = test::full_replay_header(2);
    const std::vector<std::uint8_t> good = encode_replay(h);
    // Offset just past the build id: 12 fixed bytes, then three texts with a length byte before
    // each. The full header has a scenario, which the dereference needs. The rows below cut the
    // file relative to this point.
    const std::size_t texts_end = 12 + 1 + h.level.size() + 1 + h.scenario->size() + 1 + h.build_id.size();
    const auto cut = [&good](std::size_t n) { return std::vector<std::uint8_t>(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(n)); };
    // The version sits at offset 8, low byte first: 4 becomes the bytes 4 and 0. The rest of the
    // file stays valid, so the version alone causes the refusal.
    const auto versioned = [&good](std::uint16_t v) {
        std::vector<std::uint8_t> b = good;
        b[8] = static_cast<std::uint8_t>(v);
        b[9] = static_cast<std::uint8_t>(v >> 8);
        return b;
    };
    // The smallest whole header (56 bytes, empty texts) claiming 2^32 - 1
    // records: refused before anything is reserved.
    test::ReplayFile huge{ReplayHeader{}, std::numeric_limits<std::uint32_t>::max()};
    // At 22 bytes a record the claimed count needs 4294967295 * 22 = 94489280490 bytes. That does
    // not fit in 32 bits, so the size must be worked out in 64 bits for the check to hold.
    const std::vector<std::uint8_t> huge_bytes = huge.bytes(3);
    ASSERT_EQ(huge_bytes.size(), 56u);

    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    // The cuts at 9 and 11 leave one byte of a two-byte field, and the cut at 14 leaves the
    // level's length byte and one character. Taking 11 bytes off the end leaves 33 of the 44 that
    // two records need. A shortage of records is reported with both sizes, a cut inside the header
    // with the short text alone.
    const std::vector<Row> rows = {
        {"empty", {}, "not an GWREPLAY file (bad magic)"},
        {"another magic", std::vector<std::uint8_t>{'G', 'W', 'R', 'E', 'P', 'L', 'A', 'Z', 3, 0}, "not an GWREPLAY file (bad magic)"},
        {"no version", cut(9), "replay truncated"},
        {"version 0", versioned(0), "unsupported replay version 0 (expected 1..=3)"},
        {"version 2", versioned(2), "unsupported replay version 2 (expected 1..=3)"},
        {"version 4", versioned(4), "unsupported replay version 4 (expected 1..=3)"},
        {"version 65535", versioned(0xFFFF), "unsupported replay version 65535 (expected 1..=3)"},
        {"no flags", cut(11), "replay truncated"},
        {"inside the level", cut(14), "replay truncated"},
        {"inside the build id", cut(texts_end - 1), "replay truncated"},
        {"inside the start state", cut(texts_end + 20), "replay truncated"},
        {"inside the count", cut(texts_end + 40), "replay truncated"},
        {"half a record", cut(good.size() - 11), "replay truncated: 2 records need 44 bytes, 33 left"},
        {"a huge count", huge_bytes, "replay truncated: 4294967295 records need 94489280490 bytes, 0 left"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::expected<ReplayHeader, Error> r = read_replay(row.bytes);
        ASSERT_FALSE(r);
        EXPECT_EQ(r.error().message(), row.message);
    }
}

// The bytes hold "hi" with length 2, an empty text with length 0, and a length of 5 with a single
// byte behind it. The cursor moves past the length and the characters, so it goes from 0 to 3 and
// then to 4.
TEST(ReplayFile, ATextIsReadAtTheCursor) {
    const std::vector<std::uint8_t> bytes{2, 'h', 'i', 0, 5, 'x'};
    std::uint64_t at = 0;
    EXPECT_EQ(read_replay_text(bytes, at), "hi");
    EXPECT_EQ(at, 3u);
    EXPECT_EQ(read_replay_text(bytes, at), "");
    EXPECT_EQ(at, 4u);
    // A refused read leaves the cursor on the length byte, not past it.
    EXPECT_EQ(read_replay_text(bytes, at).error().message(), "replay truncated");
    EXPECT_EQ(at, 4u);
}

TEST(ReplayMapping, ARecordBecomesTheStepsInput) {
    struct Row {
        std::uint16_t switch_weapon;
        std::uint8_t request, id;
    };
    // With the top bit set, switch_weapon means no request, and both bytes stay zero. Below 0x8000
    // it is a request whose id is the low byte, so 0x7F34 asks for 0x34.
    for (const Row& row : {Row{0x0012, 1, 0x12}, Row{0xFFFF, 0, 0}, Row{0x8000, 0, 0}, Row{0x7F34, 1, 0x34}}) {
        ReplayTick t;
        t.switch_weapon = row.switch_weapon;
        const sim::TickInput in = tick_input_from(t);
        EXPECT_EQ(in.button_bytes[sim::TickInput::WEAPON_REQUEST], row.request) << row.switch_weapon;
        EXPECT_EQ(in.button_bytes[sim::TickInput::WEAPON_ID], row.id) << row.switch_weapon;
    }

    ReplayTick t;
    t.forward = 0.5f;
    t.look = -1.0f;
    t.step_a = 0xFF;
    t.step_b = 1;
    t.dpad = 0x9;
    t.button0 = t.button3 = t.arg_a = t.flag_y = true;
    const sim::TickInput in = tick_input_from(t);
    EXPECT_EQ(in.analog, (std::array<float, 4>{0.5f, 0.0f, 0.0f, -1.0f}));
    // step_a fills the low byte and step_b the high byte: 0xFF and 1 give 0x01FF.
    EXPECT_EQ(in.buttons, 0x01FF);
    EXPECT_EQ(in.word, 0x0900);  // the directions; the zoom step is zero
    // Jump, the aim pair from one bit, and the trigger from the first flag.
    EXPECT_EQ(in.button_bytes, (std::array<std::uint8_t, 8>{0, 0, 1, 0, 0, 1, 1, 1}));
    EXPECT_EQ(in.tail, (std::array<std::uint8_t, 2>{0, 1}));
    // A record has nothing to fill these two arrays from, so they stay zero in playback.
    EXPECT_EQ(in.bytes, (std::array<std::uint8_t, 8>{}));
    EXPECT_EQ(in.request_bytes, (std::array<std::uint8_t, 4>{}));
}

TEST(ReplayMapping, WhatTheRecorderKeepsReplaysAsItWasRecorded) {
    for (std::uint32_t i = 0; i < 200; ++i) {
        ReplayTick t = test::sample_replay_tick(i);
        // Values from 0x8000 up all turn into an input without a request, so they can only come
        // back as NO_WEAPON_SWITCH. Without this step the comparison would fail for them.
        if (t.switch_weapon >= 0x8000) t.switch_weapon = NO_WEAPON_SWITCH;
        const sim::TickInput in = tick_input_from(t);
        // The three flags are handed over beside the input, as the caller of replay_tick_from has
        // to supply them.
        EXPECT_EQ(replay_tick_from(in, t.arg_a, t.arg_b, t.use_press), t) << i;
    }
    // The live input's own fields that a record has no room for are left out.
    sim::TickInput live;
    live.word = 0x0307;        // a zoom step of 7
    live.bytes[5] = 0x80;      // the vertical axis
    live.button_bytes[6] = 1;  // the second aim byte alone
    live.request_bytes[0] = 1;
    // Of the word 0x0307 only the high byte, 3, is kept as dpad. Everything not named in the
    // initializer must equal a fresh ReplayTick, so one aim byte without the other sets nothing.
    EXPECT_EQ(replay_tick_from(live, false, false, false), ReplayTick{.dpad = 3});
}

TEST(ReplayFileOperations, AFileWrittenIsTheFileOpened) {
    test::TempDir dir;
    Replay r;
    r.header = test::full_replay_header(5);
    r.path = dir.path() / "run.gwr";
    // Capturing has to start before the write, since the message goes to stderr during the call.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(write_replay_file(r));
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "[replay] wrote 07000001.bin (5 ticks) to " + r.path.string() + "\n");
    const std::expected<Replay, Error> opened = open_replay(r.path);
    ASSERT_TRUE(opened) << opened.error().message();
    EXPECT_EQ(opened->header, r.header);
    EXPECT_EQ(opened->path, r.path);
}

TEST(ReplayFileOperations, FailuresNameTheOperationAndThePath) {
    test::TempDir dir;
    Replay r;
    // The parent folder does not exist, and writing a replay does not create it.
    r.path = dir.path() / "no folder" / "run.gwr";
    const std::expected<void, Error> written = write_replay_file(r);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error().message(), "write replay " + r.path.string());
    // The system's reason is kept as a cause apart from the message; error_chain_text, used below,
    // joins the two with a colon.
    EXPECT_EQ(written.error().causes(), std::vector<std::string>{"No such file or directory"});

    const std::expected<Replay, Error> missing = open_replay(dir.path() / "none.gwr");
    ASSERT_FALSE(missing);
    EXPECT_EQ(error_chain_text(missing.error()), "read replay " + (dir.path() / "none.gwr").string() +
                                                     ": No such file or directory");

    // A file that is there but no replay gives the reader's own text.
    const std::vector<std::uint8_t> junk{'j', 'u', 'n', 'k'};
    ASSERT_TRUE(platform::write_whole_file(dir.path() / "junk.gwr", junk));
    EXPECT_EQ(open_replay(dir.path() / "junk.gwr").error().message(), "not an GWREPLAY file (bad magic)");
}

TEST(ReplayRecorder, ALevelWithoutASimCannotBeRecordedOrChecked) {
    // A default LoadedLevel holds no Sim. Both calls must answer with an error before they use
    // one.
    LoadedLevel level;
    EXPECT_EQ(Replay::start_recording(level, "x", "a.bin", std::nullopt, false, std::nullopt).error().message(),
              "cannot record without a Sim (no level loaded)");
    EXPECT_EQ(check_replay_start(level, ReplayHeader{}).error().message(), "no Sim in scene");
}

TEST(ReplayOptionFlags, TheFourFlagsComeFromAndGoToTheLevelsOptions) {
    LevelOptions o;
    // Nonzero counts as on, so 2 and 3 are recorded as true. bytes[1] is 0 and gives the fourth
    // flag, the only false one.
    o.auto_aim = 2;
    o.bytes = {3, 0, 6, 7, 1};
    o.flag = true;
    EXPECT_EQ(replay_options_of(o), (ReplayOptions{true, true, true, false}));
    apply_replay_options(ReplayOptions{false, false, true, true}, o);
    // Applying writes plain 0 or 1: bytes[1] goes from 0 to 1. The last three bytes, 6, 7 and 1,
    // belong to no flag and must stay as they were.
    EXPECT_EQ(o, (LevelOptions{0, {0, 1, 6, 7, 1}, true, false}));
}

}  // namespace replay_test
}  // namespace gw::app

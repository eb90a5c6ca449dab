/*
 * Writes small disc images with LoaderDiscBuilder, opens them with open_disc and checks which
 * sound banks, speech streams and music the loaders find on them. A level id gives a key, the key
 * a slot in the list in SBINFO.SBI, and the slot the three files of a bank; music goes a similar
 * way from level to track to file number through MFXINFO.MXI. Absent bank files give an empty
 * result without a message, while a damaged SHF also prints a line. Two tests need no disc and
 * check the key table and the labels of table errors.
 */
#include "app/load/asset_tables.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/load/disc_files.hpp"
#include "support/app/disc_kit.hpp"
#include "support/sound/sound_builders.hpp"
#include "support/temp_dir.hpp"

namespace gw::app {
namespace asset_tables_test {

using test::english_bank_path;
using test::LoaderDiscBuilder;

// The rows without a key sit right beside rows that have one (0x20 and 0x2A next to 0x21 and
// 0x29), so a range that is one too wide fails. 0x07100001 ends in the same byte as level
// 0x07000001 but has no key: the whole id counts, not just its low part.
TEST(BankKeyForLevel, EveryRowOfTheKeyTableAndTheLevelsBetween) {
    struct Row {
        std::uint32_t level;
        std::optional<std::uint32_t> key;
    };
    const Row rows[] = {
        {0x07000001u, 1},  {0x07000002u, 2},  {0x07000003u, 3},  {0x07000004u, 8},  {0x07000005u, 5},
        {0x07000006u, 4},  {0x07000007u, 6},  {0x07000008u, 7},  {0x07000009u, 23}, {0x0700000Au, 24},
        {0x0700000Bu, 25}, {0x0700000Cu, 26}, {0x0700000Du, 55}, {0x07000011u, 30}, {0x07000012u, 31},
        {0x07000013u, 32}, {0x07000014u, 39}, {0x07000015u, 40}, {0x07000016u, 43}, {0x0700001Au, 37},
        {0x0700001Bu, 37}, {0x07000021u, 22}, {0x07000025u, 22}, {0x07000029u, 22}, {0x0700004Bu, 22},
        {0x0700004Cu, 22}, {0x07000041u, 11}, {0x07000048u, 12}, {0x0700004Au, 33},
        // outside the table
        {0x0700000Eu, std::nullopt}, {0x07000010u, std::nullopt}, {0x07000017u, std::nullopt},
        {0x07000019u, std::nullopt}, {0x0700001Cu, std::nullopt}, {0x07000020u, std::nullopt},
        {0x0700002Au, std::nullopt}, {0x07000049u, std::nullopt}, {0x0700004Du, std::nullopt},
        {0x07000000u, std::nullopt}, {0x07100001u, std::nullopt}, {0u, std::nullopt},
    };
    for (const Row r : rows) EXPECT_EQ(bank_key_for_level(r.level), r.key) << std::hex << r.level;
}

// The label says which table failed and the error's message follows, with the newline already in
// the string. print_table_error must add nothing to it, so both are compared with the same text.
TEST(TableErrorLine, EachTableHasItsLabel) {
    const FormatError error = FormatError::invalid("bad table");
    const std::pair<ExeTable, const char*> rows[] = {
        {ExeTable::Snd2Lbl, "Snd2Lbl: bad table\n"},
        {ExeTable::SfxDurations, "SFX durations: bad table\n"},
        {ExeTable::EffectInfo, "EffectInfo: bad table\n"},
        {ExeTable::DroneSfxInfo, "Drone_SfxInfo: bad table\n"},
        {ExeTable::HudTables, "HUD tables: bad table\n"},
        {ExeTable::MpSkins, "MP_skins: bad table\n"},
        {ExeTable::MpAnimSets, "MP anim sets: bad table\n"},
        {ExeTable::MapMusic, "music tables: bad table\n"},
    };
    for (const auto& [table, line] : rows) {
        EXPECT_EQ(table_error_line(table, error), line);
        testing::internal::CaptureStderr();
        print_table_error(table, error);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
    }
}

// Four bytes, the sbf_size given in the header that add_bank writes. The first and last depend on
// the slot, for example 8, 0xA5, 0x5A, 24 for slot 8, so a bank read from the wrong slot shows.
std::vector<std::uint8_t> sbf_of(std::uint64_t slot) {
    return {static_cast<std::uint8_t>(slot), 0xA5, 0x5A, static_cast<std::uint8_t>(slot * 3)};
}

// The slot number is put in the header's pitch, the effect's id and the SBF bytes, so each of the
// three files shows which slot it was read from.
void add_bank(LoaderDiscBuilder& disc, std::uint64_t slot, bool broken_shf = false, bool sbf = true) {
    const ShfHeader h{.flags = 1, .sbf_offset = 0, .sbf_size = 4, .pitch = static_cast<std::uint32_t>(slot)};
    std::vector<std::uint8_t> shf = test::shf_file(std::span(&h, 1));
    // This leaves 39 bytes, one short of a whole header, and that is the length the expected
    // messages name.
    if (broken_shf) shf.pop_back();
    const std::pair<std::uint32_t, test::ByteVec> effect{static_cast<std::uint32_t>(slot), test::ByteVec(80)};
    disc.disc_file(english_bank_path(slot, "SHF"), shf)
        .disc_file(english_bank_path(slot, "SFX"), test::sfx_file(std::span(&effect, 1)).bytes);
    if (sbf) disc.disc_file(english_bank_path(slot, "SBF"), sbf_of(slot));
}

// A disc whose slot list holds, by slot: 0 unused, 1 key 99, 2 and 3 key 37,
// 7 key 8, 8 key 40, 13 key 22 (its SHF broken), 14 key 23 (no SBF), and
// keys 30 and 31 in slots 15 and 16 whose files are absent. Each bank's one
// header carries its slot as the pitch; its SBF bytes start with the slot.
class SoundBankDisc : public testing::Test {
protected:
    static constexpr std::uint32_t NONE = 0xFFFFFFFFu;

    static LoaderDiscBuilder full_disc() {
        // The index in this list is the slot and the value is the key; NONE fills the slots that
        // hold no bank.
        const std::vector<std::uint32_t> slots{NONE, 99, 37, 37, NONE, NONE, NONE, 8, 40,
                                               NONE, NONE, NONE, NONE, 22, 23, 30, 31};
        LoaderDiscBuilder disc;
        disc.disc_file("/PS2/SBINFO.SBI", test::words_file(slots));
        for (const std::uint64_t slot : {1, 2, 3, 7, 8}) add_bank(disc, slot);
        add_bank(disc, 13, true);
        add_bank(disc, 14, false, false);
        return disc;
    }

    // A fatal failure here keeps the test body from running, so iso() can use disc_ without a
    // check.
    void SetUp() override {
        auto opened = open_disc(full_disc().write(dir_));
        ASSERT_TRUE(opened) << opened.error().message();
        disc_.emplace(std::move(*opened));
    }

    const IsoImage& iso() const { return disc_->iso; }

    // Declared before disc_ and so destroyed after it: the directory with the image outlives the
    // opened disc.
    test::TempDir dir_;
    std::optional<DiscFiles> disc_;
};

std::vector<std::uint64_t> slots_of(const std::vector<LoadedBank>& banks) {
    std::vector<std::uint64_t> out;
    for (const LoadedBank& b : banks) out.push_back(b.slot);
    return out;
}

TEST_F(SoundBankDisc, TheLevelBankIsTheFirstSlotOfItsKey) {
    struct Row {
        std::uint32_t level;
        std::optional<std::uint64_t> slot;
        const char* message;
    };
    // Just the damaged SHF prints a message. A level with no key, a key that is not in the list
    // and absent files are silent and give no bank.
    const Row rows[] = {
        {0x0700001Bu, 2, ""},             // key 37: the first of slots 2 and 3
        {0x07000004u, 7, ""},             // key 8, in SB_0
        {0x07000015u, 8, ""},             // key 40, in SB_1
        {0x0700000Eu, std::nullopt, ""},  // no key
        {0x07000041u, std::nullopt, ""},  // key 11: not in the list
        {0x07000011u, std::nullopt, ""},  // key 30: its files are absent
        {0x07000009u, std::nullopt, ""},  // key 23: no SBF
        {0x07000021u, std::nullopt, "sound bank: SHF: 1 headers do not fill 39 bytes\n"},
    };
    for (const Row& r : rows) {
        testing::internal::CaptureStderr();
        const std::optional<LoadedBank> bank = load_level_sound_bank(r.level, iso());
        EXPECT_EQ(testing::internal::GetCapturedStderr(), r.message) << std::hex << r.level;
        ASSERT_EQ(bank.has_value(), r.slot.has_value()) << std::hex << r.level;
        if (!bank) continue;
        EXPECT_EQ(bank->slot, *r.slot);
        EXPECT_EQ(bank->sbf, sbf_of(*r.slot));
        ASSERT_EQ(bank->bank.headers.size(), 1u);
        EXPECT_EQ(bank->bank.headers[0].pitch, *r.slot);
        ASSERT_EQ(bank->bank.sfx_table.size(), 1u);
        EXPECT_EQ(bank->bank.sfx_table[0].sound_id, *r.slot);
    }
}

TEST_F(SoundBankDisc, OtherBanksAreEveryReadableSlotButTheLevels) {
    testing::internal::CaptureStderr();
    const std::vector<LoadedBank> all = load_other_sound_banks(iso(), std::nullopt);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "sound bank slot 13: SHF: 1 headers do not fill 39 bytes\n");
    EXPECT_EQ(slots_of(all), (std::vector<std::uint64_t>{1, 2, 3, 7, 8}));
    for (const LoadedBank& b : all) {
        EXPECT_EQ(b.sbf, sbf_of(b.slot));
        EXPECT_EQ(b.bank.headers.at(0).pitch, b.slot);
    }

    const std::optional<LoadedBank> level = load_level_sound_bank(0x0700001Bu, iso());
    ASSERT_TRUE(level);
    testing::internal::CaptureStderr();
    // The level's bank is left out by its slot, 2, not by its key: slot 3 has key 37 too and stays
    // in the list.
    EXPECT_EQ(slots_of(load_other_sound_banks(iso(), level)), (std::vector<std::uint64_t>{1, 3, 7, 8}));
    // Ends the capture started above and drops the message about slot 13, which was checked
    // already. GoogleTest allows one stderr capture at a time, so one left open would break the
    // next test that starts its own.
    testing::internal::GetCapturedStderr();
}

TEST(SoundBanks, ADiscWithoutAReadableSlotListHasNoBanks) {
    const test::TempDir dir;
    const std::vector<std::uint32_t> slots{37};
    struct Row {
        LoaderDiscBuilder disc;
        const char* file;
    };
    // Each disc also gets the files of slot 0, so the list alone decides. The bad lists are
    // absent, 3 bytes long (less than one 32-bit word) and cut off by the end of the image. The
    // good disc comes first and shows that the bank can be found: slot 0 has key 37, the key of
    // level 0x0700001B.
    Row rows[] = {
        {LoaderDiscBuilder().disc_file("/PS2/SBINFO.SBI", test::words_file(slots)), "good-list.iso"},
        {LoaderDiscBuilder(), "no-list.iso"},
        {LoaderDiscBuilder().disc_file("/PS2/SBINFO.SBI", {1, 2, 3}), "short-list.iso"},
        {LoaderDiscBuilder().disc_file("/PS2/SBINFO.SBI", test::words_file(slots)).cut_inside("/PS2/SBINFO.SBI"),
         "cut-list.iso"},
    };
    for (Row& r : rows) {
        add_bank(r.disc, 0);
        const auto disc = open_disc(r.disc.write(dir, r.file));
        ASSERT_TRUE(disc) << r.file;
        const bool readable = &r == &rows[0];
        testing::internal::CaptureStderr();
        EXPECT_EQ(load_level_sound_bank(0x0700001Bu, disc->iso).has_value(), readable) << r.file;
        EXPECT_EQ(load_other_sound_banks(disc->iso, std::nullopt).size(), readable ? 1u : 0u) << r.file;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << r.file;
    }
}

}  // namespace asset_tables_test
}  // namespace gw::app

namespace gw::app {
namespace asset_tables_test {

TEST(SpeechStreams, TheTableWithTheWholeStreamFileOrNone) {
    const test::TempDir dir;
    const std::vector<StreamLutEntry> entries{{0, 64, 64, 1}, {2048, 64, 2112, 2}};
    // 5000 is no multiple of the 2048-byte disc sector, so comparing the bytes also catches
    // padding read in behind the file.
    const std::vector<std::uint8_t> streams(5000, 0x3C);
    const std::string lut = "/PS2/ENGLISH/STREAMS/STREAMS.LUT", bin = "/PS2/ENGLISH/STREAMS/STREAMS.BIN";
    struct Row {
        LoaderDiscBuilder disc;
        const char* file;
        bool found;
    };
    // The two files count as a pair: with one absent, or with the stream file cut off by the end
    // of the image, the result is empty and not half filled.
    Row rows[] = {
        {LoaderDiscBuilder().disc_file(lut, test::streams_lut(entries)).disc_file(bin, streams), "both.iso", true},
        {LoaderDiscBuilder().disc_file(bin, streams), "no-table.iso", false},
        {LoaderDiscBuilder().disc_file(lut, test::streams_lut(entries)), "no-streams.iso", false},
        {LoaderDiscBuilder().disc_file(lut, test::streams_lut(entries)).disc_file(bin, streams).cut_inside(bin),
         "cut-streams.iso", false},
    };
    for (Row& r : rows) {
        const auto disc = open_disc(r.disc.write(dir, r.file));
        ASSERT_TRUE(disc) << r.file;
        const std::optional<SpeechStreams> got = load_speech_streams(disc->iso);
        ASSERT_EQ(got.has_value(), r.found) << r.file;
        if (!got) continue;
        EXPECT_EQ(got->table, entries);
        EXPECT_EQ(got->bytes, streams);
    }
}

// Music index words: track 5 is file 1, track 9 file 2, track 77 file 16
// (folder MFX_1). File 1's SMF is damaged; file 2 has no SSD.
class MusicDisc : public testing::Test {
protected:
    void SetUp() override {
        std::vector<std::uint32_t> index(20);
        // Word i names the track of file i + 1, so 77 at index 15 is file 16. The fill values from
        // 1000 up match no track that the rows ask for.
        for (std::size_t i = 0; i < index.size(); ++i) index[i] = 1000 + static_cast<std::uint32_t>(i);
        index[0] = 5;
        index[1] = 9;
        index[15] = 77;
        const MusicSegment segment{.ssd_offset = 0, .first_marker = 0, .flag = true};
        const test::ByteVec smf = test::smf_file(std::span(&segment, 1), {}, 0x1234).bytes;
        // File 1 has a good SSD and a bad SMF, file 2 a good SMF and no SSD, so each failure has
        // one cause.
        auto opened = open_disc(LoaderDiscBuilder()
                                    .disc_file("/PS2/MFXINFO.MXI", test::words_file(index))
                                    .disc_file("/PS2/MUSIC/MFX_0/MFX_1.SMF", {1, 2, 3})
                                    .disc_file("/PS2/MUSIC/MFX_0/MFX_1.SSD", ssd_)
                                    .disc_file("/PS2/MUSIC/MFX_0/MFX_2.SMF", smf)
                                    .disc_file("/PS2/MUSIC/MFX_1/MFX_16.SMF", smf)
                                    .disc_file("/PS2/MUSIC/MFX_1/MFX_16.SSD", ssd_)
                                    .write(dir_));
        ASSERT_TRUE(opened) << opened.error().message();
        disc_.emplace(std::move(*opened));
    }

    static MapMusicEntry row(std::uint32_t level, std::uint32_t track) {
        MapMusicEntry m;
        m.level_id = level;
        m.music_id = track;
        return m;
    }

    test::TempDir dir_;
    std::vector<std::uint8_t> ssd_ = std::vector<std::uint8_t>(3000, 0x77);
    std::optional<DiscFiles> disc_;
};

TEST_F(MusicDisc, TheFirstRowOfTheLevelWithATrackIsRead) {
    // Level 0x07000001 has three rows: track 0 means no track and is skipped, 77 is taken, and 9
    // comes too late. Level 0x07000004 asks for track 12, which is not in the index, and level
    // 0x07000006 has just a row with track 0.
    const std::vector<MapMusicEntry> rows{row(0x07000001u, 0),  row(0x07000002u, 5), row(0x07000001u, 77),
                                          row(0x07000001u, 9),  row(0x07000003u, 9), row(0x07000004u, 12),
                                          row(0x07000006u, 0)};
    const std::optional<LevelMusic> music = load_level_music(rows, 0x07000001u, disc_->iso);
    ASSERT_TRUE(music);
    EXPECT_EQ(music->track, 77u);
    EXPECT_EQ(music->info.word16, 0x1234u);
    ASSERT_EQ(music->info.segments.size(), 1u);
    EXPECT_EQ(music->ssd, ssd_);

    const std::pair<std::uint32_t, const char*> none[] = {
        {0x07000002u, "damaged SMF"}, {0x07000003u, "no SSD"}, {0x07000004u, "track not in the index"},
        {0x07000006u, "only a row without a track"}, {0x07000005u, "no row"}};
    for (const auto& [level, why] : none) EXPECT_FALSE(load_level_music(rows, level, disc_->iso)) << why;
    EXPECT_FALSE(load_level_music(std::nullopt, 0x07000001u, disc_->iso));
}

}  // namespace asset_tables_test
}  // namespace gw::app

/*
 * Checks how a profile becomes file bytes and back, how it is kept in a folder, and which names it
 * may have. One set of ProfileFileFields is turned into bytes by the test support and into a
 * Profile by profile_of, so serialize and parse are each compared with a result they didn't
 * produce. The file is a run of tagged blocks with a CRC. The folder tests use an in-memory folder
 * that can be told to fail.
 */
#include "game/mission/profile.hpp"

#include <functional>

#include <gtest/gtest.h>

#include "support/memory_folder.hpp"
#include "support/profile_file.hpp"

namespace gw::script {
namespace {

using test::ProfileBlock;
using test::ProfileFileFields;

// The profile that the file of `f` describes, field by field.
Profile profile_of(const ProfileFileFields& f, std::string name) {
    Profile p = Profile::make(std::move(name));
    std::uint8_t* flags[9] = {&p.pl_flag0, &p.pl_flag1, &p.pl_flag2, &p.pl_flag3, &p.pl_flag4,
                              &p.pl_flag5, &p.pl_flag6, &p.pl_flag7, &p.pl_flag8};
    for (std::size_t k = 0; k < 9; ++k) *flags[k] = f.pl_flags[k];
    p.pl_a = f.pl_a;
    p.pl_b = f.pl_b;
    p.pl_c = f.pl_c;
    // Gives the profile as it looks after loading: parse turns stored mission bits of 0 into 3.
    p.progress.mission_bits = f.mission_bits == 0 ? 3 : f.mission_bits;
    // Of each mission record only the best value and the first category's achieved field are in
    // the file.
    for (std::size_t k = 0; k < 12; ++k) {
        p.progress.missions[k].best = f.best[k];
        p.progress.missions[k].categories[0].achieved = f.achieved0[k];
    }
    p.progress.final_flag = f.final_flag;
    p.mp_flag = f.mp_flag;
    p.mp_value = f.mp_value;
    p.gs_a = f.gs_a;
    p.gs_b = f.gs_b;
    p.gs_c = f.gs_c;
    p.gs_flag1 = f.gs_flag1;
    p.gs_flag2 = f.gs_flag2;
    p.gs_d = f.gs_d;
    p.gs_e = f.gs_e;
    p.gs_f = f.gs_f;
    p.gs_g = f.gs_g;
    p.gs_h = f.gs_h;
    p.cheat1 = f.cheats[0];
    p.cheat2 = f.cheats[1];
    p.cheat3 = f.cheats[2];
    p.progress.words[0] = f.word0;
    return p;
}

TEST(Profile, WritesTheDocumentedBytes) {
    const std::vector<std::uint8_t> fresh = Profile::make("anna").serialize();
    ASSERT_EQ(fresh.size(), Profile::FILE_SIZE);
    EXPECT_EQ(fresh, test::profile_file(test::new_profile_fields()));
    // Ties the support code's idea of a new profile to Profile::make. The name is passed
    // separately because the file doesn't hold it.
    EXPECT_EQ(Profile::make("anna"), profile_of(test::new_profile_fields(), "anna"));

    const ProfileFileFields f = test::distinct_profile_fields();
    EXPECT_EQ(profile_of(f, "x").serialize(), test::profile_file(f));
}

TEST(Profile, ReadsEveryFieldBack) {
    const ProfileFileFields f = test::distinct_profile_fields();
    Profile p = Profile::make("x");
    p.progress.words[7] = 99;  // scratch words are not in the file and stay as they were
    ASSERT_TRUE(p.parse(test::profile_file(f)));
    Profile expected = profile_of(f, "x");
    expected.progress.words[7] = 99;
    EXPECT_EQ(p, expected);

    ProfileFileFields zero_bits = f;
    zero_bits.mission_bits = 0;
    Profile q = Profile::make("x");
    ASSERT_TRUE(q.parse(test::profile_file(zero_bits)));
    EXPECT_EQ(q.progress.mission_bits, 3u);
}

TEST(Profile, ReportsDamagedFiles) {
    const std::vector<ProfileBlock> blocks = test::profile_blocks(test::distinct_profile_fields());
    const auto without = [&](const std::string& tag) {
        std::vector<ProfileBlock> out;
        for (const ProfileBlock& b : blocks)
            if (b.tag != tag) out.push_back(b);
        return test::profile_file(out);
    };
    // The place matters. A block that ends the walk hides the block named by tag and all that
    // follow, which gives "missing block"; one that is merely skipped changes nothing.
    const auto with_before = [&](const std::string& tag, const ProfileBlock& extra) {
        std::vector<ProfileBlock> out;
        for (const ProfileBlock& b : blocks) {
            if (b.tag == tag) out.push_back(extra);
            out.push_back(b);
        }
        return test::profile_file(out);
    };
    ProfileBlock too_long = test::empty_block("XTRA", 8);
    // Byte 4 is the low byte of the size, so the block now claims 255 bytes while it has 8.
    too_long.bytes[4] = 0xFF;  // runs past the end
    struct Row {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char* error;  // nullptr: accepted
    };
    // The checks run in order: length, CRC, then blocks. Four zero bytes pass the first two and
    // fail only for want of blocks. A block's size includes its 8 header bytes, so 7 can't be a
    // block and 8 is an empty one.
    const Row rows[] = {
        {"3 bytes", {1, 2, 3}, "short"},
        {"4 zero bytes: the CRC of nothing is 0", {0, 0, 0, 0}, "missing block"},
        {"11 bytes with their CRC", test::with_crc(std::vector<std::uint8_t>(7, 0x41)), "missing block"},
        {"no CHET", without("CHET"), "missing block"},
        {"no PLRS", without("PLRS"), "missing block"},
        {"size 7 ends the walk", with_before("CHET", test::empty_block("ABCD", 7)), "missing block"},
        {"tag 0 ends the walk", with_before("BNUS", test::empty_block(std::string(4, '\0'), 16)), "missing block"},
        {"a block past the end ends the walk", with_before("BNUS", too_long), "missing block"},
        {"an unknown tag is skipped", with_before("MPSG", test::empty_block("ZZZZ", 20)), nullptr},
        {"an empty unknown block is skipped", with_before("GSET", test::empty_block("plrs", 8)), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Profile p = Profile::make("x");
        const auto r = p.parse(row.bytes);
        if (row.error == nullptr) {
            EXPECT_TRUE(r.has_value());
            EXPECT_EQ(p, profile_of(test::distinct_profile_fields(), "x"));
        } else {
            ASSERT_FALSE(r.has_value());
            EXPECT_EQ(r.error(), row.error);
        }
    }

    // Any flipped byte breaks the CRC.
    const std::vector<std::uint8_t> good = Profile::make("anna").serialize();
    // Runs over the stored CRC as well, so damage there is reported the same way.
    for (std::size_t at = 0; at < good.size(); ++at) {
        std::vector<std::uint8_t> bad = good;
        bad[at] ^= 0x10;
        Profile p = Profile::make("x");
        const auto r = p.parse(bad);
        ASSERT_FALSE(r.has_value()) << at;
        ASSERT_EQ(r.error(), "crc mismatch") << at;
    }

    // Blocks decoded before the error stay in the profile.
    Profile partial = Profile::make("x");
    // Parse writes into the profile while it walks. A caller that must keep the old values on
    // failure has to parse into a copy.
    ASSERT_FALSE(partial.parse(without("BNUS")));
    EXPECT_EQ(partial.mp_value, 0xDEADBEEFu);
}

TEST(Profile, LetsALaterBlockOverwriteAnEarlierOne) {
    std::vector<ProfileBlock> blocks = test::profile_blocks(test::distinct_profile_fields());
    ProfileFileFields other = test::new_profile_fields();
    other.mp_value = 12345;
    // The index relies on the order in which profile_blocks returns the blocks.
    blocks.push_back(test::profile_blocks(other)[2]);  // a second MPSG at the end
    Profile p = Profile::make("x");
    ASSERT_TRUE(p.parse(test::profile_file(blocks)));
    EXPECT_EQ(p.mp_value, 12345u);
    EXPECT_EQ(p.mp_flag, 1);
    // The other blocks of the file keep the values from their single copy.
    EXPECT_EQ(p.gs_d, 0x89ABCDEFu);
}

// Bits that a shortened block no longer holds read as 0, and a field cut in the middle keeps its
// low bits. The expected profile is the full one with those bits removed.
TEST(Profile, DecodesShortBlocksByTheirRules) {
    const ProfileFileFields f = test::distinct_profile_fields();
    struct Row {
        const char* tag;
        std::uint32_t size;
        std::function<void(Profile&)> expect;  // edits the full profile into the expected one
    };
    // Takes the first missing byte, which equals the block size. Each step back removes more, so
    // the cases add up from the end of the block.
    const auto player_zero_from = [](int from_byte) {
        return [from_byte](Profile& p) {
            if (from_byte <= 8) {
                p.pl_flag0 = 0;
                p.pl_a = 0;
                p.pl_b = 0;
            }
            if (from_byte <= 9) {
                // Byte 8 holds only the low three bits of pl_b; the rest are in byte 9.
                p.pl_b &= 7;
                p.pl_flag1 = p.pl_flag2 = p.pl_flag3 = p.pl_flag4 = p.pl_flag5 = p.pl_flag6 = p.pl_flag7 = 0;
            }
            p.pl_c = 0;
            p.pl_flag8 = 0;
        };
    };
    const auto settings = [](std::function<void(Profile&)> more) {
        // Captures the function by value, since the parameter is gone by the time the returned
        // lambda runs.
        return [more](Profile& p) {
            p.gs_d = p.gs_e = p.gs_f = p.gs_g = 0;
            p.gs_flag2 = 0;
            p.gs_h = 0;
            // Runs after the zeroing, so a row can put part of a field back. Size 11 does that for
            // gs_d, and takes it from f because the value in p is already lost.
            more(p);
        };
    };
    // With size 12, MPSG has four payload bytes. The flag takes one of the 32 bits, which leaves
    // mp_value its low 31.
    const Row rows[] = {
        {"PLRS", 8, player_zero_from(8)},
        {"PLRS", 9, player_zero_from(9)},
        {"PLRS", 10, player_zero_from(10)},
        {"GSET", 8, settings([](Profile& p) { p.gs_a = p.gs_b = p.gs_c = p.gs_flag1 = 0; })},
        {"GSET", 9, settings([](Profile& p) {
             p.gs_b &= 1;
             p.gs_c = p.gs_flag1 = 0;
         })},
        {"GSET", 10, settings([](Profile& p) {
             p.gs_c &= 3;
             p.gs_flag1 = 0;
         })},
        {"GSET", 11, settings([&f](Profile& p) { p.gs_d = f.gs_d & 3; })},  // bits 86 and 87
        {"GSET", 14,                                                        // gs_d's low 26 bits: bits 86 to 111
         [](Profile& p) {
             // 14 bytes are bits 0 to 111. gs_d begins at bit 86, so 112 - 86 = 26 of its bits are
             // left.
             p.gs_d &= (1u << 26) - 1;
             p.gs_flag2 = 0;
             p.gs_e = p.gs_f = p.gs_g = 0;
             p.gs_h = 0;
         }},
        {"GSET", 15,
         [](Profile& p) {
             // gs_d fills bits 86 to 117 and gs_flag2 bit 118, so one bit of gs_e still fits into
             // 15 bytes.
             p.gs_e &= 1;  // bit 119 is the last of byte 14
             p.gs_f = p.gs_g = 0;
             p.gs_h = 0;
         }},
        {"GSET", 902, [](Profile& p) { p.gs_h = 0; }},
        {"GSET", 903, [](Profile& p) { p.gs_h &= 1; }},
        {"GSET", 904, [](Profile& p) { p.gs_h &= 0x1FF; }},
        {"MPSG", 8, [](Profile& p) { p.mp_flag = 0, p.mp_value = 0; }},
        {"MPSG", 12, [](Profile& p) { p.mp_value &= (1u << 31) - 1; }},
        {"CHET", 8, [](Profile& p) { p.cheat1 = p.cheat2 = p.cheat3 = 0; }},
        {"BNUS", 12, [](Profile& p) { p.progress.words[0] &= 0xFFFFFFFFu; }},
        {"MSSN", 8,
         [](Profile& p) {  // zero bits load as 3, no records, no flag
             p.progress.mission_bits = 3;
             p.progress.final_flag = 0;
             for (MissionRecord& r : p.progress.missions) {
                 r.best = 0;
                 r.categories[0].achieved = 0;
             }
             // Shows that records absent from the block are left alone and not zeroed. The zeros
             // above are the values the profile started with.
             p.progress.missions[3].best = 5;  // as it was before
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << row.tag << " of " << row.size);
        std::vector<ProfileBlock> blocks = test::profile_blocks(f);
        for (ProfileBlock& b : blocks)
            if (b.tag == row.tag) {
                // Cuts the block and then writes the new size into bytes 4 to 7, lowest byte
                // first; 902 becomes 86 03 00 00 in hex. Otherwise the block would claim more than
                // it has and end the walk.
                b.bytes.resize(row.size);
                for (int k = 0; k < 4; ++k) b.bytes[4 + k] = static_cast<std::uint8_t>(row.size >> (8 * k));
            }
        // Start from a profile whose every field differs from the file's.
        Profile p = profile_of(test::new_profile_fields(), "x");
        // Values that must not survive: a parser that skipped the missing bits would leave them
        // standing and fail the comparison.
        p.pl_b = 9;
        p.gs_h = 0x7777;
        p.progress.missions[3].best = 5;
        ASSERT_TRUE(p.parse(test::profile_file(blocks)));
        Profile expected = profile_of(f, "x");
        row.expect(expected);
        EXPECT_EQ(p, expected);
    }
}

TEST(Profile, SavesListsLoadsAndRemovesThroughTheFolder) {
    test::MemoryFolder folder;
    EXPECT_EQ(Profile::list(folder), std::vector<std::string>{});
    Profile anna = Profile::make("anna");
    anna.progress.words[0] = 0x55;
    anna.progress.words[4] = 0x66;  // not stored
    anna.progress.missions[2].best = 4321;
    ASSERT_TRUE(Profile::save(folder, anna));
    ASSERT_TRUE(Profile::save(folder, Profile::make("Zed")));
    ASSERT_TRUE(Profile::save(folder, Profile::make("\xC3\xA9mile")));
    ASSERT_TRUE(Profile::save(folder, Profile::make(std::string(32, 'b'))));
    EXPECT_EQ(folder.files.at("anna.profile").size(), 1026u);
    // Not profiles: another extension after it, an empty stem, a 33-byte stem,
    // an unsafe stem, no extension.
    for (const char* other : {"anna.profile.bak", ".profile", "con.profile", "notes", "anna.PROFILE"})
        folder.files[other] = {1};
    // One byte over the limit; the 32-byte name saved above is still listed.
    folder.files[std::string(33, 'c') + ".profile"] = {1};
    // The order is by bytes: capitals before small letters, and UTF-8 letters beyond ASCII last.
    // The extension must match in case as well.
    EXPECT_EQ(Profile::list(folder), (std::vector<std::string>{"Zed", "anna", std::string(32, 'b'), "\xC3\xA9mile"}));

    const auto loaded = Profile::load(folder, "anna.profile");
    ASSERT_TRUE(loaded.has_value());
    // The one change that doesn't survive the file, so it is undone before the comparison.
    anna.progress.words[4] = 0;
    EXPECT_EQ(*loaded, anna);

    // A stem that is not valid text keeps its bytes as replacement characters in the name.
    folder.files["b\xFFk.profile"] = Profile::make("x").serialize();
    const auto odd = Profile::load(folder, "b\xFFk.profile");
    ASSERT_TRUE(odd.has_value());
    // The name comes from the file name; the file was written by a profile called x. The byte FF
    // becomes U+FFFD, three bytes in UTF-8.
    EXPECT_EQ(odd->name, "b\xEF\xBF\xBDk");

    const auto missing = Profile::load(folder, "nobody.profile");
    ASSERT_FALSE(missing.has_value());
    // Load hands on the folder's own error text, while a damaged file gives the message of parse.
    EXPECT_EQ(missing.error(), test::MemoryFolder::error(std::errc::no_such_file_or_directory).text);
    folder.files["broken.profile"] = {1, 2, 3};
    EXPECT_EQ(Profile::load(folder, "broken.profile").error(), "short");

    ASSERT_TRUE(Profile::remove(folder, "anna"));
    EXPECT_FALSE(folder.files.contains("anna.profile"));
    EXPECT_FALSE(Profile::remove(folder, "anna").has_value());

    // A folder that cannot be read is an error, not an empty list.
    folder.fail_names = true;
    EXPECT_FALSE(Profile::list(folder).has_value());
}

TEST(Profile, AFailedSaveLeavesTheOldFileWhole) {
    test::MemoryFolder folder;
    Profile p = Profile::make("anna");
    ASSERT_TRUE(Profile::save(folder, p));
    const std::vector<std::uint8_t> before = folder.files.at("anna.profile");
    folder.fail_replace = true;
    // Makes the new bytes differ from the stored ones, so a file that was partly replaced would
    // show.
    p.cheat1 = 1;
    const auto r = Profile::save(folder, p);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().code, std::make_error_code(std::errc::no_space_on_device));
    // A single file means the failed save left no temporary one behind.
    EXPECT_EQ(folder.files.size(), 1u);
    EXPECT_EQ(folder.files.at("anna.profile"), before);
}

TEST(Profile, RefusesUnsafeNamesUntouched) {
    test::MemoryFolder folder;
    // Put into the folder directly, as save would refuse these names. With real files present, a
    // refusal can't be mistaken for a missing file.
    folder.files["con.profile"] = Profile::make("con").serialize();
    folder.files[".x.profile"] = Profile::make(".x").serialize();
    for (const char* name : {"con", ".x", "a/b", "dots.", "lpt1.txt"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(Profile::save(folder, Profile::make(name)).has_value());
        EXPECT_FALSE(Profile::remove(folder, name).has_value());
        EXPECT_EQ(Profile::load(folder, Profile::file_name(name)).error(), "unsafe profile name");
    }
    // Nothing was written and neither planted file was removed.
    EXPECT_EQ(folder.files.size(), 2u);
}

TEST(Profile, ChoosesUniqueNames) {
    using E = Profile::NameError;
    struct Row {
        std::string proposed;
        std::vector<std::string> listed;
        std::expected<std::string, E> result;
    };
    // The name is trimmed and lower-cased, then checked. It clashes when it contains a listed
    // name, compared without case: "Annabel" contains "anna", but "Ann" does not, so the rule
    // works one way only. 31 letters pass and 32 don't, although a folder may hold 32-byte names.
    // Device names are refused with an extension too, while com0 and console are ordinary names.
    const Row rows[] = {
        {"  Anna ", {}, "anna"},
        {"Annabel", {"ANNA"}, std::unexpected(E::Clash)},
        {"Ann", {"anna"}, "ann"},
        {"anna", {"Anna"}, std::unexpected(E::Clash)},
        {"bob", {"x", ""}, std::unexpected(E::Clash)},  // an empty name is in every name
        {std::string(32, 'a'), {}, std::unexpected(E::TooLong)},
        {std::string(31, 'a'), {}, std::string(31, 'a')},
        {"   ", {}, std::unexpected(E::Empty)},
        {"\xE2\x80\x83\t\xC2\xA0", {}, std::unexpected(E::Empty)},                             // Unicode spaces
        {"\xE3\x80\x80\xCE\xA3\xCE\x9F\xCE\xA3\xE3\x80\x80", {}, "\xCF\x83\xCE\xBF\xCF\x82"},  // ΣΟΣ -> σος
        {"\xC4\xB0stanbul", {}, "i\xCC\x87stanbul"},  // İ lower-cases to two characters
        {"\xC3\x84LFE", {"\xC3\xA4lf"}, std::unexpected(E::Clash)},
        {"a/b", {}, std::unexpected(E::Unsafe)},
        {"a\\b", {}, std::unexpected(E::Unsafe)},
        {"what?", {}, std::unexpected(E::Unsafe)},
        {"x*y", {}, std::unexpected(E::Unsafe)},
        {"a:b", {}, std::unexpected(E::Unsafe)},
        {"\"q\"", {}, std::unexpected(E::Unsafe)},
        {"<a>", {}, std::unexpected(E::Unsafe)},
        {"a|b", {}, std::unexpected(E::Unsafe)},
        {"tab\x01", {}, std::unexpected(E::Unsafe)},
        {"del\x7F", {}, std::unexpected(E::Unsafe)},
        {".hidden", {}, std::unexpected(E::Unsafe)},
        {"dot.", {}, std::unexpected(E::Unsafe)},
        {"CON", {}, std::unexpected(E::Unsafe)},
        {"nul.txt", {}, std::unexpected(E::Unsafe)},
        {"Com7", {}, std::unexpected(E::Unsafe)},
        {"lpt9.a.b", {}, std::unexpected(E::Unsafe)},
        {"com0", {}, "com0"},
        {"console", {}, "console"},
        {"a.b", {}, "a.b"},
        {std::string(32, '/'), {}, std::unexpected(E::TooLong)},  // the length is checked first
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.proposed);
        EXPECT_EQ(Profile::unique_name(row.proposed, row.listed), row.result);
    }
}

}  // namespace
}  // namespace gw::script

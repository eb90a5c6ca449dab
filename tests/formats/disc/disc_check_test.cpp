/*
 * Builds small disc images, writes them to temporary files and checks what identify_disc makes of
 * them: a DiscInfo for an accepted disc, or a DiscCheck with a kind, a payload text and a message
 * for the user. Most cases start from good_disc() and change one thing. WithDigests hashes the
 * same bytes that good_disc() stores, so both have to go on using boot_bytes() and elf_bytes().
 * The SYSTEM.CNF helpers and the percentage message are also tested directly, and one image comes
 * from genisoimage instead of the builder.
 */
#include "formats/disc/disc_check.hpp"

#include <string>
#include <unistd.h>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "core/sha1.hpp"
#include "support/disc/iso_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using test::BuiltIso;
using test::IsoBuilder;
using test::TempDir;

// The version and video mode given here come back in the DiscInfo that the first test expects, so
// they change together.
constexpr std::string_view GOOD_CNF = "BOOT2 = cdrom0:\\SLUS_286.41;1\r\nVER = 1.00\r\nVMODE = NTSC\r\n";

// Built once and handed out by reference, so the disc and its digest use the same bytes. Neither
// this size nor the 9000 below is a multiple of 2048 (3000 = 2048 + 952), so a digest that took in
// the rest of the last sector would not match.
const std::vector<std::uint8_t>& boot_bytes() {
    static const std::vector<std::uint8_t> b = test::counting_bytes(3000, 1);
    return b;
}
const std::vector<std::uint8_t>& elf_bytes() {
    static const std::vector<std::uint8_t> b = test::counting_bytes(9000, 2);
    return b;
}

// The retail disc as far as the checks can see it.
IsoBuilder good_disc(std::string_view cnf = GOOD_CNF) {
    IsoBuilder b;
    b.volume_id("GLASSWING").add_text_file("/SYSTEM.CNF", cnf).add_file("/SLUS_286.41", boot_bytes());
    b.add_file("/ACTION.ELF", elf_bytes());
    return b;
}

// RETAIL_DISC with the digests of the files good_disc() writes, given in upper
// case as a caller might paste them.
struct WithDigests {
    std::string boot = upper(to_hex(sha1(boot_bytes())));
    std::string elf = upper(to_hex(sha1(elf_bytes())));
    // Replaces only the two digests; every other expectation stays that of RETAIL_DISC.
    ExpectedDisc expected() const {
        ExpectedDisc e = RETAIL_DISC;
        e.boot_digest = boot;
        e.second_digest = elf;
        return e;
    }
    static std::string upper(std::string s) {
        // The cast to unsigned char is needed because toupper is undefined for negative values
        // other than EOF.
        for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return s;
    }
};

// Writes the image to a file first, as identify_disc takes a path. The directory object ends with
// this call, so the result has to make sense without the file.
std::expected<DiscInfo, DiscCheck> identify(const BuiltIso& built, const ExpectedDisc& expected) {
    TempDir dir;
    return identify_disc(dir.write("disc.iso", built.bytes), expected);
}

TEST(IdentifyDisc, AcceptsTheRetailDiscInPlainAndRawSectors) {
    const WithDigests digests;
    for (const bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw" : "plain");
        IsoBuilder b = good_disc();
        if (raw) b.raw(2);
        const BuiltIso built = b.build();
        // Both expectations have to accept the disc: RETAIL_DISC does not compare these made-up
        // file contents, while the second also checks their digests.
        for (const ExpectedDisc& expected : {RETAIL_DISC, digests.expected()}) {
            auto info = identify(built, expected);
            ASSERT_TRUE(info.has_value()) << info.error().message();
            // The sector count is the same for both layouts, so it cannot be the file size divided
            // by 2048 in the raw case.
            EXPECT_EQ(*info, (DiscInfo{"GLASSWING", "SLUS-28641", "NTSC", "1.00", built.sectors}));
        }
    }
}

TEST(IdentifyDisc, AcceptsLooseSpellingsAndASectorTooMany) {
    const WithDigests digests;
    // space_delta is added to the sector count that the volume claims; 0 leaves the builder's own
    // count. With -1 the image holds one sector more than it claims.
    struct Row { const char* name; std::string label, cnf; int space_delta; };
    const Row rows[] = {
        {"lower-case label", "glasswing", std::string(GOOD_CNF), 0},
        {"lower-case boot line", "GLASSWING", "boot2 = cdrom0:\\slus_286.41;1\nvmode=ntsc\n", 0},
        {"tabs, no version", "GLASSWING", "\tBOOT2\t=\tcdrom0:\\SLUS_286.41;1\t\nVMODE = NTSC", 0},
        {"extra sector", "GLASSWING", std::string(GOOD_CNF), -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        IsoBuilder b = good_disc(row.cnf);
        b.volume_id(row.label);
        if (row.space_delta != 0) {
            // A first build only measures the disc, because the claimed count has to be set before
            // the build under test. It uses the row's own SYSTEM.CNF so that both layouts match.
            const std::uint32_t laid_out = good_disc(row.cnf).build().sectors;
            // The sum is done in signed numbers, since the delta can be negative.
            b.volume_space_size(static_cast<std::uint32_t>(static_cast<int>(laid_out) + row.space_delta));
        }
        auto info = identify(b.build(), digests.expected());
        ASSERT_TRUE(info.has_value()) << info.error().message();
        EXPECT_EQ(info->serial, "SLUS-28641");
        // The label is compared without regard to case but reported as the disc spells it.
        EXPECT_EQ(info->volume, row.label);
    }
}

TEST(IdentifyDisc, RejectsWhatIsNotAFileOrNotADisc) {
    TempDir dir;
    const auto folder = dir.path() / "folder.iso";
    // The folder is named like an image, so the name alone cannot decide the verdict.
    std::filesystem::create_directory(folder);
    // These 15 bytes do not fill one sector. The volume descriptor is looked for in sector 16, at
    // 16 * 2048 = 0x8000, which is the range named in the reader's error below.
    const auto text = dir.write_text("notes.iso", "just some text\n");
    struct Row { const char* name; std::filesystem::path path; DiscCheck::Kind kind; std::string message; };
    const Row rows[] = {
        {"folder", folder, DiscCheck::Kind::CantOpen, "The file can't be opened (not a file)."},
        {"missing", dir.path() / "gone.iso", DiscCheck::Kind::CantOpen, "The file can't be opened (file not found)."},
        {"text file", text, DiscCheck::Kind::NotADisc,
         "That file isn't a disc image. Choose the .iso of your X-9: Glasswing disc."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto result = identify_disc(row.path, RETAIL_DISC);
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, row.kind);
        EXPECT_EQ(result.error().message(), row.message);
    }
    // The reader's own error travels with NotADisc, for logs.
    EXPECT_EQ(identify_disc(text, RETAIL_DISC).error().text,
              "byte range 0x8000+0x800 beyond end of image (0 sectors)");
}

TEST(IdentifyDisc, GivesTheIoErrorWhenTheImageCannotBeRead) {
    if (::geteuid() == 0) GTEST_SKIP() << "running as root: file permissions do not stop reads";
    TempDir dir;
    const auto path = dir.write("locked.iso", good_disc().build().bytes);
    std::filesystem::permissions(path, std::filesystem::perms::none);
    auto result = identify_disc(path, RETAIL_DISC);
    ASSERT_FALSE(result.has_value());
    // The words in brackets are the system's own text for the error.
    EXPECT_EQ(result.error().message(), "The file can't be opened (Permission denied).");
}

// Each damage, the verdict it must give, and (once per kind) the exact text.
TEST(IdentifyDisc, ReportsTheFirstProblemOfADamagedDisc) {
    const WithDigests digests;
    // Size of the undamaged disc, from which the incomplete case claims twice as many sectors.
    const std::uint32_t laid_out = good_disc().build().sectors;
    std::vector<std::uint8_t> changed_boot = boot_bytes();
    // Flips one bit, so size and layout stay the same and only the digest can tell the files
    // apart.
    changed_boot[1234] ^= 1;

    struct Row {
        const char* name;
        IsoBuilder builder;
        DiscCheck::Kind kind;
        std::string payload;
        std::string message;  // empty: already checked by another row
        // Runs on the finished image, for damage that is made by patching bytes after the build.
        void (*damage)(BuiltIso&) = nullptr;
    };
    // Two rows carry two faults and so fix the order of the checks: a foreign PAL disc is reported
    // as a different release, not for its video mode, and a changed boot file is reported before
    // the missing ACTION.ELF.
    std::vector<Row> rows;
    rows.push_back({"other title", good_disc().volume_id("OTHERGAME"), DiscCheck::Kind::WrongTitle, "OTHERGAME",
                    "That disc image is \"OTHERGAME\", not X-9: Glasswing."});
    // The blanks are trimmed away, which leaves no title to quote, so the message takes its
    // shorter form.
    rows.push_back({"blank title", good_disc().volume_id("    "), DiscCheck::Kind::WrongTitle, "",
                    "That disc image isn't X-9: Glasswing."});
    // The whole label has to match; starting with the right title is not enough.
    rows.push_back({"longer title", good_disc().volume_id("GLASSWING2"), DiscCheck::Kind::WrongTitle, "GLASSWING2",
                    ""});
    {
        IsoBuilder b;
        b.volume_id("GLASSWING").add_file("/SLUS_286.41", boot_bytes()).add_file("/ACTION.ELF", elf_bytes());
        rows.push_back({"no SYSTEM.CNF", b, DiscCheck::Kind::Missing, "SYSTEM.CNF",
                        "The image is missing SYSTEM.CNF. It may be damaged; rip it again."});
    }
    // Byte 2 of a directory record begins the file's start sector, and 0x00FFFFFF lies far beyond
    // this small image. A SYSTEM.CNF that is listed but unreadable gives NotADisc, while one that
    // is not listed gives Missing.
    rows.push_back({"SYSTEM.CNF beyond the end", good_disc(), DiscCheck::Kind::NotADisc, "", "",
                    [](BuiltIso& built) { built.patch_u32(built.at("/SYSTEM.CNF").record_at + 2, 0x00FFFFFF); }});
    rows.push_back({"no BOOT2", good_disc("VMODE = NTSC\n"), DiscCheck::Kind::DifferentRelease, "",
                    "This is a different release (). The port needs the USA disc, SLUS-28641."});
    // The payload keeps the file name as the disc gives it; the message turns it into a serial,
    // ABCD_123.45 into ABCD-12345.
    rows.push_back({"other release, PAL", good_disc("BOOT2 = cdrom0:\\ABCD_123.45;1\nVMODE = PAL\n"),
                    DiscCheck::Kind::DifferentRelease, "ABCD_123.45",
                    "This is a different release (ABCD-12345). The port needs the USA disc, SLUS-28641."});
    rows.push_back({"PAL", good_disc("BOOT2 = cdrom0:\\SLUS_286.41;1\nVMODE = PAL\n"),
                    DiscCheck::Kind::WrongVideoMode, "PAL",
                    "This disc is PAL. The port needs the NTSC-U (USA) disc, SLUS-28641."});
    // The volume claims twice the sectors that are there, hence 50%.
    rows.push_back({"half the sectors", good_disc().volume_space_size(laid_out * 2), DiscCheck::Kind::Incomplete,
                    "", "The image is incomplete (50% of the disc). Copy or rip it again."});
    {
        IsoBuilder no_boot;
        no_boot.volume_id("GLASSWING").add_text_file("/SYSTEM.CNF", GOOD_CNF).add_file("/ACTION.ELF", elf_bytes());
        rows.push_back({"boot file missing", no_boot, DiscCheck::Kind::Missing, "SLUS_286.41", ""});
    }
    {
        IsoBuilder b;
        b.volume_id("GLASSWING").add_text_file("/SYSTEM.CNF", GOOD_CNF).add_file("/SLUS_286.41", changed_boot);
        rows.push_back({"boot file changed, ACTION.ELF missing", b, DiscCheck::Kind::Modified, "SLUS_286.41",
                        "SLUS_286.41 on this image differs from the retail disc (patched or damaged). The port "
                        "needs an unmodified SLUS-28641 image."});
    }
    {
        IsoBuilder b;
        b.volume_id("GLASSWING").add_text_file("/SYSTEM.CNF", GOOD_CNF).add_file("/SLUS_286.41", boot_bytes());
        rows.push_back({"ACTION.ELF missing", b, DiscCheck::Kind::Missing, "ACTION.ELF", ""});
        // The row above holds its own copy of the builder, so adding the file here does not put
        // ACTION.ELF back into that case.
        b.add_file("/ACTION.ELF", test::counting_bytes(9000, 3));
        rows.push_back({"ACTION.ELF changed", b, DiscCheck::Kind::Modified, "ACTION.ELF", ""});
    }
    // Unlike SYSTEM.CNF, a listed file whose data cannot be read counts as Modified.
    rows.push_back({"ACTION.ELF beyond the end", good_disc(), DiscCheck::Kind::Modified, "ACTION.ELF", "",
                    [](BuiltIso& built) { built.patch_u32(built.at("/ACTION.ELF").record_at + 2, 0x00FFFFFF); }});

    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BuiltIso built = row.builder.build();
        if (row.damage) row.damage(built);
        auto result = identify(built, digests.expected());
        ASSERT_FALSE(result.has_value());
        EXPECT_EQ(result.error().kind, row.kind);
        // For NotADisc the text is the reader's own error, which the rows do not spell out, so the
        // payload is left unchecked for these two kinds.
        if (row.kind != DiscCheck::Kind::NotADisc && row.kind != DiscCheck::Kind::Incomplete) {
            EXPECT_EQ(result.error().text, row.payload);
        }
        if (!row.message.empty()) {
            EXPECT_EQ(result.error().message(), row.message);
        }
    }
}

TEST(IdentifyDisc, ChecksOnlyPresenceAndReadabilityWithoutDigests) {
    std::vector<std::uint8_t> changed_boot = boot_bytes();
    // The same kind of change that gives Modified when digests are set has to pass here.
    changed_boot[0] ^= 1;
    IsoBuilder b;
    b.volume_id("GLASSWING").add_text_file("/SYSTEM.CNF", GOOD_CNF).add_file("/SLUS_286.41", changed_boot);
    b.add_file("/ACTION.ELF", elf_bytes());
    EXPECT_TRUE(identify(b.build(), RETAIL_DISC).has_value());

    BuiltIso unreadable = good_disc().build();
    // The boot file is still listed, but its data now starts past the end. Even without a digest
    // to compare, it has to be readable.
    unreadable.patch_u32(unreadable.at("/SLUS_286.41").record_at + 2, 0x00FFFFFF);
    auto result = identify(unreadable, RETAIL_DISC);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().kind, DiscCheck::Kind::Modified);
    EXPECT_EQ(result.error().text, "SLUS_286.41");
}

TEST(DiscCheck, RoundsThePercentageToAWholeNumber) {
    struct Row { std::uint32_t present, expected; const char* percent; };
    // 3 of 200 is 1.5% and rounds up to 2, while 1 of 3 rounds down to 33. The last row would
    // overflow if the count were multiplied by 100 in 32 bits, and it shows that 100% can appear
    // with a sector still missing.
    const Row rows[] = {{150000, 300000, "50"}, {3, 200, "2"}, {1, 3, "33"}, {2, 3, "67"}, {0, 7, "0"},
                        {4294967294u, 4294967295u, "100"}};
    for (const Row& row : rows) {
        EXPECT_EQ(DiscCheck::incomplete(row.present, row.expected).message(),
                  fmt::format("The image is incomplete ({}% of the disc). Copy or rip it again.", row.percent));
    }
}

TEST(SystemCnf, FindsValuesBootFileNamesAndSerials) {
    // Each line tests a rule: a line without an equals sign is passed over, only the first equals
    // sign splits, the first of two equal keys wins, and keys match whole but in either case, so
    // neither VMOD nor VMODEX is taken for VMODE. The Unicode spaces around EMPTY are trimmed.
    const std::string_view cnf = "BOOT2 = cdrom0:\\SLUS_286.41;1\r\n"
                                 "no equals sign here\n"
                                 " ver = 1.00 = final \r\n"
                                 "VMODE=PAL\n"
                                 "VMODE=NTSC\n"
                                 "VMODEX = nope\n"
                                 "\xC2\xA0" "EMPTY =\xE3\x80\x80";
    EXPECT_EQ(cnf_value(cnf, "BOOT2"), "cdrom0:\\SLUS_286.41;1");
    EXPECT_EQ(cnf_value(cnf, "Ver"), "1.00 = final");
    EXPECT_EQ(cnf_value(cnf, "VMODE"), "PAL");
    // A key that is present without a value gives an empty string; nullopt means that the key is
    // absent.
    EXPECT_EQ(cnf_value(cnf, "EMPTY"), "");
    EXPECT_EQ(cnf_value(cnf, "VMOD"), std::nullopt);
    EXPECT_EQ(cnf_value("", "BOOT2"), std::nullopt);
    // An overlong form of a space is no space: it is kept, never trimmed.
    EXPECT_EQ(cnf_value("VMODE = \xC0\xA0NTSC\n", "VMODE"), "\xC0\xA0NTSC");

    struct Row { std::string_view boot2, name, serial; };
    // The name is what follows the last colon, slash or backslash, up to the first semicolon,
    // trimmed and in upper case. For the serial the first underscore becomes a dash and all dots
    // go, so B_C_D.E.F gives B-C_DEF.
    const Row rows[] = {
        {"cdrom0:\\SLUS_286.41;1", "SLUS_286.41", "SLUS-28641"},
        {"cdrom0:\\slus_286.41;1", "SLUS_286.41", "SLUS-28641"},
        {"cdrom0:/DIR/SCES_123.45", "SCES_123.45", "SCES-12345"},
        {"SLUS_286.41 ;1;2", "SLUS_286.41", "SLUS-28641"},
        {"a:b_c_d.e.f", "B_C_D.E.F", "B-C_DEF"},
        {"cdrom0:\\", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.boot2);
        EXPECT_EQ(boot_file_name(row.boot2), row.name);
        // Takes the expected name, not the computed one, so a fault in boot_file_name does not
        // show up as one in serial_text.
        EXPECT_EQ(serial_text(row.name), row.serial);
    }
}

// An image laid out by another program shows that the checks do not depend on habits of the test
// builder.
TEST(IdentifyDisc, AcceptsAnImageMadeByGenisoimage) {
    if (!test::have_program("genisoimage")) GTEST_SKIP() << "genisoimage is not installed";
    TempDir dir;
    dir.write_text("tree/SYSTEM.CNF", GOOD_CNF);
    dir.write("tree/SLUS_286.41", boot_bytes());
    dir.write("tree/ACTION.ELF", elf_bytes());
    const auto iso = dir.path() / "disc.iso";
    int status = -1;
    // Error output is merged into the log, so the assertion below can show why the program failed.
    const std::string log = test::run_command("genisoimage -quiet -V GLASSWING -o '" + iso.string() + "' '" +
                                                  (dir.path() / "tree").string() + "' 2>&1",
                                              &status);
    ASSERT_EQ(status, 0) << log;
    const WithDigests digests;
    // With digests set, both files also have to be read back from this image byte for byte.
    auto info = identify_disc(iso, digests.expected());
    ASSERT_TRUE(info.has_value()) << info.error().message();
    EXPECT_EQ(info->volume, "GLASSWING");
    EXPECT_EQ(info->serial, "SLUS-28641");
    EXPECT_EQ(info->video_mode, "NTSC");
    EXPECT_EQ(info->version, "1.00");
}

}  // namespace
}  // namespace gw

// The opening of phase b5b: first-person view models with their attachments,
// the match slots' bodies with every weapon on the hand, and the single
// player's body, checked on whole scenes built from in-memory levels.
#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "scene/scene.hpp"
#include "scene/scene_test_values.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/scene/character_kit.hpp"

namespace gw {
namespace {

using test::WeaponRecordBuilder;

// One of the ids that the build accepts as a sleeve; without such a model in the level no view
// model is made. One test also hangs it on a part bone as an ordinary model.
constexpr std::uint32_t SLEEVE = 0x02000900;
constexpr std::uint32_t GUN_SKIN = 0x05000100;  // the view skin under test
constexpr std::uint32_t PLAIN = 0x05000101;  // weapon 1's view skin, with nothing on it
// The tests of the spinning part use this view skin together with attach points of kind 2.
constexpr std::uint32_t SPINNER_SKIN = 0x0500004b;

// Every field of a record that differs from a plain bone-bound one, so a
// stray flag shows up in the comparison. A placed record shows the
// translation of its transform.
std::string describe(const scene::SceneInstance& r) {
    // Owner and bone are printed for each record, the rest only when set. A record of owner 1 on
    // bone 2 with load marker 1, point 5 and translation (5, 2, 0) reads "owner 1 bone 2 load 1:5
    // at 5,2,0".
    std::string s = fmt::format("owner {} bone {}", r.owner, r.bone);
    if (r.kind != 0 || r.object_id != 0) s += fmt::format(" object {}:{}", r.kind, r.object_id);
    if (r.pool_slot) s += " pool";
    // The script fields share one word without values, because no record expected in these tests
    // has one set.
    if (r.script_bound != 0 || r.script_id != 0 || r.script_model != 0 || r.stream != 0 || r.copy != 0) s += " script";
    if (r.projectile_slot) s += " projectile";
    if (r.particle_slot) s += " particle";
    // The colour alone is enough to print this, so a colour left on a record without the flash
    // flag shows up too.
    if (r.flash != 0 || r.flash_colour != std::array<std::uint8_t, 3>{})
        s += fmt::format(" flash {}:{},{},{}", r.flash, r.flash_colour[0], r.flash_colour[1], r.flash_colour[2]);
    if (r.ammo_marker != 0 || r.ammo_marker_point != 0) s += fmt::format(" ammo {}:{}", r.ammo_marker, r.ammo_marker_point);
    if (r.load_marker != 0 || r.load_marker_point != 0) s += fmt::format(" load {}:{}", r.load_marker, r.load_marker_point);
    if (r.spinner != 0 || r.spinner_index != 0) s += fmt::format(" spinner {}:{}", r.spinner, r.spinner_index);
    if (r.detached != 0) s += " detached";
    if (r.alt_state_only != 0) s += " alt-only";
    if (r.hidden_in_alt_state != 0) s += " alt-hidden";
    if (r.digit != 0 || r.digit_position != 0 || r.digit_value != 0)
        s += fmt::format(" digit {}:{}:{}", r.digit, r.digit_position, r.digit_value);
    // Only the translation is printed. Two placed records that differ in rotation read the same,
    // so rotation needs a check on the whole matrix.
    if (r.transform != scene::IDENTITY) s += fmt::format(" at {},{},{}", r.transform[3][0], r.transform[3][1], r.transform[3][2]);
    return s;
}

// The records of the phase, without the projectile pools that a weapon's
// loaded-ammunition model also makes later in the build.
std::vector<std::string> describe_all(const scene::Scene& s) {
    // Build order is kept. A position in this list equals the instance index only as long as no
    // projectile record comes before it.
    std::vector<std::string> out;
    for (const scene::SceneInstance& r : s.instances)
        if (!r.projectile_slot) out.push_back(describe(r));
    return out;
}

// How many vertex extras name instance `i`, and whether any extra bound to an
// instance names another one.
std::size_t extras_naming_instance(const scene::Scene& s, std::uint32_t i) {
    std::size_t n = 0;
    // The instance number counts only when the present flag is set; without that test an unbound
    // extra holding 0 there would be counted for instance 0.
    for (const scene::VertexExtra& e : s.vertex_extras)
        if (e.instance_present != 0 && e.instance == i) ++n;
    return n;
}
// Counts the extras that carry an owner but no instance. These come from the sleeve or the body
// parts, while attachments are bound to an instance.
std::size_t extras_of_owner_alone(const scene::Scene& s, std::uint32_t owner) {
    std::size_t n = 0;
    for (const scene::VertexExtra& e : s.vertex_extras)
        if (e.instance_present == 0 && e.owner == owner) ++n;
    return n;
}
// Counts extras bound to an instance, whichever it is. Zero proves that a skipped attachment left
// no geometry behind.
std::size_t bound_extras(const scene::Scene& s) {
    std::size_t n = 0;
    for (const scene::VertexExtra& e : s.vertex_extras) n += e.instance_present != 0 ? 1 : 0;
    return n;
}

// Model names are stored as bytes; this makes them comparable with string literals.
std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// The lines of the build's standard error output that report the slots' bodies.
std::vector<std::string> body_lines(const std::string& err) {
    std::vector<std::string> out;
    std::istringstream in(err);
    // Other lines of the build's output are dropped, so the tests depend only on the line about
    // bodies.
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("mp: bodies")) out.push_back(line);
    return out;
}

// A level with a sleeve and two view skins on one skeleton; weapon 1 wears the
// plain one, so the weapon under test gets skinned model 1.
struct ViewKit {
    test::CharacterLevel k;
    // Tests may change both the level and the tables until build() is called, since nothing is
    // built before that.
    sim::SceneBuildTables tables = test::character_tables();

    explicit ViewKit(std::uint32_t skin = GUN_SKIN) {
        k.add_skeleton(SKELETON);
        k.add_model(SLEEVE, true, {}, "sleeve");
        k.add_skin(PLAIN, SKELETON, {});
        k.add_skin(skin, SKELETON, {});
        // Weapon 1 takes skinned model 0. A test that wants its own weapon to come first
        // overwrites this record with an empty one.
        test::set_weapon(*tables.weapons, 1, WeaponRecordBuilder{}.model(PLAIN));
    }
    // An attach point whose offset tells it apart: (kind, bone, 0).
    void point(std::uint32_t skin, std::uint32_t kind, std::int32_t bone) {
        // With no rotation, the offset becomes the printed translation: kind 5 on bone 2 reads "at
        // 5,2,0", so the text alone shows which point was used.
        k.add_attach_point(skin, kind, bone, {0, 0, 0, 1}, {static_cast<float>(kind), static_cast<float>(bone), 0});
    }
    scene::Scene build() { return test::build_character_scene(k, &tables); }
};

TEST(BuildViewModels, EachAttachmentStepAddsItsModelOnlyWhenTheLevelHoldsIt) {
    using Setup = std::function<void(ViewKit&, WeaponRecordBuilder&, bool present)>;
    // Each setup prepares everything a step needs and adds the step's own model only when present
    // is true, so the two runs of a row differ by that one model.
    struct Row {
        const char* step;
        std::uint8_t weapon;
        std::uint32_t skin;
        Setup setup;
        const char* expect;
    };
    const Row rows[] = {
        {"part bone", 5, GUN_SKIN,
         [](ViewKit& v, WeaponRecordBuilder&, bool present) {
             // Bone 1 has no model and gives no record in either run, so the single expected
             // record is on bone 2.
             v.k.add_part_bone(GUN_SKIN, 1, std::nullopt);
             v.k.add_part_bone(GUN_SKIN, 2, 0x02000300);
             if (present) v.k.add_model(0x02000300);
         },
         "owner 1 bone 2"},
        {"flash", 5, GUN_SKIN,
         [](ViewKit& v, WeaponRecordBuilder& r, bool present) {
             // Kind 0 is the point that takes the muzzle flash. The colour is set as 10, 20, 30
             // and expected as 30, 20, 10, because the record's bytes come out in reverse order.
             v.point(GUN_SKIN, 0, 1);
             // The third-person flash at 0x4C is in the level either way: only 0x48 counts.
             r.muzzle_flash(0x02000400).u32(0x4C, 0x02000401).flash_colour(10, 20, 30);
             v.k.add_model(0x02000401);
             if (present) v.k.add_model(0x02000400);
         },
         "owner 1 bone 1 flash 1:30,20,10 at 0,1,0"},
        {"ammunition markers", 5, GUN_SKIN,
         [](ViewKit& v, WeaponRecordBuilder& r, bool present) {
             // The point's kind ends up in the record as the 9 of "ammo 1:9". The weapon record
             // sets only slot 26; the marker's model id is not in it, so the build supplies that
             // id itself.
             v.point(GUN_SKIN, 9, 3);
             r.slot(26);
             if (present) v.k.add_model(0x02000132);
         },
         "owner 1 bone 3 ammo 1:9 at 9,3,0"},
        {"optional model", 5, GUN_SKIN,
         [](ViewKit& v, WeaponRecordBuilder& r, bool present) {
             v.point(GUN_SKIN, 0, 1);
             // The flag 0x800 and the model id at 0x7C work together. The model goes on the kind 0
             // point, the same one that the flash uses, and is marked for the alternate state
             // only.
             r.flags_68(0x800).u32(0x7C, 0x02000600);
             if (present) v.k.add_model(0x02000600);
         },
         "owner 1 bone 1 alt-only at 0,1,0"},
        {"loaded ammunition", 5, GUN_SKIN,
         [](ViewKit& v, WeaponRecordBuilder& r, bool present) {
             v.point(GUN_SKIN, 5, 2);
             // Slot 17 with a model id in word 5C selects the loaded ammunition. The same model
             // also makes projectile pool records, which describe_all leaves out.
             r.slot(17).word_5c(0x02000700);
             if (present) v.k.add_model(0x02000700);
         },
         "owner 1 bone 2 load 1:5 at 5,2,0"},
        {"spinning part", 5, SPINNER_SKIN,
         [](ViewKit& v, WeaponRecordBuilder&, bool present) {
             // 0x02000877 is the middle one of three consecutive spinner ids, hence index 1 in
             // "spinner 1:1".
             v.point(SPINNER_SKIN, 2, 3);
             if (present) v.k.add_model(0x02000877);
         },
         "owner 1 bone 3 spinner 1:1 at 2,3,0"},
        {"digit", 86, GUN_SKIN,
         [](ViewKit& v, WeaponRecordBuilder&, bool present) {
             v.point(GUN_SKIN, 1, 2);
             // The optional array has to be filled with a value before its elements are written in
             // the loop below.
             v.tables.digit_models = std::array<std::uint32_t, 10>{};
             for (std::uint32_t d = 0; d < 10; ++d) (*v.tables.digit_models)[d] = 0x02000a00 + d;
             // Only the model of digit 3 is in the level, so out of ten values just one record
             // appears. The kind 1 point gives position 1, which makes "digit 1:1:3".
             if (present) v.k.add_model(0x02000a03);
         },
         "owner 1 bone 2 digit 1:1:3 at 1,2,0"},
    };
    for (const Row& row : rows) {
        for (const bool present : {true, false}) {
            SCOPED_TRACE(fmt::format("{}, {}", row.step, present ? "present" : "missing"));
            // A fresh kit for each run keeps the model added in the present run out of the missing
            // run.
            ViewKit v(row.skin);
            WeaponRecordBuilder record;
            record.model(row.skin);
            row.setup(v, record, present);
            // The record goes into the table only now because the setup call above still adds
            // fields to it.
            test::set_weapon(*v.tables.weapons, row.weapon, record);
            const scene::Scene s = v.build();

            // The view model is made whether or not the step found its model.
            EXPECT_EQ(s.view_models, (std::map<std::uint8_t, std::uint64_t>{{1, 0}, {row.weapon, 1}}));
            ASSERT_EQ(s.skinned_models.size(), 2u);
            EXPECT_EQ(s.skinned_models[1].skin.id, row.skin);
            EXPECT_GT(extras_of_owner_alone(s, 1), 0u);  // the sleeve
            if (present) {
                EXPECT_EQ(describe_all(s), std::vector<std::string>{row.expect});
                // The step's record is instance 0 because this phase runs before the projectile
                // pools are made.
                EXPECT_GT(extras_naming_instance(s, 0), 0u);
            } else {
                EXPECT_TRUE(s.instances.empty());
                // A missing model must leave neither a record nor extras that point at one.
                EXPECT_EQ(bound_extras(s), 0u);
            }
            EXPECT_TRUE(test::palette_reference_faults(s).empty());
        }
    }
}

TEST(BuildViewModels, WearsTheFirstSleeveTheLevelHoldsOnEveryWeapon) {
    struct Row {
        const char* name;
        std::vector<std::pair<std::uint32_t, const char*>> sleeves;  // in the order the level holds them
        const char* worn;                                            // none: no view models
    };
    // In the second row the level holds 0x02000900 first, yet 0x020009d0 is worn: the build's own
    // id order decides, not the order in the level. The last row's id is not one that the build
    // looks for.
    const Row rows[] = {
        {"the second id alone", {{0x02000900, "b"}}, "b"},
        {"the first id beats the second", {{0x02000900, "b"}, {0x020009d0, "a"}}, "a"},
        {"the last id alone", {{0x02000a13, "h"}}, "h"},
        {"none of the eight", {{0x02000a15, "x"}}, nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::CharacterLevel k;
        k.add_skeleton(SKELETON);
        k.add_skin(GUN_SKIN, SKELETON, {});
        for (const auto& [id, name] : row.sleeves) k.add_model(id, true, {}, name);
        sim::SceneBuildTables t = test::character_tables();
        test::set_weapon(*t.weapons, 3, WeaponRecordBuilder{}.model(GUN_SKIN));
        // 114 is the last weapon that gets a view model. It shares its skin with weapon 3, yet
        // each has a skinned model of its own, numbered 0 and 1 in weapon order.
        test::set_weapon(*t.weapons, 114, WeaponRecordBuilder{}.model(GUN_SKIN));
        const scene::Scene s = test::build_character_scene(k, &t);

        // Weapons and skin are all there, so the lack of a sleeve alone keeps everything from
        // being built.
        if (!row.worn) {
            EXPECT_TRUE(s.view_models.empty());
            EXPECT_TRUE(s.skinned_models.empty());
            EXPECT_TRUE(s.vertex_extras.empty());
            continue;
        }
        EXPECT_EQ(s.view_models, (std::map<std::uint8_t, std::uint64_t>{{3, 0}, {114, 1}}));
        ASSERT_EQ(s.skinned_models.size(), 2u);
        for (const scene::SkinnedModel& m : s.skinned_models) {
            EXPECT_EQ(text(m.name), row.worn);
            EXPECT_FALSE(m.alt_name);
            EXPECT_FALSE(m.script);
            EXPECT_EQ(m.skeleton_id, SKELETON);
        }
        EXPECT_TRUE(test::palette_reference_faults(s).empty());
    }
}

TEST(BuildViewModels, SkipsWeaponsItCannotDressAndEverythingWithoutAWeaponTable) {
    struct Row {
        const char* name;
        std::function<void(ViewKit&)> setup;
        // The size of this map is also the expected number of skinned models.
        std::map<std::uint8_t, std::uint64_t> view_models;
    };
    // Weapon 1 stays dressed in each row that has a weapon table, which shows that one skipped
    // weapon does not stop the others.
    const Row rows[] = {
        {"no view skin", [](ViewKit& v) { test::set_weapon(*v.tables.weapons, 5, WeaponRecordBuilder{}); },
         {{1, 0}}},
        {"skin not in the level",
         [](ViewKit& v) { test::set_weapon(*v.tables.weapons, 5, WeaponRecordBuilder{}.model(0x05000199)); },
         {{1, 0}}},
        {"skeleton missing",
         [](ViewKit& v) {
             // The skin stays in the level but now names skeleton 9, which the kit does not add.
             v.k.level.skins.at(GUN_SKIN).skeleton = 9;
             test::set_weapon(*v.tables.weapons, 5, WeaponRecordBuilder{}.model(GUN_SKIN));
         },
         {{1, 0}}},
        {"weapon 115 lies past the range",
         [](ViewKit& v) { test::set_weapon(*v.tables.weapons, 115, WeaponRecordBuilder{}.model(GUN_SKIN)); },
         {{1, 0}}},
        {"no weapon table", [](ViewKit& v) { v.tables.weapons.reset(); }, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ViewKit v;
        // Gives the skin under test a part whose model is in the level. If a skipped weapon were
        // built halfway, this part would show up as an instance.
        v.k.add_part_bone(GUN_SKIN, 2, SLEEVE);
        row.setup(v);
        const scene::Scene s = v.build();
        EXPECT_EQ(s.view_models, row.view_models);
        EXPECT_EQ(s.skinned_models.size(), row.view_models.size());
        EXPECT_TRUE(s.instances.empty());
        // Owner 0 is weapon 1, so an extra with another owner would be a leftover of the skipped
        // weapon.
        for (const scene::VertexExtra& e : s.vertex_extras) EXPECT_EQ(e.owner, 0u);
        EXPECT_EQ(s.vertex_extras.empty(), row.view_models.empty());
        EXPECT_TRUE(test::palette_reference_faults(s).empty());
    }

    // Without tables no view model, body or player body is built.
    ViewKit v;
    const scene::Scene s = test::build_character_scene(v.k, nullptr);
    EXPECT_TRUE(s.view_models.empty());
    EXPECT_TRUE(s.skinned_models.empty());
    EXPECT_FALSE(s.player_body);
}

TEST(BuildViewModels, AttachmentsFollowTheStepOrderEachBoundToTheRecordAfterIt) {
    constexpr std::uint32_t OPTIONAL = 0x02000600;
    ViewKit v(SPINNER_SKIN);
    v.k.add_part_bone(SPINNER_SKIN, 1, OPTIONAL);  // the part the optional model replaces
    v.k.add_part_bone(SPINNER_SKIN, 2, 0x02000301);
    // The kind 0 point serves three steps: the flash, the optional model and digit position 0.
    v.point(SPINNER_SKIN, 0, 1);
    // Three points on one bone give three loaded-ammunition records, told apart only by their
    // kind.
    for (std::uint32_t kind : {4u, 5u, 6u}) v.point(SPINNER_SKIN, kind, 3);
    // Kind 2 serves both the spinners and digit position 2.
    v.point(SPINNER_SKIN, 2, 2);
    v.point(SPINNER_SKIN, 3, 0);
    // Two of three spinner models and two of ten digit models are present. With points for
    // positions 0, 2 and 3 that makes 2 spinner and 3 * 2 = 6 digit records.
    for (std::uint32_t id : {OPTIONAL, 0x02000301u, 0x02000400u, 0x02000700u, 0x02000876u, 0x02000878u, 0x02000a00u,
                             0x02000a09u})
        v.k.add_model(id);
    v.tables.digit_models = std::array<std::uint32_t, 10>{};
    for (std::uint32_t d = 0; d < 10; ++d) (*v.tables.digit_models)[d] = 0x02000a00 + d;
    // Weapon 86 is needed for the digits; the other fields switch on the loaded ammunition, the
    // flash and the optional model in the same build.
    test::set_weapon(*v.tables.weapons, 86,
                     WeaponRecordBuilder{}
                         .model(SPINNER_SKIN)
                         .slot(17)
                         .word_5c(0x02000700)
                         .muzzle_flash(0x02000400)
                         .flash_colour(1, 2, 3)
                         .flags_68(0x800)
                         .u32(0x7C, OPTIONAL));
    const scene::Scene s = v.build();

    // The part on bone 1 has the same model as the optional one, so it is marked hidden in the
    // alternate state while the optional record is shown only there. The part on bone 2 stays
    // unmarked.
    const std::vector<std::string> expect = {
        "owner 1 bone 1 alt-hidden",
        "owner 1 bone 2",
        "owner 1 bone 1 flash 1:3,2,1 at 0,1,0",
        "owner 1 bone 1 alt-only at 0,1,0",
        "owner 1 bone 3 load 1:4 at 4,3,0",
        "owner 1 bone 3 load 1:5 at 5,3,0",
        "owner 1 bone 3 load 1:6 at 6,3,0",
        "owner 1 bone 2 spinner 1:0 at 2,2,0",
        "owner 1 bone 2 spinner 1:2 at 2,2,0",  // the middle spinner is not in the level
        "owner 1 bone 1 digit 1:0:0 at 0,1,0",  // no point of kind 1: no position 1
        "owner 1 bone 1 digit 1:0:9 at 0,1,0",
        "owner 1 bone 2 digit 1:2:0 at 2,2,0",
        "owner 1 bone 2 digit 1:2:9 at 2,2,0",
        "owner 1 bone 0 digit 1:3:0 at 3,0,0",
        "owner 1 bone 0 digit 1:3:9 at 3,0,0",
    };
    EXPECT_EQ(describe_all(s), expect);

    // Goes over all instances, the projectile ones included, so records that describe_all filters
    // out must have extras as well.
    for (std::uint32_t i = 0; i < s.instances.size(); ++i)
        EXPECT_GT(extras_naming_instance(s, i), 0u) << "record " << i;
    EXPECT_TRUE(test::palette_reference_faults(s).empty());
}

TEST(BuildViewModels, PassesOverPointsWithoutABoneAndUsesTheFirstMuzzleOnly) {
    ViewKit v;
    // A bone of -1 means that the point has no bone. It must be passed over, not taken as the
    // first muzzle.
    v.point(GUN_SKIN, 0, -1);
    v.point(GUN_SKIN, 0, 2);
    v.point(GUN_SKIN, 0, 3);
    v.k.add_model(0x02000400);
    v.k.add_model(0x02000600);
    // Flash and optional model both end up on bone 2, the first kind 0 point that has a bone; bone
    // 3 stays empty. No flash colour is set, so it reads 0,0,0 although the flash flag is 1.
    test::set_weapon(
        *v.tables.weapons, 5,
        WeaponRecordBuilder{}.model(GUN_SKIN).muzzle_flash(0x02000400).flags_68(0x800).u32(0x7C, 0x02000600));
    const scene::Scene s = v.build();
    EXPECT_EQ(describe_all(s),
              (std::vector<std::string>{"owner 1 bone 2 flash 1:0,0,0 at 0,2,0", "owner 1 bone 2 alt-only at 0,2,0"}));
    EXPECT_TRUE(test::palette_reference_faults(s).empty());
}

TEST(BuildViewModels, AttachPointRotationPlacesTheModel) {
    ViewKit v;
    // A quarter turn about the y axis, with w as the last component: 0.7071 is both the sine and
    // the cosine of 45 degrees.
    const Quat turn{0.0f, 0.70710677f, 0.0f, 0.70710677f};
    const Vec3 offset{1.0f, 2.0f, 3.0f};
    v.k.add_attach_point(GUN_SKIN, 0, 2, turn, offset);
    v.k.add_model(0x02000400);
    test::set_weapon(*v.tables.weapons, 5, WeaponRecordBuilder{}.model(GUN_SKIN).muzzle_flash(0x02000400));
    const scene::Scene s = v.build();
    ASSERT_EQ(s.instances.size(), 1u);
    // The whole matrix is compared, since the text form of a record would not reveal a wrong
    // rotation.
    EXPECT_EQ(s.instances[0].transform, quat_to_matrix(turn, offset));
}

TEST(BuildViewModels, AmmunitionMarkerClassWithoutTheMarkerStillRunsTheLaterSteps) {
    ViewKit v;
    v.point(GUN_SKIN, 0, 1);
    // A point for the marker exists but the level holds no marker model, so that step adds
    // nothing. The optional model from the later step must still appear.
    v.point(GUN_SKIN, 8, 2);
    v.k.add_model(0x02000600);
    test::set_weapon(*v.tables.weapons, 5,
                     WeaponRecordBuilder{}.model(GUN_SKIN).slot(27).flags_68(0x800).u32(0x7C, 0x02000600));
    const scene::Scene s = v.build();
    EXPECT_EQ(describe_all(s), std::vector<std::string>{"owner 1 bone 1 alt-only at 0,1,0"});
    EXPECT_EQ(s.view_models.count(5), 1u);
}

TEST(BuildViewModels, DigitsOnlyOnWeapons86And87WithTheDigitModels) {
    struct Row {
        std::uint8_t weapon;
        bool digit_models;
        std::size_t records;
    };
    // Four points times ten digit models make 40 records. Weapon 85 shows that the neighbour below
    // gets none, and the last row that weapon 86 needs the table of digit models.
    const Row rows[] = {{85, true, 0}, {86, true, 40}, {87, true, 40}, {86, false, 0}};
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("weapon {}, digit models {}", row.weapon, row.digit_models));
        ViewKit v;
        // Bone and kind are the same number, so the bone of a record also proves its digit
        // position.
        for (std::uint32_t kind = 0; kind < 4; ++kind) v.point(GUN_SKIN, kind, static_cast<std::int32_t>(kind));
        for (std::uint32_t d = 0; d < 10; ++d) v.k.add_model(0x02000a00 + d);
        if (row.digit_models) {
            v.tables.digit_models = std::array<std::uint32_t, 10>{};
            for (std::uint32_t d = 0; d < 10; ++d) (*v.tables.digit_models)[d] = 0x02000a00 + d;
        }
        test::set_weapon(*v.tables.weapons, row.weapon, WeaponRecordBuilder{}.model(GUN_SKIN));
        const scene::Scene s = v.build();
        ASSERT_EQ(s.instances.size(), row.records);
        for (std::size_t i = 0; i < s.instances.size(); ++i) {
            const scene::SceneInstance& r = s.instances[i];
            EXPECT_EQ(r.digit, 1);
            // Positions are the outer order and values the inner one: record 27 is position 2,
            // value 7, on bone 2.
            EXPECT_EQ(r.digit_position, i / 10);
            EXPECT_EQ(r.digit_value, i % 10);
            EXPECT_EQ(r.bone, static_cast<std::int64_t>(i / 10));
        }
        EXPECT_TRUE(test::palette_reference_faults(s).empty());
    }
}

TEST(BuildViewModels, DrawAsFirstPersonWhileBodiesDrawAsPlainModels) {
    ViewKit v;
    v.point(GUN_SKIN, 0, 1);
    v.k.add_model(0x02000400);
    // Emptying weapon 1 leaves weapon 5 as the only one with a view skin, so its view model is
    // skinned model 0.
    test::set_weapon(*v.tables.weapons, 1, WeaponRecordBuilder{});
    test::set_weapon(*v.tables.weapons, 5, WeaponRecordBuilder{}.model(GUN_SKIN).muzzle_flash(0x02000400));
    // The view skin also stands in a slot, with a held weapon and its flash.
    v.point(GUN_SKIN, 1, 2);
    v.k.add_model(0x02000200);
    v.k.add_model(0x02000300);
    v.k.add_part_bone(GUN_SKIN, 3, 0x02000200);
    // The same skin now makes a view model and a body in one scene, so a difference in draw class
    // can only come from the role and not from the skin.
    v.tables.slot_skins[0] = GUN_SKIN;
    // Weapon 7 has a held model and a flash at 0x4C but no view skin, so it appears only in the
    // hand of the body.
    test::set_weapon(*v.tables.weapons, 7, WeaponRecordBuilder{}.effect(0x02000200).u32(0x4C, 0x02000300));
    // The occupied slot makes the build print its line about bodies; the capture keeps that out of
    // the test output.
    testing::internal::CaptureStderr();
    const scene::Scene s = v.build();
    testing::internal::GetCapturedStderr();

    ASSERT_EQ(s.view_models, (std::map<std::uint8_t, std::uint64_t>{{5, 0}}));
    ASSERT_EQ(s.slot_bodies, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}}));
    // (group, owner of an owned draw or -1, draw class)
    std::set<std::tuple<int, std::int64_t, std::int32_t>> draws;
    // The set folds repeated draws together, so only the distinct combinations are compared and
    // not how many draws there are.
    for (const scene::DrawRecord& d : s.draws)
        draws.emplace(d.group, d.object_tag == 2 ? -1 : std::int64_t{d.object_index}, d.special);
    // Group 3 holds the draws with an owner and group 4 those without one. Both carry -2 for the
    // view model, which is owner 0, and -1 for the body, which is owner 1.
    EXPECT_EQ(draws, (std::set<std::tuple<int, std::int64_t, std::int32_t>>{
                         {3, 0, -2}, {4, -1, -2}, {3, 1, -1}, {4, -1, -1}}));
    EXPECT_TRUE(test::palette_reference_faults(s).empty());
}

// Bodies: slot skins A and B, and the player's skins by level.
constexpr std::uint32_t BODY_A = 0x05000010;
constexpr std::uint32_t BODY_B = 0x05000011;
constexpr std::uint32_t HELD = 0x02000200;
constexpr std::uint32_t HELD_FLASH = 0x02000300;

struct BodyKit {
    test::CharacterLevel k;
    // The weapon table starts without a held weapon or view skin set by this kit, and the kit adds
    // no sleeve; tests for view models have to add both.
    sim::SceneBuildTables tables = test::character_tables();

    BodyKit() {
        k.add_skeleton(SKELETON);
        k.add_model(0x02000100, true, {}, "torso");
        k.add_model(0x02000101, true, {}, "head");
        k.add_model(0x02000102, true, {}, "badge");
        k.add_model(HELD);
        k.add_model(HELD_FLASH);
        // Parts: present, absent, not in the level, present.
        k.add_skin(BODY_A, SKELETON, {0x02000100, std::nullopt, 0x02000199, 0x02000101});
        // The badge model is used only here, so each body with this skin starts its records with
        // one on bone 3.
        k.add_part_bone(BODY_A, 3, 0x02000102);
        k.add_part_bone(BODY_A, 1, std::nullopt);
        // Kinds 0 and 1 take a weapon of hand kind 0 and its flash; a second kind 0 is never used.
        const std::array<std::pair<std::uint32_t, std::int32_t>, 4> points{{{0, 1}, {1, 2}, {4, 3}, {0, 0}}};
        for (const auto& [kind, bone] : points)
            k.add_attach_point(BODY_A, kind, bone, {0, 0, 0, 1}, {static_cast<float>(kind), static_cast<float>(bone), 0});
        // Without attach points this body can hold no weapon, so it adds no instance however many
        // weapons there are.
        k.add_skin(BODY_B, SKELETON, {0x02000100});
    }
    struct Built {
        scene::Scene scene;
        std::vector<std::string> lines;
    };
    // Takes a pointer so that a test can also build without tables. The capture spans exactly one
    // build, so the returned lines belong to that scene.
    Built build(const sim::SceneBuildTables* t) {
        testing::internal::CaptureStderr();
        scene::Scene s = test::build_character_scene(k, t);
        return {std::move(s), body_lines(testing::internal::GetCapturedStderr())};
    }
    Built build() { return build(&tables); }
};

TEST(SlotBodies, GiveEachOccupiedSlotItsBodyWithEveryWeaponOnItsHand) {
    BodyKit b;
    // Slots 3, 5 and 7 are set and the others stay 0. Bodies are numbered by what was built, so
    // slots 3 and 5 give characters 0 and 1.
    b.tables.slot_skins[3] = BODY_A;
    b.tables.slot_skins[5] = BODY_B;
    b.tables.slot_skins[7] = 0x05000099;  // not in the level
    b.k.add_skin(0x05000007, SKELETON, {0x02000100});  // the player's, unused in a match
    WeaponTable& w = *b.tables.weapons;
    // Hand kind 255 reads as 0; the flash goes on kind 1.
    test::set_weapon(w, 1, WeaponRecordBuilder{}.effect(HELD).attachment(255).u32(0x4C, HELD_FLASH).flash_colour(1, 2, 3));
    // The flash's point (kind 5) is missing: the model alone.
    test::set_weapon(w, 2, WeaponRecordBuilder{}.effect(HELD).attachment(4).u32(0x4C, HELD_FLASH));
    // The held model is missing: no flash either.
    test::set_weapon(w, 3, WeaponRecordBuilder{}.effect(0x02000299).attachment(0).u32(0x4C, HELD_FLASH));
    // No point of the hand kind.
    test::set_weapon(w, 4, WeaponRecordBuilder{}.effect(HELD).attachment(9).u32(0x4C, HELD_FLASH));
    // No light: the model alone; the same model as weapon 1 gets a record of its own.
    test::set_weapon(w, 114, WeaponRecordBuilder{}.effect(HELD).attachment(0));
    // The flash model is missing.
    test::set_weapon(w, 6, WeaponRecordBuilder{}.effect(HELD).attachment(0).u32(0x4C, 0x02000399));
    // Past weapon 114.
    test::set_weapon(w, 115, WeaponRecordBuilder{}.effect(HELD).attachment(0));
    const auto [s, lines] = b.build();

    EXPECT_EQ(s.slot_bodies, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{3, 0}, {5, 1}}));
    EXPECT_EQ(describe_all(s), (std::vector<std::string>{
                                   "owner 0 bone 3",                         // part bone
                                   "owner 0 bone 1 at 0,1,0",                // weapon 1
                                   "owner 0 bone 2 flash 1:3,2,1 at 1,2,0",  // its flash
                                   "owner 0 bone 3 at 4,3,0",                // weapon 2
                                   "owner 0 bone 1 at 0,1,0",                // weapon 6
                                   "owner 0 bone 1 at 0,1,0",                // weapon 114
                               }));
    // The key is the instance index and the value is slot and weapon. Instance 0 is the badge and
    // is left out; instance 2 is the flash of weapon 1 and is listed under that weapon. Weapons 3,
    // 4 and 115 made no record.
    EXPECT_EQ(s.slot_weapon_instances, (std::map<std::uint32_t, std::pair<std::uint64_t, std::uint8_t>>{
                                           {1, {3, 1}}, {2, {3, 1}}, {3, {3, 2}}, {4, {3, 6}}, {5, {3, 114}}}));
    ASSERT_EQ(s.skinned_models.size(), 2u);
    EXPECT_EQ(s.skinned_models[0].skin.id, BODY_A);
    EXPECT_EQ(text(s.skinned_models[0].name), "head");  // the last part added names the body
    EXPECT_EQ(s.skinned_models[1].skin.id, BODY_B);
    EXPECT_EQ(text(s.skinned_models[1].name), "torso");
    EXPECT_FALSE(s.skinned_models[0].alt_name);
    EXPECT_GT(extras_of_owner_alone(s, 1), 0u);
    for (std::uint32_t i = 0; i < s.instances.size(); ++i)
        EXPECT_GT(extras_naming_instance(s, i), 0u) << "record " << i;
    // The player's skin is in the level, so it is the occupied slots that keep the player body
    // away.
    EXPECT_FALSE(s.player_body);
    // The skins are printed in hexadecimal without leading zeros. All 16 slots are listed, slot 7
    // too, although its skin gave no body.
    EXPECT_EQ(lines, std::vector<std::string>{"mp: bodies [(3, 0), (5, 1)] (slot, character) from skins "
                                              "[0, 0, 0, 5000010, 0, 5000011, 0, 5000099, 0, 0, 0, 0, 0, 0, 0, 0]"});
    EXPECT_TRUE(test::palette_reference_faults(s).empty());
}

TEST(SlotBodies, FollowTheViewModelsAndGoWithoutWeaponsWithoutAWeaponTable) {
    BodyKit b;
    // The kit has no sleeve by default; without this one weapon 9 would get no view model and the
    // body would be skinned model 0.
    b.k.add_model(SLEEVE);
    b.k.add_skin(GUN_SKIN, SKELETON, {});
    b.tables.slot_skins[0] = BODY_A;
    // One weapon has both a view skin and a held model, so it appears once as a view model and
    // once in the hand of the body.
    test::set_weapon(*b.tables.weapons, 9, WeaponRecordBuilder{}.model(GUN_SKIN).effect(HELD));

    const auto [with_weapons, lines] = b.build();
    EXPECT_EQ(with_weapons.view_models, (std::map<std::uint8_t, std::uint64_t>{{9, 0}}));
    EXPECT_EQ(with_weapons.slot_bodies, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1}}));
    // No hand kind is set here and the held model lands on the kind 0 point, bone 1. Owner 1 shows
    // that the body comes after the view model.
    EXPECT_EQ(describe_all(with_weapons), (std::vector<std::string>{"owner 1 bone 3", "owner 1 bone 1 at 0,1,0"}));
    EXPECT_EQ(with_weapons.slot_weapon_instances,
              (std::map<std::uint32_t, std::pair<std::uint64_t, std::uint8_t>>{{1, {0, 9}}}));
    EXPECT_TRUE(test::palette_reference_faults(with_weapons).empty());

    // Without the weapon table the body moves up to index 0 and keeps its badge, while the held
    // weapon and its entry in the slot map are gone.
    b.tables.weapons.reset();
    const auto [without, lines2] = b.build();
    EXPECT_TRUE(without.view_models.empty());
    EXPECT_EQ(without.slot_bodies, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}}));
    EXPECT_EQ(describe_all(without), std::vector<std::string>{"owner 0 bone 3"});
    EXPECT_TRUE(without.slot_weapon_instances.empty());
    EXPECT_EQ(lines2.size(), 1u);
    EXPECT_TRUE(test::palette_reference_faults(without).empty());
}

TEST(SlotBodies, ReportTheSlotsAndLeaveThePlayerBodyToLevelsWithoutSlots) {
    struct Row {
        const char* name;
        std::array<std::uint32_t, 16> slots;
        std::vector<std::string> lines;
        bool player_body;
    };
    std::array<std::uint32_t, 16> missing{};
    missing[3] = 0x05000099;
    std::array<std::uint32_t, 16> no_skeleton{};
    no_skeleton[15] = 0x050000ab;
    // A slot that names a skin is enough to rule out the player body, even when no slot body could
    // be made from it. The line about bodies is then printed with an empty list; with all slots 0
    // there is no line.
    const Row rows[] = {
        {"no slot skins", {}, {}, true},
        {"slot 3 skin missing", missing,
         {"mp: bodies [] (slot, character) from skins [0, 0, 0, 5000099, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0]"}, false},
        {"slot 15 skeleton missing", no_skeleton,
         {"mp: bodies [] (slot, character) from skins [0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 50000ab]"}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BodyKit b;
        // The kit adds no skeleton 7, so this skin is found in the level but cannot become a body.
        b.k.add_skin(0x050000ab, 7, {0x02000100});
        // The player's skin is there in each row, so the slot skins alone decide whether the
        // player body appears.
        b.k.add_skin(0x05000007, SKELETON, {0x02000101});
        b.tables.slot_skins = row.slots;
        const auto [s, lines] = b.build();
        EXPECT_TRUE(s.slot_bodies.empty());
        EXPECT_EQ(lines, row.lines);
        EXPECT_EQ(s.player_body.has_value(), row.player_body);
        EXPECT_EQ(s.skinned_models.size(), row.player_body ? 1u : 0u);
    }

    BodyKit b;
    b.k.add_skin(0x05000007, SKELETON, {0x02000101});
    // The player's skin is in the level here as well, but without tables neither a body nor the
    // line is produced.
    const auto [s, lines] = b.build(nullptr);
    EXPECT_TRUE(lines.empty());
    EXPECT_FALSE(s.player_body);
    EXPECT_TRUE(s.skinned_models.empty());
}

TEST(PlayerBody, TakesItsSkinByLevel) {
    struct Row {
        std::uint32_t level_id;
        std::uint32_t skin;
    };
    // The level ids sit next to each other where the choice changes: 0x07000004 still takes
    // 0x05000009 and 0x07000005 takes 0x05000007. 0x0700001b is checked with both neighbours,
    // which take 0x05000007. That is also the skin for 0x07000000.
    const Row rows[] = {{0x07000001, 0x05000009}, {0x07000004, 0x05000009}, {0x07000005, 0x05000007},
                        {0x07000006, 0x05000007}, {0x07000007, 0x0500000d}, {0x07000008, 0x0500000d},
                        {0x07000009, 0x05000007}, {0x0700001a, 0x05000007}, {0x0700001b, 0x0500007c},
                        {0x0700001c, 0x05000007}, {0x07000000, 0x05000007}};
    for (const Row& row : rows) {
        SCOPED_TRACE(fmt::format("level {:x}", row.level_id));
        BodyKit b;
        // All four skins are in each level, so the level id alone decides which one is worn.
        for (std::uint32_t skin : {0x05000007u, 0x05000009u, 0x0500000du, 0x0500007cu})
            b.k.add_skin(skin, SKELETON, {0x02000101});
        // Replaces the kit's tables as a whole, so a change to the tables made before this line
        // would be lost.
        b.tables = test::character_tables(row.level_id);
        const auto [s, lines] = b.build();
        ASSERT_EQ(s.player_body, std::optional<std::uint64_t>{0});
        ASSERT_EQ(s.skinned_models.size(), 1u);
        EXPECT_EQ(s.skinned_models[0].skin.id, row.skin);
        EXPECT_EQ(text(s.skinned_models[0].name), "head");
        EXPECT_TRUE(lines.empty());
    }
}

TEST(PlayerBody, FollowsTheViewModelsAndMayHaveNoNamedPart) {
    BodyKit b;
    b.k.add_model(SLEEVE);
    b.k.add_skin(GUN_SKIN, SKELETON, {});
    // The view model of weapon 2 takes skinned model 0, which moves the player body to index 1.
    test::set_weapon(*b.tables.weapons, 2, WeaponRecordBuilder{}.model(GUN_SKIN));
    // No present part in the level; the part bone still hangs on.
    b.k.add_skin(0x05000007, SKELETON, {std::nullopt, 0x02000199});
    b.k.add_part_bone(0x05000007, 2, 0x02000102);
    const auto [s, lines] = b.build();
    ASSERT_EQ(s.player_body, std::optional<std::uint64_t>{1});
    ASSERT_EQ(s.skinned_models.size(), 2u);
    // The name comes from the last part that was added. One part is absent and the other is not in
    // the level, so the name stays empty.
    EXPECT_TRUE(s.skinned_models[1].name.empty());
    EXPECT_FALSE(s.skinned_models[1].alt_name);
    EXPECT_EQ(describe_all(s), std::vector<std::string>{"owner 1 bone 2"});
    // With no body part there is no geometry under the owner alone; what is left belongs to the
    // badge, which is instance 0.
    EXPECT_EQ(extras_of_owner_alone(s, 1), 0u);
    EXPECT_GT(extras_naming_instance(s, 0), 0u);
    EXPECT_TRUE(test::palette_reference_faults(s).empty());

    // A skin whose skeleton is missing gives no body.
    b.k.level.skins.at(0x05000007).skeleton = 9;
    EXPECT_FALSE(b.build().scene.player_body);
}

}  // namespace
}  // namespace gw

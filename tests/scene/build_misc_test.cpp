#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/records.hpp"
#include "scene/build.hpp"
#include "scene/scene.hpp"
#include "support/scene/character_kit.hpp"

namespace gw::scene {
namespace {

using test::CharacterLevel;

constexpr std::uint32_t MODEL = 0x02000700;
constexpr std::uint32_t CORONA = 0x3E, WIRE = 0x22, LADDER = 0x3A;

Scene build(const CharacterLevel& k, bool flagged_only) {
    LoadTimeline timeline;
    const sim::SceneBuildTables tables = test::character_tables();
    return Scene::build(k.level, flagged_only, k.skeletons, k.banks, &tables, 1, nullptr, timeline,
                        system_build_clock());
}

// The positions of the vertices the static world's draws use.
std::vector<Vec3> static_positions(const Scene& scene) {
    std::vector<Vec3> out;
    for (const DrawRecord& d : scene.draws)
        if (d.group == 2)
            for (std::uint32_t i = 0; i < d.index_count; ++i)
                out.push_back(scene.vertices[scene.indices[d.first_index + i]].position);
    return out;
}

// Sets GW_HIDE for one test and restores what was there.
class HideVariable {
public:
    explicit HideVariable(const std::optional<std::string>& value) {
        if (const char* old = std::getenv("GW_HIDE")) old_ = old;
        if (value)
            setenv("GW_HIDE", value->c_str(), 1);
        else
            unsetenv("GW_HIDE");
    }
    ~HideVariable() {
        if (old_)
            setenv("GW_HIDE", old_->c_str(), 1);
        else
            unsetenv("GW_HIDE");
    }
    HideVariable(const HideVariable&) = delete;
    HideVariable& operator=(const HideVariable&) = delete;

private:
    std::optional<std::string> old_;
};

TEST(BuildMisc, WhichCoronasWiresAndLaddersAreDrawn) {
    struct Case {
        const char* name;
        std::uint32_t kind;
        std::uint32_t flags = 0;
        std::string mesh_name = "mesh";
        bool flagged_only = true;
        std::optional<std::string> hide{};
        bool geometry = true;
        bool drawn = true;
        std::size_t world = 0;  // indices the static world draws for the placement itself
    };
    const std::vector<Case> cases = {
        {.name = "corona", .kind = CORONA},
        {.name = "corona with flag bit 4", .kind = CORONA, .flags = 0x10, .drawn = false},
        {.name = "corona with flag bit 10", .kind = CORONA, .flags = 0x400},
        {.name = "wire with flag bit 4", .kind = WIRE, .flags = 0x10},
        {.name = "wire of every placement", .kind = WIRE, .flagged_only = false},  // the gather drops wires
        {.name = "ladder", .kind = LADDER},
        {.name = "ladder with flag bit 4", .kind = LADDER, .flags = 0x10, .drawn = false},
        {.name = "ladder with flag bit 10", .kind = LADDER, .flags = 0x400, .drawn = false},
        {.name = "ladder without geometry", .kind = LADDER, .geometry = false, .drawn = false},
        {.name = "no ladder for every placement", .kind = LADDER, .flagged_only = false, .drawn = false, .world = 6},
        {.name = "ladder hidden by its first pattern",
         .kind = LADDER,
         .mesh_name = "ladder01",
         .hide = "lad,,der",
         .drawn = false},
        {.name = "ladder hidden by its second pattern",
         .kind = LADDER,
         .mesh_name = "border",
         .hide = "lad,,der",
         .drawn = false},
        {.name = "ladder matching no pattern", .kind = LADDER, .mesh_name = "LADDER", .hide = "lad,,der"},
        {.name = "an empty GW_HIDE hides nothing", .kind = LADDER, .mesh_name = "ladder", .hide = ""},
        {.name = "a corona is never hidden", .kind = CORONA, .mesh_name = "ladder", .hide = "lad"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const HideVariable hide(c.hide);
        CharacterLevel k;
        k.add_model(MODEL, false, {}, c.mesh_name, c.flags);
        if (!c.geometry) k.level.parts[0].entities[0].graphics.packets[0].batches[0].vertices.clear();
        k.place(c.kind, {5, 0, 0}, {}, static_cast<std::int32_t>(MODEL));
        EXPECT_EQ(static_positions(build(k, c.flagged_only)).size(), c.world + (c.drawn ? 6 : 0));
    }
}

TEST(BuildMisc, PlacementMeshByIdOrByMeshWord) {
    struct Case {
        const char* name;
        std::int32_t model_id;
        std::uint16_t mesh_word;
        std::size_t meshes;
    };
    const std::vector<Case> cases = {
        {"by id", static_cast<std::int32_t>(MODEL), 7, 1},
        {"an id the mesh index lacks", 0x02000701, 0, 0},
        {"all ones: the primary part's mesh at the word", -1, 1, 1},
        {"all ones: a word at the mesh count", -1, 2, 0},
    };
    for (const Case& c : cases)
        for (const std::uint32_t kind : {CORONA, WIRE, LADDER}) {
            SCOPED_TRACE(testing::Message() << c.name << ", kind " << kind);
            CharacterLevel k;
            k.add_model(MODEL, false);
            k.add_model(0x02000702, false);
            const std::size_t at = k.place(kind, {}, {}, c.model_id);
            k.level.parts[0].placements[at].entity_index = c.mesh_word;
            EXPECT_EQ(static_positions(build(k, true)).size(), 6 * c.meshes);
        }
}

// The corona's rotation is built from its angles with the third one's sign
// flipped; wires and ladders use their angles as they are.
TEST(BuildMisc, CoronaTurnsTheOtherWayAboutTheThirdAxis) {
    const Vec3 angles{0.1f, 0.2f, 0.3f}, position{10.0f, -2.0f, 4.0f}, corner{1.0f, 0.5f, -0.25f};
    const Vec3 flipped{0.1f, 0.2f, -0.3f};
    struct Case {
        std::uint32_t kind;
        Mat4 drawn_by;
        Mat4 not_by;
    };
    const std::vector<Case> cases = {
        {CORONA, rotation_from_angles_b(flipped, position), rotation_from_angles_b(angles, position)},
        {WIRE, rotation_from_angles(angles, position), rotation_from_angles(flipped, position)},
        {LADDER, rotation_from_angles(angles, position), rotation_from_angles(flipped, position)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        CharacterLevel k;
        k.add_model(MODEL, false, corner);
        k.place(c.kind, position, {}, static_cast<std::int32_t>(MODEL), angles);
        const std::vector<Vec3> drawn = static_positions(build(k, true));
        EXPECT_NE(std::ranges::find(drawn, transform_point(c.drawn_by, corner)), drawn.end());
        EXPECT_EQ(std::ranges::find(drawn, transform_point(c.not_by, corner)), drawn.end());
    }
}

}  // namespace
}  // namespace gw::scene

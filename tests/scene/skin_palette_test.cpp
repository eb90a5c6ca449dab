/*
 * Checks the palette of matrix rows a scene fills for one frame: a root row and bone rows for each
 * character, and rows for attachments, objects and pickups, with billboards among the object rows.
 * Each test builds a scene, takes a PaletteLayout from test::layout_for, runs the palette code and
 * compares the rows with values worked out separately. Matrices are compared by bit pattern
 * through row_bits, so a difference in the last bit fails. A layout describes the scene as it was
 * when layout_for ran, so a character added later has no rows in it.
 */
#include "scene/skin_palette.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <optional>
#include <set>
#include <vector>

#include "scene/frame_state.hpp"
#include "scene/palette_items.hpp"
#include "scene/scene.hpp"
#include "support/core/allocation_count.hpp"
#include "support/scene/palette_kit.hpp"
#include "support/scene/scene_kit.hpp"

namespace gw::scene {
namespace {

using test::IsParkedRow;

// The console's product written out on its own, one rounded operation after
// another in the order the console takes them: row j of a times b.
Mat4 stepwise_product(const Mat4& a, const Mat4& b) {
    Mat4 r{};
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t k = 0; k < 4; ++k) {
            // Float addition is not associative, so the order is part of the result: terms 0 to 3
            // are added from the left and each product is rounded before it is added. A fused
            // multiply-add or another grouping can change the last bit, which the tests would
            // report.
            float sum = rtz_mul(a[j][0], b[0][k]);
            sum = rtz_add(sum, rtz_mul(a[j][1], b[1][k]));
            sum = rtz_add(sum, rtz_mul(a[j][2], b[2][k]));
            r[j][k] = rtz_add(sum, rtz_mul(a[j][3], b[3][k]));
        }
    return r;
}

// Comparing integers makes the check exact: 0.0f and -0.0f count as different, and a NaN matches
// itself when its bits match. The cast compiles only while Mat4 is 64 bytes and trivially
// copyable.
std::array<std::uint32_t, 16> row_bits(const Mat4& m) { return std::bit_cast<std::array<std::uint32_t, 16>>(m); }

// Values whose products and sums all need rounding.
constexpr Mat4 PALETTE_ROOT{{{0.1f, 0.2f, 0.3f, 0.0f},
                             {0.4f, 0.5f, 0.6f, 0.0f},
                             {0.7f, 0.8f, 0.9f, 0.0f},
                             {1.1f, 2.2f, 3.3f, 1.0f}}};

Mat4 palette_skin(std::size_t i) {
    // The scale differs for each index, about 0.3 for i = 0 and 0.6 for i = 1, so a matrix written
    // to the wrong bone row is noticed.
    const float s = 0.3f * static_cast<float>(i + 1);
    return {{{s, 0.1f, 0.0f, 0.0f},
             {0.0f, s, 0.7f, 0.0f},
             {0.3f, 0.0f, s, 0.0f},
             {static_cast<float>(i), 0.1f, -0.7f, 1.0f}}};
}

Mat4 palette_world(std::size_t i) {
    Mat4 m = IDENTITY;
    // Only the translation's y tells the entries apart. The upper rows stay those of the identity,
    // so an entry cannot be mistaken for a product of palette_skin and PALETTE_ROOT.
    m[3] = {9.0f, static_cast<float>(i), 0.5f, 1.0f};
    return m;
}

Mat4 palette_own(std::size_t k) {
    // Starting from index 5 keeps the upper rows apart from the skin matrices 0 to 2 that the
    // poses hold, and the x of the last row, 4 + k, gives each character its own origin.
    Mat4 m = palette_skin(k + 5);
    m[3] = {4.0f + static_cast<float>(k), -2.5f, 7.25f, 1.0f};
    return m;
}

// What one row of a character must hold.
enum class Want { Root, Own, Origin, Product0, Product1, World0, World1 };

// Here k is the character's index. Only Own and Origin depend on it; the other kinds give the same
// matrix for every character.
Mat4 wanted_row(Want w, std::size_t k) {
    switch (w) {
        case Want::Root: return PALETTE_ROOT;
        case Want::Own: return palette_own(k);
        case Want::Origin: {
            // The three axis rows stay zero, so a point with w = 1 lands on the translation
            // wherever it was. That is how a hidden character shrinks to a single point while its
            // rows stay finite.
            Mat4 m{};
            m[3] = {palette_own(k)[3][0], palette_own(k)[3][1], palette_own(k)[3][2], 1.0f};
            return m;
        }
        case Want::Product0: return stepwise_product(palette_skin(0), PALETTE_ROOT);
        case Want::Product1: return stepwise_product(palette_skin(1), PALETTE_ROOT);
        case Want::World0: return palette_world(0);
        case Want::World1: return palette_world(1);
    }
    // Every enumerator returns inside the switch, so this is reached only by a value outside the
    // enumeration; it keeps control from running off the end of the function.
    return {};
}

// The fixtures tell the console's rounding from the nearest: a row product
// rounded to nearest would not meet the rows the palette must hold.
TEST(SkinPaletteCharacters, TheFixturesRoundApartFromNearest) {
    // 0.1f is 13421773 / 2^27, so three times it is 40265319 / 2^27. Floats between 0.25 and 0.5
    // are spaced 4 / 2^27 apart, which puts the exact product at 10066329.75 steps: nearest gives
    // 10066330, while dropping the fraction gives 10066329.
    EXPECT_NE(std::bit_cast<std::uint32_t>(rtz_mul(0.1f, 3.0f)), std::bit_cast<std::uint32_t>(0.1f * 3.0f));
    const Mat4 a = palette_skin(0), b = PALETTE_ROOT;
    Mat4 nearest{};
    for (std::size_t j = 0; j < 4; ++j)
        for (std::size_t k = 0; k < 4; ++k)
            nearest[j][k] = ((a[j][0] * b[0][k] + a[j][1] * b[1][k]) + a[j][2] * b[2][k]) + a[j][3] * b[3][k];
    // This inequality gives the next check its force: as long as the two ways of rounding differ
    // on these inputs, console_mat4_mul cannot match stepwise_product by rounding to nearest.
    EXPECT_NE(row_bits(stepwise_product(a, b)), row_bits(nearest));
    EXPECT_EQ(row_bits(console_mat4_mul(a, b)), row_bits(stepwise_product(a, b)));
}

// All cases share one scene and one call of write_character_rows, so a case that writes outside
// its own four rows also spoils a neighbour's.
TEST(SkinPaletteCharacters, EachKindOfCharacterFillsItsRootAndBoneRows) {
    // Every character has three bones, so four rows: root, then bones 0 to 2.
    struct Row {
        const char* name;
        bool hidden;
        bool posed;
        // Read only when the character is posed. It may be smaller than the three bones; the bones
        // without a matrix then take the root.
        std::size_t skin_matrices;
        std::optional<std::size_t> world_list;  // the frame's world-space list, when it made one
        std::array<Want, 4> rows;
    };
    using enum Want;
    // The cases fix an order of precedence: hidden beats everything, then not posed, then a world
    // list, then skin matrices. In the case with three skin matrices and two world entries, bones
    // 0 and 1 take the entries and bone 2 takes the root, not the product of its skin matrix. A
    // world list of length zero therefore differs from no list at all: it gives the root for every
    // bone.
    const Row rows[] = {
        {"hidden: collapsed to its own origin", true, true, 3, std::nullopt, {Origin, Origin, Origin, Origin}},
        {"hidden, even with a world list", true, true, 3, 3, {Origin, Origin, Origin, Origin}},
        {"not posed: rigid on its own matrix", false, false, 0, std::nullopt, {Own, Own, Own, Own}},
        {"posed: root times each skin matrix", false, true, 2, std::nullopt, {Root, Product0, Product1, Root}},
        {"posed with a world list: its entries", false, true, 3, 2, {Root, World0, World1, Root}},
        {"posed with an empty world list", false, true, 3, 0, {Root, Root, Root, Root}},
        {"posed without skin matrices", false, true, 0, std::nullopt, {Root, Root, Root, Root}},
    };

    Scene scene;
    FrameState state;
    SkinOut skin_out;
    // The scene's models, the state's characters, its hidden flags and skin_out are parallel lists
    // indexed by character, so every pass must append to each of them, even when the case has
    // nothing to put there.
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SkinnedModel m;
        m.skeleton_bones = 3;
        m.transform = palette_own(k);
        scene.skinned_models.push_back(m);
        CharPose pose;
        if (rows[k].posed) {
            // The list is made even when it will stay empty: a pose with an empty list still
            // counts as posed and gives root rows, whereas one without a list gives the
            // character's own matrix.
            pose.skin.emplace();
            for (std::size_t i = 0; i < rows[k].skin_matrices; ++i) pose.skin->push_back(palette_skin(i));
            pose.bones = *pose.skin;
            pose.root = PALETTE_ROOT;
        }
        state.characters.push_back(pose);
        state.hidden_flags.push_back(rows[k].hidden ? 1 : 0);
        skin_out.emplace_back();
        if (rows[k].world_list) {
            skin_out.back().emplace();
            for (std::size_t i = 0; i < *rows[k].world_list; ++i) skin_out.back()->push_back(palette_world(i));
        }
    }
    // One more character than the layout names: its rows are left alone.
    SkinnedModel extra;
    extra.skeleton_bones = 3;
    // Taken before the extra character joins the scene, so the layout names seven characters while
    // the scene and the state hold eight.
    PaletteLayout layout = test::layout_for(scene);
    scene.skinned_models.push_back(extra);
    state.characters.emplace_back();
    state.hidden_flags.push_back(0);
    // The four spare rows at the end are as many as the extra character would need. They start
    // parked, so a write to them shows in the last loop.
    std::vector<Mat4> pal(layout.row_count + 4, PARKED_ROW);

    write_character_rows(scene, layout, state, skin_out, pal);
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        SCOPED_TRACE(rows[k].name);
        // The rows are packed without gaps, for example character 2 starts at row 8. The loop
        // below indexes by 4 * k and would compare the wrong rows if this did not hold, hence the
        // assertion.
        ASSERT_EQ(layout.char_rows[k], 4 * k);
        for (std::size_t r = 0; r < 4; ++r)
            EXPECT_EQ(row_bits(pal[4 * k + r]), row_bits(wanted_row(rows[k].rows[r], k))) << "row " << r;
    }
    for (std::size_t r = layout.row_count; r < pal.size(); ++r) EXPECT_THAT(pal[r], IsParkedRow());
}

// A scene without a simulation, its characters unposed, with two billboards.
struct BareScene {
    Scene scene;
    BareScene() {
        // Two different bone counts give blocks of different lengths, so a writer that assumed one
        // length would misplace the second character.
        for (const std::size_t bones : {2u, 5u}) {
            SkinnedModel m;
            m.skeleton_bones = static_cast<std::uint8_t>(bones);
            m.transform = palette_own(bones);
            scene.skinned_models.push_back(m);
        }
        scene.fc_positions = {{1.0f, 2.0f, 3.0f}, {4.0f, 5.0f, 6.0f}};
        scene.fc_flags = {0, 0};
        // The billboards begin at the second object row. With three object rows in the layout, the
        // first stays parked and the other two hold the billboards.
        scene.fixture_row_base = 1;
    }
};

TEST(SkinPalette, WithoutASimulationOnlyTheBillboardsOfTheObjectAndPickupRowsShowAndEveryColourIsOne) {
    BareScene bare;
    const PaletteLayout layout = test::layout_for(bare.scene, {.objects = 3, .world_objects = 2, .pickups = 2});
    // The buffer has arbitrary size and no parked rows, so the call must both resize it to the
    // layout's row count and overwrite or park every row; a row left untouched would still be the
    // identity and fail.
    std::vector<Mat4> pal(50, IDENTITY);  // what a frame before left behind
    std::vector<PaletteColour> cols(3, PaletteColour{0.5f, 0.5f, 0.5f, 0.5f});
    bare.scene.skin_palette(layout, 0, 0, 12.5f, ViewRecord{}, pal, cols);

    ASSERT_EQ(pal.size(), layout.row_count);
    // Built from the same inputs as the palette, only to confirm that the characters are unposed.
    // That is the reason their rows must all equal their own transform.
    const FrameState state = frame_state_for(bare.scene, 0, 0, 12.5f, ViewRecord{}, true, nullptr, nullptr);
    for (std::size_t k = 0; k < bare.scene.skinned_models.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_FALSE(state.characters[k].posed());
        const Mat4& own = bare.scene.skinned_models[k].transform;
        const std::uint32_t n = palette_bone_count(bare.scene.skinned_models[k]);
        // The bound is inclusive because a character takes one row more than its bone count: row 0
        // is the root and row r belongs to bone r - 1.
        for (std::uint32_t r = 0; r <= n; ++r) EXPECT_EQ(row_bits(pal[layout.char_rows[k] + r]), row_bits(own));
    }
    // The billboards sit at the scene's first billboard row of the level objects.
    const std::size_t first_billboard = layout.object_row_base + bare.scene.fixture_row_base;
    for (std::size_t r = layout.object_row_base; r < layout.row_count; ++r) {
        SCOPED_TRACE(r);
        if (r >= first_billboard && r < first_billboard + bare.scene.fc_positions.size()) {
            const std::optional<Mat4> billboard = billboard_matrix(bare.scene, r - first_billboard, 12.5f, ViewRecord{});
            ASSERT_TRUE(billboard.has_value());
            EXPECT_EQ(row_bits(pal[r]), row_bits(*billboard));
            // The comparison above would pass if both sides used the wrong billboard; tying x to
            // the scene's own position rules that out.
            EXPECT_EQ(pal[r][3][0], bare.scene.fc_positions[r - first_billboard].x);
        } else {
            EXPECT_THAT(pal[r], IsParkedRow());
        }
    }
    // There is one colour more than the layout counts, so even a scene without anything in it
    // yields one.
    ASSERT_EQ(cols.size(), layout.col_count + 1);
    for (const PaletteColour& c : cols) EXPECT_EQ(c, (PaletteColour{1.0f, 1.0f, 1.0f, 1.0f}));
}

// Zero rows are accepted here because the scene has nothing to write. The death test below shows
// that the same count stops the process when the scene has characters.
TEST(SkinPalette, ARowCountOfZeroGivesAnEmptyPaletteAndOneColour) {
    Scene scene;
    const SkinPalette out = scene.palette_for_app(test::layout_for(scene), 0, 0, 0.0f, ViewRecord{});
    EXPECT_TRUE(out.pal.empty());
    EXPECT_EQ(out.cols, (std::vector<PaletteColour>{{1.0f, 1.0f, 1.0f, 1.0f}}));
}

TEST(SkinPalette, OnAFullSceneTheRowsFollowTheFrameAndPickUpsShowUnlessTakenOrHidden) {
    test::SceneKit k({.guards = 6, .palette_items = true});
    k.step(20);
    auto& pickups = k.sim().drones.pickups;
    pickups.clear();
    // Index 0 is a pickup in view, 1 is taken and 2 is hidden. The layout below has room for four,
    // so its last pickup row has no pickup behind it.
    for (const std::size_t state : {0u, 1u, 2u}) {
        ai::Pickup p;
        p.matrix = palette_world(state);
        p.gone = state == 1 ? 1 : 0;
        p.hidden = state == 2 ? 1 : 0;
        pickups.push_back(p);
    }
    const PaletteLayout layout = test::layout_for(k.scene, {.objects = 2, .world_objects = 2, .pickups = 4});
    const ViewRecord view = test::SceneKit::view(20);
    const float time = test::SceneKit::frame_time(20);
    const SkinPalette out = k.scene.palette_for_app(layout, 0, 0, time, view);
    ASSERT_EQ(out.pal.size(), layout.row_count);

    // The frame again on its own, to see what the palette must hold.
    std::vector<Mat4> items(k.scene.instances.size(), PARKED_ROW);
    // The attachment rows are delivered through this span, so the vector must already have one row
    // per scene instance and must outlive the call.
    std::span<Mat4> item_span(items);
    SkinOut skin_out;
    const FrameState state = frame_state_for(k.scene, 0, 0, time, view, true, &item_span, &skin_out);
    std::size_t hidden = 0, rigid = 0, from_world_list = 0, from_product = 0;
    for (std::size_t c = 0; c < k.scene.skinned_models.size(); ++c) {
        SCOPED_TRACE(c);
        const SkinnedModel& model = k.scene.skinned_models[c];
        const CharPose& pose = state.characters[c];
        const std::uint32_t n = palette_bone_count(model);
        // The list may be shorter than the list of characters, so the index is checked before the
        // entry is read.
        const bool has_world = c < skin_out.size() && skin_out[c].has_value();
        for (std::uint32_t r = 0; r <= n; ++r) {
            // The root is the starting value and remains for row 0 and for bones past the end of
            // the list in use. The branches keep the same precedence as the table in the character
            // test.
            Mat4 want = pose.root;
            if (state.hidden_flags[c] != 0) {
                want = Mat4{};
                want[3] = {model.transform[3][0], model.transform[3][1], model.transform[3][2], 1.0f};
            } else if (!pose.posed()) {
                want = model.transform;
            } else if (r > 0 && has_world) {
                // A world list too short for this bone leaves the root in place. The check sits
                // inside the branch so that such a bone does not fall through to the skin product.
                if (r - 1 < skin_out[c]->size()) want = (*skin_out[c])[r - 1];
            } else if (r > 0 && r - 1 < pose.skin->size()) {
                want = stepwise_product((*pose.skin)[r - 1], pose.root);
            }
            ASSERT_EQ(row_bits(out.pal[layout.char_rows[c] + r]), row_bits(want)) << "row " << r;
        }
        // A posed guard's world list is the product of its skin matrices
        // with its root: the palette's two ways agree bit for bit.
        if (state.hidden_flags[c] == 0 && pose.posed() && has_world) {
            for (std::size_t i = 0; i < skin_out[c]->size() && i < pose.skin->size(); ++i) {
                EXPECT_EQ(row_bits((*skin_out[c])[i]), row_bits(stepwise_product((*pose.skin)[i], pose.root)))
                    << "bone " << i;
            }
        }
        // The conditions are tested in the same order as in the row loop, so each counter tells
        // that its branch really ran. Without the checks that follow, a change to the kit could
        // leave a branch unvisited and the test would still pass.
        if (state.hidden_flags[c] != 0) ++hidden;
        else if (!pose.posed()) ++rigid;
        else if (has_world) ++from_world_list;
        else ++from_product;
    }
    // The kit's scene takes every way a character's rows can go.
    EXPECT_GT(hidden, 0u);
    EXPECT_GT(rigid, 0u);
    EXPECT_GT(from_world_list, 0u);
    EXPECT_GT(from_product, 0u);

    for (std::size_t i = 0; i < items.size(); ++i)
        EXPECT_EQ(row_bits(out.pal[layout.attach_row_base + i]), row_bits(items[i])) << "attachment " << i;
    // Level and world objects have no rows of their own yet.
    for (std::size_t r = layout.object_row_base; r < layout.pickup_row_base; ++r)
        EXPECT_THAT(out.pal[r], IsParkedRow()) << r;
    EXPECT_EQ(row_bits(out.pal[layout.pickup_row_base]), row_bits(palette_world(0)));
    EXPECT_THAT(out.pal[layout.pickup_row_base + 1], IsParkedRow()) << "taken";
    EXPECT_THAT(out.pal[layout.pickup_row_base + 2], IsParkedRow()) << "hidden";
    EXPECT_THAT(out.pal[layout.pickup_row_base + 3], IsParkedRow()) << "past the list";
    EXPECT_EQ(out.cols.size(), layout.col_count + 1);
}

// Counts what frame_state_for allocates alone, then what a second skin_palette call allocates with
// the same inputs. Equal counts mean that writing the rows and colours adds nothing.
TEST(SkinPalette, AfterTheFirstFrameACallAllocatesNothingBeyondTheFrameState) {
    if (!test::count_allocations()) GTEST_SKIP() << "allocations are counted only in a build with a sanitizer";
    BareScene bare;
    const PaletteLayout layout = test::layout_for(bare.scene, {.objects = 3, .world_objects = 2, .pickups = 2});
    std::vector<Mat4> pal;
    std::vector<PaletteColour> cols;
    // This first call grows pal and cols to their size. The measured call later finds the capacity
    // in place; without this one its count would include the growth.
    bare.scene.skin_palette(layout, 0, 0, 1.0f, ViewRecord{}, pal, cols);

    std::vector<Mat4> items(bare.scene.instances.size());
    std::span<Mat4> item_span(items);
    // Read after items is allocated, so that buffer is not counted, while skin_out is created
    // inside the block and its allocations are.
    const std::uint64_t before_state = test::allocations_so_far();
    {
        SkinOut skin_out;
        const FrameState state = frame_state_for(bare.scene, 0, 0, 1.0f, ViewRecord{}, true, &item_span, &skin_out);
    }
    const std::uint64_t frame_state_allocations = test::allocations_so_far() - before_state;

    const std::uint64_t before_palette = test::allocations_so_far();
    bare.scene.skin_palette(layout, 0, 0, 1.0f, ViewRecord{}, pal, cols);
    EXPECT_EQ(test::allocations_so_far() - before_palette, frame_state_allocations);
}

TEST(SkinPaletteWrapMarks, OnlyRowsInsideThePaletteAndAboveTheParkedDepthAreMarked) {
    struct Row {
        const char* name;
        float height;
        bool marked;
    };
    // The limit is strict: a height of -8999 is marked and one of exactly -9000 is not.
    const Row rows[] = {
        {"a drawn row", 3.0f, true},
        {"just above the parked depth", -8999.0f, true},
        {"at the parked depth", -9000.0f, false},
        {"parked", -10000.0f, false},
    };
    // Two rows lie before the first attachment row, making six in all. Attachment 4 would
    // therefore fall on row 6, just past the end.
    std::vector<Mat4> pal(2 + std::size(rows), IDENTITY);
    WrapMarks marks{.attachments = {}, .distance = 2.5f};
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        pal[2 + i][3][1] = rows[i].height;
        marks.attachments.push_back(i);
    }
    marks.attachments.push_back(std::size(rows));     // one past the palette's end
    // Added to the base row 2 in 64 bits, this index wraps round to 1. A bounds check made only
    // after the addition would accept it and mark row 1, which the last expectation catches.
    marks.attachments.push_back(0xFFFFFFFFFFFFFFFFu);  // far past it
    apply_wrap_marks(pal, 2, marks);
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        SCOPED_TRACE(rows[i].name);
        // Marking shows in the last element of the row: 1 plus the distance 2.5 gives 3.5. An
        // unmarked row keeps its 1.
        EXPECT_EQ(pal[2 + i][3][3], rows[i].marked ? 3.5f : 1.0f);
    }
    EXPECT_EQ(pal[0][3][3], 1.0f);
    EXPECT_EQ(pal[1][3][3], 1.0f);
}

// A world object's row is parked only for a door the running cut-scene
// marked; any other object, or any door without a cut-scene, shows its row.
TEST(SkinPalette, ACutScenesMarkedDoorsAreHidden) {
    const std::set<std::uint64_t> marked{7, 9};
    const Mat4 own = palette_world(3);
    struct Row {
        const char* name;
        bool cutscene;
        std::optional<std::uint64_t> key;
        bool parked;
    };
    // Only the first case meets all three conditions: a running cut-scene, a door key, and that
    // key in the set. Each of the others drops exactly one of them.
    const Row rows[] = {
        {"a marked door in a cut-scene", true, 7, true},
        {"an unmarked door in a cut-scene", true, 8, false},
        {"a marked door without a cut-scene", false, 9, false},
        {"no door in a cut-scene", true, std::nullopt, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Mat4 shown = shown_world_object({.row = own, .door_key = row.key}, row.cutscene, marked);
        EXPECT_EQ(row_bits(shown), row_bits(row.parked ? PARKED_ROW : own));
    }
}

TEST(SkinPaletteDeathTest, ALayoutReachingPastThePaletteStopsTheProcess) {
    // In this style the child process runs the test program again up to the death statement, so
    // everything before that statement must be repeatable.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Row {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing. Each one is
        // applied to a fresh layout, so the cases do not build on each other.
        void (*damage)(PaletteLayout&);
    };
    // In the first case the second character starts on the last row, which leaves room for its
    // root but not for its bones.
    const Row rows[] = {
        {"a character past the end", [](PaletteLayout& l) { l.char_rows[1] = l.row_count - 1; }},
        {"billboards past the end", [](PaletteLayout& l) { l.world_row_base = l.row_count + 8; }},
        {"no rows at all", [](PaletteLayout& l) { l.row_count = 0; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        BareScene bare;
        PaletteLayout layout = test::layout_for(bare.scene, {.objects = 1});
        row.damage(layout);
        EXPECT_DEATH(bare.scene.palette_for_app(layout, 0, 0, 0.0f, ViewRecord{}), "outside the skin palette");
    }
}

}  // namespace
}  // namespace gw::scene


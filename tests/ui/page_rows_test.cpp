// The dossier pages' rows: the gadget and weapon tables with what the
// profile earned, and the Records and Rewards rows checked against the
// mission tables typed in here, over every set of tiers of every mission.
#include "ui/page_rows.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "game/mission/profile.hpp"
#include "support/ui/menu_kit.hpp"

namespace gw::ui {
namespace page_rows_test {

// Each mission's first level, and per tier 1..4 the label and the picture.
struct MissionData {
    std::uint32_t level;
    // Index 0 is tier 1, so tier t sits at t - 1, and in each pair the label comes before the
    // picture.
    std::array<std::array<std::uint32_t, 2>, 4> tiers;
};
// The position in this array is the mission index the page functions take, so the order is part of
// the expected data. Labels may repeat: tier 3 is 933 for missions 1, 5 and 7, and 935 for
// missions 4 and 11.
constexpr std::array<MissionData, 12> MISSIONS{{
    {0x09000001, {{{726, 0x300012C}, {748, 0x3000111}, {0x10001F9, 0x3000102}, {754, 0x3000118}}}},
    {0x07000005, {{{722, 0x3000134}, {745, 0x3000116}, {933, 0x30000F3}, {753, 0x3000108}}}},
    {0x09000005, {{{723, 0x3000131}, {734, 0x30000A1}, {735, 0x30000E2}, {0x10001FC, 0x3000196}}}},
    {0x09000006, {{{724, 0x3000133}, {746, 0x300011A}, {934, 0x30000DF}, {750, 0x3000113}}}},
    {0x07000001, {{{725, 0x300012F}, {736, 0x30000A4}, {935, 0x30000FA}, {749, 0x300011D}}}},
    {0x07000009, {{{731, 0x300012E}, {737, 0x30000A3}, {933, 0x30000F3}, {752, 0x300010B}}}},
    {0x0700000C, {{{727, 0x3000130}, {931, 0x300011C}, {936, 0x30000E0}, {744, 0x3000110}}}},
    {0x07000011, {{{728, 0x300012A}, {739, 0x300009D}, {933, 0x30000F3}, {930, 0x3000148}}}},
    {0x09000002, {{{729, 0x3000198}, {932, 0x3000114}, {937, 0x30000E1}, {751, 0x300010F}}}},
    {0x09000003, {{{730, 0x3000132}, {741, 0x300009E}, {938, 0x30000E6}, {929, 0x300010A}}}},
    {0x07000014, {{{732, 0x300012D}, {742, 0x30000C4}, {939, 0x30000C4}, {747, 0x3000117}}}},
    {0x0700001B, {{{0x10001FF, 0x300012B}, {743, 0x30000A0}, {935, 0x30000FA}, {0x10001FB, 0x3000194}}}},
}};
// The tier kinds of every mission: tier 3 is the one of kind 4 (a medal).
constexpr std::array<std::uint32_t, 4> MEDAL_TIER{0, 0, 1, 0};

// Puts the same progress either into a new profile or into the guest's slot, so one set of tiers
// can be read through both sources and the rows compared.
MenuState with_progress(const script::Progress& progress, bool guest = false) {
    MenuState state = test::MenuKit().build();
    if (guest) {
        state.guest_progress = progress;
    } else {
        // The profile is an optional, so it has to exist before the next line writes through it.
        state.profile.emplace();
        state.profile->progress = progress;
    }
    return state;
}

TEST(PageRows, RecordsAndRewardsFollowEveryTierSetOfEveryMission) {
    for (std::size_t m = 0; m < MISSIONS.size(); ++m) {
        // Bit t - 1 of the set stands for tier t: set 5 holds tiers 1 and 3. Sixteen sets cover
        // every combination, including those with gaps.
        for (unsigned set = 0; set < 16; ++set) {
            SCOPED_TRACE(testing::Message() << "mission " << m << " tiers " << set);
            script::Progress progress;
            // Best runs from 1000 to 1011 by mission and last from 500 to 515 by set, so swapped
            // fields or a neighbouring mission's data cannot match by chance.
            progress.missions[m].best = 1000 + static_cast<std::uint32_t>(m);
            progress.missions[m].last = 500 + set;
            for (std::uint32_t t = 1; t <= 4; ++t)
                if ((set >> (t - 1) & 1u) != 0) progress.test_set(MISSIONS[m].level, t, 0, true);

            RewardRow want;
            std::uint32_t medals = 0;
            bool chain = true;
            for (std::size_t t = 0; t < 4; ++t) {
                const bool has = (set >> t & 1u) != 0;
                // The Rewards page shows a tier as earned only while all the lower ones are held
                // too. Set 13 holds tiers 1, 3 and 4, but only tier 1 counts as earned there,
                // because the gap at tier 2 breaks the chain.
                chain = chain && has;
                want.tiers[t] = {MISSIONS[m].tiers[t][0], static_cast<std::uint8_t>(chain), MISSIONS[m].tiers[t][1]};
                // The medal count looks at the tier's own bit and not at the chain, so set 13
                // still counts one medal for its tier 3.
                medals += has ? MEDAL_TIER[t] : 0;
            }
            // Without tier 1 the rating stays empty, whatever higher tiers are held.
            RecordsValue rating;
            if ((set & 1u) != 0) {
                // The rating depends on the unbroken run from tier 1, tested from the longest
                // down. Set 15 gives 4, set 7 gives 3, sets 3 and 11 give 2, and sets 1, 5, 9 and
                // 13 give 1.
                const unsigned run = (set & 0xF) == 0xF ? 4 : (set & 7) == 7 ? 3 : (set & 3) == 3 ? 2 : 1;
                constexpr std::array<RecordsValue, 4> BY_RUN{{{1, 0x309, 0x300013D},
                                                              {1, 0x308, 0x3000140},
                                                              {1, 0x307, 0x300013E},
                                                              {1, 0x306, 0x300013F}}};
                rating = BY_RUN[run - 1];
            }

            const MenuState profile = with_progress(progress);
            EXPECT_EQ(reward_page_row(profile, m), want);
            EXPECT_EQ(records_page_row(profile, m), (RecordsRow{1000 + static_cast<std::uint32_t>(m), 500 + set, medals}));
            EXPECT_EQ(records_page_value(profile, m), rating);
            // The guest's progress serves the Records page alone.
            const MenuState guest = with_progress(progress, true);
            EXPECT_EQ(records_page_row(guest, m), records_page_row(profile, m));
            EXPECT_EQ(records_page_value(guest, m), rating);
            // A guest's reward row keeps its labels and pictures; only the earned marks are gone.
            RewardRow nothing = want;
            for (RewardTier& tier : nothing.tiers) tier.earned = 0;
            EXPECT_EQ(reward_page_row(guest, m), nothing);
        }
    }
}

TEST(PageRows, RowsPastTheTablesAndWithoutProgressAreEmpty) {
    script::Progress all;
    // Every mission is completed up to tier 4, so an empty row below can only come from an index
    // one past its table: 14 gadgets, 27 weapons and 12 missions.
    for (const MissionData& m : MISSIONS) all.complete(m.level, 4, 0);
    const MenuState state = with_progress(all);
    const MenuState none = test::MenuKit().build();
    EXPECT_EQ(gadget_page_row(state, 14), GadgetRow{});
    EXPECT_EQ(weapon_page_row(state, 27), WeaponRow{});
    EXPECT_EQ(records_page_row(state, 12), RecordsRow{});
    EXPECT_EQ(records_page_value(state, 12), RecordsValue{});
    EXPECT_EQ(records_page_row(none, 0), RecordsRow{});
    EXPECT_EQ(records_page_value(none, 0), RecordsValue{});
    EXPECT_EQ(reward_page_row(state, 12), RewardRow{});
    // With no progress the Rewards row is not empty: it still lists the tier's label and picture,
    // unearned.
    EXPECT_EQ(reward_page_row(none, 0).tiers[0], (RewardTier{726, 0, 0x300012C}));
}

TEST(PageRows, GadgetAndWeaponRowsShowWhatTheProfileEarned) {
    // Reward 3 comes with mission 2's third tier, 21 with mission 10's;
    // reward 0 with the third tiers of missions 1, 5 and 7 (that count of
    // three shows the last picture of row 0); reward 9 with missions 4 and 11.
    script::Progress some;
    some.complete(0x09000005, 3, 0);
    some.complete(0x07000014, 3, 0);
    for (const std::uint32_t level : {0x07000005u, 0x07000009u, 0x07000011u}) some.complete(level, 3, 0);
    some.complete(0x07000001, 3, 0);
    const MenuState state = with_progress(some);
    // Mission 11 brings reward 9 a second time. Weapon row 9 is checked with one of them and row
    // 10 with two.
    script::Progress both_nines = some;
    both_nines.complete(0x0700001B, 3, 0);
    const MenuState nines = with_progress(both_nines);
    const MenuState guest = with_progress(some, true);

    const auto gadget = &gadget_page_row;
    const auto weapon = &weapon_page_row;
    const struct {
        const char* what;
        DossierRow (*page)(const MenuState&, std::uint64_t);
        // A reference, so the states built above must outlive this table.
        const MenuState& state;
        std::uint64_t row;
        DossierRow want;
    } cases[] = {
        {"reward 18 not earned", gadget, state, 0, {0, 0x3B7, 0x30000E6, 0x323, 0x331, 1}},
        {"reward 21 earned", gadget, state, 1, {1, 0x3B8, 0x30000C4, 0x321, 0x32F, 1}},
        {"reward 3 earned", gadget, state, 2, {1, 0x3B3, 0x30000E2, 0x328, 0x336, 1}},
        {"no reward: never earned", gadget, state, 5, {0, 0, 0x30000E4, 0x327, 0x335, 1}},
        {"the last gadget", gadget, state, 13, {0, 0, 0x30000FB, 0x32E, 0x33C, 1}},
        {"a guest earns no gadget", gadget, guest, 2, {0, 0x3B3, 0x30000E2, 0x328, 0x336, 1}},
        {"own weapon, three of reward 0", weapon, state, 0, {0, 0, 0x3000150, 967, 968, 1}},
        {"own weapon without a profile", weapon, guest, 0, {0, 0, 0x30000F3, 829, 857, 1}},
        {"first listed weapon", weapon, state, 1, {0, 0, 0x30000ED, 0x33F, 0x35B, 1}},
        {"reward 9 once", weapon, state, 9, {1, 0x3B1, 0x30000FE, 0x347, 0x363, 1}},
        {"reward 9 twice", weapon, nines, 10, {1, 0x3B2, 0x30000FA, 0x348, 0x364, 1}},
        {"reward 9 without a profile", weapon, guest, 9, {0, 0, 0x30000FE, 0x347, 0x363, 1}},
        {"the last weapon", weapon, state, 26, {0, 0, 0x3000192, 0x358, 0x374, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.page(c.state, c.row), c.want);
    }
    script::Progress one;
    // One completed source of reward 0 shows a different picture in weapon row 0 than the three in
    // the table above, 0x300014F against 0x3000150.
    one.complete(0x07000005, 3, 0);
    EXPECT_EQ(weapon_page_row(with_progress(one), 0).picture, 0x300014Fu);
}

}  // namespace page_rows_test
}  // namespace gw::ui

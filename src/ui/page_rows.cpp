/*
 * Builds dossier rows by joining fixed tables of picture, text and reward ids with what the
 * progress has earned. Each row function works from its index alone and keeps nothing between
 * calls, so pages can ask in any order and again each frame. Absent progress is an ordinary case:
 * gadgets, weapons and rewards are still listed with nothing earned, while Records gives empty
 * rows.
 */
#include "ui/page_rows.hpp"

#include <algorithm>
#include <optional>

#include "ui/page_switch.hpp"

namespace gw::ui {

// The order is the page's row order. The last field is the reward that earns the gadget and has to
// have an entry in GADGET_LABELS to show as earned.
const std::array<DossierEntry, 14> GADGETS{{
    {0x30000E6, 0x323, 0x331, 18},
    {0x30000C4, 0x321, 0x32F, 21},
    {0x30000E2, 0x328, 0x336, 3},
    {0x30000DF, 0x329, 0x337, 6},
    {0x30000E1, 0x326, 0x334, 15},
    {0x30000E4, 0x327, 0x335, NOT_A_REWARD},
    {0x30000E5, 0x32A, 0x338, NOT_A_REWARD},
    {0x30000E7, 0x324, 0x332, NOT_A_REWARD},
    {0x30000E0, 0x322, 0x330, 12},
    {0x30000E3, 0x325, 0x333, NOT_A_REWARD},
    {0x3000104, 0x32B, 0x339, NOT_A_REWARD},
    {0x30000FC, 0x32C, 0x33A, NOT_A_REWARD},
    {0x3000190, 0x32D, 0x33B, NOT_A_REWARD},
    {0x30000FB, 0x32E, 0x33C, NOT_A_REWARD},
}};

// Entry k is page row k + 1. The two entries with reward 9 are earned together, since both read
// the same count.
const std::array<DossierEntry, 26> WEAPONS{{
    {0x30000ED, 0x33F, 0x35B, NOT_A_REWARD}, {0x30000EE, 0x340, 0x35C, NOT_A_REWARD},
    {0x30000F0, 0x341, 0x35D, NOT_A_REWARD}, {0x30000E9, 0x342, 0x35E, NOT_A_REWARD},
    {0x30000F8, 0x343, 0x35F, NOT_A_REWARD}, {0x30000F6, 0x344, 0x360, NOT_A_REWARD},
    {0x30000E8, 0x345, 0x361, NOT_A_REWARD}, {0x30000EC, 0x346, 0x362, NOT_A_REWARD},
    {0x30000FE, 0x347, 0x363, 9},            {0x30000FA, 0x348, 0x364, 9},
    {0x30000F1, 0x349, 0x365, NOT_A_REWARD}, {0x30000F5, 0x34A, 0x366, NOT_A_REWARD},
    {0x3000191, 0x34B, 0x367, NOT_A_REWARD}, {0x30000EF, 0x34C, 0x368, NOT_A_REWARD},
    {0x30000EB, 0x34D, 0x369, NOT_A_REWARD}, {0x30000F7, 0x34E, 0x36A, NOT_A_REWARD},
    {0x30000EA, 0x34F, 0x36B, NOT_A_REWARD}, {0x30000F4, 0x350, 0x36C, NOT_A_REWARD},
    {0x3000100, 0x351, 0x36D, NOT_A_REWARD}, {0x30000F9, 0x352, 0x36E, NOT_A_REWARD},
    {0x3000101, 0x353, 0x36F, NOT_A_REWARD}, {0x3000102, 0x354, 0x370, NOT_A_REWARD},
    {0x3000103, 0x355, 0x371, NOT_A_REWARD}, {0x30000FF, 0x356, 0x372, NOT_A_REWARD},
    {0x3000193, 0x357, 0x373, NOT_A_REWARD}, {0x3000192, 0x358, 0x374, NOT_A_REWARD},
}};

namespace {

// The gadget rewards and the label shown once each is earned.
struct EarnedLabel {
    std::uint32_t reward = 0;
    std::uint32_t label = 0;
};
// Searched by reward. NOT_A_REWARD must stay out of this list, as its absence is what leaves
// ordinary gadgets without a label.
constexpr std::array<EarnedLabel, 6> GADGET_LABELS{{{3, 0x3B3}, {6, 0x3B4}, {12, 0x3B5}, {15, 0x3B6}, {18, 0x3B7}, {21, 0x3B8}}};

// Row 0 of the Weapons page by the reward-0 count (3 and more read the last).
constexpr std::array<DossierEntry, 4> OWN_WEAPON{{
    {0x30000F3, 829, 857, 0},
    {0x300014F, 965, 966, 0},
    {0x30000F2, 830, 858, 0},
    {0x3000150, 967, 968, 0},
}};
// Two missions in mission_tiers carry this reward, hence a label for one and a label for two.
constexpr std::uint32_t WEAPON_REWARD = 9;
constexpr std::uint32_t WEAPON_LABEL_ONE = 0x3B1, WEAPON_LABEL_TWO = 0x3B2;
// The tier kind that counts as a medal.
constexpr std::uint32_t MEDAL_KIND = 4;

// The ratings by how far the chain of tiers goes: tiers 1 to 4, 1 to 3, 1 and 2, 1 alone.
constexpr std::array<RecordsValue, 4> RECORD_RATINGS{{
    {1, 0x306, 0x300013F},
    {1, 0x307, 0x300013E},
    {1, 0x308, 0x3000140},
    {1, 0x309, 0x300013D},
}};

// The bound checked before mission_tiers and bonus_table are indexed, so it must not exceed the
// length of either.
constexpr std::size_t MISSIONS = 12;

// Points into the menu state, so it holds only until the profile is replaced; null means no
// profile is loaded.
const script::Progress* profile_progress(const MenuState& state) {
    return state.profile ? &state.profile->progress : nullptr;
}

// The Records page's source: the profile's progress, else the guest's.
const script::Progress* records_progress(const MenuState& state) {
    if (state.profile) return &state.profile->progress;
    return state.guest_progress ? &*state.guest_progress : nullptr;
}

std::uint32_t earned_count(const script::Progress* progress, std::uint32_t reward) {
    return progress ? progress->reward_earned(reward, 0) : 0;
}

}  // namespace

// The label is filled in for a reward gadget whether or not it is earned; `earned` alone tells the
// difference. Row 0 has reward 18, so its label is 0x3B7.
GadgetRow gadget_page_row(const MenuState& state, std::uint64_t i) {
    if (i >= GADGETS.size()) return {};
    const DossierEntry& e = GADGETS[i];
    GadgetRow row{0, 0, e.picture, e.name, e.description, 1};
    const auto label = std::ranges::find(GADGET_LABELS, e.reward, &EarnedLabel::reward);
    if (label != GADGET_LABELS.end()) {
        row.label = label->label;
        row.earned = earned_count(profile_progress(state), e.reward) != 0 ? 1 : 0;
    }
    return row;
}

WeaponRow weapon_page_row(const MenuState& state, std::uint64_t i) {
    // Not `>=`: the player's own weapon takes row 0, so 26 entries make rows 0 to 26, and row 26
    // reads entry 25.
    if (i > WEAPONS.size()) return {};
    const script::Progress* progress = profile_progress(state);
    if (i == 0) {
        // Clamped to 3, the last entry. Reward 0 stands on three missions in mission_tiers, which
        // matches the counts 0 to 3 of the four entries.
        const std::uint32_t v = std::min<std::uint32_t>(earned_count(progress, 0), OWN_WEAPON.size() - 1);
        const DossierEntry& e = OWN_WEAPON[v];
        return {0, 0, e.picture, e.name, e.description, 1};
    }
    const DossierEntry& e = WEAPONS[i - 1];
    WeaponRow row{0, 0, e.picture, e.name, e.description, 1};
    if (e.reward == WEAPON_REWARD) {
        const std::uint32_t count = earned_count(progress, WEAPON_REWARD);
        // Unlike a gadget's, the label is set only together with `earned`; any other count leaves
        // both at 0.
        if (count == 1 || count == 2) {
            row.earned = 1;
            row.label = count == 1 ? WEAPON_LABEL_ONE : WEAPON_LABEL_TWO;
        }
    }
    return row;
}

RecordsRow records_page_row(const MenuState& state, std::uint64_t i) {
    const script::Progress* progress = records_progress(state);
    if (!progress || i >= MISSIONS) return {};
    const MissionTiers& mission = mission_tiers[i];
    const std::optional<std::uint32_t> m = script::Progress::mission_of(mission.level);
    RecordsRow row;
    // A level without a mission number keeps both scores at 0, but its medals are still counted.
    if (m) row = {progress->missions[*m].best, progress->missions[*m].last, 0};
    // Each mission in the table has one tier of the medal kind, the third, so the result is 0 or
    // 1.
    for (std::uint32_t t = 1; t <= 4; ++t)
        if (progress->has(mission.level, t, 0) && mission.tiers[t - 1].kind == MEDAL_KIND) ++row.medals;
    return row;
}

// The first missing tier ends the chain: with tiers 1, 2 and 4 but not 3, the rating is the one
// for tiers 1 and 2. Without tier 1 there is no rating.
RecordsValue records_page_value(const MenuState& state, std::uint64_t i) {
    const script::Progress* progress = records_progress(state);
    if (!progress || i >= MISSIONS) return {};
    const std::uint32_t level = mission_tiers[i].level;
    if (!progress->has(level, 1, 0)) return {};
    if (!progress->has(level, 2, 0)) return RECORD_RATINGS[3];
    if (!progress->has(level, 3, 0)) return RECORD_RATINGS[2];
    return progress->has(level, 4, 0) ? RECORD_RATINGS[0] : RECORD_RATINGS[1];
}

// Texts and pictures come from the table even without a profile; only the earned flags need one.
RewardRow reward_page_row(const MenuState& state, std::uint64_t i) {
    RewardRow row;
    const bool listed = i < MISSIONS;
    const std::uint32_t level = listed ? mission_tiers[i].level : 0;
    const script::Progress* progress = profile_progress(state);
    bool chain = progress != nullptr;
    for (std::uint32_t t = 1; t <= 4; ++t) {
        RewardTier& tier = row.tiers[t - 1];
        if (listed) {
            tier.label = bonus_table[i][t - 1].text;
            tier.picture = bonus_table[i][t - 1].picture;
        }
        // Once false it stays false, so tiers 1, 2 and 4 give the flags 1, 1, 0, 0. The short
        // circuit also keeps a null progress from being read.
        chain = chain && progress->has(level, t, 0);
        tier.earned = chain ? 1 : 0;
    }
    return row;
}

}  // namespace gw::ui

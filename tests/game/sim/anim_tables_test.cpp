#include "game/sim/anim_tables.hpp"

#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

namespace gw::sim {
namespace {

// An animation with `id` whose one channel's single segment carries `mark`.
AnimChannelBlock anim(std::uint32_t id, std::uint16_t mark) {
    AnimChannelBlock a;
    a.id = id;
    a.frame_count = mark;
    a.channels = {{AnimSegment{}}};
    a.channels[0][0].end_frame = mark;
    return a;
}

std::uint16_t mark_of(const AnimChannelBlock& a) {
    return static_cast<std::uint16_t>(a.channels.at(0).at(0).end_frame);
}

TEST(AnimTables, AnIdMetAgainKeepsTheLastKindAndTheLastPosition) {
    const AnimBanks banks = {
        {7, {anim(0x04000001, 71), anim(0x04000002, 72)}},
        {3, {anim(0x04000001, 31), anim(0x04000003, 32), anim(0x04000003, 33)}},
    };
    EXPECT_EQ(build_anim_index(banks), (AnimIndex{{0x04000001, {7, 0}}, {0x04000002, {7, 1}}, {0x04000003, {3, 2}}}));
    const world::AnimationTable table = build_anim_table(banks);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(mark_of(table.at(0x04000001)), 71);
    EXPECT_EQ(mark_of(table.at(0x04000002)), 72);
    EXPECT_EQ(mark_of(table.at(0x04000003)), 33);
    EXPECT_EQ(table.at(0x04000003).frame_count, 33);
    EXPECT_TRUE(build_anim_index({}).empty());
    EXPECT_TRUE(build_anim_table({}).empty());
}

TEST(ResolveAnimRef, KeepsReferencesToAnimationsOfTheCharactersOwnKind) {
    const AnimIndex index = build_anim_index({
        {2, {anim(0x04000012, 0), anim(0x04000013, 0)}},
        {5, {anim(0x04000020, 0)}},
    });
    // The script entries: the word list, then the kind (0 names an animation).
    const std::vector<SequenceRecord> refs = {
        {{0x0001, 0x0002, 0x0013}, 0},          // resolves: position 1
        {{0x0003, 0x0004, 0x0012, 0x0099}, 0},  // words past the third are not read
        {{0x0005, 0x0006, 0x0012}, 1},          // an entry of another kind
        {{0x0007, 0x0008, 0x0020}, 0},          // an animation of another bank
        {{0x0009, 0x000A, 0x0030}, 0},          // no such animation
        {{0x0012, 0x0012}, 0},                  // too short to name one
        {{}, 0},
    };
    EXPECT_EQ(resolve_anim_ref(refs, index, 2),
              (std::vector<ResolvedAnimRef>{{0x0013'0002'0001, 1}, {0x0012'0004'0003, 0}}));
    EXPECT_EQ(resolve_anim_ref(refs, index, 5), (std::vector<ResolvedAnimRef>{{0x0020'0008'0007, 0}}));
    EXPECT_TRUE(resolve_anim_ref(refs, {}, 2).empty());
}

}  // namespace
}  // namespace gw::sim

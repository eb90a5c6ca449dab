#include "game/sim/anim_tables.hpp"

#include "core/buf.hpp"

namespace gw::sim {

namespace {

// Animation ids of the character animations a reference's third word names.
constexpr std::uint32_t CHARACTER_ANIM_BASE = 0x04000000;

}  // namespace

// Both tables walk the banks in ascending kind byte (the map's order) and
// each bank in list order, so an id met again ends with its last entry.
AnimIndex build_anim_index(const AnimBanks& banks) {
    AnimIndex index;
    for (const auto& [kind, anims] : banks)
        for (std::size_t j = 0; j < anims.size(); ++j) index.insert_or_assign(anims[j].id, AnimIndexEntry{kind, j});
    return index;
}

world::AnimationTable build_anim_table(const AnimBanks& banks) {
    world::AnimationTable table;
    for (const auto& [kind, anims] : banks)
        for (const AnimChannelBlock& anim : anims) table.insert_or_assign(anim.id, anim);
    return table;
}

std::vector<ResolvedAnimRef> resolve_anim_ref(std::span<const SequenceRecord> entries, const AnimIndex& index,
                                              std::uint8_t kind) {
    std::vector<ResolvedAnimRef> out;
    for (const SequenceRecord& entry : entries) {
        if (entry.kind != 0 || entry.values.size() < 3) continue;
        const std::vector<std::uint16_t>& w = entry.values;
        const auto found = index.find(CHARACTER_ANIM_BASE | w[2]);
        if (found == index.end() || found->second.kind != kind) continue;
        const std::uint64_t key = std::uint64_t{w[0]} | std::uint64_t{w[1]} << 16 | std::uint64_t{w[2]} << 32;
        out.push_back({key, found->second.position});
    }
    return out;
}

std::array<script::AnimRow, 16> body_anim_rows(const std::array<std::uint8_t, 320>& block) {
    std::array<script::AnimRow, 16> rows{};
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const std::uint8_t* p = block.data() + r * 20;
        rows[r] = {le32(p), le32(p + 4), le32(p + 8), le32(p + 12), le32(p + 16)};
    }
    return rows;
}

}  // namespace gw::sim

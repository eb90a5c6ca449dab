#include "game/ai/body/dynamic_parts.hpp"

#include <cstdio>
#include <string>

#include <fmt/core.h>

#include "core/console_convert.hpp"
#include "core/switches.hpp"
#include "formats/model/character.hpp"

namespace gw::ai {
namespace {

template <class Map, class Key>
const typename Map::mapped_type* find_in(const Map& map, Key key) {
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// An optional value as the diagnostics print it: Some(its text) or None.
std::string maybe(bool present, const std::string& text) { return present ? "Some(" + text + ")" : "None"; }

// The model-space bones of the skin at a whole frame of the sequence: root
// where the sequence puts it, nothing turned. None when sampling or the bone
// chain fails.
std::optional<std::vector<Mat4>> posed_bones(const Skeleton& skeleton, const AnimChannelBlock& seq,
                                             const CharacterSkin& skin, std::uint32_t frame) {
    const auto channels = sample_bone_poses(skeleton, seq, skin, frame);
    if (!channels) return std::nullopt;
    auto bones = pose_matrices(*channels, skin);
    if (!bones) return std::nullopt;
    return std::move(*bones);
}

}  // namespace

std::vector<DynamicPart> collect_part_matrices(std::span<const BodyPartSlot> slots, std::span<const Mat4> bones) {
    std::vector<DynamicPart> out;
    for (const auto& [bone, part] : slots)
        if (part && bone < bones.size()) out.push_back({*part, bones[bone]});
    return out;
}

std::vector<DynamicPart> set_dynamic_parts(const anim::PoseAssets& assets, std::uint32_t skin_id,
                                           std::uint32_t script_id, float time) {
    const CharacterSkin* skin = find_in(assets.skins, skin_id);
    const Skeleton* skeleton = skin ? find_in(assets.skeletons, skin->skeleton) : nullptr;
    const SequenceTable* script = find_in(assets.scripts, script_id);
    const std::optional<anim::ScriptSequence> step = script ? anim::script_seq_at(*script, time) : std::nullopt;
    const AnimChannelBlock* seq = step ? find_in(assets.seqs, step->sequence) : nullptr;
    const std::optional<bool> fits =
        seq && skeleton ? std::optional<bool>(anim_fits_skeleton(*seq, *skeleton)) : std::nullopt;

    if (fits == true) {
        // Frames count from 1; a negative or NaN frame samples as 0, a huge one as the last u32.
        const std::uint32_t frame = saturate_u32(step->local_time);
        if (const auto bones = posed_bones(*skeleton, *seq, *skin, frame)) {
            std::vector<DynamicPart> parts = collect_part_matrices(skin->part_bones, *bones);
            if (!parts.empty()) return parts;
        }
    }

    // A diagnostic only: the switch is read at each miss and keeps no state.
    if (switch_present("GW_PARTS_DEBUG")) {
        fmt::print(stderr,
                   "[parts] miss skin {:08X} script {:08X} frame {}: skin_skel {} script_in {} seqs {} q {} seq_in {} "
                   "seq_skel {} fits {}\n",
                   skin_id, script_id, time, maybe(skin != nullptr, skin ? fmt::format("{}", skin->skeleton) : ""),
                   script != nullptr, assets.seqs.size(),
                   maybe(step.has_value(), step ? fmt::format("{:08x}", step->sequence) : ""), seq != nullptr,
                   maybe(seq != nullptr, seq ? fmt::format("{}", seq->skeleton) : ""),
                   maybe(fits.has_value(), fits ? fmt::format("{}", *fits) : ""));
    }
    return {};
}

std::optional<Mat4> script_bone_matrix(const anim::PoseAssets& assets, std::uint32_t skin_id, std::uint32_t script,
                                       float time, std::uint32_t bone) {
    const CharacterSkin* skin = find_in(assets.skins, skin_id);
    if (skin == nullptr) return std::nullopt;
    const Skeleton* skeleton = find_in(assets.skeletons, skin->skeleton);
    if (skeleton == nullptr) return std::nullopt;
    const auto channels = anim::pose_character(assets.scripts, assets.seqs, *skeleton, *skin, script, time);
    if (!channels) return std::nullopt;
    const auto bones = pose_matrices(*channels, *skin);
    if (!bones || bone >= bones->size()) return std::nullopt;
    return (*bones)[bone];
}

}  // namespace gw::ai

// Character animation assets for the animation, guard and scene tests:
// skeletons, skins, sequences (animation channel blocks) and animation scripts
// (sequence tables). Each comes as the in-memory record the game code reads
// and as the bytes of its archive entry, which the formats' reader turns back
// into the same record.
//
//   kit::AnimKit anim;
//   const kit::SkeletonDesc body = kit::character_skeleton(6);
//   anim.skeleton(body).skin(kit::chain_skin(0x05000001, body));
//   anim.sequence({.number = 3, .frame_count = 8, .channels = kit::channel_count(body)});
//   anim.script({.id = 0x06000001, .length = 8, .steps = {kit::sequence_step(1, 8, 3), kit::sound_event(4, 17)}});
//   anim_value(anim.sequences().at(0x04000003), c, f) == kit::ramp(c, f)
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "core/console_math.hpp"
#include "formats/level/sequence.hpp"
#include "formats/model/anim.hpp"
#include "formats/model/skeleton.hpp"
#include "formats/model/skin.hpp"

namespace gw::test::kit {

// Sequence ids are this base with the sequence number in the low bits.
inline constexpr std::uint32_t SEQUENCE_ID_BASE = 0x04000000;

// ---------------------------------------------------------------------------
// Skeletons

struct SkeletonDesc {
    std::uint8_t id = 0;                     // the byte that skins and sequences name
    std::uint8_t bones = 0;                  // at most 96
    std::vector<std::uint8_t> translated{};  // bones whose translation is animated
};
// `bones` bones with id `bones` (so the 3-, 6-, 56- and 60-bone skeletons have
// ids 3, 6, 56 and 60), the root and every bone b with b % 5 == 4 translated:
// from 56 bones on, bits of the second translation word are set too.
SkeletonDesc character_skeleton(std::uint8_t bones);
// Bone b rests at (b / 8, b / 4, -b / 16): exact, and different for every bone.
Vec3 rest_point(std::size_t bone);

Skeleton skeleton(const SkeletonDesc& desc);
std::vector<std::uint8_t> skeleton_bytes(const SkeletonDesc& desc);
// Channels a sequence needs to pose the skeleton: 3 per bone and 3 more per translated bone.
std::uint32_t channel_count(const SkeletonDesc& desc);
// The channels of its first `leading` bones only: a partial sequence's count.
std::uint32_t channel_count(const SkeletonDesc& desc, std::uint8_t leading);

// ---------------------------------------------------------------------------
// Skins

// A point a held item hangs on, stored as a skin record in the order the
// game reads it: rotation x, y, z, w, kind, bone, offset x, y, z.
using AttachPoint = gw::AttachPoint;
struct SkinDesc {
    std::uint32_t id = 0x05000001;
    std::uint8_t skeleton = 0;
    std::array<float, 3> scale{1, 1, 1};
    // Per bone: the parent (0x7F none) in bits 0 to 6, bit 7 when the bone follows the animation.
    std::vector<std::uint8_t> bone_map{};
    // Model ids of the parts drawn with the skin (none: an empty slot). With
    // parts, the skin also carries one pose record per bone: its rest point
    // then the identity rotation.
    std::vector<std::optional<std::uint32_t>> parts{};
    std::vector<std::pair<std::uint8_t, std::optional<std::uint32_t>>> part_bones{};  // (bone, model id)
    std::vector<AttachPoint> attach_points{};
};
constexpr std::uint8_t NO_PARENT = 0x7F, FOLLOWS_ANIMATION = 0x80;
// Every bone follows the animation and hangs on the bone before it.
SkinDesc chain_skin(std::uint32_t id, const SkeletonDesc& skeleton);

SkinRecord attach_record(const AttachPoint& point);
CharacterSkin skin(const SkinDesc& desc);
std::vector<std::uint8_t> skin_bytes(const SkinDesc& desc);

// ---------------------------------------------------------------------------
// Sequences

// The value of channel c at frame f (counted from 1).
using ChannelRule = std::function<float(std::uint32_t channel, std::uint32_t frame)>;
// The default rule, exact in single precision for channels and frames below
// 2^20: c * 0.25 + f * 0.125.
float ramp(std::uint32_t channel, std::uint32_t frame);

struct SequenceDesc {
    std::uint32_t number = 0;  // the id is SEQUENCE_ID_BASE | number
    std::uint16_t frame_count = 1;
    std::uint8_t skeleton = 0;
    std::uint8_t looping = 0;  // only 1 loops
    std::uint32_t channels = 0;
    ChannelRule rule = ramp;
};
// Every channel holds one constant segment per frame, so `anim_value` at frame
// f in 1..frame_count gives rule(c, f) exactly (a -0 as +0); later frames hold
// the last frame's value.
AnimChannelBlock sequence(const SequenceDesc& desc);
std::vector<std::uint8_t> sequence_bytes(const SequenceDesc& desc);

// ---------------------------------------------------------------------------
// Animation scripts

struct ScriptStep {
    std::uint8_t kind = 0;
    std::vector<std::uint16_t> values{};
};
// Kind 0: play sequence `number` from `start` to `end`, then any further values.
ScriptStep sequence_step(std::uint16_t start, std::uint16_t end, std::uint16_t number,
                         std::vector<std::uint16_t> extra = {});
// Kind 1: at `frame`, play `sound`.
ScriptStep sound_event(std::uint16_t frame, std::uint16_t sound);
// Kind 4: at `frame`, action `action` with its further words.
ScriptStep action_event(std::uint16_t frame, std::uint16_t action, std::vector<std::uint16_t> words = {});

struct ScriptDesc {
    std::uint32_t id = 0;
    std::uint16_t length = 0;  // frames
    bool flag = false;
    std::vector<ScriptStep> steps{};
};
SequenceTable script(const ScriptDesc& desc);
std::vector<std::uint8_t> script_bytes(const ScriptDesc& desc);

// ---------------------------------------------------------------------------
// A character's asset tables, keyed as the game looks them up.

class AnimKit {
public:
    AnimKit& skeleton(const SkeletonDesc& desc);
    AnimKit& skin(const SkinDesc& desc);
    AnimKit& sequence(const SequenceDesc& desc);
    AnimKit& script(const ScriptDesc& desc);

    const std::map<std::uint8_t, Skeleton>& skeletons() const { return skeletons_; }  // by id byte
    const std::map<std::uint32_t, CharacterSkin>& skins() const { return skins_; }
    const std::map<std::uint32_t, AnimChannelBlock>& sequences() const { return sequences_; }
    const std::map<std::uint32_t, SequenceTable>& scripts() const { return scripts_; }
    // Bone count per skeleton id byte, as the skin reader asks for it.
    std::map<std::uint8_t, std::uint8_t> bone_counts() const;

    // The archive entries of every asset, in the order added: (kind, bytes)
    // with kind 6 skeleton, 3 skin, 4 sequence, 5 script.
    struct Entry {
        std::uint8_t kind = 0;
        std::uint32_t id = 0;
        std::vector<std::uint8_t> bytes;
    };
    const std::vector<Entry>& entries() const { return entries_; }

private:
    std::map<std::uint8_t, Skeleton> skeletons_;
    std::map<std::uint32_t, CharacterSkin> skins_;
    std::map<std::uint32_t, AnimChannelBlock> sequences_;
    std::map<std::uint32_t, SequenceTable> scripts_;
    std::vector<Entry> entries_;
};

}  // namespace gw::test::kit

/*
 * Makes each animation asset in two forms from one description: the record a reader should produce
 * and the archive bytes it would read. Skeleton and skin bytes are derived from the finished
 * record, while sequences and scripts walk the description separately for each form, so a change
 * to one walk needs the same change in the other. AnimKit gathers both forms, records in maps by
 * id and bytes in a list of entries.
 */
#include "support/game/kit/anim_kit.hpp"

#include <bit>
#include <stdexcept>
#include <utility>

#include "support/level/level_records.hpp"
#include "support/level/sequence_builder.hpp"
#include "support/model/anim_builder.hpp"

namespace gw::test::kit {

namespace {

// Archive entry kinds.
constexpr std::uint8_t SKIN_ENTRY = 3, SEQUENCE_ENTRY = 4, SCRIPT_ENTRY = 5, SKELETON_ENTRY = 6;
// Stored in the bytes where a part reference is absent.
constexpr std::uint32_t NONE = 0xFFFFFFFF;
// Three mask words of 32 bits, one bit for each bone.
constexpr std::size_t MAX_BONES = 96;

// Bone 37 sets bit 5 of the second word. The words array is indexed unchecked, so the bone count
// must already be known to be at most 96; skeleton tests that before calling.
std::array<std::uint32_t, 3> translation_words(const SkeletonDesc& desc) {
    std::array<std::uint32_t, 3> words{};
    for (std::uint8_t b : desc.translated) {
        if (b >= desc.bones) throw std::invalid_argument("skeleton: a translated bone past the last bone");
        words[b / 32] |= 1u << (b % 32);
    }
    return words;
}

// Values a script step stores beyond its count byte, by kind.
std::size_t fixed_values(std::uint8_t kind) { return kind == 0 ? 3 : kind <= 4 ? 2 : 0; }

// The frames each constant segment covers: the first only frame 1, each later one the next frame.
std::uint32_t segment_count(std::uint16_t frame_count) { return frame_count == 0 ? 1u : frame_count; }

}  // namespace

SkeletonDesc character_skeleton(std::uint8_t bones) {
    SkeletonDesc d{.id = bones, .bones = bones};
    // Twenty bones give 0, 4, 9, 14 and 19. The id equals the bone count, so two skeletons of one
    // size share an id.
    for (std::uint8_t b = 0; b < bones; ++b)
        if (b == 0 || b % 5 == 4) d.translated.push_back(b);
    return d;
}

// The factors are powers of two, so the products are exact and can be compared without a
// tolerance: bone 4 rests at (0.5, 1, -0.25). For bone 0 the z is -0, which equals 0 but differs
// in its bits.
Vec3 rest_point(std::size_t bone) {
    const float b = static_cast<float>(bone);
    return {b * 0.125f, b * 0.25f, -b * 0.0625f};
}

Skeleton skeleton(const SkeletonDesc& desc) {
    if (desc.bones > MAX_BONES) throw std::invalid_argument("skeleton: at most 96 bones");
    Skeleton s;
    for (std::size_t b = 0; b < desc.bones; ++b) s.points.push_back(rest_point(b));
    const auto words = translation_words(desc);
    s.word1 = words[0];
    s.word2 = words[1];
    s.word3 = words[2];
    s.id = desc.id;
    s.bone_count = desc.bones;
    return s;
}

std::vector<std::uint8_t> skeleton_bytes(const SkeletonDesc& desc) {
    const Skeleton s = skeleton(desc);
    SkeletonSpec spec{.id = s.id, .word1 = s.word1, .word2 = s.word2, .word3 = s.word3};
    for (const Vec3& p : s.points) spec.points.push_back({p.x, p.y, p.z});
    return skeleton_entry(spec);
}

std::uint32_t channel_count(const SkeletonDesc& desc) { return channel_count(desc, desc.bones); }

// Three channels for a bone and three more if it is translated. The twenty-bone character has 60 +
// 15 = 75; its first five bones have 15 + 6 = 21, for bones 0 and 4. List a translated bone once:
// a repeat would be counted again here, though the mask has a single bit for it.
std::uint32_t channel_count(const SkeletonDesc& desc, std::uint8_t leading) {
    std::uint32_t n = 3u * leading;
    for (const std::uint8_t b : desc.translated) n += b < leading ? 3u : 0u;
    return n;
}

// Makes one unbranched chain: bone 0 has no parent and bone b hangs from b - 1. The parent shares
// its byte with the flag, so its number must stay clear of the flag's bits.
SkinDesc chain_skin(std::uint32_t id, const SkeletonDesc& skeleton) {
    SkinDesc d{.id = id, .skeleton = skeleton.id};
    for (std::size_t b = 0; b < skeleton.bones; ++b)
        d.bone_map.push_back(static_cast<std::uint8_t>(FOLLOWS_ANIMATION | (b == 0 ? NO_PARENT : b - 1)));
    return d;
}

// The kind and bone keep their bits and are not converted: kind 1 becomes the float whose bits are
// 0x00000001, not 1.0. Compare these two by bits.
SkinRecord attach_record(const AttachPoint& p) {
    // The record's words as the reader splits them: two words, then seven floats.
    return {{float_bits(p.rotation.x), float_bits(p.rotation.y)},
            {p.rotation.z, p.rotation.w, float_from_bits(p.kind), std::bit_cast<float>(p.bone), p.offset.x, p.offset.y,
             p.offset.z}};
}

CharacterSkin skin(const SkinDesc& desc) {
    CharacterSkin s;
    s.bone_map = desc.bone_map;
    s.part_refs = desc.parts;
    s.part_bones = desc.part_bones;
    // A skin without parts gets no bone poses at all; with parts it gets one for each entry of the
    // bone map.
    if (!desc.parts.empty())
        for (std::size_t b = 0; b < desc.bone_map.size(); ++b) {
            const Vec3 p = rest_point(b);
            s.bone_poses.push_back({p.x, p.y, p.z, 0, 0, 0, 1});
        }
    for (const AttachPoint& a : desc.attach_points) s.records.push_back(attach_record(a));
    s.id = desc.id;
    s.vector = desc.scale;
    s.skeleton = desc.skeleton;
    return s;
}

std::vector<std::uint8_t> skin_bytes(const SkinDesc& desc) {
    const CharacterSkin s = skin(desc);
    SkinSpec spec{.id = s.id, .vector = s.vector, .skeleton = s.skeleton, .bone_map = s.bone_map};
    for (const auto& [bone, ref] : s.part_bones) spec.part_bones.emplace_back(bone, ref.value_or(NONE));
    for (const auto& ref : s.part_refs) spec.part_refs.push_back(ref.value_or(NONE));
    spec.bone_poses = s.bone_poses;
    for (const SkinRecord& r : s.records) spec.records.emplace_back(r.words, r.values);
    return skin_entry(spec);
}

// Channel 2 at frame 3 gives 0.5 + 0.375 = 0.875. One channel up equals two frames later, so
// channel 1 at frame 1 and channel 0 at frame 3 are both 0.375.
float ramp(std::uint32_t channel, std::uint32_t frame) {
    return static_cast<float>(channel) * 0.25f + static_cast<float>(frame) * 0.125f;
}

AnimChannelBlock sequence(const SequenceDesc& desc) {
    AnimChannelBlock b;
    for (std::uint32_t c = 0; c < desc.channels; ++c) {
        std::vector<AnimSegment> segments;
        // Three frames give segments ending at 0, 1 and 2 that hold the rule's values for frames
        // 1, 2 and 3: the rule counts from one, end_frame from zero. A frame count of 0 still
        // yields one segment, although the record keeps the 0.
        for (std::uint32_t k = 0; k < segment_count(desc.frame_count); ++k) {
            AnimSegment s;
            // Only c0 is stored; the reader's rtz sum c0 + 0 turns a -0 into +0.
            s.c[0] = desc.rule(c, k + 1);
            s.end_frame = k;
            segments.push_back(s);
        }
        b.channels.push_back(std::move(segments));
    }
    b.id = SEQUENCE_ID_BASE | desc.number;
    b.frame_count = desc.frame_count;
    b.looping = desc.looping;
    b.skeleton = desc.skeleton;
    return b;
}

std::vector<std::uint8_t> sequence_bytes(const SequenceDesc& desc) {
    AnimBlockSpec spec;
    spec.id = SEQUENCE_ID_BASE | desc.number;
    spec.looping = desc.looping;
    spec.frame_count = desc.frame_count;
    spec.skeleton = desc.skeleton;
    for (std::uint32_t c = 0; c < desc.channels; ++c) {
        AnimChannelSpec channel;
        for (std::uint32_t k = 0; k < segment_count(desc.frame_count); ++k) {
            AnimSegmentSpec s;
            // The bytes store lengths where the record stores ends. Lengths 0, 1, 1 add up to the
            // ends 0, 1, 2 that sequence() writes.
            s.frames = k == 0 ? 0 : 1;
            s.coefficients[0] = desc.rule(c, k + 1);
            channel.segments.push_back(s);
        }
        spec.channels.push_back(std::move(channel));
    }
    return anim_entry(spec);
}

ScriptStep sequence_step(std::uint16_t start, std::uint16_t end, std::uint16_t number,
                         std::vector<std::uint16_t> extra) {
    // The three fixed values must come first, as script_bytes counts what follows them as extra.
    ScriptStep s{.kind = 0, .values = {start, end, number}};
    s.values.insert(s.values.end(), extra.begin(), extra.end());
    return s;
}

ScriptStep sound_event(std::uint16_t frame, std::uint16_t sound) { return {.kind = 1, .values = {frame, sound}}; }

ScriptStep action_event(std::uint16_t frame, std::uint16_t action, std::vector<std::uint16_t> words) {
    ScriptStep s{.kind = 4, .values = {frame, action}};
    s.values.insert(s.values.end(), words.begin(), words.end());
    return s;
}

// Copies the steps without checking their value counts; script_bytes does that.
SequenceTable script(const ScriptDesc& desc) {
    SequenceTable t;
    for (const ScriptStep& s : desc.steps) t.records.push_back({s.values, s.kind});
    t.id = desc.id;
    t.value = desc.length;
    t.flag = desc.flag;
    return t;
}

std::vector<std::uint8_t> script_bytes(const ScriptDesc& desc) {
    SequenceTableBuilder b(desc.id, desc.length, desc.flag);
    for (const ScriptStep& s : desc.steps) {
        const std::size_t fixed = fixed_values(s.kind);
        // The first test must come before the subtraction, which is unsigned and would wrap for a
        // step with too few values. The surplus has to fit the count byte: a kind 0 step with five
        // values stores a count of 2, and a kind above 4 counts all its values.
        if (s.values.size() < fixed || s.values.size() - fixed > 0xFF)
            throw std::invalid_argument("script step: a value count its kind cannot store");
        b.record(s.kind, static_cast<std::uint8_t>(s.values.size() - fixed), s.values);
    }
    return b.build();
}

AnimKit& AnimKit::skeleton(const SkeletonDesc& desc) {
    // The kit:: prefix is needed because the member of the same name hides the free function.
    // Adding an id a second time replaces the record but appends another archive entry, so the two
    // forms then differ in number.
    skeletons_[desc.id] = kit::skeleton(desc);
    entries_.push_back({SKELETON_ENTRY, desc.id, skeleton_bytes(desc)});
    return *this;
}

AnimKit& AnimKit::skin(const SkinDesc& desc) {
    skins_[desc.id] = kit::skin(desc);
    entries_.push_back({SKIN_ENTRY, desc.id, skin_bytes(desc)});
    return *this;
}

AnimKit& AnimKit::sequence(const SequenceDesc& desc) {
    // Keyed by the full id with the base included, the same id the archive entry carries, not by
    // the bare number.
    sequences_[SEQUENCE_ID_BASE | desc.number] = kit::sequence(desc);
    entries_.push_back({SEQUENCE_ENTRY, SEQUENCE_ID_BASE | desc.number, sequence_bytes(desc)});
    return *this;
}

AnimKit& AnimKit::script(const ScriptDesc& desc) {
    scripts_[desc.id] = kit::script(desc);
    entries_.push_back({SCRIPT_ENTRY, desc.id, script_bytes(desc)});
    return *this;
}

std::map<std::uint8_t, std::uint8_t> AnimKit::bone_counts() const {
    std::map<std::uint8_t, std::uint8_t> out;
    for (const auto& [id, s] : skeletons_) out[id] = s.bone_count;
    return out;
}

}  // namespace gw::test::kit

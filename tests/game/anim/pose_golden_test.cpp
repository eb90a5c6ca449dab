// Characters of 3, 6, 20 and 60 bones through every script of the cast at a
// thousand fractional times each, with both samplers, layer blends, hit
// volumes and value tracks, hashed. The value is frozen and must come out the
// same in every build.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "formats/model/character.hpp"
#include "game/anim/anim_set.hpp"
#include "game/anim/distance_curve.hpp"
#include "game/anim/hit_volumes.hpp"
#include "game/anim/value_tracks.hpp"
#include "support/game/kit/characters.hpp"
#include "support/game/state_hasher.hpp"

namespace gw::anim {
namespace {

namespace kit = test::kit;

// The presence flag and the length go in before the entries, so a missing list and an empty one
// feed the hash differently, and entries cannot pass from one list to the next unnoticed.
void hash_list(test::StateHasher& h, const std::optional<ChannelList>& list) {
    h.add(list.has_value());
    if (!list) return;
    h.add(static_cast<std::uint64_t>(list->size()));
    for (const ChannelTransform& c : *list) {
        h.add(c.translation.x).add(c.translation.y).add(c.translation.z);
        h.add(c.rotation.x).add(c.rotation.y).add(c.rotation.z).add(c.rotation.w);
    }
}

// Entries from the root up the chain, a parent lookup and sizes per entry.
std::vector<CollisionBone> collision_entries(std::uint8_t bones) {
    // Only even bones get an entry. 0xFFFF is -1 as a signed 16-bit number and asks for the
    // parent, so bones 0 and 4 look theirs up, while bone 2 is paired with bone 1 and bone 6 with
    // bone 3.
    std::vector<CollisionBone> out;
    for (std::uint16_t a = 0; a < bones; a += 2) {
        const auto b = static_cast<std::uint16_t>(a % 4 == 0 ? 0xFFFF : a / 2);
        const float s = 0.1f + 0.01f * static_cast<float>(a);
        out.push_back({s, 2.0f * s, 0.5f * s, a, b});
    }
    return out;
}

TEST(PoseGolden, ScriptsLayersVolumesAndTracksHashAlikeInEveryBuild) {
    const kit::AnimKit cast = kit::character_cast();
    const world::SequenceTables& scripts = cast.scripts();
    const world::AnimationTable& seqs = cast.sequences();
    // One hasher takes every result in turn, so changing a loop's range, step or order feeds it
    // other values and calls for a new frozen number.
    test::StateHasher h;
    std::size_t posed = 0, hits = 0;
    for (const std::uint8_t bones : kit::CAST_BONES) {
        const Skeleton& skeleton = cast.skeletons().at(bones);
        const CharacterSkin& skin = cast.skins().at(kit::cast_skin(bones));
        // The cache lives through all scripts of one bone count, which lets later scripts and
        // times find frames that earlier ones filed.
        SampleCache cache;
        const Sampler direct = direct_sampler(skeleton, skin);
        const Sampler cached = cached_sampler(cache, skeleton, skin);
        const std::vector<CollisionBone> entries = collision_entries(bones);
        for (const kit::CastScript which : kit::CAST_SCRIPTS) {
            const std::uint32_t id = kit::cast_script(bones, which);
            for (int i = 0; i < 1000; ++i) {
                const float t = -1.0f + 0.0437f * static_cast<float>(i);  // -1 to about 42.7
                const auto set = build_anim_set(scripts, seqs, skeleton, id, t, direct);
                // A build that files nothing new leaves the cache size as it was, and that is what
                // counts as a hit below.
                const std::size_t before = cache.size();
                // Both samplers must agree exactly, so hashing the direct result alone covers the
                // cached one too.
                ASSERT_EQ(build_anim_set(scripts, seqs, skeleton, id, t, cached), set) << i;
                hits += cache.size() == before ? 1 : 0;
                hash_list(h, set);
                const auto whole = pose_character(scripts, seqs, skeleton, skin, id, t);
                hash_list(h, whole);
                // Without a sequence at this time the default local_time is hashed, so the number
                // of values added stays the same.
                if (i % 10 == 0) h.add(script_seq_at(scripts.at(id), t).value_or(ScriptSequence{}).local_time);
                // The missing pose is already in the hash through its flag; what follows needs a
                // pose to work on.
                if (!set) continue;
                ++posed;
                if (whole) {
                    // The first weight climbs from 0.3 to 0.7995 at i = 999 and so stays just
                    // below the second layer's 0.8.
                    const std::vector<LayerSample> layers = {{*set, 0.3f + 0.0005f * static_cast<float>(i)},
                                                             {*whole, 0.8f}};
                    hash_list(h, blend_layers(*whole, layers));
                }
                const auto matrices = pose_matrices(*set, skin);
                ASSERT_TRUE(matrices.has_value());
                for (const HitVolume& v : build_hit_volumes(entries, *matrices, skin)) {
                    for (const auto& row : v.matrix) h.add(row);
                    h.add(v.size_x).add(v.size_y).add(v.depth).add(v.bone);
                }
            }
        }
        // From here the sequences are sampled directly, without a script to choose them.
        for (const kit::CastSequence which :
             {kit::CastSequence::Full, kit::CastSequence::Half, kit::CastSequence::Other}) {
            const AnimChannelBlock& seq = seqs.at(kit::cast_sequence(bones, which));
            for (int i = 0; i < 200; ++i) {
                // Times run from -0.5, before the first frame, to about 14.05.
                const float t = -0.5f + 0.0731f * static_cast<float>(i);
                const Vec3 p = anim_sample_vec3(seq, t);
                h.add(p.x).add(p.y).add(p.z);
                // The count asked for runs from 1 to 20, on both sides of the 16 slots that merged
                // has.
                const auto track = anim_sample_track(seq, t, 1 + static_cast<std::uint64_t>(i % 20));
                h.add(track.has_value());
                if (track) {
                    for (const float v : *track) h.add(v);
                    std::vector<float> merged(16, 0.5f);
                    // The product outgrows 16 bits at the end and wraps: i = 198 gives 65538,
                    // which becomes 2.
                    merge_anim_values(merged, std::nullopt, *track, std::nullopt, static_cast<std::uint16_t>(i * 331),
                                      i % 7 == 0);
                    for (const float v : merged) h.add(v);
                }
            }
            // The mask has one bit per axis: 1 measures x, 4 measures z and 7 all three. The last
            // argument, 1, makes the curve closed.
            for (const std::uint32_t mask : {1u, 4u, 7u}) {
                const auto curve = root_distance_curve(seq, mask, 1);
                ASSERT_TRUE(curve.has_value());
                h.add(curve->total);
                for (int i = 0; i < 50; ++i) {
                    float d = -2.0f + 0.37f * static_cast<float>(i);
                    // The call writes the wrapped distance back into d, and the chained add reads
                    // d afterwards, so the wrapped value is hashed. The next call then starts from
                    // it.
                    h.add(curve_frame_at(*curve, d, 0.0f, true)).add(d);
                    h.add(curve_frame_at(*curve, d, 2.5f, i % 2 == 0));
                }
            }
        }
    }
    // These floors fail when too few builds give a pose or reuse the cache, a cause that a changed
    // hash would not reveal.
    EXPECT_GT(posed, 15000u);
    EXPECT_GT(hits, 10000u);
    EXPECT_EQ(h.value(), 0x52ffb8632a478317u) << std::hex << h.value();
}

}  // namespace
}  // namespace gw::anim

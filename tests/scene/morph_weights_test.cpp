#include "scene/morph_weights.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "game/anim/anim_set.hpp"
#include "game/objects/drone.hpp"
#include "game/sim/sim.hpp"
#include "scene/scene.hpp"
#include "scene/skin_palette.hpp"

namespace gw::scene {
namespace {

using Weights = std::optional<std::vector<float>>;

constexpr std::uint32_t ACTOR_ANIM = 0x06000010, GUARD_ANIM = 0x06000011, FACE_ANIM = 0x06000012,
                        KEY_ANIM = 0x06000013, LATE_FACE_ANIM = 0x06000014, SHORT_ANIM = 0x06000015,
                        TRACKLESS_ANIM = 0x06000016;
constexpr std::uint32_t FRAME = 30;

// A sequence of 20 frames whose channel j reads base + 10 j + (frame - 1),
// or the constant `fixed[j]` when given.
AnimChannelBlock track(std::uint32_t number, std::uint8_t flag, float base, std::vector<float> fixed = {}) {
    AnimChannelBlock b;
    b.id = anim::SEQUENCE_ID_BASE + number;
    b.frame_count = 20;
    b.looping = flag;
    const std::size_t n = fixed.empty() ? 3 : fixed.size();
    for (std::size_t j = 0; j < n; ++j) {
        AnimSegment s;
        s.end_frame = 19;
        if (fixed.empty()) {
            s.c[0] = base + 10.0f * static_cast<float>(j);
            s.c[1] = 1.0f;
        } else {
            s.c[0] = fixed[j];
        }
        b.channels.push_back({s});
    }
    return b;
}

SequenceRecord step(std::uint8_t kind, std::vector<std::uint16_t> words) { return {std::move(words), kind}; }

// Characters: 0 without channels, 1 a cut-scene actor, 2 an actor on an
// animation without a morph track, 3 a guard playing an animation, 4 a guard
// playing none with facial layers, 5 a plain character, 6 a guard the list
// lacks, 7 a guard with more channels than a block holds.
struct MorphScene {
    Scene scene;
    MorphScene() {
        sim::Sim& s = scene.sim.emplace();
        const std::uint8_t morph = MORPH_TRACK_FLAG;
        for (const AnimChannelBlock& b :
             {track(1, morph, 100), track(2, morph | 1, 200), track(3, 0, 300), track(4, morph, 400),
              track(5, morph, 0, {0.005f, 50.0f, 0.0f}), track(6, morph, 600),
              track(7, morph, 0, {1, 2, 3, 4, 5, 6})})
            s.assets.seqs[b.id] = b;
        // Steps: start frame, end frame, sequence number.
        s.assets.scripts[ACTOR_ANIM].records = {step(0, {0, 4, 1}), step(1, {6, 0, 3}), step(0, {5, 7, 2}),
                                                step(0, {8, 9, 3})};
        s.assets.scripts[GUARD_ANIM].records = {step(0, {0, 9, 7}), step(0, {5, 9, 2})};
        s.assets.scripts[FACE_ANIM].records = {step(0, {0, 9, 3}), step(0, {2, 9, 4}), step(0, {1, 9, 6})};
        s.assets.scripts[KEY_ANIM].records = {step(0, {0, 9, 5})};
        s.assets.scripts[LATE_FACE_ANIM].records = {step(0, {25, 29, 4})};
        s.assets.scripts[TRACKLESS_ANIM].records = {step(0, {0, 9, 3})};
        s.assets.scripts[SHORT_ANIM].records = {step(1, {0}), step(0, {0, 9})};
        s.drones.frame_counter = FRAME;

        scene.skinned_models.resize(8);
        for (std::size_t d = 1; d < 8; ++d) scene.skinned_models[d].morph_channels = 3;
        scene.skinned_models[7].morph_channels = 6;
        for (const std::size_t d : {1, 2}) {
            SkinnedModel& c = scene.skinned_models[d];
            c.skin.id = 0x05000100 + static_cast<std::uint32_t>(d);
            c.script = ActorBinding{0x0A00 + static_cast<std::uint32_t>(d), 0x7};
            s.cutscene_actors.push_back({1, c.skin.id, d == 1 ? ACTOR_ANIM : TRACKLESS_ANIM, 3.0f, c.script->script, 0x7});
        }
        s.character_guards = {std::nullopt, std::nullopt, std::nullopt, 0, 1, std::nullopt, 9, 2};
        s.drones.guards.resize(3);
        objects::Drone& playing = s.drones.guards[0];
        playing.anim_present = 1;
        playing.anim_resource = GUARD_ANIM;
        playing.anim_frame = 4.5f;
        objects::Drone& face = s.drones.guards[1];
        face.facial_layers[0] = {1, FACE_ANIM, 20};
        face.facial_layers[1] = {1, FACE_ANIM, 31};  // not started by frame 30
        face.facial_layers[2] = {0, 0, 25};
        face.facial_key_on = 1;
        face.facial_key = KEY_ANIM;
        s.drones.guards[2].anim_present = 1;
        s.drones.guards[2].anim_resource = GUARD_ANIM;
        s.drones.guards[2].anim_frame = 1.0f;
    }
    sim::Sim& sim() { return *scene.sim; }
};

TEST(MorphWeights, EachCharacterAgainstAHandTable) {
    MorphScene m;
    struct Case {
        const char* what;
        std::uint64_t character;
        Weights expected;
    };
    const Case cases[] = {
        {"no morph channels", 0, std::nullopt},
        // At frame 3 only the step from 0 has started: frame 3 - 0 + 1 of
        // sequence 1; the kind-1 step counts for nothing.
        {"actor", 1, std::vector<float>{103, 113, 123}},
        {"actor without a morph track", 2, std::nullopt},
        // Time 5.5: of the two started steps the later listed wins, halfway
        // from its frame 1 to 2.
        {"guard's animation", 3, std::vector<float>{200.5f, 210.5f, 220.5f}},
        // No animation: zeros, then the first layer at (30 - 20) - 2 + 1
        // (its first step has no morph track) and the key's large values.
        {"guard's facial layers", 4, std::vector<float>{408, 50, 428}},
        {"plain character", 5, std::nullopt},
        {"guard the list lacks", 6, std::nullopt},
        // Time 2: the later step from 5 has not started; the first gives six.
        {"guard with six channels", 7, std::vector<float>{1, 2, 3, 4, 5, 6}},
    };
    for (const Case& c : cases) EXPECT_EQ(m.scene.character_morph_weights(c.character), c.expected) << c.what;

    // Later in the cut scene the step from 5 takes over, and the step from 8
    // names a sequence that is no morph track.
    m.sim().cutscene_actors[0].frame = 9.0f;
    EXPECT_EQ(m.scene.character_morph_weights(1), (std::vector<float>{204, 214, 224}));
    // A guard whose animation the level lacks keeps zeros.
    m.sim().drones.guards[0].anim_resource = 0x06000999;
    EXPECT_EQ(m.scene.character_morph_weights(3), (std::vector<float>{0, 0, 0}));
    // Without a simulation nothing is sampled.
    m.scene.sim.reset();
    EXPECT_EQ(m.scene.character_morph_weights(1), std::nullopt);
}

TEST(MorphWeights, FacialLayersStartOnTheirFrameAndIgnoreWhenTheirStepBegins) {
    MorphScene m;
    const sim::CharacterAssets& assets = m.sim().assets;
    struct Case {
        const char* what;
        objects::FacialLayer layer;
        std::uint32_t frame;
        Weights expected;
    };
    const Case cases[] = {
        {"off", {0, FACE_ANIM, 20}, FRAME, std::nullopt},
        {"one frame before its start", {1, FACE_ANIM, 31}, FRAME, std::nullopt},
        {"on its start frame", {1, FACE_ANIM, 30}, FRAME, std::vector<float>{400, 410, 420}},
        // Its only step starts at 25, yet 2 frames in it already plays: the
        // time (2 - 25 + 1) reads the step's first frame.
        {"before its step's start", {1, LATE_FACE_ANIM, 28}, FRAME, std::vector<float>{400, 410, 420}},
        {"animation the level lacks", {1, 0x06000999, 0}, FRAME, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sample_guard_morph_layer(assets, c.frame, c.layer, 3), c.expected) << c.what;
    objects::Drone guard = m.sim().drones.guards[1];
    EXPECT_EQ(sample_guard_morph_key(assets, FRAME, guard, 3), (std::vector<float>{0.005f, 50, 0}));
    // More channels than the track has: none.
    EXPECT_EQ(sample_guard_morph_key(assets, FRAME, guard, 4), std::nullopt);
    guard.facial_key_on = 2;
    EXPECT_EQ(sample_guard_morph_key(assets, FRAME, guard, 3), std::nullopt);
}

TEST(MorphWeights, TheTableHoldsOneBlockPerCharacterInCharacterOrder) {
    MorphScene m;
    PaletteLayout layout;
    EXPECT_TRUE(m.scene.morph_weights(layout).empty());  // stride 0
    layout.morph_stride = 1;
    const std::vector<float> table = m.scene.morph_weights(layout);
    ASSERT_EQ(table.size(), 8u * 4);
    std::vector<float> expected(8 * 4, 0.0f);
    const auto put = [&](std::size_t d, std::vector<float> w) { std::ranges::copy(w, expected.begin() + d * 4); };
    put(1, {103, 113, 123});
    put(3, {200.5f, 210.5f, 220.5f});
    put(4, {408, 50, 428});
    put(7, {1, 2, 3, 4});  // six weights, a block of four
    EXPECT_EQ(table, expected);
}

TEST(MorphWeightsDeathTest, AStepTooShortToNameItsSequenceStops) {
    MorphScene m;
    m.sim().cutscene_actors[0].script_id = SHORT_ANIM;
    EXPECT_DEATH(m.scene.character_morph_weights(1), "animation step's words");
}

}  // namespace
}  // namespace gw::scene

// Whole runs of the frame state over the scene kit's scene. The first must
// give the same bits whatever the pose workers' count and whether their
// sample caches are on: both switches are read once per process, so CTest
// runs this suite under each combination and every run meets the same frozen
// hash. The second varies the frame's switches over a scripted run that
// takes every posing path, and freezes its hash. The third freezes the skin
// palette of 120 frames under the same switches.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "game/anim/anim_set.hpp"
#include "scene/frame_state.hpp"
#include "scene/morph_weights.hpp"
#include "scene/pose_pool.hpp"
#include "scene/pose_step.hpp"
#include "scene/skin_palette.hpp"
#include "game/sim/character_lights.hpp"
#include "support/scene/object_rows_kit.hpp"
#include "support/scene/palette_kit.hpp"
#include "support/scene/scene_kit.hpp"

namespace gw::scene {
namespace {

using test::SceneKit;

// The frozen hashes of the two runs: the same bits with any number of pose
// workers, with or without the sample caches, in every build.
constexpr std::uint64_t SWITCH_RUN_HASH = 0x44AF2A840A8F1852u;
constexpr std::uint64_t SCRIPTED_RUN_HASH = 0x250BC25328FD64EAu;
constexpr std::uint64_t PALETTE_FRAMES_HASH = 0x19139F4B2303F6C6u;
constexpr std::uint64_t OBJECT_PALETTE_FRAMES_HASH = 0x8B753BC71D0559CAu;
constexpr std::uint64_t COLOUR_TABLE_FRAMES_HASH = 0x42687089E9063004u;
constexpr std::uint64_t MORPH_TABLE_FRAMES_HASH = 0xD8931759C21D15B1u;

void expect_frozen(std::uint64_t computed, std::uint64_t frozen, const char* name) {
    EXPECT_EQ(computed, frozen) << name << " computed 0x" << std::hex << computed;
}

// 200 frames of the full scene with more guards, the skin palette asking.
std::uint64_t switch_run(SceneKit& k) {
    StateHash h;
    for (std::uint32_t f = 0; f < 200; ++f) {
        k.step(f);
        const FrameState s =
            frame_state_for(k.scene, 0, 0, SceneKit::frame_time(f), SceneKit::view(f), true, nullptr, nullptr);
        EXPECT_EQ(s.characters.size(), k.scene.skinned_models.size());
        EXPECT_EQ(s.hidden_flags.size(), k.scene.skinned_models.size());
        test::hash_frame_state(h, s);
    }
    return h.value();
}

TEST(FrameStateRun, TwoHundredFramesAreTheSameWhateverTheWorkersAndCaches) {
    const char* threads = std::getenv("GW_POSE_THREADS");
    std::printf("GW_POSE_THREADS %s, GW_NO_DRONE_MEMO %s, %llu pose workers\n", threads ? threads : "unset",
                std::getenv("GW_NO_DRONE_MEMO") ? "set" : "unset",
                static_cast<unsigned long long>(PosePool::workers()));
    SceneKit k({.guards = 24});
    const std::uint64_t first = switch_run(k);
    // Again from the start over the caches the first pass filled.
    EXPECT_EQ(switch_run(k), first);
    expect_frozen(first, SWITCH_RUN_HASH, "SWITCH_RUN_HASH");
}

// 120 frames of the skin palette over the full scene with its palette items:
// every matrix row and colour, bit for bit, the same whatever the pose
// workers and caches.
TEST(FrameStateRun, ASkinPaletteOfEachOfAHundredAndTwentyFrames) {
    SceneKit k({.guards = 24, .palette_items = true});
    const PaletteLayout layout = test::layout_for(k.scene, {.objects = 4, .world_objects = 4, .pickups = 4});
    std::vector<Mat4> pal;
    std::vector<std::array<float, 4>> cols;
    StateHash h;
    std::size_t parked = 0;
    for (std::uint32_t f = 0; f < 120; ++f) {
        k.step(f);
        k.scene.skin_palette(layout, 0, 0, SceneKit::frame_time(f), SceneKit::view(f), pal, cols);
        ASSERT_EQ(cols.size(), layout.col_count + 1);
        for (const Mat4& m : pal) {
            for (const auto& row : m) h.add(row);
            parked += m == PARKED_ROW ? 1 : 0;
        }
        for (const auto& c : cols) h.add(c);
    }
    // Not a palette of parked rows: the characters are posed.
    EXPECT_LT(parked, 120 * pal.size() / 2);
    expect_frozen(h.value(), PALETTE_FRAMES_HASH, "PALETTE_FRAMES_HASH");
}

// The same 120 frames with the level objects, the world objects, the script
// objects and attachments of every class, the characters' lights ticking
// once per frame: every row, colour and light, bit for bit.
TEST(FrameStateRun, ASkinPaletteWithLevelObjectsAndTickingLightsOfEachOfAHundredAndTwentyFrames) {
    SceneKit k({.guards = 24, .palette_items = true});
    const test::LevelObjectCounts counts = test::add_level_objects(k.scene);
    const PaletteLayout layout = test::layout_for(
        k.scene, {.objects = counts.level_rows + 1, .world_objects = counts.world_rows + 1, .pickups = 4});
    std::vector<Mat4> pal;
    std::vector<std::array<float, 4>> cols;
    StateHash h, colours;
    std::size_t shown_objects = 0;
    std::size_t tinted = 0;
    for (std::uint32_t f = 0; f < 120; ++f) {
        k.step(f);
        test::step_level_objects(k.scene, f);
        const std::optional<std::uint64_t> player_cel = f % 20 < 10 ? std::optional<std::uint64_t>{4} : std::nullopt;
        sim::update_character_lights(k.sim(), k.scene.cels, k.scene.cel_graph, player_cel);
        k.scene.skin_palette(layout, 0, 0, SceneKit::frame_time(f), SceneKit::view(f), pal, cols);
        for (const Mat4& m : pal)
            for (const auto& row : m) h.add(row);
        for (const auto& c : cols) {
            h.add(c);
            colours.add(c);
            tinted += c == std::array<float, 4>{1.0f, 1.0f, 1.0f, 1.0f} ? 0 : 1;
        }
        for (const auto& light : k.sim().character_lights) h.add(light);
        h.add(k.sim().in_the_open);
        for (std::size_t r = layout.object_row_base; r < layout.pickup_row_base; ++r)
            shown_objects += pal[r] == PARKED_ROW ? 0 : 1;
    }
    // The object rows show: most level and world objects are drawn most frames.
    EXPECT_GT(shown_objects, 120u * (counts.level_rows + counts.world_rows) / 3);
    // The colour table carries the characters' lights: not all white.
    EXPECT_GT(tinted, 120u);
    expect_frozen(h.value(), OBJECT_PALETTE_FRAMES_HASH, "OBJECT_PALETTE_FRAMES_HASH");
    expect_frozen(colours.value(), COLOUR_TABLE_FRAMES_HASH, "COLOUR_TABLE_FRAMES_HASH");
}

// Faces for the kit's characters: three to seven morph channels each, a
// morph track step behind every script the guards and actors play, and three
// facial animations the guards' layers take up and drop with the frame.
constexpr std::uint32_t FACE_TRACKS = 0x700;
constexpr std::uint32_t FACE_SCRIPTS[] = {0x06000F01, 0x06000F02, 0x06000F03};

AnimChannelBlock face_track(std::uint32_t m) {
    AnimChannelBlock b;
    b.id = anim::SEQUENCE_ID_BASE + FACE_TRACKS + m;
    b.frame_count = 40;
    b.looping = MORPH_TRACK_FLAG;
    for (std::uint32_t j = 0; j < 8; ++j) {
        AnimSegment first, second;
        // Every third channel stays small, below what a facial layer lays over.
        const float scale = j % 3 == 2 ? 0.001f : 1.0f;
        first.c = {scale * (0.25f * static_cast<float>(m) + 0.125f * static_cast<float>(j)), scale * 0.0173f,
                   scale * -0.00041f, 0, 0, 0};
        first.end_frame = 17;
        second.c = {scale * (0.5f - 0.0625f * static_cast<float>(j)), scale * -0.011f, 0, scale * 0.00002f, 0, 0};
        second.end_frame = 39;
        b.channels.push_back({first, second});
    }
    return b;
}

void add_faces(SceneKit& k) {
    sim::Sim& s = k.sim();
    for (std::uint32_t m = 0; m < 4; ++m) {
        const AnimChannelBlock b = face_track(m);
        s.assets.seqs[b.id] = b;
    }
    s.assets.seqs[anim::SEQUENCE_ID_BASE + FACE_TRACKS + 4] = face_track(4);
    s.assets.seqs[anim::SEQUENCE_ID_BASE + FACE_TRACKS + 4].looping = 0;  // no morph track
    std::uint16_t n = 0;
    for (auto& [id, script] : s.assets.scripts) {
        const auto start = static_cast<std::uint16_t>(n % 5);
        script.records.push_back({{start, 200, static_cast<std::uint16_t>(FACE_TRACKS + n % 5)}, 0});
        ++n;
    }
    s.assets.scripts[FACE_SCRIPTS[0]].records = {{{0, 50, FACE_TRACKS + 1}, 0}, {{3, 50, FACE_TRACKS + 2}, 0}};
    s.assets.scripts[FACE_SCRIPTS[1]].records = {{{0, 9, FACE_TRACKS + 4}, 0}, {{2, 50, FACE_TRACKS + 3}, 0}};
    s.assets.scripts[FACE_SCRIPTS[2]].records = {{{1, 60}, 1}, {{0, 60, FACE_TRACKS}, 0}};
    for (std::size_t d = 0; d < k.scene.skinned_models.size(); ++d)
        k.scene.skinned_models[d].morph_channels = static_cast<std::uint8_t>(3 + d % 5);
}

void step_faces(SceneKit& k, std::uint32_t f) {
    std::vector<objects::Drone>& guards = k.sim().drones.guards;
    for (std::uint32_t g = 0; g < guards.size(); ++g) {
        objects::Drone& d = guards[g];
        d.facial_layers[0] = {static_cast<std::uint8_t>((f + g) % 30 < 20 ? 1 : 0), FACE_SCRIPTS[0],
                              f / 30 * 30 + g % 7};
        d.facial_layers[1] = {static_cast<std::uint8_t>(g % 3 == 0 ? 1 : 0), FACE_SCRIPTS[1 + g % 2], g};
        d.facial_layers[2] = {0, 0, f > 10 ? f - 10 : 0};
        d.facial_key_on = static_cast<std::uint8_t>((f / 15 + g) % 2);
        d.facial_key = FACE_SCRIPTS[2 - g % 3];
    }
}

// The facial morph weights of 120 frames: the guards' animations and facial
// layers and the cut-scene actors, every weight bit for bit.
TEST(FrameStateRun, TheMorphWeightsOfEachOfAHundredAndTwentyFrames) {
    SceneKit k({.guards = 24});
    add_faces(k);
    PaletteLayout layout;
    layout.morph_stride = 2;
    StateHash h;
    std::size_t weighted = 0;
    for (std::uint32_t f = 0; f < 120; ++f) {
        k.step(f);
        step_faces(k, f);
        const std::vector<float> table = k.scene.morph_weights(layout);
        ASSERT_EQ(table.size(), k.scene.skinned_models.size() * 8);
        for (const float w : table) {
            h.add(w);
            weighted += w != 0.0f ? 1 : 0;
        }
    }
    // Most guards' and actors' faces move.
    EXPECT_GT(weighted, 120u * 24 * 2);
    expect_frozen(h.value(), MORPH_TABLE_FRAMES_HASH, "MORPH_TABLE_FRAMES_HASH");
}

// The frame's switches of the scripted run.
struct FrameCall {
    bool palette = true;
    std::uint64_t browse = 0;
    std::uint64_t browse_number = 0;
    bool skin_out = false;
};

FrameCall scripted_call(std::uint32_t f) {
    FrameCall c;
    c.palette = f % 30 != 29;                 // now and then the renderer's call: nothing hidden is left out
    if (f >= 60 && f < 66) c.browse = 1;      // browse mode: no guard jobs, tracks by the browse number
    if (f >= 66 && f < 70) c.browse = 0x100;  // a browse value whose low byte is 0: jobs, and the actor test
    c.browse_number = f;
    c.skin_out = f % 7 == 0;
    return c;
}

// Whether a character is drawn at a frame of the scripted run, as the
// hiding and posing rules fix it whatever the numbers.
struct Checkpoint {
    std::uint32_t frame;
    std::uint64_t character;
    bool posed;
    const char* what;
};

std::vector<Checkpoint> checkpoints(const test::SceneLayout& at) {
    const auto body = [&](std::uint64_t slot) {
        for (std::size_t i = 0; i < std::size(SceneKit::BODY_SLOTS); ++i)
            if (SceneKit::BODY_SLOTS[i] == slot) return at.slot_bodies[i];
        return at.slot_bodies[0];
    };
    return {
        {20, body(SceneKit::REMOTE_SLOT), true, "a person alive"},
        {75, body(SceneKit::REMOTE_SLOT), true, "a person dying"},
        {20, body(SceneKit::LIVE_BOT), true, "a bot alive"},
        {20, body(SceneKit::DYING_BOT), true, "a bot dying"},
        {20, body(SceneKit::MISSING_BOT), false, "a bot slot without its bot"},
        {20, body(SceneKit::EMPTY_SLOT), false, "an empty person's slot"},
        {20, body(SceneKit::LOCAL_SLOT), false, "the local player's own match body"},
        {20, at.actors[0], true, "an actor playing"},
        {105, at.actors[0], false, "an actor whose entry is inactive"},
        {30, at.actors[1], true, "an actor on its second entry"},
        {50, at.actors[1], false, "an actor whose second entry is skipped"},
        {20, at.held_items[0], true, "the held item"},
        {92, at.held_items[0], false, "a held item not held"},
        {92, at.held_items[1], true, "the held item after the swap"},
        {20, at.statics[0], true, "a plain character"},
        {20, *at.held_back, false, "a character held back"},
        {29, *at.held_back, true, "a character held back, for the renderer"},
        {20, *at.parked, true, "a grouped character in play"},
        {45, *at.parked, false, "a grouped character parked"},
        {20, *at.animated_object, true, "a level object's script"},
        {10, *at.leaving_guard, true, "a guard in play"},
        {30, *at.leaving_guard, false, "a guard out of play"},
        {20, *at.unposable_guard, false, "a guard without a body"},
        {62, *at.unposable_guard, true, "a guard without a body, browsing its tracks"},
        {20, *at.player_body, false, "the player's body off the mounted gun"},
    };
}

TEST(FrameStateRun, ScriptedRunOfEveryPathMatchesItsFrozenHash) {
    SceneKit k;
    const test::SceneLayout& at = k.layout;
    const std::vector<Checkpoint> points = checkpoints(at);
    StateHash h;
    SkinOut skin_out;
    std::size_t checked = 0;
    for (std::uint32_t f = 0; f < 120; ++f) {
        SCOPED_TRACE(f);
        k.step(f);
        const FrameCall c = scripted_call(f);
        const ViewRecord view = SceneKit::view(f);
        const FrameState s = frame_state_for(k.scene, c.browse, c.browse_number, SceneKit::frame_time(f), view,
                                             c.palette, nullptr, c.skin_out ? &skin_out : nullptr);
        ASSERT_EQ(s.characters.size(), k.scene.skinned_models.size());
        ASSERT_EQ(s.hidden_flags.size(), k.scene.skinned_models.size());
        test::hash_frame_state(h, s);
        if (c.skin_out) test::hash_skin_out(h, skin_out);
        if (f % 40 == 39) {
            const std::vector<Vec3> render_points =
                frame_state_for_render(k.scene, c.browse, c.browse_number, SceneKit::frame_time(f), view);
            h.add(std::span<const Vec3>(render_points));
        }

        for (const Checkpoint& p : points) {
            if (p.frame != f) continue;
            ++checked;
            EXPECT_EQ(s.characters[p.character].posed(), p.posed) << p.what;
        }
        if ((c.browse & 0xFF) == 0) {
            EXPECT_EQ(s.hidden_flags[*at.held_back], view.show_all == 0 ? 1 : 0);
        }
        // The zoomed scope hides its model below the level, posed all the same.
        if (f >= 50 && f < 60) {
            ASSERT_TRUE(s.characters[at.held_items[0]].posed());
            EXPECT_EQ(s.characters[at.held_items[0]].root, hiding_root());
        }
    }
    EXPECT_EQ(checked, points.size());
    expect_frozen(h.value(), SCRIPTED_RUN_HASH, "SCRIPTED_RUN_HASH");
}

}  // namespace
}  // namespace gw::scene

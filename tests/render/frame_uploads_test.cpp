// The frame's uploads on the recording fake: the palette sent only where it
// changed, the copies culling reads, the animated texture and the batches.
#include <cstdio>
#include <random>
#include <set>

#include <gtest/gtest.h>

#include "render/renderer.hpp"
#include "support/platform/fake_gpu.hpp"
#include "support/render/render_kit.hpp"

namespace gw::render {
namespace {

// Runs a Renderer's per-frame uploads on a recording fake device, then checks the text lines the
// fake logged and the tables the renderer keeps on the CPU side. Each test builds its own Uploads,
// whose constructor makes the device, the renderer and a palette buffer and then empties the log,
// so the log holds just what the test caused. The log is shared between this struct and the
// device. palette_writes empties it after reading, while writes_to leaves it as it is, so the
// order of these calls matters within a test.
struct Uploads {
    std::shared_ptr<test::FakeGpuLog> log = std::make_shared<test::FakeGpuLog>();
    // Declared before the renderer so that it is destroyed after it: the renderer was created from
    // this device.
    std::unique_ptr<gpu::Device> device;
    std::unique_ptr<Renderer> renderer;

    explicit Uploads(std::uint64_t palette_rows = 8192) {
        test::RenderKit kit;
        kit.add_quad({});
        kit.add_named_texture(WOMAN_TEXTURE_ID, 4, 2);
        device = test::make_fake_device(log, {}, {8192, 500000, 1u << 27});
        renderer = Renderer::create(*device, device->queue(), gpu::TextureFormat::Rgba8Unorm, kit.scene, {});
        // One matrix takes 64 bytes, so the default 8192 rows leave room for the longest palette
        // used here, 4000 matrices. The label must stay "palette", because palette_writes looks
        // for it in the log.
        renderer->palette = device->create_buffer(
            {"palette", 64 * palette_rows, gpu::buffer_usage::STORAGE | gpu::buffer_usage::COPY_DST});
        log->commands.clear();
    }
    // The (first matrix, matrix count) of each palette write since the last call.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> palette_writes() {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> out;
        for (const std::string& line : log->commands) {
            unsigned serial = 0;
            unsigned long long at = 0, bytes = 0;
            // The label is literal text in the pattern, so a write to another buffer stops after
            // the serial and yields 1, not 3. Offsets and sizes come in bytes: a write at 16384 of
            // 32768 bytes becomes the pair (256, 512).
            if (std::sscanf(line.c_str(), "write #%u \"palette\" at %llu bytes %llu", &serial, &at, &bytes) == 3)
                out.emplace_back(at / 64, bytes / 64);
        }
        log->commands.clear();
        return out;
    }
    // Callers pass the label with its quotation marks, so that a longer label merely containing
    // the word is not counted.
    std::size_t writes_to(const std::string& label) const {
        std::size_t n = 0;
        for (const std::string& line : log->commands)
            n += line.starts_with("write ") && line.find(label) != std::string::npos;
        return n;
    }
};

// The translation sits in elements 12 to 14, the same ones palette_positions is checked against
// below.
Matrix translation(float x, float y, float z) { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1}; }

// Each matrix differs from the others through its index: number 3 moves by (3, -3, 0.5). A shorter
// palette is an exact prefix of a longer one.
std::vector<Matrix> palette_of(std::size_t n) {
    std::vector<Matrix> out;
    for (std::size_t i = 0; i < n; ++i)
        out.push_back(translation(static_cast<float>(i), -static_cast<float>(i), 0.5f));
    return out;
}

TEST(UploadPalette, SendsAWholePaletteOnceThenNothingWhileItStaysTheSame) {
    Uploads u;
    const std::vector<Matrix> p = palette_of(1000);
    u.renderer->upload_palette(u.device->queue(), p, {});
    EXPECT_EQ(u.palette_writes(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 1000}}));
    u.renderer->upload_palette(u.device->queue(), p, {});
    EXPECT_TRUE(u.palette_writes().empty());
    EXPECT_EQ(u.log->commands.size(), 0u) << "no colours given: no other write either";
    // A new length is sent whole again.
    u.renderer->upload_palette(u.device->queue(), palette_of(999), {});
    // These 999 matrices equal the first 999 sent before, so the length alone causes the full
    // write.
    EXPECT_EQ(u.palette_writes(), (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 999}}));
    EXPECT_EQ(u.renderer->palette_mirror.size(), 999u);
    EXPECT_EQ(u.renderer->palette_positions.size(), 999u);
}

TEST(UploadPalette, SendsChangedChunksInMergedRunsAgainstAFullCompare) {
    // The fixed seed gives the same 60 rounds on every run, so a failure can be repeated.
    std::mt19937 rng(256);
    for (int round = 0; round < 60; ++round) {
        Uploads u;
        const std::size_t n = 1 + rng() % 4000;
        std::vector<Matrix> before = palette_of(n);
        u.renderer->upload_palette(u.device->queue(), before, {});
        // Drains the first, whole send, leaving just the second upload to be measured.
        u.palette_writes();
        std::vector<Matrix> after = before;
        std::set<std::uint64_t> changed;
        // Makes 0 to 11 single changes. With none, and no long stretch, any write at all fails the
        // check that each chunk sent holds a change.
        for (int k = static_cast<int>(rng() % 12); k > 0; --k) {
            const std::size_t i = rng() % n;
            after[i][rng() % 16] += 1.0f;
            changed.insert(i);
        }
        // A long changed stretch now and then, across chunk borders.
        if (rng() % 3 == 0) {
            const std::size_t first = rng() % n, len = std::min<std::size_t>(n - first, rng() % 900);
            for (std::size_t i = first; i < first + len; ++i) {
                // Element 13 starts between 0 and -3999 and gains at most 11 above, so -9000 is a
                // real change for every matrix in the stretch.
                after[i][13] = -9000.0f;
                changed.insert(i);
            }
        }
        u.renderer->upload_palette(u.device->queue(), after, {});
        const auto writes = u.palette_writes();
        std::set<std::uint64_t> covered;
        std::uint64_t last_end = 0;
        for (std::size_t w = 0; w < writes.size(); ++w) {
            const auto [first, count] = writes[w];
            ASSERT_EQ(first % 256, 0u);
            // Only the last chunk may be short. With n = 1000 it starts at 768, so a run of 232
            // matrices from there is accepted.
            ASSERT_TRUE(count % 256 == 0 || first + count == n) << "a run ends on a chunk or at the end";
            // The comparison is strict: a run ending at 512 followed by one starting at 512 should
            // have been a single run. It also demands ascending runs without overlap.
            ASSERT_TRUE(w == 0 || first > last_end) << "adjacent changed chunks are merged into one run";
            // Every chunk of a run holds a change.
            for (std::uint64_t c = first; c < first + count; c += 256) {
                bool any = false;
                for (std::uint64_t i = c; i < std::min<std::uint64_t>(c + 256, n); ++i)
                    any = any || changed.count(i) != 0;
                ASSERT_TRUE(any) << "chunk " << c / 256 << " was unchanged";
            }
            for (std::uint64_t i = first; i < first + count; ++i)
                covered.insert(i);
            last_end = first + count;
        }
        // The other half of the proof: the loop above rejects chunks sent needlessly, this one
        // rejects changes left out.
        for (std::uint64_t i : changed)
            ASSERT_TRUE(covered.count(i)) << "matrix " << i << " changed but was not sent";
        // The mirror must equal the whole new palette, including the matrices that were not sent
        // this time.
        ASSERT_EQ(u.renderer->palette_mirror, after);
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(u.renderer->palette_positions[i], (std::array<float, 3>{after[i][12], after[i][13], after[i][14]}));
    }
}

// Elements 0 to 2, 4 to 6 and 8 to 10 decide the flag. Elements 3, 7, 11 and 15 and the
// translation have no say, which is why p[3] counts as collapsed despite its sevens.
TEST(UploadPalette, FlagsAPartWhoseThreeByThreeIsAllZeroEvenWithATranslation) {
    Uploads u;
    std::vector<Matrix> p(4, translation(3, 4, 5));
    p[1] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 5, 1};    // collapsed, moved
    p[2] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};    // collapsed
    p[3] = {0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0, 7, 0, 0, 0, 7};    // the fourth row is not part of it
    u.renderer->upload_palette(u.device->queue(), p, {});
    EXPECT_EQ(u.renderer->collapsed, (std::vector<std::uint8_t>{0, 1, 1, 1}));
    p[2][5] = -0.0f;  // -0.0 is exactly 0.0
    // Tiny but not zero, so the flag of p[1] drops back to 0: the check has no tolerance.
    p[1][10] = 1e-30f;
    u.renderer->upload_palette(u.device->queue(), p, {});
    EXPECT_EQ(u.renderer->collapsed, (std::vector<std::uint8_t>{0, 0, 1, 1}));
    EXPECT_EQ(u.renderer->palette_positions[1], (std::array<float, 3>{3, 4, 5}));
}

TEST(UploadPalette, SendsTheColoursWholeWhenThereAreAny) {
    Uploads u;
    const std::vector<std::array<float, 4>> colours = {{1, 0, 0, 1}};
    u.renderer->upload_palette(u.device->queue(), palette_of(2), colours);
    EXPECT_EQ(u.writes_to("\"colours\""), 1u);
}

TEST(UploadPaletteDeathTest, ASecondBorrowOfASideTableStops) {
    Uploads u;
    // The named guard keeps the flag borrowed while upload_palette runs, which then has to end the
    // process with the message below.
    const BorrowFlag::Borrow held = u.renderer->collapsed_flag.borrow();
    EXPECT_DEATH(u.renderer->upload_palette(u.device->queue(), palette_of(2), {}),
                 "internal error: the collapsed is already borrowed");
}

// The tag goes into x and the index into y, so a vertex read back from a buffer tells which list
// it came from.
std::vector<scene::LooseVertex> vertices(std::size_t n, float tag = 0) {
    std::vector<scene::LooseVertex> out(n);
    for (std::size_t i = 0; i < n; ++i)
        out[i].position = {tag, static_cast<float>(i), 0};
    return out;
}

TEST(UploadBatches, CutBatchesToWholeTrianglesAndAtMostSixteen) {
    Uploads u;
    std::vector<std::vector<scene::LooseVertex>> lists;
    // Seventeen lists are one more than the limit, and the first has 7 vertices, one more than two
    // whole triangles.
    for (int k = 0; k < 17; ++k)
        lists.push_back(vertices(k == 0 ? 7 : 3, static_cast<float>(k)));
    std::vector<ShardInput> shards;
    for (int k = 0; k < 17; ++k)
        shards.push_back({static_cast<std::uint64_t>(k), lists[static_cast<std::size_t>(k)]});
    u.renderer->upload_shards(u.device->queue(), shards);
    ASSERT_EQ(u.renderer->shard_draws.size(), 16u);
    EXPECT_EQ(u.renderer->shard_draws[0].count, 6u);
    // The slot is the material plus one: material 0 gives slot 1 and material 15 gives slot 16.
    EXPECT_EQ(u.renderer->shard_draws[0].texture_slot, 1u);
    // Starts follow the cut counts, so the second batch begins at 6 and not at 7.
    EXPECT_EQ(u.renderer->shard_draws[1].first, 6u);
    EXPECT_EQ(u.renderer->shard_draws[15].texture_slot, 16u);
    EXPECT_EQ(u.writes_to("\"shards\""), 1u);
    const auto& bytes = static_cast<const test::FakeBuffer&>(*u.renderer->shard_vertices).bytes;
    scene::LooseVertex seventh;
    // Copies the vertex at index 6 out of the raw bytes. Its x is the list's tag: 1 shows the
    // second list follows directly, while 0 would be the first list's leftover vertex.
    std::memcpy(&seventh, bytes.data() + 6 * sizeof seventh, sizeof seventh);
    EXPECT_EQ(seventh.position.x, 1.0f) << "the seventh vertex of the first batch is left out";
}

TEST(UploadBatches, StopAtTheVertexLimitAndGiveUntexturedParticlesSlotZero) {
    Uploads u;
    // The first list uses 20001 vertices and the second is cut from 5000 to 4575, which makes
    // 24576 in total. Nothing is left for the third, so it gets no draw.
    const auto big = vertices(20001), rest = vertices(5000), tail = vertices(3);
    const std::vector<ParticleInput> particles = {
        {1, 4, 0, big}, {0, 9, 1, rest}, {1, 2, 0, tail}};
    u.renderer->upload_particles(u.device->queue(), particles);
    ASSERT_EQ(u.renderer->particle_draws.size(), 2u);
    EXPECT_EQ(u.renderer->particle_draws[0].texture_slot, 5u);
    // The entry names texture 9 but is marked untextured, and the mark wins. The textured entry
    // above turns 4 into slot 5.
    EXPECT_EQ(u.renderer->particle_draws[1].texture_slot, 0u);
    EXPECT_EQ(u.renderer->particle_draws[1].kind, 1u);
    EXPECT_EQ(u.renderer->particle_draws[1].first, 20001u);
    EXPECT_EQ(u.renderer->particle_draws[1].count, 4575u);  // 4,575 left
    EXPECT_EQ(u.writes_to("\"particles\""), 1u);
    // Nothing to draw: no write, and last frame's batches are gone.
    u.log->commands.clear();
    u.renderer->upload_particles(u.device->queue(), {});
    EXPECT_TRUE(u.renderer->particle_draws.empty());
    EXPECT_EQ(u.writes_to("\"particles\""), 0u);
}

TEST(UploadBatches, TakeTheScenesGroupsAsTheirInputs) {
    std::vector<scene::DebrisGroup> debris(1);
    debris[0].texture = 3;
    debris[0].vertices = vertices(6);
    std::vector<scene::SpriteGroup> sprites(2);
    sprites[0] = {1, 5, 1, vertices(6)};
    sprites[1] = {0, 5, 0, vertices(6)};
    const auto shards = shard_inputs_of(debris);
    ASSERT_EQ(shards.size(), 1u);
    // The texture number is passed on unshifted; the plus one for the slot comes later, in the
    // upload.
    EXPECT_EQ(shards[0].material, 3u);
    EXPECT_EQ(shards[0].vertices.size(), 6u);
    const auto particles = particle_inputs_of(sprites);
    ASSERT_EQ(particles.size(), 2u);
    EXPECT_EQ(particles[0].textured, 1u);
    EXPECT_EQ(particles[0].kind, 1u);
    EXPECT_EQ(particles[1].textured, 0u);
}

TEST(WriteWoman, WritesOnlyTheTexturesExactByteLength) {
    Uploads u;
    ASSERT_TRUE(u.renderer->woman.has_value());
    // The constructor's texture is 4 by 2, and at four bytes a pixel that makes 32 bytes in rows
    // of 16. The other array is one byte short and must log nothing.
    const std::vector<std::uint8_t> exact(4 * 4 * 2, 9), short_by_one(4 * 4 * 2 - 1, 9);
    u.renderer->write_woman(u.device->queue(), short_by_one);
    EXPECT_TRUE(u.log->commands.empty());
    u.renderer->write_woman(u.device->queue(), exact);
    ASSERT_EQ(u.log->commands.size(), 1u);
    EXPECT_NE(u.log->commands[0].find("bytes 32 rows of 16"), std::string::npos) << u.log->commands[0];
}

TEST(FrameLists, ReplaceLastFramesListsKeepingTheirStorage) {
    Uploads u;
    const std::vector<std::array<float, 3>> hidden = {{1, 2, 3}, {4, 5, 6}};
    u.renderer->set_frame_lists({.hidden_centres = hidden, .group_mask = 9, .aspect = 1.5f});
    // The second list is shorter and fits the storage already held, so an unchanged pointer shows
    // that nothing was allocated anew.
    const auto* storage = u.renderer->hidden_centres.data();
    u.renderer->set_frame_lists({.hidden_centres = std::span(hidden).first(1), .group_mask = 2});
    EXPECT_EQ(u.renderer->hidden_centres.size(), 1u);
    EXPECT_EQ(u.renderer->hidden_centres.data(), storage);
    EXPECT_EQ(u.renderer->group_mask, 2u);
    // The second call gives no aspect, so the default of 16 to 9 applies and the earlier 1.5 does
    // not linger.
    EXPECT_EQ(u.renderer->aspect, 16.0f / 9.0f);
}

}  // namespace
}  // namespace gw::render

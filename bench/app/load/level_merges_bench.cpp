// The load-time merges beside the plain work they stand on, in the same run:
// the weapon-mesh walk with its source archive already cached beside
// `merge_session_meshes` on the same level and source (target: at most 1.2
// times), and the merge of a 2,000-entry pack beside parsing its directory and
// every entry with its reader, keeping what was parsed (at most 1.5 times;
// `pack_merge_to_parse` times both in one loop).
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/load/level_merges.hpp"
#include "formats/level/weapon_merge.hpp"
#include "support/app/disc_kit.hpp"
#include "support/disc/weapon_disc.hpp"
#include "support/exe/weapon_records.hpp"
#include "support/level/archive_builder.hpp"

namespace {

using gw::Level;

constexpr std::uint32_t WANTED_A = 0x02000101, WANTED_B = 0x02000102;
constexpr std::size_t SOURCE_PARTS = 60, MODELS_PER_PART = 12;
constexpr std::size_t PACK_ENTRIES = 2000;

Level parsed(const std::vector<std::uint8_t>& bytes) {
    auto level = Level::parse(bytes);
    if (!level) throw std::runtime_error("bench level: " + level.error().message());
    return std::move(*level);
}

// A level that holds the fixed props and lacks the two weapon meshes, and a
// source of 60 parts of 12 models, one part holding both.
struct MeshInputs {
    Level level;
    Level source;
    std::vector<gw::WeaponRecord> weapons;
    std::vector<std::uint32_t> wanted;
};

const MeshInputs& mesh_inputs() {
    static const MeshInputs inputs = [] {
        gw::test::MergeArchiveSpec level_spec;
        level_spec.primary.emplace();
        for (const std::uint32_t id : gw::FIXED_WEAPON_MESH_IDS) level_spec.primary->push_back(static_cast<std::int32_t>(id));
        for (std::int32_t i = 0; i < 40; ++i) level_spec.primary->push_back(0x02010000 + i);
        gw::test::MergeArchiveSpec source_spec;
        for (std::size_t p = 0; p < SOURCE_PARTS; ++p) {
            std::vector<std::int32_t> models;
            for (std::size_t m = 0; m < MODELS_PER_PART; ++m)
                models.push_back(static_cast<std::int32_t>(0x02100000 + p * MODELS_PER_PART + m));
            if (p == SOURCE_PARTS / 2) {
                models[0] = static_cast<std::int32_t>(WANTED_A);
                models[1] = static_cast<std::int32_t>(WANTED_B);
            }
            source_spec.parts.push_back(std::move(models));
        }
        MeshInputs out{parsed(gw::test::merge_archive(level_spec)), parsed(gw::test::merge_archive(source_spec)),
                       {gw::test::WeaponRecordBuilder().effect(WANTED_A).projectile_model(WANTED_B).bytes},
                       {}};
        out.wanted = gw::merge_mesh_ids(out.level, out.weapons, {});
        return out;
    }();
    return inputs;
}

void weapon_mesh_walk_warm(benchmark::State& state) {
    const MeshInputs& in = mesh_inputs();
    gw::app::ArchiveCache cache;
    cache.insert("0700000c.bin", std::make_shared<const Level>(in.source));
    const gw::ArchiveReader no_reads = [](std::string_view) -> gw::ReadResult<std::optional<std::vector<std::uint8_t>>> {
        throw std::logic_error("a warm cache reads nothing");
    };
    // The walk prints a line per source; stderr goes nowhere meanwhile.
    const int kept = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, STDERR_FILENO);
    for (auto _ : state) {
        Level level = in.level;
        gw::app::merge_weapon_meshes_from(level, "0700000d.bin", in.weapons, {}, no_reads, cache);
        benchmark::DoNotOptimize(level.parts.size());
    }
    if (kept >= 0) dup2(kept, STDERR_FILENO);
    if (kept >= 0) close(kept);
    if (null >= 0) close(null);
}
BENCHMARK(weapon_mesh_walk_warm)->Unit(benchmark::kMicrosecond);

void session_meshes_alone(benchmark::State& state) {
    const MeshInputs& in = mesh_inputs();
    for (auto _ : state) {
        Level level = in.level;
        benchmark::DoNotOptimize(gw::merge_session_meshes(level, in.source, in.wanted));
    }
}
BENCHMARK(session_meshes_alone)->Unit(benchmark::kMicrosecond);

// 2,000 entries: a quarter each of skeletons, kind-5 tables, sequences and
// skins, with ids that never clash.
const std::vector<std::uint8_t>& pack_bytes() {
    static const std::vector<std::uint8_t> bytes = [] {
        gw::test::MergeArchiveSpec spec;
        const std::size_t quarter = PACK_ENTRIES / 4;
        for (std::size_t i = 0; i < quarter; ++i) {
            const auto byte = static_cast<std::uint8_t>(i % 100);
            spec.skeletons.push_back(gw::test::skeleton_of(byte, 2));
            spec.keyed_tables.emplace_back(static_cast<std::uint32_t>(0x06000000 + i), 0);
            spec.sequences.push_back(gw::test::sequence_entry(static_cast<std::uint32_t>(0x04000000 + i), byte));
            spec.skins.push_back(gw::test::skin_of(static_cast<std::uint32_t>(0x05000000 + i), byte, 2));
        }
        return gw::test::merge_archive(spec);
    }();
    return bytes;
}

std::size_t merge_pack_once(const gw::ArchiveReader& read) {
    gw::app::LoaderTables tables;
    Level level;
    gw::app::merge_pack_archives(read, "07000014.bin", tables, level);
    return level.skins.size();
}

gw::ArchiveReader pack_reader() {
    return [](std::string_view name) -> gw::ReadResult<std::optional<std::vector<std::uint8_t>>> {
        if (name == "07800014.bin") return std::optional(pack_bytes());
        return std::optional<std::vector<std::uint8_t>>{};
    };
}

void pack_merge(benchmark::State& state) {
    const gw::ArchiveReader read = pack_reader();
    for (auto _ : state) benchmark::DoNotOptimize(merge_pack_once(read));
}
BENCHMARK(pack_merge)->Unit(benchmark::kMillisecond);

std::size_t parse_pack_once(const std::vector<std::uint8_t>& pack) {
    const std::vector<std::uint8_t> bytes = pack;  // the merge gets its own copy too
    const auto dir = gw::BinArchive::parse(bytes);
    std::map<std::uint8_t, std::uint8_t> bones;
    for (const gw::BinEntry& e : dir->entries)
        if (e.kind == gw::bin_kind::SKELETON) {
            const auto s = gw::Skeleton::parse(gw::BinArchive::entry_bytes(bytes, e));
            bones.emplace(s->id_byte(), s->bone_count);
        }
    // What is parsed is kept until the end, as the merge keeps it.
    std::vector<gw::SequenceTable> tables;
    std::vector<gw::AnimChannelBlock> sequences;
    std::vector<gw::CharacterSkin> skins;
    for (const gw::BinEntry& e : dir->entries) {
        const gw::Bytes data = gw::BinArchive::entry_bytes(bytes, e);
        if (e.kind == gw::bin_kind::SEQUENCE_TABLE) tables.push_back(*gw::SequenceTable::parse(data));
        if (e.kind == gw::bin_kind::ANIMATION) sequences.push_back(*gw::parse_anim_channels(data));
        if (e.kind == gw::bin_kind::SKIN) skins.push_back(*gw::CharacterSkin::parse(data, bones));
    }
    return skins.size() + sequences.size() + tables.size();
}

void pack_parse_alone(benchmark::State& state) {
    const std::vector<std::uint8_t>& pack = pack_bytes();
    for (auto _ : state) benchmark::DoNotOptimize(parse_pack_once(pack));
}
BENCHMARK(pack_parse_alone)->Unit(benchmark::kMillisecond);

// Both in turn, each timed, in one loop: the ratio of their totals is the
// figure to read on a shared machine ("ratio").
void pack_merge_to_parse(benchmark::State& state) {
    const gw::ArchiveReader read = pack_reader();
    const std::vector<std::uint8_t>& pack = pack_bytes();
    std::chrono::steady_clock::duration merged{}, parsed{};
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(merge_pack_once(read));
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(parse_pack_once(pack));
        const auto t2 = std::chrono::steady_clock::now();
        merged += t1 - t0;
        parsed += t2 - t1;
    }
    if (parsed.count() > 0)
        state.counters["ratio"] = static_cast<double>(merged.count()) / static_cast<double>(parsed.count());
}
BENCHMARK(pack_merge_to_parse)->Unit(benchmark::kMillisecond);

}  // namespace

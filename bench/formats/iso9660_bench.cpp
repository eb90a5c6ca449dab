// Disc image reader: range reads against plain pread, raw against plain
// sectors, and opening a large tree. Ratios are measured in the same run so
// that the machine's load affects both sides alike.
#include "formats/disc/iso9660.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <unistd.h>

#include "support/disc/iso_builder.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

constexpr std::uint64_t RANGE = 64u * 1024 * 1024;
constexpr std::uint64_t BLOCK = 1024 * 1024;

using Clock = std::chrono::steady_clock;
double seconds_since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// One 64 MiB file in a plain and a raw image, written once for every benchmark.
struct Images {
    test::TempDir dir;
    std::filesystem::path plain, raw;
    std::uint64_t file_offset = 0;  // the file's first byte in the logical space
    Images() {
        test::IsoBuilder b;
        b.add_file("/BIG.BIN", test::counting_bytes(RANGE));
        const test::BuiltIso built = b.build();
        file_offset = std::uint64_t{built.at("/BIG.BIN").extent} * 2048;
        plain = dir.write("plain.iso", built.bytes);
        raw = dir.write("raw.bin", test::raw_sectors(built.bytes, 2));
    }
};
Images& images() {
    static Images shared;
    return shared;
}

// Plain pread of the same 64 MiB in 1 MiB blocks into a buffer of its own,
// the way a reader that returns a new buffer would.
double pread_seconds(const std::filesystem::path& path, std::uint64_t offset) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const auto t = Clock::now();
    std::vector<std::uint8_t> out(RANGE);
    for (std::uint64_t done = 0; done < RANGE; done += BLOCK)
        if (::pread(fd, out.data() + done, BLOCK, static_cast<off_t>(offset + done)) != static_cast<ssize_t>(BLOCK))
            std::abort();
    benchmark::DoNotOptimize(out.data());
    const double s = seconds_since(t);
    ::close(fd);
    return s;
}

double range_seconds(const IsoImage& image, std::uint64_t offset) {
    const auto t = Clock::now();
    auto got = image.read_range(offset, RANGE);
    if (!got) std::abort();
    benchmark::DoNotOptimize(got->data());
    return seconds_since(t);
}

void BM_IsoReadRangePlainVsPread(benchmark::State& state) {
    Images& im = images();
    auto image = IsoImage::open(im.plain).value();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        // Both orders in every iteration, so neither side gains from going second.
        theirs += pread_seconds(im.plain, im.file_offset);
        const double s = range_seconds(image, im.file_offset) + range_seconds(image, im.file_offset);
        theirs += pread_seconds(im.plain, im.file_offset);
        ours += s;
        state.SetIterationTime(s / 2);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RANGE));
    state.counters["ratio_vs_pread"] = theirs / ours;  // target >= 0.9
}
BENCHMARK(BM_IsoReadRangePlainVsPread)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_IsoReadRangeRawVsPlain(benchmark::State& state) {
    Images& im = images();
    auto plain = IsoImage::open(im.plain).value();
    auto raw = IsoImage::open(im.raw).value();
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        theirs += range_seconds(plain, im.file_offset);
        const double s = range_seconds(raw, im.file_offset) + range_seconds(raw, im.file_offset);
        theirs += range_seconds(plain, im.file_offset);
        ours += s;
        state.SetIterationTime(s / 2);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * RANGE));
    state.counters["ratio_vs_plain"] = theirs / ours;  // target >= 0.4
}
BENCHMARK(BM_IsoReadRangeRawVsPlain)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

// 100 directories of 100 files: 10,100 entries. Target: under 20 ms.
void BM_IsoOpenTenThousandEntries(benchmark::State& state) {
    test::IsoBuilder b;
    for (int d = 0; d < 100; ++d)
        for (int f = 0; f < 100; ++f) b.add_file(fmt::format("/DIR{:03}/FILE{:03}.BIN", d, f), {});
    test::TempDir dir;
    const std::filesystem::path path = b.build().write(dir.path() / "tree.iso");
    for (auto _ : state) {
        auto image = IsoImage::open(path);
        if (!image || image->entries().size() != 10100) std::abort();
        benchmark::DoNotOptimize(image->entries().data());
    }
}
BENCHMARK(BM_IsoOpenTenThousandEntries)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gw

// Seeds of the movie picture target: a mode byte, then a .PSS file (mode 0) or
// a bare video elementary stream (mode 1). The streams come from ffmpeg when it
// is installed; small pictures keep each run fast.
#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "seeds/seeds.hpp"
#include "support/bytes.hpp"
#include "support/movie/movie_tools.hpp"
#include "support/movie/pss_builder.hpp"
#include "support/temp_dir.hpp"

GW_SEEDS(mpeg2) {
    using gw::test::ByteVec;
    std::vector<gw::test::Seed> out;
    auto with_mode = [](std::uint8_t mode, const ByteVec& bytes) {
        ByteVec v{mode};
        v.insert(v.end(), bytes.begin(), bytes.end());
        return v;
    };
    // Picture start codes of coding types 1, 2 and 3 without a decodable stream.
    const ByteVec starts = {0x00, 0x00, 0x01, 0x00, 0x00, 0x08, 0x00, 0x00, 0x01, 0x00,
                            0x00, 0x10, 0x00, 0x00, 0x01, 0x00, 0x00, 0x18, 0x00, 0x00};
    out.push_back({"start-codes", with_mode(1, starts)});

    gw::test::TempDir dir;
    // Odd sizes give chroma planes of (width + 1) / 2.
    const struct { int width, height, frames; const char* source; } streams[] = {
        {32, 32, 8, "testsrc"},
        {33, 17, 4, "testsrc2"},
    };
    for (const auto& s : streams) {
        auto es = gw::test::ffmpeg_mpeg2_stream(dir, s.width, s.height, s.frames, s.source);
        if (!es) continue;
        const std::string name = fmt::format("{}x{}", s.width, s.height);
        out.push_back({name + "-es", with_mode(1, *es)});
        gw::test::PssBuilder movie;
        movie.pack(1).system_header().video_stream(*es, 700).end_code();
        out.push_back({name + "-pss", with_mode(0, movie.bytes())});
    }
    return out;
}

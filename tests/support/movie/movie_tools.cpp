#include "support/movie/movie_tools.hpp"

#include <fmt/format.h>

namespace gw::test {

std::optional<std::vector<std::uint8_t>> ffmpeg_mpeg2_stream(const TempDir& dir, int width, int height, int frames,
                                                             const std::string& source) {
    if (!have_program("ffmpeg")) return std::nullopt;
    const auto out = dir.path() / fmt::format("{}-{}x{}-{}.m2v", source, width, height, frames);
    int status = 0;
    run_command(fmt::format("ffmpeg -nostdin -v error -y -f lavfi -i {}=size={}x{}:rate=25 -frames:v {} "
                            "-c:v mpeg2video -g 6 -bf 2 -f mpeg2video {}",
                            source, width, height, frames, quoted(out)),
                &status);
    if (status != 0) return std::nullopt;
    return read_bytes(out);
}

}  // namespace gw::test

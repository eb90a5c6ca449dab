/*
 * Makes test movies by running ffmpeg and reading back the file it wrote, and wraps such a stream
 * into a program stream with PssBuilder. Pictures made without a named source carry their number
 * as light and dark stripes, which painted_index reads from a decoded frame. Failures of the
 * external program come back as nullopt, so a caller can tell them from a wrong result.
 */
#include "support/movie/movie_tools.hpp"

#include <fmt/format.h>

#include "platform/process.hpp"
#include "support/movie/pss_builder.hpp"

namespace gw::test {

std::optional<std::vector<std::uint8_t>> ffmpeg_mpeg2_stream(const TempDir& dir, int width, int height, int frames,
                                                             const std::string& source) {
    // Looked up first, so a machine without ffmpeg gives nullopt and no command is run.
    if (!have_program("ffmpeg")) return std::nullopt;
    // The parameters are part of the name, so different streams can share one folder; a repeated
    // call overwrites its own file.
    const auto out = dir.path() / fmt::format("{}-{}x{}-{}.m2v", source, width, height, frames);
    int status = 0;
    run_command(fmt::format("ffmpeg -nostdin -v error -y -f lavfi -i {}=size={}x{}:rate=25 -frames:v {} "
                            "-c:v mpeg2video -g 6 -bf 2 -f mpeg2video {}",
                            source, width, height, frames, quoted(out)),
                &status);
    if (status != 0) return std::nullopt;
    return read_bytes(out);
}

// The source pointer is dereferenced to see whether a source is named, so it must not be null.
std::optional<std::vector<std::uint8_t>> ffmpeg_mpeg2_stream(const TempDir& dir, const IndexedStream& movie) {
    const std::string source = *movie.source ? movie.source : "color=c=black";
    const auto out = dir.path() / fmt::format("{}-{}x{}-{}-g{}-b{}-{}.m2v", *movie.source ? source : "indexed",
                                              movie.width, movie.height, movie.frames, movie.gop, movie.b_frames,
                                              movie.closed_gops ? "closed" : "open");
    // The first option of a lavfi source follows "=", later ones ":". "testsrc2" becomes
    // "testsrc2=size=64x32:rate=30", while "color=c=black" already has an option and goes on with
    // ":size=64x32:rate=30".
    const char* options = source.find('=') == std::string::npos ? "=" : ":";
    const std::string input = fmt::format("{}{}size={}x{}:rate=30", source, options, movie.width, movie.height);
    // No shell reads these arguments. The single quotes in the geq expression are for ffmpeg's
    // filter parser, which would otherwise end the filter at the first comma.
    std::vector<std::string> args = {"-nostdin", "-v", "error", "-y",        "-f",
                                     "lavfi",    "-i", input,   "-frames:v", std::to_string(movie.frames)};
    // Stripe k is light when bit k of the picture number N is set.
    if (!*movie.source)
        args.insert(args.end(), {"-vf", "geq=lum='16+219*mod(floor(N/pow(2,floor(8*X/W))),2)':cb=128:cr=128"});
    args.insert(args.end(), {"-pix_fmt", "yuv420p", "-c:v", "mpeg2video", "-q:v", "2", "-g", std::to_string(movie.gop),
                             "-bf", std::to_string(movie.b_frames), "-sc_threshold", "1000000000"});
    if (movie.closed_gops) args.insert(args.end(), {"-flags", "+cgop"});
    // ffmpeg applies output options to the file named after them, so the path has to stay last.
    args.insert(args.end(), {"-f", "mpeg2video", out.string()});
    if (!run_tool("ffmpeg", args)) return std::nullopt;
    return read_bytes(out);
}

// Samples the centre of each stripe on the middle row: at width 64 the columns are 4, 12, 20 and
// so on to 60. Light stripes are painted as 235 and dark ones as 16, so 128 parts them even after
// lossy coding. Picture 5 has stripes 0 and 2 light and reads as 1 + 4. Eight bits repeat after
// 256 pictures.
int painted_index(const VideoFrame& frame) {
    if (frame.width < 16 || frame.height < 2 || frame.y.size() < frame.width * frame.height) return -1;
    const std::uint64_t row = frame.height / 2 * frame.width;
    int index = 0;
    for (std::uint64_t bit = 0; bit < 8; ++bit)
        if (frame.y[row + (2 * bit + 1) * frame.width / 16] > 128) index |= 1 << bit;
    return index;
}

// All audio goes into one PES packet, whose 16-bit length leaves room for 65,523 bytes of it; more
// makes the builder throw. The audio PTS of 3000 lies 600 ticks before that of the first video
// packet.
std::vector<std::uint8_t> movie_pss(std::span<const std::uint8_t> video, std::span<const std::uint8_t> audio) {
    PssBuilder b;
    b.pack().system_header();
    if (!audio.empty()) b.audio(0, audio, 3000);
    b.video_stream(video).end_code();
    return b.bytes();
}

std::optional<std::string> run_tool(const std::string& program, const std::vector<std::string>& args) {
    const std::optional<std::filesystem::path> found = platform::find_program(program);
    if (!found) return std::nullopt;
    platform::ChildSpec child;
    child.program = *found;
    child.args = args;
    auto run = platform::run_child_capture(child, std::size_t{64} << 20);
    // A program that succeeds without printing gives an empty string, not nullopt, so callers test
    // the optional itself.
    if (!run || run->exit_code != 0) return std::nullopt;
    return std::move(run->output);
}

}  // namespace gw::test

// The movie decode pool: four threads decode a movie's GOP chunks ahead of
// time, worker j taking chunks j, j + 4, j + 8, ..., each into a bounded queue
// of its own; the reading side takes the queues in turn, never waiting, and so
// hands out the pictures in stream order.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "core/buf.hpp"
#include "core/error.hpp"
#include "formats/movie/mpeg2.hpp"
#include "platform/channel.hpp"
#include "ui/movie_source.hpp"

namespace gw::ui {

inline constexpr std::size_t MOVIE_DECODE_WORKERS = 4;
// Messages one worker may have queued: with the chunk each is decoding, this
// bounds the pictures decoded ahead.
inline constexpr std::size_t MOVIE_QUEUE_MESSAGES = 15;

// One message of a decode queue.
struct FrameMessage {
    enum class Kind : std::uint8_t {
        Picture,    // `picture` holds it
        ChunkEnd,   // every picture of the chunk has been sent
        StreamEnd,  // the worker has no chunk left (a movie that does not loop)
    };
    Kind kind = Kind::Picture;
    VideoFrame picture;

    static FrameMessage chunk_end() { return {Kind::ChunkEnd, {}}; }
    static FrameMessage stream_end() { return {Kind::StreamEnd, {}}; }
};

// What every worker of one movie reads and nobody changes, shared by all of
// them and released by the last.
struct DecodeShared {
    std::vector<GopChunk> chunks;
    std::vector<std::uint8_t> prefix;
    std::vector<std::uint8_t> video;
    bool loop = false;
};

struct DecodeWorkers {
    std::vector<platform::Receiver<FrameMessage>> results;  // worker j feeds results[j]
    std::vector<std::thread> workers;
    std::optional<VideoFrame> pending;  // the picture the reader holds
    std::shared_ptr<std::atomic<bool>> stop;
};

// Sets the stop flag, empties every queue without waiting until every worker
// has ended (a worker waiting on a full queue then finishes its send and sees
// the flag), and joins them. Afterwards no worker runs and nothing is held.
void stop_decode_workers(DecodeWorkers& workers);

// The bytes to decode ahead of an open GOP from the GOP before it: its header,
// then its pictures without the B pictures that come before its second I or
// P picture (they refer to a GOP that is not decoded).
std::vector<std::uint8_t> lead_in_bytes(Bytes lead_in);

// The body of decode thread `index`. A fault inside it ends the worker.
void decode_worker(std::shared_ptr<const DecodeShared> shared, std::shared_ptr<const std::atomic<bool>> stop,
                   std::size_t index, platform::Sender<FrameMessage> out);

class FrameSource {
public:
    // Builds the chunk index and starts the four workers, named
    // "movie-<hash in 8 upper-case hex digits>-<worker>".
    static std::expected<FrameSource, Error> start(const MovieFile& file, bool loop);

    // A source over queues someone else fills, with no decode threads: the
    // queues' senders stay with the caller, who sends pictures and ends.
    static FrameSource over_queues(std::vector<platform::Receiver<FrameMessage>> queues, bool loop);

    FrameSource(FrameSource&& other) noexcept;
    FrameSource& operator=(FrameSource&& other) noexcept;
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;
    ~FrameSource() { stop(); }

    // Whether a new current picture came, without ever waiting: at most five
    // looks at the queues per call.
    bool next();
    // A stream end was read: the movie has no picture left.
    bool ended() const { return ended_; }
    // The picture of the last successful `next`; none before the first.
    const std::optional<VideoFrame>& current() const { return pool_.pending; }
    // Ends the workers; a stopped source gives no more pictures.
    void stop();

    std::uint32_t hash() const { return hash_; }
    bool loops() const { return loop_; }

private:
    FrameSource() = default;

    DecodeWorkers pool_;
    std::size_t cursor_ = 0;
    bool ended_ = false;
    std::uint32_t hash_ = 0;
    bool loop_ = false;
};

}  // namespace gw::ui

#include "ui/movie_pool.hpp"

#include <chrono>
#include <string>
#include <system_error>
#include <utility>
#include <variant>

#include <fmt/core.h>

#include "platform/thread.hpp"

namespace gw::ui {

namespace {

constexpr std::uint8_t B_PICTURE = 3;
// Receives per call of FrameSource::next: enough to step over the chunk ends
// of a few empty chunks, never a wait.
constexpr int MAX_RECEIVES = 5;

Bytes range_of(const std::vector<std::uint8_t>& video, std::uint64_t start, std::uint64_t end) {
    return Bytes(video).subspan(start, end - start);
}

// One worker's chunks, j, j + 4, j + 8, ...; returns when it has no chunk
// left, sees the stop flag or finds its queue's reader gone.
void decode_chunks(const DecodeShared& shared, const std::atomic<bool>& stop, std::size_t index,
                   platform::Sender<FrameMessage>& out) {
    const std::size_t count = shared.chunks.size();
    for (std::uint64_t n = index;; n += MOVIE_DECODE_WORKERS) {
        if (!shared.loop && n >= count) {
            (void)out.send(FrameMessage::stream_end());
            return;
        }
        if (stop.load()) return;
        const GopChunk& chunk = shared.chunks[n % count];
        std::vector<std::uint8_t> bytes = shared.prefix;
        if (chunk.lead_in) {
            const std::vector<std::uint8_t> lead =
                lead_in_bytes(range_of(shared.video, chunk.lead_in->first, chunk.lead_in->second));
            bytes.insert(bytes.end(), lead.begin(), lead.end());
        }
        const Bytes own = range_of(shared.video, chunk.start, chunk.end);
        bytes.insert(bytes.end(), own.begin(), own.end());
        // A chunk the decoder refuses yields no picture; its chunk end still
        // goes out, so playback goes on with the next chunk.
        if (auto pictures = mpeg2_open(bytes)) {
            // The lead-in's own pictures come first: keep the chunk's, the last ones.
            const std::size_t surplus =
                pictures->size() > chunk.pictures ? pictures->size() - static_cast<std::size_t>(chunk.pictures) : 0;
            for (std::size_t i = surplus; i < pictures->size(); ++i) {
                if (stop.load()) return;
                if (out.send(FrameMessage{FrameMessage::Kind::Picture, std::move((*pictures)[i])})) return;
            }
        }
        if (out.send(FrameMessage::chunk_end())) return;
    }
}

}  // namespace

std::vector<std::uint8_t> lead_in_bytes(Bytes lead_in) {
    const std::vector<std::uint64_t> starts = picture_start_offsets(lead_in);
    const std::uint64_t header = starts.empty() ? lead_in.size() : starts.front();
    std::vector<std::uint8_t> out(lead_in.begin(), lead_in.begin() + static_cast<std::ptrdiff_t>(header));
    int references = 0;  // I and P pictures copied so far
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::uint64_t start = starts[i];
        const std::uint64_t end = i + 1 < starts.size() ? starts[i + 1] : lead_in.size();
        // A picture whose type byte lies past the end counts as no B picture.
        const std::optional<std::uint8_t> type =
            start + 5 < lead_in.size() ? std::optional<std::uint8_t>((lead_in[start + 5] >> 3) & 7) : std::nullopt;
        if (references < 2 && type == B_PICTURE) continue;
        if (type == 1 || type == 2) ++references;
        out.insert(out.end(), lead_in.begin() + static_cast<std::ptrdiff_t>(start),
                   lead_in.begin() + static_cast<std::ptrdiff_t>(end));
    }
    return out;
}

void decode_worker(std::shared_ptr<const DecodeShared> shared, std::shared_ptr<const std::atomic<bool>> stop,
                   std::size_t index, platform::Sender<FrameMessage> out) {
    // A fault (out of memory) ends this worker alone: its queue stays empty
    // for good and the reader simply gets nothing more from it.
    try {
        decode_chunks(*shared, *stop, index, out);
    } catch (...) {  // NOLINT(bugprone-empty-catch): the fault is dropped on purpose
    }
}

void stop_decode_workers(DecodeWorkers& w) {
    if (w.stop) w.stop->store(true);
    // A worker's queue closes when its body returns: until every queue has,
    // empty them all without waiting, so a worker blocked on a full queue can
    // finish its send and see the flag.
    for (;;) {
        bool running = false;
        for (platform::Receiver<FrameMessage>& queue : w.results) {
            for (;;) {
                platform::Received<FrameMessage> got = queue.try_receive();
                if (std::holds_alternative<platform::ChannelClosed>(got)) break;
                if (std::holds_alternative<platform::ChannelEmpty>(got)) {
                    running = true;
                    break;
                }
            }
        }
        if (!running) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    for (std::thread& worker : w.workers)
        if (worker.joinable()) worker.join();
    w.workers.clear();
    w.results.clear();
    w.pending.reset();
}

std::expected<FrameSource, Error> FrameSource::start(const MovieFile& file, bool loop) {
    auto index = build_chunk_index(file.pss.video, file.file_name);
    if (!index) return std::unexpected(index.error());
    auto shared = std::make_shared<DecodeShared>();
    shared->chunks = std::move(index->chunks);
    shared->prefix.assign(file.pss.video.begin(),
                          file.pss.video.begin() + static_cast<std::ptrdiff_t>(index->prefix_length));
    shared->video = file.pss.video;
    shared->loop = loop;

    FrameSource source;
    source.hash_ = file.hash;
    source.loop_ = loop;
    source.pool_.stop = std::make_shared<std::atomic<bool>>(false);
    for (std::size_t j = 0; j < MOVIE_DECODE_WORKERS; ++j) {
        auto [sender, receiver] = platform::make_channel<FrameMessage>(MOVIE_QUEUE_MESSAGES);
        source.pool_.results.push_back(std::move(receiver));
        try {
            source.pool_.workers.emplace_back([name = fmt::format("movie-{:08X}-{}", file.hash, j),
                                               shared = std::shared_ptr<const DecodeShared>(shared),
                                               stop = std::shared_ptr<const std::atomic<bool>>(source.pool_.stop), j,
                                               out = std::move(sender)]() mutable {
                platform::set_thread_name(name);
                decode_worker(std::move(shared), std::move(stop), j, std::move(out));
            });
        } catch (const std::system_error& e) {
            // The failed start destroyed its queue's sender; the source going out
            // of scope stops and joins the workers already running.
            return std::unexpected(Error(e.what()));
        }
    }
    return source;
}

FrameSource::FrameSource(FrameSource&& other) noexcept
    : pool_(std::move(other.pool_)),
      cursor_(other.cursor_),
      ended_(other.ended_),
      hash_(other.hash_),
      loop_(other.loop_) {
    other.pool_ = DecodeWorkers{};
}

FrameSource& FrameSource::operator=(FrameSource&& other) noexcept {
    if (this != &other) {
        stop();
        pool_ = std::move(other.pool_);
        other.pool_ = DecodeWorkers{};
        cursor_ = other.cursor_;
        ended_ = other.ended_;
        hash_ = other.hash_;
        loop_ = other.loop_;
    }
    return *this;
}

bool FrameSource::next() {
    if (ended_ || pool_.results.empty()) return false;
    for (int tries = 0; tries < MAX_RECEIVES; ++tries) {
        platform::Received<FrameMessage> got = pool_.results[cursor_].try_receive();
        auto* message = std::get_if<FrameMessage>(&got);
        if (!message) return false;  // nothing there, or the worker is gone
        switch (message->kind) {
            case FrameMessage::Kind::StreamEnd: ended_ = true; return false;
            case FrameMessage::Kind::ChunkEnd: cursor_ = (cursor_ + 1) % pool_.results.size(); continue;
            case FrameMessage::Kind::Picture: pool_.pending = std::move(message->picture); return true;
        }
    }
    return false;
}

FrameSource FrameSource::over_queues(std::vector<platform::Receiver<FrameMessage>> queues, bool loop) {
    FrameSource source;
    source.pool_.results = std::move(queues);
    source.loop_ = loop;
    return source;
}

void FrameSource::stop() {
    // Queues without workers of ours are only let go: their senders may live on.
    if (pool_.workers.empty()) {
        pool_.results.clear();
        pool_.pending.reset();
        return;
    }
    stop_decode_workers(pool_);
}

}  // namespace gw::ui

/*
 * Turns a mapped GPU buffer into a PNG file on a thread of its own. A request marks its buffer as
 * busy and asks for the map. The outcome arrives in screenshot_mapped, which clears the mark,
 * copies the bytes and starts a writer thread; the join takes the writers off their list and waits
 * for them. The busy set and the thread list are process-wide, each behind its own mutex.
 */
#include "render/readback.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "core/png.hpp"
#include "platform/file.hpp"

namespace gw::render {

namespace {

struct Writers {
    std::mutex mutex;
    // Destroying a std::thread that is still joinable terminates the process, so the list has to
    // be joined before static objects are torn down at exit.
    std::vector<std::thread> threads;
};

Writers& writers() {
    static Writers w;
    return w;
}

// The buffers whose mapping is pending or active, by identity. A buffer
// leaves the set when its callback has copied the bytes out.
struct MapGuard {
    std::mutex mutex;
    std::set<const gpu::Buffer*> busy;
};

MapGuard& map_guard() {
    static MapGuard g;
    return g;
}

void print_line(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

}  // namespace

// Adding 255 before the integer division rounds up: width 100 needs 400 bytes and gets 512, while
// width 1280 needs 5120, already a multiple, and stays there.
std::uint32_t readback_row_bytes(std::uint32_t width) { return (width * 4 + 255) / 256 * 256; }

bool is_bgra(gpu::TextureFormat format) { return gpu::without_srgb(format) == gpu::TextureFormat::Bgra8Unorm; }

void request_screenshot_readback(gpu::Device& device, ScreenshotCapture capture) {
    const gpu::Buffer* key = capture.buffer.get();
    bool refused = key == nullptr;
    if (!refused) {
        MapGuard& guard = map_guard();
        std::lock_guard lock(guard.mutex);
        // insert reports false for a buffer already in the set, which refuses the second request.
        // The lock ends with this block, so a callback run from inside map_read could still take
        // the mutex.
        refused = !guard.busy.insert(key).second;
    }
    if (refused) {
        // The buffer stays with its earlier request; only this picture is lost.
        print_line(fmt::format("screenshot: map failed for {}\n", capture.path.string()));
        return;
    }
    // Buffer and size are copied out first because the lambda moves the capture away, and the
    // order in which call arguments are evaluated is not fixed.
    const std::shared_ptr<gpu::Buffer> buffer = capture.buffer;
    const std::uint64_t size = capture.size;
    device.map_read(buffer, 0, size,
                    [capture = std::move(capture)](std::expected<std::span<const std::uint8_t>, gpu::Error> outcome) mutable {
                        screenshot_mapped(std::move(capture), outcome);
                    });
}

void screenshot_mapped(ScreenshotCapture capture, std::expected<std::span<const std::uint8_t>, gpu::Error> outcome) {
    {
        MapGuard& guard = map_guard();
        std::lock_guard lock(guard.mutex);
        // The mark goes before the outcome is looked at, so a failed map also leaves the buffer
        // free for a new request.
        guard.busy.erase(capture.buffer.get());
    }
    // A span shorter than the wanted size counts as a failure, since the copy below would read
    // past its end.
    if (!outcome || outcome->size() < capture.size) {
        print_line(fmt::format("screenshot: map failed for {}\n", capture.path.string()));
        return;
    }
    ScreenshotJob job{
        .pixels =
            std::vector<std::uint8_t>(outcome->begin(), outcome->begin() + static_cast<std::ptrdiff_t>(capture.size)),
        .path = std::move(capture.path),
        .width = capture.width,
        .height = capture.height,
        .stride = capture.row_bytes,
        .bgra = capture.bgra,
    };
    capture.buffer.reset();
    std::thread writer([job = std::move(job)]() mutable { write_screenshot(std::move(job)); });
    Writers& w = writers();
    std::lock_guard lock(w.mutex);
    w.threads.push_back(std::move(writer));
}

void request_buffer_map(gpu::Device& device, const std::shared_ptr<gpu::Buffer>& buffer, std::uint64_t size) {
    device.map_read(buffer, 0, size, [](std::expected<std::span<const std::uint8_t>, gpu::Error> outcome) {
        if (!outcome) {
            print_line(fmt::format("map screenshot buffer: {}\n", outcome.error().message));
            std::abort();
        }
    });
}

void write_screenshot(ScreenshotJob job) {
    const std::size_t packed_row = std::size_t{job.width} * 4;
    std::vector<std::uint8_t> rgba(packed_row * job.height);
    for (std::uint32_t k = 0; k < job.height; ++k) {
        const std::size_t from = std::size_t{k} * job.stride;
        if (from + packed_row > job.pixels.size()) break;  // short rows are the caller's fault; the rest stays black
        std::copy_n(job.pixels.begin() + static_cast<std::ptrdiff_t>(from), packed_row,
                    rgba.begin() + static_cast<std::ptrdiff_t>(packed_row * k));
    }
    // This also runs over rows the loop above did not fill, which makes them opaque black.
    for (std::size_t i = 0; i + 3 < rgba.size(); i += 4) {
        if (job.bgra) std::swap(rgba[i], rgba[i + 2]);
        rgba[i + 3] = 255;
    }
    const std::vector<std::uint8_t> png = write_png(job.width, job.height, rgba);
    if (auto written = platform::write_whole_file(job.path, png); !written)
        print_line(fmt::format("screenshot: {}\n", written.error().text));
    else
        print_line(fmt::format("wrote {}\n", job.path.string()));
}

void join_screenshot_writers() {
    for (;;) {
        std::vector<std::thread> threads;
        {
            Writers& w = writers();
            std::lock_guard lock(w.mutex);
            // Swapping the list out lets the joins run without the mutex, which screenshot_mapped
            // needs to add a writer. The loop then looks again and returns only once it finds the
            // list empty.
            threads.swap(w.threads);
        }
        if (threads.empty())
            return;
        for (std::thread& t : threads)
            t.join();
    }
}

}  // namespace gw::render

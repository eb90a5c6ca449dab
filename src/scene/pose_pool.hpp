// The pose workers: a small fixed pool of threads that runs one indexed job
// at a time, the calling thread taking part. Started on the first job, never
// shut down; its threads live until the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace gw::scene {

class PosePool {
public:
    // A job: called once for every index below the count, with the slot of the
    // thread that runs it (0 the caller, 1 to `workers()` the workers). It
    // must not throw.
    using JobFn = void (*)(void* context, std::uint64_t index, std::uint64_t slot) noexcept;

    // Runs `job` for every index below `count` and returns when all have run.
    // One caller at a time (the window-loop thread).
    static void run(std::uint64_t count, JobFn job, void* context);
    // Any callable taking (index, slot).
    template <class F>
    static void run(std::uint64_t count, F& job) {
        run(
            count, [](void* c, std::uint64_t i, std::uint64_t s) noexcept { (*static_cast<F*>(c))(i, s); }, &job);
    }

    // The number of workers of the process's pool (starts it).
    static std::uint64_t workers();
};

// The worker count a `GW_POSE_THREADS` value and a processor count give: the
// value when it is an optional "+" and digits, else processors / 6 (an unknown
// count counts as 1); at most 3.
std::uint64_t pose_worker_count(std::optional<std::string_view> value, std::optional<std::size_t> processors);

}  // namespace gw::scene

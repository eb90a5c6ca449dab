// The thread side of a level load, independent of what a load builds: a job
// runs on a thread of its own and sends exactly one outcome back, or closes
// its channel without one when it dies; the frame update polls for it
// without ever blocking. The built level travels behind one pointer, so the
// handle the update keeps (and clears every frame it looks) stays small and
// the level is never copied or moved on its way to the installer.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "platform/channel.hpp"
#include "platform/thread.hpp"

namespace gw::app {

// What one load gave: the built level, or the text of the error that ended it.
class LoadOutcome {
public:
    template <class Level>
    static LoadOutcome of_level(std::unique_ptr<Level> level) {
        LoadOutcome out;
        out.level_ = Owned(level.release(), [](void* p) { delete static_cast<Level*>(p); });
        out.tag_ = &tag_of<Level>;
        return out;
    }
    static LoadOutcome of_error(std::string text) {
        LoadOutcome out;
        out.error_ = std::move(text);
        return out;
    }

    bool has_level() const { return level_ != nullptr; }
    // The error text; empty for a level.
    const std::string& error() const { return error_; }
    // The level, handed over once; none when this outcome holds no level of
    // that type (an error, a level already taken, or a level of another type).
    template <class Level>
    std::unique_ptr<Level> take_level() {
        if (!level_ || tag_ != &tag_of<Level>) return nullptr;
        return std::unique_ptr<Level>(static_cast<Level*>(level_.release()));
    }

private:
    using Owned = std::unique_ptr<void, void (*)(void*)>;
    template <class Level>
    static inline const char tag_of = 0;

    LoadOutcome() = default;
    Owned level_{nullptr, [](void*) {}};
    const char* tag_ = nullptr;
    std::string error_;
};

struct PendingLoad {
    PendingLoad(platform::Receiver<LoadOutcome> from, std::chrono::steady_clock::time_point at)
        : receiver(std::move(from)), started(at) {}

    platform::Receiver<LoadOutcome> receiver;
    std::chrono::steady_clock::time_point started;
    bool finished = false;
    // The level being loaded, and what came back once something did: the
    // outcome, or none with `worker_died` when the channel closed empty.
    std::uint32_t level_id = 0;
    std::optional<LoadOutcome> outcome;
    bool worker_died = false;
};

// What one poll of a pending load found.
struct LoadPoll {
    enum class Kind { Waiting, Outcome, Dead };
    Kind kind = Kind::Waiting;
    std::optional<LoadOutcome> outcome;  // Outcome only
};

// Looks once without blocking; an outcome or a dead worker sets `finished`,
// after which nothing more is looked at (Waiting is answered).
LoadPoll poll_load(PendingLoad& pending);

// Starts a named thread nobody joins; false when none can be started (the
// body is then dropped unrun).
using Spawner = std::function<bool(std::string_view name, std::move_only_function<void()> body)>;
// One load, run once on the worker thread; everything it reads is moved into it.
using LoadJob = std::move_only_function<LoadOutcome()>;

// Runs the job on a thread named "level-load" and sends its outcome. A send
// to a receiver that is gone drops the outcome silently on the worker; an
// exception escaping the job (a bug) only closes the channel. When no thread
// can be started it prints "level-load: worker thread unavailable; the load
// is lost" and the returned handle's channel is closed with no outcome.
PendingLoad start_load_job(LoadJob job, Spawner spawner = platform::spawn_detached);

}  // namespace gw::app

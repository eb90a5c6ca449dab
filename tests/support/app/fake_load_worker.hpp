// A load worker the test drives: every start is recorded with its request,
// and the test decides when (and whether) each load answers — a level, an
// error text, or the worker's death (its channel closed with nothing sent).
//
//   test::FakeLoadWorker worker;
//   app.load_starter = worker.starter();
//   ... a frame starts a load ...
//   worker.finish(0, LoadedLevel{});   // or fail(0, "text"), die(0)
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/load/load_worker.hpp"
#include "platform/channel.hpp"

namespace gw::test {

class FakeLoadWorker {
public:
    std::function<app::PendingLoad(app::WorkerRequest)> starter() {
        return [this](app::WorkerRequest request) {
            auto [sender, receiver] = platform::make_channel<app::LoadOutcome>();
            requests.push_back(std::move(request));
            senders.emplace_back(std::move(sender));
            return app::PendingLoad(std::move(receiver), std::chrono::steady_clock::now());
        };
    }

    // Whether the load's answer was sent into a receiver that still listened.
    bool finish(std::size_t load, app::LoadedLevel level) { return send(load, app::level_outcome(std::move(level))); }
    bool fail(std::size_t load, std::string text) {
        return send(load, app::LoadOutcome::of_error(std::move(text)));
    }
    void die(std::size_t load) { senders.at(load).reset(); }

    std::vector<app::WorkerRequest> requests;
    std::vector<std::optional<platform::Sender<app::LoadOutcome>>> senders;

private:
    bool send(std::size_t load, app::LoadOutcome outcome) {
        std::optional<platform::Sender<app::LoadOutcome>>& sender = senders.at(load);
        const bool heard = !sender->send(std::move(outcome)).has_value();
        sender.reset();
        return heard;
    }
};

}  // namespace gw::test

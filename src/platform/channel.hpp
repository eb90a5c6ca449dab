// The one channel between threads: a queue with any number of senders and one
// receiver, unbounded or holding at most a chosen number of values. The
// receiver tells an empty open channel from one whose every sender is gone; a
// sender finds out when the receiver is gone, and its value comes back to it
// instead of waiting in a queue nobody reads. A sender to a full channel waits
// until the receiver takes a value or goes; the receiver never waits for room.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <variant>

namespace gw::platform {

namespace detail {
template <class T>
struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::condition_variable room;  // a full channel's senders wait here
    std::deque<T> queue;
    std::optional<std::size_t> capacity;  // none: unbounded
    std::size_t senders = 1;
    bool receiver = true;
};
}  // namespace detail

template <class T>
class Sender {
public:
    explicit Sender(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Sender(const Sender& other) : state_(other.state_) {
        if (state_) {
            const std::lock_guard lock(state_->mutex);
            ++state_->senders;
        }
    }
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender other) noexcept {
        std::swap(state_, other.state_);
        return *this;
    }
    ~Sender() { close(); }

    // Queues `value`, first waiting while the channel is full; gives it back
    // when the receiver is gone (also when it goes during the wait).
    std::optional<T> send(T value) {
        {
            std::unique_lock lock(state_->mutex);
            state_->room.wait(lock, [&] {
                return !state_->receiver || !state_->capacity || state_->queue.size() < *state_->capacity;
            });
            if (!state_->receiver) return std::optional<T>(std::move(value));
            state_->queue.push_back(std::move(value));
        }
        state_->ready.notify_one();
        return std::nullopt;
    }

private:
    void close() {
        if (!state_) return;
        {
            const std::lock_guard lock(state_->mutex);
            --state_->senders;
        }
        state_->ready.notify_all();
        state_.reset();
    }
    std::shared_ptr<detail::ChannelState<T>> state_;
};

// What a look at the channel found.
struct ChannelEmpty {};   // open, nothing queued
struct ChannelClosed {};  // every sender gone and nothing queued

template <class T>
using Received = std::variant<ChannelEmpty, T, ChannelClosed>;

template <class T>
class Receiver {
public:
    explicit Receiver(std::shared_ptr<detail::ChannelState<T>> state) : state_(std::move(state)) {}
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&& other) noexcept {
        if (this != &other) {
            drop();
            state_ = std::move(other.state_);
        }
        return *this;
    }
    ~Receiver() { drop(); }

    // Never blocks.
    Received<T> try_receive() {
        const std::lock_guard lock(state_->mutex);
        return take_locked();
    }
    // Blocks until a value comes or the last sender goes.
    Received<T> receive() {
        std::unique_lock lock(state_->mutex);
        state_->ready.wait(lock, [&] { return !state_->queue.empty() || state_->senders == 0; });
        return take_locked();
    }

private:
    Received<T> take_locked() {
        if (!state_->queue.empty()) {
            Received<T> out(std::in_place_index<1>, std::move(state_->queue.front()));
            state_->queue.pop_front();
            // Under the lock, so a sender cannot miss the room made.
            if (state_->capacity) state_->room.notify_one();
            return out;
        }
        if (state_->senders == 0) return ChannelClosed{};
        return ChannelEmpty{};
    }
    // Queued values die with the receiver, on its thread; later sends get
    // their values back.
    void drop() {
        if (!state_) return;
        std::deque<T> left;
        {
            const std::lock_guard lock(state_->mutex);
            state_->receiver = false;
            left.swap(state_->queue);
        }
        state_->room.notify_all();
        state_.reset();
    }
    std::shared_ptr<detail::ChannelState<T>> state_;
};

// `capacity`: the most values queued at once (at least 1); none for no limit.
template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel(std::optional<std::size_t> capacity = std::nullopt) {
    auto state = std::make_shared<detail::ChannelState<T>>();
    if (capacity) state->capacity = std::max<std::size_t>(*capacity, 1);
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace gw::platform

// The one channel between threads: an unbounded queue with any number of
// senders and one receiver. The receiver tells an empty open channel from one
// whose every sender is gone; a sender finds out when the receiver is gone,
// and its value comes back to it instead of waiting in a queue nobody reads.
#pragma once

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
    std::deque<T> queue;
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

    // Queues `value`; gives it back when the receiver is gone.
    std::optional<T> send(T value) {
        {
            const std::lock_guard lock(state_->mutex);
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
        state_.reset();
    }
    std::shared_ptr<detail::ChannelState<T>> state_;
};

template <class T>
std::pair<Sender<T>, Receiver<T>> make_channel() {
    auto state = std::make_shared<detail::ChannelState<T>>();
    return {Sender<T>(state), Receiver<T>(state)};
}

}  // namespace gw::platform

// A value shared by several owners on one thread, borrowed for each use:
// any number of shared borrows at a time, or one exclusive borrow alone. A
// borrow that conflicts with one still held is a programming error (a caller
// kept a guard across a call that borrows again), so the process stops at
// once with both places named, in every build: carrying on would hand out a
// second reference to a value that is being changed.
//
//   auto cell = std::make_shared<BorrowCell<Session>>(std::move(session));
//   { auto s = cell->borrow_mut(); s->broadcast(message); }   // released here
//   const std::uint8_t slot = cell->borrow()->local_slot();
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <source_location>
#include <utility>

namespace gw {

namespace detail {
[[noreturn]] inline void borrow_conflict(const char* wanted, const std::source_location& at, const char* held,
                                         const std::source_location& holder) {
    std::fprintf(stderr, "borrow conflict: %s borrow at %s:%u while the %s borrow from %s:%u is held\n", wanted,
                 at.file_name(), static_cast<unsigned>(at.line()), held, holder.file_name(),
                 static_cast<unsigned>(holder.line()));
    std::fflush(stderr);
    std::abort();
}
}  // namespace detail

template <class T>
class BorrowCell {
public:
    explicit BorrowCell(std::unique_ptr<T> value) : value_(std::move(value)) {}
    BorrowCell(const BorrowCell&) = delete;
    BorrowCell& operator=(const BorrowCell&) = delete;

    class Shared {
    public:
        Shared(const Shared&) = delete;
        Shared& operator=(const Shared&) = delete;
        ~Shared() { --cell_->shared_; }
        const T& operator*() const { return *cell_->value_; }
        const T* operator->() const { return cell_->value_.get(); }

    private:
        friend class BorrowCell;
        explicit Shared(BorrowCell* cell) : cell_(cell) {}
        BorrowCell* cell_;
    };

    class Exclusive {
    public:
        Exclusive(const Exclusive&) = delete;
        Exclusive& operator=(const Exclusive&) = delete;
        ~Exclusive() { cell_->exclusive_ = false; }
        T& operator*() const { return *cell_->value_; }
        T* operator->() const { return cell_->value_.get(); }

    private:
        friend class BorrowCell;
        explicit Exclusive(BorrowCell* cell) : cell_(cell) {}
        BorrowCell* cell_;
    };

    // Guards are returned by value (guaranteed elision) and never move: each
    // one releases exactly the borrow it took.
    Shared borrow(std::source_location at = std::source_location::current()) {
        if (exclusive_) detail::borrow_conflict("shared", at, "exclusive", holder_);
        if (shared_ == 0) holder_ = at;
        ++shared_;
        return Shared(this);
    }
    Exclusive borrow_mut(std::source_location at = std::source_location::current()) {
        if (exclusive_) detail::borrow_conflict("exclusive", at, "exclusive", holder_);
        if (shared_ != 0) detail::borrow_conflict("exclusive", at, "shared", holder_);
        exclusive_ = true;
        holder_ = at;
        return Exclusive(this);
    }

    bool borrowed() const { return exclusive_ || shared_ != 0; }

private:
    std::unique_ptr<T> value_;
    std::uint32_t shared_ = 0;
    bool exclusive_ = false;
    std::source_location holder_;  // the first live borrow's place
};

}  // namespace gw

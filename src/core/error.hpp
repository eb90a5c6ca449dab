// The general error of the program's outer layers (the two faces of the
// process, the level load): a message and the chain of causes under it,
// outermost first. The readers keep their own precise error types and are
// turned into this one where their callers meet.
#pragma once

#include <concepts>
#include <string>
#include <utility>
#include <vector>

#include "core/io_error.hpp"

namespace gw {

class Error {
public:
    explicit Error(std::string message) : message_(std::move(message)) {}
    // Any error type of the readers that gives its own text.
    template <class E>
        requires requires(const E& e) {
            { e.message() } -> std::convertible_to<std::string>;
        }
    static Error from(const E& e) {
        return Error(e.message());
    }
    static Error from(const IoError& e) { return Error(e.text); }

    // Adds a cause below the ones already there.
    Error& with_cause(std::string cause) & {
        causes_.push_back(std::move(cause));
        return *this;
    }
    Error&& with_cause(std::string cause) && { return std::move(with_cause(std::move(cause))); }
    // This error under a new message: the old message becomes the first cause.
    Error context(std::string message) const&;
    Error context(std::string message) &&;

    const std::string& message() const { return message_; }
    const std::vector<std::string>& causes() const { return causes_; }
    bool operator==(const Error&) const = default;

private:
    std::string message_;
    std::vector<std::string> causes_;
};

// The message, then ": " and each cause in order.
std::string error_chain_text(const Error& e);

}  // namespace gw

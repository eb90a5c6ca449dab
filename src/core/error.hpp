// The general error of the program's outer layers (the two faces of the
// process, the level load): a message and the chain of causes under it,
// outermost first. The readers keep their own precise error types and are
// turned into this one where their callers meet.
#pragma once

#include <concepts>
#include <filesystem>
#include <string>
#include <string_view>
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

// A failed file operation: what was being done and the path, with the
// system's own text kept as the cause. One family, so every caller words the
// same operation the same way.
Error file_operation_error(std::string_view doing, const std::filesystem::path& path, std::string cause);
inline Error read_replay_error(const std::filesystem::path& path, std::string cause) {
    return file_operation_error("read replay ", path, std::move(cause));
}
inline Error write_replay_error(const std::filesystem::path& path, std::string cause) {
    return file_operation_error("write replay ", path, std::move(cause));
}
inline Error read_error(const std::filesystem::path& path, std::string cause) {
    return file_operation_error("read ", path, std::move(cause));
}
inline Error stat_error(const std::filesystem::path& path, std::string cause) {
    return file_operation_error("stat ", path, std::move(cause));
}
inline Error write_error(const std::filesystem::path& path, std::string cause) {
    return file_operation_error("write ", path, std::move(cause));
}

// The message, then ": " and each cause in order.
std::string error_chain_text(const Error& e);

}  // namespace gw

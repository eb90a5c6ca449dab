/*
 * Puts a new message on top of an existing error and joins an error with its causes into one text.
 */
#include "core/error.hpp"

namespace gw {

Error Error::context(std::string message) const& { return Error(*this).context(std::move(message)); }

Error Error::context(std::string message) && {
    Error outer(std::move(message));
    // With message "a" over causes "b", "c", the new causes are "a", "b", "c": the old message
    // goes in first.
    outer.causes_.reserve(causes_.size() + 1);
    outer.causes_.push_back(std::move(message_));
    for (std::string& cause : causes_) outer.causes_.push_back(std::move(cause));
    return outer;
}

Error file_operation_error(std::string_view doing, const std::filesystem::path& path, std::string cause) {
    return Error(std::string(doing) + path.string()).with_cause(std::move(cause));
}

std::string error_chain_text(const Error& e) {
    std::string text = e.message();
    for (const std::string& cause : e.causes()) {
        text += ": ";
        text += cause;
    }
    return text;
}

}  // namespace gw

// A request head from the loopback, as the developer panel's server answers
// it: every answer is a 200 or a 403 whose Content-Length is its body's,
// and the queue never holds more than its bound.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/dev/dev_http.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static gw::app::DevHttpShared shared(7007, "0123456789abcdef0123456789abcdef");
    const std::string_view head(reinterpret_cast<const char*>(data), size);
    const std::string answer = gw::app::dev_http_answer(head, shared);
    if (!answer.starts_with("HTTP/1.1 200 OK\r\n") && !answer.starts_with("HTTP/1.1 403 Forbidden\r\n"))
        __builtin_trap();
    const std::size_t end = answer.find("\r\n\r\n");
    const std::size_t length = answer.find("Content-Length: ");
    if (end == std::string::npos || length == std::string::npos || length > end) __builtin_trap();
    if (std::to_string(answer.size() - end - 4) !=
        answer.substr(length + 16, answer.find("\r\n", length) - length - 16))
        __builtin_trap();
    const auto taken = shared.take_commands();
    if (taken && taken->size() > gw::app::DEV_QUEUE_LIMIT) __builtin_trap();
    return 0;
}

// An opener that starts nothing: it keeps what it was asked to open, and
// answers the address with the error a test chose.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/opener.hpp"

namespace gw::test {

class RecordingOpener final : public platform::Opener {
public:
    std::optional<std::string> url_error;
    std::optional<std::string> reveal_error;
    std::vector<std::string> calls;  // "url <address>", "reveal <file>"
    std::expected<void, std::string> open_url(const std::string& url) override {
        calls.push_back("url " + url);
        if (url_error) return std::unexpected(*url_error);
        return {};
    }
    std::expected<void, std::string> reveal(const std::filesystem::path& file) override {
        calls.push_back("reveal " + file.string());
        if (reveal_error) return std::unexpected(*reveal_error);
        return {};
    }
};

}  // namespace gw::test

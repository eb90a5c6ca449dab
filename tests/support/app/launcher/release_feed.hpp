// The updater's tests' stand-in release: the payload program's bytes with
// their checksum line and signature, made by the system's own tools, served by
// release_feed.py on 127.0.0.1. The server is started by the kit and ended by
// its pid when the kit goes.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/launcher/update_check.hpp"
#include "support/temp_dir.hpp"

namespace gw::test {

// The public half of an Ed25519 key in a PEM file (openssl): 32 raw bytes.
std::optional<Ed25519PublicKey> public_key_of(const std::filesystem::path& pem);

// The committed test key that the stand-in's releases are signed with.
std::filesystem::path test_release_key();

class ReleaseFeed {
public:
    // Signs the payload with `signing_key` (a PEM file). Check `ready()`.
    explicit ReleaseFeed(const std::filesystem::path& signing_key = test_release_key());
    ~ReleaseFeed();
    ReleaseFeed(const ReleaseFeed&) = delete;
    ReleaseFeed& operator=(const ReleaseFeed&) = delete;

    // Empty when all is well: what kept the stand-in from running.
    const std::string& problem() const { return problem_; }
    bool ready() const { return problem_.empty(); }

    // The feed's API base for one MODE of release_feed.py ("ok", "404-exe", …).
    std::string base(std::string_view mode) const;
    // A setup that asks this stand-in in `mode` and trusts the test key, with
    // its work folder in `dir`.
    app::UpdateSetup setup(std::string_view mode, const TempDir& dir) const;
    // The bytes the stand-in serves as the executable.
    const std::filesystem::path& payload() const { return payload_; }

private:
    TempDir folder_;
    std::filesystem::path payload_;
    std::string problem_;
    pid_t pid_ = -1;
    int port_ = 0;
};

}  // namespace gw::test

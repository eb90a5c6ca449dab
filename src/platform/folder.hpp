// A folder on disk behind core's `Folder`: the application picks the path,
// the game only sees entry names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>

#include "core/folder.hpp"

namespace gw::platform {

// Who may read the files a folder writes: everyone the umask allows (0644
// less the umask), or their owner alone (0600), for files that hold a
// player's session and log.
enum class FileAccess : std::uint8_t { Shared, Owner };

class DiskFolder final : public Folder {
public:
    explicit DiskFolder(std::filesystem::path root, FileAccess access = FileAccess::Shared)
        : root_(std::move(root)), access_(access) {}

    std::expected<std::vector<std::string>, IoError> names() const override;
    std::expected<std::vector<std::uint8_t>, IoError> read(std::string_view name) const override;
    // Creates missing parents, writes a temporary of a unique name beside the
    // target, flushes it, renames it over the target and flushes the folder.
    // The file gets mode 0644 less the umask, or 0600 for `FileAccess::Owner`. The temporary never outlives a
    // failure.
    std::expected<void, IoError> replace(std::string_view name, std::span<const std::uint8_t> bytes) override;
    std::expected<void, IoError> remove(std::string_view name) override;
    // By the file system's last-write times (to the nanosecond); an entry
    // whose time cannot be read counts as the oldest.
    std::expected<std::vector<std::string>, IoError> names_by_write_time() const override;

    // Called between the temporary's flush and the rename; an error it
    // returns fails the replacement there. Lets tests fail a save halfway.
    using StepHook = std::function<std::optional<IoError>()>;
    void set_before_rename(StepHook hook) { before_rename_ = std::move(hook); }

    const std::filesystem::path& root() const { return root_; }

private:
    std::filesystem::path root_;
    FileAccess access_ = FileAccess::Shared;
    StepHook before_rename_;
};

}  // namespace gw::platform

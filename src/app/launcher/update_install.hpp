// Installing a newer release: its executable downloaded into a fresh stage
// folder and accepted only when both its SHA-256 checksum and its signature
// by the release key match; the stage folder's files then copied over the
// launcher's folder, every replaced file kept beside it with ".old" appended
// and put back when a step fails. The ".old" files are removed by the
// clean-up of later launcher starts.
#pragma once

#include <chrono>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "app/launcher/update_check.hpp"

namespace gw::app {

// The running executable's file name; UPDATE_EXE_NAME when it cannot be found.
std::string own_exe_name();
// The folder of the running executable; none when it cannot be found.
std::optional<std::filesystem::path> exe_dir();
// The path with ".old" appended to its last component.
std::filesystem::path with_old_suffix(const std::filesystem::path& path);

// The digest of a checksum file ("<64 hex digits>  <name>", or the digits
// alone), lower-cased; none for anything else.
std::optional<std::string> parse_sha256_file(std::string_view text);

// Downloads the release's checksum, signature and executable, then checks the
// executable's digest and its signature by `setup.site.key`. The checked bytes
// become `exe_name` in "stage-v<version>" of the work folder, which is made
// anew (mode 0700). A failed check removes the stage folder. Gives the stage
// folder's path or an error text.
std::expected<std::filesystem::path, std::string> download_update(const Release& release, const UpdateSetup& setup,
                                                                  const std::string& exe_name);

// Copies every file under `stage` to the same relative path under `folder`, in
// path order; a file that is replaced is first renamed with ".old" appended.
// On a failure every change is undone (errors of the undoing are passed over).
std::expected<void, std::string> install_update(const std::filesystem::path& stage,
                                                const std::filesystem::path& folder);

// Removes the ".old" files of the release's names and of `exe_name` in
// `folder`; every error (a file missing, or still in use) is passed over.
void cleanup_leftovers(const std::filesystem::path& folder, const std::string& exe_name);

// The clean-up thread's body: `rounds` clean-ups with `pause` after each, the
// first at once, so that the previous version's executable goes as soon as
// the process that ran it has ended.
void cleanup_thread_main(std::filesystem::path folder, std::string exe_name, int rounds = 20,
                         std::chrono::milliseconds pause = std::chrono::milliseconds(500));

}  // namespace gw::app

/*
 * Turns a found release into installed files in two stages. download_update fetches the checksum,
 * signature and executable, checks them and leaves one verified file in a stage folder.
 * install_update then copies whatever that folder holds over the launcher's folder and rolls back
 * on failure. The two share nothing but the stage folder, so nothing may lie in it that is not
 * meant to be installed. Replaced files survive as ".old" beside the new ones until
 * cleanup_leftovers, run repeatedly on its own thread, removes them.
 */
#include "app/launcher/update_install.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <system_error>
#include <thread>
#include <vector>

#include <fmt/core.h>

#include "core/sha256.hpp"
#include "core/text.hpp"
#include "platform/file.hpp"
#include "platform/process.hpp"
#include "platform/user_folders.hpp"

namespace gw::app {
namespace {

// Names that cleanup_leftovers tries besides the launcher's own. A replaced file whose name is
// neither here nor the given exe_name keeps its ".old" copy.
constexpr std::string_view LEFTOVER_NAMES[] = {"glasswingport", "glasswingport-game", "README.txt",
                                               "THIRD_PARTY_NOTICES.txt"};

// Always writes three numbers, so a tag read as 0.2 with patch 0 gives "v0.2.0". Built from
// integers alone, the result cannot hold a "/" or ".." when it becomes part of a path.
std::string version_text(const ReleaseVersion& v) { return fmt::format("v{}.{}.{}", v.major, v.minor, v.patch); }

void remove_all_quietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

void remove_quietly(const std::filesystem::path& path) {
    std::error_code ignored;
    std::filesystem::remove(path, ignored);
}

// Looks at the entry itself and does not follow a link, so a dangling link counts as present and
// is renamed away like a file. A status that cannot be read counts as absent.
bool something_at(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The staged files' paths relative to the stage folder. Links are recorded,
// never followed, so a link to a folder cannot lead the walk outside.
std::vector<std::filesystem::path> staged_files(const std::filesystem::path& stage) {
    // A work list takes the place of recursion: folders found on the way are pushed and opened
    // later. Only non-folders are returned, so an empty staged folder is not recreated at the
    // destination.
    std::vector<std::filesystem::path> files;
    std::vector<std::filesystem::path> folders{stage};
    while (!folders.empty()) {
        const std::filesystem::path folder = std::move(folders.back());
        folders.pop_back();
        std::error_code ec;
        std::filesystem::directory_iterator it(folder, ec);
        for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
            std::error_code type_error;
            const std::filesystem::file_status status = it->symlink_status(type_error);
            if (type_error) continue;
            if (std::filesystem::is_directory(status)) folders.push_back(it->path());
            else files.push_back(it->path().lexically_relative(stage));
        }
    }
    // Path order, component by component.
    std::sort(files.begin(), files.end());
    return files;
}

// A staged file copied to `dest`: executables get mode 0755, other files 0644.
std::expected<void, IoError> copy_staged(const std::filesystem::path& from, const std::filesystem::path& dest) {
    // The owner's execute bit of the staged file decides the mode. The executable staged with 0700
    // therefore arrives as 0755, and a file staged with 0600 as 0644.
    struct stat st{};
    if (::stat(from.c_str(), &st) != 0) return std::unexpected(IoError::from_errno(errno));
    const std::expected<std::vector<std::uint8_t>, IoError> bytes = platform::read_whole_file(from, MAX_EXE_BYTES);
    if (!bytes) return std::unexpected(bytes.error());
    const unsigned mode = (st.st_mode & S_IXUSR) != 0 ? 0755 : 0644;
    return platform::write_whole_file(dest, *bytes, mode);
}

}  // namespace

// An executable the user has renamed keeps its name through an update: download_update stages the
// new one under this name, so install_update replaces the file that is running.
std::string own_exe_name() {
    const std::expected<std::filesystem::path, IoError> exe = platform::executable_path();
    if (!exe || exe->filename().empty()) return std::string(UPDATE_EXE_NAME);
    return exe->filename().string();
}

std::optional<std::filesystem::path> exe_dir() {
    const std::expected<std::filesystem::path, IoError> exe = platform::executable_path();
    if (!exe || !exe->has_parent_path()) return std::nullopt;
    return exe->parent_path();
}

// The += joins text without a separator, where / would name a child of the path. The extension
// stays: "README.txt" becomes "README.txt.old".
std::filesystem::path with_old_suffix(const std::filesystem::path& path) {
    std::filesystem::path out = path;
    out += ".old";
    return out;
}

std::optional<std::string> parse_sha256_file(std::string_view text) {
    text = trim_white_space(text);
    std::size_t end = 0;
    while (end < text.size()) {
        const Utf8Char c = utf8_decode(text, end);
        // Only a validly decoded white-space character ends the word. An invalid byte stays in it
        // and makes the digit check below fail.
        if (is_white_space(c.code) && c.valid) break;
        end += c.length;
    }
    const std::string word = ascii_lowercase(text.substr(0, end));
    // A SHA-256 digest is 32 bytes, so 64 hex digits. Empty text ends here too, with a word of
    // length 0.
    if (word.size() != 64) return std::nullopt;
    for (const char c : word)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return std::nullopt;
    return word;
}

std::expected<std::filesystem::path, std::string> download_update(const Release& release, const UpdateSetup& setup,
                                                                  const std::string& exe_name) {
    const std::expected<std::filesystem::path, std::string> base = update_work_folder(setup);
    if (!base) return std::unexpected(base.error());
    // Names made from the parsed version, never from the feed's own text.
    const std::string version = version_text(release.version);
    const std::filesystem::path stage = *base / ("stage-" + version);
    // A stage folder left by an earlier attempt at the same version must go first, since
    // install_update would copy its old files along with the new one.
    remove_all_quietly(stage);
    if (const std::expected<void, IoError> made = platform::create_private_folder(stage); !made)
        return std::unexpected(fmt::format("temp folder: {}", made.error().text));
    // The three downloads lie beside the stage folder, not in it, because every file inside it
    // gets installed.
    const std::filesystem::path sha_path = *base / (version + ".sha256");
    const std::filesystem::path sig_path = *base / (version + ".sig");
    const std::filesystem::path download_path = *base / (version + ".download");

    // The small files first: without them the executable is not fetched.
    if (auto got = run_curl(release.sha_url, sha_path, setup.limits.small_s, MAX_SMALL_ASSET_BYTES); !got)
        return std::unexpected(std::move(got.error()));
    if (auto got = run_curl(release.sig_url, sig_path, setup.limits.small_s, MAX_SMALL_ASSET_BYTES); !got)
        return std::unexpected(std::move(got.error()));
    if (auto got = run_curl(release.exe_url, download_path, setup.limits.exe_s, MAX_EXE_BYTES); !got) {
        remove_quietly(download_path);
        return std::unexpected(std::move(got.error()));
    }

    // A file that cannot be read and one without a digest both end as an empty `expected`, and so
    // give the same error text.
    const std::expected<std::string, std::string> sha_text = read_text_capped(sha_path, MAX_SMALL_ASSET_BYTES);
    const std::optional<std::string> expected = sha_text ? parse_sha256_file(*sha_text) : std::nullopt;
    if (!expected) {
        remove_quietly(download_path);
        return std::unexpected(std::string("the release's checksum file is unreadable"));
    }
    // The checked bytes stay in memory and are what the stage file is written
    // from: the downloaded file is not trusted again after the check.
    const std::expected<std::vector<std::uint8_t>, IoError> exe = platform::read_whole_file(download_path, MAX_EXE_BYTES);
    // Removed before the checks, so that none of the returns below leaves the large download
    // behind.
    remove_quietly(download_path);
    if (!exe) return std::unexpected(fmt::format("downloaded exe: {}", exe.error().text));
    // The checksum comes from the same release as the executable, so it shows only that the
    // transfer is intact. The signature check below ties the bytes to the release key.
    const std::string actual = to_hex(sha256(*exe));
    if (actual != *expected) {
        remove_all_quietly(stage);
        return std::unexpected(fmt::format("the download is damaged (checksum {}, expected {})", actual, *expected));
    }
    const std::expected<std::vector<std::uint8_t>, IoError> sig = platform::read_whole_file(sig_path, MAX_SMALL_ASSET_BYTES);
    Ed25519Signature signature{};
    // The exact length is required because the copy below fills a fixed-size array: a shorter file
    // would leave part of it zero, a longer one would write past its end.
    if (!sig || sig->size() != signature.size()) {
        remove_all_quietly(stage);
        return std::unexpected(std::string("the release's signature file is unreadable"));
    }
    std::copy(sig->begin(), sig->end(), signature.begin());
    if (!ed25519_verify(setup.site.key, *exe, signature)) {
        remove_all_quietly(stage);
        return std::unexpected(std::string("the download's signature does not match the release key"));
    }
    // Reached only after both checks have passed, so a returned stage folder holds exactly this
    // one file.
    if (auto written = platform::write_whole_file(stage / exe_name, *exe, 0700); !written) {
        remove_all_quietly(stage);
        return std::unexpected(fmt::format("downloaded exe: {}", written.error().text));
    }
    return stage;
}

std::expected<void, std::string> install_update(const std::filesystem::path& stage,
                                                const std::filesystem::path& folder) {
    // `replaced` holds files whose originals now lie at ".old"; `written` holds every destination
    // a copy was begun for. The roll-back needs both to tell a new file from a replaced one.
    std::vector<std::filesystem::path> replaced, written;
    std::optional<std::string> failure;
    for (const std::filesystem::path& relative : staged_files(stage)) {
        const std::filesystem::path dest = folder / relative;
        std::error_code ec;
        std::filesystem::create_directories(dest.parent_path(), ec);
        if (ec) {
            failure = fmt::format("{}: {}", dest.parent_path().string(), ec.message());
            break;
        }
        if (something_at(dest)) {
            const std::filesystem::path old = with_old_suffix(dest);
            remove_quietly(old);
            // Renaming works while the old executable is running, since the process keeps its
            // file. The copy then creates a new file at `dest` and does not write into the running
            // one.
            std::filesystem::rename(dest, old, ec);
            if (ec) {
                failure = fmt::format("can't replace {} ({}) — is the folder read-only?", dest.string(), ec.message());
                break;
            }
            // Added only once the rename has succeeded. A file whose rename failed is in neither
            // list, so the roll-back leaves it where it is.
            replaced.push_back(dest);
        }
        // Listed before the copy: a copy that fails halfway leaves a partial
        // file, which the roll-back must remove as well.
        written.push_back(dest);
        if (const std::expected<void, IoError> copied = copy_staged(stage / relative, dest); !copied) {
            failure = fmt::format("can't write {}: {}", dest.string(), copied.error().text);
            break;
        }
    }
    if (!failure) return {};
    // Example: A was replaced and B is new when B's copy fails. This loop removes B alone, and the
    // next removes the new A and renames "A.old" back to A.
    for (const std::filesystem::path& dest : written)
        if (std::find(replaced.begin(), replaced.end(), dest) == replaced.end()) remove_quietly(dest);
    for (const std::filesystem::path& dest : replaced) {
        remove_quietly(dest);
        std::error_code ignored;
        std::filesystem::rename(with_old_suffix(dest), dest, ignored);
    }
    return std::unexpected(std::move(*failure));
}

void cleanup_leftovers(const std::filesystem::path& folder, const std::string& exe_name) {
    for (const std::string_view name : LEFTOVER_NAMES) remove_quietly(with_old_suffix(folder / name));
    remove_quietly(with_old_suffix(folder / exe_name));
}

void cleanup_thread_main(std::filesystem::path folder, std::string exe_name, int rounds,
                         std::chrono::milliseconds pause) {
    // With the defaults this is 20 rounds of 500 ms, about 10 seconds, as the pause also follows
    // the last round. A count of zero or less does nothing.
    for (int round = 0; round < rounds; ++round) {
        cleanup_leftovers(folder, exe_name);
        std::this_thread::sleep_for(pause);
    }
}

}  // namespace gw::app

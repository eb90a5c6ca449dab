/*
 * Builds an index from skin, script and mesh-map ids to the name of the disc archive that holds
 * them, and keeps it between runs as a text file. WeaponAssets::load names the cache after the
 * image size and a hash of the disc's file list, tries to read it back through parse_cache, and
 * otherwise lets scan_list walk the archives and writes the result with cache_text. Trouble with
 * the cache costs time but not the index: the scan's result is returned even if it cannot be
 * stored. The writer and the parser must agree on the line format, so change them together.
 */
#include "formats/level/weapon_assets.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <limits>
#include <system_error>

#include <fmt/core.h>

#include "core/diag.hpp"
#include "core/error.hpp"
#include "core/number_text.hpp"
#include "core/sha1.hpp"
#include "core/text.hpp"
#include "formats/level/levelbin.hpp"
#include "formats/level/map.hpp"
#include "platform/folder.hpp"
#include "platform/user_folders.hpp"

namespace gw {
namespace {

constexpr std::string_view HEADER_V2 = "#GW-WEAPON-INDEX-V2";
// Still recognised so that its lines can be parsed, but parse_cache turns down a file whose last
// header is this one, which makes load scan again.
constexpr std::string_view HEADER_V1 = "#GW-WEAPON-INDEX-V1";
// Eight characters and ".bin"; names of any other length are left out of the index.
constexpr std::size_t ARCHIVE_NAME_LEN = 12;
constexpr std::uint32_t NO_ID = 0xFFFFFFFFu;
// The top byte of an id is its class: 0x05000007 masked gives 0x05000000, the class of skins.
constexpr std::uint32_t ID_CLASS_MASK = 0xFF000000u;
constexpr std::uint32_t SKIN_CLASS = 0x05000000u;
constexpr std::uint32_t SCRIPT_CLASS = 0x06000000u;

// Hexadecimal of the value's width: an optional "+", at least one digit, and
// nothing that overflows. A "-" or any other character fails.
template <class T>
std::optional<T> parse_hex_field(std::string_view s) {
    // Read at 64 bits first and then compared with the limit of T, so "100000000" fails for a
    // 32-bit field instead of being cut to 0.
    const NumberResult<std::uint64_t> v = parse_u64_radix(s, 16);
    if (!v || *v > std::numeric_limits<T>::max()) return std::nullopt;
    return static_cast<T>(*v);
}

// The first three fields of a line, split at runs of Unicode white space,
// and how many fields there are in all (counted up to four).
struct Fields {
    // The views point into the line given to split_fields and must not outlive its text. The count
    // tells a missing field from a present one.
    std::array<std::string_view, 3> at{};
    std::size_t count = 0;
};

// The length of the white-space character at `at`, or 0. ASCII, nearly every
// byte of a cache file, is decided without decoding.
std::size_t white_space_at(std::string_view s, std::size_t at) {
    const auto b = static_cast<unsigned char>(s[at]);
    if (b < 0x80) return b == ' ' || (b >= 0x09 && b <= 0x0D) ? 1 : 0;
    const Utf8Char c = utf8_decode(s, at);
    // A byte sequence that does not decode counts as part of a field, not as a separator.
    return c.valid && is_white_space(c.code) ? c.length : 0;
}

Fields split_fields(std::string_view line) {
    Fields out;
    std::size_t at = 0;
    // Stops after a fourth field, since callers only ask whether there are at least one, two or
    // three.
    while (at < line.size() && out.count < 4) {
        if (const std::size_t space = white_space_at(line, at)) {
            at += space;
            continue;
        }
        const std::size_t start = at;
        while (at < line.size() && white_space_at(line, at) == 0) {
            const auto b = static_cast<unsigned char>(line[at]);
            // Steps over a whole character, so the next test starts at a character boundary and
            // not inside a multi-byte sequence.
            at += b < 0x80 ? 1 : utf8_decode(line, at).length;
        }
        if (out.count < out.at.size()) out.at[out.count] = line.substr(start, at - start);
        ++out.count;
    }
    return out;
}

// Sorted by id because an unordered map has no fixed order; equal maps thus give equal text. The
// name views borrow from the map, which stays unchanged while the lines are written.
template <class Map>
void write_lines(std::string& out, char tag, const Map& map) {
    std::vector<std::pair<std::uint32_t, std::string_view>> sorted(map.begin(), map.end());
    std::sort(sorted.begin(), sorted.end());
    for (const auto& [id, name] : sorted) out += fmt::format("{} {:08x} {}\n", tag, id, name);
}

// Archives that cannot be read or parsed are skipped, as are damaged entries, so one bad archive
// does not lose the rest. archive_count still includes them, because it is taken from the list.
// try_emplace keeps the first archive found for an id, which makes the order of the file list
// decide between duplicates.
WeaponAssets scan_list(const IsoImage& iso, const DiscFileList& files, std::uint64_t image_size) {
    WeaponAssets out;
    out.image_size = image_size;
    const std::vector<BinArchiveRef> archives = list_bin_archives(files.list, files.files_bin);
    out.archive_count = archives.size();
    for (const BinArchiveRef& archive : archives) {
        const auto bytes = iso.read_range(archive.offset, archive.size);
        if (!bytes) continue;
        const auto dir = BinArchive::parse(*bytes);
        if (!dir) continue;
        for (const BinEntry& entry : dir->entries) {
            const Bytes data = BinArchive::entry_bytes(*bytes, entry);
            if (bin_kind::is_map_chain(entry.kind)) {
                const auto chain = MapBlocks::parse(data);
                if (!chain) continue;
                for (const MapBlock& block : chain->blocks) {
                    if (block.kind != map_kind::ENTITY) continue;
                    const Bytes payload = MapBlocks::payload(block, data);
                    // The entity's id is the first word of the payload, so a shorter payload has
                    // none; the reserved value NO_ID is not indexed either.
                    if (payload.size() < 4 || le32(payload.data()) == NO_ID) continue;
                    out.mesh_maps.try_emplace(le32(payload.data()), archive.name);
                }
            } else if (entry.kind == bin_kind::SKIN) {
                if (data.size() >= 4 && (le32(data.data()) & ID_CLASS_MASK) == SKIN_CLASS)
                    out.skins.try_emplace(le32(data.data()), archive.name);
            } else if (entry.kind == bin_kind::SEQUENCE_TABLE) {
                const auto table = SequenceTable::parse(data);
                // Sequence tables with ids of other classes are parsed but not indexed, since the
                // scripts map holds only class 0x06.
                if (table && (table->id & ID_CLASS_MASK) == SCRIPT_CLASS)
                    out.scripts.try_emplace(table->id, archive.name);
            }
        }
    }
    return out;
}

}  // namespace

// Entry offsets count from the start of files_bin, so its byte position in the image is added to
// give offsets that read_range can use directly. The extent is widened before the multiplication,
// which may pass 32 bits. The ".bin" test is case-sensitive.
std::vector<BinArchiveRef> list_bin_archives(const FileList& list, const IsoEntry& files_bin) {
    const std::uint64_t base = std::uint64_t{files_bin.extent} * IsoImage::LOGICAL_SECTOR;
    std::vector<BinArchiveRef> out;
    for (const FileListEntry& e : list.entries)
        if (e.name.size() == ARCHIVE_NAME_LEN && e.name.ends_with(".bin"))
            out.push_back({e.name, base + e.offset, e.size});
    return out;
}

// The returned reader captures both arguments by reference: the image and the file list must
// outlive it.
ArchiveReader disc_archive_reader(const IsoImage& iso, const DiscFileList& files) {
    return [&iso, &files](std::string_view name) { return read_named(iso, files.files_bin, files.list, name); };
}

// The switch for all weapons wins over a list, so choose(true, {3}) gives Kind::All with no
// numbers. With neither, the default selection is returned. The list is copied, so the caller's
// span may go away afterwards.
WeaponSelection WeaponSelection::choose(bool all_weapons, std::span<const std::uint8_t> list) {
    if (all_weapons) return {Kind::All, {}};
    if (!list.empty()) return {Kind::List, {list.begin(), list.end()}};
    return {};
}

std::string merge_summary(const MergeCounts& c, float seconds) {
    return fmt::format(
        "weapon assets: merged {} archive(s), {} skin(s), {} map(s), {} sequence(s), {} script(s) in {:.2f}s",
        c.archives, c.skins, c.mesh_maps, c.sequences, c.scripts, seconds);
}

// Hashes the name, offset and size of the entries in list order, so a moved, resized, renamed or
// reordered file changes the key. File contents are not hashed. The numbers are fed as
// little-endian bytes by hand, which gives the same key on any host. Changing any of this orphans
// existing cache files.
std::string weapon_cache_key(const FileList& list) {
    Sha1 sha;
    for (const FileListEntry& e : list.entries) {
        sha.update(std::span(reinterpret_cast<const std::uint8_t*>(e.name.data()), e.name.size()));
        const std::array<std::uint8_t, 8> numbers{
            static_cast<std::uint8_t>(e.offset), static_cast<std::uint8_t>(e.offset >> 8),
            static_cast<std::uint8_t>(e.offset >> 16), static_cast<std::uint8_t>(e.offset >> 24),
            static_cast<std::uint8_t>(e.size), static_cast<std::uint8_t>(e.size >> 8),
            static_cast<std::uint8_t>(e.size >> 16), static_cast<std::uint8_t>(e.size >> 24)};
        sha.update(numbers);
    }
    // Keeps 12 of the 40 hexadecimal digits, that is 48 bits of the hash.
    return to_hex(std::move(sha).finalize()).substr(0, 12);
}

std::string weapon_cache_name(std::uint64_t image_size, std::string_view key) {
    // Eight digits is a minimum width, not a limit: a size of 0x123456789 prints all nine digits.
    return fmt::format("gw-weapon-index-{:08x}-{}.txt", image_size, key);
}

// The header has to come first, because parse_cache passes over "O" lines until it has seen it.
// archive_count is not written, so an index read back from the cache does not carry the number of
// archives scanned.
std::string WeaponAssets::cache_text() const {
    std::string out = fmt::format("{} {:016x}\n", HEADER_V2, image_size);
    write_lines(out, 'S', skins);
    write_lines(out, 'C', scripts);
    write_lines(out, 'O', mesh_maps);
    return out;
}

// A blank line makes the whole file invalid; so do a header, "S", "C" or "O"
// line with a field missing or a number that does not read. Lines of unknown
// kinds are passed over, and so are "O" lines until a V2 header was seen (the
// first format had no mesh maps). Valid only as V2 with at least one skin or
// script.
std::optional<WeaponAssets> WeaponAssets::parse_cache(std::string_view text) {
    enum class Version { None, V1, V2 };
    Version version = Version::None;
    WeaponAssets out;
    // Every line is one entry at most; sized once, the maps never rehash.
    const auto lines = static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    out.skins.reserve(lines);
    out.scripts.reserve(lines);
    out.mesh_maps.reserve(lines);
    while (!text.empty()) {
        const std::size_t lf = text.find('\n');
        std::string_view line = text.substr(0, lf);
        // A line feed at the end of the text leaves nothing behind it, so it does not count as a
        // blank line; two in a row do, and fail the file.
        text = lf == std::string_view::npos ? std::string_view{} : text.substr(lf + 1);
        if (lf != std::string_view::npos && line.ends_with('\r')) line.remove_suffix(1);

        const Fields fields = split_fields(line);
        if (fields.count == 0) return std::nullopt;
        const std::string_view kind = fields.at[0];
        if (kind == HEADER_V2 || kind == HEADER_V1) {
            if (fields.count < 2) return std::nullopt;
            const auto size = parse_hex_field<std::uint64_t>(fields.at[1]);
            if (!size) return std::nullopt;
            // A later header replaces both the version and the size, so the last one decides
            // whether the file is accepted.
            version = kind == HEADER_V2 ? Version::V2 : Version::V1;
            out.image_size = *size;
            continue;
        }
        std::unordered_map<std::uint32_t, std::string>* map = nullptr;
        if (kind == "S")
            map = &out.skins;
        else if (kind == "C")
            map = &out.scripts;
        else if (kind == "O" && version == Version::V2)
            map = &out.mesh_maps;
        // Comes before the field count test, so a line of an unknown kind may have any number of
        // fields.
        if (map == nullptr) continue;
        if (fields.count < 3) return std::nullopt;
        // If an id appears twice under one kind, the assignment below keeps the last name, unlike
        // the scan, which keeps the first.
        const auto id = parse_hex_field<std::uint32_t>(fields.at[1]);
        if (!id) return std::nullopt;
        (*map)[*id] = std::string(fields.at[2]);
    }
    // An index without skins and scripts is treated as no cache, even if it has mesh maps, so load
    // scans the disc again.
    if (version != Version::V2 || (out.skins.empty() && out.scripts.empty())) return std::nullopt;
    return out;
}

WeaponAssets WeaponAssets::scan(const IsoImage& iso, std::uint64_t image_size) {
    const auto files = open_disc_files(iso);
    if (!files) {
        // Without a readable file list the result is an empty index that still carries the image
        // size; no error reaches the caller.
        WeaponAssets out;
        out.image_size = image_size;
        return out;
    }
    return scan_list(iso, *files, image_size);
}

WeaponAssets WeaponAssets::load(const IsoImage& iso, const std::filesystem::path& image_path) {
    return load(iso, image_path, platform::user_cache_folder());
}

// The cache lives in the user's own cache folder, never in the shared
// temporary folder, where another account could plant a file or a link under
// the predictable name; it is written to a unique temporary beside it and
// renamed over it, so a reader never sees half a file.
WeaponAssets WeaponAssets::load(const IsoImage& iso, const std::filesystem::path& image_path,
                                const std::optional<std::filesystem::path>& cache_folder) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(image_path, ec);
    const auto files = open_disc_files(iso);
    // Stays empty only if the size, the file list and the cache folder are all there. The code
    // after the early return relies on this when it dereferences files and cache_folder.
    std::string no_key;
    if (ec)
        no_key = error_chain_text(stat_error(image_path, ec.message()));
    else if (!files)
        no_key = "FILES.BIN: " + files.error().message();
    else if (!cache_folder)
        no_key = "no per-user cache folder";
    if (!no_key.empty()) {
        diag_line(fmt::format("weapon assets: no cache key ({}) — building the index in memory", no_key));
        // An index built without a key gets size 0 and is never written. If the file list itself
        // could not be opened there is nothing to scan, and the index is empty.
        return files ? scan_list(iso, *files, 0) : WeaponAssets{};
    }

    const std::string name = weapon_cache_name(size, weapon_cache_key(files->list));
    const std::filesystem::path path = *cache_folder / name;
    platform::DiskFolder folder(*cache_folder);
    if (const auto bytes = folder.read(name)) {
        const std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
        // The text is checked as UTF-8 before it is parsed; a file that fails here or in
        // parse_cache leads to a new scan without a message.
        if (utf8_valid(text))
            if (std::optional<WeaponAssets> cached = parse_cache(text)) {
                // The size is in the file name as well, but the header inside must also match. On
                // a mismatch control falls through to the scan, and the write at the end replaces
                // the stale file.
                if (cached->image_size == size) return std::move(*cached);
                diag_line(fmt::format("weapon assets: cache {} is stale — rescanning", path.string()));
            }
    }

    // The steady clock is used because a change to the system time during the scan cannot affect
    // it.
    const auto start = std::chrono::steady_clock::now();
    WeaponAssets out = scan_list(iso, *files, size);
    const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start);
    const float seconds = static_cast<float>(static_cast<double>(elapsed.count()) / 1e9);
    diag_line(fmt::format("weapon assets: indexed {} archives ({} skins, {} scripts) in {:.2f}s -> {}",
                          out.archive_count, out.skins.size(), out.scripts.size(), seconds, path.string()));

    (void)platform::create_private_folder(*cache_folder);  // a failure shows in the write below
    // Kept in a variable because the span passed to replace only points at these bytes.
    const std::string text = out.cache_text();
    if (!folder.replace(name, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size())))
        diag_line(fmt::format("weapon assets: could not write the cache {} (index stays in memory)", path.string()));
    return out;
}

}  // namespace gw

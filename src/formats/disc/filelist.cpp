/*
 * Turns the FileList table in the game executable into a list of named byte ranges inside
 * FILES.BIN, and reads files through it. open_disc_files runs the whole chain: locate both files
 * on the disc, load the executable, parse the table, then validate it against the archive's size.
 * read_named and read_entry then fetch bytes, relying on that validation to stay inside the
 * archive. read_files_bin_entry does all of it for a single name.
 */
#include "formats/disc/filelist.hpp"

#include <algorithm>
#include <cstring>

#include <fmt/core.h>

#include "core/text.hpp"
#include "formats/exe/executable.hpp"

namespace gw {
namespace {

// Each entry is a 16-byte name followed by four little-endian 32-bit words: offset, size and two
// that must be zero.
constexpr std::size_t ENTRY_SIZE = 32;
constexpr std::size_t NAME_LEN = 16;
constexpr std::size_t E_OFFSET = 16, E_SIZE = 20, E_PAD0 = 24, E_PAD1 = 28;
constexpr std::uint64_t ARCHIVE_ALIGN = 2048;


}  // namespace

FormatResult<FileList> FileList::from_elf(const Executable& exe) {
    // Its own wording for a missing list: without it the file is not the game's executable.
    const auto symbol = exe.find_symbol("FileList");
    if (!symbol) return std::unexpected(FormatError::invalid("no FileList symbol (not ACTION.ELF?)"));
    // The symbol's own size sets the table's length; no terminating entry is looked for.
    const auto table = exe.bytes_at(symbol->value, symbol->size);
    if (!table) return std::unexpected(outside_loaded_data("FileList"));
    return parse(*table);
}

FormatResult<FileList> FileList::parse(Bytes table) {
    // A remainder would mean a cut-off entry. An empty table passes and gives an empty list.
    if (table.size() % ENTRY_SIZE != 0)
        return std::unexpected(FormatError::invalid(fmt::format("FileList size {:#x} is not a multiple of 32", table.size())));
    FileList list;
    list.entries.reserve(table.size() / ENTRY_SIZE);  // the bytes for every entry are there
    for (std::size_t i = 0; i < table.size() / ENTRY_SIZE; ++i) {
        const std::uint8_t* e = table.data() + i * ENTRY_SIZE;
        // A name that fills all 16 bytes has no NUL, so the search stops at the field's end and
        // the full length is taken. Bytes after a NUL are ignored.
        const void* nul = std::memchr(e, 0, NAME_LEN);
        const std::size_t len = nul ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(nul) - e) : NAME_LEN;
        // Rejects spaces, control bytes and anything above ASCII, so a table that is really other
        // data tends to fail here or at the padding check.
        if (len == 0 || !std::all_of(e, e + len, [](std::uint8_t b) { return b >= 0x21 && b <= 0x7E; }))
            return std::unexpected(FormatError::invalid(fmt::format("FileList entry {}: bad name", i)));
        if (le32(e + E_PAD0) != 0 || le32(e + E_PAD1) != 0)
            return std::unexpected(FormatError::invalid(fmt::format("FileList entry {}: non-zero padding", i)));
        list.entries.push_back(FileListEntry{std::string(reinterpret_cast<const char*>(e), len), le32(e + E_OFFSET),
                                             le32(e + E_SIZE)});
    }
    return list;
}

std::expected<void, FormatError> FileList::validate(std::uint64_t archive_size) const {
    // Sorts pointers rather than the entries, because find() depends on table order for duplicate
    // names.
    std::vector<const FileListEntry*> sorted;
    sorted.reserve(entries.size());
    for (const FileListEntry& e : entries) sorted.push_back(&e);
    // Stable: entries with equal offsets keep table order, which decides who is named first.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const FileListEntry* a, const FileListEntry* b) { return a->offset < b->offset; });
    for (std::size_t i = 0; i < sorted.size(); ++i) {
        const FileListEntry& e = *sorted[i];
        // Summed in 64 bits, since offset plus size can exceed 32 bits and would wrap to a small
        // end that passes the checks.
        const std::uint64_t end = std::uint64_t{e.offset} + e.size;
        if (e.offset % ARCHIVE_ALIGN != 0)
            return std::unexpected(FormatError::invalid(fmt::format("{}: offset {:#x} not 2048-aligned", e.name, e.offset)));
        // Gaps between entries are allowed, overlaps are not: an entry at 0 with size 5000 ends at
        // 5000, so a next offset of 4096 fails and 6144 passes.
        if (end > archive_size) return std::unexpected(FormatError::invalid(fmt::format("{}: beyond FILES.BIN", e.name)));
        // Sorted by offset, so any later entry that starts inside this one means the next one does.
        if (i + 1 < sorted.size() && sorted[i + 1]->offset < end)
            return std::unexpected(FormatError::invalid(fmt::format("{} overlaps {}", e.name, sorted[i + 1]->name)));
    }
    return {};
}

// The pointer refers into entries, so it is valid only while the list lives and entries is not
// changed.
const FileListEntry* FileList::find(std::string_view name) const {
    for (const FileListEntry& e : entries)
        if (equal_ignoring_ascii_case(e.name, name)) return &e;
    return nullptr;
}

std::optional<IsoEntry> find_files_bin(const IsoImage& iso) { return iso.find("/FILES.BIN"); }

ReadResult<std::vector<std::uint8_t>> read_entry(const IsoImage& iso, const IsoEntry& files_bin,
                                                 const FileListEntry& entry) {
    // Only the image's end is checked here, not files_bin.size, so the entry should come from a
    // validated list. With the archive at sector 1000 and an offset of 4096, reading starts at
    // byte 2052096.
    return iso.read_range(std::uint64_t{files_bin.extent} * IsoImage::LOGICAL_SECTOR + entry.offset, entry.size);
}

ReadResult<std::optional<std::vector<std::uint8_t>>> read_named(const IsoImage& iso, const IsoEntry& files_bin,
                                                                const FileList& list, std::string_view name) {
    const FileListEntry* entry = list.find(name);
    // An unknown name is a successful result holding none, which keeps it apart from a read error
    // and from a file of zero bytes.
    if (!entry) return std::optional<std::vector<std::uint8_t>>{};
    GW_TRY(std::vector<std::uint8_t> bytes, read_entry(iso, files_bin, *entry));
    return std::optional(std::move(bytes));
}

ReadResult<DiscFileList> open_disc_files(const IsoImage& iso) {
    const std::optional<IsoEntry> elf = iso.find("/ACTION.ELF");
    if (!elf) return std::unexpected(ReadError(FormatError::invalid("no ACTION.ELF")));
    // Looked up before the executable is read, so a disc without the archive fails without that
    // work.
    std::optional<IsoEntry> files_bin = find_files_bin(iso);
    if (!files_bin) return std::unexpected(ReadError(FormatError::invalid("no FILES.BIN")));
    GW_TRY(std::vector<std::uint8_t> bytes,
           iso.read_range(std::uint64_t{elf->extent} * IsoImage::LOGICAL_SECTOR, elf->size));
    GW_TRY(const Executable exe, Executable::open(std::move(bytes)));
    // The list copies the names out of the table, so it can outlive exe, which is destroyed on
    // return.
    GW_TRY(FileList list, FileList::from_elf(exe));
    GW_TRY_VOID(list.validate(files_bin->size));
    return DiscFileList{std::move(list), std::move(*files_bin)};
}

std::optional<std::vector<std::uint8_t>> read_files_bin_entry(const std::filesystem::path& image,
                                                              std::string_view name) {
    // Each call opens the image and parses the executable again; for several files, call
    // open_disc_files once and then read_named.
    const auto iso = IsoImage::open(image);
    if (!iso) return std::nullopt;
    const auto files = open_disc_files(*iso);
    if (!files) return std::nullopt;
    auto bytes = read_named(*iso, files->files_bin, files->list, name);
    if (!bytes) return std::nullopt;
    // Moves out the inner optional, so a name the list lacks arrives here as none without a
    // separate test.
    return std::move(*bytes);
}

}  // namespace gw

/*
 * Packs a player profile into six tagged blocks and a checksum, unpacks it again, and keeps such
 * files in a folder. A block opens with 8 bytes, its tag and its whole size, so fields start at
 * bit 64; `serialize` and `parse` share the same bit positions and have to change together.
 * Mission progress is split between two blocks: `Progress` codes its own, while reward word 0
 * travels in "BNUS". `save`, `load` and `remove` refuse an unsafe name before they touch the
 * folder, and `list` leaves such names out.
 */
#include "game/mission/profile.hpp"

#include <algorithm>
#include <array>
#include <system_error>

#include "core/checksum.hpp"
#include "core/text.hpp"
#include "game/mission/block_bits.hpp"

namespace gw::script {
namespace {

constexpr std::string_view EXTENSION = "profile";
// The position of a tag here is its index in `seen` in `parse`, which demands all of them. Blocks
// may come in another order in the file.
constexpr std::array<std::string_view, 6> TAGS = {"PLRS", "MSSN", "MPSG", "GSET", "CHET", "BNUS"};

IoError unsafe_name_error() {
    return IoError{std::make_error_code(std::errc::invalid_argument), "unsafe profile name", false};
}

// Little-endian. Each byte is widened before its shift, since a plain byte would promote to signed
// int and a high bit could land in the sign. The caller guarantees that `at + 3` is inside the
// span.
std::uint32_t u32_at(std::span<const std::uint8_t> b, std::size_t at) {
    return std::uint32_t{b[at]} | std::uint32_t{b[at + 1]} << 8 | std::uint32_t{b[at + 2]} << 16 |
           std::uint32_t{b[at + 3]} << 24;
}

std::uint8_t bit_of(std::span<const std::uint8_t> b, std::uint64_t at) {
    return static_cast<std::uint8_t>(block_bits(b, at, 1));
}
// Any nonzero value is stored as 1, so a field holding 2 keeps its meaning in a one-bit slot and
// comes back from `parse` as 1.
std::uint64_t flag(std::uint8_t v) { return v != 0 ? 1 : 0; }

// The stem of an entry name, and whether its extension is exactly "profile".
// A name whose only dot is its first character has no extension.
bool split_profile_name(std::string_view entry, std::string_view& stem) {
    const std::size_t dot = entry.rfind('.');
    if (dot == std::string_view::npos || dot == 0 || entry.substr(dot + 1) != EXTENSION) return false;
    stem = entry.substr(0, dot);
    return true;
}

std::string lower(std::string_view s) { return to_lower(s); }

}  // namespace

Profile Profile::make(std::string name) {
    Profile p;
    p.name = std::move(name);
    return p;
}

std::string Profile::file_name(std::string_view name) {
    std::string out(name);
    out += '.';
    out += EXTENSION;
    return out;
}

std::vector<std::uint8_t> Profile::serialize() const {
    std::vector<std::uint8_t> out;
    // The six blocks take 11 + 68 + 13 + 905 + 9 + 16 = 1022 bytes, and the checksum adds 4 to
    // make FILE_SIZE. A block that changes length changes that constant too.
    out.reserve(FILE_SIZE);
    const auto append = [&out](const std::vector<std::uint8_t>& block) {
        out.insert(out.end(), block.begin(), block.end());
    };

    std::vector<std::uint8_t> plrs = new_block("PLRS", 11);
    put_block_bits(plrs, 64, 1, flag(pl_flag0));
    put_block_bits(plrs, 65, 4, pl_a);
    put_block_bits(plrs, 69, 4, pl_b);
    // These seven flags fill bits 73 to 79 in this order, right behind `pl_b` and before `pl_c` at
    // 80. `parse` lists the same fields in the same order.
    const std::uint8_t later_flags[7] = {pl_flag1, pl_flag2, pl_flag3, pl_flag4, pl_flag5, pl_flag6, pl_flag7};
    for (std::size_t k = 0; k < 7; ++k) put_block_bits(plrs, 73 + k, 1, flag(later_flags[k]));
    put_block_bits(plrs, 80, 2, pl_c);
    put_block_bits(plrs, 82, 1, flag(pl_flag8));
    append(plrs);

    // Covers the open missions, the final flag, and each record's best total and first achieved
    // value. Thresholds, pars and points are not written; a loaded profile has them from the
    // `Progress` constructor.
    append(progress.write_missions());

    std::vector<std::uint8_t> mpsg = new_block("MPSG", 13);
    put_block_bits(mpsg, 64, 1, flag(mp_flag));
    put_block_bits(mpsg, 65, 32, mp_value);
    append(mpsg);

    std::vector<std::uint8_t> gset = new_block("GSET", 905);
    put_block_bits(gset, 64, 7, gs_a);
    put_block_bits(gset, 71, 7, gs_b);
    put_block_bits(gset, 78, 7, gs_c);
    put_block_bits(gset, 85, 1, flag(gs_flag1));
    put_block_bits(gset, 86, 32, gs_d);
    put_block_bits(gset, 118, 1, flag(gs_flag2));
    put_block_bits(gset, 119, 32, gs_e);
    put_block_bits(gset, 151, 32, gs_f);
    put_block_bits(gset, 183, 32, gs_g);
    // The fields above end at bit 214, and bits 215 to 7222 are given no value here. This field
    // ends at bit 7238, which is why the block needs 905 bytes (7240 bits).
    put_block_bits(gset, 7223, 16, gs_h);
    append(gset);

    std::vector<std::uint8_t> chet = new_block("CHET", 9);
    put_block_bits(chet, 64, 1, flag(cheat1));
    put_block_bits(chet, 65, 1, flag(cheat2));
    put_block_bits(chet, 66, 1, flag(cheat3));
    append(chet);

    std::vector<std::uint8_t> bnus = new_block("BNUS", 16);
    // Only word 0 is kept in the file; the other words of `progress.words` are lost between
    // sessions.
    put_block_bits(bnus, 64, 64, progress.words[0]);
    append(bnus);

    // Taken before the four checksum bytes are appended, so it covers the blocks alone. They go
    // out low byte first, the order `u32_at` expects in `parse`.
    const std::uint32_t crc = crc32(out);
    for (std::size_t k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(crc >> (8 * k)));
    return out;
}

std::expected<void, std::string> Profile::parse(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 4) return std::unexpected("short");
    const std::span<const std::uint8_t> body = bytes.first(bytes.size() - 4);
    if (crc32(body) != u32_at(bytes, body.size())) return std::unexpected("crc mismatch");
    if (bytes.size() < 12) return std::unexpected("missing block");

    // Every block decodes by bit position alone: a bit past a short block reads
    // as 0, which is exactly what a short block leaves its later fields.
    std::array<bool, TAGS.size()> seen{};
    const std::uint64_t n = body.size();
    // The condition keeps a whole 8-byte header readable and `n - d` from wrapping below zero.
    // Fewer than 8 bytes left over at the end are ignored.
    for (std::uint64_t d = 0; d + 8 <= n;) {
        const std::string_view tag(reinterpret_cast<const char*>(body.data() + d), 4);
        // Four zero bytes in place of a tag end the block list, as does a bad size below. Neither
        // is an error by itself: the result depends on which blocks were seen before.
        if (u32_at(body, d) == 0) break;
        const std::uint64_t size = u32_at(body, d + 4);
        // The size includes the header, so anything under 8 is invalid; a size of 0 would also
        // keep `d` in place forever. The second test keeps `subspan` within the body.
        if (size < 8 || size > n - d) break;
        const std::span<const std::uint8_t> b = body.subspan(d, size);
        const auto which = std::find(TAGS.begin(), TAGS.end(), tag);
        // Presence is noted before decoding and whatever the length, so a block of just a header
        // counts as present. An unknown tag is stepped over by its size, and a repeated block
        // overwrites the fields of the earlier one.
        if (which != TAGS.end()) seen[static_cast<std::size_t>(which - TAGS.begin())] = true;
        if (tag == "PLRS") {
            pl_flag0 = bit_of(b, 64);
            pl_a = static_cast<std::uint16_t>(block_bits(b, 65, 4));
            pl_b = static_cast<std::uint16_t>(block_bits(b, 69, 4));
            std::uint8_t* later_flags[7] = {&pl_flag1, &pl_flag2, &pl_flag3, &pl_flag4,
                                            &pl_flag5, &pl_flag6, &pl_flag7};
            for (std::size_t k = 0; k < 7; ++k) *later_flags[k] = bit_of(b, 73 + k);
            pl_c = static_cast<std::uint8_t>(block_bits(b, 80, 2));
            pl_flag8 = bit_of(b, 82);
        } else if (tag == "MSSN") {
            progress.read_missions(b);
        } else if (tag == "MPSG") {
            mp_flag = bit_of(b, 64);
            mp_value = static_cast<std::uint32_t>(block_bits(b, 65, 32));
        } else if (tag == "GSET") {
            gs_a = static_cast<std::uint32_t>(block_bits(b, 64, 7));
            gs_b = static_cast<std::uint32_t>(block_bits(b, 71, 7));
            gs_c = static_cast<std::uint32_t>(block_bits(b, 78, 7));
            gs_flag1 = bit_of(b, 85);
            gs_d = static_cast<std::uint32_t>(block_bits(b, 86, 32));
            gs_flag2 = bit_of(b, 118);
            gs_e = static_cast<std::uint32_t>(block_bits(b, 119, 32));
            gs_f = static_cast<std::uint32_t>(block_bits(b, 151, 32));
            gs_g = static_cast<std::uint32_t>(block_bits(b, 183, 32));
            gs_h = static_cast<std::uint16_t>(block_bits(b, 7223, 16));
        } else if (tag == "CHET") {
            cheat1 = bit_of(b, 64);
            cheat2 = bit_of(b, 65);
            cheat3 = bit_of(b, 66);
        } else if (tag == "BNUS") {
            progress.words[0] = block_bits(b, 64, 64);
        }
        d += size;
    }
    if (std::find(seen.begin(), seen.end(), false) != seen.end()) return std::unexpected("missing block");
    return {};
}

bool Profile::safe_name(std::string_view name) {
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.back() == ' ') return false;
    for (std::size_t i = 0; i < name.size();) {
        // Checks whole code points rather than bytes, so that control characters U+0080 to U+009F
        // are caught while continuation bytes of ordinary letters are not mistaken for them.
        const Utf8Char c = utf8_decode(name, i);
        if (c.code < 0x20 || (c.code >= 0x7F && c.code <= 0x9F)) return false;
        if (c.code < 0x80 && std::string_view{"/\\:*?\"<>|"}.find(static_cast<char>(c.code)) != std::string_view::npos)
            return false;
        i += c.length;
    }
    // Device names stay devices whatever follows their first dot.
    const std::string base = ascii_lowercase(name.substr(0, name.find('.')));
    if (base == "con" || base == "prn" || base == "aux" || base == "nul") return false;
    // Only a digit 1 to 9 as the fourth and last character makes a device: "com1" and "LPT9.old"
    // are refused, "com0" and "com10" pass.
    if (base.size() == 4 && (base.starts_with("com") || base.starts_with("lpt")) && base[3] >= '1' && base[3] <= '9')
        return false;
    return true;
}

std::expected<void, IoError> Profile::save(Folder& folder, const Profile& profile) {
    if (!safe_name(profile.name)) return std::unexpected(unsafe_name_error());
    return folder.replace(file_name(profile.name), profile.serialize());
}

std::expected<Profile, std::string> Profile::load(const Folder& folder, std::string_view file) {
    const std::size_t dot = file.rfind('.');
    // Without a dot, or with one only in front, the whole entry is the stem; in the latter case
    // `safe_name` then refuses it for its leading dot. The extension itself is not checked here,
    // unlike in `list`.
    const std::string_view stem = dot == std::string_view::npos || dot == 0 ? file : file.substr(0, dot);
    if (!safe_name(stem)) return std::unexpected(unsafe_name_error().text);
    auto bytes = folder.read(file);
    if (!bytes) return std::unexpected(bytes.error().text);
    // Parsing fills a local profile, so a failed load hands out the error text and no half-read
    // profile. The name comes from the stem, as the file's contents do not hold it.
    Profile p = make(utf8_lossy(stem));
    if (auto parsed = p.parse(*bytes); !parsed) return std::unexpected(parsed.error());
    return p;
}

std::expected<std::vector<std::string>, IoError> Profile::list(const Folder& folder) {
    auto entries = folder.names();
    if (!entries) return std::unexpected(entries.error());
    std::vector<std::string> out;
    for (const std::string& entry : *entries) {
        std::string_view stem;
        // Judged by the entry's name alone, without opening it, so a damaged file is listed and
        // fails only in `load`. The extension has to match in case as well.
        if (!split_profile_name(entry, stem) || stem.size() > LISTED_NAME_MAX || !safe_name(stem)) continue;
        out.emplace_back(stem);
    }
    std::sort(out.begin(), out.end());  // char_traits<char> compares as unsigned bytes
    return out;
}

std::expected<void, IoError> Profile::remove(Folder& folder, std::string_view name) {
    if (!safe_name(name)) return std::unexpected(unsafe_name_error());
    return folder.remove(file_name(name));
}

std::expected<std::string, Profile::NameError> Profile::unique_name(std::string_view proposed,
                                                                    std::span<const std::string> names) {
    const std::string_view trimmed = trim_white_space(proposed);
    if (trimmed.empty()) return std::unexpected(NameError::Empty);
    // The limit applies after trimming and counts bytes, so letters outside ASCII use up more than
    // one each.
    if (trimmed.size() > NEW_NAME_MAX) return std::unexpected(NameError::TooLong);
    if (!safe_name(trimmed)) return std::unexpected(NameError::Unsafe);
    std::string wanted = lower(trimmed);
    // A clash is a listed name found anywhere inside the new one, ignoring case as `lower` does.
    // With "anna" listed, "Joanna" is refused, but "ann" is accepted.
    for (const std::string& listed : names)
        if (wanted.find(lower(listed)) != std::string::npos) return std::unexpected(NameError::Clash);
    return wanted;
}

}  // namespace gw::script

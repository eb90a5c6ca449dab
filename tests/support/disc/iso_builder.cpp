/*
 * Builds ISO 9660 disc images in memory, including deliberately odd ones, and reports where each
 * entry landed so that a test can read or patch it. The IsoBuilder calls only record a tree of
 * nodes and some overrides; build does the work. It first fixes record positions, directory sizes
 * and extents, then writes descriptors, records and file data into a plain 2048-byte-sector image,
 * and last wraps that into raw sectors if asked. The BuiltIso it returns translates plain offsets
 * into offsets in the finished bytes.
 */
#include "support/disc/iso_builder.hpp"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace gw::test {

namespace {

constexpr std::uint64_t SECTOR = 2048;
constexpr std::uint64_t RAW_SECTOR = 2352;
constexpr std::uint32_t FIRST_DATA_SECTOR = 18;  // after the PVD (16) and the terminator (17)
constexpr std::uint8_t JUNK = 0xEE;

// Whole sectors stay as they are and 0 stays 0: 2048 gives 2048, 2049 gives 4096.
std::uint64_t round_up(std::uint64_t n) { return (n + SECTOR - 1) / SECTOR * SECTOR; }
std::uint32_t sectors_for(std::uint64_t n) { return static_cast<std::uint32_t>(round_up(n) / SECTOR); }

void put_le16(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v);
    b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void put_be16(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint16_t v) {
    b[at] = static_cast<std::uint8_t>(v >> 8);
    b[at + 1] = static_cast<std::uint8_t>(v);
}
void put_le32(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
}
void put_be32(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + static_cast<std::uint64_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
}
// ISO 9660 stores these numbers in both byte orders, little-endian first: 0x0012 becomes 12 00 00
// 12.
void put_both16(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint16_t v) {
    put_le16(b, at, v);
    put_be16(b, at + 2, v);
}
void put_both32(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t v) {
    put_le32(b, at, v);
    put_be32(b, at + 4, v);
}
// Writes exactly `width` bytes: longer text is cut and shorter text padded with spaces, so an
// empty text blanks the field.
void put_text(std::vector<std::uint8_t>& b, std::uint64_t at, std::string_view text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i) b[at + i] = i < text.size() ? static_cast<std::uint8_t>(text[i]) : ' ';
}

// 33 fixed bytes and the identifier, plus a pad byte where needed to keep the length even:
// identifiers of 4 and 5 bytes both give 38, the one-byte "." and ".." give 34.
std::size_t record_len(std::size_t id_len) { return 33 + id_len + (id_len % 2 == 0 ? 1 : 0); }

// One directory record: extent, length, flags and identifier as ISO 9660 lays them out.
void put_record(std::vector<std::uint8_t>& b, std::uint64_t at, std::uint32_t extent, std::uint32_t size,
                bool is_dir, std::span<const std::uint8_t> id) {
    const std::size_t len = record_len(id.size());
    b[at] = static_cast<std::uint8_t>(len);
    put_both32(b, at + 2, extent);
    put_both32(b, at + 10, size);
    b[at + 18] = 100;  // recorded 2000-01-01 00:00:00 GMT
    b[at + 19] = 1;
    b[at + 20] = 1;
    b[at + 25] = is_dir ? 0x02 : 0x00;
    put_both16(b, at + 28, 1);  // volume sequence number
    b[at + 32] = static_cast<std::uint8_t>(id.size());
    std::memcpy(b.data() + at + 33, id.data(), id.size());
}

// Records the reader skips, covering [from, to) so that a walk reaches `to`.
void put_fillers(std::vector<std::uint8_t>& b, std::uint64_t base, std::uint64_t from, std::uint64_t to) {
    static constexpr std::uint8_t DOT[] = {0};
    while (from < to) {
        std::uint64_t len = to - from;
        // The length is a single byte and a record needs at least 34, so a long gap is split
        // without leaving a shorter rest. A gap of 300 becomes 254 + 46; for 270 the rest would be
        // 16, so it becomes 236 + 34.
        if (len > 254) len = len - 254 >= 34 ? 254 : len - 34;
        if (len < 34) throw std::logic_error("IsoBuilder: gap before directory bytes shorter than one record");
        put_record(b, base + from, 0, 0, false, DOT);
        // put_record wrote the length of a bare 34-byte record; this stretches it over the whole
        // piece.
        b[base + from] = static_cast<std::uint8_t>(len);
        from += len;
    }
}

// One decimal digit per half byte, for values up to 99: 37 becomes 0x37.
std::uint8_t bcd(std::uint64_t v) { return static_cast<std::uint8_t>((v / 10) << 4 | (v % 10)); }

// Empty parts are dropped, so "/A//B/" gives A and B, and "/" gives none. The parts are views into
// `path` and must not outlive its text.
std::vector<std::string_view> split_path(std::string_view path) {
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return parts;
}

}  // namespace

std::vector<std::uint8_t> raw_sectors(std::span<const std::uint8_t> plain, std::uint8_t mode) {
    if (plain.size() % SECTOR != 0) throw std::invalid_argument("raw_sectors: not whole 2048-byte sectors");
    const std::uint64_t count = plain.size() / SECTOR;
    // User data follows 12 sync and 4 header bytes; mode 2 has 8 sub-header bytes more.
    const std::uint64_t user = mode == 2 ? 24 : 16;
    // Starts zeroed, and the bytes behind the user data stay so: no error detection or correction
    // codes are computed.
    std::vector<std::uint8_t> out(count * RAW_SECTOR);
    for (std::uint64_t s = 0; s < count; ++s) {
        std::uint8_t* sector = out.data() + s * RAW_SECTOR;
        std::memcpy(sector, CD_SYNC.data(), CD_SYNC.size());
        const std::uint64_t lba = s + 150;  // addresses count from the two-second lead-in
        // Minute, second and frame at 75 frames a second: sector 16 is address 166, written
        // 00:02:16.
        sector[12] = bcd(lba / (60 * 75));
        sector[13] = bcd(lba / 75 % 60);
        sector[14] = bcd(lba % 75);
        sector[15] = mode;
        if (mode == 2) {  // sub-header: form 1 data, written twice
            sector[18] = 0x08;
            sector[22] = 0x08;
        }
        std::memcpy(sector + user, plain.data() + s * SECTOR, SECTOR);
    }
    return out;
}

const Placed& BuiltIso::at(const std::string& path) const {
    auto it = placed.find(path);
    if (it == placed.end()) throw std::out_of_range("IsoBuilder placed nothing at " + path);
    return it->second;
}

// Keeps the place within the sector and swaps the sector stride. Offset 32768, the start of sector
// 16, becomes 16 * 2352 + 16 = 37648 in a raw mode 1 image and stays 32768 in a plain one.
std::uint64_t BuiltIso::file_offset(std::uint64_t logical) const {
    return logical / SECTOR * sector_size + data_offset + logical % SECTOR;
}

void BuiltIso::patch(std::uint64_t at, std::span<const std::uint8_t> with) {
    // Compared by subtraction, as `at` plus the size could overflow.
    if (at > bytes.size() || bytes.size() - at < with.size()) throw std::out_of_range("IsoBuilder patch past the end");
    std::memcpy(bytes.data() + at, with.data(), with.size());
}

void BuiltIso::patch_u32(std::uint64_t at, std::uint32_t value) {
    const std::uint8_t le[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                static_cast<std::uint8_t>(value >> 16), static_cast<std::uint8_t>(value >> 24)};
    patch(at, le);
}

std::filesystem::path BuiltIso::write(const std::filesystem::path& file) const {
    constexpr std::size_t CHUNK = 64 * 1024;
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        for (std::size_t at = 0; at < bytes.size(); at += CHUNK) {
            const std::size_t n = std::min(CHUNK, bytes.size() - at);
            const auto* p = bytes.data() + at;
            // Zero chunks are skipped rather than written. The seek of the next written chunk
            // leaves a gap that reads as zeros.
            if (std::all_of(p, p + n, [](std::uint8_t b) { return b == 0; })) continue;
            out.seekp(static_cast<std::streamoff>(at));
            out.write(reinterpret_cast<const char*>(p), static_cast<std::streamsize>(n));
        }
        if (!out) throw std::runtime_error("cannot write " + file.string());
    }
    // Gives the file its full length when the last chunks were skipped. The stream's scope has
    // ended by now, so its buffer is flushed and cannot write after the resize.
    std::filesystem::resize_file(file, bytes.size());
    return file;
}

IsoBuilder::IsoBuilder() {
    // Node 0 is the root. Nodes refer to each other by index, which stays valid when nodes_ grows;
    // a reference or pointer would not.
    nodes_.push_back(Node{});
    nodes_[0].is_dir = true;
}

std::size_t IsoBuilder::node_at(std::string_view path, bool create_dirs) {
    std::size_t at = 0;
    for (std::string_view part : split_path(path)) {
        std::size_t next = SIZE_MAX;
        // Links are passed over, so a path never leads through one to its target.
        for (std::size_t c : nodes_[at].children)
            if (nodes_[c].name == part && nodes_[c].link_target.empty()) next = c;
        if (next == SIZE_MAX) {
            if (!create_dirs) throw std::invalid_argument("IsoBuilder: no entry " + std::string(path));
            if (!nodes_[at].is_dir) throw std::invalid_argument("IsoBuilder: not a directory in " + std::string(path));
            Node dir;
            dir.name = std::string(part);
            dir.is_dir = true;
            nodes_.push_back(std::move(dir));
            next = nodes_.size() - 1;
            nodes_[at].children.push_back(next);
        }
        at = next;
    }
    return at;
}

IsoBuilder& IsoBuilder::volume_id(std::string_view id) {
    volume_id_ = std::string(id);
    return *this;
}

IsoBuilder& IsoBuilder::add_file(std::string_view path, std::vector<std::uint8_t> data) {
    std::vector<std::string_view> parts = split_path(path);
    if (parts.empty()) throw std::invalid_argument("IsoBuilder: empty file path");
    const std::string_view name = parts.back();
    // The parent is all up to the last slash: "/A/B.TXT" gives "/A/". Without a slash, npos + 1
    // wraps to 0 and the parent is the root.
    const std::size_t parent = node_at(path.substr(0, path.rfind('/') + 1), true);
    for (std::size_t c : nodes_[parent].children) {
        // Adding a path again replaces the data but keeps the file's place in the directory order.
        if (nodes_[c].name == name && !nodes_[c].is_dir) {
            nodes_[c].data = std::move(data);
            return *this;
        }
    }
    Node file;
    file.name = std::string(name);
    file.data = std::move(data);
    nodes_.push_back(std::move(file));
    nodes_[parent].children.push_back(nodes_.size() - 1);
    return *this;
}

IsoBuilder& IsoBuilder::add_text_file(std::string_view path, std::string_view text) {
    return add_file(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

IsoBuilder& IsoBuilder::add_dir(std::string_view path) {
    node_at(path, true);
    return *this;
}

IsoBuilder& IsoBuilder::raw(std::uint8_t mode) {
    raw_ = true;
    mode_ = mode;
    return *this;
}

IsoBuilder& IsoBuilder::version_suffix(bool on) {
    version_suffix_ = on;
    return *this;
}

IsoBuilder& IsoBuilder::descriptor_type(std::uint8_t type) {
    descriptor_type_ = type;
    return *this;
}

IsoBuilder& IsoBuilder::standard_id(std::string_view five_chars) {
    standard_id_ = std::string(five_chars);
    return *this;
}

IsoBuilder& IsoBuilder::logical_block_size(std::uint16_t size) {
    block_size_ = size;
    return *this;
}

IsoBuilder& IsoBuilder::volume_space_size(std::uint32_t sectors) {
    // The separate flag lets a test ask for 0, which could not be told from "not set" otherwise.
    has_space_size_ = true;
    space_size_ = sectors;
    return *this;
}

IsoBuilder& IsoBuilder::directory_size(std::string_view dir, std::uint32_t size) {
    // The reference is taken after node_at returns, since that call may add nodes and move them
    // all.
    Node& n = nodes_[node_at(dir, true)];
    n.has_size = true;
    n.dir_size = size;
    return *this;
}

IsoBuilder& IsoBuilder::link(std::string_view dir, std::string_view name, std::string_view target_dir) {
    const std::size_t parent = node_at(dir, true);
    Node rec;
    rec.name = std::string(name);
    rec.is_dir = true;
    // Spelled like Dir::path in build, so "A/B" becomes "/A/B/" and the two compare equal. The
    // target is looked up only in build and may be added after the link.
    rec.link_target = "/";
    for (std::string_view part : split_path(target_dir)) rec.link_target += std::string(part) + "/";
    nodes_.push_back(std::move(rec));
    nodes_[parent].children.push_back(nodes_.size() - 1);
    return *this;
}

// The entry must already exist, or node_at throws.
IsoBuilder& IsoBuilder::block_break_before(std::string_view path) {
    nodes_[node_at(path, false)].break_before = true;
    return *this;
}

// `at` counts from the start of the directory. Several pieces for one directory must be added in
// rising order, as build walks them once and throws on one that lies behind its cursor.
IsoBuilder& IsoBuilder::directory_bytes(std::string_view dir, std::uint32_t at, std::vector<std::uint8_t> bytes) {
    nodes_[node_at(dir, true)].extra.emplace_back(at, std::move(bytes));
    return *this;
}

IsoBuilder& IsoBuilder::trailing_bytes(std::size_t count) {
    trailing_ = count;
    return *this;
}

IsoBuilder& IsoBuilder::truncate(std::uint64_t len) {
    has_truncate_ = true;
    truncate_ = len;
    return *this;
}

BuiltIso IsoBuilder::build() const {
    BuiltIso built;
    built.sector_size = raw_ ? RAW_SECTOR : SECTOR;
    built.data_offset = raw_ ? (mode_ == 2 ? 24 : 16) : 0;

    // Directories in pre-order with their parents and the "/"-ended path of each.
    struct Dir {
        std::size_t node, parent;
        std::string path;                         // "/" or "/A/B/"
        std::vector<std::pair<std::uint64_t, std::size_t>> records;  // position, child node
        std::vector<std::uint64_t> breaks;        // positions of zero length bytes
        std::uint64_t records_end = 0;
        std::uint32_t size = 0, extent = 0;
    };
    std::vector<Dir> dirs;
    std::map<std::size_t, std::size_t> dir_of_node;
    // The lambda receives itself as `self` in order to recurse. Links are not followed, so one
    // that points back up the tree cannot make this endless.
    auto collect = [&](auto&& self, std::size_t node, std::size_t parent, const std::string& path) -> void {
        dir_of_node[node] = dirs.size();
        dirs.push_back(Dir{node, parent, path, {}, {}, 0, 0, 0});
        for (std::size_t c : nodes_[node].children)
            if (nodes_[c].is_dir && nodes_[c].link_target.empty()) self(self, c, node, path + nodes_[c].name + "/");
    };
    // The root is its own parent, so its ".." record points to itself.
    collect(collect, 0, 0, "/");

    auto identifier = [&](const Node& n) {
        std::string id = n.name;
        if (!n.is_dir && version_suffix_) id += ";1";
        return id;
    };

    // Record positions: "." and ".." first, a record never crosses a block.
    for (Dir& d : dirs) {
        const Node& n = nodes_[d.node];
        // The first child comes after two records of 34 bytes, at 68.
        std::uint64_t pos = 2 * record_len(1);
        for (std::size_t c : n.children) {
            const std::size_t len = record_len(identifier(nodes_[c]).size());
            if (nodes_[c].break_before) {
                d.breaks.push_back(pos);
                pos = pos / SECTOR * SECTOR + SECTOR;
            }
            // At position 2030 a record of 38 bytes would end at 2068, so it moves to 2048; at
            // 2010 it ends exactly on the boundary and stays.
            if (pos % SECTOR + len > SECTOR) pos = pos / SECTOR * SECTOR + SECTOR;
            d.records.emplace_back(pos, c);
            pos += len;
        }
        d.records_end = pos;
        std::uint64_t natural = round_up(pos);
        // Makes room for the sector where the extra bytes begin: `at` 2048 gives a size of 4096.
        // Bytes running past that sector do not enlarge the directory and are cut when written.
        for (const auto& [at, bytes] : n.extra) natural = std::max<std::uint64_t>(natural, round_up(at + 1));
        d.size = n.has_size ? n.dir_size : static_cast<std::uint32_t>(natural);
    }

    // Extents: directories first, then files, each in pre-order.
    std::uint32_t next = FIRST_DATA_SECTOR;
    for (Dir& d : dirs) {
        d.extent = next;
        // The declared size decides the space, so a directory of size 0 takes no sectors and
        // shares its extent number with whatever follows. Empty files below do the same.
        next += sectors_for(d.size);
    }
    std::map<std::size_t, std::uint32_t> file_extent;
    for (const Dir& d : dirs) {
        for (const auto& [pos, c] : d.records) {
            if (nodes_[c].is_dir) continue;
            file_extent[c] = next;
            next += sectors_for(nodes_[c].data.size());
        }
    }
    built.sectors = next;

    // Zeroed, which the layout relies on: the unused end of a directory block then reads as a
    // record length of 0.
    std::vector<std::uint8_t> img(std::uint64_t{next} * SECTOR);
    // Primary volume descriptor and the set terminator.
    const std::uint64_t pvd = 16 * SECTOR;
    img[pvd] = descriptor_type_;
    put_text(img, pvd + 1, standard_id_, 5);
    img[pvd + 6] = 1;
    put_text(img, pvd + 8, "", 32);
    put_text(img, pvd + 40, volume_id_, 32);
    put_both32(img, pvd + 80, has_space_size_ ? space_size_ : next);
    put_both16(img, pvd + 120, 1);
    put_both16(img, pvd + 124, 1);
    put_both16(img, pvd + 128, block_size_);
    static constexpr std::uint8_t ROOT_ID[] = {0};
    // The root's record takes the 34 bytes from 156 up to the text fields at 190, which in turn
    // end at 813, where the dates begin.
    put_record(img, pvd + 156, dirs[0].extent, dirs[0].size, true, ROOT_ID);
    put_text(img, pvd + 190, "", 623);
    // Each date is 17 bytes, 16 digits and an offset byte left 0; all zeros means no date.
    for (std::uint64_t date : {813u, 830u, 847u, 864u}) put_text(img, pvd + date, "0000000000000000", 16);
    img[pvd + 881] = 1;
    const std::uint64_t term = 17 * SECTOR;
    img[term] = 255;
    // Fixed text: standard_id changes only the primary descriptor.
    put_text(img, term + 1, "CD001", 5);
    img[term + 6] = 1;

    auto target_of = [&](const Node& link) -> const Dir& {
        for (const Dir& d : dirs)
            if (d.path == link.link_target) return d;
        throw std::invalid_argument("IsoBuilder: link to a missing directory " + link.link_target);
    };

    built.placed["/"] = Placed{dirs[0].extent, dirs[0].size, true, 0, 0};
    std::map<std::string, std::uint64_t> logical_record_at;  // file offsets are taken after the raw wrap
    for (const Dir& d : dirs) {
        const std::uint64_t base = std::uint64_t{d.extent} * SECTOR;
        const std::uint64_t allocated = round_up(d.size);
        const Dir& parent = dirs[dir_of_node.at(d.parent)];
        static constexpr std::uint8_t DOT[] = {0}, DOTDOT[] = {1};
        // Without sectors of its own, a directory's "." and ".." would be written over the next
        // extent.
        if (allocated > 0) {
            put_record(img, base, d.extent, d.size, true, DOT);
            put_record(img, base + record_len(1), parent.extent, parent.size, true, DOTDOT);
        }
        for (std::uint64_t at : d.breaks) {
            if (at >= allocated) continue;
            // The byte at the break stays 0 as the length that ends the block, and the rest
            // becomes junk. For a break at 100, bytes 101 to 2047 are 0xEE, so a reader that fails
            // to jump to the next block meets nonsense.
            std::fill(img.begin() + static_cast<std::ptrdiff_t>(base + at + 1),
                      img.begin() + static_cast<std::ptrdiff_t>(base + at / SECTOR * SECTOR + SECTOR), JUNK);
        }
        for (const auto& [pos, c] : d.records) {
            const Node& n = nodes_[c];
            const std::string id = identifier(n);
            const std::span<const std::uint8_t> id_bytes(reinterpret_cast<const std::uint8_t*>(id.data()), id.size());
            std::uint32_t extent = 0, size = 0;
            if (!n.link_target.empty()) {
                extent = target_of(n).extent;
                size = target_of(n).size;
            } else if (n.is_dir) {
                const Dir& sub = dirs[dir_of_node.at(c)];
                extent = sub.extent;
                size = sub.size;
            } else {
                extent = file_extent.at(c);
                size = static_cast<std::uint32_t>(n.data.size());
                // Copied before the room check below, so a file's data is in the image even when
                // its record is dropped. Such a file is missing from `placed`, and at() throws for
                // it.
                std::copy(n.data.begin(), n.data.end(), img.begin() + static_cast<std::ptrdiff_t>(extent * SECTOR));
            }
            if (pos + record_len(id.size()) > allocated) continue;  // no room in a shrunken directory
            put_record(img, base + pos, extent, size, n.is_dir, id_bytes);
            // Keys carry neither the ";1" suffix nor a closing slash, for directories too: "/A/B".
            const std::string path = d.path + n.name;
            logical_record_at[path] = base + pos;
            built.placed[path] = Placed{extent, size, n.is_dir, 0, 0};
        }
        std::uint64_t cursor = d.records_end;
        for (const auto& [at, bytes] : nodes_[d.node].extra) {
            if (at < cursor) throw std::logic_error("IsoBuilder: directory bytes overlap its records");
            // A gap must be 0 or at least 34 bytes, or put_fillers throws.
            put_fillers(img, base, cursor, at);
            for (std::size_t i = 0; i < bytes.size() && at + i < allocated; ++i) img[base + at + i] = bytes[i];
            cursor = at + bytes.size();
        }
    }

    if (!raw_) {
        built.bytes = std::move(img);
    } else {
        built.bytes = raw_sectors(img, mode_);
    }

    built.pvd_offset = built.file_offset(pvd);
    built.placed["/"].record_at = built.file_offset(pvd + 156);
    built.placed["/"].data_at = built.file_offset(std::uint64_t{dirs[0].extent} * SECTOR);
    for (auto& [path, p] : built.placed) {
        // The root's record sits in the volume descriptor, so it has no entry in logical_record_at
        // and was set above.
        if (path == "/") continue;
        p.record_at = built.file_offset(logical_record_at.at(path));
        p.data_at = built.file_offset(std::uint64_t{p.extent} * SECTOR);
    }
    if (trailing_ > 0) built.bytes.resize(built.bytes.size() + trailing_, 0xAB);
    // Comes last, so the length given holds for raw images and trailing bytes as well; a length
    // beyond the end pads with zeros.
    if (has_truncate_) built.bytes.resize(truncate_);
    return built;
}

}  // namespace gw::test

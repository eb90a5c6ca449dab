/*
 * Decodes the loading screen's pictures from an archive to RGBA, and picks which picture id a
 * level shows. Picking maps the masked level id to a fixed picture, a list of its own, the shared
 * pool or the arena range, then draws with one of two generators. The generator state belongs to
 * the caller and is advanced in place, so the number of steps taken per pick affects every later
 * draw.
 */
#include "app/load/loading_pictures.hpp"

#include <array>
#include <utility>

#include "formats/level/levelbin.hpp"
#include "formats/level/map.hpp"
#include "formats/model/texture.hpp"

namespace gw::app {
namespace {

constexpr std::uint32_t PICTURE_BASE = 0x01000000u;
// Clears bits 16 to 23 before the lookup, so 0x07120003 is treated as 0x07000003.
constexpr std::uint32_t LEVEL_MASK = 0xFF00FFFFu;

// The shared pool: 0x01000111 to 0x0100013C without 0x01000129.
constexpr std::uint32_t POOL_FIRST = 0x01000111u;
constexpr std::uint32_t POOL_GAP = 0x01000129u;
// The closed range holds 44 ids, less the one gap.
constexpr std::uint32_t POOL_SIZE = 43;
// The arena levels' forty pictures from 0x0100013E.
constexpr std::uint32_t FORTY_FIRST = 0x0100013Eu;
// Indexes 0 to 39 reach ids 0x0100013E to 0x01000165.
constexpr std::uint32_t FORTY_SIZE = 40;

enum class PickKind { None, Fixed, List, Pool, Forty };

// `fixed` is read only for `Fixed` and `list` only for `List`. The span does not own its numbers;
// it points at the constant arrays below, which live as long as the program.
struct Pick {
    PickKind kind = PickKind::None;
    std::uint32_t fixed = 0;
    std::span<const std::uint16_t> list;  // low parts of the ids
};

// Each number is added to `PICTURE_BASE`, so 0xd3 means 0x010000d3. A list must have at least one
// entry, because the draw is reduced modulo its size.
constexpr std::array<std::uint16_t, 2> L01{0xd3, 0xd4};
constexpr std::array<std::uint16_t, 4> L02{0xc7, 0xc8, 0xcb, 0xd1};
constexpr std::array<std::uint16_t, 5> L03{0xca, 0xcd, 0xce, 0xc9, 0xd2};
constexpr std::array<std::uint16_t, 2> L04{0xcf, 0xd0};
constexpr std::array<std::uint16_t, 2> L06{0xc0, 0xc1};
constexpr std::array<std::uint16_t, 1> L07{0xc2};
constexpr std::array<std::uint16_t, 4> L08{0xc3, 0xc4, 0xc5, 0xc6};
constexpr std::array<std::uint16_t, 4> L09{0xd5, 0xd8, 0xdf, 0xe2};
constexpr std::array<std::uint16_t, 7> L0A{0xd7, 0xd9, 0xdb, 0xe0, 0xe3, 0xe4, 0xe6};
constexpr std::array<std::uint16_t, 6> L0B{0xdc, 0xda, 0xdd, 0xde, 0xe1, 0xe5};
constexpr std::array<std::uint16_t, 7> L0C{0xe7, 0xe9, 0xeb, 0xed, 0xef, 0xf1, 0xf4};
constexpr std::array<std::uint16_t, 8> L0D{0xe8, 0xea, 0xec, 0xee, 0xf0, 0xf2, 0xf3, 0xf5};
// 0xf8 twice (twice the weight), and no 0xf7.
constexpr std::array<std::uint16_t, 3> L11{0xf6, 0xf8, 0xf8};
constexpr std::array<std::uint16_t, 5> L12{0xfe, 0xf9, 0xfa, 0xfc, 0xfd};
constexpr std::array<std::uint16_t, 4> L14{0x103, 0x104, 0x105, 0x106};
constexpr std::array<std::uint16_t, 1> L15{0xff};
constexpr std::array<std::uint16_t, 3> L16{0x100, 0x101, 0x102};

Pick list(std::span<const std::uint16_t> l) { return {PickKind::List, 0, l}; }

Pick pick_for(std::uint32_t masked) {
    switch (masked) {
        case 0x07000001: return list(L01);
        case 0x07000002: return list(L02);
        case 0x07000003: return list(L03);
        case 0x07000004: return list(L04);
        case 0x07000005: return {PickKind::Fixed, 0x01000126u, {}};
        case 0x07000006: return list(L06);
        case 0x07000007: return list(L07);
        case 0x07000008: return list(L08);
        case 0x07000009: return list(L09);
        case 0x0700000a: return list(L0A);
        case 0x0700000b: return list(L0B);
        case 0x0700000c: return list(L0C);
        case 0x0700000d: return list(L0D);
        case 0x07000011: return list(L11);
        case 0x07000012: return list(L12);
        case 0x07000013:
        case 0x07000018:
        case 0x0700001b: return {PickKind::Pool, 0, {}};
        case 0x07000014: return list(L14);
        case 0x07000015: return list(L15);
        case 0x07000016: return list(L16);
        case 0x0700004a: return {PickKind::Fixed, 0x010000fbu, {}};
        case 0x0700004b:
        case 0x0700004c: return {PickKind::Forty, 0, {}};
        default:
            // Nine consecutive ids share the forty pictures; an id matched nowhere gives `None`,
            // hence no picture.
            if (masked >= 0x07000021u && masked <= 0x07000029u) return {PickKind::Forty, 0, {}};
            return {};
    }
}

// Entry i of the shared pool; the pool is a closed range with one gap, so
// no list is made for it.
std::uint32_t pool_entry(std::uint32_t i) {
    // Index 23 gives 0x01000128. Index 24 lands on the gap and becomes 0x0100012A, and the last
    // index, 42, gives 0x0100013C.
    const std::uint32_t id = POOL_FIRST + i;
    return id >= POOL_GAP ? id + 1 : id;
}

// The two generators differ only in their step, their draw and the bit that
// keeps a list's candidate.
struct Lcg {
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
    static std::uint32_t step(std::uint32_t s) { return s * 1103515245u + 12345u; }
    static std::uint32_t draw(std::uint32_t s) { return s >> 16; }
    // This is the lowest bit of `draw`, so a candidate is kept when the draw is odd. The same
    // holds for `KEEP_BIT` in `XorShift`.
    static constexpr std::uint32_t KEEP_BIT = 1u << 16;
};
// Zero steps to zero, so the state has to start non-zero for the picks to vary; a non-zero state
// never becomes zero.
struct XorShift {
    static std::uint32_t step(std::uint32_t x) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        return x;
    }
    static std::uint32_t draw(std::uint32_t x) { return x >> 8; }
    static constexpr std::uint32_t KEEP_BIT = 1u << 8;
};

// `None` and `Fixed` leave the state alone, `Forty` and `Pool` take one step, and a list takes two
// when its candidate is kept or three when it is not.
template <class Gen>
std::optional<std::uint32_t> pick_picture(std::uint32_t level_id, std::uint32_t& state) {
    const Pick pick = pick_for(level_id & LEVEL_MASK);
    switch (pick.kind) {
        case PickKind::None: return std::nullopt;
        case PickKind::Fixed: return pick.fixed;
        case PickKind::Forty:
            state = Gen::step(state);
            return FORTY_FIRST + Gen::draw(state) % FORTY_SIZE;
        case PickKind::List: {
            // Held in a local; `state` itself is written only with the second step, which decides
            // whether the candidate stays.
            const std::uint32_t first = Gen::step(state);
            // With a draw of 7 and the two entries of `L01`, 7 % 2 = 1 selects 0xd4, giving
            // 0x010000d4.
            const std::uint32_t candidate =
                PICTURE_BASE + pick.list[Gen::draw(first) % static_cast<std::uint32_t>(pick.list.size())];
            state = Gen::step(first);
            if ((state & Gen::KEEP_BIT) != 0) return candidate;
            break;
        }
        case PickKind::Pool: break;
    }
    // Reached by `Pool` levels and by lists whose candidate was dropped, so a level with its own
    // list can also show a pool picture.
    state = Gen::step(state);
    return pool_entry(Gen::draw(state) % POOL_SIZE);
}

}  // namespace

// An archive that does not parse gives an empty result. A bad entry or texture is skipped, and the
// rest are still decoded.
LoadingPictures decode_loading_pictures(std::span<const std::uint8_t> archive) {
    LoadingPictures out;
    FormatResult<BinArchive> dir = BinArchive::parse(archive);
    if (!dir) return out;
    for (const BinEntry& entry : dir->entries) {
        if (!bin_kind::is_map_chain(entry.kind)) continue;
        const Bytes chain = BinArchive::entry_bytes(archive, entry);
        FormatResult<MapBlocks> blocks = MapBlocks::parse(chain);
        if (!blocks) continue;
        FormatResult<TextureSet> set = TextureSet::parse(chain, *blocks);
        if (!set) continue;
        for (const Texture& t : set->textures) {
            const std::span<const std::uint8_t> frame = t.frame_pixels(0);
            const std::size_t texels = std::size_t{t.width} * t.height;
            // The frame must hold exactly one index per texel; this keeps the writes below within
            // the buffer. A 64 by 32 picture needs 2048 indexes and gets 8192 bytes.
            if (frame.size() != texels) continue;
            LoadingPicture picture{t.width, t.height, std::vector<std::uint8_t>(texels * 4)};
            std::uint8_t* px = picture.rgba.data();
            const std::size_t colours = t.palette.size();
            for (const std::uint8_t i : frame) {
                // An index past the palette has no colour of its own; it is drawn black.
                if (i < colours) {
                    const Rgba8& c = t.palette[i];
                    px[0] = c[0];
                    px[1] = c[1];
                    px[2] = c[2];
                } else {
                    px[0] = px[1] = px[2] = 0;
                }
                // Every pixel is made opaque; the palette's own fourth byte is not used.
                px[3] = 255;
                px += 4;
            }
            // When an id occurs more than once, the last one decoded wins.
            out.insert_or_assign(t.id, std::move(picture));
        }
    }
    return out;
}

// The archive's bytes are owned by this call and freed when it returns; the pictures hold their
// own pixels.
LoadingPictures load_loading_screen_owned(std::vector<std::uint8_t> archive) {
    const std::vector<std::uint8_t> owned = std::move(archive);
    return decode_loading_pictures(owned);
}

std::optional<std::uint32_t> loading_art_for_level(std::uint32_t level_id, std::uint32_t& state) {
    return pick_picture<Lcg>(level_id, state);
}

// Overwrites the cache on every call without reading it. A level with no picture is recorded too,
// as `NO_PICTURE` with id 0, under the unmasked level id.
std::optional<std::uint32_t> loading_art_pick_into(LoadingArtCache& cache, std::uint32_t level_id,
                                                   std::uint32_t& state) {
    const std::optional<std::uint32_t> pick = pick_picture<XorShift>(level_id, state);
    cache = {level_id, pick ? LoadingArtCache::PICTURE : LoadingArtCache::NO_PICTURE, pick.value_or(0)};
    return pick;
}

}  // namespace gw::app

/*
 * Builds PS2 graphics blocks for tests in three layers. VifList gathers VIF codes with their data,
 * DmaChain wraps such lists in DMA tags, and GfxBlockBuilder lays chains, boxes and skin data out
 * in one block. Chains hold no final offsets for skin data; build() fills those in once it has
 * placed everything, and also reports where each part landed. The setters return the object itself
 * so that calls can be chained, while chain() returns the index that box() needs.
 */
#include "support/model/gfx_builder.hpp"

#include <bit>
#include <stdexcept>

#include "support/le_writer.hpp"

namespace gw::test {
namespace {
// DMA tag ids (bits 28 to 30 of the tag's first word).
constexpr std::uint32_t DMA_CNT = 1, DMA_REF = 3, DMA_RET = 6;
// The map block kind of graphics blocks, in bits 24 to 31 of the block word.
constexpr std::uint32_t GRAPHICS_BLOCK = 45;

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

std::uint32_t dma_word0(std::uint32_t id, std::size_t qwc) {
    // The quadword count has 16 bits; a larger one would spill into the tag's other fields.
    if (qwc > 0xFFFF) throw std::invalid_argument("DMA payload too large");
    return id << 28 | static_cast<std::uint32_t>(qwc);
}

// Splits a code list into the tag's 8 bytes and the rest padded to whole quadwords.
std::pair<std::array<std::uint32_t, 2>, std::vector<std::uint8_t>> split_for_tag(const VifList& codes) {
    std::vector<std::uint8_t> all = codes.bytes;
    // A list shorter than two words is filled with zeros, so the loop below can read eight bytes.
    // Zero words are VIF NOPs.
    if (all.size() < 8) all.resize(8);
    std::array<std::uint32_t, 2> in_tag{};
    for (std::size_t k = 0; k < 2; ++k)
        for (std::size_t b = 0; b < 4; ++b) in_tag[k] |= std::uint32_t{all[4 * k + b]} << (8 * b);
    std::vector<std::uint8_t> rest(all.begin() + 8, all.end());
    // DMA moves whole quadwords. A 28-byte list puts 8 bytes in the tag and pads the other 20 to
    // 32.
    rest.resize((rest.size() + 15) / 16 * 16);
    return {in_tag, rest};
}
}  // namespace

// Packs the fields into the low 64 bits and the register list into the high 64, then splits both
// into words, low word first. Fields are masked to their width, so an nreg of 16 becomes 0, which
// the GIF reads as sixteen registers.
Qword GifTag::qword() const {
    const std::uint64_t lo = (std::uint64_t{nloop} & 0x7FFF) | std::uint64_t{eop} << 15 |
                             (std::uint64_t{prim} & 0x7FF) << 47 | std::uint64_t{flg & 3u} << 58 |
                             std::uint64_t{nreg & 15u} << 60;
    return {static_cast<std::uint32_t>(lo), static_cast<std::uint32_t>(lo >> 32), static_cast<std::uint32_t>(regs),
            static_cast<std::uint32_t>(regs >> 32)};
}

VifList& VifList::code(std::uint8_t cmd, std::uint16_t imm, std::uint8_t num, std::span<const std::uint8_t> data) {
    // Taken before the append, so it is the offset of the code word itself, not of its data.
    code_offsets.push_back(bytes.size());
    LeWriter w;
    w.u32(std::uint32_t{imm} | std::uint32_t{num} << 16 | std::uint32_t{cmd} << 24).raw(data);
    bytes.insert(bytes.end(), w.bytes.begin(), w.bytes.end());
    return *this;
}

VifList& VifList::stcycl(std::uint8_t cl, std::uint8_t wl) {
    // A cl of 3 and a wl of 1 give 0x0103: write one quadword, then skip two.
    return code(vif::STCYCL, static_cast<std::uint16_t>(cl | wl << 8));
}

VifList& VifList::unpack(std::uint8_t format, std::uint16_t imm, std::uint32_t elements, std::vector<std::uint8_t> data) {
    if (elements == 0 || elements > 256) throw std::invalid_argument("UNPACK takes 1 to 256 elements");
    // VIF codes are word-aligned, so the data is padded to let the next code start on a word: 6
    // bytes become 8.
    data.resize((data.size() + 3) / 4 * 4);
    // The count field has eight bits, so 256 elements are stored as 0, which the VIF reads as 256.
    return code(format, imm, static_cast<std::uint8_t>(elements), data);
}

VifList& VifList::unpack_qwords(std::uint16_t addr, std::span<const Qword> qwords) {
    LeWriter w;
    // An empty span ends in the exception that unpack throws for zero elements.
    for (const Qword& q : qwords)
        for (std::uint32_t v : q) w.u32(v);
    return unpack(vif::V4_32, addr, static_cast<std::uint32_t>(qwords.size()), w.bytes);
}

VifList& VifList::gif_tag(std::uint16_t addr, const GifTag& tag) {
    const Qword q = tag.qword();
    return unpack_qwords(addr, std::span(&q, 1));
}

VifList& VifList::direct_ad(const std::vector<std::pair<std::uint8_t, std::uint64_t>>& writes) {
    GifTag tag;
    tag.nloop = static_cast<std::uint16_t>(writes.size());
    tag.prim = 0;
    tag.nreg = 1;
    // Register descriptor 0xE is A+D: each quadword carries a 64-bit value and then the address of
    // the register to write.
    tag.regs = 0xE;
    LeWriter w;
    for (std::uint32_t v : tag.qword()) w.u32(v);
    for (const auto& [reg, value] : writes) w.u64(value).u64(reg);
    // The immediate counts quadwords, the GIF tag included, so three writes give 4.
    return code(vif::DIRECT, static_cast<std::uint16_t>(writes.size() + 1), 0, w.bytes);
}

VifList& VifList::batch(std::uint16_t t, const std::vector<TestVertex>& vertices) {
    GifTag tag;
    tag.nloop = static_cast<std::uint16_t>(vertices.size());
    return batch(t, vertices, tag);
}

// Vertex i puts its position at t + 1 + 3i, its colour and normal in the two quadwords after that,
// and its texture coordinates at t + 199 + i. Up to 66 vertices fit before the coordinates begin.
// The tag is written as given, so its nloop may differ from the number of vertices.
VifList& VifList::batch(std::uint16_t t, const std::vector<TestVertex>& vertices, const GifTag& tag) {
    gif_tag(t, tag);
    const auto n = static_cast<std::uint32_t>(vertices.size());
    // unpack rejects zero elements, so an empty batch sends just the tag and the program start.
    if (n > 0) {
        LeWriter a, b, c, d;
        for (const TestVertex& v : vertices) {
            a.f32(v.position[0]).f32(v.position[1]).f32(v.position[2]);
            for (std::uint8_t x : v.colour) b.u8(x);
            for (std::int8_t x : v.normal) c.u8(static_cast<std::uint8_t>(x));
            c.u8(static_cast<std::uint8_t>(v.flag));
            d.f32(v.uv[0]).f32(v.uv[1]);
        }
        // Each of the next three unpacks fills every third quadword, which interleaves the arrays
        // in memory.
        stcycl(3, 1);
        unpack(vif::V3_32, static_cast<std::uint16_t>(t + 1), n, a.bytes);
        // USN makes the bytes expand unsigned. Without it a colour of 200 would arrive as -56; the
        // normals below rely on the signed form.
        unpack(vif::V4_8, static_cast<std::uint16_t>((t + 2) | vif::USN), n, b.bytes);
        unpack(vif::V4_8, static_cast<std::uint16_t>(t + 3), n, c.bytes);
        // The cycle setting stays in force until changed, so it must go back to 1, 1 or the
        // coordinates would land three quadwords apart.
        stcycl(1, 1);
        unpack(vif::V2_32, static_cast<std::uint16_t>(t + 199), n, d.bytes);
    }
    return mscal();
}

// Produces the same memory layout as batch, but with the three quadwords of each vertex already
// interleaved in one unpack. That unpack takes at most 256 quadwords, so 86 vertices (258) throw,
// as does an empty list. The GIF tag and the program start are left to the caller.
VifList& VifList::skinned_vertices(std::uint16_t t, const std::vector<TestVertex>& vertices) {
    std::vector<Qword> abc;
    LeWriter d;
    for (const TestVertex& v : vertices) {
        abc.push_back({bits(v.position[0]), bits(v.position[1]), bits(v.position[2]), bits(v.weight)});
        abc.push_back({v.colour[0], v.colour[1], v.colour[2], v.colour[3]});
        abc.push_back({skinned_word(v.bone_a, v.normal[0]), skinned_word(v.bone_b, v.normal[1]),
                       skinned_word(0, v.normal[2]), static_cast<std::uint32_t>(v.flag)});
        d.f32(v.uv[0]).f32(v.uv[1]);
    }
    stcycl(1, 1);
    unpack_qwords(static_cast<std::uint16_t>(t + 1), abc);
    return unpack(vif::V2_32, static_cast<std::uint16_t>(t + 199), static_cast<std::uint32_t>(vertices.size()),
                  d.bytes);
}

DmaChain& DmaChain::cnt(const VifList& codes) {
    // The list's first two words travel in the tag's upper half, so the quadword count covers only
    // the rest.
    auto [in_tag, rest] = split_for_tag(codes);
    items_.push_back(Item{Item::Kind::Tag, {dma_word0(DMA_CNT, rest.size() / 16), 0, in_tag[0], in_tag[1]}, rest});
    return *this;
}

// The address is written as given and build() leaves it alone.
DmaChain& DmaChain::ref(std::uint32_t addr, std::uint16_t qwc) {
    items_.push_back(Item{Item::Kind::Tag, {dma_word0(DMA_REF, qwc), addr, 0, 0}, {}});
    return *this;
}

// The payload is kept apart from the tag: build() stores it in the skin data area and replaces the
// zero address with its offset there.
DmaChain& DmaChain::skin_ref(const VifList& codes) {
    auto [in_tag, rest] = split_for_tag(codes);
    items_.push_back(Item{Item::Kind::SkinRef, {dma_word0(DMA_REF, rest.size() / 16), 0, in_tag[0], in_tag[1]}, rest});
    return *this;
}

DmaChain& DmaChain::ret() {
    items_.push_back(Item{Item::Kind::Tag, {dma_word0(DMA_RET, 0), 0, 0, 0}, {}});
    return *this;
}

// The words go out unchecked, and the payload is not padded, so the caller must keep it to whole
// quadwords for the next tag to stay aligned.
DmaChain& DmaChain::tag(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2, std::uint32_t w3,
                        std::vector<std::uint8_t> payload) {
    items_.push_back(Item{Item::Kind::Tag, {w0, w1, w2, w3}, std::move(payload)});
    return *this;
}

DmaChain& DmaChain::batch(std::uint16_t t, const std::vector<TestVertex>& vertices) {
    return cnt(VifList{}.batch(t, vertices));
}

// Splits one batch over three tags: GIF tag, vertices by reference, then the program start. The
// start comes last because the program works on what the first two have loaded.
DmaChain& DmaChain::skinned_batch(std::uint16_t t, const std::vector<TestVertex>& vertices) {
    GifTag tag;
    tag.nloop = static_cast<std::uint16_t>(vertices.size());
    cnt(VifList{}.gif_tag(t, tag));
    skin_ref(VifList{}.skinned_vertices(t, vertices));
    return cnt(VifList{}.mscal());
}

std::size_t GfxBlockBuilder::chain(DmaChain c) {
    chains_.push_back(std::move(c));
    return chains_.size() - 1;
}

// The index is not checked here; build() throws std::out_of_range if no such chain exists by then.
GfxBlockBuilder& GfxBlockBuilder::box(std::size_t c, std::array<float, 6> bounds) {
    boxes_.emplace_back(c, bounds);
    return *this;
}

GfxBlockBuilder& GfxBlockBuilder::box_without_chain() {
    boxes_.emplace_back(std::nullopt, std::array<float, 6>{});
    return *this;
}

GfxBlockBuilder& GfxBlockBuilder::skin(std::vector<std::uint8_t> skin_bytes) {
    skin_ = std::move(skin_bytes);
    return *this;
}

GfxBlockBuilder& GfxBlockBuilder::extra(std::uint32_t value) {
    extra_ = value;
    return *this;
}

// Lays out header, box table, skin info, skin data and chains in that order, then patches the
// words that depend on later positions. It changes no builder state, so it can be called again.
BuiltGfx GfxBlockBuilder::build() const {
    BuiltGfx out;
    LeWriter w;
    w.u32(0).u32(8);  // block word (patched below), header offset H = 8
    out.header_at = 8;
    w.zeros(16);
    out.box_table_at = w.size();
    // Reserved as zeros, because the chain offsets that belong here are not known yet.
    w.zeros(56 * boxes_.size());
    if (skin_) {
        out.skin_info_at = w.size();
        w.zeros(16);
        const std::size_t list_at = w.size();
        // The 0xFF byte closes the skin list.
        w.raw(*skin_).u8(0xFF);
        w.put_u32(out.skin_info_at + 12, static_cast<std::uint32_t>(list_at));
    }
    w.align(16);
    // Skin data: every skin REF's quadwords, in chain order.
    out.skin_base = w.size();
    // Skin data is written before the chains, so its offsets, kept for each chain in order, are
    // known when the REF tags go out.
    std::vector<std::vector<std::size_t>> skin_data_at(chains_.size());
    for (std::size_t c = 0; c < chains_.size(); ++c)
        for (const auto& item : chains_[c].items_)
            if (item.kind == DmaChain::Item::Kind::SkinRef) {
                skin_data_at[c].push_back(w.size());
                w.raw(item.payload);
            }
    if (skin_) w.put_u32(out.skin_info_at, static_cast<std::uint32_t>(out.skin_base));
    for (std::size_t c = 0; c < chains_.size(); ++c) {
        w.align(16);
        out.chain_offsets.push_back(w.size());
        out.tag_offsets.emplace_back();
        std::size_t next_skin = 0;
        for (const auto& item : chains_[c].items_) {
            out.tag_offsets.back().push_back(w.size());
            std::array<std::uint32_t, 4> words = item.words;
            // The address is relative to the skin data: a payload at 0x140 with the base at 0x100
            // gives 0x40.
            if (item.kind == DmaChain::Item::Kind::SkinRef)
                words[1] = static_cast<std::uint32_t>(skin_data_at[c][next_skin++] - out.skin_base);
            for (std::uint32_t v : words) w.u32(v);
            // A skin REF's payload already sits in the skin data area, so only its tag is written
            // here.
            if (item.kind == DmaChain::Item::Kind::Tag) w.raw(item.payload);
        }
    }
    w.put_u32(out.header_at, static_cast<std::uint32_t>(boxes_.size()));
    w.put_u32(out.header_at + 4, static_cast<std::uint32_t>(out.box_table_at));
    w.put_u32(out.header_at + 8, static_cast<std::uint32_t>(out.skin_info_at));
    w.put_u32(out.header_at + 12, extra_);
    for (std::size_t i = 0; i < boxes_.size(); ++i) {
        const std::size_t at = out.box_table_at + 56 * i;
        for (std::size_t k = 0; k < 6; ++k) w.put_u32(at + 4 * k, bits(boxes_[i].second[k]));
        // A box without a chain keeps the zero reserved for it.
        if (boxes_[i].first) w.put_u32(at + 32, static_cast<std::uint32_t>(out.chain_offsets.at(*boxes_[i].first)));
    }
    // Written last, since it holds the final size in its low 24 bits: a block of 0x200 bytes gives
    // 0x2D000200.
    w.put_u32(0, static_cast<std::uint32_t>(GRAPHICS_BLOCK << 24 | (w.size() & 0xFFFFFF)));
    out.bytes = std::move(w.bytes);
    return out;
}

}  // namespace gw::test

// Writes PS2_GFX map blocks: VIF code lists, DMA chains of CNT, REF and RET
// tags, GIF tags and vertex batches in the layout the graphics reader expects
// (GIF tag at T, vertex quadwords A, B, C from T + 1, texture coordinates from
// T + 199). No tool outside this project reads these blocks.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace gw::test {

// VIF command codes (bits 24 to 30 of a code word) as the console defines them.
namespace vif {
inline constexpr std::uint8_t NOP = 0x00, STCYCL = 0x01, MSCAL = 0x14, STMASK = 0x20, STROW = 0x30, STCOL = 0x31,
                              MPG = 0x4A, DIRECT = 0x50, DIRECTHL = 0x51;
// UNPACK formats with the mask bit clear: components in bits 2-3, their width in bits 0-1.
inline constexpr std::uint8_t V1_8 = 0x62, V2_32 = 0x64, V3_32 = 0x68, V4_32 = 0x6C, V4_16 = 0x6D, V4_8 = 0x6E,
                              V4_5 = 0x6F;
// UNPACK IMM bits beside the 10-bit address: zero-extend 8-bit components; address relative to TOPS.
inline constexpr std::uint16_t USN = 0x4000, FLG = 0x8000;
}  // namespace vif

// GS register addresses of the A+D writes that set render state.
namespace gs {
inline constexpr std::uint8_t ALPHA_1 = 0x42, TEST_1 = 0x47, ZBUF_1 = 0x4E;
}  // namespace gs

using Qword = std::array<std::uint32_t, 4>;

struct GifTag {
    std::uint16_t nloop = 0;
    bool eop = true;
    std::uint16_t prim = 4;      // triangle strip
    std::uint8_t flg = 0;        // 0: PACKED
    std::uint8_t nreg = 3;
    std::uint64_t regs = 0x412;  // ST, RGBAQ, XYZF2
    Qword qword() const;
};

struct TestVertex {
    std::array<float, 2> uv{};
    std::array<float, 3> position{};
    std::array<std::uint8_t, 4> colour{};
    std::int32_t flag = 0;
    std::array<std::int8_t, 3> normal{};  // skinned: even values survive the encoding exactly
    float weight = 1.0f;                  // skinned only
    std::uint16_t bone_a = 0, bone_b = 0; // skinned only
};

// A vertex with every field set to a distinct value, so a decoding fault shows;
// `x` and `flag` tell vertices apart.
inline TestVertex sample_vertex(float x, std::int32_t flag = 0) {
    TestVertex v;
    v.position = {x, -2.0f, 3.0f};
    v.uv = {0.25f, 0.75f};
    v.colour = {10, 20, 30, 128};
    v.normal = {1, -2, 3};
    v.flag = flag;
    return v;
}

// A skinned C word: bone in bits 0 to 14, the normal component halved in bits 16 and up.
constexpr std::uint32_t skinned_word(std::uint16_t bone, std::int32_t normal) {
    return static_cast<std::uint32_t>((normal >> 1) * 65536) | (bone & 0x7FFFu);
}

class VifList {
public:
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> code_offsets;  // of each code word

    // Any code with exactly the given data bytes.
    VifList& code(std::uint8_t cmd, std::uint16_t imm = 0, std::uint8_t num = 0, std::span<const std::uint8_t> data = {});
    VifList& nop() { return code(vif::NOP); }
    VifList& stcycl(std::uint8_t cl, std::uint8_t wl);
    VifList& mscal(std::uint16_t addr = 0) { return code(vif::MSCAL, addr); }
    // UNPACK of `elements` elements; the data is padded to whole words.
    VifList& unpack(std::uint8_t format, std::uint16_t imm, std::uint32_t elements, std::vector<std::uint8_t> data);
    VifList& unpack_qwords(std::uint16_t addr, std::span<const Qword> qwords);  // V4-32
    VifList& gif_tag(std::uint16_t addr, const GifTag& tag);                   // single-quadword V4-32
    // DIRECT with a PACKED A+D GIF packet of (register, value) writes.
    VifList& direct_ad(const std::vector<std::pair<std::uint8_t, std::uint64_t>>& writes);

    // A whole unskinned batch at T as the game lays it out: GIF tag, then with
    // STCYCL 3,1 the positions (V3-32), colours (unsigned V4-8) and normals with
    // flags (signed V4-8), then the texture coordinates (V2-32) at T + 199 and MSCAL.
    // The flag of each vertex is stored as a signed byte.
    VifList& batch(std::uint16_t t, const std::vector<TestVertex>& vertices);
    VifList& batch(std::uint16_t t, const std::vector<TestVertex>& vertices, const GifTag& tag);
    // The vertex data of a skinned batch at T (for a skin REF): A, B, C as V4-32
    // from T + 1 and the texture coordinates (V2-32) at T + 199.
    VifList& skinned_vertices(std::uint16_t t, const std::vector<TestVertex>& vertices);
};

class DmaChain {
public:
    // CNT: the first 8 bytes of the list travel in the tag, the rest is padded
    // with NOPs to whole quadwords.
    DmaChain& cnt(const VifList& codes);
    DmaChain& ref(std::uint32_t addr, std::uint16_t qwc = 0);  // plain REF, no codes
    // REF with codes: the first 8 bytes in the tag, the rest in the block's skin
    // data area, addressed relative to the skin data base.
    DmaChain& skin_ref(const VifList& codes);
    DmaChain& ret();
    // Any tag, with the payload written right after it.
    DmaChain& tag(std::uint32_t w0, std::uint32_t w1, std::uint32_t w2 = 0, std::uint32_t w3 = 0,
                  std::vector<std::uint8_t> payload = {});
    // An unskinned batch in one CNT tag.
    DmaChain& batch(std::uint16_t t, const std::vector<TestVertex>& vertices);
    // A skinned batch: CNT with the GIF tag, skin REF with the vertex data, CNT with MSCAL.
    DmaChain& skinned_batch(std::uint16_t t, const std::vector<TestVertex>& vertices);

private:
    friend class GfxBlockBuilder;
    struct Item {
        enum class Kind { Tag, SkinRef } kind;
        std::array<std::uint32_t, 4> words{};
        std::vector<std::uint8_t> payload;  // Tag: after the tag; SkinRef: the skin data
    };
    std::vector<Item> items_;
};

struct BuiltGfx {
    std::vector<std::uint8_t> bytes;  // the whole block, block word included
    std::size_t header_at = 8;        // n, box table, skin info, extra
    std::size_t box_table_at = 0;
    std::size_t skin_info_at = 0;     // 0 without skin info
    std::size_t skin_base = 0;
    std::vector<std::size_t> chain_offsets;             // per chain, in the order added
    std::vector<std::vector<std::size_t>> tag_offsets;  // per chain, each tag
};

class GfxBlockBuilder {
public:
    // Adds a chain and returns its number for box().
    std::size_t chain(DmaChain chain);
    GfxBlockBuilder& box(std::size_t chain, std::array<float, 6> bounds = {});
    GfxBlockBuilder& box_without_chain();
    // Gives the object skin info with this byte list (0xFF is appended).
    GfxBlockBuilder& skin(std::vector<std::uint8_t> skin_bytes);
    GfxBlockBuilder& extra(std::uint32_t value);
    BuiltGfx build() const;

private:
    std::vector<DmaChain> chains_;
    std::vector<std::pair<std::optional<std::size_t>, std::array<float, 6>>> boxes_;
    std::optional<std::vector<std::uint8_t>> skin_;
    std::uint32_t extra_ = 0;
};

}  // namespace gw::test

/*
 * Replays each box's DMA chain against a model of vector unit memory and records the vertex
 * batches and register writes it meets. Ps2Gfx::parse reads the box table and gives every box with
 * a chain a fresh ChainWalker, so memory and register state start anew, while one Budget limits
 * the work of the whole block. Within a walk, DMA tags deliver VIF codes, unpacks fill the memory,
 * and a kick turns what lies there into a batch stamped with the register values of that moment.
 * The order in which codes are handled therefore decides the result.
 */
#include "formats/model/ps2gfx.hpp"

#include <algorithm>
#include <bit>

#include <fmt/core.h>

#include "formats/model/vif.hpp"

namespace gw {
namespace {

// The header value that marks a block without graphics.
constexpr std::uint32_t NO_GRAPHICS = 16;
// Six floats of bounds (24 bytes) followed by eight words (32 bytes).
constexpr std::uint64_t BOX_SIZE = 56;
// Upper bound on the skin byte list, which normally ends earlier at a 0xFF byte.
constexpr std::size_t MAX_SKIN_BYTES = 256;

// GS state at the start of every chain.
constexpr std::uint64_t ALPHA_START = 0x44;
constexpr std::uint64_t TEST_START = 0x5001B;
constexpr std::uint64_t ZBUF_START = 0x31000000;

// DMA tag ids handled.
constexpr std::uint32_t DMA_CNT = 1;
constexpr std::uint32_t DMA_REF = 3;
constexpr std::uint32_t DMA_RET = 6;

// Where vertex k of a batch whose GIF tag is at T lies: A, B, C at T + 1 + 3k
// onward; D, the texture coordinates, in a second area from T + 199.
constexpr std::uint32_t UV_AREA = 199;

FormatError invalid(std::string text) { return FormatError::invalid(std::move(text)); }

// Rounds an offset down to a multiple of 4: 0x1237 becomes 0x1234.
constexpr std::uint32_t clear_low2(std::uint32_t v) { return v & ~std::uint32_t{3}; }

// Totals for one block, never reset between boxes: a chain shared by ten boxes is walked, and
// charged, ten times.
struct Budget {
    std::uint64_t tags = 0;
    std::uint64_t vif_bytes = 0;
    std::uint64_t vertices = 0;
    std::uint64_t reg_writes = 0;
};

// Walks one box's chain with its own memory model and register state.
class ChainWalker {
public:
    ChainWalker(Bytes block, bool skinned, std::uint32_t skin_base, Budget& budget)
        : block_(block), skinned_(skinned), skin_base_(skin_base), budget_(budget) {}

    FormatResult<void> run(std::uint64_t chain);
    // Moves the packet out, so it is meant to be called once, after run has succeeded.
    GfxPacket take_packet() { return std::move(packet_); }
    // True when the failure is the whole block's work bound rather than this chain's data.
    bool over_budget() const { return over_budget_; }

private:
    FormatResult<void> count_tag();
    FormatResult<void> count_vif_bytes(std::uint64_t n);
    FormatResult<void> run_cnt(std::uint64_t j, Bytes data);
    FormatResult<void> run_skin_ref(std::uint64_t j, std::int64_t s, Bytes data);
    FormatResult<void> kick();
    FormatResult<void> scan_direct(Bytes data);
    // Splits the immediate into its two byte fields: 0x0104 sets cl to 4 and wl to 1. `at` is the
    // block offset of the code itself.
    void set_cycle(const VifCode& code, std::uint64_t at) {
        vu_.cl = code.imm & 0xFF;
        vu_.wl = code.imm >> 8;
        vu_.cycle_at = at;
    }

    Bytes block_;
    bool skinned_;
    std::uint32_t skin_base_;
    // Owned by parse and shared by its walkers, so it must outlive each of them.
    Budget& budget_;
    bool over_budget_ = false;
    std::uint32_t chain_tags_ = 0;
    Vu1Model vu_;
    GfxPacket packet_;
    // A kick does not clear this, so several batches in a row can carry the same address.
    std::optional<std::uint32_t> last_ref_;
    std::uint64_t alpha_ = ALPHA_START, test_ = TEST_START, zbuf_ = ZBUF_START;
    std::vector<VifCode> codes_;
    std::vector<std::uint8_t> scratch_;
};

// Both limits are tested before counting, so a chain may use exactly 65,536 tags, its RET
// included. Only the block limit sets over_budget_, which makes parse report the error without
// naming a box.
FormatResult<void> ChainWalker::count_tag() {
    if (chain_tags_ == Ps2Gfx::MAX_CHAIN_TAGS) return std::unexpected(invalid("packet has no RET within 65,536 tags"));
    if (budget_.tags == Ps2Gfx::MAX_BLOCK_TAGS) {
        over_budget_ = true;
        return std::unexpected(invalid("gfx: more than 1048576 DMA tags"));
    }
    ++chain_tags_;
    ++budget_.tags;
    return {};
}

FormatResult<void> ChainWalker::count_vif_bytes(std::uint64_t n) {
    budget_.vif_bytes += n;
    if (budget_.vif_bytes > Ps2Gfx::MAX_BLOCK_VIF_BYTES) {
        over_budget_ = true;
        return std::unexpected(invalid("gfx: more than 268435456 VIF data bytes"));
    }
    return {};
}

FormatResult<void> ChainWalker::run(std::uint64_t chain) {
    for (std::uint64_t j = chain;;) {
        GW_TRY_VOID(count_tag());
        GW_TRY(const auto w0, read_u32_le(block_, j));
        GW_TRY(const auto w1, read_u32_le(block_, j + 4));
        const std::uint32_t id = (w0 >> 28) & 7;
        const std::uint64_t qwc = w0 & 0xFFFF;
        if (id == DMA_CNT) {
            // A CNT payload starts in the upper half of its own tag and runs on through qwc
            // quadwords. With qwc = 2 it is 40 bytes from j + 8, and the next tag is at j + 48.
            GW_TRY(const Bytes data, sub_slice(block_, j + 8, 16 * qwc + 8, "CNT payload"));
            GW_TRY_VOID(run_cnt(j, data));
            j += 16 + 16 * qwc;
            continue;
        }
        if (id != DMA_REF && id != DMA_RET)
            return std::unexpected(invalid(fmt::format("DMA tag id {} at {:#x}", id, j)));
        // REF and RET: the walk needs the whole 16-byte tag.
        GW_TRY(const auto w2, read_u32_le(block_, j + 8));
        GW_TRY(const auto w3, read_u32_le(block_, j + 12));
        if (id == DMA_RET) return {};
        // The upper two words of a REF tag are its VIF codes; both zero means that it carries
        // none.
        if (w2 == 0 && w3 == 0) {
            // A plain REF: its data is drawn by the console from elsewhere and is not read here.
            last_ref_ = w1;
        } else {
            if (!skinned_)
                return std::unexpected(
                    invalid(fmt::format("REF at {:#x} carries VIF codes but the object has no skin info", j)));
            // w1 is a signed distance from the skin base: base 0x1000 with w1 = 0xFFFFFFF0 gives
            // 0xFF0. The 64-bit sum cannot overflow, and a negative one must be caught before the
            // cast to unsigned below.
            const std::int64_t s = std::int64_t{skin_base_} + std::int64_t{static_cast<std::int32_t>(w1)};
            if (s < 0) return std::unexpected(invalid(fmt::format("skin REF at {:#x} reads before the block", j)));
            GW_TRY(const Bytes data, sub_slice(block_, static_cast<std::uint64_t>(s), 16 * qwc, "skin REF data"));
            GW_TRY_VOID(run_skin_ref(j, s, data));
        }
        // REF data lies elsewhere, so the walk steps over the 16-byte tag alone, whatever its qwc.
        j += 16;
    }
}

FormatResult<void> ChainWalker::run_cnt(std::uint64_t j, Bytes data) {
    GW_TRY_VOID(count_vif_bytes(data.size()));
    GW_TRY_VOID(parse_vif_codes_into(data, codes_));
    for (const VifCode& code : codes_) {
        // UNPACK is a range of command values, one for each format and option, so it is tested by
        // comparison ahead of the switch.
        if (code.cmd >= vif_cmd::UNPACK) {
            GW_TRY_VOID(vif_unpack(vu_, code, true));
            continue;
        }
        switch (code.cmd) {
            case vif_cmd::MSCAL:
            case vif_cmd::MSCALF:
            // The three start commands are treated alike, and the program address in the code is
            // not looked at.
            case vif_cmd::MSCNT: GW_TRY_VOID(kick()); break;
            case vif_cmd::DIRECT:
            case vif_cmd::DIRECTHL: GW_TRY_VOID(scan_direct(code.data)); break;
            case vif_cmd::STCYCL: set_cycle(code, j + 8 + code.offset); break;
            // Other commands are passed over here, while run_skin_ref rejects any it does not
            // handle.
            default: break;
        }
    }
    return {};
}

FormatResult<void> ChainWalker::run_skin_ref(std::uint64_t j, std::int64_t s, Bytes data) {
    // The extra 8 bytes are the codes held in the tag itself.
    GW_TRY_VOID(count_vif_bytes(data.size() + 8));
    // The codes in the tag continue into the data at S: join them into one list.
    scratch_.assign(block_.begin() + static_cast<std::ptrdiff_t>(j + 8), block_.begin() + static_cast<std::ptrdiff_t>(j + 16));
    scratch_.insert(scratch_.end(), data.begin(), data.end());
    GW_TRY_VOID(parse_vif_codes_into(scratch_, codes_));
    for (const VifCode& code : codes_) {
        if (code.cmd >= vif_cmd::UNPACK) {
            GW_TRY_VOID(vif_unpack(vu_, code, false));
        } else if (code.cmd == vif_cmd::STCYCL) {
            // Undoes the join to find the code's place in the block: the first 8 joined bytes come
            // from j + 8, the rest from s. Offset 4 maps to j + 12 and offset 12 to s + 4.
            const std::uint64_t at = code.offset < 8 ? j + 8 + code.offset : static_cast<std::uint64_t>(s) + code.offset - 8;
            set_cycle(code, at);
        } else if (code.cmd != vif_cmd::NOP) {
            return std::unexpected(invalid(fmt::format("skin REF at {:#x}: unexpected VIF command {:#x}", j, code.cmd)));
        }
    }
    return {};
}

// Reads the batch whose GIF tag is at batch_start and appends it to the packet. Every quadword it
// uses must have been written for this batch, so data left from an earlier one is reported instead
// of drawn.
FormatResult<void> ChainWalker::kick() {
    if (!vu_.batch_start) return std::unexpected(invalid("kick without a GIF tag header"));
    const std::uint32_t t = *vu_.batch_start;
    // The header is used up here, so another kick needs a new one to be unpacked first.
    vu_.batch_start.reset();
    auto not_written = [](std::uint64_t q) {
        return std::unexpected(invalid(fmt::format("batch reads VU1 qword {:#x} not written for this batch", q)));
    };
    if (!vu_.written(t)) return not_written(t);
    const auto& tag = vu_.qwords[t];
    const std::uint32_t w0 = tag[0], w1 = tag[1], w2 = tag[2], w3 = tag[3];
    const auto nloop = static_cast<std::uint16_t>(w0 & 0x7FFF);

    // A tag with nothing after it is no error: the kick is only counted, and the batch number
    // still advances below.
    if (!vu_.written(std::uint64_t{t} + 1)) {
        ++packet_.plain_kicks;
    } else {
        // PACKED (FLG 0), three registers, ST RGBAQ XYZF2.
        if (((w1 >> 26) & 3) != 0 || (w1 >> 28) != 3 || (w2 & 0xFFF) != 0x412)
            return std::unexpected(
                invalid(fmt::format("unexpected GIF tag {:08x} {:08x} {:08x} {:08x}", w0, w1, w2, w3)));
        GfxBatch batch;
        // Vertex reads stop at the end of memory long before 32,767.
        batch.vertices.reserve(std::min<std::size_t>(nloop, Vu1Model::QWORDS));
        for (std::uint32_t k = 0; k < nloop; ++k) {
            // With T = 10, vertex 2 has A, B and C at 17, 18 and 19 and D at 211.
            const std::uint64_t qa = std::uint64_t{t} + 1 + 3 * k, qb = qa + 1, qc = qa + 2;
            const std::uint64_t qd = std::uint64_t{t} + UV_AREA + k;
            for (std::uint64_t q : {qa, qb, qc, qd})
                if (!vu_.written(q)) return not_written(q);
            const auto& a = vu_.qwords[qa];
            const auto& b = vu_.qwords[qb];
            const auto& c = vu_.qwords[qc];
            const auto& d = vu_.qwords[qd];
            GfxVertex v;
            v.flag = static_cast<std::int32_t>(c[3]);
            // In unskinned data the flag is a sign-extended byte that is either clear or all ones;
            // any other value means the layout is not the expected one.
            if (!skinned_ && v.flag != 0 && v.flag != -1)
                return std::unexpected(invalid(fmt::format("vertex {}: signed V4-8 w = {}", k, v.flag)));
            v.uv = {std::bit_cast<float>(d[0]), std::bit_cast<float>(d[1])};
            v.position = {std::bit_cast<float>(a[0]), std::bit_cast<float>(a[1]), std::bit_cast<float>(a[2])};
            for (int i = 0; i < 4; ++i) v.colour[i] = static_cast<std::uint8_t>(b[i]);
            if (!skinned_) {
                // Takes the low byte as a signed number, so 0xFF becomes -1.
                for (int i = 0; i < 3; ++i) v.normal[i] = static_cast<std::int8_t>(static_cast<std::uint8_t>(c[i]));
            } else {
                v.weight = std::bit_cast<float>(a[3]);
                // The first two C words each hold a bone number in the low 15 bits and a normal
                // component above it.
                v.bone_a = static_cast<std::uint16_t>(c[0] & 0x7FFF);
                v.bone_b = static_cast<std::uint16_t>(c[1] & 0x7FFF);
                for (int i = 0; i < 3; ++i) {
                    // Shifting as a signed value drops the bone bits and keeps the sign:
                    // 0x00200005 is bone 5 with a component of 64. The lowest bit is cleared and
                    // the clamp makes the result fit a signed byte.
                    const std::int32_t n = (static_cast<std::int32_t>(c[i]) >> 15) & ~std::int32_t{1};
                    v.normal[i] = static_cast<std::int8_t>(std::clamp(n, -127, 127));
                }
            }
            batch.vertices.push_back(v);
        }
        // A written quadword right after the last vertex means that the tag's count is too small
        // for the data. With 66 vertices this position is T + 199, where the texture coordinates
        // begin, so from that size on the test no longer applies.
        const std::uint64_t after = std::uint64_t{t} + 1 + 3 * std::uint64_t{nloop};
        if (after < std::uint64_t{t} + UV_AREA && vu_.written(after))
            return std::unexpected(invalid(fmt::format("more vertex data than NLOOP {}", nloop)));
        // The state is copied now because later tags and register writes in the chain go on
        // changing it.
        batch.last_ref = last_ref_;
        batch.alpha = alpha_;
        batch.test = test_;
        batch.zbuf = zbuf_;
        batch.prim = static_cast<std::uint16_t>((w1 >> 15) & 0x7FF);
        batch.nloop = nloop;
        batch.regs_high = static_cast<std::uint16_t>(w3);
        batch.eop = static_cast<std::uint8_t>((w0 >> 15) & 1);
        batch.skinned = skinned_ ? 1 : 0;
        // Counted once the batch is built; the overshoot is limited to one batch, whose size is
        // bounded by the VU1 memory.
        budget_.vertices += batch.vertices.size();
        if (budget_.vertices > Ps2Gfx::MAX_BLOCK_VERTICES) {
            over_budget_ = true;
            return std::unexpected(invalid("gfx: more than 4194304 vertices"));
        }
        packet_.batches.push_back(std::move(batch));
    }
    // Everything unpacked so far is stale for the next batch.
    ++vu_.batch;
    return {};
}

FormatResult<void> ChainWalker::scan_direct(Bytes data) {
    if (data.size() < 16) return {};
    // The low half of the GIF tag: NLOOP in bits 0 to 14, FLG in bits 58 and 59, NREG in bits 60
    // to 63. FLG 0 with NREG 1 therefore reads as 4 after a shift by 58.
    const std::uint64_t lo = le32(data.data()) | std::uint64_t{le32(data.data() + 4)} << 32;
    const std::uint64_t regs = le32(data.data() + 8);
    // PACKED with one register, and that register is A+D.
    if ((lo >> 58) != 4 || (regs & 0xF) != 0xE) return {};
    const std::uint64_t nloop = lo & 0x7FFF;
    // Entry k occupies the 16 bytes after the tag and k earlier entries, so a 48-byte payload
    // yields at most two, even if NLOOP says more.
    for (std::uint64_t k = 0; k < nloop && 16 * k + 32 <= data.size(); ++k) {
        if (budget_.reg_writes == Ps2Gfx::MAX_BLOCK_REG_WRITES) {
            over_budget_ = true;
            return std::unexpected(invalid("gfx: more than 1048576 register writes"));
        }
        ++budget_.reg_writes;
        const std::uint8_t* p = data.data() + 16 * k + 16;
        const std::uint64_t value = le32(p) | std::uint64_t{le32(p + 4)} << 32;
        const std::uint8_t reg = p[8];
        // The number of batches so far is also the index of the next one: a write stored with 2
        // comes after batch 1 and before batch 2.
        packet_.reg_writes.push_back(RegWrite{value, reg, packet_.batches.size()});
        // These three registers are tracked for the next kick; writes to others are only recorded.
        if (reg == gs_reg::ALPHA_1) alpha_ = value;
        else if (reg == gs_reg::TEST_1) test_ = value;
        else if (reg == gs_reg::ZBUF_1) zbuf_ = value;
    }
    return {};
}

}  // namespace

// Vertex k closes the triangle k - 2, k - 1, k, and its own flag decides whether that is drawn.
// Winding follows k and not the number of triangles drawn: five vertices with only vertex 3
// suppressed give {0, 1, 2} and {2, 3, 4}.
std::vector<std::array<std::uint16_t, 3>> GfxBatch::triangle_indices() const {
    std::vector<std::array<std::uint16_t, 3>> out;  // allocated only once a triangle is found
    for (std::size_t k = 2; k < vertices.size(); ++k) {
        const std::int32_t flag = vertices[k].flag;
        const bool draws = skinned != 0 ? (flag & 0x8000) == 0 : flag != -1;
        if (!draws) continue;
        if (out.empty()) out.reserve(vertices.size() - k);  // once, for every triangle left
        // A kick's vertex count comes from a 15-bit NLOOP, so the indices of its batches fit 16
        // bits.
        const auto a = static_cast<std::uint16_t>(k - 2), b = static_cast<std::uint16_t>(k - 1),
                   c = static_cast<std::uint16_t>(k);
        if (k % 2 == 0) out.push_back({a, b, c});
        else out.push_back({b, a, c});
    }
    return out;
}

FormatResult<Ps2Gfx> Ps2Gfx::parse(Bytes block) {
    Ps2Gfx out;
    GW_TRY(const auto head, read_u32_le(block, 4));
    if (head == NO_GRAPHICS) return out;
    const std::uint64_t h = clear_low2(head);
    std::uint32_t words[4];
    for (std::uint64_t k = 0; k < 4; ++k) {
        GW_TRY(words[k], read_u32_le(block, h + 4 * k));
    }
    const std::uint32_t n = words[0];
    const std::uint64_t table = clear_low2(words[1]);
    out.skin_info = words[2];
    out.extra = words[3];
    // Checked before the reservation below, so a damaged count cannot ask for a huge table.
    if (n > MAX_BOXES) return std::unexpected(invalid(fmt::format("PS2_GFX: {} boxes", n)));

    out.boxes.reserve(n);
    for (std::uint64_t i = 0; i < n; ++i) {
        const std::uint64_t at = table + BOX_SIZE * i;
        GfxBox box;
        for (std::uint64_t k = 0; k < 6; ++k) {
            GW_TRY(box.bounds[k], read_f32_le(block, at + 4 * k));
        }
        std::uint32_t w[8];
        for (std::uint64_t k = 0; k < 8; ++k) {
            GW_TRY(w[k], read_u32_le(block, at + 24 + 4 * k));
        }
        box.tag_a = w[0];
        box.tag_b = w[1];
        box.chain = w[2];  // kept as stored; 0 means no chain
        for (int k = 0; k < 5; ++k) box.aux[k] = w[3 + k];
        out.boxes.push_back(box);
    }

    const bool skinned = out.skin_info != 0;
    const std::uint64_t skin_at = clear_low2(out.skin_info);
    std::uint32_t skin_base = 0;
    if (skinned) {
        // The first word of the skin info is the base that skin REF distances count from. Without
        // skin info it stays 0 and is not used, since run rejects such REFs.
        GW_TRY(const auto base, read_u32_le(block, skin_at));
        skin_base = clear_low2(base);
    }

    Budget budget;
    for (std::size_t i = 0; i < out.boxes.size(); ++i) {
        if (out.boxes[i].chain == 0) continue;
        ChainWalker walker(block, skinned, skin_base, budget);
        // One failing chain fails the whole block; packets of earlier boxes are not returned.
        if (auto r = walker.run(clear_low2(out.boxes[i].chain)); !r) {
            if (walker.over_budget()) return std::unexpected(std::move(r).error());
            return std::unexpected(std::move(r).error().with_context(fmt::format("box {}: ", i)));
        }
        GfxPacket packet = walker.take_packet();
        // Boxes without a chain produce no packet, so a packet's position can differ from its box
        // index.
        packet.box = i;
        out.packets.push_back(std::move(packet));
    }

    if (skinned) {
        GW_TRY(const auto list, read_u32_le(block, skin_at + 12));
        const std::uint64_t at = clear_low2(list);
        // The bytes 5, 2, 0xFF give a list of two, as the end mark is not stored. A list with no
        // mark stops at 256 bytes without an error, but one that runs off the block fails.
        for (std::size_t k = 0; k < MAX_SKIN_BYTES; ++k) {
            GW_TRY(const auto b, read_u8(block, at + k));
            if (b == 0xFF) break;
            out.skin_bytes.push_back(b);
        }
    }
    return out;
}

}  // namespace gw

/*
 * Converts both ways between a fuzz frame, a flat run of bytes, and an ELF executable.
 * exe_from_frame decodes a frame into segments and symbols for ElfBuilder, and frame_from_exe
 * opens a built executable and encodes it as a frame. The two must agree on field order, and both
 * need the same names in the same order, because a frame stores symbol values without their names.
 * frame_symbols supplies such a list for a target and selector.
 */
#include "support/exe/exe_frame.hpp"

#include <algorithm>
#include <stdexcept>

#include "formats/exe/executable.hpp"
#include "support/exe/elf_builder.hpp"
#include "support/exe/exe_table_bytes.hpp"
#include "support/exe/hud_builder.hpp"

namespace gw::test {
namespace {

// Reads header words; past the end of the input they are zero.
struct FrameReader {
    // The position keeps advancing past the end of the input, so a word cut short still gets its
    // missing high bytes as zero: 34 12 and then the end reads as 0x1234. The position can
    // therefore exceed the input size, and users must clamp it before using it as an offset.
    Bytes in;
    std::size_t at = 0;
    std::uint8_t u8() { return at < in.size() ? in[at++] : (at++, std::uint8_t{0}); }
    std::uint32_t u32() {
        std::uint32_t v = 0;
        for (int k = 0; k < 4; ++k) v |= std::uint32_t{u8()} << (8 * k);
        return v;
    }
};

void put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int k = 0; k < 4; ++k) out.push_back(static_cast<std::uint8_t>(v >> (8 * k)));
}

}  // namespace

std::vector<std::uint8_t> exe_from_frame(Bytes frame, std::span<const std::string_view> names) {
    FrameReader r{frame};
    r.u8();  // the selector, read by the target
    // A count byte of 7 gives 7 % 5 = 2 segments, and 5 gives none, so every byte value is
    // accepted.
    const std::size_t count = r.u8() % (MAX_FRAME_SEGMENTS + 1);
    struct Segment {
        std::uint32_t vaddr, filesz, tail;
    };
    std::vector<Segment> segments;
    for (std::size_t i = 0; i < count; ++i) {
        // Declarators in one declaration are evaluated left to right, which the stream order
        // relies on; reads placed in function arguments would have no fixed order.
        const std::uint32_t vaddr = r.u32(), filesz = r.u32(), tail = r.u32();
        segments.push_back({vaddr, filesz, std::min(tail, MAX_FRAME_TAIL)});
    }
    ElfBuilder b;
    for (std::string_view name : names) {
        // The pair is consumed even when the symbol is left out, so the following pairs and the
        // file bytes keep their places.
        const std::uint32_t value = r.u32(), size = r.u32();
        if (value != 0 || size != 0) b.add_symbol(std::string(name), value, size);
    }
    // Without this clamp a truncated header would make frame.size() - at wrap around and the
    // iterators run past the end.
    std::size_t at = std::min(r.at, frame.size());
    for (const Segment& s : segments) {
        // A segment that asks for 0x100 bytes when 0x40 remain gets 0x40, and the ones after it
        // get none.
        const std::size_t len = std::min<std::size_t>(s.filesz, frame.size() - at);
        std::vector<std::uint8_t> bytes(frame.begin() + static_cast<std::ptrdiff_t>(at),
                                        frame.begin() + static_cast<std::ptrdiff_t>(at + len));
        at += len;
        // The memory size is built from the cut length, so a huge declared file size does not turn
        // into a huge zero-filled tail.
        b.add_load(s.vaddr, std::move(bytes), static_cast<std::uint32_t>(len) + s.tail);
    }
    return b.build().bytes;
}

std::vector<std::uint8_t> frame_from_exe(std::uint8_t selector, Bytes elf, std::span<const std::string_view> names) {
    auto exe = Executable::open(elf);
    if (!exe) throw std::logic_error("frame_from_exe: " + exe.error().message());
    // The reader takes the count modulo 5, so five segments would come back as none.
    if (exe->segments().size() > MAX_FRAME_SEGMENTS) throw std::logic_error("frame_from_exe: too many segments");
    std::vector<std::uint8_t> out{selector, static_cast<std::uint8_t>(exe->segments().size())};
    for (const LoadSegment& s : exe->segments()) {
        const auto filesz = static_cast<std::uint32_t>(s.bytes.size());
        put32(out, s.vaddr);
        put32(out, filesz);
        // The comparison comes first because the unsigned subtraction would wrap if memsz were
        // below the file size.
        put32(out, s.memsz > filesz ? std::min(s.memsz - filesz, MAX_FRAME_TAIL) : 0);
    }
    for (std::string_view name : names) {
        // An absent symbol is encoded as 0 and 0, which exe_from_frame leaves out again.
        const SymbolValue v = exe->find_symbol(name).value_or(SymbolValue{});
        put32(out, v.value);
        put32(out, v.size);
    }
    for (const LoadSegment& s : exe->segments()) out.insert(out.end(), s.bytes.begin(), s.bytes.end());
    return out;
}

// These counts must match the cases in frame_symbols, which uses them as a divisor; none may be
// zero.
std::size_t frame_reader_count(FrameTarget target) {
    switch (target) {
        case FrameTarget::ExeTables: return 5;
        case FrameTarget::Drone: return 3;
        case FrameTarget::Weapon: return 2;
        case FrameTarget::Sfx: return 4;
        case FrameTarget::MpAnim: return 1;
        case FrameTarget::Hud: return 1;
    }
    return 1;
}

std::vector<std::string_view> frame_symbols(FrameTarget target, std::uint8_t selector) {
    // For ExeTables, selector 7 gives 7 % 5 = 2, the map tables.
    const std::size_t reader = selector % frame_reader_count(target);
    switch (target) {
        case FrameTarget::ExeTables:
            switch (reader) {
                case 0: return {TUNING_SYMBOL_NAMES.begin(), TUNING_SYMBOL_NAMES.end()};
                case 1: return {"HumanCollisionBones", "AstronautCollisionBones"};
                case 2: return {"MapMusic", "MapDroneData"};
                case 3: return {"MP_skins", "memset", "_gp"};
                default: return {"FileList"};
            }
        case FrameTarget::Drone:
            switch (reader) {
                // Two routine names, so that type settings can name their initialisation routine.
                case 0: return {"bitDescs", "bitMasks", "DroneTypeSettings", "Guard_Init__Fv", "Captain_Init"};
                case 1: return {"DroneAnimStates", "Drone_AnimInfo", "Drone_AnimTables"};
                default: return {"Drone_SfxInfo"};
            }
        case FrameTarget::Weapon:
            if (reader == 0) return {"_GLOBAL_$I$weapon_data", "weapon_data", "ammo_data", "memset", "_gp"};
            return {"ammo_data"};
        case FrameTarget::Sfx:
            switch (reader) {
                case 0: return {"EffectInfo", "ammo_data"};
                case 3: return {"Snd2Lbl"};
                // Readers 1 and 2 share this table.
                default: return {"SFXOutputData"};
            }
        case FrameTarget::MpAnim: return {"memset", "_gp"};
        case FrameTarget::Hud: {
            std::vector<std::string_view> names;
            for (const std::string& n : hud_symbol_names()) names.push_back(n);
            return names;
        }
    }
    return {};
}

}  // namespace gw::test

// The input framing of the fuzz targets that read tables from the game
// executable: the fuzzer's bytes become the segments and symbol values of a
// fixed executable, which ElfBuilder writes around them. The headers stay
// valid, so the mutations land in the tables themselves.
//
//   byte 0        selector: which reader of the target runs
//   byte 1        number of PT_LOAD segments, modulo 5
//   per segment   u32 virtual address, u32 file size, u32 zero-filled tail (at most MAX_FRAME_TAIL)
//   per symbol    u32 value, u32 size, for the reader's names in order; 0 and 0 leave the symbol out
//   rest          the segments' file bytes, one after another (a segment is cut where the input ends)
//
// Every number is little-endian; header bytes past the end of the input read as zero.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/buf.hpp"

namespace gw::test {

inline constexpr std::uint32_t MAX_FRAME_TAIL = 256 * 1024;
inline constexpr std::size_t MAX_FRAME_SEGMENTS = 4;

// The executable a frame describes.
std::vector<std::uint8_t> exe_from_frame(Bytes frame, std::span<const std::string_view> names);
// The frame of an executable made by the builders: its PT_LOAD segments and the named symbols.
std::vector<std::uint8_t> frame_from_exe(std::uint8_t selector, Bytes elf, std::span<const std::string_view> names);

// The symbols each fuzzed reader looks up, by target and selector (taken modulo the reader count).
enum class FrameTarget { ExeTables, Drone, Weapon, Sfx, MpAnim, Hud };
std::size_t frame_reader_count(FrameTarget target);
std::vector<std::string_view> frame_symbols(FrameTarget target, std::uint8_t selector);

}  // namespace gw::test

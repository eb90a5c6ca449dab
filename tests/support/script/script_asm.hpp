// Writes cut-scene scripts: one call per opcode of the stream byte code, keys
// of 48 bytes and the script header, so a test states its program instead of
// hex bytes. The bytes read back with the level reader's script parser.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <vector>

#include "formats/level/nis.hpp"

namespace gw::test {

// One stream's code.
class ScriptAsm {
public:
    ScriptAsm& end(std::uint16_t frame);            // 4
    ScriptAsm& wait(std::uint16_t frame);           // 5
    ScriptAsm& mark_end(std::uint16_t unused = 0);  // 6
    // 7; `parts_count` overrides the count byte (a list that runs past the code).
    ScriptAsm& actor(std::uint32_t id, std::uint8_t type, std::vector<std::uint32_t> parts = {},
                     std::optional<std::uint8_t> parent = {}, bool spline = false,
                     std::optional<std::uint8_t> parts_count = {});
    ScriptAsm& release_actor();                                                              // 9
    ScriptAsm& anim(std::uint32_t object, std::uint32_t value, std::uint32_t start_frame);   // 10
    ScriptAsm& release_anim();                                                               // 12
    ScriptAsm& camera(std::uint16_t first_key, std::uint16_t key_end, bool spline = false);  // 13
    ScriptAsm& camera_end();                                                                 // 15
    ScriptAsm& command(std::uint8_t command, std::vector<std::uint32_t> params = {},
                       std::optional<std::uint8_t> params_count = {});  // 18
    ScriptAsm& fade(float frames);                                      // 19
    ScriptAsm& rect(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1, std::uint16_t flags,
                    std::uint32_t value);                                                                    // 20
    ScriptAsm& release_rect();                                                                               // 21
    ScriptAsm& sound(std::uint32_t id, std::uint8_t detached = 0, std::optional<std::uint8_t> target = {});  // 22
    ScriptAsm& stop_sounds();                                                                                // 23
    ScriptAsm& point(std::uint8_t value, std::optional<std::uint8_t> parent = {});                           // 24
    ScriptAsm& release_point();                                                                              // 26
    ScriptAsm& nested(std::uint32_t script, std::optional<std::uint8_t> parent = {});                        // 27
    ScriptAsm& release_nested();                                                                             // 29
    ScriptAsm& line(std::uint32_t id, std::uint16_t frames);                                                 // 30
    ScriptAsm& op(std::uint8_t opcode);  // a one-byte instruction
    ScriptAsm& raw(std::initializer_list<std::uint8_t> bytes);

    const std::vector<std::uint8_t>& bytes() const { return code_; }
    std::size_t size() const { return code_.size(); }

private:
    ScriptAsm& u8(std::uint8_t v);
    ScriptAsm& u16(std::uint16_t v);
    ScriptAsm& u32(std::uint32_t v);
    std::vector<std::uint8_t> code_;
};

// A key of a track: position, rotation (x, y, z, w), value A, value B (or the
// colour bytes of a point entity) and its frame.
struct ScriptKey {
    std::array<float, 3> position{};
    std::array<float, 4> rotation{0, 0, 0, 1};
    float a = 1.0f;
    float b = 0.0f;
    std::optional<std::array<std::uint8_t, 4>> colour;  // written in place of b
    float frame = 0.0f;
    std::array<std::uint8_t, 48> bytes() const;
};

struct ScriptStreamSpec {
    std::uint16_t first_key = 0;
    std::uint16_t last_key = 0;
    std::vector<std::uint8_t> code;
};

struct ScriptFile {
    std::uint16_t magic = 0x1C;
    std::uint16_t auto_fade = 0;
    std::uint16_t loop_start = 0;
    std::uint16_t length = 0;
    std::vector<ScriptStreamSpec> streams;
    std::vector<ScriptKey> keys;
    std::vector<std::uint8_t> bytes() const;
    // The bytes read back by the level reader; throws on a damaged file.
    NisScript parse(std::uint32_t id) const;
};

}  // namespace gw::test

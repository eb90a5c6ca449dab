/*
 * Emits cut-scene byte code and whole script files, low byte first. The opcode methods append an
 * opcode byte, operands and usually a closing zero byte, all through u8, and return the object so
 * that calls chain. ScriptFile joins finished streams and keys under one header, and its parse()
 * feeds those same bytes to NisScript.
 */
#include "support/script/script_asm.hpp"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "support/le_writer.hpp"

namespace gw::test {

ScriptAsm& ScriptAsm::u8(std::uint8_t v) {
    code_.push_back(v);
    return *this;
}
ScriptAsm& ScriptAsm::u16(std::uint16_t v) {
    // Low byte first: 0x1234 goes out as 34 12. u32 splits into halves in the same order.
    return u8(static_cast<std::uint8_t>(v)).u8(static_cast<std::uint8_t>(v >> 8));
}
ScriptAsm& ScriptAsm::u32(std::uint32_t v) {
    return u16(static_cast<std::uint16_t>(v)).u16(static_cast<std::uint16_t>(v >> 16));
}

ScriptAsm& ScriptAsm::end(std::uint16_t frame) { return u8(4).u16(frame).u8(0); }
ScriptAsm& ScriptAsm::wait(std::uint16_t frame) { return u8(5).u16(frame).u8(0); }
ScriptAsm& ScriptAsm::mark_end(std::uint16_t unused) { return u8(6).u16(unused).u8(0); }
ScriptAsm& ScriptAsm::actor(std::uint32_t id, std::uint8_t type, std::vector<std::uint32_t> parts,
                            std::optional<std::uint8_t> parent, bool spline, std::optional<std::uint8_t> parts_count) {
    // A missing parent still takes its byte, so the operands behind it do not move: none is 0 0,
    // while parent 0 is 1 0.
    u8(7).u32(id).u8(parent ? 1 : 0).u8(parent.value_or(0)).u8(spline ? 1 : 0).u8(type);
    u8(parts_count.value_or(static_cast<std::uint8_t>(parts.size())));
    for (const std::uint32_t p : parts) u32(p);
    // Any overridden count drops the closing zero, even one that matches the list. A count of 5
    // with two parts leaves the code ending after the second part.
    return parts_count ? *this : u8(0);
}
ScriptAsm& ScriptAsm::release_actor() { return u8(9).u8(0); }
ScriptAsm& ScriptAsm::anim(std::uint32_t object, std::uint32_t value, std::uint32_t start_frame) {
    return u8(10).u32(object).u32(value).u32(start_frame).u8(0);
}
ScriptAsm& ScriptAsm::release_anim() { return u8(12).u8(0); }
ScriptAsm& ScriptAsm::camera(std::uint16_t first_key, std::uint16_t key_end, bool spline) {
    return u8(13).u8(spline ? 1 : 0).u16(first_key).u16(key_end).u8(0);
}
ScriptAsm& ScriptAsm::camera_end() { return u8(15).u8(0); }
ScriptAsm& ScriptAsm::command(std::uint8_t command, std::vector<std::uint32_t> params,
                              std::optional<std::uint8_t> params_count) {
    u8(18).u8(params_count.value_or(static_cast<std::uint8_t>(params.size()))).u8(command);
    for (const std::uint32_t p : params) u32(p);
    // Ends like actor(): the closing zero is written only when the count comes from the list
    // itself.
    return params_count ? *this : u8(0);
}
// The float's bit pattern is stored, not a rounded number: 1.0f becomes 00 00 80 3F.
ScriptAsm& ScriptAsm::fade(float frames) { return u8(19).u32(std::bit_cast<std::uint32_t>(frames)).u8(0); }
ScriptAsm& ScriptAsm::rect(std::uint16_t x0, std::uint16_t y0, std::uint16_t x1, std::uint16_t y1, std::uint16_t flags,
                           std::uint32_t value) {
    return u8(20).u16(x0).u16(y0).u16(x1).u16(y1).u16(flags).u32(value).u8(0);
}
ScriptAsm& ScriptAsm::release_rect() { return u8(21).u8(0); }
ScriptAsm& ScriptAsm::sound(std::uint32_t id, std::uint8_t detached, std::optional<std::uint8_t> target) {
    return u8(22).u32(id).u8(detached).u8(target ? 1 : 0).u8(target.value_or(0)).u8(0);
}
ScriptAsm& ScriptAsm::stop_sounds() { return u8(23).u8(0); }
ScriptAsm& ScriptAsm::point(std::uint8_t value, std::optional<std::uint8_t> parent) {
    return u8(24).u8(parent ? 1 : 0).u8(parent.value_or(0)).u8(value).u8(0);
}
ScriptAsm& ScriptAsm::release_point() { return u8(26).u8(0); }
ScriptAsm& ScriptAsm::nested(std::uint32_t script, std::optional<std::uint8_t> parent) {
    return u8(27).u32(script).u8(parent ? 1 : 0).u8(parent.value_or(0)).u8(0);
}
ScriptAsm& ScriptAsm::release_nested() { return u8(29).u8(0); }
ScriptAsm& ScriptAsm::line(std::uint32_t id, std::uint16_t frames) { return u8(30).u32(id).u16(frames).u8(0); }
ScriptAsm& ScriptAsm::op(std::uint8_t opcode) { return u8(opcode); }
ScriptAsm& ScriptAsm::raw(std::initializer_list<std::uint8_t> bytes) {
    code_.insert(code_.end(), bytes.begin(), bytes.end());
    return *this;
}

// The fields add up to 48 bytes: position 12, zero 4, rotation 16, a 4, colour or b 4, zero 4,
// frame 4. The copy at the end is bounded by the writer and not by the array, so a change here
// must keep that total.
std::array<std::uint8_t, 48> ScriptKey::bytes() const {
    LeWriter w;
    for (const float v : position) w.f32(v);
    w.u32(0);
    for (const float v : rotation) w.f32(v);
    w.f32(a);
    if (colour)
        for (const std::uint8_t c : *colour) w.u8(c);
    else
        w.f32(b);
    w.u32(0);
    w.f32(frame);
    std::array<std::uint8_t, 48> out{};
    std::copy(w.bytes.begin(), w.bytes.end(), out.begin());
    return out;
}

std::vector<std::uint8_t> ScriptFile::bytes() const {
    LeWriter w;
    // The stream count sits between auto_fade and loop_start, unlike the order of the struct's
    // members.
    w.u16(magic).u16(auto_fade).u16(static_cast<std::uint16_t>(streams.size())).u16(loop_start).u16(length);
    for (const ScriptStreamSpec& s : streams) {
        // The stored size is the code's length plus 4: 10 bytes of code are stored as 14.
        w.u16(s.first_key).u16(s.last_key).u32(static_cast<std::uint32_t>(s.code.size() + 4));
        w.raw(s.code);
    }
    w.u32(static_cast<std::uint32_t>(keys.size())).u32(0);
    for (const ScriptKey& k : keys) w.raw(k.bytes());
    return w.bytes;
}

NisScript ScriptFile::parse(std::uint32_t id) const {
    const std::vector<std::uint8_t> b = bytes();
    auto parsed = NisScript::parse(id, b);
    if (!parsed) throw std::runtime_error(parsed.error().message());
    return std::move(*parsed);
}

}  // namespace gw::test

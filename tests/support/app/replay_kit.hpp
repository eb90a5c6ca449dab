// Replay files for the tests: a header with every field set, and a byte
// writer of version-1 and version-3 files that follows the file layout as
// written down (magic, version, flags, texts, start state, the options byte
// of version 3, the count, 22- or 21-byte records), independent of the
// program's encoder. Also an entry save writer in the same spirit.
//
//   test::ReplayFile f;  f.header = test::full_replay_header(3);
//   const std::vector<std::uint8_t> v1 = f.bytes(1);
#pragma once

#include <bit>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/reports/entry_save.hpp"
#include "app/reports/replay.hpp"
#include "support/le_writer.hpp"

namespace gw::test {

// A record whose every field differs from its neighbours' and from the default.
inline app::ReplayTick sample_replay_tick(std::uint32_t i) {
    app::ReplayTick t;
    t.forward = 0.25f * static_cast<float>(i % 5) - 0.5f;
    t.strafe = -0.125f * static_cast<float>(i % 3);
    t.turn = 0.01f * static_cast<float>(i);
    t.look = -0.02f * static_cast<float>(i % 7);
    t.switch_weapon = i % 4 == 0 ? std::uint16_t{0xFFFF} : static_cast<std::uint16_t>(i % 40);
    t.step_a = static_cast<std::uint8_t>(i % 3 == 1 ? 0xFF : i % 3);
    t.step_b = static_cast<std::uint8_t>(i % 2);
    t.dpad = static_cast<std::uint8_t>(i % 16);
    t.button0 = (i & 1) != 0;
    t.button1 = (i & 2) != 0;
    t.button2 = (i & 4) != 0;
    t.button3 = (i & 8) != 0;
    t.arg_a = (i & 16) != 0;
    t.arg_b = (i & 32) != 0;
    t.use_press = (i & 64) != 0;
    t.flag_x = (i % 5) == 0;
    t.flag_y = (i % 7) == 0;
    return t;
}

// A header with a scenario, options and `ticks` sample records.
inline app::ReplayHeader full_replay_header(std::uint32_t ticks) {
    app::ReplayHeader h;
    h.flags = 3;
    h.level = "07000001.bin";
    h.scenario = "walk";
    h.build_id = std::string(40, 'a');
    h.rng_a = 0x12345678;
    h.rng_b = 0x9ABCDEF0;
    h.player_pos = {8.0f, 1.0f, -0.5f};
    h.yaw = 1.5707964f;
    h.pitch = -0.25f;
    h.weapon = 2;
    h.clip = 12;
    h.spare = 36;
    h.options = app::ReplayOptions{true, false, true, true};
    for (std::uint32_t i = 0; i < ticks; ++i) h.ticks.push_back(sample_replay_tick(i));
    return h;
}

// The file as the layout describes it, for version 1 or 3.
struct ReplayFile {
    app::ReplayHeader header;
    std::optional<std::uint32_t> count;  // the record count written, when it must lie

    std::vector<std::uint8_t> bytes(std::uint16_t version = 3) const {
        LeWriter w;
        w.text("GWREPLAY").u16(version).u16(header.flags);
        const auto text = [&w](const std::string& s) { w.u8(static_cast<std::uint8_t>(s.size())).text(s); };
        text(header.level);
        if (header.scenario) text(*header.scenario);
        text(header.build_id);
        w.u32(header.rng_a).u32(header.rng_b);
        for (const float v : header.player_pos) w.f32(v);
        w.f32(header.yaw).f32(header.pitch).u8(header.weapon).u32(header.clip).u32(header.spare);
        if (version == 3) {
            const app::ReplayOptions o = header.options.value_or(app::ReplayOptions{});
            w.u8(static_cast<std::uint8_t>((o.option0 ? 1 : 0) | (o.option1 ? 2 : 0) | (o.option2 ? 4 : 0) |
                                           (o.option3 ? 8 : 0)));
        }
        w.u32(count.value_or(static_cast<std::uint32_t>(header.ticks.size())));
        for (const app::ReplayTick& t : header.ticks) {
            w.f32(t.forward).f32(t.strafe).f32(t.turn).f32(t.look).u8(t.step_a).u8(t.step_b).u16(t.switch_weapon);
            w.u8(static_cast<std::uint8_t>((t.button0 ? 1 : 0) | (t.button1 ? 2 : 0) | (t.button2 ? 4 : 0) |
                                           (t.button3 ? 8 : 0) | (t.arg_a ? 16 : 0) | (t.arg_b ? 32 : 0) |
                                           (t.use_press ? 64 : 0) | (t.skip_cutscene ? 128 : 0)));
            if (version == 3)
                w.u8(static_cast<std::uint8_t>(t.dpad | (t.flag_x ? 16 : 0) | (t.flag_y ? 32 : 0)));
        }
        return w.bytes;
    }
};

// An entry save with every list and group filled; the two tables hold
// `table` entries.
inline app::EntrySave full_entry_save(std::size_t table = 256) {
    app::EntrySave s;
    s.pair = {75.5f, 20.0f};
    s.flag_byte = 3;
    s.rounds_a = {1, 2, 300};
    s.rounds_b = {7, 0xFFFF};
    s.held_a = {true, false, true};
    s.held_b = {false, true};
    for (std::size_t i = 0; i < table; ++i) {
        s.table_bytes.push_back(static_cast<std::uint8_t>(i * 7));
        s.table_words.push_back(static_cast<std::uint32_t>(i * 0x01010101u));
    }
    s.block_a = app::EntrySaveBlockA{{1, 2, 3, 4, 5, 6}, {9, 8, 7}};
    app::EntrySaveBlockB b;
    for (std::size_t i = 0; i < b.words.size(); ++i) b.words[i] = static_cast<std::uint32_t>(100 + i);
    b.value = -2.5f;
    for (std::size_t i = 0; i < b.halves.size(); ++i) b.halves[i] = static_cast<std::uint16_t>(500 + i);
    s.block_b = b;
    s.last_word = 0xCAFEF00D;
    s.block_c = std::array<app::EntrySaveBlockCEntry, 4>{{{1.0f, 1, 2}, {2.0f, 3, 4}, {3.0f, 5, 6}, {4.0f, 7, 8}}};
    return s;
}

// "entry.sav" as its layout describes it. Version 1 stops after the first
// group; `presence_a` is the byte written before the first group.
struct EntrySaveFile {
    app::EntrySave save;
    std::uint16_t version = 4;
    std::uint8_t presence_a = 1;

    std::vector<std::uint8_t> bytes() const {
        LeWriter w;
        w.text("GWES").u16(version).f32(save.pair[0]).f32(save.pair[1]).u8(save.flag_byte);
        w.u32(static_cast<std::uint32_t>(save.rounds_a.size()));
        for (const std::uint16_t v : save.rounds_a) w.u16(v);
        w.u32(static_cast<std::uint32_t>(save.rounds_b.size()));
        for (const std::uint16_t v : save.rounds_b) w.u16(v);
        w.u32(static_cast<std::uint32_t>(save.held_a.size()));
        for (const bool v : save.held_a) w.u8(v ? 1 : 0);
        w.u32(static_cast<std::uint32_t>(save.held_b.size()));
        for (const bool v : save.held_b) w.u8(v ? 1 : 0);
        w.u32(static_cast<std::uint32_t>(save.table_bytes.size())).raw(save.table_bytes);
        w.u32(static_cast<std::uint32_t>(save.table_words.size()));
        for (const std::uint32_t v : save.table_words) w.u32(v);
        if (save.block_a && presence_a == 1) {
            w.u8(1);
            for (const std::uint32_t v : save.block_a->words) w.u32(v);
            w.u32(static_cast<std::uint32_t>(save.block_a->list.size()));
            for (const std::uint32_t v : save.block_a->list) w.u32(v);
        } else {
            w.u8(save.block_a ? presence_a : 0);
        }
        if (version == 1) return w.bytes;
        w.u8(save.block_b ? 1 : 0);
        if (save.block_b) {
            for (const std::uint32_t v : save.block_b->words) w.u32(v);
            w.f32(save.block_b->value);
            for (const std::uint16_t v : save.block_b->halves) w.u16(v);
        }
        w.u32(save.last_word);
        w.u8(save.block_c ? 1 : 0);
        if (save.block_c)
            for (const app::EntrySaveBlockCEntry& e : *save.block_c) w.f32(e.value).u8(e.first).u8(e.second);
        return w.bytes;
    }
};

}  // namespace gw::test

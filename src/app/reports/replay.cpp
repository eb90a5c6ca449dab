/*
 * Carries a run of the simulation to replay bytes and back, and plays it again to check it. To
 * record, start_recording fills a header from the simulation as it stands, and write_replay_file
 * encodes that header with its tick list in one go. To read, open_replay loads the file and
 * read_replay parses it; the ticks then come out one by one through ReplayPlayback::take, or
 * check_replay_start steps them all and returns a trace. The byte layout lives in encode_replay,
 * read_replay and tick_at together with the size constants, so a change to one of them needs the
 * others.
 */
#include "app/reports/replay.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <utility>

#include <fmt/core.h>

#include "app/load/loaded_level.hpp"
#include "app/reports/build_info.hpp"
#include "core/buf.hpp"
#include "core/text.hpp"
#include "game/sim/sim.hpp"
#include "net/wire.hpp"
#include "platform/file.hpp"

namespace gw::app {

namespace {

using net::put_u16;
using net::put_u32;
using net::put_u8;
using net::put_f32;

// The bytes the start state takes after the build id, without and with the
// options byte, up to the record count.
constexpr std::uint64_t START_STATE_V1 = 37;
// The 37 bytes are two rng words (8), the position (12), yaw and pitch (8), the weapon (1) and
// clip and spare (8); version 3 adds one options byte. A field added to the start state must be
// counted here, because read_replay dereferences its reads on the strength of this sum.
constexpr std::uint64_t START_STATE_V3 = 38;
constexpr std::uint16_t MAX_VERSION = REPLAY_VERSION;
// The length prefix of a text is a single byte, so 255 is the longest it can state.
constexpr std::size_t MAX_TEXT = 255;
constexpr std::uint16_t SWITCH_ABSENT_FROM = 0x8000;
// The six buttons of the step's input follow the weapon request and its id.
constexpr std::size_t FIRST_BUTTON = 2;
// By position: jump, crouch, the third, the aim pair (both from one record
// bit) and the trigger (from the step's first flag).
constexpr std::size_t BUTTON_AIM = FIRST_BUTTON + 3, BUTTON_AIM_TOO = FIRST_BUTTON + 4, BUTTON_LAST = FIRST_BUTTON + 5;

// Writes the length byte, then the text. A text of 300 bytes is stored as 255 and its first 255
// bytes; the cut can fall inside a UTF-8 character, and read_replay_text then turns the broken end
// into U+FFFD.
void put_text(std::vector<std::uint8_t>& out, std::string_view text) {
    const std::size_t n = std::min(text.size(), MAX_TEXT);
    put_u8(out, static_cast<std::uint8_t>(n));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(n));
}

// Callers pass positions 0 to 7; a higher one would be lost in the cast to a byte.
std::uint8_t bit(bool on, unsigned at) { return static_cast<std::uint8_t>(on ? 1u << at : 0u); }

Error replay_truncated() { return Error(std::string(REPLAY_TRUNCATED)); }

// A cursor over the file: every read checks what is left first.
struct Cursor {
    std::span<const std::uint8_t> bytes;
    std::uint64_t at = 0;

    // The comparison guards the unsigned subtraction, which would wrap to a huge count if the
    // cursor stood past the end.
    std::uint64_t left() const { return at <= bytes.size() ? bytes.size() - at : 0; }
    // Reads one little-endian value and moves the cursor by its size. On failure the cursor stays
    // where it was, and whatever the reader reported becomes the one truncation error.
    template <class T, class Read>
    std::expected<T, Error> take(Read read) {
        const FormatResult<T> value = read(bytes, at);
        if (!value) return std::unexpected(replay_truncated());
        at += sizeof(T);
        return *value;
    }
    std::expected<std::uint8_t, Error> u8() { return take<std::uint8_t>(read_u8); }
    std::expected<std::uint16_t, Error> u16() { return take<std::uint16_t>(read_u16_le); }
    std::expected<std::uint32_t, Error> u32() { return take<std::uint32_t>(read_u32_le); }
    std::expected<float, Error> f32() { return take<float>(read_f32_le); }
};

// One record from bytes known to hold it whole.
ReplayTick tick_at(const std::uint8_t* p, bool has_dpad_byte) {
    // Nothing here checks a length: the caller must have established that 21 bytes, or 22 with the
    // last byte, lie at p. The offsets mirror the stores in encode_replay: four floats at 0 to 15,
    // the step bytes at 16 and 17, the weapon at 18, the button bits at 20.
    ReplayTick t;
    t.forward = std::bit_cast<float>(le32(p));
    t.strafe = std::bit_cast<float>(le32(p + 4));
    t.turn = std::bit_cast<float>(le32(p + 8));
    t.look = std::bit_cast<float>(le32(p + 12));
    t.step_a = p[16];
    t.step_b = p[17];
    t.switch_weapon = le16(p + 18);
    const std::uint8_t b = p[20];
    t.button0 = (b & 0x01) != 0;
    t.button1 = (b & 0x02) != 0;
    t.button2 = (b & 0x04) != 0;
    t.button3 = (b & 0x08) != 0;
    t.arg_a = (b & 0x10) != 0;
    t.arg_b = (b & 0x20) != 0;
    t.use_press = (b & 0x40) != 0;
    t.skip_cutscene = (b & 0x80) != 0;
    // In a version 1 record offset 21 is already the first byte of the next record, or past the
    // end after the last one, so it is read for version 3 alone. A byte of 0x15 gives dpad 5 with
    // flag_x set and flag_y clear.
    if (has_dpad_byte) {
        const std::uint8_t d = p[21];
        t.dpad = d & 0x0F;
        t.flag_x = (d & 0x10) != 0;
        t.flag_y = (d & 0x20) != 0;
    }
    return t;
}

std::array<float, 3> position_of(const sim::Sim& sim) {
    // Without a body the position is the origin. The recorder and the start check both come
    // through here, so a run recorded without a body still matches its header.
    if (!sim.local_slot.body) return {};
    const Vec3 p = sim.local_slot.body->position;
    return {p.x, p.y, p.z};
}

std::string position_text(const std::array<float, 3>& p) { return fmt::format("[{}, {}, {}]", p[0], p[1], p[2]); }

// The most a start coordinate may stray from the header's before a replay is refused.
constexpr float START_SLACK = 0.001f;

}  // namespace

// Always writes version 3, so a header read from a version 1 file changes format when it is
// encoded again.
std::vector<std::uint8_t> encode_replay(const ReplayHeader& h) {
    std::vector<std::uint8_t> out;
    out.reserve(64 + h.level.size() + h.build_id.size() + h.ticks.size() * REPLAY_TICK_SIZE);
    out.insert(out.end(), REPLAY_MAGIC.begin(), REPLAY_MAGIC.end());
    put_u16(out, REPLAY_VERSION);
    put_u16(out, h.flags);
    put_text(out, h.level);
    // The reader learns from REPLAY_FLAG_SCENARIO whether this text follows, not from the bytes
    // themselves. The flag and the optional must therefore agree, or every later field is read
    // from the wrong place; start_recording derives both from the same argument.
    if (h.scenario) put_text(out, *h.scenario);
    put_text(out, h.build_id);
    put_u32(out, h.rng_a);
    put_u32(out, h.rng_b);
    for (const float v : h.player_pos) put_f32(out, v);
    put_f32(out, h.yaw);
    put_f32(out, h.pitch);
    put_u8(out, h.weapon);
    put_u32(out, h.clip);
    put_u32(out, h.spare);
    // Version 3 has no way to say that options are absent: a header without them is stored as four
    // cleared flags, and reads back with options present.
    const ReplayOptions o = h.options.value_or(ReplayOptions{});
    put_u8(out, static_cast<std::uint8_t>(bit(o.option0, 0) | bit(o.option1, 1) | bit(o.option2, 2) | bit(o.option3, 3)));
    put_u32(out, static_cast<std::uint32_t>(h.ticks.size()));
    // The records are stored into room made once: an hour of them is 4.75 MB.
    std::size_t at = out.size();
    // The new bytes are zeroed, then each record is stored at its offset. A field added to a
    // record needs a larger REPLAY_TICK_SIZE, or its store would run into the next record and, for
    // the last one, past the buffer.
    out.resize(at + h.ticks.size() * REPLAY_TICK_SIZE);
    for (const ReplayTick& t : h.ticks) {
        std::uint8_t* p = out.data() + at;
        net::store_u32(p, std::bit_cast<std::uint32_t>(t.forward));
        net::store_u32(p + 4, std::bit_cast<std::uint32_t>(t.strafe));
        net::store_u32(p + 8, std::bit_cast<std::uint32_t>(t.turn));
        net::store_u32(p + 12, std::bit_cast<std::uint32_t>(t.look));
        p[16] = t.step_a;
        p[17] = t.step_b;
        net::store_u16(p + 18, t.switch_weapon);
        p[20] = static_cast<std::uint8_t>(bit(t.button0, 0) | bit(t.button1, 1) | bit(t.button2, 2) | bit(t.button3, 3) |
                                          bit(t.arg_a, 4) | bit(t.arg_b, 5) | bit(t.use_press, 6) |
                                          bit(t.skip_cutscene, 7));
        p[21] = static_cast<std::uint8_t>((t.dpad & 0x0F) | bit(t.flag_x, 4) | bit(t.flag_y, 5));
        at += REPLAY_TICK_SIZE;
    }
    return out;
}

// A length byte of 5 moves the cursor by 6. The cursor moves after both reads have succeeded, so a
// failed call leaves it on the length byte.
std::expected<std::string, Error> read_replay_text(std::span<const std::uint8_t> bytes, std::uint64_t& cursor) {
    const FormatResult<std::uint8_t> n = read_u8(bytes, cursor);
    if (!n) return std::unexpected(replay_truncated());
    const FormatResult<Bytes> text = sub_slice(bytes, cursor + 1, *n, "replay text");
    if (!text) return std::unexpected(replay_truncated());
    cursor += 1 + std::uint64_t{*n};
    return utf8_lossy(*text);
}

std::expected<ReplayHeader, Error> read_replay(std::span<const std::uint8_t> bytes) {
    // The size has to be tested first, since std::equal takes its length from the magic alone and
    // would read past a shorter file.
    if (bytes.size() < REPLAY_MAGIC.size() ||
        !std::equal(REPLAY_MAGIC.begin(), REPLAY_MAGIC.end(), bytes.begin(),
                    [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; }))
        return std::unexpected(Error("not an GWREPLAY file (bad magic)"));
    Cursor c{bytes, REPLAY_MAGIC.size()};
    const auto version = c.u16();
    if (!version) return std::unexpected(version.error());
    // Versions 1 and 3 only: 3 added the options byte and the record's last byte.
    if ((*version & ~std::uint16_t{2}) != 1)
        return std::unexpected(Error(fmt::format("unsupported replay version {} (expected 1..={})", *version, MAX_VERSION)));
    const bool v3 = *version == 3;

    ReplayHeader h;
    const auto flags = c.u16();
    if (!flags) return std::unexpected(flags.error());
    h.flags = *flags;
    std::expected<std::string, Error> level = read_replay_text(bytes, c.at);
    if (!level) return std::unexpected(level.error());
    h.level = std::move(*level);
    // Must test the same bit at the same place as the writer: the scenario sits between the level
    // name and the build id.
    if ((h.flags & REPLAY_FLAG_SCENARIO) != 0) {
        std::expected<std::string, Error> scenario = read_replay_text(bytes, c.at);
        if (!scenario) return std::unexpected(scenario.error());
        h.scenario = std::move(*scenario);
    }
    std::expected<std::string, Error> build = read_replay_text(bytes, c.at);
    if (!build) return std::unexpected(build.error());
    h.build_id = std::move(*build);

    // The fixed-size start state is checked whole, then read field by field.
    if (c.left() < (v3 ? START_STATE_V3 : START_STATE_V1) + 4) return std::unexpected(replay_truncated());
    // The dereferences below rely on the size check above, which also covers the four bytes of the
    // record count. The order is that of encode_replay.
    h.rng_a = *c.u32();
    h.rng_b = *c.u32();
    for (float& v : h.player_pos) v = *c.f32();
    h.yaw = *c.f32();
    h.pitch = *c.f32();
    h.weapon = *c.u8();
    h.clip = *c.u32();
    h.spare = *c.u32();
    if (v3) {
        const std::uint8_t o = *c.u8();
        h.options = ReplayOptions{(o & 1) != 0, (o & 2) != 0, (o & 4) != 0, (o & 8) != 0};
    }
    const std::uint32_t count = *c.u32();
    // The count is checked against the bytes that are there before anything
    // is reserved: a damaged or hostile count cannot ask for gigabytes.
    const std::uint64_t size = v3 ? REPLAY_TICK_SIZE : REPLAY_TICK_SIZE_V1;
    // The product is taken in 64 bits. In 32 bits a count of 195,225,787 with 22-byte records
    // would wrap to 18, and the check below would let it through.
    const std::uint64_t need = std::uint64_t{count} * size;
    if (need > c.left())
        return std::unexpected(Error(fmt::format("replay truncated: {} records need {} bytes, {} left", count, need, c.left())));
    h.ticks.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        // The whole block of records was measured above, so tick_at can read through a bare
        // pointer. The stride is the size for the file's own version, 21 or 22 bytes.
        h.ticks.push_back(tick_at(bytes.data() + c.at, v3));
        c.at += size;
    }
    return h;
}

// Keeps what a record has room for. The second aim byte and the last button byte are not looked
// at, because tick_input_from rebuilds them from button3 and arg_a; an input where they differ
// from those does not come back the same.
ReplayTick replay_tick_from(const sim::TickInput& in, bool arg_a, bool arg_b, bool use_press) {
    ReplayTick t;
    t.forward = in.analog[0];
    t.strafe = in.analog[1];
    t.turn = in.analog[2];
    t.look = in.analog[3];
    // The 16 button bits are split into low and high byte: 0x1234 becomes step_a 0x34 and step_b
    // 0x12. Of the word, bits 8 to 11 are kept, so 0x0500 gives dpad 5.
    t.step_a = static_cast<std::uint8_t>(in.buttons);
    t.step_b = static_cast<std::uint8_t>(in.buttons >> 8);
    t.dpad = static_cast<std::uint8_t>((in.word >> 8) & 0x0F);
    const auto& b = in.button_bytes;
    // The id counts only while the request byte is set; otherwise it is replaced by the absent
    // value, so a leftover id is not replayed as a switch.
    t.switch_weapon = b[sim::TickInput::WEAPON_REQUEST] != 0 ? b[sim::TickInput::WEAPON_ID] : NO_WEAPON_SWITCH;
    t.button0 = b[FIRST_BUTTON] != 0;
    t.button1 = b[FIRST_BUTTON + 1] != 0;
    t.button2 = b[FIRST_BUTTON + 2] != 0;
    t.button3 = b[BUTTON_AIM] != 0;
    t.arg_a = arg_a;
    t.arg_b = arg_b;
    t.use_press = use_press;
    t.flag_x = in.tail[0] != 0;
    t.flag_y = in.tail[1] != 0;
    return t;
}

sim::TickInput tick_input_from(const ReplayTick& t) {
    sim::TickInput in;
    in.analog = {t.forward, t.strafe, t.turn, t.look};
    in.buttons = static_cast<std::uint16_t>(t.step_a | t.step_b << 8);
    in.word = static_cast<std::uint16_t>((t.dpad & 0x0F) << 8);
    auto& b = in.button_bytes;
    // For an absent switch both bytes keep their default. Otherwise the id is cut to its low byte,
    // as the input holds it.
    if (t.switch_weapon < SWITCH_ABSENT_FROM) {
        b[sim::TickInput::WEAPON_REQUEST] = 1;
        b[sim::TickInput::WEAPON_ID] = static_cast<std::uint8_t>(t.switch_weapon);
    }
    b[FIRST_BUTTON] = t.button0 ? 1 : 0;
    b[FIRST_BUTTON + 1] = t.button1 ? 1 : 0;
    b[FIRST_BUTTON + 2] = t.button2 ? 1 : 0;
    b[BUTTON_AIM] = t.button3 ? 1 : 0;
    // One record bit drives both aim bytes, so they are always equal in a replayed input.
    b[BUTTON_AIM_TOO] = t.button3 ? 1 : 0;
    b[BUTTON_LAST] = t.arg_a ? 1 : 0;
    in.tail = {static_cast<std::uint8_t>(t.flag_x ? 1 : 0), static_cast<std::uint8_t>(t.flag_y ? 1 : 0)};
    return in;
}

// The use press goes first although ReplayRecord declares it second; swapping the two would
// exchange the buttons on replay. The tick loop's record has no third flag, hence the false.
ReplayTick replay_tick_of(const ReplayRecord& r) { return replay_tick_from(r.input, r.e_press != 0, r.r_press != 0, false); }

// use_press has no place in a ReplayRecord and is dropped here; a caller that steps the simulation
// must pass it on from the tick, as check_replay_start does.
ReplayRecord replay_record_of(const ReplayTick& t) {
    ReplayRecord r;
    r.input = tick_input_from(t);
    r.e_press = t.arg_a ? 1 : 0;
    r.r_press = t.arg_b ? 1 : 0;
    return r;
}

// Each number is reduced to zero or not zero, so an option byte of 2 comes back from
// apply_replay_options as 1. The order pairs with that function and with the bit order in the
// file.
ReplayOptions replay_options_of(const LevelOptions& o) {
    return ReplayOptions{o.auto_aim != 0, o.bytes[0] != 0, o.flag, o.bytes[1] != 0};
}

void apply_replay_options(const ReplayOptions& flags, LevelOptions& o) {
    o.auto_aim = flags.option0 ? 1 : 0;
    o.bytes[0] = flags.option1 ? 1 : 0;
    o.flag = flags.option2;
    o.bytes[1] = flags.option3 ? 1 : 0;
}

std::expected<Replay, Error> Replay::start_recording(const LoadedLevel& level, const std::filesystem::path& path,
                                                     std::string_view level_name,
                                                     const std::optional<std::string>& scenario, bool dev,
                                                     const std::optional<ReplayOptions>& options) {
    if (!level.scene.sim) return std::unexpected(Error(std::string(NO_SIM_TO_RECORD)));
    const sim::Sim& sim = *level.scene.sim;
    Replay r;
    ReplayHeader& h = r.header;
    // The scenario bit and the scenario text come from the same optional, which keeps the flag and
    // the encoded layout in step.
    h.flags = static_cast<std::uint16_t>((dev ? REPLAY_FLAG_DEV : 0) | (scenario ? REPLAY_FLAG_SCENARIO : 0));
    h.level = std::string(level_name);
    h.scenario = scenario;
    put_start_state(h, sim);
    h.options = options;
    r.path = path;
    return r;
}

void put_start_state(ReplayHeader& h, const sim::Sim& sim) {
    h.build_id = std::string(BUILD_COMMIT);
    // Taken through the trace entry, so the header's start and the first entry of a later trace
    // read the same simulation fields. The entry's tick number is not kept in the header.
    const ReplayTraceEntry start = replay_trace_entry(sim);
    h.rng_a = start.rng_a;
    h.rng_b = start.rng_b;
    h.player_pos = start.player_pos;
    h.yaw = start.yaw;
    h.pitch = start.pitch;
    h.weapon = start.weapon;
    h.clip = start.clip;
    h.spare = start.spare;
}

std::optional<ReplayTick> ReplayPlayback::take() {
    // After the last record next stays at the size, so further calls keep returning none.
    if (next >= replay.header.ticks.size()) return std::nullopt;
    return replay.header.ticks[next++];
}

std::expected<void, Error> write_replay_file(const Replay& recorder) {
    const std::vector<std::uint8_t> bytes = encode_replay(recorder.header);
    if (const std::expected<void, IoError> written = platform::write_whole_file(recorder.path, bytes); !written)
        return std::unexpected(write_replay_error(recorder.path, written.error().text));
    const std::string line = fmt::format("[replay] wrote {} ({} ticks) to {}\n", recorder.header.level,
                                         recorder.header.ticks.size(), recorder.path.string());
    std::fwrite(line.data(), 1, line.size(), stderr);
    return {};
}

std::expected<Replay, Error> open_replay(const std::filesystem::path& path) {
    std::expected<platform::ReadFile, IoError> file = platform::ReadFile::open(path);
    if (!file) return std::unexpected(read_replay_error(path, file.error().text));
    const std::expected<std::uint64_t, IoError> size = file->size();
    if (!size) return std::unexpected(read_replay_error(path, size.error().text));
    // The buffer takes the size the file had when asked; read_exact_at must fill all of it.
    // Parsing then starts from a complete copy, and the file is not read again.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(*size));
    if (const std::expected<void, IoError> read = file->read_exact_at(0, bytes); !read)
        return std::unexpected(read_replay_error(path, read.error().text));
    std::expected<ReplayHeader, Error> header = read_replay(bytes);
    if (!header) return std::unexpected(header.error());
    return Replay{std::move(*header), path};
}

ReplayTraceEntry replay_trace_entry(const sim::Sim& sim) {
    ReplayTraceEntry e;
    e.player_pos = position_of(sim);
    // Yaw and pitch stay zero without a body, as the position does; the other fields are read
    // either way.
    if (sim.local_slot.body) {
        e.yaw = sim.local_slot.body->heading;
        e.pitch = sim.local_slot.body->pitch;
    }
    e.clip = sim.player.weapon.clip;
    e.spare = sim.player.weapon.reserve;
    e.rng_a = sim.drones.rng.a;
    e.rng_b = sim.drones.rng.b;
    e.tick = sim.drones.frame;
    e.weapon = sim.drones.player_weapon;
    return e;
}

std::expected<ReplayTrace, Error> check_replay_start(LoadedLevel& level, const ReplayHeader& header,
                                                     const std::function<void(const sim::Sim&)>& after_tick) {
    if (!level.scene.sim) return std::unexpected(Error(std::string(NO_SIM_IN_SCENE)));
    const sim::Sim& sim = *level.scene.sim;
    // The rng words must match exactly, while the position is allowed START_SLACK per coordinate.
    // Yaw, pitch, weapon, ammunition and build id are not compared.
    if (sim.drones.rng.a != header.rng_a || sim.drones.rng.b != header.rng_b)
        return std::unexpected(Error(fmt::format(
            "replay start mismatch: rng ({:#x},{:#x}) vs header ({:#x},{:#x}) \u2014 non-deterministic load",
            sim.drones.rng.a, sim.drones.rng.b, header.rng_a, header.rng_b)));
    const std::array<float, 3> at = position_of(sim);
    for (std::size_t i = 0; i < at.size(); ++i)
        // NaN in the header fails too: the comparison is written so that it does.
        if (!(std::fabs(at[i] - header.player_pos[i]) <= START_SLACK))
            return std::unexpected(Error(fmt::format("replay start mismatch: player {} vs header {}",
                                                     position_text(at), position_text(header.player_pos))));
    // Applied after both checks, so a refused replay leaves the level's options alone, and before
    // the first step, so that each step runs under them. A version 1 replay has none and runs with
    // the level's own.
    if (header.options) apply_replay_options(*header.options, level.options);

    ReplayTrace trace;
    trace.reserve(header.ticks.size() + 1);
    // Entry 0 is the state before any step, so entry i + 1 belongs to ticks[i]; three ticks give
    // four entries.
    trace.push_back(replay_trace_entry(sim));
    for (const ReplayTick& t : header.ticks) {
        // No simulation field takes a cut-scene skip before a step; the
        // recorders of this program never set the bit.
        ReplayRecord r = replay_record_of(t);
        level.scene.step(r.input, r.e_press, r.r_press, t.use_press ? 1 : 0);
        const sim::Sim& after = *level.scene.sim;
        trace.push_back(replay_trace_entry(after));
        if (after_tick) after_tick(after);
    }
    return trace;
}

}  // namespace gw::app

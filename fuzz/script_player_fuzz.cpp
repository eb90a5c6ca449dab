// The script player on arbitrary scripts: the bytes are read as a script, and
// three players of it (the second looping, the third skipped) run up to 10 ticks on
// a table world. Traps on a tick of more passes than its limit, on a bound
// entity or sub-player index outside its list, and where the player's decoder
// and the reader's decoder disagree about an instruction that fits whole.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/level/nis.hpp"
#include "game/script/script_decode.hpp"
#include "game/script/script_player.hpp"
#include "support/game/script/script_world_fake.hpp"

namespace {

using namespace gw::script;

constexpr std::uint32_t SCRIPT_ID = 0x06000100;

std::uint8_t opcode_of(const gw::NisEvent& e) {
    return std::visit(
        [](const auto& op) -> std::uint8_t {
            using T = std::decay_t<decltype(op)>;
            if constexpr (std::is_same_v<T, gw::nis::Bare> || std::is_same_v<T, gw::nis::Other>)
                return op.op;
            else if constexpr (std::is_same_v<T, gw::nis::Op4>)
                return 4;
            else if constexpr (std::is_same_v<T, gw::nis::Op5>)
                return 5;
            else if constexpr (std::is_same_v<T, gw::nis::Op6>)
                return 6;
            else if constexpr (std::is_same_v<T, gw::nis::Op7>)
                return 7;
            else if constexpr (std::is_same_v<T, gw::nis::Op9>)
                return 9;
            else if constexpr (std::is_same_v<T, gw::nis::Op10>)
                return 10;
            else if constexpr (std::is_same_v<T, gw::nis::Op12>)
                return 12;
            else if constexpr (std::is_same_v<T, gw::nis::Op13>)
                return 13;
            else if constexpr (std::is_same_v<T, gw::nis::Op15>)
                return 15;
            else if constexpr (std::is_same_v<T, gw::nis::Op18>)
                return 18;
            else if constexpr (std::is_same_v<T, gw::nis::Op19>)
                return 19;
            else if constexpr (std::is_same_v<T, gw::nis::Op20>)
                return 20;
            else if constexpr (std::is_same_v<T, gw::nis::Op22>)
                return 22;
            else if constexpr (std::is_same_v<T, gw::nis::Op23>)
                return 23;
            else if constexpr (std::is_same_v<T, gw::nis::Op24>)
                return 24;
            else if constexpr (std::is_same_v<T, gw::nis::Op27>)
                return 27;
            else
                return 30;
        },
        e.v);
}

// Both decoders give the same instructions up to the first one that does not fit whole.
void check_decoders(const gw::NisStream& stream) {
    const std::vector<gw::NisEvent> events = stream.decode();
    std::uint64_t pos = 0;
    std::size_t k = 0;
    while (pos < stream.code.size()) {
        const auto in = decode_instruction(stream.code, pos);
        if (!in || in->length > stream.code.size() - pos + 1) return;
        const bool whole_list =
            (in->op != 7 && in->op != 18) || in->list.size() * 4 + (in->op == 7 ? 11u : 4u) == in->length;
        if (!whole_list) return;
        if (k >= events.size() || opcode_of(events[k]) != in->op) __builtin_trap();
        if (const auto* a = events[k].get<gw::nis::Op7>(); a && (a->ids != in->list || a->id != in->id))
            __builtin_trap();
        if (const auto* c = events[k].get<gw::nis::Op18>(); c && (c->ids != in->list || c->byte != in->command))
            __builtin_trap();
        pos += in->length;
        ++k;
    }
}

void check_indices(const ScriptPlayer& p, const ScriptScene& scene, const SubPlayers& subs) {
    for (const StreamState& s : p.streams) {
        if (s.entity && *s.entity >= scene.entities.size()) __builtin_trap();
        if (s.sub_player && *s.sub_player >= subs.size()) __builtin_trap();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto parsed = gw::NisScript::parse(SCRIPT_ID, gw::Bytes(data, size));
    if (!parsed) return 0;
    for (const gw::NisStream& stream : parsed->streams) check_decoders(stream);
    const auto script = std::make_shared<const gw::NisScript>(std::move(*parsed));
    ScriptTable table;
    table.entries[SCRIPT_ID] = script;
    gw::test::FakeScriptWorld world;
    world.record = false;
    world.frames[1] = 30;
    world.matrices[1] = IDENTITY_MATRIX;
    world.parent_matrices[1] = IDENTITY_MATRIX;
    world.cues[1] = {{3, 0x10}};
    world.foot_codes[1] = {1};
    world.spans[1] = {{1, 2}};
    world.sound_flags[0x42] = false;
    ScriptScene scene;
    gw::Channels channels;
    channels.history.emplace();
    SubPlayers subs;
    std::vector<ScriptPlayer> players;
    for (const std::uint8_t state : {STATE_PLAYING, std::uint8_t(STATE_PLAYING | STATE_LOOPING), STATE_PLAYING}) {
        ScriptPlayer p = new_sub_player(script, ScriptPlayer{});
        p.depth = 0;
        p.number = players.size() + 1;
        p.state = state;
        players.push_back(std::move(p));
    }
    // A skip of a long script fast-forwards through up to 2 x its length passes
    // every tick; the skipped player is kept to scripts that a run can afford.
    const bool skip = script->end_time <= 1000;
    const std::uint32_t limit = 256 + 2 * std::uint32_t{script->end_time};
    std::vector<ScriptEvent> events;
    // The nested players of one outer call share a fixed budget of passes and
    // stream runs per tick, so a deep nest of looping sub-players costs a few
    // milliseconds a tick optimised; the fast-forward of a skip (up to 2 x its
    // length passes) is what grows with the script. Ten ticks (the skip begins
    // in the seventh) keep an input within the fuzzer's time limit, and a long
    // script gets fewer ticks, so that the run's passes stay under about 600,000.
    const std::uint32_t ticks = std::clamp<std::uint32_t>(600'000 / (3 * 2 * limit), 2, 10);
    for (std::uint32_t tick = 0; tick < ticks; ++tick) {
        events.clear();
        if (tick == 6 && skip) {
            players[2].skip |= SKIP_ALLOWED;
            begin_skip(players[2], subs, scene, events);
        }
        for (std::size_t i = 0; i < players.size(); ++i) {
            if (i == 2 && !skip) continue;
            if (run_level_script(players[i], subs, table, scene, channels, world, tick, events) > limit)
                __builtin_trap();
            check_indices(players[i], scene, subs);
        }
        for (const auto& s : subs)
            if (s) check_indices(*s, scene, subs);
        scene.spawns_f0.clear();
        scene.spawns_f5.clear();
    }
    events.clear();
    for (ScriptPlayer& p : players) finish_player(p, subs, scene, events);
    return 0;
}

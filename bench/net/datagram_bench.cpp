// The match datagrams that carry inputs, each against a memcpy of the same
// records' 28-byte wire forms in the same run: a run-log chunk of three ticks
// (48 records, 1,344 wire bytes) and a host's inputs datagram of 15 slots over
// six ticks of quiet play (90 records, 2,520 wire bytes). Items are datagrams.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "net/datagram.hpp"

namespace {

using namespace gw::net;

// A player standing still with a stick held: the same record tick after
// tick but for a button pressed now and then.
InputRecord quiet(std::size_t slot, std::size_t tick) {
    InputRecord r;
    r.analog = {0.25f * static_cast<float>(slot), -0.5f, 0.0f, 1.0f};
    r.word_a = static_cast<std::uint16_t>(slot * 40);
    r.buttons[0] = tick % 4 == 3;
    return r;
}

// Slots changing every tick, as a chunk of a busy match carries them.
InputRecord busy(std::size_t slot, std::size_t tick) {
    InputRecord r = quiet(slot, tick);
    r.analog[0] = static_cast<float>(tick) * 0.125f + static_cast<float>(slot);
    r.analog[1] = static_cast<float>(slot) - static_cast<float>(tick);
    r.word_b = static_cast<std::uint16_t>(tick * 3);
    return r;
}

Message chunk() {
    ChunkMessage m{1200, 3, 4, 9, {}};
    for (std::size_t t = 0; t < 3; ++t)
        for (std::size_t s = 0; s < SLOT_COUNT; ++s) m.records.push_back(busy(s, t));
    return m;
}

Message inputs() {
    InputsMessage m{5000, 0xFFFE, {}, 4990, 0b101};
    for (std::size_t t = 0; t < 6; ++t)
        for (std::size_t s = 1; s < SLOT_COUNT; ++s) m.records.push_back(quiet(s, t));
    return m;
}

std::vector<std::uint8_t> wire_forms(const Message& m) {
    const std::vector<InputRecord>& records =
        std::holds_alternative<ChunkMessage>(m) ? std::get<ChunkMessage>(m).records : std::get<InputsMessage>(m).records;
    std::vector<std::uint8_t> out(records.size() * INPUT_RECORD_SIZE);
    for (std::size_t k = 0; k < records.size(); ++k) records[k].encode(out, k * INPUT_RECORD_SIZE);
    return out;
}

void encode(benchmark::State& state, const Message& m) {
    std::vector<std::uint8_t> out;
    for (auto _ : state) {
        encode_message(m, out);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["bytes"] = static_cast<double>(out.size());
}

void decode(benchmark::State& state, const Message& m) {
    std::vector<std::uint8_t> bytes;
    encode_message(m, bytes);
    for (auto _ : state) {
        std::optional<Message> back = decode_message(bytes);
        benchmark::DoNotOptimize(back);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void copy(benchmark::State& state, const Message& m) {
    const std::vector<std::uint8_t> wire = wire_forms(m);
    std::vector<std::uint8_t> out(wire.size());
    for (auto _ : state) {
        std::memcpy(out.data(), wire.data(), wire.size());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}

void BM_ChunkEncode(benchmark::State& state) { encode(state, chunk()); }
void BM_ChunkDecode(benchmark::State& state) { decode(state, chunk()); }
void BM_ChunkMemcpy(benchmark::State& state) { copy(state, chunk()); }
void BM_InputsEncode(benchmark::State& state) { encode(state, inputs()); }
void BM_InputsDecode(benchmark::State& state) { decode(state, inputs()); }
void BM_InputsMemcpy(benchmark::State& state) { copy(state, inputs()); }

BENCHMARK(BM_ChunkEncode);
BENCHMARK(BM_ChunkDecode);
BENCHMARK(BM_ChunkMemcpy);
BENCHMARK(BM_InputsEncode);
BENCHMARK(BM_InputsDecode);
BENCHMARK(BM_InputsMemcpy);

}  // namespace

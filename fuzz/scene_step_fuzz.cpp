// The scene's tick driven by whatever a replay or a peer might send: 200 ticks
// of the kit's mission level, each tick's input record and the three buttons
// taken from the fuzz input (NaN and infinite floats included).
//
// Input: 45 bytes a tick (the four floats, then the record's bytes in field
// order, then the use, second and exit buttons), reused from the start when
// the input runs out. Whatever the bytes, the tick neither crashes nor loses
// its simulation, and every music record reaches the sound system once.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <span>

#include "game/sim/tick_input.hpp"
#include "scene/scene.hpp"
#include "scene/scene_step.hpp"
#include "support/scene/regression_kit.hpp"

namespace {

constexpr int STEP_TICKS = 200;

// Counts what it is handed, so the hand-over can be checked against the log.
class CountingAudio final : public gw::scene::GameAudio {
public:
    std::uint64_t handed = 0;
    void step(gw::scene::Scene&, std::span<const gw::ai::MusicCommand> fresh) override { handed += fresh.size(); }
};

// Reads the input as an endless tape; an empty input reads as zeros.
class Tape {
public:
    Tape(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    std::uint8_t byte() {
        if (size_ == 0) return 0;
        const std::uint8_t b = data_[at_];
        at_ = (at_ + 1) % size_;
        return b;
    }
    template <class T>
    T value() {
        std::array<std::uint8_t, sizeof(T)> raw{};
        for (std::uint8_t& b : raw) b = byte();
        T v;
        std::memcpy(&v, raw.data(), sizeof(T));
        return v;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

gw::sim::TickInput read_input(Tape& tape) {
    gw::sim::TickInput in;
    for (float& f : in.analog) f = tape.value<float>();
    for (std::uint8_t& b : in.bytes) b = tape.byte();
    in.buttons = tape.value<std::uint16_t>();
    in.word = tape.value<std::uint16_t>();
    for (std::uint8_t& b : in.button_bytes) b = tape.byte();
    for (std::uint8_t& b : in.request_bytes) b = tape.byte();
    for (std::uint8_t& b : in.tail) b = tape.byte();
    return in;
}

const gw::test::RegressionLevel& kit_level() {
    static const gw::test::RegressionLevel level = gw::test::mission_level();
    return level;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // A scene cannot be copied, so each input builds its own from the shared bytes.
    gw::scene::Scene scene = gw::test::build_regression(kit_level());
    if (!scene.sim) __builtin_trap();
    auto owned = std::make_unique<CountingAudio>();
    const CountingAudio* audio = owned.get();
    scene.sound = std::move(owned);
    Tape tape(data, size);
    for (int t = 0; t < STEP_TICKS; ++t) {
        gw::sim::TickInput input = read_input(tape);
        const std::uint8_t use = tape.byte(), second = tape.byte(), exit = tape.byte();
        scene.step(input, use, second, exit);
        if (!scene.sim || scene.sound.get() != audio) __builtin_trap();
        if (audio->handed != scene.sim->drones.music_director.commands.size()) __builtin_trap();
    }
    return 0;
}

// A headless match stepped as networked ticks through the scene's tick, on
// two peers fed the same inputs and the same network stream: the seven
// hashes peers exchange agree after every tick, and the last tick's are
// frozen.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/sim/component_hashes.hpp"
#include "game/sim/step_tick.hpp"
#include "support/game/mp/arena/headless_match.hpp"

namespace gw::sim {
namespace {

namespace hl = test::headless;

constexpr Rng NETWORK_STREAM{0, 0x2468ACE, 0x13579BD};
constexpr std::uint32_t TICKS = 3000;

Sim peer() {
    Sim s = hl::make_match({.bots = 5, .nav_points = 100, .pickups = 16});
    s.player.replay_stream = {};
    s.player.replay_stream.parked = NETWORK_STREAM;
    return s;
}

// The human fires in bursts and presses use now and then; the bots' slots
// send nothing.
std::array<SlotInput, SLOT_COUNT> inputs_of(std::uint32_t t) {
    std::array<SlotInput, SLOT_COUNT> in{};
    in[0].flags[SlotInput::FIRE] = (t / 20) % 3 == 0 ? 1 : 0;
    in[0].buttons[7] = t % 97 == 0 ? 1 : 0;
    in[0].analog[2] = static_cast<float>(static_cast<int>(t % 21) - 10) / 100.0f;
    return in;
}

void networked_tick(Sim& s, std::uint32_t t) {
    s.remote_inputs = inputs_of(t);
    hl::tick(s, t);
}

TEST(NetworkedTickGolden, TwoPeersAgreeEveryTickAndTheLastIsFrozen) {
    Sim a = peer();
    Sim b = peer();
    std::array<std::uint64_t, COMPONENT_COUNT> last{};
    std::size_t takes = 0;
    for (std::uint32_t t = 0; t < TICKS; ++t) {
        networked_tick(a, t);
        networked_tick(b, t);
        last = net_component_hashes(a, 0).values();
        ASSERT_EQ(last, net_component_hashes(b, 0).values()) << "tick " << t;
        takes += a.tick_end.pickups.size();
    }
    // The match's pick-ups went through the presence list.
    EXPECT_GT(takes, 0u);
    // The match's component hashes after the last tick; re-freeze only with a
    // commit that names the behaviour that changed.
    const std::array<std::uint64_t, COMPONENT_COUNT> frozen{0xC33EAF9910164C25u, 0xB06B1B2C31AA614Cu,
                                                            0xFE26ECCD7E6EA5F2u, 0x7B71C07E2C060E95u,
                                                            0x8DC96F085D363DD4u, 0xB949D4702B2CB8C2u,
                                                            0xFA0419A3DBAD057Cu};
    EXPECT_EQ(last, frozen);
}

}  // namespace
}  // namespace gw::sim

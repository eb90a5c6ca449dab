// Seeds of the network's targets, from the samples its test kit writes.
#include <vector>

#include "seeds/seeds.hpp"
#include "support/net/wire_samples.hpp"

namespace {

std::vector<gw::test::Seed> seeds_of(const gw::test::NamedBytes& samples) {
    std::vector<gw::test::Seed> out;
    for (const auto& [name, bytes] : samples) out.push_back({name, bytes});
    return out;
}

}  // namespace

GW_SEEDS(net_decode_message) { return seeds_of(gw::test::sample_datagrams()); }
GW_SEEDS(net_unpack_inputs) { return seeds_of(gw::test::sample_packed_inputs()); }
GW_SEEDS(net_match_settings) { return seeds_of(gw::test::sample_settings_blocks()); }
GW_SEEDS(net_join_target) { return seeds_of(gw::test::sample_join_texts()); }

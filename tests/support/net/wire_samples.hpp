// Sample inputs of the network's fuzz targets, as bytes, written by the
// network's own encoders: a datagram of every kind, packed inputs behind their
// mask and tick count, the settings block and its start message, and texts
// of the join box.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gw::test {

using NamedBytes = std::vector<std::pair<std::string, std::vector<std::uint8_t>>>;

NamedBytes sample_datagrams();
NamedBytes sample_packed_inputs();
NamedBytes sample_settings_blocks();
NamedBytes sample_join_texts();

}  // namespace gw::test

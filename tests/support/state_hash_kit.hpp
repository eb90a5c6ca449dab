// A filled match-state hash input and a second, independent writer of the
// bytes its hash stands for, so the hash can be checked against a plain FNV-1a
// loop over those bytes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "core/state_hash.hpp"

namespace gw::test {

// Every member set to a distinct value, every optional present (step 10's
// point too), `form_c_per_list` form-C records in each of the six lists.
MpStateHashInput filled_state_hash_input(std::size_t form_c_per_list = 8);

// The bytes that the hash of `state` feeds, written from the field list.
std::vector<std::uint8_t> state_hash_bytes(const MpStateHashInput& state);

// FNV-1a 64 over the bytes, written out as the textbook loop.
std::uint64_t plain_fnv1a(std::span<const std::uint8_t> bytes);

}  // namespace gw::test

// Ed25519 signature verification (RFC 8032, the pure variant without
// context): the check that a file was signed by the holder of a key.
#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace gw {

using Ed25519PublicKey = std::array<std::uint8_t, 32>;
using Ed25519Signature = std::array<std::uint8_t, 64>;

// True when `signature` is a valid signature of `message` under `public_key`.
// The check is cofactorless ([S]B = R + [k]A exactly), and it refuses an S
// that is not below the group order and point encodings that are not
// canonical (a y coordinate not below the field prime, or x = 0 with its sign
// bit set), so each message and key have one accepted signature per nonce.
// A public key of small order is refused too: under it, signatures could be
// forged without any secret.
// Takes variable time: everything it sees is public.
bool ed25519_verify(const Ed25519PublicKey& public_key, std::span<const std::uint8_t> message,
                    const Ed25519Signature& signature);

}  // namespace gw

#include "core/ed25519.hpp"

#include <algorithm>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "support/bytes.hpp"
#include "support/temp_dir.hpp"

namespace gw {
namespace {

using test::from_hex;

template <class Array>
Array array_of(std::string_view hex) {
    const std::vector<std::uint8_t> bytes = from_hex(hex);
    Array out{};
    std::copy_n(bytes.begin(), std::min(bytes.size(), out.size()), out.begin());
    return out;
}

struct Vector {
    std::string_view key, message, signature;
};
// RFC 8032, section 7.1, tests 1 to 3.
const Vector RFC_VECTORS[] = {
    {"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a", "",
     "e5564300c360ac729086e2cc806e828a84877f1eb8e5d974d873e065224901555fb8821590a33bacc61e39701cf9b46bd25bf5f0595bbe24"
     "655141438e7a100b"},
    {"3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c", "72",
     "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb0"
     "0d291612bb0c00"},
    {"fc51cd8e6218a1a38da47ed00230f0580816ed13ba3303ac5deb911548908025", "af82",
     "6291d657deec24024827e69c3abe01a30ce548a284743a445e3680d7db5ac3ac18ff9b538d16f290ae67f760984dc6594a7c15e9716ed28dc0"
     "27beceea1ec40a"},
};

TEST(Ed25519, AcceptsThePublishedVectorsAndRefusesEveryEdit) {
    for (const Vector& v : RFC_VECTORS) {
        SCOPED_TRACE(v.key);
        const auto key = array_of<Ed25519PublicKey>(v.key);
        const std::vector<std::uint8_t> message = from_hex(v.message);
        const auto signature = array_of<Ed25519Signature>(v.signature);
        EXPECT_TRUE(ed25519_verify(key, message, signature));
        // One bit changed anywhere in R, in S, in the key or in the message.
        for (std::size_t byte : {0u, 17u, 31u, 32u, 45u, 63u}) {
            Ed25519Signature edited = signature;
            edited[byte] ^= 0x04;
            EXPECT_FALSE(ed25519_verify(key, message, edited)) << "signature byte " << byte;
        }
        Ed25519PublicKey other_key = key;
        other_key[3] ^= 0x01;
        EXPECT_FALSE(ed25519_verify(other_key, message, signature));
        std::vector<std::uint8_t> longer = message;
        longer.push_back(0);
        EXPECT_FALSE(ed25519_verify(key, longer, signature));
    }
}

TEST(Ed25519, RefusesNonCanonicalScalarsAndPoints) {
    const Vector& v = RFC_VECTORS[0];
    const auto key = array_of<Ed25519PublicKey>(v.key);
    const auto signature = array_of<Ed25519Signature>(v.signature);
    // S + L names the same scalar, so a verifier that reduced S would accept it.
    const auto order = array_of<std::array<std::uint8_t, 32>>(
        "edd3f55c1a631258d69cf7a2def9de1400000000000000000000000000000010");
    Ed25519Signature malleated = signature;
    unsigned carry = 0;
    for (std::size_t i = 0; i < 32; ++i) {
        const unsigned sum = malleated[32 + i] + order[i] + carry;
        malleated[32 + i] = static_cast<std::uint8_t>(sum);
        carry = sum >> 8;
    }
    EXPECT_FALSE(ed25519_verify(key, {}, malleated));
    // The neutral point (y = 1) written as y = p + 1, and with x = 0 but its sign bit set.
    const auto above_p = array_of<Ed25519PublicKey>("eeffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f");
    const auto negative_zero =
        array_of<Ed25519PublicKey>("0100000000000000000000000000000000000000000000000000000000000080");
    for (const Ed25519PublicKey& bad : {above_p, negative_zero}) {
        EXPECT_FALSE(ed25519_verify(bad, {}, signature));
        Ed25519Signature bad_r = signature;
        std::copy(bad.begin(), bad.end(), bad_r.begin());
        EXPECT_FALSE(ed25519_verify(key, {}, bad_r));
    }
}

TEST(Ed25519, RefusesKeysOfSmallOrder) {
    // y = 0 is a point of order 4. With R the neutral point and S = 0 the
    // check holds whenever h = 0 mod 4, one message in four, without a secret.
    const auto order_four = array_of<Ed25519PublicKey>("0000000000000000000000000000000000000000000000000000000000000000");
    const auto neutral = array_of<Ed25519PublicKey>("0100000000000000000000000000000000000000000000000000000000000000");
    Ed25519Signature forged{};
    std::copy(neutral.begin(), neutral.end(), forged.begin());
    for (std::uint8_t m = 0; m < 32; ++m) {
        const std::uint8_t message[] = {m};
        EXPECT_FALSE(ed25519_verify(order_four, message, forged)) << int{m};
        EXPECT_FALSE(ed25519_verify(neutral, message, forged)) << int{m};
    }
}

// OpenSSL signs, with keys and messages of its own making: an independent signer.
TEST(Ed25519, AcceptsWhatOpensslSigns) {
    if (!test::have_program("openssl")) GTEST_SKIP() << "openssl is not installed";
    test::TempDir dir;
    std::mt19937 rng(11);
    // No empty message: this OpenSSL cannot sign one from a file (the first
    // published vector is one).
    for (std::size_t len : {1u, 127u, 128u, 5000u}) {
        SCOPED_TRACE(len);
        const auto key_file = dir.path() / "key.pem";
        int status = -1;
        test::run_command("openssl genpkey -algorithm ed25519 -out " + test::quoted(key_file) + " 2>&1", &status);
        ASSERT_EQ(status, 0);
        // The public key's DER form ends in the 32 raw key bytes.
        const auto der_file = dir.path() / "public.der";
        test::run_command("openssl pkey -in " + test::quoted(key_file) + " -pubout -outform DER -out " +
                              test::quoted(der_file) + " 2>&1",
                          &status);
        ASSERT_EQ(status, 0);
        const std::vector<std::uint8_t> der = test::read_bytes(der_file);
        ASSERT_GE(der.size(), 32u);
        Ed25519PublicKey key{};
        std::copy(der.end() - 32, der.end(), key.begin());
        std::vector<std::uint8_t> message(len);
        for (auto& b : message) b = static_cast<std::uint8_t>(rng());
        const auto message_file = dir.write("message.bin", message);
        const auto signature_file = dir.path() / "message.sig";
        test::run_command("openssl pkeyutl -sign -rawin -inkey " + test::quoted(key_file) + " -in " +
                              test::quoted(message_file) + " -out " + test::quoted(signature_file) + " 2>&1",
                          &status);
        ASSERT_EQ(status, 0);
        const std::vector<std::uint8_t> sig = test::read_bytes(signature_file);
        ASSERT_EQ(sig.size(), 64u);
        Ed25519Signature signature{};
        std::copy(sig.begin(), sig.end(), signature.begin());
        EXPECT_TRUE(ed25519_verify(key, message, signature));
        message.back() ^= 0x80;
        EXPECT_FALSE(ed25519_verify(key, message, signature));
    }
}

}  // namespace
}  // namespace gw

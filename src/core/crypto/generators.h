// SPDX-License-Identifier: MIT
// Key and address generation for Bitcoin, Ethereum and Tron. Each generator draws a fresh key
// from the operating system and derives its address; the derivation from a given key is exposed
// separately so it can be checked against known vectors and by `orlim-cli derive`.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "core/crypto/secret.h"
#include "core/crypto/secure_random.h"
#include "core/models/network.h"

namespace orlim::crypto {

/** A private key's 32 bytes, most significant first; wiped wherever it dies. */
using PrivateKey = Secret<std::array<std::uint8_t, 32>>;
/** SEC 1 uncompressed encoding: 0x04 ‖ X ‖ Y. */
using UncompressedPoint = std::array<std::uint8_t, 65>;

/** The typed generators' results: the same record, named for the network it belongs to. */
struct BtcGeneratorResult : GeneratorResult {};
struct EthGeneratorResult : GeneratorResult {};
struct TronGeneratorResult : GeneratorResult {};

/** The 20 bytes the address of `point` carries in `network`: a HASH160 or Keccak bytes. */
[[nodiscard]] std::array<std::uint8_t, 20> addressPayload(Network network, const UncompressedPoint& point);

/**
 * Writes the address text of `payload` in `network` to `out` and returns its length. For a
 * hexadecimal address, `checksumCase` false leaves every letter lower case: not the address,
 * but enough to decide a match that ignores case, without the hash the casing costs.
 */
std::size_t addressText(Network network, std::span<const std::uint8_t, 20> payload,
                        std::span<char, GeneratorResult::kMaxAddress> out, bool checksumCase = true);

/** The text of `key` in `network`'s key form; the reverse of keyFromText. */
[[nodiscard]] PrivateKeyText keyText(Network network, std::span<const std::uint8_t, 32> key);

/** True when `key` read big-endian is in 1 … n−1, the range of valid secp256k1 secret keys. */
[[nodiscard]] bool isValidPrivateKey(std::span<const std::uint8_t, 32> key) noexcept;

/**
 * Draws 32 bytes in one getrandom call, the first byte most significant, again until they form
 * a valid key. Throws std::system_error if the kernel refuses.
 */
void drawPrivateKey(std::array<std::uint8_t, 32>& key);

/**
 * d·G through libsecp256k1, with this thread's context (made and randomized on first use).
 * Precondition: `key` is valid. Throws std::runtime_error when the library refuses.
 */
[[nodiscard]] UncompressedPoint publicKey(std::span<const std::uint8_t, 32> key);

/** Bitcoin: P2PKH address of the compressed key and compressed-key WIF, main network. */
struct BtcGenerator {
    /** A fresh key from the OS; out-of-range draws (0 or ≥ n) are drawn again. */
    [[nodiscard]] static BtcGeneratorResult generate();
    /** The result of `key` via libsecp256k1, made deterministically; precondition: `key` is valid. */
    [[nodiscard]] static BtcGeneratorResult derive(std::span<const std::uint8_t, 32> key);
    /** The result of `key` whose public point the caller already computed. */
    [[nodiscard]] static BtcGeneratorResult fromPoint(std::span<const std::uint8_t, 32> key,
                                                      const UncompressedPoint& point);
};

/** Ethereum: "0x" + EIP-55 address, key as 64 lower-case hexadecimal digits. */
struct EthGenerator {
    [[nodiscard]] static EthGeneratorResult generate();
    [[nodiscard]] static EthGeneratorResult derive(std::span<const std::uint8_t, 32> key);
    [[nodiscard]] static EthGeneratorResult fromPoint(std::span<const std::uint8_t, 32> key,
                                                      const UncompressedPoint& point);
};

/** Tron: Base58Check of 0x41 and Ethereum's 20 address bytes; key as for Ethereum. */
struct TronGenerator {
    [[nodiscard]] static TronGeneratorResult generate();
    [[nodiscard]] static TronGeneratorResult derive(std::span<const std::uint8_t, 32> key);
    [[nodiscard]] static TronGeneratorResult fromPoint(std::span<const std::uint8_t, 32> key,
                                                       const UncompressedPoint& point);
};

/** The generator of `network` as one call, for callers that hold the network as a value. */
[[nodiscard]] GeneratorResult generate(Network network);
[[nodiscard]] GeneratorResult derive(Network network, std::span<const std::uint8_t, 32> key);
[[nodiscard]] GeneratorResult fromPoint(Network network, std::span<const std::uint8_t, 32> key,
                                        const UncompressedPoint& point);

}  // namespace orlim::crypto

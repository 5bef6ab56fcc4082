// SPDX-License-Identifier: MIT
// Split keys: a searcher who holds only someone's public point P finds an independent s whose
// point P + s·G has a wanted address; only the holder of P's secret d can form the key d + s.
// Everything here goes through libsecp256k1, so a fast path is always checked against it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/crypto/generators.h"

namespace orlim::crypto {

/**
 * A public point written as hexadecimal digits in either case: 66 for the compressed form
 * (02 or 03 and X), 130 for the uncompressed one (04, X and Y). nullopt for anything else,
 * including a point that is not on the curve.
 */
[[nodiscard]] std::optional<UncompressedPoint> parsePublicKey(std::string_view hex);

/** The compressed form of `point` as 66 lower-case hexadecimal digits. */
[[nodiscard]] std::string compressedHex(const UncompressedPoint& point);

/**
 * P + s·G; nullopt when `s` is not a valid key or the sum is the point at infinity (s is the
 * negation of P's secret, which nobody draws by chance).
 */
[[nodiscard]] std::optional<UncompressedPoint> tweakedPublicKey(const UncompressedPoint& p,
                                                                std::span<const std::uint8_t, 32> s);

/**
 * True when P + s·G, derived afresh through libsecp256k1, has exactly `address` in `network`.
 * A split-key search prints a partial key only after this.
 */
[[nodiscard]] bool splitKeyRederivesTo(Network network, const UncompressedPoint& p, std::string_view address,
                                       std::span<const std::uint8_t, 32> s);

/**
 * The whole key (d + s) mod n, written to `out`. False, with `out` wiped, when either input is
 * not a valid key or the sum is 0 mod n.
 */
[[nodiscard]] bool combineKeys(std::span<const std::uint8_t, 32> d, std::span<const std::uint8_t, 32> s,
                               PrivateKey& out);

}  // namespace orlim::crypto

// SPDX-License-Identifier: MIT
// Thin wrappers over the library hashes: OpenSSL for SHA-256 and RIPEMD-160, Crypto++ for
// Ethereum's Keccak-256. A Keccak256 object keeps its library state between calls, so a worker
// pays the set-up once; it must not be shared between threads.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace orlim::crypto {

using Digest32 = std::array<std::uint8_t, 32>;
using Digest20 = std::array<std::uint8_t, 20>;

// SHA-256 and RIPEMD-160 through OpenSSL's per-algorithm calls: no context to keep, nothing to
// set up per call, safe on any thread.
[[nodiscard]] Digest32 sha256(std::span<const std::uint8_t> data) noexcept;
[[nodiscard]] Digest20 ripemd160(std::span<const std::uint8_t> data) noexcept;
/** RIPEMD-160 of SHA-256: Bitcoin's key hash. */
[[nodiscard]] Digest20 hash160(std::span<const std::uint8_t> data) noexcept;
/** SHA-256 of SHA-256: the Base58Check checksum's source. */
[[nodiscard]] Digest32 sha256d(std::span<const std::uint8_t> data) noexcept;

/** The Keccak-256 that Ethereum uses (original padding, not FIPS 202 SHA3-256). */
class Keccak256 {
public:
    Keccak256();
    ~Keccak256();
    Keccak256(const Keccak256&) = delete;
    Keccak256& operator=(const Keccak256&) = delete;

    [[nodiscard]] Digest32 operator()(std::span<const std::uint8_t> data);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace orlim::crypto

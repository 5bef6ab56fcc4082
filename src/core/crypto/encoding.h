// SPDX-License-Identifier: MIT
// The small encodings that are ours to write: lower-case hexadecimal, Base58 and Base58Check,
// EIP-55 checksum casing, and Bech32 with the segwit addresses written in it. Outputs go into caller buffers so the worker loop allocates nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/crypto/secret.h"

namespace orlim::crypto {

class Keccak256;

inline constexpr std::string_view kBase58Alphabet =
    "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

/** Writes two lower-case digits per byte, high nibble first, into `out` (2 × size chars). */
void hexEncode(std::span<const std::uint8_t> bytes, char* out) noexcept;
[[nodiscard]] std::string hexEncode(std::span<const std::uint8_t> bytes);
/** Parses an even number of hexadecimal digits in either case; nullopt on anything else. */
[[nodiscard]] std::optional<SecretBytes> hexDecode(std::string_view text);

/**
 * Base58 of `bytes` read as one big-endian integer, with one "1" per leading zero byte.
 * Returns the number of characters written to `out`, which must hold 2 × size chars (enough for
 * any input). Inputs longer than 64 bytes are a programming error and throw std::length_error.
 */
std::size_t base58Encode(std::span<const std::uint8_t> bytes, char* out);
[[nodiscard]] std::string base58Encode(std::span<const std::uint8_t> bytes);
/** The inverse of base58Encode; nullopt for a character outside the alphabet. */
[[nodiscard]] std::optional<SecretBytes> base58Decode(std::string_view text);

/**
 * Base58Check: payload, then the first four bytes of SHA-256(SHA-256(payload)), in Base58.
 * `payload` holds at most 60 bytes; returns the characters written to `out` (2 × (size + 4)).
 */
std::size_t base58CheckEncode(std::span<const std::uint8_t> payload, char* out);

/**
 * The 40 hexadecimal digits of a 20-byte address with EIP-55 casing: a letter is upper case
 * where the matching digit of Keccak-256 of the 40 lower-case digits is 8 or above.
 */
void eip55Encode(Keccak256& keccak, std::span<const std::uint8_t, 20> address, char* out40);

/** Bech32's 32 characters; a character's index is the five bits it stands for. */
inline constexpr std::string_view kBech32Alphabet = "qpzry9x8gf2tvdw0s3jn54khce6mua7l";

/**
 * Bech32 of the human-readable part `hrp` (lower case) and the five-bit values `data`: hrp, "1",
 * the values' characters, then the six checksum characters, all lower case. Returns the
 * characters written to `out` (hrp.size() + data.size() + 7).
 */
std::size_t bech32Encode(std::string_view hrp, std::span<const std::uint8_t> data, char* out) noexcept;

/** The parts of a Bech32 text whose checksum holds: the hrp in lower case, and the values. */
struct Bech32Parts {
    std::string hrp;
    std::vector<std::uint8_t> data;  // five-bit values, the checksum's six left out
};
/**
 * The inverse of bech32Encode for any valid Bech32 text: at most 90 characters, an hrp of 1 to
 * 83 printable ASCII characters, not mixed case, six or more values after the last "1" and a
 * checksum that holds. nullopt for anything else.
 */
[[nodiscard]] std::optional<Bech32Parts> bech32Decode(std::string_view text);

/**
 * A segwit address: Bech32 of `hrp`, the witness version (0 to 16) and the program's bits
 * regrouped in fives, the last group padded with zero bits. Returns the characters written to
 * `out`; a 20-byte program of version 0 under "bc" gives 42.
 */
std::size_t segwitAddressEncode(std::string_view hrp, std::uint8_t witnessVersion,
                                std::span<const std::uint8_t> program, char* out) noexcept;
[[nodiscard]] std::string segwitAddressEncode(std::string_view hrp, std::uint8_t witnessVersion,
                                              std::span<const std::uint8_t> program);

struct SegwitProgram {
    std::uint8_t witnessVersion;
    std::vector<std::uint8_t> program;
};
/**
 * The witness version and program of a segwit address under `hrp`: a version of 0 to 16, a
 * program of 2 to 40 bytes (20 or 32 for version 0), padding of at most four zero bits.
 */
[[nodiscard]] std::optional<SegwitProgram> segwitAddressDecode(std::string_view hrp, std::string_view address);

}  // namespace orlim::crypto

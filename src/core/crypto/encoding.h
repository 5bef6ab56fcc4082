// The small encodings that are ours to write: lower-case hexadecimal, Base58 and Base58Check,
// and EIP-55 checksum casing. Outputs go into caller buffers so the worker loop allocates nothing.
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

}  // namespace orlim::crypto

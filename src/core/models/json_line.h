// SPDX-License-Identifier: MIT
// One result as one line of JSON, for files that other programs read line by line.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "core/models/network.h"

namespace orlim {

/** Which key a line carries, and so the name and form of its key member. */
enum class KeyMember : std::uint8_t {
    key,           // "key": the clear key text (WIF or hexadecimal)
    bip38,         // "encryptedKey": a BIP38 string
    keystore,      // "encryptedKey": a keystore file, embedded as a JSON object
    partialKey,    // "partialKey": a split-key search's partial key
};

/**
 * The pieces of {"network":"btc","address":"1…","key":"5…"} and its line end, in order; the
 * values are views of the arguments. Pieces and not one string, so that the key is only ever
 * copied into a buffer the caller wipes.
 */
using JsonLineParts = std::array<std::string_view, 9>;

/**
 * The line for one result. `network` is written as its command-line code. Every text we write
 * here comes from an alphabet that JSON never escapes (Base58, Bech32, hexadecimal, a keystore
 * that is already one line of JSON), so nothing is escaped; a text that would need it, or a
 * keystore that is not one object on one line, throws std::invalid_argument rather than
 * giving a line other programs would misread.
 */
[[nodiscard]] JsonLineParts jsonLine(Network network, std::string_view address, KeyMember member,
                                     std::string_view keyText);

}  // namespace orlim

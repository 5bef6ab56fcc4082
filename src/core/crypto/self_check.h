// SPDX-License-Identifier: MIT
// Independent re-derivation of a result before anyone acts on it.
#pragma once

#include <string_view>

#include "core/crypto/generators.h"
#include "core/models/network.h"

namespace orlim::crypto {

/**
 * The 32 key bytes of a key text in the network's form (a compressed-key WIF, whose checksum
 * is NOT checked here, or 64 hexadecimal digits). False when the text is not of
 * that form. Compare the key's derived text with `text` to check a WIF's checksum.
 */
[[nodiscard]] bool keyFromText(Network network, std::string_view text, std::array<std::uint8_t, 32>& key);

/**
 * True when `keyText` decodes to a valid key whose address, derived afresh through
 * libsecp256k1, is exactly `address`, and whose key text is exactly `keyText`. Whatever path
 * produced a pair, a user never copies, sees as a QR code, exports or prints one that fails this.
 */
[[nodiscard]] bool rederivesTo(Network network, std::string_view address, std::string_view keyText);
/** The same for a key's bytes, through its text, which must also stand for those bytes. */
[[nodiscard]] bool rederivesTo(Network network, std::string_view address, std::span<const std::uint8_t, 32> key);
/** The same for a result: its address's text, made from its bytes, and its key. */
[[nodiscard]] bool rederivesTo(const GeneratorResult& result);

}  // namespace orlim::crypto

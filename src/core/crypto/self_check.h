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
 * True when the result's private-key text decodes to a valid key whose address, derived afresh
 * through libsecp256k1, is exactly the result's address, and whose key text is exactly the
 * result's. Whatever path produced the result, a user never copies, sees as a QR code, exports
 * or prints a pair that fails this.
 */
[[nodiscard]] bool rederivesTo(const GeneratorResult& result);

}  // namespace orlim::crypto

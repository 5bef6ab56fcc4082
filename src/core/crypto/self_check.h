// Independent re-derivation of a result before anyone acts on it.
#pragma once

#include "core/models/network.h"

namespace orlim::crypto {

/**
 * True when the result's private-key text decodes to a valid key whose address, derived afresh
 * through libsecp256k1, is exactly the result's address, and whose key text is exactly the
 * result's. Whatever path produced the result, a user never copies, sees as a QR code, exports
 * or prints a pair that fails this.
 */
[[nodiscard]] bool rederivesTo(const GeneratorResult& result);

}  // namespace orlim::crypto

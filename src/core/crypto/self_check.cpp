#include "core/crypto/self_check.h"

#include <algorithm>

#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"
#include "core/crypto/hashes.h"
#include "core/crypto/secure_random.h"

namespace orlim::crypto {

namespace {
/** The 32 key bytes of a result's key text, or false if the text is not well formed. */
bool keyOf(const GeneratorResult& r, PrivateKey& key) {
    if (r.network() == Network::btc) {
        auto wif = base58Decode(r.privateKey());
        if (!wif || wif->size() != 38 || (*wif)[0] != 0x80 || (*wif)[33] != 0x01) {
            if (wif) secureWipe(*wif);
            return false;
        }
        std::copy(wif->begin() + 1, wif->begin() + 33, key.begin());
        secureWipe(*wif);
        return true;  // the checksum is checked by comparing the re-derived text as a whole
    }
    if (r.privateKey().size() != 64) return false;
    auto bytes = hexDecode(r.privateKey());
    if (!bytes) return false;
    std::copy(bytes->begin(), bytes->end(), key.begin());
    secureWipe(*bytes);
    return true;
}
}  // namespace

bool rederivesTo(const GeneratorResult& result) {
    PrivateKey key{};
    bool ok = keyOf(result, key) && isValidPrivateKey(key);
    if (ok) {
        const GeneratorResult again = derive(result.network(), key);
        ok = again.address() == result.address() && again.privateKey() == result.privateKey();
    }
    secureWipe(key);
    return ok;
}

}  // namespace orlim::crypto

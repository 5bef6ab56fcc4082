// SPDX-License-Identifier: MIT
#include "core/crypto/self_check.h"

#include <algorithm>

#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"
#include "core/crypto/hashes.h"
#include "core/crypto/secure_random.h"

namespace orlim::crypto {

bool keyFromText(Network network, std::string_view text, std::array<std::uint8_t, 32>& key) {
    switch (networkInfo(network).keyText) {
    case KeyText::compressedWif: {
        auto wif = base58Decode(text);
        const bool ok = wif && wif->size() == 38 && (*wif)[0] == networkInfo(network).wifVersion && (*wif)[33] == 0x01;
        if (ok) std::copy(wif->begin() + 1, wif->begin() + 33, key.begin());
        return ok;  // the checksum is checked by comparing the re-derived text as a whole
    }
    case KeyText::hex: {
        if (text.size() != 64) return false;
        auto bytes = hexDecode(text);
        if (!bytes) return false;
        std::copy(bytes->begin(), bytes->end(), key.begin());
        return true;
    }
    }
    return false;
}

namespace {

/** Whether `key`, decoded from `keyText`, derives afresh to `address` and to that very text. */
bool derivesTo(Network network, const PrivateKey& key, std::string_view address, std::string_view keyText) {
    if (!isValidPrivateKey(key)) return false;
    const GeneratorResult again = derive(network, key);
    return again.address() == address && again.privateKey() == keyText;
}

}  // namespace

bool rederivesTo(Network network, std::string_view address, std::string_view keyText) {
    PrivateKey key;
    return keyFromText(network, keyText, key) && derivesTo(network, key, address, keyText);
}

bool rederivesTo(Network network, std::string_view address, std::span<const std::uint8_t, 32> key) {
    // Through the text a person would read, so that a fault in the key's encoder shows too; and
    // that text must stand for the very key bytes given.
    const PrivateKeyText text = keyText(network, key);
    PrivateKey decoded;
    return keyFromText(network, text.view(), decoded) && std::equal(decoded.begin(), decoded.end(), key.begin()) &&
           derivesTo(network, decoded, address, text.view());
}

bool rederivesTo(const GeneratorResult& result) {
    return rederivesTo(result.network(), result.address().view(), result.keyBytes());
}

}  // namespace orlim::crypto

#include "core/crypto/encrypted_keys.h"

#include <exception>

#include "core/crypto/generators.h"
#include "core/crypto/key_encryption.h"

namespace orlim::crypto {

EncryptedForm encryptedFormOf(Network network) {
    // BIP38 hashes the P2PKH address; the keystore file names Keccak's 20 address bytes.
    switch (networkInfo(network).addressHash) {
    case AddressHash::hash160OfCompressed: return EncryptedForm::bip38;
    case AddressHash::keccakOfUncompressed: return EncryptedForm::keystore;
    }
    return EncryptedForm::bip38;
}

EncryptedKey encryptChecked(Network network, std::span<const std::uint8_t, 32> key, std::string_view address,
                            std::string_view passphrase, ScryptParams keystoreCost) {
    const bool bip38 = encryptedFormOf(network) == EncryptedForm::bip38;
    EncryptedKey out;
    DecryptedKey back;
    try {
        out.text = bip38 ? encryptBip38(key, passphrase) : encryptKeystore(key, passphrase, keystoreCost);
        back = bip38 ? decryptBip38(out.text, passphrase) : decryptKeystore(out.text, passphrase);
    } catch (const std::exception& e) {
        // What fails here is the machine, not the key: scrypt at the keystore's cost asks for
        // 256 MiB, which a tight memory limit refuses.
        out.text.clear();
        out.error = std::string("cannot encrypt the key") +
                    (bip38 ? "" : " (a keystore file's scrypt takes 256 MiB of memory)") + ": " + e.what();
        return out;
    }
    if (!back.ok())
        out.error = "INTERNAL ERROR: the encrypted key did not decrypt (" + std::string(describe(*back.error)) + ")";
    else if (!back.compressed || derive(network, back.key).address() != address)
        out.error = "INTERNAL ERROR: the encrypted key decrypted to a key of another address";
    if (!out.ok()) {
        out.text.clear();
        out.internal = true;
    }
    return out;
}

}  // namespace orlim::crypto

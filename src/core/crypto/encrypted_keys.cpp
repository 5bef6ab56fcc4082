// SPDX-License-Identifier: MIT
#include "core/crypto/encrypted_keys.h"

#include <exception>

#include "core/crypto/generators.h"
#include "core/crypto/key_encryption.h"

namespace orlim::crypto {

// Encrypts a private key in its network's form, decrypts the result at once, and hands it out only
// if the recovered key derives to the given address. An exception during either step becomes an
// error with internal left false; a failed comparison sets internal to true. On both paths text is
// cleared, so a caller never sees an unproven encrypted key beside an error.
EncryptedKey encryptChecked(Network network, std::span<const std::uint8_t, 32> key, std::string_view address,
                            std::string_view passphrase, ScryptParams keystoreCost) {
    // Declared outside the try so that the handler can tell which form was under way and mention
    // scrypt's memory only for keystores.
    bool bip38 = false;
    EncryptedKey out;
    DecryptedKey back;
    try {
        switch (encryptedFormOf(network)) {
        case EncryptedForm::bip38:
            bip38 = true;
            out.text = encryptBip38(network, key, passphrase);
            back = decryptBip38(network, out.text, passphrase);
            break;
        case EncryptedForm::keystore:
            out.text = encryptKeystore(key, passphrase, keystoreCost);
            back = decryptKeystore(out.text, passphrase);
            break;
        }
    } catch (const std::exception& e) {
        // What fails here is the machine, not the key: scrypt at the keystore's cost asks for
        // 256 MiB, which a tight memory limit refuses.
        out.text.clear();
        out.error = std::string("cannot encrypt the key") +
                    (bip38 ? "" : " (a keystore file's scrypt takes 256 MiB of memory)") + ": " + e.what();
        return out;
    }
    // back.error is read only when decryption failed; otherwise the address comparison decides.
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

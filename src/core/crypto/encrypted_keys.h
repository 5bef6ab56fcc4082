// SPDX-License-Identifier: MIT
// Keys under a passphrase, for the command line and the export alike: the form each network's
// keys take, and an encryption that is trusted only once it has been undone.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "core/crypto/key_encryption.h"
#include "core/models/network.h"

namespace orlim::crypto {

using orlim::EncryptedForm;

/** The network's form: BIP38 for Bitcoin; a keystore file on one line for Ethereum and Tron. */
[[nodiscard]] constexpr EncryptedForm encryptedFormOf(Network network) noexcept {
    return networkInfo(network).encryptedForm;
}

/** An encrypted key, or why there is none: one line for an error message. */
struct EncryptedKey {
    std::string text;
    std::string error;  // empty when `text` holds the encrypted key
    bool internal = false;  // the error is a fault of this program's, not of the machine's

    [[nodiscard]] bool ok() const noexcept { return error.empty(); }
};

/**
 * `key` under `passphrase` in the network's form, keystore files at geth's scrypt cost (about a
 * second). It is given only once it has been decrypted again and the key it gives derives to
 * `address`: a fault anywhere on the way would otherwise lock the key away for good, unseen
 * until the day it is needed. The passphrase must be UTF-8.
 */
[[nodiscard]] EncryptedKey encryptChecked(Network network, std::span<const std::uint8_t, 32> key,
                                          std::string_view address, std::string_view passphrase,
                                          ScryptParams keystoreCost = {});

}  // namespace orlim::crypto

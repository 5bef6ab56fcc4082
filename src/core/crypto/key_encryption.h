// SPDX-License-Identifier: MIT
// A key under a passphrase, in the forms other wallets import: BIP38 for Bitcoin, and the
// keystore file (Web3 Secret Storage, version 3) for Ethereum and Tron. The KDFs, ciphers and
// hashes are OpenSSL's and Crypto++'s; what is ours is the layout of each record.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "core/crypto/generators.h"

namespace orlim::crypto {

/** Why a record did not give its key back. */
enum class DecryptError : std::uint8_t {
    malformed,          // not a record of the form, a field of the wrong length, or no valid key inside
    unsupported,        // a record of a kind this program does not open (see the functions)
    tooCostly,          // a keystore whose KDF would cost more memory or time than one key may
    passphraseNotUtf8,  // BIP38: the passphrase has no normal form to derive from
    wrongPassphrase,    // the record's own check failed: a wrong passphrase, or a damaged record
    addressMismatch,    // the key opened, but the record names another address beside it
};

/** One line of English for `error`, without a line end, for the command line. */
[[nodiscard]] std::string_view describe(DecryptError error) noexcept;

/** What a decryption gave: the key, or why not. */
struct DecryptedKey {
    PrivateKey key{};  // all zero unless ok()
    std::optional<DecryptError> error;
    bool compressed = true;  // false for a BIP38 record of the uncompressed key's address

    [[nodiscard]] bool ok() const noexcept { return !error; }
};

/**
 * BIP38 without EC multiplication, for the P2PKH address of the compressed key (flag 0xE0)
 * under `network`'s BIP38 version byte: 58 characters beginning "6PY". The passphrase is UTF-8 and is put in Unicode normal form C
 * first, so that it opens the record however it was typed. The same key and passphrase always
 * give the same text: the salt is a hash of the address. Costs one scrypt (N 16384, r 8, p 8).
 * Throws std::invalid_argument for a key outside 1 … n−1, a passphrase that is not UTF-8, or a
 * network whose keys are not kept as BIP38.
 */
[[nodiscard]] std::string encryptBip38(Network network, std::span<const std::uint8_t, 32> key,
                                       std::string_view passphrase);

/**
 * The key of a BIP38 record made without EC multiplication, of the compressed key ("6PY") or
 * of the uncompressed one ("6PR", `compressed` false). EC-multiplied records ("6Pf", "6Pn") and
 * flags this version does not define are `unsupported`; a passphrase whose key does not derive
 * to the record's address hash (under `network`'s version byte) is `wrongPassphrase`. Records
 * refused for their form cost no scrypt. Throws std::invalid_argument for a network whose keys
 * are not kept as BIP38.
 */
[[nodiscard]] DecryptedKey decryptBip38(Network network, std::string_view text, std::string_view passphrase);

/** scrypt's cost: N (a power of two), r and p. The default is what geth writes ("standard"). */
struct ScryptParams {
    std::uint64_t n = 262144;
    std::uint32_t r = 8;
    std::uint32_t p = 1;
};

/**
 * Whether a keystore's scrypt costs no more than twice geth's standard setting, both in memory
 * (128·r·n for its table and 128·r·p for its blocks) and in work (n·r·p): what real wallets
 * write (geth, ethers, MyEtherWallet) is well within it, while a file from anywhere could
 * otherwise ask for gigabytes and minutes. Says nothing of scrypt's other bounds.
 */
[[nodiscard]] bool keystoreCostAccepted(const ScryptParams& params) noexcept;

/**
 * A keystore file's JSON on one line, with the address field (40 lower-case hexadecimal
 * digits, the 20 bytes Ethereum and Tron share), scrypt with `params` over a fresh 32-byte
 * salt, AES-128-CTR under a fresh IV, the Keccak-256 MAC and a random version-4 UUID. The key
 * is derived from the passphrase's bytes as given, as geth and most tools derive it, so the
 * file opens elsewhere under the passphrase typed the same way. At the default cost scrypt
 * takes 256 MiB. Throws std::invalid_argument for an invalid key, a passphrase that is not
 * UTF-8 (other wallets take text), or scrypt parameters outside what decryptKeystore accepts.
 */
[[nodiscard]] std::string encryptKeystore(std::span<const std::uint8_t, 32> key, std::string_view passphrase,
                                          ScryptParams params = {});

/**
 * The key of a version-3 keystore file: AES-128-CTR under scrypt or PBKDF2-HMAC-SHA256. Tools
 * disagree on the passphrase's form (geth and most take the bytes as typed, ethers normal form
 * KC), so it is tried as given, then in normal form C, then in normal form KC, each only where
 * it differs from those tried: a wrong passphrase costs up to three KDFs. Bytes that are not
 * UTF-8 are tried as they are alone. The MAC decides whether a passphrase is right. The IV is
 * outside the MAC, so when the file has an address field the key must also derive to it
 * (`addressMismatch` otherwise). scrypt beyond keystoreCostAccepted and more than ten million
 * PBKDF2 rounds are `tooCostly`, refused before any KDF runs; scrypt parameters beyond scrypt's
 * own bound N < 2^(16·r), other ciphers, KDFs and versions are `unsupported`.
 */
[[nodiscard]] DecryptedKey decryptKeystore(std::string_view json, std::string_view passphrase);

/**
 * The name geth gives a keystore file, with ".json" after it so that desktops open it as what it
 * is: "UTC--2026-12-17T10-48-33.123456789Z--<address>.json", the time in UTC to the
 * nanosecond. An Ethereum address ("0x" and 40 digits) is written as geth writes it, 40
 * lower-case digits without "0x"; another address (Tron's) as given. Throws
 * std::invalid_argument for an address with anything but ASCII letters and digits, which
 * could not stand in a file name safely.
 */
[[nodiscard]] std::string keystoreFileName(std::chrono::system_clock::time_point created,
                                           std::string_view addressText);

}  // namespace orlim::crypto

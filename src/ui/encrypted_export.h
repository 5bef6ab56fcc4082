// SPDX-License-Identifier: MIT
// The matches under a passphrase, in the forms wallets import: BIP38 in a TSV for Bitcoin, one
// keystore file per key for Ethereum and Tron.
#pragma once

#include <chrono>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include <QString>

#include "core/crypto/key_encryption.h"
#include "core/engine/vanity_engine.h"
#include "ui/tsv_export.h"

namespace orlim {

struct EncryptedExport {
    /** One encrypted key, with the address it opens. */
    struct Item {
        Network network{};
        std::string address;
        std::string encrypted;  // "6P…" or a keystore file's one-line JSON
        std::string error;      // why there is no encrypted key; empty when there is one
        bool internal = false;  // the error is this program's fault, not the machine's
    };

    /** Where the export goes: a TSV file for BIP38 keys alone, otherwise a folder. */
    enum class Target { file, folder };

    /** BIP38 needs a file, keystore files a folder (which also takes a BIP38 TSV). */
    [[nodiscard]] static Target targetFor(const ResultVector& matches);

    /** The name of the BIP38 TSV when it goes into a folder beside keystore files. */
    static constexpr std::string_view kBip38FileName = "orlim_bip38.tsv";

    /**
     * Encrypts `r`'s key under `passphrase`, then decrypts the result again and derives its
     * address through libsecp256k1: an item with an error unless that gives `r`'s address back.
     * Costs about a second (scrypt) twice. `params` is for tests; the export uses geth's cost.
     */
    [[nodiscard]] static Item encryptChecked(const GeneratorResult& r, std::string_view passphrase,
                                             crypto::ScryptParams params = {});

    /** "Network\tAddress\tEncryptedKey" and one line per BIP38 item, LF after each. */
    [[nodiscard]] static std::string bip38Tsv(const std::vector<Item>& items);

    /**
     * Writes the items: to the file `target` (BIP38 only), or into the folder `target`: one
     * keystore file per Ethereum or Tron key, named as wallets expect, and the BIP38 TSV. Every
     * file is written whole or not at all, readable by its owner alone; in a folder an existing
     * file is never replaced (the file target was confirmed in the save dialog). On any failure
     * the files this call wrote are removed again. No file is written through a symbolic link
     * at its name: the first such name ends the export, as any failure does.
     */
    [[nodiscard]] static TsvExport::WriteResult write(const QString& target, Target kind, const std::vector<Item>& items,
                                                      std::chrono::system_clock::time_point created,
                                                      std::stop_token cancel = {});
};

}  // namespace orlim

// SPDX-License-Identifier: MIT
#include "ui/encrypted_export.h"

#include <QDir>
#include <QFileInfo>
#include <QFile>

#include "core/crypto/encrypted_keys.h"
#include "ui/tsv_export.h"

namespace orlim {

namespace {

bool isBip38(Network n) {
    switch (crypto::encryptedFormOf(n)) {
    case EncryptedForm::bip38: return true;
    case EncryptedForm::keystore: return false;
    }
    return false;
}

/**
 * Writes `text` to `path` whole, owner-only. A file the user did not name, such as a keystore
 * file's, never replaces one that is there.
 */
TsvExport::WriteResult writeWhole(const QString& path, const std::string& text, bool mayReplace) {
    // A link, live or dangling, is the safe write's to refuse, and to name as one.
    if (const QFileInfo there(path); !mayReplace && there.exists() && !there.isSymLink())
        return {.error = QStringLiteral("%1 already exists").arg(path)};
    // The plain export's safe write: whole or not at all, owner-only from the first byte.
    return TsvExport::write(path, QByteArrayView(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace

EncryptedExport::Target EncryptedExport::targetFor(const ResultVector& matches) {
    for (const GeneratorResult& r : matches)
        if (!isBip38(r.network())) return Target::folder;
    return Target::file;
}

EncryptedExport::Item EncryptedExport::encryptChecked(const GeneratorResult& r, std::string_view passphrase,
                                                      crypto::ScryptParams params) {
    const AddressString address = r.address();
    crypto::EncryptedKey e = crypto::encryptChecked(r.network(), r.keyBytes(), address.view(), passphrase, params);
    return {r.network(), std::string(address.view()), std::move(e.text), std::move(e.error), e.internal};
}

std::string EncryptedExport::bip38Tsv(const std::vector<Item>& items) {
    std::string out = "Network\tAddress\tEncryptedKey\n";
    for (const Item& i : items) {
        if (!isBip38(i.network)) continue;
        out.append(displayName(i.network)).append("\t").append(i.address).append("\t").append(i.encrypted).append("\n");
    }
    return out;
}

TsvExport::WriteResult EncryptedExport::write(const QString& target, Target kind, const std::vector<Item>& items,
                                              std::chrono::system_clock::time_point created, std::stop_token cancel) {
    // The save dialog has asked before a named file is replaced.
    if (kind == Target::file) return writeWhole(target, bip38Tsv(items), true);
    const QDir folder(target);
    if (!folder.exists()) return {.error = QStringLiteral("%1 is not a folder").arg(target)};
    QStringList written;
    const auto undo = [&written](TsvExport::WriteResult failure) {
        for (const QString& path : written) QFile::remove(path);
        return failure;
    };
    bool anyBip38 = false;
    for (const Item& i : items) {
        if (cancel.stop_requested()) return undo({.error = QStringLiteral("Cancelled")});
        if (isBip38(i.network)) {
            anyBip38 = true;
            continue;
        }
        const QString path = folder.filePath(QString::fromStdString(crypto::keystoreFileName(created, i.address)));
        if (TsvExport::WriteResult r = writeWhole(path, i.encrypted, false); !r.ok()) return undo(std::move(r));
        written << path;
    }
    if (anyBip38) {
        const QString path = folder.filePath(QString::fromUtf8(kBip38FileName.data(), kBip38FileName.size()));
        if (TsvExport::WriteResult r = writeWhole(path, bip38Tsv(items), false); !r.ok()) return undo(std::move(r));
    }
    return {};
}

}  // namespace orlim

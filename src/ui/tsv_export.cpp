// SPDX-License-Identifier: MIT
// The export file: its text built from the held results, and its safe write to disk.
#include "ui/tsv_export.h"

#include <algorithm>
#include <string_view>

#include <QFileInfo>
#include <QSaveFile>

#include "core/crypto/encoding.h"
#include "core/models/network.h"
#include "core/state/results_notifier.h"

namespace orlim {

ResultVector TsvExport::rows(const ResultsNotifier& results) {
    ResultVector out;
    out.reserve(results.heldSize());
    results.forEachHeld([&out](const GeneratorResult& r) { out.push_back(r); });
    return out;
}

TsvExport::Text TsvExport::build(const ResultsNotifier& results) {
    return build(rows(results), results.partialFor().has_value());
}

TsvExport::Text TsvExport::build(const ResultVector& rows, bool partial) {
    Text out;
    const auto append = [&out](std::string_view t) { out.insert(out.end(), t.begin(), t.end()); };
    // One allocation for the largest lines (a Bitcoin or Ethereum row is about 125 bytes).
    out.reserve(32 + rows.size() * 128);
    append(partial ? kPartialKeyHeader : std::string_view("Network\tAddress\tPrivateKey"));
    out.push_back('\n');
    crypto::Secret<std::array<char, 64>> hex;
    for (const GeneratorResult& r : rows) {
        const GeneratorResult::Texts t = r.texts();
        append(t.network);
        out.push_back('\t');
        append(t.address.view());
        out.push_back('\t');
        if (partial) {
            crypto::hexEncode(r.keyBytes(), hex.data());
            append({hex.data(), hex.size()});
        } else {
            append(t.privateKey.view());
        }
        out.push_back('\n');
    }
    return out;
}

QString TsvExport::withExtension(const QString& path, const QString& suffix) {
    const QString extension = u'.' + suffix;
    return path.endsWith(extension, Qt::CaseSensitive) ? path : path + extension;
}

TsvExport::WriteResult TsvExport::write(const QString& path, QByteArrayView text, std::stop_token cancel) {
    // QSaveFile writes to where a link at the name leads, also where nothing is yet: whoever
    // may write to the folder could send the keys anywhere the user may write.
    if (QFileInfo(path).isSymLink()) return {.link = path};
    QSaveFile file(path);
    auto failure = [&file] {
        const QString reason = file.errorString();
        return WriteResult{.error = reason.isEmpty() ? QStringLiteral("Unknown error") : reason};
    };
    if (!file.open(QIODevice::WriteOnly)) return failure();
    // One planted since the look above may have been followed by the open: write nothing. (One
    // planted after the open is harmless: the commit renames over the link itself.)
    if (QFileInfo(path).isSymLink()) {
        file.cancelWriting();
        return {.link = path};
    }
    // The file holds private keys in the clear. QSaveFile gives the temporary file the old
    // file's mode (or the umask's for a new one); narrow it before any key is written, and the
    // rename carries it over to the target.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return failure();
    // A write can stop short without an error (a full disk, a file size limit); writing the rest
    // then fails with the system's reason instead of a silent truncated file.
    constexpr qint64 kChunk = 1 << 20;
    const char* data = text.data();
    qint64 left = text.size();
    while (left > 0) {
        if (cancel.stop_requested()) {
            file.cancelWriting();
            return {.error = QStringLiteral("Cancelled")};
        }
        const qint64 written = file.write(data, std::min(left, kChunk));
        if (written <= 0) return failure();
        data += written;
        left -= written;
    }
    // On failure the destructor removes the temporary file; the old target was never opened.
    if (!file.commit()) return failure();
    return {};
}

}  // namespace orlim

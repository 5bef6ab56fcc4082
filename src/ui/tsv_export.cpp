// The export file: its text built from the held results, and its safe write to disk.
#include "ui/tsv_export.h"

#include <string_view>

#include <QSaveFile>

#include "core/models/network.h"
#include "core/state/results_notifier.h"

namespace orlim {

namespace {

void append(QByteArray& out, std::string_view text) {
    out.append(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QByteArray TsvExport::build(const ResultsNotifier& results) {
    QByteArray out;
    // One allocation for the largest lines (a Bitcoin or Ethereum row is about 125 bytes).
    out.reserve(static_cast<qsizetype>(32 + results.heldSize() * 128));
    out.append("Network\tAddress\tPrivateKey\n");
    results.forEachHeld([&out](const GeneratorResult& r) {
        append(out, displayName(r.network()));
        out.append('\t');
        append(out, r.address());
        out.append('\t');
        append(out, r.privateKey());
        out.append('\n');
    });
    return out;
}

QString TsvExport::withExtension(const QString& path) {
    static const QLatin1String kExtension(".tsv");
    return path.endsWith(kExtension, Qt::CaseSensitive) ? path : path + kExtension;
}

QString TsvExport::write(const QString& path, const QByteArray& text) {
    QSaveFile file(path);
    auto failure = [&file] {
        const QString reason = file.errorString();
        return reason.isEmpty() ? QStringLiteral("Unknown error") : reason;
    };
    if (!file.open(QIODevice::WriteOnly)) return failure();
    // The file holds private keys in the clear. QSaveFile gives the temporary file the old
    // file's mode (or the umask's for a new one); narrow it before any key is written, and the
    // rename carries it over to the target.
    if (!file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) return failure();
    // A write can stop short without an error (a full disk, a file size limit); writing the rest
    // then fails with the system's reason instead of a silent truncated file.
    const char* data = text.constData();
    qint64 left = text.size();
    while (left > 0) {
        const qint64 written = file.write(data, left);
        if (written <= 0) return failure();
        data += written;
        left -= written;
    }
    // On failure the destructor removes the temporary file; the old target was never opened.
    if (!file.commit()) return failure();
    return {};
}

}  // namespace orlim

// The export file: every held result as tab-separated text, written safely.
#pragma once

#include <QByteArray>
#include <QString>

namespace orlim {

class ResultsNotifier;

/** Building and writing the export file. */
struct TsvExport {
    /** "Network\tAddress\tPrivateKey" and one line per held result, newest first, LF after each. */
    [[nodiscard]] static QByteArray build(const ResultsNotifier& results);
    /** Appends ".tsv" unless the path already ends with exactly ".tsv" (case matters). */
    [[nodiscard]] static QString withExtension(const QString& path);
    /**
     * Writes `text` to `path` through a temporary file in the same folder that replaces the
     * target only once it is complete, readable and writable by its owner only. Returns an
     * empty string on success, otherwise the reason in the system's words.
     */
    [[nodiscard]] static QString write(const QString& path, const QByteArray& text);
};

}  // namespace orlim

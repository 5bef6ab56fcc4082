// SPDX-License-Identifier: MIT
// The export file: every held result as tab-separated text, written safely.
#pragma once

#include <stop_token>
#include <string_view>
#include <vector>

#include <QByteArrayView>
#include <QString>

#include "core/engine/vanity_engine.h"

namespace orlim {

class ResultsNotifier;

/** Building and writing the export file. */
struct TsvExport {
    /** The first line of an export of partial keys. */
    static constexpr std::string_view kPartialKeyHeader = "Network\tAddress\tPartialKey";

    /** The file's text: it holds every key, so it lives in memory out of dumps, wiped when freed. */
    using Text = crypto::SecretText;

    /** The rows an export writes: every held result, newest first (window, then kept). */
    [[nodiscard]] static ResultVector rows(const ResultsNotifier& results);
    /**
     * "Network\tAddress\tPrivateKey" and one line per row, in order, LF after each. Partial
     * keys go under "PartialKey", as 64 hexadecimal digits, never in a key form a wallet takes.
     */
    [[nodiscard]] static Text build(const ResultVector& rows, bool partial = false);
    [[nodiscard]] static Text build(const ResultsNotifier& results);
    /** Appends "." and `suffix` unless the path already ends with exactly that (case matters). */
    [[nodiscard]] static QString withExtension(const QString& path, const QString& suffix);
    /** How a write ended: the file is written when both are empty. */
    struct WriteResult {
        QString error;  // the reason, in the system's words
        QString link;   // the target, when it is a symbolic link: nothing is written through one
        [[nodiscard]] bool ok() const noexcept { return error.isEmpty() && link.isEmpty(); }
    };
    /**
     * Writes `text` to `path` through a temporary file in the same folder that replaces the
     * target only once it is complete, readable and writable by its owner only. A target that
     * is a symbolic link, whether or not it leads anywhere, is refused and left alone. When
     * `cancel` is requested, the write stops at the next megabyte and the target is left as it
     * was.
     */
    [[nodiscard]] static WriteResult write(const QString& path, QByteArrayView text, std::stop_token cancel = {});
};

}  // namespace orlim

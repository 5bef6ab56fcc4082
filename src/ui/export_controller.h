// SPDX-License-Identifier: MIT
// The export: every held pair checked once more and written to the file the user names.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "core/crypto/generators.h"
#include "core/crypto/key_encryption.h"
#include "core/engine/vanity_engine.h"

class QQmlEngine;
class QJSEngine;

namespace orlim {

class Catalogue;
class StateScope;

/** The forms an export is written in; each one's writer, file name and dialog stand in one table. */
enum class ExportKind : std::uint8_t { tsv, jsonLines, bip38File, keystoreFolder };

/** The QML singleton `Export`. */
class ExportController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Export)
    QML_SINGLETON
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    Q_PROPERTY(double progress READ progress NOTIFY progressChanged)
    /** The save dialog (or a question of its) is open, outside the window's own dialogs. */
    Q_PROPERTY(bool choosingFile READ choosingFile NOTIFY choosingFileChanged)
    /** The chains whose keys an encrypted export writes as BIP38, and as keystore files. */
    Q_PROPERTY(QStringList bip38Chains READ bip38Chains CONSTANT)
    Q_PROPERTY(QStringList keystoreChains READ keystoreChains CONSTANT)
    /**
     * The export menu's entries, in order: {item: objectName, text and title: the message keys
     * of the entry and of its save dialog, heldMatchesText: the entry's when the window holds
     * matches alone, as after a search on a device, encrypted: whether it asks for a passphrase first,
     * matchesOnly: whether it writes the matches alone or everything held}.
     */
    Q_PROPERTY(QVariantList menu READ menu CONSTANT)
public:
    ExportController(StateScope& scope, const Catalogue& catalogue, QObject* parent = nullptr);
    ~ExportController() override;

    static ExportController* create(QQmlEngine* qml, QJSEngine* js);

    [[nodiscard]] static QStringList bip38Chains();
    [[nodiscard]] static QStringList keystoreChains();
    [[nodiscard]] static QVariantList menu();

    /**
     * Builds the text of the menu's clear export `entry` (everything held, or the matches alone
     * in the result list's order) and starts re-deriving every pair in the background; false
     * when it has no rows, or is an encrypted entry (see prepareEncrypted).
     */
    Q_INVOKABLE bool prepare(int entry);
    /**
     * Starts encrypting every match under `passphrase` in the background, each one decrypted
     * again and re-derived to its address before it counts. Returns where the export will go:
     * "file" (Bitcoin alone: a BIP38 TSV), "folder" (keystore files, one per key), "" when
     * there are no matches, or "partial" when the matches are partial keys, which are refused.
     */
    Q_INVOKABLE QString prepareEncrypted(const QString& passphrase);
    /** The same for `rows`, keys the window holds elsewhere (combined split keys). */
    QString prepareEncrypted(ResultVector rows, const QString& passphrase);
    /**
     * Asks where to save a prepared export, in the desktop's own save dialog where the
     * platform has one and otherwise Qt's: it asks before replacing a file, takes a typed
     * absolute path, and speaks the interface language through Qt's own translations.
     * Choosing a file writes the export there; closing the dialog cancels it.
     */
    Q_INVOKABLE void chooseFile(const QString& title);
    /**
     * Writes the prepared text to the chosen file (its kind's extension appended when missing) once every
     * pair has passed its check, without blocking: `busy` holds meanwhile, and `finished`
     * tells the end.
     */
    Q_INVOKABLE void write(const QUrl& chosen);
    /** Drops a prepared or running export: its threads stop, its text is wiped, no file changes. */
    Q_INVOKABLE void cancel();
    /** A file was chosen and the export is being checked or written. */
    [[nodiscard]] bool busy() const;
    [[nodiscard]] bool choosingFile() const { return dialog_ != nullptr; }
    /** The share of pairs checked (or encrypted) so far, 0 to 1. */
    [[nodiscard]] double progress() const;

    /** The cost of keystore encryption; tests lower it, the window never does. */
    void setScryptParams(crypto::ScryptParams params) { scrypt_ = params; }

Q_SIGNALS:
    void busyChanged();
    void progressChanged();
    void choosingFileChanged();
    /** {"path": final path} on success, or {"path": ..., "error": reason}, with "errorNamesFile"
     *  set when the reason names the file itself. */
    void finished(const QVariantMap& result);

private:
    struct Job;
    bool startChecks(ResultVector rows, ExportKind kind, const std::optional<crypto::UncompressedPoint>& partialFor);
    void onChecked(std::uint64_t id);
    void finish(const QVariantMap& result);

    StateScope& scope_;
    const Catalogue& catalogue_;
    std::unique_ptr<Job> job_;
    std::uint64_t lastId_ = 0;
    QString folder_;               // where the last export went; the next dialog starts there
    QPointer<QObject> dialog_;     // the save dialog while it is open
    QTimer progressTick_;  // the progress is shown about ten times a second
    crypto::ScryptParams scrypt_;
};

}  // namespace orlim

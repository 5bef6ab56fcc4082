// SPDX-License-Identifier: MIT
// The owner's side of a split-key search in the window: a new key pair, the command the
// searching machines run, and the whole keys combined from what they found.
#pragma once

#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include <QAbstractListModel>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include "core/engine/vanity_engine.h"

class QQmlEngine;
class QJSEngine;

namespace orlim {

class Catalogue;
class ExportController;
class SearchController;
class StateScope;

/** The combined whole keys, newest first, with the result list's roles, so a result card shows them. */
class CombinedKeyList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by SplitKey.combined")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
public:
    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int count() const { return static_cast<int>(rows_.size()); }
    [[nodiscard]] const ResultVector& rows() const { return rows_; }

    /** Puts `keys` in front, in their order; a key already listed is not listed twice. */
    void prepend(const ResultVector& keys);

Q_SIGNALS:
    void countChanged();

private:
    ResultVector rows_;
};

/** The QML singleton `SplitKey`. */
class SplitKeyController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SplitKey)
    QML_SINGLETON
    /** P of the key pair made last, 66 hexadecimal digits; empty until one is made. */
    Q_PROPERTY(QString publicKey READ publicKey NOTIFY publicKeyChanged)
    /** Where the last key pair's private key went. */
    Q_PROPERTY(QString newKeyFile READ newKeyFile NOTIFY publicKeyChanged)
    /** The key file chosen for combining: read only while combining. */
    Q_PROPERTY(QString keyFile READ keyFile NOTIFY keyFileChanged)
    /** The form's network as lines name it. */
    Q_PROPERTY(QString networkName READ networkName NOTIFY commandChanged)
    Q_PROPERTY(QString searchCommand READ searchCommand NOTIFY commandChanged)
    Q_PROPERTY(QString mpiCommand READ mpiCommand NOTIFY commandChanged)
    Q_PROPERTY(QObject* combined READ combined CONSTANT)
public:
    SplitKeyController(StateScope& scope, const Catalogue& catalogue, SearchController& search,
                       ExportController& exporter, QObject* parent = nullptr);
    ~SplitKeyController() override;

    static SplitKeyController* create(QQmlEngine* qml, QJSEngine* js);

    [[nodiscard]] QString publicKey() const { return publicKey_; }
    [[nodiscard]] QString newKeyFile() const { return newKeyFile_; }
    [[nodiscard]] QString keyFile() const { return keyFile_; }
    [[nodiscard]] QString networkName() const;
    [[nodiscard]] QString searchCommand() const { return command(false); }
    [[nodiscard]] QString mpiCommand() const { return command(true); }
    [[nodiscard]] QObject* combined() const;

    /**
     * Asks where the new private key goes, in the save dialog the export uses; a chosen name
     * makes the pair there. It never asks to replace a file: an existing one is refused.
     */
    Q_INVOKABLE void chooseNewKeyFile(const QString& title);
    /** Makes d into a new file at `path` and takes its P: {"publicKey"} or {"error"}. */
    Q_INVOKABLE QVariantMap makeKeyPair(const QString& path);
    /** Asks for the key file to combine with; the choice only names it, nothing is read yet. */
    Q_INVOKABLE void chooseKeyFile(const QString& title);
    Q_INVOKABLE void setKeyFile(const QString& path);
    /** Asks for a file of the searchers' lines; `linesOpened` hands its text over. */
    Q_INVOKABLE void chooseLinesFile(const QString& title);
    /**
     * Reads the key file, combines every line of `lines` for the form's network and wipes d
     * again. The keys that re-derive to their addresses join `combined`. Returns
     * {"combined": how many, "problems": one text a line that failed or went unchecked,
     *  "error": a text when the key file could not be used and nothing was combined}.
     */
    Q_INVOKABLE QVariantMap combine(const QString& lines);
    /**
     * The same for the window's own matches of a search with a public key, each as "address TAB
     * partial key", so each is checked against the address it was found for; their network is
     * the one they were found on. {"error"} when the window holds no partial keys.
     */
    Q_INVOKABLE QVariantMap combineMatches();
    /** P on the clipboard: public, so it stays there. */
    Q_INVOKABLE bool copyText(const QString& text);
    /** Starts an encrypted export of the combined keys, as the export menu does for matches. */
    Q_INVOKABLE QString exportEncrypted(const QString& passphrase);

Q_SIGNALS:
    void publicKeyChanged();
    void keyFileChanged();
    void commandChanged();
    /** The result of a key pair made through chooseNewKeyFile: as makeKeyPair returns. */
    void keyPairMade(const QVariantMap& result);
    /** The text of a lines file, or `error` when it could not be read. */
    void linesOpened(const QString& text, const QString& error);

private:
    [[nodiscard]] QString command(bool mpi) const;
    /** combine's work for `lines` of `network`; the line numbers count from 1. */
    [[nodiscard]] QVariantMap combineLines(Network network, const std::vector<std::string_view>& lines);
    void openDialog(const QString& title, bool save, const std::function<void(const QString&)>& chosen);

    StateScope& scope_;
    const Catalogue& catalogue_;
    SearchController& search_;
    ExportController& exporter_;
    std::unique_ptr<CombinedKeyList> combined_;
    QString publicKey_, newKeyFile_, keyFile_;
    QString folder_;            // where the last dialog ended; the next starts there
    QPointer<QObject> dialog_;  // the file dialog while it is open
};

}  // namespace orlim

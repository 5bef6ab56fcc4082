// SPDX-License-Identifier: MIT
// The matches as a list model for the result list, told about changes at most once a frame.
#pragma once

#include <QAbstractListModel>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "core/state/results_notifier.h"

namespace orlim {

/**
 * Rows are the filtered results, newest first. The results window changes with every batch;
 * the view hears of it only on the next frame tick, as one removal at the end, one insertion
 * at the top, or a reset when the configuration changed. Between ticks, rows are mapped to the
 * list the view was last told about, so the view never sees a row shift under it.
 */
class ResultListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Provided by Results.list")
    Q_PROPERTY(int count READ rowCountShown NOTIFY countChanged)
public:
    enum Role {
        AddressRole = Qt::UserRole + 1,
        PrivateKeyRole,
        NetworkRole,
        NetworkNameRole,
        KeyLabelKeyRole,  // the catalogue text that labels the key: "privateKeyWif", "privateKey", "partialKey"
        PartialRole,      // the key is a split-key search's partial key s, not the address's key
    };

    explicit ResultListModel(ResultsNotifier& results, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;
    [[nodiscard]] int rowCountShown() const { return shown_; }

    /**
     * What a card reads of `r` under `role`; other lists of keys show them the same way. A
     * partial key is shown as what it is, 64 hexadecimal digits under its own label, never in
     * the network's key form: a WIF would pass for a whole key in any wallet.
     */
    [[nodiscard]] static QVariant roleData(const GeneratorResult& r, int role, bool partial = false);
    [[nodiscard]] static QHash<int, QByteArray> roles();

    /** Tells the view about everything pending now (tests, and the frame tick). */
    void flush();

Q_SIGNALS:
    void countChanged();

private:
    void onFilteredChanged(const FilteredChange& change);

    ResultsNotifier& results_;
    QTimer frame_;
    int shown_ = 0;            // rows the view knows
    std::size_t pendingTop_ = 0;
    bool pendingReset_ = false;
};

}  // namespace orlim

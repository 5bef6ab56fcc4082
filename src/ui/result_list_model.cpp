// SPDX-License-Identifier: MIT
#include "ui/result_list_model.h"

#include "core/crypto/encoding.h"

namespace orlim {

// Keeps a view in step with the filtered results while telling it of changes in batches. Change
// signals only add to the pending state and start a 16 ms timer; the flush then compares the row
// count the view knows with the current one and turns the difference into a removal, an insertion
// or a reset. Reads in between go to the live results, shifted by the insertions still pending.
// The pending state and the shown count must therefore change together, inside the matching begin
// and end calls.
ResultListModel::ResultListModel(ResultsNotifier& results, QObject* parent)
    : QAbstractListModel(parent), results_(results) {
    frame_.setSingleShot(true);
    frame_.setInterval(16);
    connect(&frame_, &QTimer::timeout, this, &ResultListModel::flush);
    connect(&results_, &ResultsNotifier::filteredChanged, this, &ResultListModel::onFilteredChanged);
    shown_ = static_cast<int>(results_.filteredSize());
}

void ResultListModel::onFilteredChanged(const FilteredChange& change) {
    if (change.reset) pendingReset_ = true;
    else pendingTop_ += change.insertedAtTop;
    // A running timer is left alone, as restarting it at each batch would put the flush off for as
    // long as batches keep coming.
    if (!frame_.isActive()) frame_.start();
}

void ResultListModel::flush() {
    // A direct call does the pending tick's work, so that tick is dropped.
    frame_.stop();
    const auto now = static_cast<long long>(results_.filteredSize());
    const auto top = static_cast<long long>(pendingTop_);
    // With 100 rows shown, 5 inserted and 100 held now, 100 + 5 - 100 = 5 old rows have left at
    // the end.
    const long long removed = shown_ + top - now;  // rows that left at the end meanwhile
    const int before = shown_;
    // A negative number means more rows than the insertions explain, and one above the shown count
    // means that some of the new rows are gone too; neither fits one removal and one insertion.
    if (pendingReset_ || removed < 0 || removed > shown_) {
        beginResetModel();
        shown_ = static_cast<int>(now);
        pendingTop_ = 0;
        // Cleared before the reset ends, because views read the rows again at that signal and
        // would get empty values.
        pendingReset_ = false;
        endResetModel();
    } else {
        if (removed > 0) {
            // In the example rows 95 to 99 go first, leaving 95, and the insertion of rows 0 to 4
            // brings the count back to 100. The pending offset stays until then, so reads during
            // the removal still find the old rows.
            beginRemoveRows({}, shown_ - static_cast<int>(removed), shown_ - 1);
            shown_ -= static_cast<int>(removed);
            endRemoveRows();
        }
        if (top > 0) {
            beginInsertRows({}, 0, static_cast<int>(top) - 1);
            shown_ += static_cast<int>(top);
            pendingTop_ = 0;
            endInsertRows();
        }
    }
    // Equal removals and insertions leave the count as it was, so no signal is sent.
    if (shown_ != before) Q_EMIT countChanged();
}

int ResultListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : shown_; }

namespace {
QString keyLabelKey(KeyText form) {
    switch (form) {
    case KeyText::compressedWif: return QStringLiteral("privateKeyWif");
    case KeyText::hex: return QStringLiteral("privateKey");
    }
    return {};
}
}  // namespace

QVariant ResultListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || pendingReset_) return {};
    // Rows inserted since the last tick stand in front of the rows the view knows.
    const auto i = static_cast<std::size_t>(index.row()) + pendingTop_;
    // A row may have left the results before the view is told; it reads as empty until the flush.
    if (i >= results_.filteredSize()) return {};
    return roleData(results_.filteredAt(i), role, results_.partialFor().has_value());
}

QVariant ResultListModel::roleData(const GeneratorResult& r, int role, bool partial) {
    switch (role) {
    case AddressRole: {
        const AddressString address = r.address();
        return QString::fromLatin1(address.view().data(), static_cast<qsizetype>(address.view().size()));
    }
    case PrivateKeyRole: {
        if (partial) {
            crypto::Secret<std::array<char, 64>> hex;
            crypto::hexEncode(r.keyBytes(), hex.data());
            return QString::fromLatin1(hex.data(), static_cast<qsizetype>(hex.size()));
        }
        const PrivateKeyText key = r.privateKey();
        return QString::fromLatin1(key.view().data(), static_cast<qsizetype>(key.view().size()));
    }
    case NetworkRole: return static_cast<int>(r.network());
    case NetworkNameRole: {
        const auto d = displayName(r.network());
        return QString::fromLatin1(d.data(), static_cast<qsizetype>(d.size()));
    }
    case KeyLabelKeyRole: return partial ? QStringLiteral("partialKey") : keyLabelKey(networkInfo(r.network()).keyText);
    case PartialRole: return partial;
    default: return {};
    }
}

QHash<int, QByteArray> ResultListModel::roleNames() const { return roles(); }

QHash<int, QByteArray> ResultListModel::roles() {
    return {{AddressRole, "address"}, {PrivateKeyRole, "privateKey"}, {NetworkRole, "network"},
            {NetworkNameRole, "networkName"}, {KeyLabelKeyRole, "keyLabelKey"},
            {PartialRole, "partial"}};
}

}  // namespace orlim

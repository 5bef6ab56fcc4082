// SPDX-License-Identifier: MIT
#include "ui/split_key_controller.h"

#include <algorithm>
#include <cstring>

#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QRegularExpression>

#include "core/crypto/encoding.h"
#include "core/crypto/split_key.h"
#include "core/crypto/split_key_file.h"
#include "core/text/trim.h"
#include "core/pattern/pattern.h"
#include "core/state/state_scope.h"
#include "l10n/catalogue.h"
#include "ui/export_controller.h"
#include "ui/qml_instance.h"
#include "ui/result_list_model.h"
#include "ui/search_controller.h"
#include "ui/tsv_export.h"

namespace orlim {

namespace {

// Turns the searchers' partial keys into whole keys with the owner's key file. makeKeyPair writes
// a private key to a new file, puts its public key into the command text and selects that file for
// combining. Pasted lines enter through combine and the window's own matches through
// combineMatches; both hand string views to combineLines, which reads the key file for that one
// call, prepends the successes to the combined list and returns a map of results or an error. The
// file dialogs share one slot and one starting folder and answer later, through a callback.
QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

/** A word of a command line as a POSIX shell reads it back unchanged. */
QString shellWord(const QString& word) {
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9,._/:+=-]+$"));
    if (plain.match(word).hasMatch()) return word;
    QString quoted = word;
    // Inside single quotes a POSIX shell treats only the quote itself as special, so each one
    // closes the string, adds an escaped quote and opens it again: a'b becomes 'a'\''b'.
    quoted.replace(QLatin1Char('\''), QStringLiteral("'\\''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// The searchers' lines are a few per match; a file far larger than any search prints is not one.
constexpr qint64 kMaxLinesFile = 16 * 1024 * 1024;

}  // namespace

// A flat list: rows exist only under the invalid root index, so a valid parent has no children.
int CombinedKeyList::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant CombinedKeyList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    return ResultListModel::roleData(rows_[static_cast<std::size_t>(index.row())], role);
}

QHash<int, QByteArray> CombinedKeyList::roleNames() const { return ResultListModel::roles(); }

// Checks each key against both the list and the batch gathered so far, so repeats within one call
// are dropped too. With A listed, the keys B, A, B, C leave the list as B, C, A.
void CombinedKeyList::prepend(const ResultVector& keys) {
    ResultVector fresh;
    for (const GeneratorResult& k : keys)
        if (std::find(rows_.begin(), rows_.end(), k) == rows_.end() && std::find(fresh.begin(), fresh.end(), k) == fresh.end())
            fresh.push_back(k);
    // Without this an empty batch would announce the rows 0 to -1, which is no valid range for
    // beginInsertRows, and would signal a count that had not changed.
    if (fresh.empty()) return;
    beginInsertRows({}, 0, static_cast<int>(fresh.size()) - 1);
    rows_.insert(rows_.begin(), fresh.begin(), fresh.end());
    endInsertRows();
    Q_EMIT countChanged();
}

SplitKeyController::SplitKeyController(StateScope& scope, const Catalogue& catalogue, SearchController& search,
                                       ExportController& exporter, QObject* parent)
    : QObject(parent), scope_(scope), catalogue_(catalogue), search_(search), exporter_(exporter),
      combined_(std::make_unique<CombinedKeyList>()) {
    // The commands and the network name are not stored but built from the search form at each
    // read, so a change of the form has to be passed on for QML to read them again.
    connect(&search_, &SearchController::configChanged, this, &SplitKeyController::commandChanged);
    QmlInstance<SplitKeyController>::set(this);
}

SplitKeyController::~SplitKeyController() {
    // The dialog is created without a parent, so one still open now would be deleted by nobody
    // else. The pointer is null when none is open, and deleting null does nothing.
    delete dialog_.data();
    QmlInstance<SplitKeyController>::clear(this);
}

SplitKeyController* SplitKeyController::create(QQmlEngine*, QJSEngine*) {
    return QmlInstance<SplitKeyController>::get();
}

QObject* SplitKeyController::combined() const { return combined_.get(); }

QString SplitKeyController::networkName() const {
    return fromView(displayName(scope_.vanityConfigProvider().read()->network()));
}

QString SplitKeyController::command(bool mpi) const {
    const VanityConfig& c = *scope_.vanityConfigProvider().read();
    QStringList words;
    if (mpi) words << QStringLiteral("mpirun --hostfile hosts --map-by ppr:1:node");
    words << QStringLiteral("orlim-cli search");
    if (mpi) words << QStringLiteral("--mpi");
    words << QStringLiteral("--network") << fromView(orlim::name(c.network()));
    // The prefix as the form's field holds it: the command line reads it the same way.
    const std::string prefix = Pattern::fieldFromPrefix(c.network(), c.prefix());
    const struct {
        const char* option;
        const std::string& text;
    } fields[] = {{"--prefix", prefix}, {"--suffix", c.suffix()}, {"--contains", c.contains()}};
    // An empty field leaves out its option as well. These texts are typed freely and so need
    // shellWord; the other entries are joined unquoted, and some hold several words on purpose.
    for (const auto& f : fields)
        if (!f.text.empty()) words << QString::fromLatin1(f.option) << shellWord(QString::fromStdString(f.text));
    if (!c.caseSensitive()) words << QStringLiteral("--ignore-case");
    words << QStringLiteral("--count 1 --public-key")
          << (publicKey_.isEmpty() ? QStringLiteral("P") : publicKey_) << QStringLiteral("> found.txt");
    return words.join(QLatin1Char(' '));
}

void SplitKeyController::openDialog(const QString& title, bool save,
                                    const std::function<void(const QString&)>& chosen) {
    // One dialog at a time: a request made while one is open is dropped, and its callback never
    // runs.
    if (dialog_) return;
    auto* dialog = new QFileDialog(nullptr, title, folder_.isEmpty() ? QDir::homePath() : folder_);
    dialog->setObjectName(save ? QStringLiteral("saveDialog") : QStringLiteral("openDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    if (save) {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        // The file is made anew or not at all: asking to replace one would promise what never happens.
        dialog->setOption(QFileDialog::DontConfirmOverwrite);
        dialog->selectFile(QStringLiteral("owner.key"));
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
    }
    // Runs only when a file was picked, so a cancelled dialog changes neither the folder nor
    // anything else. The callback is copied into the lambda because openDialog has returned long
    // before it is called.
    connect(dialog, &QFileDialog::fileSelected, this, [this, chosen](const QString& path) {
        folder_ = QFileInfo(path).absolutePath();
        chosen(path);
    });
    // WA_DeleteOnClose deletes the dialog only later, from the event loop. Emptying the slot here
    // lets the next request through at once.
    connect(dialog, &QDialog::finished, this, [this] { dialog_ = nullptr; });
    dialog_ = dialog;
    dialog->open();
}

void SplitKeyController::chooseNewKeyFile(const QString& title) {
    openDialog(title, true, [this](const QString& path) { Q_EMIT keyPairMade(makeKeyPair(path)); });
}

QVariantMap SplitKeyController::makeKeyPair(const QString& path) {
    const crypto::KeyFileMade made = crypto::makeSplitKeyFile(QFile::encodeName(path).toStdString());
    using Status = crypto::KeyFileMade::Status;
    switch (made.status) {
    case Status::made: break;
    case Status::exists:
        // A link at the name counts as an existing name to the kernel; the user is told which.
        if (QFileInfo(path).isSymLink()) return {{QStringLiteral("error"), catalogue_.refusedSymlink(path)}};
        return {{QStringLiteral("error"), catalogue_.splitKeyExists(path)}};
    case Status::cannotCreate:
    case Status::cannotWrite:
        return {{QStringLiteral("error"), catalogue_.splitKeyCannotWrite(path, QString::fromLocal8Bit(std::strerror(made.error)))}};
    }
    // The failure cases have returned above, so a failed attempt leaves the previous pair, the
    // command and the chosen key file as they were. Both fields are set before publicKeyChanged
    // because that signal announces newKeyFile too.
    publicKey_ = QString::fromStdString(crypto::compressedHex(made.publicKey));
    newKeyFile_ = path;
    Q_EMIT publicKeyChanged();
    Q_EMIT commandChanged();
    // The pair just made is the one its searchers' lines will combine with.
    setKeyFile(path);
    return {{QStringLiteral("publicKey"), publicKey_}, {QStringLiteral("path"), path}};
}

void SplitKeyController::chooseKeyFile(const QString& title) {
    openDialog(title, false, [this](const QString& path) { setKeyFile(path); });
}

void SplitKeyController::setKeyFile(const QString& path) {
    // Choosing the same path again signals nothing, yet new contents in that file still count,
    // because each combining reads it afresh.
    if (keyFile_ == path) return;
    keyFile_ = path;
    Q_EMIT keyFileChanged();
}

void SplitKeyController::chooseLinesFile(const QString& title) {
    openDialog(title, false, [this](const QString& path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            Q_EMIT linesOpened({}, catalogue_.splitKeyCannotRead(path, file.errorString()));
            return;
        }
        // The size is checked before readAll so that an oversized file is not loaded into memory.
        // A file of exactly 16777216 bytes is still accepted.
        if (file.size() > kMaxLinesFile) {
            Q_EMIT linesOpened({}, catalogue_.splitKeyCannotRead(path, catalogue_.splitKeyNotLines()));
            return;
        }
        Q_EMIT linesOpened(QString::fromUtf8(file.readAll()), {});
    });
}

QVariantMap SplitKeyController::combine(const QString& lines) {
    const QStringList all = lines.split(QLatin1Char('\n'));
    std::vector<QByteArray> utf8;
    utf8.reserve(static_cast<std::size_t>(all.size()));
    for (const QString& line : all) utf8.push_back(line.toUtf8());
    std::vector<std::string_view> views;
    views.reserve(utf8.size());
    // The views only borrow the bytes held in utf8, which must stay alive and unchanged until
    // combineLines returns.
    for (const QByteArray& line : utf8) views.emplace_back(line.data(), static_cast<std::size_t>(line.size()));
    return combineLines(scope_.vanityConfigProvider().read()->network(), views);
}

QVariantMap SplitKeyController::combineMatches() {
    const ResultsNotifier& held = scope_.resultsListProvider();
    if (!held.partialFor() || held.filteredSize() == 0)
        return {{QStringLiteral("error"), catalogue_.splitKeyNoPartialMatches()}};
    // Every line in one wiped buffer: a partial key with the key file is a whole key.
    crypto::SecretText text;
    // Offsets rather than views, because text may move its storage whenever it grows; the views
    // are made after the last append. With addresses of 34 characters each line takes 34 + 1 + 64
    // = 99, so the spans are (0, 99), (99, 99) and so on.
    std::vector<std::pair<std::size_t, std::size_t>> spans;
    crypto::Secret<std::array<char, 64>> hex;
    for (std::size_t i = 0; i < held.filteredSize(); ++i) {
        const GeneratorResult& r = held.filteredAt(i);
        const AddressString address = r.address();
        crypto::hexEncode(r.keyBytes(), hex.data());
        const std::size_t start = text.size();
        text.insert(text.end(), address.view().begin(), address.view().end());
        text.push_back('\t');
        text.insert(text.end(), hex.begin(), hex.end());
        spans.emplace_back(start, text.size() - start);
    }
    std::vector<std::string_view> views;
    views.reserve(spans.size());
    for (const auto& [start, size] : spans) views.emplace_back(text.data() + start, size);
    // The network comes from the matches and not from the form, which may have been changed since.
    // Index 0 exists because an empty list returned above, and the first match's network is used
    // for all the lines.
    return combineLines(held.filteredAt(0).network(), views);
}

QVariantMap SplitKeyController::combineLines(Network network, const std::vector<std::string_view>& lines) {
    const QString shownNetwork = fromView(displayName(network));
    // The header of the window's export of partial keys is no line to combine.
    const auto isLine = [](std::string_view line) {
        const std::string_view t = text::trimmed(line);
        return !t.empty() && t != TsvExport::kPartialKeyHeader;
    };
    // Checked before the key file is touched, so the private key is not read into memory when
    // there is nothing to combine.
    if (std::none_of(lines.begin(), lines.end(), isLine))
        return {{QStringLiteral("error"), catalogue_.splitKeyNothingToCombine()}};
    if (keyFile_.isEmpty()) return {{QStringLiteral("error"), catalogue_.splitKeyNoKeyFile()}};

    // d exists only for this call, in memory that is wiped when it ends.
    crypto::PrivateKey d;
    const crypto::KeyFileRead read = crypto::readSplitKeyFile(QFile::encodeName(keyFile_).toStdString(), d);
    if (read.status == crypto::KeyFileRead::Status::cannotOpen)
        return {{QStringLiteral("error"),
                 catalogue_.splitKeyCannotRead(keyFile_, QString::fromLocal8Bit(std::strerror(read.error)))}};
    if (read.status == crypto::KeyFileRead::Status::notAKey)
        return {{QStringLiteral("error"), catalogue_.splitKeyNotAKeyFile(keyFile_)}};

    QStringList problems;
    // Only a warning, so combining goes on. The mode is written in octal and padded to four
    // digits: permission bits 420 in decimal appear as 0644.
    if (read.openToOthers)
        problems << catalogue_.splitKeyKeyFileOpen(keyFile_, QStringLiteral("%1").arg(read.mode, 4, 8, QLatin1Char('0')));
    ResultVector whole;
    using Status = crypto::CombinedLine::Status;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (!isLine(lines[i])) continue;
        const crypto::CombinedLine c = crypto::combineSplitKeyLine(network, d, lines[i]);
        QString reason;
        // A failed line adds a problem and the loop goes on, so it does not cost the others. An
        // unchecked key is both kept and reported, so the combined count and the number of
        // problems can add up to more than the lines given.
        switch (c.status) {
        case Status::combined:
            whole.push_back(c.result);
            // A bare partial key adds up with any key file; the user must know it went unchecked.
            if (!c.checked) reason = catalogue_.splitKeyUnchecked(QString::fromStdString(c.address));
            break;
        case Status::otherNetwork:
            reason = catalogue_.splitKeyOtherNetwork(QString::fromStdString(c.lineNetwork), shownNetwork);
            break;
        case Status::notALine: reason = catalogue_.splitKeyNotALine(); break;
        case Status::noPartialKey: reason = catalogue_.splitKeyCutLine(); break;
        case Status::negation: reason = catalogue_.splitKeyNegation(); break;
        case Status::otherAddress:
            reason = catalogue_.splitKeyWrongKey(QString::fromStdString(c.address), QString::fromStdString(c.expected));
            break;
        }
        if (!reason.isEmpty()) problems << catalogue_.splitKeyFailedLine(QString::number(i + 1), reason);
    }
    // prepend drops keys already listed, while the count returned below covers each line that
    // combined. Combining the same lines twice therefore reports the same number again though the
    // list does not grow.
    combined_->prepend(whole);
    return {{QStringLiteral("combined"), static_cast<int>(whole.size())}, {QStringLiteral("problems"), problems}};
}

bool SplitKeyController::copyText(const QString& text) {
    // An empty text leaves the clipboard's present contents in place, and false tells the caller
    // that nothing was copied.
    if (text.isEmpty()) return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

QString SplitKeyController::exportEncrypted(const QString& passphrase) {
    // Hands over the whole combined list, earlier batches included, and passes the exporter's
    // answer back unchanged.
    return exporter_.prepareEncrypted(combined_->rows(), passphrase);
}

}  // namespace orlim

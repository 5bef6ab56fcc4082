// SPDX-License-Identifier: MIT
#include "ui/export_controller.h"

#include <atomic>
#include <chrono>
#include <iterator>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "core/crypto/self_check.h"
#include "core/crypto/split_key.h"
#include "core/state/state_scope.h"
#include "l10n/catalogue.h"
#include "ui/encrypted_export.h"
#include "ui/json_lines_export.h"
#include "ui/qml_instance.h"
#include "ui/tsv_export.h"

namespace orlim {

namespace {

/** What a writer takes from its export: the clear text, or the encrypted keys. */
struct Prepared {
    const TsvExport::Text& text;
    const std::vector<EncryptedExport::Item>& encrypted;
};

/** Everything that differs between the kinds: what they write, and how the save dialog offers them. */
struct KindInfo {
    /**
     * The clear text of the rows, in the kind's columns, with each key a partial key where asked;
     * null where each key is encrypted instead.
     */
    TsvExport::Text (*build)(const ResultVector& rows, bool partial);
    TsvExport::WriteResult (*write)(const QString& path, const Prepared& what, std::stop_token stop);
    std::string_view nameFilter;  // empty: the target is a folder
    std::string_view suffix;      // what a chosen name without it gets; empty for a folder
};

TsvExport::WriteResult writeText(const QString& path, const Prepared& what, std::stop_token stop) {
    return TsvExport::write(path, QByteArrayView(what.text.data(), static_cast<qsizetype>(what.text.size())), stop);
}

const KindInfo& kindInfo(ExportKind kind) {
    static constexpr KindInfo tsv{[](const ResultVector& rows, bool partial) { return TsvExport::build(rows, partial); },
                                  &writeText,
                                  "TSV (*.tsv)", "tsv"};
    static constexpr KindInfo jsonLines{&JsonLinesExport::build, &writeText, "JSON Lines (*.jsonl)", "jsonl"};
    static constexpr KindInfo bip38File{
        nullptr,
        [](const QString& path, const Prepared& what, std::stop_token stop) {
            return EncryptedExport::write(path, EncryptedExport::Target::file, what.encrypted,
                                          std::chrono::system_clock::now(), stop);
        },
        "TSV (*.tsv)", "tsv"};
    static constexpr KindInfo keystoreFolder{
        nullptr,
        [](const QString& path, const Prepared& what, std::stop_token stop) {
            return EncryptedExport::write(path, EncryptedExport::Target::folder, what.encrypted,
                                          std::chrono::system_clock::now(), stop);
        },
        {}, {}};
    switch (kind) {
    case ExportKind::tsv: return tsv;
    case ExportKind::jsonLines: return jsonLines;
    case ExportKind::bip38File: return bip38File;
    case ExportKind::keystoreFolder: return keystoreFolder;
    }
    Q_UNREACHABLE();
    return tsv;
}

QString fromView(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

/**
 * The export menu, in its order: which rows go in what kind. An entry without a kind asks for
 * a passphrase first, and its kind follows from the matches' chains.
 */
struct MenuEntry {
    const char* item;   // the menu item's objectName
    const char* text;   // the message key of its text
    const char* heldMatchesText;  // ... when the window holds matches alone (a device's search)
    const char* title;  // the message key of the save dialog's title
    std::optional<ExportKind> kind;
    bool matchesOnly;
};
constexpr MenuEntry kMenu[] = {
    {"exportAllItem", "exportAllHeld", "exportAllHeldMatchesOnly", "exportTsv", ExportKind::tsv, false},
    {"exportMatchesItem", "exportMatchesTsv", "exportMatchesTsv", "exportMatchesTsv", ExportKind::tsv, true},
    {"exportJsonLinesItem", "exportMatchesJsonLines", "exportMatchesJsonLines", "exportMatchesJsonLines",
     ExportKind::jsonLines, true},
    {"exportEncryptedItem", "exportEncrypted", "exportEncrypted", "exportEncrypted", std::nullopt, true},
};

}  // namespace

/**
 * One export, from the moment the export button prepares it until its file is written or it is
 * cancelled. Every exported pair is derived once more through libsecp256k1 before the file is
 * written; that takes a few seconds for a full window, so it runs on two threads while the user
 * picks a file name, and the write follows on a thread of its own. The GUI thread only starts
 * things and hears how they end: it never waits for them.
 *
 * The text and the copies of the pairs hold every key: they live in memory that is kept out of
 * core dumps and wiped when the job ends, however it ends.
 */
struct ExportController::Job {
    std::uint64_t id = 0;  // messages from its threads name it: a new job may reuse its address
    ExportKind kind = ExportKind::tsv;
    QString defaultName;
    ResultVector results;
    std::optional<crypto::UncompressedPoint> partialFor;  // the results are partial keys for this P
    TsvExport::Text text;
    crypto::SecretText passphrase;                     // encrypted exports: UTF-8
    std::vector<EncryptedExport::Item> encrypted;      // one per result, each filled by one thread
    std::atomic<std::size_t> checked{0};
    std::atomic<bool> ok{true};
    std::atomic<int> checkersLeft{0};
    QString path;          // set once the user has chosen a file
    bool writing = false;  // the write has been started
    std::vector<std::jthread> threads;

    ~Job() {
        for (auto& t : threads) t.request_stop();
        threads.clear();  // joins: a check stops after its current pair, a write after its chunk
    }
};

ExportController::ExportController(StateScope& scope, const Catalogue& catalogue, QObject* parent)
    : QObject(parent), scope_(scope), catalogue_(catalogue) {
    progressTick_.setInterval(100);
    connect(&progressTick_, &QTimer::timeout, this, &ExportController::progressChanged);
    QmlInstance<ExportController>::set(this);
}

ExportController::~ExportController() {
    job_.reset();  // an unfinished export stops with the program; its text is wiped
    QmlInstance<ExportController>::clear(this);
}

namespace {
QStringList chainNames(EncryptedForm form) {
    QStringList out;
    for (std::string_view chain : chainsEncryptedAs(form))
        out.append(QString::fromUtf8(chain.data(), static_cast<qsizetype>(chain.size())));
    return out;
}
}  // namespace

QStringList ExportController::bip38Chains() { return chainNames(EncryptedForm::bip38); }
QStringList ExportController::keystoreChains() { return chainNames(EncryptedForm::keystore); }

ExportController* ExportController::create(QQmlEngine*, QJSEngine*) {
    return QmlInstance<ExportController>::get();
}

QVariantList ExportController::menu() {
    QVariantList out;
    for (const MenuEntry& e : kMenu)
        out.append(QVariantMap{{QStringLiteral("item"), QString::fromLatin1(e.item)},
                               {QStringLiteral("text"), QString::fromLatin1(e.text)},
                               {QStringLiteral("heldMatchesText"), QString::fromLatin1(e.heldMatchesText)},
                               {QStringLiteral("title"), QString::fromLatin1(e.title)},
                               {QStringLiteral("encrypted"), !e.kind.has_value()},
                               {QStringLiteral("matchesOnly"), e.matchesOnly}});
    return out;
}

bool ExportController::prepare(int entry) {
    cancel();  // an export the user left without choosing a file
    if (entry < 0 || entry >= static_cast<int>(std::size(kMenu)) || !kMenu[entry].kind ||
        !kindInfo(*kMenu[entry].kind).build)
        return false;
    const MenuEntry& e = kMenu[entry];
    // The rows are chosen once, for the file and for its check together.
    ResultVector rows;
    const ResultsNotifier& held = scope_.resultsListProvider();
    if (e.matchesOnly) {
        rows.reserve(held.filteredSize());
        for (std::size_t i = 0; i < held.filteredSize(); ++i) rows.push_back(held.filteredAt(i));
    } else {
        rows = TsvExport::rows(held);
    }
    if (!startChecks(std::move(rows), *e.kind, held.partialFor())) return false;
    job_->defaultName = (e.matchesOnly ? QStringLiteral("orlim_matches.") : QStringLiteral("orlim_export.")) +
                        fromView(kindInfo(*e.kind).suffix);
    return true;
}

QString ExportController::prepareEncrypted(const QString& passphrase) {
    cancel();
    const ResultsNotifier& held = scope_.resultsListProvider();
    // Encrypted as if it were a key, s would decrypt to a "key" of no address: it is refused.
    if (held.partialFor()) return QStringLiteral("partial");
    ResultVector rows;
    rows.reserve(held.filteredSize());
    for (std::size_t i = 0; i < held.filteredSize(); ++i) rows.push_back(held.filteredAt(i));
    return prepareEncrypted(std::move(rows), passphrase);
}

QString ExportController::prepareEncrypted(ResultVector rows, const QString& passphrase) {
    cancel();
    if (rows.empty() || passphrase.isEmpty()) return {};
    auto job = std::make_unique<Job>();
    job->id = ++lastId_;
    job->results = std::move(rows);
    const bool folder = EncryptedExport::targetFor(job->results) == EncryptedExport::Target::folder;
    job->kind = folder ? ExportKind::keystoreFolder : ExportKind::bip38File;
    job->defaultName = fromView(EncryptedExport::kBip38FileName);
    const QByteArray utf8 = passphrase.toUtf8();
    job->passphrase.assign(utf8.begin(), utf8.end());
    job->encrypted.resize(job->results.size());

    // scrypt makes each key cost a second or two; two threads keep the window free and use
    // what a laptop has to spare. Each thread takes every other key.
    constexpr std::size_t kThreads = 2;
    Job* j = job.get();
    j->checkersLeft = kThreads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        j->threads.emplace_back([this, j, t, params = scrypt_](std::stop_token stop) {
            const std::string_view pass(j->passphrase.data(), j->passphrase.size());
            for (std::size_t i = t; i < j->results.size() && j->ok && !stop.stop_requested(); i += kThreads) {
                j->encrypted[i] = EncryptedExport::encryptChecked(j->results[i], pass, params);
                if (!j->encrypted[i].error.empty()) j->ok = false;
                ++j->checked;
            }
            if (--j->checkersLeft == 0 && !stop.stop_requested())
                QMetaObject::invokeMethod(this, [this, id = j->id] { onChecked(id); }, Qt::QueuedConnection);
        });
    }
    job_ = std::move(job);
    return folder ? QStringLiteral("folder") : QStringLiteral("file");
}

bool ExportController::startChecks(ResultVector rows, ExportKind kind,
                                   const std::optional<crypto::UncompressedPoint>& partialFor) {
    if (rows.empty()) return false;
    auto job = std::make_unique<Job>();
    job->id = ++lastId_;
    job->kind = kind;
    job->results = std::move(rows);
    job->partialFor = partialFor;
    job->text = kindInfo(kind).build(job->results, partialFor.has_value());

    constexpr std::size_t kThreads = 2;
    Job* j = job.get();
    const std::size_t part = (j->results.size() + kThreads - 1) / kThreads;
    j->checkersLeft = kThreads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        const std::size_t begin = std::min(j->results.size(), t * part);
        const std::size_t end = std::min(j->results.size(), begin + part);
        j->threads.emplace_back([this, j, begin, end](std::stop_token stop) {
            for (std::size_t i = begin; i < end && j->ok && !stop.stop_requested(); ++i) {
                const GeneratorResult& r = j->results[i];
                const bool real = j->partialFor ? crypto::splitKeyRederivesTo(r.network(), *j->partialFor,
                                                                              r.address().view(), r.keyBytes())
                                                : crypto::rederivesTo(r);
                if (!real) j->ok = false;
                ++j->checked;
            }
            // The last checker to finish tells the GUI thread, naming the job by its id.
            if (--j->checkersLeft == 0 && !stop.stop_requested())
                QMetaObject::invokeMethod(this, [this, id = j->id] { onChecked(id); }, Qt::QueuedConnection);
        });
    }
    job_ = std::move(job);
    return true;
}

void ExportController::chooseFile(const QString& title) {
    if (!job_ || dialog_) return;
    auto* dialog = new QFileDialog(nullptr, title, folder_.isEmpty() ? QDir::homePath() : folder_);
    dialog->setObjectName(QStringLiteral("saveDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::ApplicationModal);
    const KindInfo& kind = kindInfo(job_->kind);
    const bool folderTarget = kind.nameFilter.empty();
    if (folderTarget) {
        // Keystore files go one per key into a folder, under the names wallets look for.
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
    } else {
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        dialog->setNameFilter(fromView(kind.nameFilter));
        // A name without an extension gets it before the dialog checks for a file to replace.
        dialog->setDefaultSuffix(fromView(kind.suffix));
        dialog->selectFile(job_->defaultName);
    }
    const std::uint64_t id = job_->id;
    const QString suffix = fromView(kind.suffix);
    connect(dialog, &QFileDialog::fileSelected, this, [this, id, folderTarget, suffix](const QString& path) {
        if (!job_ || job_->id != id) return;
        if (folderTarget) {
            folder_ = path;
            write(QUrl::fromLocalFile(path));
            return;
        }
        const QString target = TsvExport::withExtension(path, suffix);
        // The dialog asked about the name it was given; the extension appended here makes another.
        if (target != path && QFileInfo::exists(target) &&
            QMessageBox::question(nullptr, QString(),
                                  QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(target)) !=
                QMessageBox::Yes) {
            cancel();
            return;
        }
        folder_ = QFileInfo(path).absolutePath();
        write(QUrl::fromLocalFile(path));
    });
    connect(dialog, &QDialog::rejected, this, [this, id] {
        if (job_ && job_->id == id) cancel();
    });
    // Closed is done with, although deleting it waits for the event loop: the next export
    // must not take it for one still open.
    connect(dialog, &QDialog::finished, this, [this] {
        dialog_ = nullptr;
        Q_EMIT choosingFileChanged();
    });
    dialog_ = dialog;
    Q_EMIT choosingFileChanged();
    dialog->open();
}

void ExportController::write(const QUrl& chosen) {
    if (!job_ || !job_->path.isEmpty()) return;
    const QString path = chosen.isLocalFile() ? chosen.toLocalFile() : chosen.toString();
    const KindInfo& kind = kindInfo(job_->kind);
    job_->path = kind.suffix.empty() ? path : TsvExport::withExtension(path, fromView(kind.suffix));
    progressTick_.start();
    Q_EMIT busyChanged();
    if (job_->checkersLeft == 0) onChecked(job_->id);
}

void ExportController::onChecked(std::uint64_t id) {
    // A message of a job that was cancelled, or that has not been given a file yet.
    Job* job = job_.get();
    if (!job || job->id != id || job->path.isEmpty() || job->writing || job->checkersLeft != 0) return;
    if (!job->ok) {
        QString error = catalogue_.selfCheckFailed();
        // A key that could not be encrypted at all (scrypt refused its memory) is the machine's
        // trouble, told in its own words; a key that did not decrypt back is ours.
        for (const EncryptedExport::Item& item : job->encrypted)
            if (!item.error.empty()) {
                if (!item.internal) error = QString::fromStdString(item.error);
                break;
            }
        finish({{QStringLiteral("path"), job->path}, {QStringLiteral("error"), error}});
        return;
    }
    job->writing = true;
    job->threads.emplace_back([this, job](std::stop_token stop) {
        const TsvExport::WriteResult written = kindInfo(job->kind).write(job->path, {job->text, job->encrypted}, stop);
        QMetaObject::invokeMethod(this, [this, id = job->id, path = job->path, written] {
            if (!job_ || job_->id != id) return;  // cancelled meanwhile
            QVariantMap r{{QStringLiteral("path"), path}};
            // Worded here, on the window's thread, in the language it speaks now.
            // The refusal names the link it met, which within a folder is not the path chosen.
            if (!written.link.isEmpty()) {
                r.insert(QStringLiteral("error"), catalogue_.refusedSymlink(written.link));
                r.insert(QStringLiteral("errorNamesFile"), true);
            }
            else if (!written.error.isEmpty()) r.insert(QStringLiteral("error"), written.error);
            finish(r);
        }, Qt::QueuedConnection);
    });
}

void ExportController::finish(const QVariantMap& result) {
    cancel();  // the job is done: the same end, and then the word to QML
    Q_EMIT finished(result);
}

void ExportController::cancel() {
    if (!job_) return;
    const bool wasBusy = busy();
    job_.reset();  // joins its threads and wipes its text
    progressTick_.stop();
    if (wasBusy) Q_EMIT busyChanged();
}

bool ExportController::busy() const { return job_ && !job_->path.isEmpty(); }

double ExportController::progress() const {
    if (!job_ || job_->results.empty()) return 0;
    return static_cast<double>(job_->checked.load()) / static_cast<double>(job_->results.size());
}

}  // namespace orlim

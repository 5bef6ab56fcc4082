#include "ui/app_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QThread>

#include <atomic>
#include <thread>
#include <vector>

#include <cmath>
#include <limits>

#include "core/crypto/secure_memory.h"
#include "core/crypto/self_check.h"
#include "core/engine/key_producers.h"
#include "core/settings/settings_provider.h"
#include "l10n/app_localizations.h"
#include "l10n/catalogue.h"
#include "ui/result_list_model.h"
#include "ui/tsv_export.h"

namespace orlim {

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
struct AppController::ExportJob {
    std::uint64_t id = 0;  // messages from its threads name it: a new job may reuse its address
    ResultVector results;
    TsvExport::Text text;
    std::atomic<std::size_t> checked{0};
    std::atomic<bool> ok{true};
    std::atomic<int> checkersLeft{0};
    QString path;          // set once the user has chosen a file
    bool writing = false;  // the write has been started
    std::vector<std::jthread> threads;

    ~ExportJob() {
        for (auto& t : threads) t.request_stop();
        threads.clear();  // joins: a check stops after its current pair, a write after its chunk
    }
};

namespace {
AppController* theInstance = nullptr;

QString fromUtf8(const std::string& s) { return QString::fromStdString(s); }
QString fromView(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

/** The network at a list index from QML; an index outside the list is the nearest end's. */
Network networkAtIndex(int index) {
    return orlim::networkAt(std::clamp<std::int64_t>(index, 0, kNetworkCount - 1)).value();
}
}  // namespace

AppController::AppController(StateScope& scope, Catalogue& catalogue, QStringList systemLanguages,
                             QObject* parent)
    : QObject(parent), scope_(scope), catalogue_(catalogue),
      systemLanguages_(std::move(systemLanguages)),
      model_(std::make_unique<ResultListModel>(scope.resultsListProvider())) {
    difficulty_ = estimateDifficulty(config());
    scope_.vanityConfigProvider().listen([this](const ConfigPtr&, const ConfigPtr& next) {
        difficulty_ = estimateDifficulty(*next);
        Q_EMIT configChanged();
        Q_EMIT estimateChanged();
    });
    speedTick_.setInterval(1000);
    connect(&speedTick_, &QTimer::timeout, this, &AppController::estimateChanged);
    connect(&scope_, &StateScope::isRunningChanged, this, [this] {
        if (scope_.isRunning()) {
            speed_.reset();
            speedTick_.start();
        } else {
            speedTick_.stop();
            // What this machine really did is the better guess for the next search of its kind.
            lastRun_ = {config().network(), threadCount(), speed_.keysPerSecond()};
        }
        Q_EMIT estimateChanged();
    });
    connect(&scope_, &StateScope::isRunningChanged, this, &AppController::isRunningChanged);

    // The statistics line copies every total the engine publishes into the shown total.
    scope_.statsProvider().listen([this](const std::optional<std::int64_t>&, const std::optional<std::int64_t>& next) {
        if (!next) return;
        scope_.totalHashesProvider().set(*next);
        speed_.sample(*next);
    });
    totalTick_.setSingleShot(true);
    totalTick_.setInterval(16);
    connect(&totalTick_, &QTimer::timeout, this, &AppController::totalHashesChanged);
    connect(&totalTick_, &QTimer::timeout, this, &AppController::estimateChanged);
    connect(&scope_, &StateScope::totalHashesChanged, this, [this] {
        // A reset to 0 is shown at once; the running count at most once a frame.
        if (scope_.totalHashes() == 0) Q_EMIT totalHashesChanged();
        else if (!totalTick_.isActive()) totalTick_.start();
    });

    exportProgress_.setInterval(100);
    connect(&exportProgress_, &QTimer::timeout, this, &AppController::exportProgressChanged);

    connect(&scope_.settingsProvider(), &SettingsNotifier::stateChanged, this,
            [this] { applyLanguage(); });
    applyLanguage();
}

AppController::~AppController() {
    exportJob_.reset();  // an unfinished export stops with the program; its text is wiped
    if (theInstance == this) theInstance = nullptr;
}

void AppController::setInstance(AppController* instance) { theInstance = instance; }

AppController* AppController::create(QQmlEngine* qml, QJSEngine*) {
    Q_ASSERT(theInstance);
    QJSEngine::setObjectOwnership(theInstance, QJSEngine::CppOwnership);
    theInstance->qml_ = qml;
    return theInstance;
}

void AppController::applyLanguage() {
    const QString code = resolveLanguage(scope_.settingsProvider().state()->locale(), systemLanguages_);
    if (code == catalogue_.languageCode() && qml_) return;
    catalogue_.setLanguage(code);
    if (qml_) qml_->retranslate();  // Qt's own controls speak the new language too
    Q_EMIT languageChanged();
}

QObject* AppController::strings() const { return &catalogue_; }
QObject* AppController::settings() const { return &scope_.settingsProvider(); }
QObject* AppController::results() const { return model_.get(); }

QStringList AppController::networkNames() const {
    QStringList names;
    for (Network n : kAllNetworks) names << fromView(displayName(n));
    return names;
}

const VanityConfig& AppController::config() const { return *scope_.vanityConfigProvider().read(); }
void AppController::storeConfig(VanityConfig next) {
    scope_.vanityConfigProvider().set(std::make_shared<const VanityConfig>(std::move(next)));
}

int AppController::network() const { return static_cast<int>(config().network()); }
QString AppController::prefix() const { return fromUtf8(config().prefix()); }
QString AppController::suffix() const { return fromUtf8(config().suffix()); }
QString AppController::contains() const { return fromUtf8(config().contains()); }
bool AppController::caseSensitive() const { return config().caseSensitive(); }
int AppController::threadCount() const { return static_cast<int>(config().threadCount()); }
QString AppController::leadingChars() const { return fromView(orlim::leadingChars(config().network())); }
bool AppController::isRunning() const { return scope_.isRunning(); }
qint64 AppController::totalHashes() const { return scope_.totalHashes(); }

QString AppController::systemLanguage() const { return systemCode(systemLanguages_).value_or(QString()); }

bool AppController::prefixImpossible() const { return difficulty_.prefix.probability == 0; }
// A suffix that clashes with the prefix is shown under the suffix, the field typed last.
bool AppController::suffixImpossible() const {
    return difficulty_.suffix.probability == 0 || difficulty_.prefixSuffixClash;
}
bool AppController::containsImpossible() const { return difficulty_.contains.probability == 0; }

double AppController::currentSpeed() const {
    const double measured = scope_.isRunning() ? speed_.keysPerSecond() : 0;
    if (measured > 0) return measured;
    if (!scope_.isRunning() && lastRun_.keysPerSecond > 0 && lastRun_.network == config().network() &&
        lastRun_.threadCount == threadCount())
        return lastRun_.keysPerSecond;
    // Before a search, or in its first moments: what the chosen workers should manage.
    const int cores = std::max(1, QThread::idealThreadCount());
    return estimatedKeysPerSecondPerWorker(config().network()) * std::min(threadCount(), cores);
}

QString AppController::difficultyText() const {
    if (difficulty_.p <= 0) return QStringLiteral("—");
    const double n = 1.0 / difficulty_.p;
    const QLocale locale(catalogue_.languageCode());
    const QString number = n < 1e15 ? locale.toString(static_cast<qint64>(std::llround(n)))
                                     : QString::number(n, 'g', 3);
    return QStringLiteral("1/") + number;
}

QString AppController::speedText() const {
    return QLocale(catalogue_.languageCode()).toString(static_cast<qint64>(std::llround(currentSpeed()))) +
           QStringLiteral("/s");
}

QString AppController::expectedTimeText() const {
    const double speed = currentSpeed();
    const double keys = keysForHalfChance(difficulty_.p);
    return catalogue_.formatDuration(speed > 0 ? keys / speed : std::numeric_limits<double>::infinity());
}

double AppController::probability() const {
    return chanceFoundBy(difficulty_.p, static_cast<double>(scope_.totalHashes()));
}

QString AppController::probabilityText() const {
    const double pct = probability() * 100;
    return QLocale(catalogue_.languageCode()).toString(pct, 'f', pct < 10 ? 2 : 1) + QStringLiteral(" %");
}

QString AppController::leadingCharsOf(int index) const { return fromView(orlim::leadingChars(networkAtIndex(index))); }

void AppController::updateConfig(const QString& prefixField, const QString& suffix, const QString& contains) {
    const VanityConfig& c = config();
    storeConfig(VanityConfig(c.network(), std::string(orlim::leadingChars(c.network())) + prefixField.toStdString(),
                             suffix.toStdString(), contains.toStdString(), c.caseSensitive(), c.threadCount()));
}

QString AppController::selectNetwork(int index, const QString& prefixField) {
    const Network n = networkAtIndex(index);
    storeConfig(config().copyWith(
        {.network = n, .prefix = std::string(orlim::leadingChars(n)) + prefixField.toStdString()}));
    const auto chains = compatibleChains(n);
    if (chains.empty()) return {};
    QStringList names;
    for (const auto& c : chains) names << fromUtf8(c);
    return catalogue_.compatibilityHint(fromView(shortName(n)), names.join(QStringLiteral(", ")));
}

void AppController::setCaseSensitive(bool value) { storeConfig(config().copyWith({.caseSensitive = value})); }

void AppController::setThreadCount(int value) {
    storeConfig(config().copyWith({.threadCount = std::clamp(value, 1, 16)}));
}

void AppController::toggleStart() {
    VanityEngine& engine = scope_.vanityEngineProvider();
    if (scope_.isRunningProvider().read()) {
        engine.stop();
        scope_.isRunningProvider().set(false);
        return;
    }
    scope_.resultsListProvider().clear();
    scope_.totalHashesProvider().set(0);
    engine.start(*scope_.vanityConfigProvider().read());
    scope_.isRunningProvider().set(true);
}

bool AppController::verifyPair(const QString& address, const QString& privateKey, int network) const {
    if (address.size() > static_cast<qsizetype>(GeneratorResult::kMaxAddress) ||
        privateKey.size() > static_cast<qsizetype>(GeneratorResult::kMaxKey))
        return false;
    return crypto::rederivesTo(GeneratorResult(address.toStdString(), privateKey.toStdString(), networkAtIndex(network)));
}

bool AppController::copyVerified(const QString& text, const QString& address, const QString& privateKey,
                                 int network) const {
    if (!verifyPair(address, privateKey, network)) return false;
    QGuiApplication::clipboard()->setText(text);
    return true;
}

bool AppController::prepareExport() {
    cancelExport();  // an export the user left without choosing a file
    const ResultsNotifier& held = scope_.resultsListProvider();
    if (held.heldSize() == 0) return false;
    auto job = std::make_unique<ExportJob>();
    job->id = ++lastExportId_;
    // The rows are chosen once, for the file and for its check together.
    job->results = TsvExport::rows(held);
    job->text = TsvExport::build(job->results);

    constexpr std::size_t kThreads = 2;
    ExportJob* j = job.get();
    const std::size_t part = (j->results.size() + kThreads - 1) / kThreads;
    j->checkersLeft = kThreads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        const std::size_t begin = std::min(j->results.size(), t * part);
        const std::size_t end = std::min(j->results.size(), begin + part);
        j->threads.emplace_back([this, j, begin, end](std::stop_token stop) {
            for (std::size_t i = begin; i < end && j->ok && !stop.stop_requested(); ++i) {
                if (!crypto::rederivesTo(j->results[i])) j->ok = false;
                ++j->checked;
            }
            // The last checker to finish tells the GUI thread, naming the job by its id.
            if (--j->checkersLeft == 0 && !stop.stop_requested())
                QMetaObject::invokeMethod(this, [this, id = j->id] { onExportChecked(id); }, Qt::QueuedConnection);
        });
    }
    exportJob_ = std::move(job);
    return true;
}

void AppController::writeExport(const QUrl& chosen) {
    if (!exportJob_ || !exportJob_->path.isEmpty()) return;
    exportJob_->path = TsvExport::withExtension(chosen.isLocalFile() ? chosen.toLocalFile() : chosen.toString());
    exportProgress_.start();
    Q_EMIT exportBusyChanged();
    if (exportJob_->checkersLeft == 0) onExportChecked(exportJob_->id);
}

void AppController::onExportChecked(std::uint64_t id) {
    // A message of a job that was cancelled, or that has not been given a file yet.
    ExportJob* job = exportJob_.get();
    if (!job || job->id != id || job->path.isEmpty() || job->writing || job->checkersLeft != 0) return;
    if (!job->ok) {
        finishExport({{QStringLiteral("path"), job->path}, {QStringLiteral("error"), catalogue_.selfCheckFailed()}});
        return;
    }
    job->writing = true;
    job->threads.emplace_back([this, job](std::stop_token stop) {
        const QString error = TsvExport::write(
            job->path, QByteArrayView(job->text.data(), static_cast<qsizetype>(job->text.size())), stop);
        QMetaObject::invokeMethod(this, [this, id = job->id, path = job->path, error] {
            if (!exportJob_ || exportJob_->id != id) return;  // cancelled meanwhile
            QVariantMap r{{QStringLiteral("path"), path}};
            if (!error.isEmpty()) r.insert(QStringLiteral("error"), error);
            finishExport(r);
        }, Qt::QueuedConnection);
    });
}

void AppController::finishExport(const QVariantMap& result) {
    cancelExport();  // the job is done: the same end, and then the word to QML
    Q_EMIT exportFinished(result);
}

void AppController::cancelExport() {
    if (!exportJob_) return;
    const bool wasBusy = exportBusy();
    exportJob_.reset();  // joins its threads and wipes its text
    exportProgress_.stop();
    if (wasBusy) Q_EMIT exportBusyChanged();
}

bool AppController::exportBusy() const { return exportJob_ && !exportJob_->path.isEmpty(); }

double AppController::exportProgress() const {
    if (!exportJob_ || exportJob_->results.empty()) return 0;
    return static_cast<double>(exportJob_->checked.load()) / static_cast<double>(exportJob_->results.size());
}

bool AppController::chooseLanguage(const QString& code) {
    auto& settings = scope_.settingsProvider();
    return settings.requestLocale(code == systemLanguage() ? QString() : code);
}

}  // namespace orlim

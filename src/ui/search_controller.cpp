// SPDX-License-Identifier: MIT
#include "ui/search_controller.h"

#include <QLocale>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/crypto/split_key.h"
#include "core/engine/key_producers.h"
#include "core/pattern/pattern.h"
#include "core/settings/settings_provider.h"
#include "core/state/results_notifier.h"
#include "l10n/catalogue.h"
#include "ui/qml_instance.h"

namespace orlim {

namespace {
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

/** Whether two configurations look for the same addresses; the workers' number is no part of it. */
bool sameSearch(const VanityConfig& a, const VanityConfig& b) {
    return a.network() == b.network() && a.prefix() == b.prefix() && a.suffix() == b.suffix() &&
           a.contains() == b.contains() && a.caseSensitive() == b.caseSensitive();
}
}  // namespace

SearchController::SearchController(StateScope& scope, const Catalogue& catalogue, QObject* parent)
    : QObject(parent), scope_(scope), catalogue_(catalogue) {
    restoreLastSearch();
    refreshDifficulty(config());
    requestEstimate(config().network());
    configListener_ = scope_.vanityConfigProvider().subscribe([this](const ConfigPtr& previous, const ConfigPtr& next) {
        if (!sameSearch(*previous, *next)) startCountingAnew();
        refreshDifficulty(*next);
        requestEstimate(next->network());
        rememberSearch();
        Q_EMIT configChanged();
        Q_EMIT estimateChanged();
        Q_EMIT notesChanged();
    });
    speedTick_.setInterval(1000);
    connect(&speedTick_, &QTimer::timeout, this, &SearchController::estimateChanged);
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
    connect(&scope_, &StateScope::isRunningChanged, this, &SearchController::isRunningChanged);
    // Numbers and durations are written in the interface language.
    connect(&catalogue_, &Catalogue::languageChanged, this, &SearchController::estimateChanged);
    connect(&catalogue_, &Catalogue::languageChanged, this, &SearchController::notesChanged);

    // The statistics line copies every total the engine publishes into the shown total.
    statsListener_ = scope_.statsProvider().subscribe(
        [this](const std::optional<std::int64_t>&, const std::optional<std::int64_t>& next) {
            if (!next) return;
            scope_.totalHashesProvider().set(*next);
            speed_.sample(*next);
        });
    totalTick_.setSingleShot(true);
    totalTick_.setInterval(16);
    connect(&totalTick_, &QTimer::timeout, this, &SearchController::totalHashesChanged);
    connect(&totalTick_, &QTimer::timeout, this, &SearchController::estimateChanged);
    connect(&scope_, &StateScope::totalHashesChanged, this, [this] {
        // A reset to 0 is shown at once; the running count at most once a frame.
        if (scope_.totalHashes() == 0) Q_EMIT totalHashesChanged();
        else if (!totalTick_.isActive()) totalTick_.start();
    });
    connect(&scope_.resultsListProvider(), &ResultsNotifier::filteredChanged, this,
            &SearchController::onFilteredChanged);
    QmlInstance<SearchController>::set(this);
}

void SearchController::restoreLastSearch() {
    const RememberedSearch last = RememberedSearch::read(scope_.sharedPreferencesProvider());
    stopAfter_ = last.stopAfter.value_or(0);
    const VanityConfig& c = config();
    Network network = c.network();
    if (last.network) (void)parseNetwork(last.network->toStdString(), network);  // unknown: the default
    // An empty prefix field stays "no condition yet", as on a first start.
    const std::string prefixField = last.prefixField.value_or(QString()).toStdString();
    storeConfig(VanityConfig(network, prefixField.empty() ? c.prefix() : Pattern::prefixFromField(network, prefixField),
                             last.suffix ? last.suffix->toStdString() : c.suffix(),
                             last.contains ? last.contains->toStdString() : c.contains(),
                             last.caseSensitive.value_or(c.caseSensitive()), last.threads.value_or(c.threadCount())));
}

void SearchController::rememberSearch() {
    const VanityConfig& c = config();
    RememberedSearch r;
    r.network = fromUtf8(name(c.network()));
    r.prefixField = prefixField();
    r.suffix = suffix();
    r.contains = contains();
    r.caseSensitive = c.caseSensitive();
    r.threads = static_cast<int>(c.threadCount());
    r.stopAfter = stopAfter_;
    try {
        r.write(scope_.sharedPreferencesProvider());
    } catch (const StoreError&) {
        // Remembering the form is a convenience: a store that refuses costs it, nothing else.
    }
}

void SearchController::setStopAfter(int value) {
    stopAfter_ = std::clamp(value, 0, RememberedSearch::kMaxStopAfter);
    rememberSearch();
    Q_EMIT configChanged();
}

void SearchController::onFilteredChanged(const FilteredChange& change) {
    if (!scope_.isRunning()) return;
    const ResultsNotifier& results = scope_.resultsListProvider();
    if (change.insertedAtTop > 0) {
        const GeneratorResult& newest = results.filteredAt(change.insertedAtTop - 1);
        Q_EMIT matchesArrived(static_cast<int>(change.insertedAtTop), fromUtf8(displayName(newest.network())),
                              fromUtf8(newest.address().view()));
    } else if (change.reset && stopAfter_ > 0) {
        // A pattern edit rescanned what is held and may have found enough. The edit is still
        // being told to its listeners, which must see the search it was made in: stop after.
        QMetaObject::invokeMethod(this, [this] { stopIfEnoughFound(); }, Qt::QueuedConnection);
        return;
    }
    stopIfEnoughFound();
}

void SearchController::stopIfEnoughFound() {
    // The results take no match beyond the limit, so a batch that reaches it ends here with
    // exactly that many; only a rescan of held results can bring more.
    const auto found = static_cast<int>(scope_.resultsListProvider().filteredSize());
    if (!scope_.isRunning() || stopAfter_ == 0 || found < stopAfter_) return;
    toggleStart();  // stops: the matches found so far stay
    Q_EMIT stoppedAfter(found);
}

void SearchController::startCountingAnew() {
    // The chance shown is that of the search the form describes. Keys checked for another
    // pattern say nothing about it: only the last 100,000 of them are held, and rescanned.
    if (scope_.isRunning()) {
        chanceFrom_ = scope_.totalHashes();  // the total is the run's; the chance counts from here
    } else {
        chanceFrom_ = 0;
        scope_.totalHashesProvider().set(0);  // no search has run for it yet
    }
}

void SearchController::refreshDifficulty(const VanityConfig& c) {
    difficulty_ = orlim::estimateDifficulty(c);
    const ConfigPatterns patterns(c, PatternUse::judging);
    alternativeCounts_ = {patterns.prefix.alternatives().size(), patterns.suffix.alternatives().size(),
                          patterns.contains.alternatives().size()};
    const bool someImpossible = !difficulty_.prefix.impossible.empty() || !difficulty_.suffix.impossible.empty() ||
                                !difficulty_.contains.impossible.empty();
    caselessDifficulty_ = someImpossible && c.caseSensitive()
                              ? orlim::estimateDifficulty(c.copyWith({.caseSensitive = false}))
                              : difficulty_;
}

SearchController::~SearchController() {
    estimator_ = {};  // stops and joins a measurement still under way
    QmlInstance<SearchController>::clear(this);
}

void SearchController::requestEstimate(Network network) {
    if (noKernelFit_ || perWorkerEstimate_[static_cast<std::size_t>(network)] > 0 || estimator_.joinable()) return;
    // A quarter of a second of real work on a thread of its own: one batch on the GUI thread
    // was both a stall and a poor sample. The kernels' start-up check runs here too, before
    // the first measurement needs it; later it returns at once.
    estimator_ = std::jthread([this, network](std::stop_token stop) {
        const KernelReport kernels = checkKernels();
        const double rate = kernels.used.empty()
                                ? 0
                                : measureKeysPerSecondPerWorker(VanityConfig(network, {}, {}, {}, true, 1),
                                                                fastProducers(Report::all), std::chrono::milliseconds(250), stop);
        if (stop.stop_requested()) return;
        QMetaObject::invokeMethod(this, [this, network, rate, kernels] {
            estimator_.join();
            reportKernels(kernels);
            if (noKernelFit_) return;
            perWorkerEstimate_[static_cast<std::size_t>(network)] = rate;
            Q_EMIT estimateChanged();
            requestEstimate(config().network());  // the network may have changed meanwhile
        }, Qt::QueuedConnection);
    });
}

void SearchController::reportKernels(const KernelReport& kernels) {
    if (kernelsReported_) return;
    kernelsReported_ = true;
    for (std::string_view k : kernels.refused) refusedKernels_ << fromUtf8(k);
    if (kernels.used.empty()) {
        noKernelFit_ = true;
        if (scope_.isRunning()) toggleStart();  // its workers found no kernel either: stop
        Q_EMIT kernelsChecked(catalogue_.noKernelFit(refusedKernelsText()), true);
    } else if (!refusedKernels_.isEmpty()) {
        Q_EMIT kernelsChecked(catalogue_.kernelRefused(refusedKernelsText(), fromUtf8(kernels.used)), false);
    }
}

QString SearchController::refusedKernelsText() const {
    QString out = refusedKernels_.value(refusedKernels_.size() - 1);
    for (qsizetype i = refusedKernels_.size() - 2; i >= 0; --i)
        out = i == refusedKernels_.size() - 2 ? catalogue_.listLast(refusedKernels_[i], out)
                                              : catalogue_.listMore(refusedKernels_[i], out);
    return out;
}

SearchController* SearchController::create(QQmlEngine*, QJSEngine*) {
    return QmlInstance<SearchController>::get();
}

QStringList SearchController::networkNames() const {
    QStringList names;
    for (const NetworkInfo& n : kNetworks) names << fromUtf8(n.displayName);
    return names;
}

const VanityConfig& SearchController::config() const { return *scope_.vanityConfigProvider().read(); }
void SearchController::storeConfig(VanityConfig next) {
    scope_.vanityConfigProvider().set(std::make_shared<const VanityConfig>(std::move(next)));
}

int SearchController::network() const { return static_cast<int>(config().network()); }
QString SearchController::prefix() const { return fromUtf8(config().prefix()); }
QString SearchController::prefixField() const {
    return fromUtf8(Pattern::fieldFromPrefix(config().network(), config().prefix()));
}
QString SearchController::suffix() const { return fromUtf8(config().suffix()); }
QString SearchController::contains() const { return fromUtf8(config().contains()); }
bool SearchController::caseSensitive() const { return config().caseSensitive(); }
int SearchController::threadCount() const { return static_cast<int>(config().threadCount()); }
QString SearchController::leadingChars() const { return fromUtf8(orlim::leadingChars(config().network())); }
bool SearchController::isRunning() const { return scope_.isRunning(); }
qint64 SearchController::totalHashes() const { return scope_.totalHashes(); }

bool SearchController::prefixImpossible() const { return difficulty_.prefix.probability == 0; }
// A suffix that clashes with the prefix is shown under the suffix, the field typed last.
bool SearchController::suffixImpossible() const {
    return difficulty_.suffix.probability == 0 || difficulty_.prefixSuffixClash;
}
bool SearchController::containsImpossible() const { return difficulty_.contains.probability == 0; }

QString SearchController::noteFor(const PatternVerdict& verdict, const PatternVerdict& caseless,
                                  std::size_t alternatives, std::size_t typedFrom, bool clash) const {
    if (verdict.impossible.empty()) return clash ? catalogue_.impossiblePattern() : QString();
    if (alternatives > 1) {
        QStringList typed;
        for (const ImpossibleAlternative& a : verdict.impossible)
            typed << fromUtf8(std::string_view(a.text).substr(std::min(typedFrom, a.text.size())));
        return catalogue_.impossibleAlternatives(typed.join(QStringLiteral(", ")));
    }
    // Segwit addresses are lower case, and Base58 lacks some letters in one case: say so.
    return caseless.probability > 0 ? catalogue_.impossibleWithCase() : catalogue_.impossiblePattern();
}

QString SearchController::prefixNote() const {
    return noteFor(difficulty_.prefix, caselessDifficulty_.prefix, alternativeCounts_[0],
                   orlim::leadingChars(config().network()).size(), false);
}
QString SearchController::suffixNote() const {
    return noteFor(difficulty_.suffix, caselessDifficulty_.suffix, alternativeCounts_[1], 0,
                   difficulty_.prefixSuffixClash);
}
QString SearchController::containsNote() const {
    return noteFor(difficulty_.contains, caselessDifficulty_.contains, alternativeCounts_[2], 0, false);
}

double SearchController::currentSpeed() const {
    const double measured = scope_.isRunning() ? speed_.keysPerSecond() : 0;
    if (measured > 0) return measured;
    if (!scope_.isRunning() && lastRun_.keysPerSecond > 0 && lastRun_.network == config().network() &&
        lastRun_.threadCount == threadCount())
        return lastRun_.keysPerSecond;
    // Before a search, or in its first moments: what the chosen workers should manage.
    const int cores = std::max(1, QThread::idealThreadCount());
    return perWorkerEstimate_[static_cast<std::size_t>(config().network())] * std::min(threadCount(), cores);
}

QString SearchController::difficultyText() const {
    return catalogue_.readableOdds(difficulty_.p);
}

QString SearchController::speedText() const {
    if (currentSpeed() <= 0) return QStringLiteral("—");  // measured in a moment
    return QLocale(catalogue_.languageCode()).toString(static_cast<qint64>(std::llround(currentSpeed()))) +
           QStringLiteral("/s");
}

QString SearchController::expectedTimeText() const {
    const double speed = currentSpeed();
    if (speed <= 0) return QStringLiteral("—");
    const double keys = keysForHalfChance(difficulty_.p);
    return catalogue_.readableDuration(speed > 0 ? keys / speed : std::numeric_limits<double>::infinity());
}

double SearchController::probability() const {
    return chanceFoundBy(difficulty_.p, static_cast<double>(std::max<qint64>(0, scope_.totalHashes() - chanceFrom_)));
}

QString SearchController::probabilityText() const {
    const double pct = probability() * 100;
    return QLocale(catalogue_.languageCode()).toString(pct, 'f', pct < 10 ? 2 : 1) + QStringLiteral(" %");
}

void SearchController::updateConfig(const QString& prefixField, const QString& suffix, const QString& contains) {
    const VanityConfig& c = config();
    storeConfig(VanityConfig(c.network(), Pattern::prefixFromField(c.network(), prefixField.toStdString()),
                             suffix.toStdString(), contains.toStdString(), c.caseSensitive(), c.threadCount()));
}

QString SearchController::selectNetwork(int index, const QString& prefixField) {
    const auto n = networkAt(index);
    if (!n) return {};
    storeConfig(config().copyWith(
        {.network = *n, .prefix = Pattern::prefixFromField(*n, prefixField.toStdString())}));
    const auto chains = networkInfo(*n).compatibleChains;
    if (chains.empty()) return {};
    QStringList names;
    for (const auto& c : chains) names << fromUtf8(c);
    return catalogue_.compatibilityHint(fromUtf8(shortName(*n)), names.join(QStringLiteral(", ")));
}

QString SearchController::publicKeyNote() const {
    if (!splitKey_) return {};
    if (publicKey_.trimmed().isEmpty()) return catalogue_.publicKeyMissing();
    return crypto::parsePublicKey(publicKey_.trimmed().toStdString()) ? QString() : catalogue_.publicKeyInvalid();
}

bool SearchController::resultsPartial() const { return scope_.resultsListProvider().partialFor().has_value(); }

void SearchController::setSplitKey(bool on) {
    if (splitKey_ == on || scope_.isRunning()) return;
    splitKey_ = on;
    Q_EMIT splitKeyChanged();
}

void SearchController::setPublicKey(const QString& hex) {
    if (publicKey_ == hex || scope_.isRunning()) return;
    publicKey_ = hex;
    Q_EMIT splitKeyChanged();
}

void SearchController::setCaseSensitive(bool value) { storeConfig(config().copyWith({.caseSensitive = value})); }

void SearchController::setThreadCount(int value) {
    storeConfig(config().copyWith({.threadCount = std::clamp(value, 1, 16)}));
}

void SearchController::toggleStart() {
    VanityEngine& engine = scope_.vanityEngineProvider();
    if (scope_.isRunningProvider().read()) {
        engine.stop();
        // Every key whose batch arrived, also the one whose match ended the run, which the
        // engine counts but no longer publishes once the run is stopped.
        scope_.totalHashesProvider().set(engine.totalHashes());
        scope_.isRunningProvider().set(false);
        return;
    }
    if (noKernelFit_) {
        Q_EMIT kernelsChecked(catalogue_.noKernelFit(refusedKernelsText()), true);
        return;
    }
    std::optional<crypto::UncompressedPoint> p;
    if (splitKey_) {
        if (const QString why = publicKeyNote(); !why.isEmpty()) {
            Q_EMIT startRefused(why);
            return;
        }
        p = crypto::parsePublicKey(publicKey_.trimmed().toStdString());
    }
    const bool wasPartial = resultsPartial();
    // The held results are all of one kind: a run with P holds partial keys alone.
    scope_.resultsListProvider().clear(p);
    if (wasPartial != p.has_value()) Q_EMIT resultsPartialChanged();
    scope_.resultsListProvider().setMatchLimit(static_cast<std::size_t>(stopAfter_));
    scope_.totalHashesProvider().set(0);
    chanceFrom_ = 0;
    if (p) engine.start(*scope_.vanityConfigProvider().read(), splitKeyProducers(Report::all, *p));
    else engine.start(*scope_.vanityConfigProvider().read());
    scope_.isRunningProvider().set(true);
}

}  // namespace orlim

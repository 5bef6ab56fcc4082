// SPDX-License-Identifier: MIT
#include "ui/run_controller.h"

#include <QLocale>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/device/device_producer.h"
#include "core/engine/key_producers.h"
#include "core/state/results_notifier.h"
#include "l10n/catalogue.h"
#include "ui/qml_instance.h"
#include "ui/search_controller.h"

namespace orlim {

namespace {
QString fromUtf8(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

/** Whether two configurations look for the same addresses; the workers' number is no part of it. */
bool sameSearch(const VanityConfig& a, const VanityConfig& b) {
    return a.network() == b.network() && a.prefix() == b.prefix() && a.suffix() == b.suffix() &&
           a.contains() == b.contains() && a.caseSensitive() == b.caseSensitive();
}
}  // namespace

RunController::RunController(StateScope& scope, SearchController& search, const Catalogue& catalogue,
                             QObject* parent)
    : QObject(parent), scope_(scope), search_(search), catalogue_(catalogue) {
    requestEstimate(config().network());
    configListener_ = scope_.vanityConfigProvider().subscribe([this](const ConfigPtr& previous, const ConfigPtr& next) {
        if (!sameSearch(*previous, *next)) startCountingAnew();
        requestEstimate(next->network());
        Q_EMIT estimateChanged();
    });
    // The estimates rest on the pattern's difficulty, which the form's object works out.
    connect(&search_, &SearchController::difficultyChanged, this, &RunController::estimateChanged);
    connect(&search_, &SearchController::computeChanged, this, &RunController::estimateChanged);
    speedTick_.setInterval(1000);
    connect(&speedTick_, &QTimer::timeout, this, &RunController::estimateChanged);
    connect(&scope_, &StateScope::isRunningChanged, this, [this] {
        if (scope_.isRunning()) {
            speed_.reset();
            speedTick_.start();
        } else {
            speedTick_.stop();
            // What this machine really did is the better guess for the next search of its kind.
            lastRun_ = {config().network(), search_.threadCount(), speed_.keysPerSecond(), search_.compute()};
        }
        Q_EMIT estimateChanged();
    });
    connect(&scope_, &StateScope::isRunningChanged, this, &RunController::isRunningChanged);

    // The statistics line copies every total the engine publishes into the shown total.
    statsListener_ = scope_.statsProvider().subscribe(
        [this](const std::optional<std::int64_t>&, const std::optional<std::int64_t>& next) {
            if (!next) return;
            scope_.totalHashesProvider().set(*next);
            speed_.sample(*next);
        });
    totalTick_.setSingleShot(true);
    totalTick_.setInterval(16);
    connect(&totalTick_, &QTimer::timeout, this, &RunController::totalHashesChanged);
    connect(&totalTick_, &QTimer::timeout, this, &RunController::estimateChanged);
    connect(&scope_, &StateScope::totalHashesChanged, this, [this] {
        // A reset to 0 is shown at once; the running count at most once a frame.
        if (scope_.totalHashes() == 0) Q_EMIT totalHashesChanged();
        else if (!totalTick_.isActive()) totalTick_.start();
    });
    connect(&scope_.resultsListProvider(), &ResultsNotifier::filteredChanged, this, &RunController::onFilteredChanged);
    // A device's worker that failed has ended, after handing over what it had found.
    connect(&scope_.vanityEngineProvider(), &VanityEngine::workerFailed, this, &RunController::checkDeviceFaults);
    QmlInstance<RunController>::set(this);
}

RunController::~RunController() {
    estimator_ = {};  // stops and joins a measurement still under way
    QmlInstance<RunController>::clear(this);
}

RunController* RunController::create(QQmlEngine*, QJSEngine*) { return QmlInstance<RunController>::get(); }

const VanityConfig& RunController::config() const { return *scope_.vanityConfigProvider().read(); }
bool RunController::isRunning() const { return scope_.isRunning(); }
qint64 RunController::totalHashes() const { return scope_.totalHashes(); }

void RunController::onFilteredChanged(const FilteredChange& change) {
    if (!scope_.isRunning()) return;
    const ResultsNotifier& results = scope_.resultsListProvider();
    if (change.insertedAtTop > 0) {
        const GeneratorResult& newest = results.filteredAt(change.insertedAtTop - 1);
        Q_EMIT matchesArrived(static_cast<int>(change.insertedAtTop), fromUtf8(displayName(newest.network())),
                              fromUtf8(newest.address().view()));
    } else if (change.reset && search_.stopAfter() > 0) {
        // A pattern edit rescanned what is held and may have found enough. The edit is still
        // being told to its listeners, which must see the search it was made in: stop after.
        QMetaObject::invokeMethod(this, [this] { stopIfEnoughFound(); }, Qt::QueuedConnection);
        return;
    }
    stopIfEnoughFound();
}

void RunController::stopIfEnoughFound() {
    // The results take no match beyond the limit, so a batch that reaches it ends here with
    // exactly that many; only a rescan of held results can bring more.
    const auto found = static_cast<int>(scope_.resultsListProvider().filteredSize());
    if (!scope_.isRunning() || search_.stopAfter() == 0 || found < search_.stopAfter()) return;
    toggleStart();  // stops: the matches found so far stay
    Q_EMIT stoppedAfter(found);
}

void RunController::startCountingAnew() {
    // The chance shown is that of the search the form describes. Keys checked for another
    // pattern say nothing about it: only the last 100,000 of them are held, and rescanned.
    if (scope_.isRunning()) {
        chanceFrom_ = scope_.totalHashes();  // the total is the run's; the chance counts from here
    } else {
        chanceFrom_ = 0;
        scope_.totalHashesProvider().set(0);  // no search has run for it yet
    }
}

void RunController::requestEstimate(Network network) {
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

void RunController::reportKernels(const KernelReport& kernels) {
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

QString RunController::refusedKernelsText() const {
    QString out = refusedKernels_.value(refusedKernels_.size() - 1);
    for (qsizetype i = refusedKernels_.size() - 2; i >= 0; --i)
        out = i == refusedKernels_.size() - 2 ? catalogue_.listLast(refusedKernels_[i], out)
                                              : catalogue_.listMore(refusedKernels_[i], out);
    return out;
}

double RunController::currentSpeed() const {
    const double measured = scope_.isRunning() ? speed_.keysPerSecond() : 0;
    if (measured > 0) return measured;
    if (!scope_.isRunning() && lastRun_.keysPerSecond > 0 && lastRun_.network == config().network() &&
        lastRun_.threadCount == search_.threadCount() && lastRun_.compute == search_.compute())
        return lastRun_.keysPerSecond;
    // Before a search, or in its first moments: what the chosen workers should manage, a
    // device at the rate its self-test ran at.
    const SearchController::Compute compute = search_.chosenCompute();
    const double onDevice = compute.device ? compute.deviceKeysPerSecond : 0;
    if (!compute.withProcessor) return onDevice;
    const int cores = std::max(1, QThread::idealThreadCount());
    return onDevice +
           perWorkerEstimate_[static_cast<std::size_t>(config().network())] * std::min(search_.threadCount(), cores);
}

QString RunController::speedText() const {
    if (currentSpeed() <= 0) return QStringLiteral("—");  // measured in a moment
    return QLocale(catalogue_.languageCode()).toString(static_cast<qint64>(std::llround(currentSpeed()))) +
           QStringLiteral("/s");
}

QString RunController::expectedTimeText() const {
    const double speed = currentSpeed();
    if (speed <= 0) return QStringLiteral("—");
    const double keys = keysForHalfChance(search_.keyProbability());
    return catalogue_.readableDuration(speed > 0 ? keys / speed : std::numeric_limits<double>::infinity());
}

double RunController::probability() const {
    return chanceFoundBy(search_.keyProbability(), static_cast<double>(std::max<qint64>(0, scope_.totalHashes() - chanceFrom_)));
}

QString RunController::probabilityText() const {
    const double pct = probability() * 100;
    return QLocale(catalogue_.languageCode()).toString(pct, 'f', pct < 10 ? 2 : 1) + QStringLiteral(" %");
}

void RunController::toggleStart() {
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
    const std::optional<crypto::UncompressedPoint> p = search_.searchPublicKey();
    if (search_.splitKey() && !p) {
        Q_EMIT startRefused(search_.publicKeyNote());
        return;
    }
    const bool wasPartial = resultsPartial();
    // The held results are all of one kind: a run with P holds partial keys alone.
    scope_.resultsListProvider().clear(p);
    if (wasPartial != p.has_value()) Q_EMIT resultsPartialChanged();
    scope_.resultsListProvider().setMatchLimit(static_cast<std::size_t>(search_.stopAfter()));
    scope_.totalHashesProvider().set(0);
    chanceFrom_ = 0;
    const SearchController::Compute compute = search_.chosenCompute();
    if (heldMatchesOnly_ != (compute.device != nullptr)) {
        heldMatchesOnly_ = compute.device != nullptr;
        Q_EMIT heldMatchesOnlyChanged();
    }
    faults_.reset();
    if (!compute.device) {
        if (p) engine.start(config(), splitKeyProducers(Report::all, *p));
        else engine.start(config());
    } else {
        // A device returns only the keys whose address may match, so with one the window holds
        // the matches alone, not every pair; the device's worker comes first.
        faults_ = std::make_shared<device::DeviceFaults>();
        faultsTold_ = 0;
        auto cpu = p ? splitKeyProducers(Report::matches, *p) : fastProducers(Report::matches);
        const std::int64_t workers = 1 + (compute.withProcessor ? config().threadCount() : 0);
        engine.start(config().copyWith({.threadCount = workers}),
                     device::withDevices({compute.device}, Report::matches, std::move(cpu), faults_, p));
    }
    scope_.isRunningProvider().set(true);
}

void RunController::checkDeviceFaults() {
    if (!faults_ || !scope_.isRunning()) return;
    const auto all = faults_->all();
    if (all.size() <= faultsTold_) return;
    // What the device returned before is in the list already. Its failure stands as its
    // reason, and the next search is on the processor.
    const QString why = QString::fromStdString(all.back());
    faultsTold_ = all.size();
    const bool goesOn = search_.chosenCompute().withProcessor;
    Q_EMIT deviceFailed(goesOn ? catalogue_.deviceFailedGoesOn(why) : catalogue_.deviceFailedStopped(why));
    if (!goesOn) toggleStart();
    search_.chosenDeviceFailed(why);
}

bool RunController::resultsPartial() const { return scope_.resultsListProvider().partialFor().has_value(); }

}  // namespace orlim

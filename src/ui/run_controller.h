// SPDX-License-Identifier: MIT
// The search while it runs, as the start button and the statistics line see it: start and stop,
// the running total, the speed and the chance so far.
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <thread>

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "core/difficulty/speed_meter.h"
#include "core/state/containers.h"
#include "core/state/state_scope.h"

class QQmlEngine;
class QJSEngine;

namespace orlim {

class Catalogue;
class SearchController;
struct KernelReport;
namespace device {
class DeviceFaults;
}  // namespace device

/**
 * The QML singleton `Run`. The search it starts is the one `Search` describes; what it shows
 * about that search (speed, expected time, chance) changes with the run, not with the form.
 * It never opens a dialog or shows a message itself.
 */
class RunController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Run)
    QML_SINGLETON
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    // Named as the state it shows; it counts keys, one hash pipeline each.
    Q_PROPERTY(qint64 totalHashes READ totalHashes NOTIFY totalHashesChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY estimateChanged)
    Q_PROPERTY(QString expectedTimeText READ expectedTimeText NOTIFY estimateChanged)
    Q_PROPERTY(double probability READ probability NOTIFY estimateChanged)
    Q_PROPERTY(QString probabilityText READ probabilityText NOTIFY estimateChanged)
    /** The held results are partial keys: the last search ran with a public key. */
    Q_PROPERTY(bool resultsPartial READ resultsPartial NOTIFY resultsPartialChanged)
    /**
     * The held results are matches alone: the last search ran on an OpenCL device, which
     * returns no other keys, so there are no other pairs to hold or export.
     */
    Q_PROPERTY(bool heldMatchesOnly READ heldMatchesOnly NOTIFY heldMatchesOnlyChanged)
public:
    RunController(StateScope& scope, SearchController& search, const Catalogue& catalogue,
                  QObject* parent = nullptr);
    ~RunController() override;

    static RunController* create(QQmlEngine* qml, QJSEngine* js);

    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] qint64 totalHashes() const;
    /** Keys per second: measured while a search runs, estimated for the workers before. */
    [[nodiscard]] QString speedText() const;
    /** How long a 50 % chance of a match takes at that speed. */
    [[nodiscard]] QString expectedTimeText() const;
    /**
     * The chance that the keys checked so far for the pattern shown hold at least one match:
     * those since it was last edited, when that was during the search.
     */
    [[nodiscard]] double probability() const;
    [[nodiscard]] QString probabilityText() const;

    [[nodiscard]] bool resultsPartial() const;
    [[nodiscard]] bool heldMatchesOnly() const { return heldMatchesOnly_; }
    /**
     * Start: clear, total 0, start the engine, running; with the form's public key P in a
     * split-key search, whose results are partial keys, and without a usable one nothing starts
     * and `startRefused` says why. On the compute choice's device, alone or beside the
     * processor's workers, whose producers then report matches alone. Stop: stop the engine, the total of every key it delivered,
     * not running.
     */
    Q_INVOKABLE void toggleStart();

Q_SIGNALS:
    void isRunningChanged();
    void totalHashesChanged();
    void estimateChanged();
    /** The search stopped itself after `matches` matches ("Stop after"). */
    void stoppedAfter(int matches);
    /** New matches arrived while a search runs; `address` and `network` are the newest's. */
    void matchesArrived(int count, const QString& networkName, const QString& address);
    /**
     * The start-up check of the key arithmetic refused a kernel: `text` names it and the one used
     * instead, once a run of the window. With none fit (`error`) no search can start; Start then
     * says so again and does nothing.
     */
    void kernelsChecked(const QString& text, bool error);
    void resultsPartialChanged();
    /** Start did nothing: `text` says why. */
    void startRefused(const QString& text);
    void heldMatchesOnlyChanged();
    /** A device failed mid-search: `text` says which and why, and whether the search goes on. */
    void deviceFailed(const QString& text);

private:
    [[nodiscard]] double currentSpeed() const;
    [[nodiscard]] const VanityConfig& config() const;
    void onFilteredChanged(const FilteredChange& change);
    /** Ends a running search once "Stop after" matches are in. */
    void stopIfEnoughFound();
    /** The pattern or network changed: the chance so far, and while stopped the total, start at 0. */
    void startCountingAnew();
    /** Starts measuring the network's speed in the background unless it is known or under way. */
    void requestEstimate(Network network);
    /** Tells of refused kernels, the first time the check's outcome arrives. */
    void reportKernels(const KernelReport& kernels);
    /** "adx", "avx2 and adx": the refused kernels in the interface language. */
    [[nodiscard]] QString refusedKernelsText() const;
    /** A worker failed: tells of the device's failure, and stops unless the processor goes on. */
    void checkDeviceFaults();

    StateScope& scope_;
    SearchController& search_;
    const Catalogue& catalogue_;
    SpeedMeter speed_;
    struct LastRun {
        Network network{};
        int threadCount = 0;
        double keysPerSecond = 0;
        int compute = 0;
    } lastRun_;
    std::array<double, kNetworkCount> perWorkerEstimate_{};  // 0: not measured yet
    bool kernelsReported_ = false;
    QStringList refusedKernels_;
    bool noKernelFit_ = false;  // every kernel gave wrong keys: no search may start
    std::jthread estimator_;
    QTimer speedTick_;  // the measured speed is refreshed about once a second
    QTimer totalTick_;  // the total changes every 100 keys; the window hears of it once a frame
    qint64 chanceFrom_ = 0;
    bool heldMatchesOnly_ = false;
    std::shared_ptr<device::DeviceFaults> faults_;  // the running search's device's
    std::size_t faultsTold_ = 0;  // the total at which the pattern shown began to be searched
    Subscription configListener_;
    Subscription statsListener_;
};

}  // namespace orlim

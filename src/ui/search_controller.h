// SPDX-License-Identifier: MIT
// The search as the form and the statistics line see it: configuration, start and stop, the
// running total and the difficulty estimate.
#pragma once

#include <array>
#include <thread>

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "core/difficulty/difficulty.h"
#include "core/difficulty/speed_meter.h"
#include "core/state/containers.h"
#include "core/state/state_scope.h"

class QQmlEngine;
class QJSEngine;

namespace orlim {

class Catalogue;
struct KernelReport;

/**
 * The QML singleton `Search`. Properties mirror the configuration, the running flag and the
 * total; invokables are the form's actions. It never opens a dialog or shows a message itself.
 */
class SearchController : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Search)
    QML_SINGLETON
    Q_PROPERTY(QStringList networkNames READ networkNames CONSTANT)
    Q_PROPERTY(int network READ network NOTIFY configChanged)
    Q_PROPERTY(QString prefix READ prefix NOTIFY configChanged)
    Q_PROPERTY(QString prefixField READ prefixField NOTIFY configChanged)
    Q_PROPERTY(QString suffix READ suffix NOTIFY configChanged)
    Q_PROPERTY(QString contains READ contains NOTIFY configChanged)
    Q_PROPERTY(bool caseSensitive READ caseSensitive NOTIFY configChanged)
    Q_PROPERTY(int threadCount READ threadCount NOTIFY configChanged)
    Q_PROPERTY(QString leadingChars READ leadingChars NOTIFY configChanged)
    Q_PROPERTY(int stopAfter READ stopAfter NOTIFY configChanged)
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    // Named as the state it shows; it counts keys, one hash pipeline each.
    Q_PROPERTY(qint64 totalHashes READ totalHashes NOTIFY totalHashesChanged)
    Q_PROPERTY(QString difficultyText READ difficultyText NOTIFY estimateChanged)
    Q_PROPERTY(QString speedText READ speedText NOTIFY estimateChanged)
    Q_PROPERTY(QString expectedTimeText READ expectedTimeText NOTIFY estimateChanged)
    Q_PROPERTY(double probability READ probability NOTIFY estimateChanged)
    Q_PROPERTY(QString probabilityText READ probabilityText NOTIFY estimateChanged)
    Q_PROPERTY(bool prefixImpossible READ prefixImpossible NOTIFY configChanged)
    Q_PROPERTY(bool suffixImpossible READ suffixImpossible NOTIFY configChanged)
    Q_PROPERTY(bool containsImpossible READ containsImpossible NOTIFY configChanged)
    // What the note under each field says: "" when every alternative can match.
    Q_PROPERTY(QString prefixNote READ prefixNote NOTIFY notesChanged)
    Q_PROPERTY(QString suffixNote READ suffixNote NOTIFY notesChanged)
    Q_PROPERTY(QString containsNote READ containsNote NOTIFY notesChanged)
    /** A split-key search: the search runs with the public key P instead of whole keys. */
    Q_PROPERTY(bool splitKey READ splitKey NOTIFY splitKeyChanged)
    Q_PROPERTY(QString publicKey READ publicKey NOTIFY splitKeyChanged)
    /** Why the public key cannot be searched with; "" when it can (or is not asked for). */
    Q_PROPERTY(QString publicKeyNote READ publicKeyNote NOTIFY splitKeyChanged)
    /** The held results are partial keys: the last search ran with a public key. */
    Q_PROPERTY(bool resultsPartial READ resultsPartial NOTIFY resultsPartialChanged)
public:
    SearchController(StateScope& scope, const Catalogue& catalogue, QObject* parent = nullptr);
    ~SearchController() override;

    static SearchController* create(QQmlEngine* qml, QJSEngine* js);

    [[nodiscard]] QStringList networkNames() const;
    [[nodiscard]] int network() const;
    [[nodiscard]] QString prefix() const;
    /** The prefix as the form shows it: without the network's leading characters. */
    [[nodiscard]] QString prefixField() const;
    [[nodiscard]] QString suffix() const;
    [[nodiscard]] QString contains() const;
    [[nodiscard]] bool caseSensitive() const;
    [[nodiscard]] int threadCount() const;
    [[nodiscard]] QString leadingChars() const;
    [[nodiscard]] bool isRunning() const;
    [[nodiscard]] qint64 totalHashes() const;
    /** Whether the field's text can never occur where the filter looks for it. */
    [[nodiscard]] bool prefixImpossible() const;
    [[nodiscard]] bool suffixImpossible() const;
    [[nodiscard]] bool containsImpossible() const;
    /**
     * The note under a field: the alternatives that can never match, as typed, when the field
     * has several; for one, that it can never match, or that it could with case ignored.
     */
    [[nodiscard]] QString prefixNote() const;
    [[nodiscard]] QString suffixNote() const;
    [[nodiscard]] QString containsNote() const;

    /** "1 in N" for the current pattern; "—" when it can never match. */
    [[nodiscard]] QString difficultyText() const;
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

    /** A fresh configuration from the three fields; network, case and workers unchanged. */
    Q_INVOKABLE void updateConfig(const QString& prefixField, const QString& suffix,
                                  const QString& contains);
    /** Chooses a network; returns the compatibility hint to show, or "" when there is none. */
    Q_INVOKABLE QString selectNetwork(int index, const QString& prefixField);
    Q_INVOKABLE void setCaseSensitive(bool value);
    Q_INVOKABLE void setThreadCount(int value);
    /** Matches after which a search stops itself; 0: never. */
    [[nodiscard]] int stopAfter() const { return stopAfter_; }
    Q_INVOKABLE void setStopAfter(int value);
    [[nodiscard]] bool splitKey() const { return splitKey_; }
    [[nodiscard]] QString publicKey() const { return publicKey_; }
    [[nodiscard]] QString publicKeyNote() const;
    [[nodiscard]] bool resultsPartial() const;
    Q_INVOKABLE void setSplitKey(bool on);
    Q_INVOKABLE void setPublicKey(const QString& hex);
    /**
     * Start: clear, total 0, start the engine, running. In a split-key search without a usable
     * public key nothing starts and `startRefused` says why. Stop: stop the engine, the total of every
     * key it delivered, not running.
     */
    Q_INVOKABLE void toggleStart();

Q_SIGNALS:
    void configChanged();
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
    void notesChanged();
    void splitKeyChanged();
    void resultsPartialChanged();
    /** Start did nothing: `text` says why. */
    void startRefused(const QString& text);

private:
    [[nodiscard]] double currentSpeed() const;
    [[nodiscard]] const VanityConfig& config() const;
    void storeConfig(VanityConfig next);
    void restoreLastSearch();
    void rememberSearch();
    void onFilteredChanged(const FilteredChange& change);
    /** Ends a running search once "Stop after" matches are in. */
    void stopIfEnoughFound();
    /** The pattern or network changed: the chance so far, and while stopped the total, start at 0. */
    void startCountingAnew();

    [[nodiscard]] QString noteFor(const PatternVerdict& verdict, const PatternVerdict& caseless, std::size_t alternatives,
                                  std::size_t typedFrom, bool clash) const;
    void refreshDifficulty(const VanityConfig& config);

    StateScope& scope_;
    const Catalogue& catalogue_;
    Difficulty difficulty_;
    Difficulty caselessDifficulty_;  // the same pattern with case ignored, for the notes
    std::array<std::size_t, 3> alternativeCounts_{};  // prefix, suffix, contains
    SpeedMeter speed_;
    struct LastRun {
        Network network{};
        int threadCount = 0;
        double keysPerSecond = 0;
    } lastRun_;
    /** Starts measuring the network's speed in the background unless it is known or under way. */
    void requestEstimate(Network network);
    /** Tells of refused kernels, the first time the check's outcome arrives. */
    void reportKernels(const KernelReport& kernels);
    /** "adx", "avx2 and adx": the refused kernels in the interface language. */
    [[nodiscard]] QString refusedKernelsText() const;

    std::array<double, kNetworkCount> perWorkerEstimate_{};  // 0: not measured yet
    bool kernelsReported_ = false;
    QStringList refusedKernels_;
    bool noKernelFit_ = false;  // every kernel gave wrong keys: no search may start
    std::jthread estimator_;
    QTimer speedTick_;  // the measured speed is refreshed about once a second
    QTimer totalTick_;  // the total changes every 100 keys; the window hears of it once a frame
    int stopAfter_ = 0;
    bool splitKey_ = false;
    QString publicKey_;
    qint64 chanceFrom_ = 0;  // the total at which the pattern shown began to be searched
    Subscription configListener_;
    Subscription statsListener_;
};

}  // namespace orlim

// SPDX-License-Identifier: MIT
// The search as the form describes it: network, pattern, case, workers and "Stop after", what
// the pattern's fields say of it, and how hard it is. The running search is RunController's.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QtQml/qqmlregistration.h>

#include "core/crypto/generators.h"
#include "core/difficulty/difficulty.h"
#include "core/state/containers.h"
#include "core/state/state_scope.h"

class QQmlEngine;
class QJSEngine;

namespace orlim {

class Catalogue;
namespace device {
class Device;
}  // namespace device

/**
 * The QML singleton `Search`. Properties mirror the configuration and what follows from it;
 * invokables are the form's actions. It never opens a dialog or shows a message itself.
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
    Q_PROPERTY(QString difficultyText READ difficultyText NOTIFY difficultyChanged)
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
    // Where the keys are computed: the processor, or an OpenCL device alone or beside it.
    // The list's length and its texts apart: a language switch changes the texts in place.
    Q_PROPERTY(int computeCount READ computeCount NOTIFY computeChanged)
    Q_PROPERTY(QStringList computeNames READ computeNames NOTIFY computeNamesChanged)
    Q_PROPERTY(int compute READ compute NOTIFY computeChanged)
    Q_PROPERTY(bool usesDevice READ usesDevice NOTIFY computeChanged)
    Q_PROPERTY(bool usesProcessor READ usesProcessor NOTIFY computeChanged)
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
    /** The chance of one key matching: what the run's estimates start from. */
    [[nodiscard]] double keyProbability() const { return difficulty_.p; }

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
    Q_INVOKABLE void setSplitKey(bool on);
    Q_INVOKABLE void setPublicKey(const QString& hex);
    /**
     * P when the form asks for a split-key search with a usable public key; none otherwise,
     * and then publicKeyNote says why when split-key search is on.
     */
    [[nodiscard]] std::optional<crypto::UncompressedPoint> searchPublicKey() const;

    /**
     * The compute choices: the processor first, then for each OpenCL device that passed its
     * self-test the device alone and the device beside the processor's workers, then each
     * device that failed, with its reason, and while they are still being looked for, a line
     * that says so. Device names are the driver's.
     */
    [[nodiscard]] QStringList computeNames() const;
    [[nodiscard]] int computeCount() const { return static_cast<int>(computeNames().size()); }
    [[nodiscard]] int compute() const { return compute_; }
    [[nodiscard]] bool usesDevice() const;
    [[nodiscard]] bool usesProcessor() const;
    /** Whether choice `index` can be chosen: a failed device, or the searching line, cannot. */
    Q_INVOKABLE bool computeUsable(int index) const;
    Q_INVOKABLE void setCompute(int index);
    /**
     * Opens each OpenCL device and runs its self-test on a thread of its own, the first time it
     * is called (the choices list opens); the choices follow when that is done. Seconds of work
     * per device, spent only by those who look.
     */
    Q_INVOKABLE void findDevices();
    /** What the compute choice asks of a search. */
    struct Compute {
        std::shared_ptr<device::Device> device;  // none: the processor alone
        bool withProcessor = true;
        double deviceKeysPerSecond = 0;  // as its self-test measured it
    };
    [[nodiscard]] Compute chosenCompute() const;
    /**
     * The chosen device failed during a search: from now on it is listed as unusable, with
     * `why`, and the processor is the choice.
     */
    void chosenDeviceFailed(const QString& why);

Q_SIGNALS:
    void configChanged();
    /** The difficulty text changed: a new pattern, or a new language. */
    void difficultyChanged();
    void notesChanged();
    void splitKeyChanged();
    void computeChanged();
    void computeNamesChanged();

private:
    [[nodiscard]] const VanityConfig& config() const;
    void storeConfig(VanityConfig next);
    void restoreLastSearch();
    void rememberSearch();
    [[nodiscard]] QString noteFor(const PatternVerdict& verdict, const PatternVerdict& caseless, std::size_t alternatives,
                                  std::size_t typedFrom, bool clash) const;
    void refreshDifficulty(const VanityConfig& config);

    struct FoundDevice {
        QString name;
        std::shared_ptr<device::Device> device;  // null: not usable
        QString failure;
        double keysPerSecond = 0;
    };
    struct ComputeChoice {
        int device = -1;  // into devices_; -1: the processor alone
        bool withProcessor = false;
    };
    [[nodiscard]] std::vector<ComputeChoice> computeChoices() const;
    [[nodiscard]] ComputeChoice chosen() const;

    StateScope& scope_;
    const Catalogue& catalogue_;
    Difficulty difficulty_;
    Difficulty caselessDifficulty_;  // the same pattern with case ignored, for the notes
    std::array<std::size_t, 3> alternativeCounts_{};  // prefix, suffix, contains
    int stopAfter_ = 0;
    bool splitKey_ = false;
    QString publicKey_;
    std::vector<FoundDevice> devices_;
    bool devicesSought_ = false, devicesFound_ = false;
    int compute_ = 0;
    std::jthread deviceFinder_;
    Subscription configListener_;
};

}  // namespace orlim

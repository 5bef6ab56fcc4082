// SPDX-License-Identifier: MIT
// The state scope: every shared value of the program, created on first use, one instance each.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QObject>

#include "core/engine/vanity_engine.h"
#include "core/models/network.h"
#include "core/state/containers.h"
#include "core/state/results_notifier.h"

namespace orlim {

class PreferencesStore;
class SettingsNotifier;

using ConfigPtr = std::shared_ptr<const VanityConfig>;

/**
 * Holds the containers that screens, the engine and the settings share. Created once at
 * start-up with the open preferences store installed; everything lives until the program ends.
 * Used on the main thread only. QML watches the values through the properties below; C++
 * listens on the containers themselves.
 */
class StateScope : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isRunning READ isRunning NOTIFY isRunningChanged)
    Q_PROPERTY(qint64 totalHashes READ totalHashes NOTIFY totalHashesChanged)
    Q_PROPERTY(int foundCount READ foundCount NOTIFY filteredResultsChanged)
public:
    /** `store` may be null only where no settings are used (tests, the command line). */
    explicit StateScope(PreferencesStore* store = nullptr, QObject* parent = nullptr);
    ~StateScope() override;

    /** The installed store; using it where none was installed is a programming error and throws. */
    [[nodiscard]] PreferencesStore& sharedPreferencesProvider() const;
    [[nodiscard]] SettingsNotifier& settingsProvider();
    [[nodiscard]] VanityEngine& vanityEngineProvider();
    [[nodiscard]] Replaceable<ConfigPtr>& vanityConfigProvider();
    [[nodiscard]] Replaceable<bool>& isRunningProvider();
    [[nodiscard]] ResultsNotifier& resultsListProvider();
    /** Keys checked in this run. The name is the state's own; every key is one hash pipeline. */
    [[nodiscard]] Replaceable<std::int64_t>& totalHashesProvider();
    /**
     * The latest total the engine published; empty until the first one arrives. A stream: every
     * total is an event, also one equal to the last of the previous run.
     */
    [[nodiscard]] Replaceable<std::optional<std::int64_t>>& statsProvider();
    /** The matches; its owner is the results window, which keeps them in step. */
    [[nodiscard]] ResultsNotifier& filteredResultsProvider() { return resultsListProvider(); }

    [[nodiscard]] bool isRunning() { return isRunningProvider().read(); }
    [[nodiscard]] qint64 totalHashes() { return totalHashesProvider().read(); }
    [[nodiscard]] int foundCount() { return static_cast<int>(resultsListProvider().filteredSize()); }

Q_SIGNALS:
    void isRunningChanged();
    void totalHashesChanged();
    void filteredResultsChanged();

private:
    PreferencesStore* store_;
    std::unique_ptr<SettingsNotifier> settings_;
    std::unique_ptr<VanityEngine> engine_;
    std::unique_ptr<Replaceable<ConfigPtr>> config_;
    std::unique_ptr<Replaceable<bool>> isRunning_;
    std::unique_ptr<ResultsNotifier> results_;
    std::unique_ptr<Replaceable<std::int64_t>> totalHashes_;
    std::unique_ptr<Replaceable<std::optional<std::int64_t>>> stats_;
};

}  // namespace orlim

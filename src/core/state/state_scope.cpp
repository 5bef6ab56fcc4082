// SPDX-License-Identifier: MIT
#include "core/state/state_scope.h"

#include <stdexcept>

#include "core/settings/settings_provider.h"

namespace orlim {

// Creates the program's shared containers lazily and wires them together: each getter builds its
// object on the first call and returns that same one afterwards. Asking for the results also
// creates the engine and the configuration, because the list subscribes to the first and is
// matched against the second. Container changes are passed on as the scope's signals for property
// bindings.
StateScope::StateScope(PreferencesStore* store, QObject* parent) : QObject(parent), store_(store) {}

StateScope::~StateScope() {
    // The engine's workers post to it until they are joined; end them before anything else.
    if (engine_) engine_->stop();
    // Once the subscription is cut, no batch reaches the list while the members are destroyed;
    // results_ is declared after engine_, so it goes first.
    if (results_) results_->dispose();
}

PreferencesStore& StateScope::sharedPreferencesProvider() const {
    if (!store_)
        throw std::logic_error("sharedPreferencesProvider is not implemented: start-up must "
                               "install the open preferences store in the scope");
    return *store_;
}

SettingsNotifier& StateScope::settingsProvider() {
    if (!settings_) settings_ = std::make_unique<SettingsNotifier>(sharedPreferencesProvider());
    return *settings_;
}

VanityEngine& StateScope::vanityEngineProvider() {
    if (!engine_) engine_ = std::make_unique<VanityEngine>();
    return *engine_;
}

Replaceable<ConfigPtr>& StateScope::vanityConfigProvider() {
    if (!config_) {
        config_ = std::make_unique<Replaceable<ConfigPtr>>(std::make_shared<const VanityConfig>());
        // The matches are derived from the configuration: every new record rescans them.
        config_->listen([this](const ConfigPtr&, const ConfigPtr& next) {
            // Until the list exists there is nothing to rescan; resultsListProvider reads the
            // current configuration when it creates one.
            if (results_) results_->setConfig(*next);
        });
    }
    return *config_;
}

Replaceable<bool>& StateScope::isRunningProvider() {
    if (!isRunning_) {
        isRunning_ = std::make_unique<Replaceable<bool>>(false);
        isRunning_->listen([this](bool, bool) { Q_EMIT isRunningChanged(); });
    }
    return *isRunning_;
}

ResultsNotifier& StateScope::resultsListProvider() {
    if (!results_) {
        results_ = std::make_unique<ResultsNotifier>(&vanityEngineProvider());
        // Catches up with configurations set before the list existed, which the listener skipped.
        // The connect comes after it, so the reset this call emits is not forwarded as
        // filteredResultsChanged.
        results_->setConfig(*vanityConfigProvider().read());
        connect(results_.get(), &ResultsNotifier::filteredChanged, this,
                &StateScope::filteredResultsChanged);
    }
    return *results_;
}

Replaceable<std::int64_t>& StateScope::totalHashesProvider() {
    if (!totalHashes_) {
        totalHashes_ = std::make_unique<Replaceable<std::int64_t>>(0);
        totalHashes_->listen([this](std::int64_t, std::int64_t) { Q_EMIT totalHashesChanged(); });
    }
    return *totalHashes_;
}

Replaceable<std::optional<std::int64_t>>& StateScope::statsProvider() {
    if (!stats_) {
        stats_ = std::make_unique<Replaceable<std::optional<std::int64_t>>>(std::nullopt, Notify::always);
        // Connected on the first call only: a total published before then is not seen here, and
        // the value stays empty until the next one.
        connect(&vanityEngineProvider(), &VanityEngine::stats, this,
                [this](qint64 total) { stats_->set(total); });
    }
    return *stats_;
}

}  // namespace orlim

// SPDX-License-Identifier: MIT
// The state scope: one instance per container, change rules, and the installed store.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "core/settings/settings_provider.h"
#include "core/state/state_scope.h"
#include "held_results.h"

using namespace orlim;

// Checks a StateScope from outside: which objects its providers hand out, which writes count as a
// change, and what follows from one. Each test builds its own scope, so no value carries over
// between tests. Values go in through set, addBatch or the engine's stats signal, and the effect
// is read back through listeners, foundCount or totalHashes. No event loop runs here, so these
// effects have to arrive during the call itself.
TEST(StateScopeTest, OneInstancePerContainer) {
    StateScope scope;
    EXPECT_EQ(&scope.vanityEngineProvider(), &scope.vanityEngineProvider());
    ResultsNotifier& results = scope.resultsListProvider();
    EXPECT_EQ(&results, &scope.resultsListProvider());
    EXPECT_EQ(results.heldSize(), 0u);
    const auto& config = *scope.vanityConfigProvider().read();
    EXPECT_EQ(config.network(), Network::btc);
    EXPECT_EQ(config.prefix(), "");
    EXPECT_TRUE(config.caseSensitive());
    EXPECT_EQ(config.threadCount(), 1);
    EXPECT_FALSE(scope.isRunningProvider().read());
    EXPECT_EQ(scope.totalHashesProvider().read(), 0);
    EXPECT_FALSE(scope.statsProvider().read().has_value());
}

TEST(StateScopeTest, ChangeRules) {
    StateScope scope;
    int totals = 0, running = 0, configs = 0;
    scope.totalHashesProvider().listen([&](std::int64_t, std::int64_t) { ++totals; });
    scope.isRunningProvider().listen([&](bool, bool) { ++running; });
    ConfigPtr seenPrevious, seenNext;
    scope.vanityConfigProvider().listen([&](const ConfigPtr& p, const ConfigPtr& n) {
        ++configs;
        seenPrevious = p;
        seenNext = n;
    });
    // The scope starts with the total 0 and not running, so both writes repeat the held value and
    // reach no listener.
    scope.totalHashesProvider().set(0);
    scope.isRunningProvider().set(false);
    EXPECT_EQ(totals, 0);
    EXPECT_EQ(running, 0);
    scope.totalHashesProvider().set(100);
    EXPECT_EQ(totals, 1);

    const ConfigPtr before = scope.vanityConfigProvider().read();
    // copyWith without arguments repeats the fields in a separate allocation. The provider
    // compares the pointers, not the fields, so setting a fresh copy is an event even when nothing
    // in it differs.
    const auto same = std::make_shared<const VanityConfig>(before->copyWith());
    scope.vanityConfigProvider().set(same);  // equal fields, new record: a change
    EXPECT_EQ(configs, 1);
    EXPECT_EQ(seenPrevious, before);
    EXPECT_EQ(seenNext, same);
    scope.vanityConfigProvider().set(same);  // the same record: no change
    EXPECT_EQ(configs, 1);
}

TEST(StateScopeTest, NewConfigurationRefiltersTheHeldResults) {
    StateScope scope;
    ResultsNotifier& results = scope.resultsListProvider();
    auto batch = std::make_shared<ResultVector>();
    batch->push_back(test::resultBeginningWith(Network::btc, "1abc", std::array<std::uint8_t, 32>{1}));
    batch->push_back(test::resultBeginningWith(Network::btc, "1xyz", std::array<std::uint8_t, 32>{2}));
    results.addBatch(batch);
    EXPECT_EQ(scope.foundCount(), 2);
    // Only the address beginning 1abc matches 1ab, so the count falls from 2 to 1. Both held
    // results are Bitcoin ones, so the switch to eth below leaves none.
    scope.vanityConfigProvider().set(std::make_shared<const VanityConfig>(
        scope.vanityConfigProvider().read()->copyWith({.prefix = "1ab"})));
    EXPECT_EQ(scope.foundCount(), 1);
    scope.vanityConfigProvider().set(std::make_shared<const VanityConfig>(
        scope.vanityConfigProvider().read()->copyWith({.network = Network::eth})));
    EXPECT_EQ(scope.foundCount(), 0);
    EXPECT_EQ(results.heldSize(), 2u);  // still held, and still exported
}

// A run stopped after its first batch ends on the total 100, and the next run's first total is
// 100 again: that total is news, or the shown count stays at the 0 that Start set.
TEST(StateScopeTest, EveryPublishedTotalIsAnEvent) {
    StateScope scope;
    scope.statsProvider().listen([&](const std::optional<std::int64_t>&, const std::optional<std::int64_t>& next) {
        if (next) scope.totalHashesProvider().set(*next);
    });
    VanityEngine& engine = scope.vanityEngineProvider();
    Q_EMIT engine.stats(100);
    EXPECT_EQ(scope.totalHashes(), 100);
    scope.totalHashesProvider().set(0);  // Start
    // The stats value goes from 100 to 100, yet the listener has to run again: it alone lifts the
    // total from 0 back to 100.
    Q_EMIT engine.stats(100);
    EXPECT_EQ(scope.totalHashes(), 100);
}

TEST(StateScopeTest, StoreMustBeInstalled) {
    StateScope bare;
    EXPECT_THROW((void)bare.sharedPreferencesProvider(), std::logic_error);
    EXPECT_THROW((void)bare.settingsProvider(), std::logic_error);

    MemoryStore store;
    store.writeString(QStringLiteral("app_locale"), QStringLiteral("ko"));
    // The scope hands out this very store, not a copy, so the store is declared first and outlives
    // it.
    StateScope scope(&store);
    EXPECT_EQ(&scope.sharedPreferencesProvider(), &store);
    EXPECT_EQ(scope.settingsProvider().state()->locale(), QStringLiteral("ko"));
    EXPECT_EQ(&scope.settingsProvider(), &scope.settingsProvider());
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

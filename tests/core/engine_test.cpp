// SPDX-License-Identifier: MIT
// The worker pool with real threads: batch sizes, totals, stop, restart and failing workers.
#include <gtest/gtest.h>

#include <algorithm>

#include "test_support.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <QCoreApplication>
#include <QElapsedTimer>

#include "core/engine/vanity_engine.h"

using namespace orlim;
using namespace std::chrono_literals;

namespace {

/** Runs the event loop until `done()` or the time limit; returns done(). */
template <class Pred>
bool processUntil(Pred done, int limitMs = 10000) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < limitMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(1ms);
    }
    return done();
}

void processFor(int ms) {
    processUntil([] { return false; }, ms);
}

/** Cheap stand-in results, so the engine's own behaviour is what the tests exercise. */
VanityEngine::ProducerFactory counting(std::atomic<long>& produced) {
    return [&produced](const VanityConfig& c) -> VanityEngine::Producer {
        return [&produced, n = c.network()](GeneratorResult& out) {
            ++produced;
            out = GeneratorResult(test::payloadOf(1), test::keyOf(1), n);
            return true;
        };
    };
}

struct Recorder {
    std::vector<ResultBatch> batches;
    std::vector<qint64> totals;
    explicit Recorder(VanityEngine& e) {
        QObject::connect(&e, &VanityEngine::results, [this](const ResultBatch& b) { batches.push_back(b); });
        QObject::connect(&e, &VanityEngine::stats, [this](qint64 t) { totals.push_back(t); });
    }
};

VanityConfig config(Network n, int threads) { return VanityConfig(n, "", "", "", true, threads); }

}  // namespace

TEST(VanityEngineTest, RealWorkersReportFullBatchesAndTotalsInStepsOf100) {
    VanityEngine engine;
    Recorder rec(engine);
    engine.start(config(Network::tron, 2));
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(engine.workerCount(), 2u);
    ASSERT_TRUE(processUntil([&] { return rec.totals.size() >= 6; }));
    engine.stop();

    ASSERT_EQ(rec.totals.size(), rec.batches.size());
    for (std::size_t i = 0; i < rec.totals.size(); ++i) EXPECT_EQ(rec.totals[i], 100 * qint64(i + 1));
    for (const auto& b : rec.batches) {
        ASSERT_EQ(b->size(), 100u);
        for (const auto& r : *b) {
            EXPECT_EQ(r.network(), Network::tron);
            EXPECT_EQ(r.address().view()[0], 'T');
        }
    }
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(engine.totalHashes(), rec.totals.back());  // stop keeps the total
}

// Workers that report only matches: every key is counted, matches arrive in generation order
// with the count of keys up to them, and keys with nothing to report wake the main thread only
// once in a while.
TEST(VanityEngineTest, KeysWithNothingToReportAreCountedButNotPublished) {
    constexpr int kEvery = 250;  // one key in 250 "matches" while the run is young
    constexpr int kMatches = 4;
    VanityEngine engine([](const VanityConfig& c) -> VanityEngine::Producer {
        return [n = c.network(), k = 0](GeneratorResult& out) mutable {
            if (++k % kEvery != 0 || k > kEvery * kMatches) return false;
            out = GeneratorResult(test::payloadOf(1), test::keyOf(static_cast<std::uint8_t>(k / kEvery)), n);
            return true;
        };
    });
    Recorder rec(engine);
    engine.start(config(Network::btc, 1));
    ASSERT_TRUE(processUntil([&] { return rec.totals.size() >= kMatches + 3; }));
    engine.stop();
    ASSERT_EQ(rec.batches.size(), std::size_t{kMatches});
    for (std::size_t i = 0; i < kMatches; ++i) {
        ASSERT_EQ(rec.batches[i]->size(), 1u);
        EXPECT_EQ(rec.batches[i]->front().keyBytes()[31], i + 1);
        // Published with the batch of 100 keys that holds it: keys 300, 500, 800 and 1000.
        EXPECT_EQ(rec.totals[i], (static_cast<qint64>(i + 1) * kEvery + 99) / 100 * 100);
    }
    // Then quiet reports, each after kKeysPerQuietReport keys.
    for (std::size_t i = kMatches; i < rec.totals.size(); ++i)
        EXPECT_EQ(rec.totals[i] - rec.totals[i - 1], static_cast<qint64>(VanityEngine::kKeysPerQuietReport));
}

TEST(VanityEngineTest, StartsExactlyThreadCountWorkers) {
    for (int n : {1, 3, 16}) {
        std::atomic<long> produced{0};
        std::atomic<int> made{0};
        VanityEngine engine([&](const VanityConfig& c) {
            ++made;
            return counting(produced)(c);
        });
        engine.start(config(Network::btc, n));
        EXPECT_EQ(engine.workerCount(), static_cast<std::size_t>(n));
        processUntil([&] { return made.load() == n; }, 2000);
        engine.stop();
        EXPECT_EQ(made.load(), n);
    }
}

// Messages already queued when stop is called are dropped too, and nothing arrives later.
TEST(VanityEngineTest, NothingIsDeliveredAfterStop) {
    std::atomic<long> produced{0};
    VanityEngine engine(counting(produced));
    Recorder rec(engine);
    engine.start(config(Network::eth, 2));
    ASSERT_TRUE(processUntil([&] { return !rec.totals.empty(); }));
    // Let the workers queue many messages without the main thread taking them.
    std::this_thread::sleep_for(50ms);
    engine.stop();
    const auto batches = rec.batches.size();
    const auto totals = rec.totals.size();
    const long producedAtStop = produced.load();
    processFor(200);
    EXPECT_EQ(rec.batches.size(), batches);
    EXPECT_EQ(rec.totals.size(), totals);
    EXPECT_EQ(produced.load(), producedAtStop);  // the workers are gone, not just muted
    EXPECT_GT(producedAtStop, static_cast<long>(totals) * 100);
}

TEST(VanityEngineTest, SecondStartWhileRunningChangesNothing) {
    std::atomic<long> produced{0};
    VanityEngine engine(counting(produced));
    Recorder rec(engine);
    engine.start(config(Network::btc, 1));
    ASSERT_TRUE(processUntil([&] { return rec.totals.size() >= 3; }));
    engine.start(config(Network::eth, 4));
    EXPECT_EQ(engine.workerCount(), 1u);
    const auto before = rec.totals.size();
    ASSERT_TRUE(processUntil([&] { return rec.totals.size() >= before + 3; }));
    engine.stop();
    for (std::size_t i = 0; i < rec.totals.size(); ++i) EXPECT_EQ(rec.totals[i], 100 * qint64(i + 1));
    for (const auto& b : rec.batches) EXPECT_EQ(b->front().network(), Network::btc);
}

TEST(VanityEngineTest, RestartBeginsAtZeroAndStopOnIdleIsHarmless) {
    std::atomic<long> produced{0};
    VanityEngine engine(counting(produced));
    engine.stop();  // idle: nothing happens
    EXPECT_FALSE(engine.isRunning());
    Recorder rec(engine);
    engine.start(config(Network::btc, 1));
    ASSERT_TRUE(processUntil([&] { return rec.totals.size() >= 2; }));
    engine.stop();
    const qint64 kept = engine.totalHashes();
    EXPECT_GT(kept, 0);
    rec.totals.clear();
    engine.start(config(Network::btc, 1));
    EXPECT_EQ(engine.totalHashes(), 0);
    ASSERT_TRUE(processUntil([&] { return !rec.totals.empty(); }));
    engine.stop();
    EXPECT_EQ(rec.totals.front(), 100);
}

// A start immediately followed by stop, with no event processed in between: no worker of that
// run survives and nothing of it is ever delivered.
TEST(VanityEngineTest, StopRightAfterStartLeavesNothingRunning) {
    std::atomic<long> produced{0};
    VanityEngine engine(counting(produced));
    Recorder rec(engine);
    for (int i = 0; i < 20; ++i) {
        engine.start(config(Network::btc, 4));
        engine.stop();
    }
    const long atStop = produced.load();
    processFor(100);
    EXPECT_EQ(produced.load(), atStop);
    EXPECT_TRUE(rec.batches.empty());
    EXPECT_TRUE(rec.totals.empty());
}

// A worker whose key source fails ends alone, and the others go on. What it returned before
// the failure (half a batch) is still delivered and counted, and before the failure is heard
// of: whoever acts on it (stopping the search, say) has every match it found.
TEST(VanityEngineTest, AFailingWorkerEndsAloneAfterHandingOverWhatItFound) {
    std::atomic<int> made{0};
    std::atomic<long> produced{0};
    VanityEngine engine([&](const VanityConfig& c) -> VanityEngine::Producer {
        if (made++ == 0) {
            auto left = std::make_shared<int>(50);
            return [left, n = c.network()](GeneratorResult& out) {
                if ((*left)-- == 0) throw std::runtime_error("generator failed");
                out = GeneratorResult(test::payloadOf(2), test::keyOf(1), n);
                return true;
            };
        }
        return counting(produced)(c);
    });
    Recorder rec(engine);
    std::vector<std::size_t> batchesWhenFailed;
    QObject::connect(&engine, &VanityEngine::workerFailed, [&] { batchesWhenFailed.push_back(rec.batches.size()); });
    engine.start(config(Network::btc, 2));
    ASSERT_TRUE(processUntil([&] { return !batchesWhenFailed.empty() && rec.totals.size() >= 20; }));
    EXPECT_EQ(engine.failedWorkers(), 1u);
    engine.stop();
    ASSERT_EQ(batchesWhenFailed.size(), 1u);
    std::size_t failedOnes = 0;
    for (std::size_t i = 0; i < rec.batches.size(); ++i) {
        const ResultBatch& b = rec.batches[i];
        if (std::ranges::equal(b->front().payload(), test::payloadOf(2))) {
            ++failedOnes;
            EXPECT_EQ(b->size(), 50u);
            EXPECT_LT(i, batchesWhenFailed[0]);  // heard of before the failure
        } else {
            EXPECT_EQ(b->size(), 100u);
        }
    }
    EXPECT_EQ(failedOnes, 1u);
    EXPECT_EQ(rec.totals.back(), 100 * qint64(rec.batches.size() - 1) + 50);
}

// Workers whose batches the main thread does not take stop making more after a fixed number in
// flight, so a stalled consumer cannot make the search's memory grow; they go on once it takes
// them, and stop ends them while they wait.
TEST(VanityEngineTest, WorkersWaitWhenTheMainThreadIsBehind) {
    std::atomic<long> produced{0};
    VanityEngine engine(counting(produced));
    Recorder rec(engine);
    constexpr int kWorkers = 2;
    engine.start(config(Network::btc, kWorkers));
    const long limit = static_cast<long>((VanityEngine::kBatchesInFlightPerWorker + 1) * kWorkers *
                                         VanityEngine::kBatchSize);
    // Far longer than the workers need to reach the limit (a key costs nanoseconds here).
    long previous = -1;
    while (produced.load() != previous) {
        previous = produced.load();
        std::this_thread::sleep_for(100ms);
    }
    EXPECT_LE(produced.load(), limit);
    EXPECT_GE(produced.load(), static_cast<long>(VanityEngine::kBatchesInFlightPerWorker * VanityEngine::kBatchSize));
    ASSERT_TRUE(processUntil([&] { return produced.load() > 2 * limit; }));  // taken: they go on
    std::this_thread::sleep_for(100ms);  // the workers are waiting at the limit again
    engine.stop();
    EXPECT_FALSE(engine.isRunning());
    EXPECT_FALSE(rec.batches.empty());
}

// A listener that ends the run on a batch (the command line at its last match) still finds that
// batch in the total.
TEST(VanityEngineTest, TheBatchThatEndsTheRunIsCounted) {
    std::atomic<long> produced{0};
    VanityEngine engine(counting(produced));
    int delivered = 0;
    QObject::connect(&engine, &VanityEngine::results, [&](const ResultBatch&) {
        if (++delivered == 3) engine.stop();
    });
    engine.start(config(Network::btc, 1));
    ASSERT_TRUE(processUntil([&] { return !engine.isRunning(); }));
    EXPECT_EQ(delivered, 3);
    EXPECT_EQ(engine.totalHashes(), 300);
}

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// SPDX-License-Identifier: MIT
// The search pipeline: keys per second delivered to the main thread, what the results window
// and filter absorb per second, the cost of a full rescan, and peak memory with everything full.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <set>
#include <string>
#include <thread>

#include <sys/resource.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include "core/crypto/encoding.h"
#include "core/crypto/generators.h"
#include "core/difficulty/difficulty.h"
#include "core/engine/key_producers.h"
#include "core/engine/vanity_engine.h"
#include "core/state/results_notifier.h"

using namespace orlim;

namespace {

/** `count` different Base58 texts of `length` characters, comma-separated, each after `lead`. */
std::string alternativesText(std::size_t count, std::size_t length, std::string_view lead) {
    std::mt19937_64 rng(count);
    std::set<std::string> seen;
    std::string out;
    while (seen.size() < count) {
        std::string t(lead);
        for (std::size_t k = 0; k < length; ++k) t += crypto::kBase58Alphabet[rng() % crypto::kBase58Alphabet.size()];
        if (seen.insert(t).second) out += (out.empty() ? "" : ",") + t;
    }
    return out;
}

// One worker's key source alone, on this thread: the reference path and the fast path, each
// reporting every key (the window) or only the matches of a suffix that never matches (the
// command line).
void producerKeysPerSecond(benchmark::State& state, Network n, bool fast, Report report) {
    const VanityConfig config(n, "", n == Network::eth ? "ffffffffff" : "zzzzzzzzz", "", true, 1);
    const auto produce = (fast ? fastProducers(report) : referenceProducers(report))(config);
    GeneratorResult r;
    for (int i = 0; i < 512; ++i) benchmark::DoNotOptimize(produce(r));  // table built, caches warm
    for (auto _ : state) benchmark::DoNotOptimize(produce(r));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(producerKeysPerSecond, btc_reference, Network::btc, false, Report::all);
BENCHMARK_CAPTURE(producerKeysPerSecond, btc_fast, Network::btc, true, Report::all);
BENCHMARK_CAPTURE(producerKeysPerSecond, btc_fast_matches, Network::btc, true, Report::matches);
BENCHMARK_CAPTURE(producerKeysPerSecond, segwit_fast, Network::segwit, true, Report::all);
BENCHMARK_CAPTURE(producerKeysPerSecond, segwit_fast_matches, Network::segwit, true, Report::matches);
BENCHMARK_CAPTURE(producerKeysPerSecond, eth_reference, Network::eth, false, Report::all);
BENCHMARK_CAPTURE(producerKeysPerSecond, eth_fast, Network::eth, true, Report::all);
BENCHMARK_CAPTURE(producerKeysPerSecond, eth_fast_matches, Network::eth, true, Report::matches);
BENCHMARK_CAPTURE(producerKeysPerSecond, tron_reference, Network::tron, false, Report::all);
BENCHMARK_CAPTURE(producerKeysPerSecond, tron_fast, Network::tron, true, Report::all);
BENCHMARK_CAPTURE(producerKeysPerSecond, tron_fast_matches, Network::tron, true, Report::matches);

// A worker reporting the matches of 1, 100 or 10,000 Bitcoin prefixes of five characters: the
// union of their ranges rules most keys out before their checksum is hashed.
void producerPrefixes(benchmark::State& state) {
    const VanityConfig config(Network::btc, alternativesText(static_cast<std::size_t>(state.range(0)), 5, "1"), "", "",
                              true, 1);
    const auto produce = fastProducers(Report::matches)(config);
    GeneratorResult r;
    for (int i = 0; i < 512; ++i) benchmark::DoNotOptimize(produce(r));
    for (auto _ : state) benchmark::DoNotOptimize(produce(r));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(producerPrefixes)->Arg(1)->Arg(100)->Arg(10000);

// What a search of 100,000 or 1,000,000 Bitcoin prefixes of eight characters sets up before
// its first key: the difficulty of their union, the filter, and the key sources of two
// workers, which share it.
void setUpPrefixes(benchmark::State& state) {
    const VanityConfig config(Network::btc, alternativesText(static_cast<std::size_t>(state.range(0)), 8, "1"), "", "",
                              true, 1);
    for (auto _ : state) {
        benchmark::DoNotOptimize(estimateDifficulty(config).p);
        const auto factory = fastProducers(Report::matches);
        const auto first = factory(config);
        const auto second = factory(config);
        benchmark::DoNotOptimize(&second);
    }
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    state.counters["peak_rss_MiB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
}
BENCHMARK(setUpPrefixes)->Arg(100'000)->Arg(1'000'000)->Iterations(1)->Unit(benchmark::kSecond);

// The same with a split-key search's extra addition of the owner's point: the cost of
// searching for someone else's key instead of one's own.
void splitKeyProducerKeysPerSecond(benchmark::State& state, Network n) {
    const VanityConfig config(n, "", n == Network::eth ? "ffffffffff" : "zzzzzzzzz", "", true, 1);
    crypto::PrivateKey owner;
    crypto::drawPrivateKey(owner);
    const auto produce = splitKeyProducers(Report::matches, crypto::publicKey(owner))(config);
    GeneratorResult r;
    for (int i = 0; i < 512; ++i) benchmark::DoNotOptimize(produce(r));
    for (auto _ : state) benchmark::DoNotOptimize(produce(r));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK_CAPTURE(splitKeyProducerKeysPerSecond, btc_split, Network::btc);
BENCHMARK_CAPTURE(splitKeyProducerKeysPerSecond, eth_split, Network::eth);
BENCHMARK_CAPTURE(splitKeyProducerKeysPerSecond, tron_split, Network::tron);

// (a) Real workers: keys per second that reach the main thread through the window, with the
// reference path and with the fast path.
void engineThroughput(benchmark::State& state, Network n, bool fast) {
    const int workers = static_cast<int>(state.range(0));
    for (auto _ : state) {
        VanityEngine engine(fast ? fastProducers() : referenceProducers());
        ResultsNotifier window(&engine);
        std::int64_t delivered = 0;
        QObject::connect(&engine, &VanityEngine::stats, [&](qint64 t) { delivered = t; });
        engine.start(VanityConfig(n, "", "", "", true, workers));
        // The main thread waits in its event loop as the window's does, instead of spinning.
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        QTimer::singleShot(3000, &loop, &QEventLoop::quit);
        loop.exec();
        const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
        engine.stop();
        state.SetIterationTime(seconds);
        state.counters["keys_per_s"] = static_cast<double>(delivered) / seconds;
    }
}
#define ORLIM_ENGINE_BENCH(label, network, fast) \
    BENCHMARK_CAPTURE(engineThroughput, label, network, fast)->Arg(1)->Arg(2)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond)
ORLIM_ENGINE_BENCH(btc_reference, Network::btc, false);
ORLIM_ENGINE_BENCH(btc_fast, Network::btc, true);
ORLIM_ENGINE_BENCH(eth_reference, Network::eth, false);
ORLIM_ENGINE_BENCH(eth_fast, Network::eth, true);
ORLIM_ENGINE_BENCH(tron_reference, Network::tron, false);
ORLIM_ENGINE_BENCH(tron_fast, Network::tron, true);

/** Realistic Bitcoin results, made once: the ingest benchmarks measure the window alone. */
const std::vector<ResultBatch>& sampleBatches() {
    static const std::vector<ResultBatch> batches = [] {
        std::vector<ResultBatch> out;
        for (int b = 0; b < 100; ++b) {
            auto batch = std::make_shared<ResultVector>();
            for (int i = 0; i < 100; ++i) batch->push_back(crypto::generate(Network::btc));
            out.push_back(batch);
        }
        return out;
    }();
    return batches;
}

// (b) Results per second that the window and filter take on the main thread.
void ingest(benchmark::State& state, VanityConfig config) {
    const auto& batches = sampleBatches();
    ResultsNotifier window;
    window.setConfig(config);
    std::size_t i = 0;
    for (auto _ : state) window.addBatch(batches[i++ % batches.size()]);
    state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK_CAPTURE(ingest, noPattern, VanityConfig(Network::btc, "", "", "", true, 1));
BENCHMARK_CAPTURE(ingest, allPatternsIgnoringCase,
                  VanityConfig(Network::btc, "1ab", "xy", "q", false, 1));
BENCHMARK_CAPTURE(ingest, everyResultMatchesIgnoringCase, VanityConfig(Network::btc, "1", "", "", false, 1));

// (b') The same with a field of 1, 100 or 10,000 alternatives: the trie keeps the cost per
// result near that of one.
void ingestPrefixes(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    ingest(state, VanityConfig(Network::btc, alternativesText(n, 4, "1"), "", "", true, 1));
}
BENCHMARK(ingestPrefixes)->Arg(1)->Arg(100)->Arg(10000);
void ingestContains(benchmark::State& state) {
    const auto n = static_cast<std::size_t>(state.range(0));
    ingest(state, VanityConfig(Network::btc, "", "", alternativesText(n, 4, ""), false, 1));
}
BENCHMARK(ingestContains)->Arg(1)->Arg(100)->Arg(10000);

// (c) A configuration edit with 200,000 results held (a full window and full kept results).
void rescanAfterEdit(benchmark::State& state) {
    const auto& batches = sampleBatches();
    ResultsNotifier window;
    for (int i = 0; i < 2000; ++i) window.addBatch(batches[static_cast<std::size_t>(i) % batches.size()]);
    bool flip = false;
    for (auto _ : state) {
        window.setConfig(VanityConfig(Network::btc, flip ? "1" : "1A", "", "", false, 1));
        flip = !flip;
    }
    state.counters["held"] = static_cast<double>(window.heldSize());
}
BENCHMARK(rescanAfterEdit)->Unit(benchmark::kMillisecond);

// (d) Peak resident memory of the process with window and kept results full.
void peakMemoryFull(benchmark::State& state) {
    for (auto _ : state) {
        ResultsNotifier window;
        for (int b = 0; b < 2000; ++b) {
            auto batch = std::make_shared<ResultVector>();
            for (int i = 0; i < 100; ++i)
                batch->emplace_back("1BgGZ9tcN4rm9KBzDn7KprQz87SZ26SAMH", std::array<std::uint8_t, 32>{1},
                                    Network::btc);
            window.addBatch(batch);
        }
        rusage u{};
        getrusage(RUSAGE_SELF, &u);
        state.counters["held"] = static_cast<double>(window.heldSize());
        state.counters["peak_rss_MiB"] = static_cast<double>(u.ru_maxrss) / 1024.0;
    }
}
BENCHMARK(peakMemoryFull)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

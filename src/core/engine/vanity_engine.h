// SPDX-License-Identifier: MIT
// The worker pool: N threads generate key pairs without end and report them in batches of 100.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>
#include <vector>

#include <QObject>

#include "core/crypto/secure_memory.h"
#include "core/models/network.h"

namespace orlim {

/** Results in memory that is kept out of core dumps and wiped when freed. */
using ResultVector = std::vector<GeneratorResult, crypto::SecureAllocator<GeneratorResult>>;
/**
 * One worker's report: the results its producer reported since the last one, in generation
 * order; a result for every key (then exactly VanityEngine::kBatchSize), or only the matches,
 * as the producer was made to.
 */
using ResultBatch = std::shared_ptr<const ResultVector>;

class InFlightGate;

/**
 * Runs the search. `start` launches `threadCount` workers, each looping on its producer; every
 * 100 keys a worker posts what the producer reported of them, and the count of keys since its
 * last report, to the main thread, where the engine publishes the results on `results` and the
 * running total on `stats`. Keys with nothing to report are only counted, and reported once
 * `kKeysPerQuietReport` of them have passed.
 *
 * A worker that is `kBatchesInFlightPerWorker` batches ahead of the main thread waits until the
 * main thread catches up (or the run stops), so a consumer that stalls, such as a blocked
 * standard output, holds the search's memory to a fixed budget instead of letting it grow.
 *
 * Every run has an id, and a message is published only if it belongs to the current run. That
 * is what makes `stop` final: once it has returned, nothing of that run is delivered, even
 * messages that were already queued. All members are used on the main thread only.
 */
class VanityEngine : public QObject {
    Q_OBJECT
public:
    static constexpr std::size_t kBatchSize = 100;
    /** Keys after which a worker reports its count even though it found nothing to report. */
    static constexpr std::size_t kKeysPerQuietReport = 64 * kBatchSize;
    /**
     * Enough for the main thread to draw a slow frame (tens of milliseconds) without holding
     * up a fast worker, and small enough that 16 workers queue about 11 MB at most.
     */
    static constexpr std::size_t kBatchesInFlightPerWorker = 64;

    /**
     * A worker's key source: each call checks one key and returns true when it wrote a result
     * to report into its argument (a producer that reports every key always does).
     */
    using Producer = std::function<bool(GeneratorResult&)>;
    /** Makes the per-worker key source for a search; called on the worker's own thread. */
    using ProducerFactory = std::function<Producer(const VanityConfig&)>;

    explicit VanityEngine(QObject* parent = nullptr);
    /** For tests and alternative key sources; the default is the fast batched path. */
    explicit VanityEngine(ProducerFactory factory, QObject* parent = nullptr);
    ~VanityEngine() override;

    /**
     * Starts the workers one after the other and returns once all are running. While running
     * it does nothing, and it resets nothing. If a thread cannot be started, the workers
     * started so far keep running and the engine stays running.
     */
    void start(const VanityConfig& config);
    /** The same with `producers` as this run's key source instead of the engine's own. */
    void start(const VanityConfig& config, const ProducerFactory& producers);
    /** Ends every worker (each after at most the key it is generating) and drops their messages. */
    void stop();

    [[nodiscard]] bool isRunning() const noexcept { return isRunning_; }
    /**
     * Keys checked in the current or last run (the name says hashes; it counts keys). It
     * includes a batch whose delivery ended the run, whose `stats` is then not published.
     */
    [[nodiscard]] std::int64_t totalHashes() const noexcept { return totalHashes_; }
    [[nodiscard]] std::size_t workerCount() const noexcept { return workers_.size(); }
    /** Workers of the current run that ended on a failure of their key source. */
    [[nodiscard]] std::size_t failedWorkers() const noexcept { return failedWorkers_; }

Q_SIGNALS:
    void results(orlim::ResultBatch batch);
    void stats(qint64 total);
    /**
     * A worker's key source threw, and the worker ended; the others go on. The matches it had
     * returned before have all been published by now.
     */
    void workerFailed();

private:
    void receive(std::uint64_t runId, ResultBatch batch, std::size_t keys);
    static void workerLoop(std::stop_token stop, VanityEngine* engine, std::uint64_t runId,
                           std::shared_ptr<InFlightGate> gate, VanityConfig config,
                           ProducerFactory factory);

    ProducerFactory factory_;
    std::vector<std::jthread> workers_;
    bool isRunning_ = false;
    std::int64_t totalHashes_ = 0;
    std::size_t failedWorkers_ = 0;
    std::uint64_t currentRun_ = 0;  // 0: no run; messages of any other run are dropped
    std::uint64_t lastRun_ = 0;
};

}  // namespace orlim

Q_DECLARE_METATYPE(orlim::ResultBatch)

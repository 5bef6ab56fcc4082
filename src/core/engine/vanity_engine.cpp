#include "core/engine/vanity_engine.h"

#include <system_error>

#include <QMetaObject>

#include "core/engine/key_producers.h"

namespace orlim {

VanityEngine::VanityEngine(QObject* parent) : VanityEngine(fastProducers(), parent) {}

VanityEngine::VanityEngine(ProducerFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {
    qRegisterMetaType<ResultBatch>();
}

VanityEngine::~VanityEngine() { stop(); }

void VanityEngine::start(const VanityConfig& config) {
    if (isRunning_) return;
    isRunning_ = true;
    totalHashes_ = 0;
    currentRun_ = ++lastRun_;
    const std::int64_t n = config.threadCount();
    workers_.reserve(static_cast<std::size_t>(n > 0 ? n : 0));
    for (std::int64_t i = 0; i < n; ++i) {
        try {
            workers_.emplace_back(&VanityEngine::workerLoop, this, currentRun_, config.network(),
                                  factory_);
        } catch (const std::system_error&) {
            // The system would not give us another thread: keep the workers we have.
            break;
        }
    }
}

void VanityEngine::stop() {
    for (auto& w : workers_) w.request_stop();
    // Joining waits for each worker's current key at most; after that no thread of this run
    // exists, and the run id below makes anything it already posted undeliverable.
    workers_.clear();
    currentRun_ = 0;
    isRunning_ = false;
}

void VanityEngine::receiveBatch(std::uint64_t runId, ResultBatch batch) {
    if (runId != currentRun_) return;
    Q_EMIT results(std::move(batch));
}

void VanityEngine::receiveCount(std::uint64_t runId, int count) {
    if (runId != currentRun_) return;
    totalHashes_ += count;
    Q_EMIT stats(totalHashes_);
}

void VanityEngine::workerLoop(std::stop_token stop, VanityEngine* engine, std::uint64_t runId,
                              Network network, ProducerFactory factory) {
    // A failing worker ends alone; the others go on, and the total just grows more slowly.
    try {
        const auto produce = factory(network);
        while (!stop.stop_requested()) {
            auto batch = std::make_shared<std::vector<GeneratorResult>>();
            batch->reserve(kBatchSize);
            while (batch->size() < kBatchSize) {
                batch->push_back(produce());
                if (stop.stop_requested()) return;  // a partial batch is never sent
            }
            // The engine outlives every worker (stop joins them before it is destroyed), so
            // posting to it is safe; the queued call runs on the main thread.
            // The batch and its count travel in one event, handled in that order: half the
            // wake-ups of the main thread, and a count can never be seen without its batch.
            QMetaObject::invokeMethod(
                engine, [engine, runId, b = ResultBatch(std::move(batch))]() mutable {
                    engine->receiveBatch(runId, std::move(b));
                    engine->receiveCount(runId, static_cast<int>(kBatchSize));
                },
                Qt::QueuedConnection);
        }
    } catch (...) {
    }
}

}  // namespace orlim

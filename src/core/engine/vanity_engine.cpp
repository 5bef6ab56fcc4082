// SPDX-License-Identifier: MIT
#include "core/engine/vanity_engine.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <system_error>

#include <pthread.h>
#include <signal.h>

#include <QMetaObject>

#include "core/engine/key_producers.h"

// Qt is not built with ThreadSanitizer, so the hand-off of a batch through Qt's event queue is
// invisible to it; these tell it that a worker's writes happen before the main thread's reads.
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define ORLIM_HANDOFF_RELEASE(p) __tsan_release(p)
#define ORLIM_HANDOFF_ACQUIRE(p) __tsan_acquire(p)
#else
#define ORLIM_HANDOFF_RELEASE(p) ((void)(p))
#define ORLIM_HANDOFF_ACQUIRE(p) ((void)(p))
#endif

namespace orlim {

/**
 * Counts one run's batches posted but not yet received. Each run has its own, shared by its
 * workers and its queued messages, so messages of an old run can never open the gate of a new
 * one.
 */
class InFlightGate {
public:
    explicit InFlightGate(std::size_t limit) : limit_(limit) {}

    /** Takes a place for one more batch; waits while all are taken. False when stopped. */
    bool enter(std::stop_token stop) {
        std::unique_lock lock(mutex_);
        if (inFlight_ >= limit_ && !free_.wait(lock, stop, [this] { return inFlight_ < limit_; }))
            return false;
        ++inFlight_;
        return true;
    }

    /** A batch was received (or dropped) on the main thread. */
    void leave() {
        {
            std::lock_guard lock(mutex_);
            --inFlight_;
        }
        free_.notify_one();
    }

private:
    std::mutex mutex_;
    std::condition_variable_any free_;
    std::size_t inFlight_ = 0;
    const std::size_t limit_;
};

namespace {

/**
 * What a worker hands to the main thread. Its move constructor marks the hand-off for
 * ThreadSanitizer once all of it is written, and the receiver marks it before reading any of
 * it (and again when it is done): the event queue in between is Qt's, which ThreadSanitizer
 * cannot see. Without ThreadSanitizer the marks compile to nothing.
 */
struct Handoff {
    VanityEngine* engine;
    std::uint64_t runId;
    std::shared_ptr<InFlightGate> gate;
    ResultBatch batch;
    std::size_t keys;

    Handoff(VanityEngine* e, std::uint64_t id, std::shared_ptr<InFlightGate> g, ResultBatch b, std::size_t k)
        : engine(e), runId(id), gate(std::move(g)), batch(std::move(b)), keys(k) {}
    Handoff(Handoff&& o) noexcept
        : engine(o.engine), runId(o.runId), gate(std::move(o.gate)), batch(std::move(o.batch)), keys(o.keys) {
        ORLIM_HANDOFF_RELEASE(this);
    }
    Handoff(const Handoff&) = delete;
    Handoff& operator=(const Handoff&) = delete;
    Handoff& operator=(Handoff&&) = delete;
    // Qt frees the call on whichever thread drops the last reference to it, the worker's
    // included, after the receiver is done with it.
    ~Handoff() { ORLIM_HANDOFF_ACQUIRE(this); }
};

}  // namespace

VanityEngine::VanityEngine(QObject* parent) : VanityEngine(fastProducers(), parent) {}

VanityEngine::VanityEngine(ProducerFactory factory, QObject* parent)
    : QObject(parent), factory_(std::move(factory)) {
    qRegisterMetaType<ResultBatch>();
}

VanityEngine::~VanityEngine() { stop(); }

void VanityEngine::start(const VanityConfig& config) { start(config, factory_); }

void VanityEngine::start(const VanityConfig& config, const ProducerFactory& producers) {
    if (isRunning_) return;
    isRunning_ = true;
    totalHashes_ = 0;
    failedWorkers_ = 0;
    currentRun_ = ++lastRun_;
    const std::int64_t n = config.threadCount();
    const std::size_t workers = static_cast<std::size_t>(n > 0 ? n : 0);
    workers_.reserve(workers);
    const auto gate = std::make_shared<InFlightGate>(kBatchesInFlightPerWorker * std::max<std::size_t>(workers, 1));
    // Workers inherit a mask that keeps the stop signals away from them: a signal is then taken
    // by the thread that can act on it, and interrupts its blocking call (a write to a full
    // pipe, say) instead of landing on a worker while the main thread waits on.
    sigset_t stopSignals, previousMask;
    sigemptyset(&stopSignals);
    for (int sig : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stopSignals, sig);
    pthread_sigmask(SIG_BLOCK, &stopSignals, &previousMask);
    for (std::size_t i = 0; i < workers; ++i) {
        try {
            workers_.emplace_back(&VanityEngine::workerLoop, this, currentRun_, gate, config,
                                  producers);
        } catch (const std::system_error&) {
            // The system would not give us another thread: keep the workers we have.
            break;
        }
    }
    pthread_sigmask(SIG_SETMASK, &previousMask, nullptr);
}

void VanityEngine::stop() {
    for (auto& w : workers_) w.request_stop();
    // Joining waits for each worker's current key (or its wait at the gate) at most; after that
    // no thread of this run exists, and the run id below makes anything it already posted
    // undeliverable.
    workers_.clear();
    currentRun_ = 0;
    isRunning_ = false;
}

void VanityEngine::receive(std::uint64_t runId, ResultBatch batch, std::size_t keys) {
    if (runId != currentRun_) return;
    // Counted before it is published: a listener that ends the run on this batch (the command
    // line at its last match) must still find it in the total.
    totalHashes_ += static_cast<std::int64_t>(keys);
    if (!batch->empty()) Q_EMIT results(std::move(batch));
    if (runId == currentRun_) Q_EMIT stats(totalHashes_);
}

void VanityEngine::workerLoop(std::stop_token stop, VanityEngine* engine, std::uint64_t runId,
                              std::shared_ptr<InFlightGate> gate, VanityConfig config,
                              ProducerFactory factory) {
    std::size_t keys = 0;  // checked since the last report
    auto batch = std::make_shared<ResultVector>();  // a batch not sent is filled on
    // The engine outlives every worker (stop joins them before it is destroyed), so posting to
    // it is safe; the queued call runs on the main thread. The batch and its count travel in
    // one event, handled in that order: half the wake-ups of the main thread, and a count can
    // never be seen without its batch.
    const auto send = [&] {
        QMetaObject::invokeMethod(
            engine,
            [h = Handoff(engine, runId, gate, ResultBatch(std::move(batch)), keys)]() mutable {
                ORLIM_HANDOFF_ACQUIRE(&h);
                h.gate->leave();
                h.engine->receive(h.runId, std::move(h.batch), h.keys);
                ORLIM_HANDOFF_RELEASE(&h);
            },
            Qt::QueuedConnection);
        keys = 0;
        batch = std::make_shared<ResultVector>();
    };
    std::size_t inChunk = 0;  // keys of the hundred under way that were checked
    try {
        const auto produce = factory(config);
        GeneratorResult result;
        while (!stop.stop_requested()) {
            for (inChunk = 0; inChunk < kBatchSize; ++inChunk) {
                if (produce(result)) {
                    if (batch->empty()) batch->reserve(kBatchSize);
                    batch->push_back(result);
                }
                if (stop.stop_requested()) return;  // a partial batch is never sent
            }
            keys += kBatchSize;
            // Waking the main thread costs far more than checking a hundred keys on a virtual
            // machine; a hundred keys with nothing to report wait for a later report.
            if (batch->empty() && keys < kKeysPerQuietReport) continue;
            if (!gate->enter(stop)) return;
            send();
        }
    } catch (...) {
        // A failing worker ends alone; the others go on, and the total just grows more slowly.
        // What it had found is still handed over, and then that it ended, in that order: whoever
        // hears of the failure has every match it returned.
        keys += inChunk;
        if (!batch->empty() || keys > 0) {
            if (!gate->enter(stop)) return;
            send();
        }
        QMetaObject::invokeMethod(
            engine,
            [engine, runId] {
                if (runId != engine->currentRun_) return;
                ++engine->failedWorkers_;
                Q_EMIT engine->workerFailed();
            },
            Qt::QueuedConnection);
    }
}

}  // namespace orlim

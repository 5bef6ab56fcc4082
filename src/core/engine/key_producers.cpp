// SPDX-License-Identifier: MIT
#include "core/engine/key_producers.h"

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <vector>

#include "core/crypto/generators.h"
#include "core/crypto/secure_random.h"
#include "core/fastmul/fixed_base.h"
#include "core/state/match_filter.h"

namespace orlim {

namespace {

class FastProducer {
public:
    FastProducer(const VanityConfig& config, Report report, const crypto::UncompressedPoint* addend)
        : network_(config.network()) {
        ready_.reserve(kKeys);
        if (addend) multiplier_.setAddend(*addend);
        if (report == Report::matches) filter_ = MatchFilter::shared(config);
    }

    bool next(GeneratorResult& out) {
        if (keysLeft_ == 0) refill();
        --keysLeft_;
        // The batch's reports come first; the keys are independent, so which position of the
        // batch a result takes tells nothing and changes no count.
        if (nextReport_ == ready_.size()) return false;
        out = ready_[nextReport_++];
        return true;
    }

private:
    static constexpr std::size_t kKeys = fastmul::BatchMultiplier::kBatch;

    void refill() {
        // One system call for the whole batch; a value outside 1 … n−1 (about 2^-128 a key)
        // is replaced by a fresh draw of its own.
        crypto::fillRandom(std::span(reinterpret_cast<std::uint8_t*>(keys_.data()), sizeof keys_));
        for (auto& k : keys_)
            while (!crypto::isValidPrivateKey(k)) crypto::fillRandom(k);
        multiplier_.multiply(keys_, points_);
        ready_.clear();
        nextReport_ = 0;
        keysLeft_ = kKeys;
        // Only the address's bytes: its text is made when someone reads it, or when the filter
        // cannot decide without it.
        for (std::size_t i = 0; i < kKeys; ++i) {
            const auto payload = crypto::addressPayload(network_, points_[i]);
            if (!filter_ || filter_->matchesPayload(payload)) ready_.emplace_back(payload, keys_[i], network_);
        }
        crypto::secureWipe(std::span(reinterpret_cast<std::uint8_t*>(keys_.data()), sizeof keys_));
    }

    Network network_;
    std::shared_ptr<const MatchFilter> filter_;  // reporting matches only: the search's own filter
    fastmul::BatchMultiplier multiplier_;
    crypto::Secret<std::array<fastmul::Scalar, kKeys>> keys_;  // wiped once the results exist, and when it goes
    std::array<crypto::UncompressedPoint, kKeys> points_{};
    ResultVector ready_;
    std::size_t nextReport_ = 0;
    std::size_t keysLeft_ = 0;
};

}  // namespace

KernelReport checkKernels() {
    KernelReport report;
    for (const fastmul::Kernel k : fastmul::kKernels) {
        if (!fastmul::kernelSupported(k)) continue;
        if (fastmul::kernelPassesCheck(k)) {
            report.used = fastmul::kernelName(k);
            break;
        }
        report.refused.push_back(fastmul::kernelName(k));
    }
    return report;
}

VanityEngine::ProducerFactory referenceProducers(Report report) {
    return [report](const VanityConfig& config) -> VanityEngine::Producer {
        const Network n = config.network();
        switch (report) {
        case Report::all:
            return [n](GeneratorResult& out) {
                out = crypto::generate(n);
                return true;
            };
        case Report::matches:
            // `out` may keep a key that is not reported: the engine reads it only on true.
            return [n, filter = MatchFilter::shared(config)](GeneratorResult& out) {
                out = crypto::generate(n);
                return filter->matches(out);
            };
        }
        throw std::invalid_argument("referenceProducers: unknown report");
    };
}

VanityEngine::ProducerFactory fastProducers(Report report) {
    return [report](const VanityConfig& config) -> VanityEngine::Producer {
        // std::function needs a copyable target; the producer itself stays with this worker.
        auto producer = std::make_shared<FastProducer>(config, report, nullptr);
        return [producer](GeneratorResult& out) { return producer->next(out); };
    };
}

VanityEngine::ProducerFactory splitKeyProducers(Report report, const crypto::UncompressedPoint& p) {
    return [report, p](const VanityConfig& config) -> VanityEngine::Producer {
        auto producer = std::make_shared<FastProducer>(config, report, &p);
        return [producer](GeneratorResult& out) { return producer->next(out); };
    };
}

double measureKeysPerSecondPerWorker(const VanityConfig& config, const VanityEngine::ProducerFactory& producers,
                                     std::chrono::milliseconds duration, std::stop_token stop) {
    const auto produce = producers(config);
    constexpr std::size_t kBatch = fastmul::BatchMultiplier::kBatch;
    GeneratorResult result;
    for (std::size_t i = 0; i < kBatch; ++i) (void)produce(result);  // the table and the first batch
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::size_t keys = 0;
    while (Clock::now() - start < duration) {
        if (stop.stop_requested()) return 0;
        for (std::size_t i = 0; i < kBatch; ++i) (void)produce(result);
        keys += kBatch;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds > 0 ? static_cast<double>(keys) / seconds : 0;
}

}  // namespace orlim

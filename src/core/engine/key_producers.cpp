// SPDX-License-Identifier: MIT
#include "core/engine/key_producers.h"

#include <array>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <optional>
#include <vector>

#include "core/crypto/generators.h"
#include "core/crypto/secure_random.h"
#include "core/fastmul/fixed_base.h"
#include "core/pattern/prefix_ranges.h"
#include "core/state/match_filter.h"

namespace orlim {

namespace {

class FastProducer {
public:
    FastProducer(const VanityConfig& config, Report report, const crypto::UncompressedPoint* addend)
        : network_(config.network()) {
        ready_.reserve(kKeys);
        if (addend) multiplier_.setAddend(*addend);
        switch (report) {
        case Report::all: break;
        case Report::matches: {
            exact_ = MatchFilter::shared(config);
            // Any match is also a match when case is ignored, which the lower-case text of a
            // hexadecimal address decides without the hash its checksum casing costs.
            if (networkInfo(network_).addressText == AddressText::eip55Hex)
                caseless_ = MatchFilter::shared(config.copyWith({.caseSensitive = false}));
            // A prefix alone is decided, for nearly every key, before the checksum is hashed.
            const ConfigPatterns& patterns = exact_->patterns();
            if (patterns.suffix.empty() && patterns.contains.empty())
                prefixRanges_ = Base58PrefixRanges::of(network_, patterns.prefix);
            break;
        }
        }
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
        for (std::size_t i = 0; i < kKeys; ++i) {
            if (!exact_) {
                ready_.push_back(crypto::fromPoint(network_, keys_[i], points_[i]));
                continue;
            }
            const auto payload = crypto::addressPayload(network_, points_[i]);
            if (prefixRanges_ && !prefixRanges_->mayMatch(payload)) continue;
            std::array<char, GeneratorResult::kMaxAddress> text;
            if (caseless_ &&
                !caseless_->matchesAddress({text.data(), crypto::addressText(network_, payload, text, false)}))
                continue;
            const std::string_view address(text.data(), crypto::addressText(network_, payload, text));
            if (exact_->matchesAddress(address)) ready_.emplace_back(address, keys_[i], network_);
        }
        crypto::secureWipe(std::span(reinterpret_cast<std::uint8_t*>(keys_.data()), sizeof keys_));
    }

    Network network_;
    std::shared_ptr<const MatchFilter> exact_;     // reporting matches only: the search's own filter
    std::shared_ptr<const MatchFilter> caseless_;  // and, for hexadecimal addresses, its caseless twin
    std::optional<Base58PrefixRanges> prefixRanges_;  // and, for a Base58 prefix alone, its ranges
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

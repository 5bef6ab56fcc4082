#include "core/engine/key_producers.h"

#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include "core/crypto/generators.h"
#include "core/crypto/secure_random.h"
#include "core/fastmul/fixed_base.h"

namespace orlim {

namespace {

class FastProducer {
public:
    explicit FastProducer(Network network) : network_(network) { ready_.reserve(kKeys); }

    GeneratorResult next() {
        if (next_ == ready_.size()) refill();
        return ready_[next_++];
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
        next_ = 0;
        for (std::size_t i = 0; i < kKeys; ++i) ready_.push_back(crypto::fromPoint(network_, keys_[i], points_[i]));
        crypto::secureWipe(std::span(reinterpret_cast<std::uint8_t*>(keys_.data()), sizeof keys_));
    }

    Network network_;
    fastmul::BatchMultiplier multiplier_;
    crypto::Secret<std::array<fastmul::Scalar, kKeys>> keys_;  // wiped once the texts exist, and when it goes
    std::array<crypto::UncompressedPoint, kKeys> points_{};
    ResultVector ready_;
    std::size_t next_ = 0;
};

}  // namespace

VanityEngine::ProducerFactory referenceProducers() {
    return [](Network n) -> std::function<GeneratorResult()> {
        return [n] { return crypto::generate(n); };
    };
}

VanityEngine::ProducerFactory fastProducers() {
    return [](Network n) -> std::function<GeneratorResult()> {
        // std::function needs a copyable target; the producer itself stays with this worker.
        auto producer = std::make_shared<FastProducer>(n);
        return [producer] { return producer->next(); };
    };
}

double measureKeysPerSecondPerWorker(Network network, std::chrono::milliseconds duration,
                                     std::stop_token stop) {
    const auto produce = fastProducers()(network);
    constexpr std::size_t kBatch = fastmul::BatchMultiplier::kBatch;
    for (std::size_t i = 0; i < kBatch; ++i) (void)produce();  // the table and the first batch
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    std::size_t keys = 0;
    while (Clock::now() - start < duration) {
        if (stop.stop_requested()) return 0;
        for (std::size_t i = 0; i < kBatch; ++i) (void)produce();
        keys += kBatch;
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds > 0 ? static_cast<double>(keys) / seconds : 0;
}

}  // namespace orlim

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

double estimatedKeysPerSecondPerWorker(Network network) {
    static std::array<double, kNetworkCount> measured{};
    double& rate = measured[static_cast<std::size_t>(network)];
    if (rate == 0) {
        const auto produce = fastProducers()(network);
        (void)produce();  // the table and the first batch: not part of the steady rate
        constexpr int kKeys = static_cast<int>(fastmul::BatchMultiplier::kBatch);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 1; i < 1 + kKeys; ++i) (void)produce();
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        rate = seconds > 0 ? kKeys / seconds : 0;
    }
    return rate;
}

}  // namespace orlim
